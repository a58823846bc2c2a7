package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.util.List;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Throwing and calling by name as a Java caller of a native sees it, under -Xcheck:jni (the run
 * fails on any JNI warning, local-reference overflow included).
 */
class JnuCoreTest {
    /** The named throwers' classes, in the order of jnu_core_support.cpp's table. */
    static final List<Class<? extends Throwable>> THROWN = List.of(
        NullPointerException.class, ArrayIndexOutOfBoundsException.class, OutOfMemoryError.class,
        IllegalArgumentException.class, IllegalAccessError.class, IllegalAccessException.class,
        InternalError.class, NoSuchFieldException.class, NoSuchMethodException.class,
        ClassNotFoundException.class, NumberFormatException.class, IOException.class,
        NoSuchFieldError.class, NoSuchMethodError.class, StringIndexOutOfBoundsException.class,
        InstantiationException.class);

    static native void throwNamed(int which, String message);

    static native void throwByName(String className, String message);

    static native int callStaticInt(int n);

    static native String manyCalls(int times);

    @BeforeAll
    static void load() {
        MorvantLibraries.load();
    }

    static Stream<Arguments> throwers() {
        return IntStream.range(0, THROWN.size()).boxed().flatMap(i -> Stream.of(
            Arguments.of(i, THROWN.get(i).getSimpleName(), "failure \u00e9 " + i),
            Arguments.of(i, THROWN.get(i).getSimpleName(), null)));
    }

    @ParameterizedTest(name = "{1} {2}")
    @MethodSource("throwers")
    void namedThrowerRaisesItsClassWithTheMessage(int which, String simpleName, String message) {
        Throwable t = assertThrows(Throwable.class, () -> throwNamed(which, message));
        assertSame(THROWN.get(which), t.getClass());
        assertEquals(message, t.getMessage());
    }

    @Test
    void throwByNameOfAMissingClassLeavesTheLookupsError() {
        Throwable t = assertThrows(Throwable.class, () -> throwByName("no/such/Thrown", "lost"));
        assertSame(NoClassDefFoundError.class, t.getClass());
        IllegalStateException e = assertThrows(IllegalStateException.class,
            () -> throwByName("java/lang/IllegalStateException", null));
        assertNull(e.getMessage());
    }

    @Test
    void calledMethodsExceptionReachesTheJavaCaller() {
        assertEquals(-99, callStaticInt(1));
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> callStaticInt(-5));
        assertEquals("n = -5", e.getMessage());
    }

    @Test
    void repeatedCallsLeaveNoLocalReferencesBehind() {
        assertEquals("CallFixture static 499", manyCalls(500));
    }
}
