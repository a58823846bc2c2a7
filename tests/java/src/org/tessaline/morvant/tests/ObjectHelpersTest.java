package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.concurrent.CountDownLatch;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.tessaline.morvant.tests.fixtures.FieldFixture;

/**
 * Field access by name, the object helpers and the diagnostic lines, called from Java under
 * -Xcheck:jni: every JNI call they make must be one that CheckJNI accepts in its place (the
 * accessor of the field's own type, exception checks where a Java call came before).
 */
class ObjectHelpersTest {
    static final String FIXTURE = "org/tessaline/morvant/tests/fixtures/FieldFixture";

    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    /**
     * Each primitive kind: field, signature, a value to set and the jvalue bits a get then gives
     * (byte 0 lowest): the member's own bytes, in the machine's order, and zeros.
     */
    static Stream<Arguments> primitives() {
        return Stream.of(
            Arguments.of("z", "Z", 0L, 0L),
            Arguments.of("b", "B", 0x17FL, MachineBytes.jvalueByte0Lowest(0x7F, 1)),
            Arguments.of("c", "C", 0x10041L, MachineBytes.jvalueByte0Lowest(0x41, 2)),
            Arguments.of("s", "S", 0x18000L, MachineBytes.jvalueByte0Lowest(0x8000, 2)),
            Arguments.of("i", "I", -5L, MachineBytes.jvalueByte0Lowest(-5, 4)),
            Arguments.of("j", "J", 0x8000000100000002L, MachineBytes.jvalueByte0Lowest(0x8000000100000002L, 8)),
            Arguments.of("f", "F", Double.doubleToRawLongBits(0.1f),
                MachineBytes.jvalueByte0Lowest(Float.floatToRawIntBits(0.1f), 4)),
            Arguments.of("d", "D", Double.doubleToRawLongBits(-1e300),
                MachineBytes.jvalueByte0Lowest(Double.doubleToRawLongBits(-1e300), 8)));
    }

    private static boolean set(Object obj, String cls, String name, String sig, long value) {
        return switch (sig) {
            case "J" -> ObjectHelpers.setLongField(obj, cls, name, sig, value);
            case "F", "D" -> ObjectHelpers.setDoubleField(obj, cls, name, sig, Double.longBitsToDouble(value));
            default -> ObjectHelpers.setIntField(obj, cls, name, sig, (int) value);
        };
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("primitives")
    void primitiveFieldsRoundTrip(String name, String sig, long value, long stored) {
        FieldFixture obj = new FieldFixture();
        assertFalse(set(obj, null, name, sig, value));
        assertEquals(stored, ObjectHelpers.getField(obj, null, name, sig));
        assertFalse(set(null, FIXTURE, "s" + name, sig, value));
        assertEquals(stored, ObjectHelpers.getField(null, FIXTURE, "s" + name, sig));
    }

    @Test
    void referenceFieldsAndFailures() {
        FieldFixture obj = new FieldFixture();
        int[] array = {4, 5};
        assertFalse(ObjectHelpers.setObjectField(obj, null, "a", "[I", array));
        assertSame(array, obj.a);
        assertSame(array, ObjectHelpers.getObjectField(obj, null, "a", "[I"));
        assertFalse(ObjectHelpers.setObjectField(null, FIXTURE, "sl", "Ljava/lang/String;", "set"));
        assertEquals("set", ObjectHelpers.getObjectField(null, FIXTURE, "sl", "Ljava/lang/String;"));
        assertEquals(MachineBytes.jvalueByte0Lowest(42, 4), ObjectHelpers.getField(obj, null, "inherited", "I"));
        assertThrows(NoSuchFieldError.class, () -> ObjectHelpers.getField(obj, null, "missing", "J"));
        assertThrows(NoSuchFieldError.class, () -> ObjectHelpers.setLongField(obj, null, "i", "J", 1));
        assertThrows(NoClassDefFoundError.class, () -> ObjectHelpers.getField(null, "no/such/Fields", "i", "I"));
    }

    @Test
    void copyInstanceOfAndEquals() {
        Object[] src = {"a", null, "c", "d"};
        Object[] dst = {"w", "x", "y", "z"};
        assertEquals(0, ObjectHelpers.copyObjectArray(dst, src, 3));
        assertArrayEquals(new Object[] {"a", null, "c", "z"}, dst);
        assertEquals(1, ObjectHelpers.isInstanceOfByName("s", "java/lang/CharSequence"));
        assertEquals(0, ObjectHelpers.isInstanceOfByName("s", "java/lang/Integer"));
        assertEquals(1, ObjectHelpers.isInstanceOfByName(null, "java/lang/Integer"));
        assertThrows(NoClassDefFoundError.class, () -> ObjectHelpers.isInstanceOfByName("s", "no/such/Kind"));
        String abc = new String("abc");
        assertTrue(ObjectHelpers.equals(abc, new String("abc")));
        assertFalse(ObjectHelpers.equals(abc, "abd"));
        assertFalse(ObjectHelpers.equals(abc, null));
    }

    /** Past either array's end, or an element the destination cannot hold. */
    static Stream<Arguments> copyFaults() {
        Class<?> bounds = ArrayIndexOutOfBoundsException.class;
        return Stream.of(
            Arguments.of("count beyond the source", new Object[] {"a"}, new Object[] {"w", "x", "y"}, 3, bounds,
                new Object[] {"a", "x", "y"}),
            Arguments.of("count beyond the destination", new Object[] {"a", "b", "c"}, new Object[] {"w"}, 3, bounds,
                new Object[] {"a"}),
            Arguments.of("huge count", new Object[] {"a", "b"}, new Object[] {"w", "x", "y"}, Integer.MAX_VALUE,
                bounds, new Object[] {"a", "b", "y"}),
            Arguments.of("element of another type", new Object[] {"a", 1, "c"}, new String[] {"w", "x", "y"}, 3,
                ArrayStoreException.class, new String[] {"a", "x", "y"}));
    }

    /**
     * The copy stops at the first element access that fails, with its exception pending: no JNI
     * call follows it (CheckJNI would warn), and a huge count costs one failure, not one per index.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("copyFaults")
    void copyStopsAtTheFirstFault(String name, Object[] src, Object[] dst, int count, Class<? extends Throwable> thrown,
            Object[] after) {
        assertThrows(thrown, () -> ObjectHelpers.copyObjectArray(dst, src, count));
        assertArrayEquals(after, dst);
    }

    @Test
    void monitorHelpers() throws Exception {
        Object lock = new Object();
        NullPointerException e = assertThrows(NullPointerException.class, () -> ObjectHelpers.monitorWait(null, 1));
        assertEquals("JNU_MonitorWait argument", e.getMessage());
        assertThrows(IllegalMonitorStateException.class, () -> ObjectHelpers.notifyOne(lock));
        synchronized (lock) {
            ObjectHelpers.monitorWait(lock, 10);  // no notify: the timeout ends it
        }
        // Woken by a notify from this thread: the waiter holds the monitor until it waits.
        for (boolean all : new boolean[] {false, true}) {
            CountDownLatch waiting = new CountDownLatch(1);
            boolean[] notified = {false};
            boolean[] sawNotify = {false};
            Thread waiter = new Thread(() -> {
                synchronized (lock) {
                    waiting.countDown();
                    ObjectHelpers.monitorWait(lock, 3_600_000);
                    sawNotify[0] = notified[0];
                }
            });
            waiter.start();
            waiting.await();
            synchronized (lock) {
                notified[0] = true;
                if (all) ObjectHelpers.notifyAllOf(lock);
                else ObjectHelpers.notifyOne(lock);
            }
            waiter.join();
            assertTrue(sawNotify[0], all ? "notifyAll" : "notify");
        }
    }

    private static String text(byte[] bytes) {
        return new String(bytes, StandardCharsets.ISO_8859_1);
    }

    @Test
    void diagnostics() {
        assertEquals("NULL", ObjectHelpers.toStringOf(null));
        assertEquals("class java.lang.String", ObjectHelpers.toStringOf(String.class));
        assertEquals("label: is NULL\n", text(ObjectHelpers.printString("label", null)));
        assertEquals("label: abc\n", text(ObjectHelpers.printString("label", "abc")));
        assertEquals("label: object is NULL\n", text(ObjectHelpers.printClass("label", null)));
        assertEquals("label: class java.lang.String\n", text(ObjectHelpers.printClass("label", "abc")));
        assertEquals("label: class org.tessaline.morvant.tests.fixtures.FieldFixture\n",
            text(ObjectHelpers.printClass("label", new FieldFixture())));
    }
}
