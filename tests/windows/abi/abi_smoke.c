/*
 * ABI smoke test of morvant.dll on 32-bit Windows (run under Wine on Linux).
 *
 * Loads the DLL, resolves its exports by their decorated names and calls them
 * through an assembly thunk that checks the stack pointer: a standard-call
 * export must remove exactly its argument bytes, a cdecl one none. The JNI
 * environment is a scripted table of the few functions these paths use; the
 * engine is recording_engine.dll. Results are read as EDX:EAX, which is how
 * an 8-byte jvalue must come back.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <jni.h>

#include "engine_call.h"

/* uint64_t CheckedCall(fn, args, count, calleePops, &espError): pushes the
 * count 32-bit args (the first one last), calls fn and stores in espError how
 * far the stack pointer is off from where the convention puts it. */
uint64_t CheckedCall(const void *fn, const uint32_t *args, int count, int calleePops,
                     int32_t *espError);
__asm__(
    ".text\n"
    ".globl _CheckedCall\n"
    "_CheckedCall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "  movl %esp, %edi\n" /* before the arguments */
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %ebx\n" /* at the call */
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  cmpl $0, 20(%ebp)\n"
    "  jz 3f\n"
    "  subl %edi, %ecx\n"
    "  jmp 4f\n"
    "3:\n"
    "  subl %ebx, %ecx\n"
    "4:\n"
    "  movl 24(%ebp), %esi\n"
    "  movl %ecx, (%esi)\n"
    "  movl %edi, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

static int failures;
static int checks;

static void Check(int ok, const char *what, ...) {
    va_list ap;
    ++checks;
    if (ok) return;
    ++failures;
    va_start(ap, what);
    printf("FAIL: ");
    vprintf(what, ap);
    printf("\n");
    va_end(ap);
}

static HMODULE morvant;

static EngineCall *c;

#define CALLEE_POPS 1
#define CALLER_POPS 0
#define W(x) ((uint32_t)(uintptr_t)(x))
#define NATIVE "_Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1"

/* Calls the export name with count 32-bit arguments. */
static uint64_t Call(int convention, const char *name, int count, ...) {
    uint32_t args[8];
    int32_t espError = 0;
    const char *at = strrchr(name, '@');
    FARPROC fn = GetProcAddress(morvant, name);
    va_list ap;
    if (fn == NULL) {
        printf("FAIL: %s is not exported\n", name);
        exit(1);
    }
    if (convention == CALLEE_POPS && (at == NULL || atoi(at + 1) != 4 * count)) {
        printf("FAIL: test calls %s with %d argument bytes\n", name, 4 * count);
        exit(1);
    }
    va_start(ap, count);
    for (int i = 0; i < count; ++i) args[i] = va_arg(ap, uint32_t);
    va_end(ap);
    uint64_t result = CheckedCall((const void *)fn, args, count, convention, &espError);
    Check(espError == 0, "%s: stack pointer off by %ld bytes after the call", name, (long)espError);
    return result;
}

static int32_t Native(const char *method, int count, ...) {
    char name[128];
    uint32_t a[8] = {0};
    va_list ap;
    snprintf(name, sizeof name, "%s%s", NATIVE, method);
    memset(c, 0, sizeof *c);
    va_start(ap, count);
    for (int i = 0; i < count; ++i) a[i] = va_arg(ap, uint32_t);
    va_end(ap);
    return (int32_t)Call(CALLEE_POPS, name, count, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

/* ---- Scripted JNI environment ------------------------------------------ */

typedef struct FakeString {
    const jchar *chars;
    jsize length;
    const char *utf;
} FakeString;

typedef struct FakeArray {
    jsize length;
    jobject *elements;
} FakeArray;

#define STR(name, utf, ...)                           \
    static const jchar name##Chars[] = {__VA_ARGS__}; \
    static FakeString name = {name##Chars, sizeof name##Chars / sizeof(jchar), utf}

STR(propertyName, "sun.jnu.encoding", 's');
STR(propertyValue, "Cp1252", 'C', 'p', '1', '2', '5', '2');
STR(enginePath, "recording_engine.dll", 'r', 'e', 'c', 'o', 'r', 'd', 'i', 'n', 'g', '_', 'e', 'n',
    'g', 'i', 'n', 'e', '.', 'd', 'l', 'l');
STR(optionEAcute, "-\xc3\xa9", '-', 0xE9);
STR(target, "file:///a", 'f');
STR(targetOption, "opt", 'o');
STR(nameEuro, "vol\xe2\x82\xac", 'v', 'o', 'l', 0x20AC);
STR(valueV, "v", 'v');

static char aClass, anObject, aField;
static char midGetProperty, midGetBytes, midInit, midTriple, midAnswer;
static char newString;
static jchar newStringChars[8];
static jsize newStringLength;
static const char *thrownClass;
static const char *thrownMessage;
static const char *foundClass;

static jint JNICALL EnsureLocalCapacity(JNIEnv *env, jint n) {
    (void)env, (void)n;
    return 0;
}
static jclass JNICALL FindClass(JNIEnv *env, const char *name) {
    (void)env;
    foundClass = name;
    return (jclass)&aClass;
}
static jint JNICALL ThrowNew(JNIEnv *env, jclass cls, const char *msg) {
    (void)env, (void)cls;
    thrownClass = foundClass;
    thrownMessage = msg;
    return 0;
}
static jboolean JNICALL ExceptionCheck(JNIEnv *env) {
    (void)env;
    return JNI_FALSE;
}
static void JNICALL ExceptionClear(JNIEnv *env) {
    (void)env;
}
static void JNICALL FatalError(JNIEnv *env, const char *msg) {
    (void)env;
    printf("FAIL: FatalError(%s)\n", msg);
    exit(1);
}
static jobject JNICALL NewGlobalRef(JNIEnv *env, jobject obj) {
    (void)env;
    return obj;
}
static void JNICALL DeleteGlobalRef(JNIEnv *env, jobject obj) {
    (void)env, (void)obj;
}
static void JNICALL DeleteLocalRef(JNIEnv *env, jobject obj) {
    (void)env, (void)obj;
}
static jclass JNICALL GetObjectClass(JNIEnv *env, jobject obj) {
    (void)env, (void)obj;
    return (jclass)&aClass;
}
static jmethodID JNICALL GetMethodID(JNIEnv *env, jclass cls, const char *name, const char *sig) {
    (void)env, (void)cls, (void)sig;
    if (strcmp(name, "getBytes") == 0) return (jmethodID)&midGetBytes;
    if (strcmp(name, "<init>") == 0) return (jmethodID)&midInit;
    if (strcmp(name, "answer") == 0) return (jmethodID)&midAnswer;
    return NULL;
}
static jmethodID JNICALL GetStaticMethodID(JNIEnv *env, jclass cls, const char *name,
                                           const char *sig) {
    (void)env, (void)cls, (void)sig;
    if (strcmp(name, "getProperty") == 0) return (jmethodID)&midGetProperty;
    if (strcmp(name, "triple") == 0) return (jmethodID)&midTriple;
    return NULL;
}
static jobject JNICALL CallStaticObjectMethodV(JNIEnv *env, jclass cls, jmethodID id,
                                               va_list args) {
    (void)env, (void)cls;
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
    return 0x1122334455667700LL + va_arg(args, jint);
}
static jfieldID JNICALL GetFieldID(JNIEnv *env, jclass cls, const char *name, const char *sig) {
    (void)env, (void)cls;
    return strcmp(name, "when") == 0 && strcmp(sig, "J") == 0 ? (jfieldID)&aField : NULL;
}
static jlong JNICALL GetLongField(JNIEnv *env, jobject obj, jfieldID id) {
    (void)env;
    return obj == (jobject)&anObject && id == (jfieldID)&aField ? -0x0102030405060708LL : 0;
}
static jstring JNICALL NewString(JNIEnv *env, const jchar *chars, jsize length) {
    (void)env;
    newStringLength = length;
    memcpy(newStringChars, chars, sizeof(jchar) * (size_t)(length < 8 ? length : 8));
    return (jstring)&newString;
}
static jstring JNICALL NewStringUTF(JNIEnv *env, const char *utf) {
    (void)env;
    return strcmp(utf, "sun.jnu.encoding") == 0 ? (jstring)&propertyName : NULL;
}
static jsize JNICALL GetStringLength(JNIEnv *env, jstring str) {
    (void)env;
    return ((FakeString *)str)->length;
}
static const jchar *JNICALL GetStringCritical(JNIEnv *env, jstring str, jboolean *isCopy) {
    (void)env;
    if (isCopy != NULL) *isCopy = JNI_FALSE;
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
static jsize JNICALL GetArrayLength(JNIEnv *env, jarray array) {
    (void)env;
    return ((FakeArray *)array)->length;
}
static jobject JNICALL GetObjectArrayElement(JNIEnv *env, jobjectArray array, jsize index) {
    (void)env;
    return ((FakeArray *)array)->elements[index];
}

/* Every other slot stays null: a call into one of them crashes the test. */
static struct JNINativeInterface_ table;
static JNIEnv tablePointer = &table;
static JNIEnv *const env = &tablePointer;

static void ScriptEnv(void) {
    table.EnsureLocalCapacity = EnsureLocalCapacity;
    table.FindClass = FindClass;
    table.ThrowNew = ThrowNew;
    table.ExceptionCheck = ExceptionCheck;
    table.ExceptionClear = ExceptionClear;
    table.FatalError = FatalError;
    table.NewGlobalRef = NewGlobalRef;
    table.DeleteGlobalRef = DeleteGlobalRef;
    table.DeleteLocalRef = DeleteLocalRef;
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
    table.GetArrayLength = GetArrayLength;
    table.GetObjectArrayElement = GetObjectArrayElement;
}

/* ---- The calls ---------------------------------------------------------- */

static uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

static int IsEntry(const EngineCall *record, const char *entry) {
    return record->entry != NULL && strcmp(record->entry, entry) == 0;
}

int main(void) {
    static const struct {
        const char *method;
        const char *entry;
    } objectNatives[] = {
        {"IsPlaying@12", "VLC_IsPlaying"},
        {"Play@12", "VLC_Play"},
        {"Stop@12", "VLC_Stop"},
        {"Pause@12", "VLC_Pause"},
        {"PlaylistClear@12", "VLC_PlaylistClear"},
        {"PlaylistNext@12", "VLC_PlaylistNext"},
        {"PlaylistPrev@12", "VLC_PlaylistPrev"},
        {"PlaylistNumberOfItems@12", "VLC_PlaylistNumberOfItems"},
        {"PlaylistIndex@12", "VLC_PlaylistIndex"},
        {"VolumeGet@12", "VLC_VolumeGet"},
        {"VolumeMute@12", "VLC_VolumeMute"},
        {"TimeGet@12", "VLC_TimeGet"},
        {"LengthGet@12", "VLC_LengthGet"},
        {"CleanUp@12", "VLC_CleanUp"},
        {"Destroy@12", "VLC_Destroy"},
    };
    jobject initOptions[] = {(jobject)&optionEAcute, NULL};
    FakeArray initArray = {2, initOptions};
    jobject targetOptions[] = {(jobject)&targetOption};
    FakeArray targetArray = {1, targetOptions};
    const char **vector;
    jboolean flag;
    uint64_t r;

    ScriptEnv();
    setvbuf(stdout, NULL, _IONBF, 0);
    morvant = LoadLibraryA("morvant.dll");
    HMODULE engine = LoadLibraryA("recording_engine.dll");
    if (morvant == NULL || engine == NULL) {
        printf("FAIL: cannot load morvant.dll or recording_engine.dll\n");
        return 1;
    }
    EngineLastCallFn lastCall =
        (EngineLastCallFn)(void (*)(void))GetProcAddress(engine, "EngineLastCall");
    c = lastCall();

    /* Engine bridge. */
    Check(Native("Create@8", 2, W(env), 0) == -1, "VLC_Create before any load");
    Check(Native("LoadLibrary@12", 3, W(env), 0, W(&enginePath)) == 1, "VLC_LoadLibrary");
    Check(Native("Create@8", 2, W(env), 0) == 7 && IsEntry(c, "VLC_Create") && c->argc == 0,
          "VLC_Create");
    for (size_t i = 0; i < sizeof objectNatives / sizeof objectNatives[0]; ++i) {
        int32_t result = Native(objectNatives[i].method, 3, W(env), 0, 7);
        Check(result == 101 + (int32_t)i && IsEntry(c, objectNatives[i].entry) && c->arg[0] == 7,
              "%s forwards (result %ld)", objectNatives[i].entry, (long)result);
    }
    Check(Native("VolumeSet@16", 4, W(env), 0, 7, FloatBits(0.75f)) == 201 &&
              IsEntry(c, "VLC_VolumeSet") && c->arg[0] == 7 && c->arg[1] == 0x3F400000u,
          "VLC_VolumeSet passes the float's bits");
    Check(Native("PositionSet@16", 4, W(env), 0, 7, FloatBits(-0.5f)) == 202 &&
              IsEntry(c, "VLC_PositionSet") && c->arg[0] == 7 && c->arg[1] == 0xBF000000u,
          "VLC_PositionSet passes the float's bits");

    Check(Native("Init@20", 5, W(env), 0, 7, 1, W(&initArray)) == 203 && IsEntry(c, "VLC_Init") &&
              c->arg[0] == 7 && c->arg[1] == 1,
          "VLC_Init");
    vector = (const char **)(uintptr_t)c->arg[2];
    Check(IsEntry(c, "VLC_Init") && vector != NULL && vector[0] != NULL &&
              strcmp(vector[0], "-\xe9") == 0 && vector[1] == NULL,
          "VLC_Init's options as windows-1252 platform strings");

    Check(Native("AddTarget@32", 8, W(env), 0, 7, W(&target), W(&targetArray), 1, 2, 3) == 204 &&
              IsEntry(c, "VLC_AddTarget") && c->arg[0] == 7 && c->arg[3] == 1 && c->arg[4] == 2 &&
              c->arg[5] == 3,
          "VLC_AddTarget");
    vector = (const char **)(uintptr_t)c->arg[2];
    Check(IsEntry(c, "VLC_AddTarget") && c->arg[1] != 0 &&
              strcmp((const char *)(uintptr_t)c->arg[1], "file:///a") == 0 && vector != NULL &&
              vector[0] != NULL && strcmp(vector[0], "opt") == 0,
          "VLC_AddTarget's target and option");

    Check(Native("VariableSet@20", 5, W(env), 0, 7, W(&nameEuro), (uint32_t)-1) == 205 &&
              IsEntry(c, "VLC_VariableSet") && c->arg[0] == 7 && c->arg[1] != 0 &&
              strcmp((const char *)(uintptr_t)c->arg[1], "vol\x80") == 0 && c->value.intValue == -1,
          "VLC_VariableSet");
    Check(Native("VariableGet@16", 4, W(env), 0, 7, W(&nameEuro)) == 1234 &&
              IsEntry(c, "VLC_VariableGet"),
          "VLC_VariableGet");
    Check(Native("VariableSetString@20", 5, W(env), 0, 7, W(&nameEuro), W(&valueV)) == 205 &&
              IsEntry(c, "VLC_VariableSet") && c->value.stringValue != NULL &&
              strcmp(c->value.stringValue, "v") == 0,
          "VLC_VariableSetString");

    /* Image sender. */
    Call(CALLEE_POPS, "_Java_org_tessaline_sabrelin_Sabrelin_Sabrelin_1init@8", 2, W(env), 0);
    Call(CALLEE_POPS, "_Java_org_tessaline_sabrelin_Sabrelin_Sabrelin_1sendImage@20", 5, W(env), 0,
         0, (uint32_t)-1, (uint32_t)-2);

    /* Utility layer. */
    Call(CALLEE_POPS, "_JNU_ThrowIOException@8", 2, W(env), W("disk"));
    Check(thrownClass != NULL && strcmp(thrownClass, "java/io/IOException") == 0 &&
              thrownMessage != NULL && strcmp(thrownMessage, "disk") == 0,
          "JNU_ThrowIOException");

    flag = 2;
    r = Call(CALLER_POPS, "JNU_CallStaticMethodByName", 6, W(env), W(&flag), W("org/x/Y"),
             W("triple"), W("(I)I"), 14);
    Check(r == 43 && flag == JNI_FALSE,
          "JNU_CallStaticMethodByName returns jvalue i = 43 "
          "(got %08lx%08lx)",
          (unsigned long)(r >> 32), (unsigned long)r);

    uint32_t vaWords[] = {5};
    flag = 2;
    r = Call(CALLEE_POPS, "_JNU_CallMethodByNameV@24", 6, W(env), W(&flag), W(&anObject),
             W("answer"), W("(I)J"), W(vaWords));
    Check(r == 0x1122334455667705ULL && flag == JNI_FALSE,
          "JNU_CallMethodByNameV returns jvalue j (got %08lx%08lx)", (unsigned long)(r >> 32),
          (unsigned long)r);

    flag = 2;
    r = Call(CALLEE_POPS, "_JNU_GetFieldByName@20", 5, W(env), W(&flag), W(&anObject), W("when"),
             W("J"));
    Check(r == (uint64_t)-0x0102030405060708LL && flag == JNI_FALSE,
          "JNU_GetFieldByName returns jvalue j (got %08lx%08lx)", (unsigned long)(r >> 32),
          (unsigned long)r);

    flag = 2;
    r = Call(CALLER_POPS, "GetStringPlatformChars", 3, W(env), W(&nameEuro), W(&flag));
    const char *chars = (const char *)(uintptr_t)r;
    Check(chars != NULL && strcmp(chars, "vol\x80") == 0 && flag == JNI_TRUE,
          "GetStringPlatformChars");
    Call(CALLEE_POPS, "_JNU_ReleaseStringPlatformChars@12", 3, W(env), W(&nameEuro), W(chars));

    r = Call(CALLER_POPS, "NewStringPlatform", 2, W(env), W("a\x80"));
    Check((uintptr_t)r == (uintptr_t)&newString && newStringLength == 2 &&
              newStringChars[0] == 'a' && newStringChars[1] == 0x20AC,
          "NewStringPlatform");

    printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
