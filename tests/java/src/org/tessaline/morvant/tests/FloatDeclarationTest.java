package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;

/**
 * VLC_VolumeSet and VLC_PositionSet may be declared with an int or a float value; either way the
 * engine gets the value's 32 bits. The int declaration is the library's own class (see
 * {@link ForwardingTest}); the float one is a second Morvant class, in a child JVM.
 */
class FloatDeclarationTest {
    /** Zero of both signs, a half, a quarter below zero, the extremes, a subnormal, infinity. */
    static final int[] BITS = {0x00000000, 0x80000000, 0x3F000000, 0xBE800000, 0x7F7FFFFF, 0x00800000,
        0x00000001, 0xFF800000};

    @Test
    void aFloatDeclarationDeliversTheValuesBits() throws Exception {
        String[] args = IntStream.of(BITS).mapToObj(Integer::toHexString).toArray(String[]::new);
        ChildJvm.Result r = ChildJvm.run(ChildJvm.DEFAULT_TIMEOUT, List.of(),
            List.of(MorvantLibraries.path("morvant.java.float"), ChildJvm.location(ChildJvm.class)),
            "org.tessaline.morvant.tests.FloatDeclarationMain", args);
        List<String> expected = new ArrayList<>();
        for (int ignored : BITS) expected.add("result 111 113");
        for (int bits : BITS) {
            expected.add("VLC_VolumeSet 7 " + bits);
            expected.add("VLC_PositionSet 7 " + bits);
        }
        assertEquals(expected, r.lines().stream().filter(l -> l.startsWith("result") || l.startsWith("VLC_")).toList(),
            r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
    }
}
