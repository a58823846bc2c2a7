package org.tessaline.morvant.tests;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.HexFormat;

/**
 * Values as the natives' memory holds them, in the machine's own byte order: what a test expects
 * of bytes that the library wrote (a jvalue of which only one member was written, an engine
 * value's int). On a big-endian machine a narrow member fills the first bytes, the high end.
 */
final class MachineBytes {
    private MachineBytes() {}

    /** The four bytes of value as memory holds them, in upper-case hex. */
    static String hex(int value) {
        return HexFormat.of().withUpperCase().formatHex(
            ByteBuffer.allocate(4).order(ByteOrder.nativeOrder()).putInt(value).array());
    }

    /** A jvalue's eight bytes after only a member of width bytes (1, 2, 4, 8) took value's low ones. */
    private static ByteBuffer jvalue(long value, int width) {
        ByteBuffer b = ByteBuffer.allocate(8).order(ByteOrder.nativeOrder());
        switch (width) {
            case 1 -> b.put((byte) value);
            case 2 -> b.putShort((short) value);
            case 4 -> b.putInt((int) value);
            case 8 -> b.putLong(value);
            default -> throw new IllegalArgumentException("width " + width);
        }
        return b;
    }

    /** Those eight bytes read as a jlong (copied into one). */
    static long jvalueAsLong(long value, int width) {
        return jvalue(value, width).getLong(0);
    }

    /** Those eight bytes as a long with byte 0 lowest. */
    static long jvalueByte0Lowest(long value, int width) {
        return jvalue(value, width).order(ByteOrder.LITTLE_ENDIAN).getLong(0);
    }
}
