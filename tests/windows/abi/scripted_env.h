/*
 * A scripted JNI environment for the Windows test programs: a function table
 * with the few JNI functions that their paths through morvant.dll use, over
 * fake objects. Every other slot is null, so a call into one of them crashes
 * the test. The platform encoding it answers is windows-1252 ("Cp1252").
 *
 * Fixtures: strings are FakeStrings (MORVANT_FAKE_STRING), arrays FakeArrays;
 * the class of every name has the static method triple(I)I (3x + 1), and
 * scriptedJni.anObject the method answer(I)J (0x1122334455667700 + x) and the
 * long field when (-0x0102030405060708). scriptedJni.intValueClass and
 * floatValueClass are classes that declare the natives VLC_VolumeSet and
 * VLC_PositionSet static, with an int value, (II)I, or a float one, (IF)I;
 * RegisterNatives on them is recorded.
 */
#ifndef MORVANT_ABI_SCRIPTED_ENV_H
#define MORVANT_ABI_SCRIPTED_ENV_H

#include <jni.h>

typedef struct FakeString {
    const jchar *chars;
    jsize length;
    const char *utf;
} FakeString;

typedef struct FakeArray {
    jsize length;
    jobject *elements;
} FakeArray;

#define MORVANT_FAKE_STRING(name, utf, ...)           \
    static const jchar name##Chars[] = {__VA_ARGS__}; \
    static FakeString name = {name##Chars, sizeof name##Chars / sizeof(jchar), utf}

/* The units of the last NewString call that are kept. */
enum { ScriptedNewStringUnits = 1024 };

/* One function bound by RegisterNatives. */
typedef struct ScriptedBinding {
    jclass cls;
    char name[32];
    char signature[16];
    void *fnPtr;
} ScriptedBinding;

enum { ScriptedBindings = 8 };

/* The environment, its fixtures and what it was asked to do. */
typedef struct ScriptedJni {
    JNIEnv *env;
    jobject anObject;
    jclass intValueClass;
    jclass floatValueClass;
    jstring newString; /* what NewString returns */
    jchar newStringChars[ScriptedNewStringUnits];
    jsize newStringLength;
    const char *foundClass;  /* the name of the last FindClass */
    const char *thrownClass; /* the name of ThrowNew's class */
    const char *thrownMessage;
    ScriptedBinding bindings[ScriptedBindings]; /* the functions RegisterNatives bound, in order */
    int bindingCount;
} ScriptedJni;

extern ScriptedJni scriptedJni;

/* Fills the function table; returns scriptedJni.env. */
JNIEnv *ScriptJni(void);

#endif
