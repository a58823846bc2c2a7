/* The scripted JNI environment of the Windows test programs (scripted_env.h). */
#include "scripted_env.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Plays the JVM's part with static C objects: a class, ID or object is the address of a variable
   here, and the functions mostly decide what to answer by comparing addresses. ScriptJni must run
   before the first call through the environment pointer, because until then the whole table is
   null. Callers look up IDs, pass them back to the Call functions and get fixed values or simple
   sums. FindClass, ThrowNew, NewString and RegisterNatives also leave records in scriptedJni for
   the test to read; these last until overwritten. */
MORVANT_FAKE_STRING(propertyName, "sun.jnu.encoding", 's');
/* The value is handed out to be read, so its UTF-16 units and its utf text spell the same six
   characters. propertyName is recognised by address in CallStaticObjectMethodV. */
MORVANT_FAKE_STRING(propertyValue, "Cp1252", 'C', 'p', '1', '2', '5', '2');

/* Only the addresses of these chars count; their contents are not used. Separate variables have
   different addresses, so no ID can be taken for another. */
static char aClass, anObject, aField;
static char midGetProperty, midGetBytes, midInit, midTriple, midAnswer;
/* Not a FakeString: the string functions below cast to FakeString, so they must not be given this
   one. */
static char newString;
static char intValueClass, floatValueClass, intValueMethod, floatValueMethod;
static char midValueNative, midGetModifiers, midGetDeclaringClass;

/* The Java modifier bits added up: public 0x0001, static 0x0008, native 0x0100. */
enum { ModifiersPublicStaticNative = 0x0109 };

/* A value class's reflected native, or NULL. */
static jobject ValueMethodOf(jclass cls) {
    /* VLC_VolumeSet and VLC_PositionSet of one class share this object. A result other than NULL
       also tells IsInstanceOf and RegisterNatives that cls is a value class. */
    if (cls == (jclass)&intValueClass) return (jobject)&intValueMethod;
    if (cls == (jclass)&floatValueClass) return (jobject)&floatValueMethod;
    return NULL;
}

static jint JNICALL EnsureLocalCapacity(JNIEnv *env, jint n) {
    (void)env, (void)n;
    /* Zero is success in JNI; the fakes are static, so there is no room to reserve. */
    return 0;
}
/* A class of its own for each name looked up, so that ThrowNew can tell
 * which one it got; the names of the latest lookups are kept. */
enum { ScriptedClasses = 16 };
/* The names are borrowed pointers, compared again on later lookups, so the callers' strings must
   outlive their use here. */
static const char *classNames[ScriptedClasses];
static int classCount;

/* The jclass is the address of the name's slot, so an equal name gives the same class again while
   it keeps its slot. */
static jclass JNICALL FindClass(JNIEnv *env, const char *name) {
    (void)env;
    scriptedJni.foundClass = name;
    int i = 0;
    while (i < classCount && strcmp(classNames[i], name) != 0) ++i;
    if (i == classCount) {
        /* Once all 16 slots are taken, a new name replaces the one in slot 15: a class handed out
           earlier for that slot then carries the new name, while slots 0 to 14 keep theirs. */
        i = classCount < ScriptedClasses ? classCount++ : ScriptedClasses - 1;
        classNames[i] = name;
    }
    return (jclass)&classNames[i];
}
/* The name a class of FindClass was looked up by; NULL for the other fakes. */
static const char *ClassName(jclass cls) {
    const char **slot = (const char **)cls;
    /* The range test comes before the read, since the other fakes are single chars that hold no
       name pointer. */
    return slot >= classNames && slot < classNames + classCount ? *slot : NULL;
}
static jint JNICALL ThrowNew(JNIEnv *env, jclass cls, const char *msg) {
    (void)env;
    scriptedJni.thrownClass = ClassName(cls);
    /* The pointer is kept, not the text, so the message must still exist when the test reads it. */
    scriptedJni.thrownMessage = msg;
    return 0;
}
/* Every class is a Throwable here. */
static jboolean JNICALL IsAssignableFrom(JNIEnv *env, jclass sub, jclass sup) {
    (void)env, (void)sub, (void)sup;
    return JNI_TRUE;
}
static jboolean JNICALL ExceptionCheck(JNIEnv *env) {
    (void)env;
    /* False even after ThrowNew, which only records its arguments: a test learns of a throw from
       thrownClass and thrownMessage. */
    return JNI_FALSE;
}
static void JNICALL ExceptionClear(JNIEnv *env) {
    (void)env;
}
static void JNICALL FatalError(JNIEnv *env, const char *msg) {
    (void)env;
    printf("FAIL: FatalError(%s)\n", msg);
    /* FatalError must not return to its caller, so the program ends here with a failing status. */
    exit(1);
}
static jobject JNICALL NewGlobalRef(JNIEnv *env, jobject obj) {
    (void)env;
    /* Global, local and weak references are all the object's own address. That is why the delete
       functions do nothing and IsSameObject can compare pointers. */
    return obj;
}
static void JNICALL DeleteGlobalRef(JNIEnv *env, jobject obj) {
    (void)env, (void)obj;
}
static void JNICALL DeleteLocalRef(JNIEnv *env, jobject obj) {
    (void)env, (void)obj;
}
static jobject JNICALL NewLocalRef(JNIEnv *env, jobject obj) {
    (void)env;
    return obj;
}
static jweak JNICALL NewWeakGlobalRef(JNIEnv *env, jobject obj) {
    (void)env;
    return obj;
}
static void JNICALL DeleteWeakGlobalRef(JNIEnv *env, jweak obj) {
    (void)env, (void)obj;
}
static jboolean JNICALL IsSameObject(JNIEnv *env, jobject a, jobject b) {
    (void)env;
    return a == b;
}
/* Only the value classes are instances of java/lang/Class. */
static jboolean JNICALL IsInstanceOf(JNIEnv *env, jobject obj, jclass cls) {
    (void)env;
    const char *name = ClassName(cls);
    /* Both conditions are needed: intValueClass against the class found as java/lang/Class is
       true, against a class of another name false. */
    return name != NULL && strcmp(name, "java/lang/Class") == 0 &&
           ValueMethodOf((jclass)obj) != NULL;
}
static jclass JNICALL GetSuperclass(JNIEnv *env, jclass cls) {
    (void)env, (void)cls;
    return NULL;
}
static jobject JNICALL ToReflectedMethod(JNIEnv *env, jclass cls, jmethodID id, jboolean isStatic) {
    (void)env;
    /* The two value classes share one method ID, so cls decides which reflected method comes back. */
    return id == (jmethodID)&midValueNative && isStatic ? ValueMethodOf(cls) : NULL;
}
static jint JNICALL CallIntMethodV(JNIEnv *env, jobject obj, jmethodID id, va_list args) {
    (void)env, (void)args;
    return id == (jmethodID)&midGetModifiers && obj != NULL ? ModifiersPublicStaticNative : 0;
}
static jobject JNICALL CallObjectMethodV(JNIEnv *env, jobject obj, jmethodID id, va_list args) {
    (void)env, (void)args;
    /* The way back from ValueMethodOf: from the reflected method to the class that declares it. */
    if (id != (jmethodID)&midGetDeclaringClass) return NULL;
    if (obj == (jobject)&intValueMethod) return (jobject)&intValueClass;
    if (obj == (jobject)&floatValueMethod) return (jobject)&floatValueClass;
    return NULL;
}
static jclass JNICALL GetObjectClass(JNIEnv *env, jobject obj) {
    (void)env, (void)obj;
    /* This class has no name for ClassName, but GetMethodID ignores its class, so lookups through
       it still work. */
    return (jclass)&aClass;
}
static jmethodID JNICALL GetMethodID(JNIEnv *env, jclass cls, const char *name, const char *sig) {
    (void)env, (void)cls, (void)sig;
    /* The name alone decides; an unknown one gives NULL with no exception pending. */
    if (strcmp(name, "getBytes") == 0) return (jmethodID)&midGetBytes;
    if (strcmp(name, "<init>") == 0) return (jmethodID)&midInit;
    if (strcmp(name, "answer") == 0) return (jmethodID)&midAnswer;
    if (strcmp(name, "getModifiers") == 0) return (jmethodID)&midGetModifiers;
    if (strcmp(name, "getDeclaringClass") == 0) return (jmethodID)&midGetDeclaringClass;
    return NULL;
}
static jmethodID JNICALL GetStaticMethodID(JNIEnv *env, jclass cls, const char *name,
                                           const char *sig) {
    (void)env;
    if (strcmp(name, "getProperty") == 0) return (jmethodID)&midGetProperty;
    if (strcmp(name, "triple") == 0) return (jmethodID)&midTriple;
    if (strcmp(name, "VLC_VolumeSet") == 0 || strcmp(name, "VLC_PositionSet") == 0) {
        const char *declared = cls == (jclass)&intValueClass     ? "(II)I"
                               : cls == (jclass)&floatValueClass ? "(IF)I"
                                                                 : "";
        if (strcmp(sig, declared) == 0) return (jmethodID)&midValueNative;
    }
    return NULL;
}
static jobject JNICALL CallStaticObjectMethodV(JNIEnv *env, jclass cls, jmethodID id,
                                               va_list args) {
    (void)env, (void)cls;
    /* The argument is read only after the ID matches, since only then is it known to be a jstring.
       The match relies on NewStringUTF having returned propertyName itself. */
    if (id == (jmethodID)&midGetProperty && va_arg(args, jstring) == (jstring)&propertyName)
        return (jobject)&propertyValue;
    return NULL;
}
static jint JNICALL CallStaticIntMethodV(JNIEnv *env, jclass cls, jmethodID id, va_list args) {
    (void)env, (void)cls;
    return id == (jmethodID)&midTriple ? 3 * va_arg(args, jint) + 1 : 0;
}
static jlong JNICALL CallLongMethodV(JNIEnv *env, jobject obj, jmethodID id, va_list args) {
    (void)env;
    if (id != (jmethodID)&midAnswer || obj != (jobject)&anObject) return 0;
    /* An x from 0 to 255 fills the low byte: 0x42 gives 0x1122334455667742. The halves differ, so
       a lost or swapped half of the 64-bit result shows. */
    return 0x1122334455667700LL + va_arg(args, jint);
}
static jfieldID JNICALL GetFieldID(JNIEnv *env, jclass cls, const char *name, const char *sig) {
    (void)env, (void)cls;
    return strcmp(name, "when") == 0 && strcmp(sig, "J") == 0 ? (jfieldID)&aField : NULL;
}
static jlong JNICALL GetLongField(JNIEnv *env, jobject obj, jfieldID id) {
    (void)env;
    /* The bits are 0xFEFDFCFBFAF9F8F8, again with two different halves; a wrong object or field
       gives 0. */
    return obj == (jobject)&anObject && id == (jfieldID)&aField ? -0x0102030405060708LL : 0;
}
static jstring JNICALL NewString(JNIEnv *env, const jchar *chars, jsize length) {
    (void)env;
    /* The full length is recorded even when fewer units are kept: for 1500 units this says 1500,
       but newStringChars holds the first 1024. */
    scriptedJni.newStringLength = length;
    memcpy(scriptedJni.newStringChars, chars,
           sizeof(jchar) *
               (size_t)(length < ScriptedNewStringUnits ? length : ScriptedNewStringUnits));
    return (jstring)&newString;
}
static jstring JNICALL NewStringUTF(JNIEnv *env, const char *utf) {
    (void)env;
    /* Any other text gives NULL, as a failed allocation would. */
    return strcmp(utf, "sun.jnu.encoding") == 0 ? (jstring)&propertyName : NULL;
}
static jsize JNICALL GetStringLength(JNIEnv *env, jstring str) {
    (void)env;
    return ((FakeString *)str)->length;
}
static const jchar *JNICALL GetStringCritical(JNIEnv *env, jstring str, jboolean *isCopy) {
    (void)env;
    if (isCopy != NULL) *isCopy = JNI_FALSE;
    /* The fake's own array, not a copy, so the release function has nothing to free. */
    return ((FakeString *)str)->chars;
}
static void JNICALL ReleaseStringCritical(JNIEnv *env, jstring str, const jchar *chars) {
    (void)env, (void)str, (void)chars;
}
static const char *JNICALL GetStringUTFChars(JNIEnv *env, jstring str, jboolean *isCopy) {
    (void)env;
    if (isCopy != NULL) *isCopy = JNI_FALSE;
    return ((FakeString *)str)->utf;
}
static void JNICALL ReleaseStringUTFChars(JNIEnv *env, jstring str, const char *chars) {
    (void)env, (void)str, (void)chars;
}
static jsize JNICALL GetStringUTFLength(JNIEnv *env, jstring str) {
    (void)env;
    /* Bytes without the NUL, which can differ from length, a count of UTF-16 units. */
    return (jsize)strlen(((FakeString *)str)->utf);
}
/* The whole string only: its utf with the NUL. */
static void JNICALL GetStringUTFRegion(JNIEnv *env, jstring str, jsize start, jsize len,
                                       char *buf) {
    const FakeString *s = (const FakeString *)str;
    (void)env;
    /* len is in UTF-16 units, but the copy is strlen(utf) + 1 bytes, which buf must have room for.
       Any other range leaves buf untouched. */
    if (start == 0 && len == s->length) memcpy(buf, s->utf, strlen(s->utf) + 1);
}
static jsize JNICALL GetArrayLength(JNIEnv *env, jarray array) {
    (void)env;
    return ((FakeArray *)array)->length;
}
static jobject JNICALL GetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index) {
    (void)env;
    /* The index is not checked: it must be from 0 to length - 1. */
    return ((FakeArray *)array)->elements[index];
}

static jint JNICALL RegisterNatives(JNIEnv *env, jclass cls, const JNINativeMethod *methods,
                                    jint count) {
    (void)env;
    for (jint i = 0; i < count; ++i) {
        /* Methods bound before a failure stay recorded: with 7 bindings and two more methods, the
           first takes the last slot and the second returns -1. */
        if (scriptedJni.bindingCount == ScriptedBindings || ValueMethodOf(cls) == NULL) return -1;
        ScriptedBinding *b = &scriptedJni.bindings[scriptedJni.bindingCount++];
        b->cls = cls;
        /* Copied, so the record outlives the caller's table; names are cut to 31 characters and
           signatures to 15. */
        snprintf(b->name, sizeof b->name, "%s", methods[i].name);
        snprintf(b->signature, sizeof b->signature, "%s", methods[i].signature);
        b->fnPtr = methods[i].fnPtr;
    }
    return 0;
}

/* Every other slot stays null: a call into one of them crashes the test. */
static struct JNINativeInterface_ table;
/* In C a JNIEnv is itself a pointer to the table, so the JNIEnv * that callers get is the address
   of this variable. */
static JNIEnv tablePointer = &table;

/* The fixtures are set statically and can be used before ScriptJni; the records start at zero. */
ScriptedJni scriptedJni = {.env = &tablePointer,
                           .anObject = (jobject)&anObject,
                           .intValueClass = (jclass)&intValueClass,
                           .floatValueClass = (jclass)&floatValueClass,
                           .newString = (jstring)&newString};

/* Calling it again stores the same pointers and leaves the records in scriptedJni as they are. A
   new fake needs a line here, or its slot stays null. */
JNIEnv *ScriptJni(void) {
    table.EnsureLocalCapacity = EnsureLocalCapacity;
    table.FindClass = FindClass;
    table.ThrowNew = ThrowNew;
    table.IsAssignableFrom = IsAssignableFrom;
    table.ExceptionCheck = ExceptionCheck;
    table.ExceptionClear = ExceptionClear;
    table.FatalError = FatalError;
    table.NewGlobalRef = NewGlobalRef;
    table.DeleteGlobalRef = DeleteGlobalRef;
    table.DeleteLocalRef = DeleteLocalRef;
    table.NewLocalRef = NewLocalRef;
    table.NewWeakGlobalRef = NewWeakGlobalRef;
    table.RegisterNatives = RegisterNatives;
    table.DeleteWeakGlobalRef = DeleteWeakGlobalRef;
    table.IsSameObject = IsSameObject;
    table.IsInstanceOf = IsInstanceOf;
    table.GetSuperclass = GetSuperclass;
    table.ToReflectedMethod = ToReflectedMethod;
    table.CallIntMethodV = CallIntMethodV;
    table.CallObjectMethodV = CallObjectMethodV;
    table.GetObjectClass = GetObjectClass;
    table.GetMethodID = GetMethodID;
    table.GetStaticMethodID = GetStaticMethodID;
    table.CallStaticObjectMethodV = CallStaticObjectMethodV;
    table.CallStaticIntMethodV = CallStaticIntMethodV;
    table.CallLongMethodV = CallLongMethodV;
    table.GetFieldID = GetFieldID;
    table.GetLongField = GetLongField;
    table.NewString = NewString;
    table.NewStringUTF = NewStringUTF;
    table.GetStringLength = GetStringLength;
    table.GetStringCritical = GetStringCritical;
    table.ReleaseStringCritical = ReleaseStringCritical;
    table.GetStringUTFChars = GetStringUTFChars;
    table.ReleaseStringUTFChars = ReleaseStringUTFChars;
    table.GetStringUTFLength = GetStringUTFLength;
    table.GetStringUTFRegion = GetStringUTFRegion;
    table.GetArrayLength = GetArrayLength;
    table.GetObjectArrayElement = GetObjectArrayElement;
    return scriptedJni.env;
}
