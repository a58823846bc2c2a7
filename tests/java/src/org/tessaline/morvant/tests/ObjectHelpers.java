package org.tessaline.morvant.tests;

/**
 * Natives that hand their arguments to the field, object and diagnostic JNU_ functions. Field
 * accesses work on obj, or static on the class named className (JNI form) when obj is null.
 */
final class ObjectHelpers {
    private ObjectHelpers() {}

    /** The eight bytes of the get's jvalue as a long (byte 0 lowest); -1 if the flag was raised. */
    static native long getField(Object obj, String className, String name, String sig);

    static native Object getObjectField(Object obj, String className, String name, String sig);

    /** The sets answer the exception flag. */
    static native boolean setIntField(Object obj, String className, String name, String sig, int value);

    static native boolean setLongField(Object obj, String className, String name, String sig, long value);

    static native boolean setDoubleField(Object obj, String className, String name, String sig, double value);

    static native boolean setObjectField(Object obj, String className, String name, String sig, Object value);

    static native int copyObjectArray(Object[] dst, Object[] src, int count);

    static native int isInstanceOfByName(Object obj, String className);

    static native boolean equals(Object a, Object b);

    static native void monitorWait(Object obj, long timeout);

    static native void notifyOne(Object obj);

    static native void notifyAllOf(Object obj);

    static native String toStringOf(Object obj);

    /** What the print function wrote on standard error. */
    static native byte[] printString(String label, String s);

    static native byte[] printClass(String label, Object obj);
}
