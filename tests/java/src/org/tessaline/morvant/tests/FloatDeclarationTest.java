package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;
import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * VLC_VolumeSet and VLC_PositionSet may be declared with an int or a float value; either way the
 * engine gets the value's 32 bits. The int declaration is the library's own class (see
 * {@link ForwardingTest}); the float one is a second Morvant class, with ordinary int overloads
 * beside its natives, in a child JVM: in place of the library's class, or in a class loader of its
 * own beside int-declared ones.
 */
class FloatDeclarationTest {
    /** Zero of both signs, a half, a quarter below zero, the extremes, a subnormal, infinity. */
    static final int[] BITS = {0x00000000, 0x80000000, 0x3F000000, 0xBE800000, 0x7F7FFFFF, 0x00800000,
        0x00000001, 0xFF800000};

    /**
     * Also: where the value does not share the int's slot, the first call binds each native of the
     * class to a function made for its declaration (the JVM's log of bindings shows it once), which
     * the later calls reach.
     */
    @Test
    void aFloatDeclarationDeliversTheValuesBits() throws Exception {
        String[] args = IntStream.of(BITS).mapToObj(Integer::toHexString).toArray(String[]::new);
        ChildJvm.Result r = ChildJvm.run(ChildJvm.DEFAULT_TIMEOUT, List.of("-verbose:jni"),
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
        String registering = "[Registering JNI native method " + Morvant.class.getName() + ".";
        List<String> bound = EngineProbe.valueSharesTheIntsSlot() ? List.of()
            : List.of(registering + "VLC_VolumeSet]", registering + "VLC_PositionSet]");
        assertEquals(bound, r.lines().stream().filter(l -> l.contains(registering))
            .map(l -> l.substring(l.indexOf(registering))).toList(), r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
    }

    /**
     * Each class's own declaration, whichever class called first, also once the first is gone. A
     * class that declares both natively is refused where the two arrive apart; where both arrive in
     * the same slot (32-bit x86, ARM soft-float, MIPS o32) it is read as the int.
     */
    @Test
    void eachClassFindsItsOwnDeclaration() throws Exception {
        ChildJvm.Result r = ChildJvm.run(ChildJvm.DEFAULT_TIMEOUT, List.of(),
            ChildJvm.classPath(DeclarationPerClassMain.class), DeclarationPerClassMain.class.getName(),
            ChildJvm.location(Morvant.class), MorvantLibraries.path("morvant.java.float"),
            MorvantLibraries.path("morvant.java.both"));
        int quarter = Float.floatToRawIntBits(DeclarationPerClassMain.QUARTER);
        boolean oneSlot = EngineProbe.valueSharesTheIntsSlot();
        List<String> expected = new ArrayList<>(List.of("int class 111", "first loader collected true",
            "float class 111 113", "float class 111 113", "own class 111 113",
            oneSlot ? "both class 111" : "both class threw java.lang.UnsupportedOperationException",
            "VLC_VolumeSet 7 " + DeclarationPerClassMain.HALF,
            "VLC_VolumeSet 7 " + quarter, "VLC_PositionSet 7 " + quarter,
            "VLC_VolumeSet 7 " + quarter, "VLC_PositionSet 7 " + quarter,
            "VLC_VolumeSet 7 5", "VLC_PositionSet 7 6"));
        if (oneSlot) expected.add("VLC_VolumeSet 7 " + Float.floatToRawIntBits(2.0f));
        assertEquals(expected,
            r.lines().stream().filter(l -> l.matches("(int|float|own|both) class .*|first .*|VLC_.*")).toList(),
            r.report());
        assertEquals(0, r.exitCode(), r.report());
        assertEquals(List.of(), r.jniWarnings(), r.report());
    }
}
