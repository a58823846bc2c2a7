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

#include "check.h"
#include "engine_call.h"
#include "scripted_env.h"

/* uint64_t CheckedCall(fn, args, count, calleePops, misalignment, &espError):
 * pushes the count 32-bit args (the first one last) so that the stack
 * pointer at the call is misalignment bytes (0, 4, 8 or 12) below a 16-byte
 * boundary, calls fn and stores in espError how far the stack pointer is off
 * from where the convention puts it. A JVM built by another compiler
 * guarantees only 4-byte alignment: code that spills vectors to an aligned
 * slot without realigning its frame crashes here. */
uint64_t CheckedCall(const void *fn, const uint32_t *args, int count, int calleePops,
                     uint32_t misalignment, int32_t *espError);
__asm__(
    ".text\n"
    ".globl _CheckedCall\n"
    "_CheckedCall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 16(%ebp), %ecx\n"
    "  leal (,%ecx,4), %eax\n" /* argument bytes */
    "  movl %esp, %edx\n"
    "  subl $64, %edx\n"
    "  subl %eax, %edx\n"
    "  andl $-16, %edx\n"
    "  subl 24(%ebp), %edx\n" /* the stack pointer at the call */
    "  leal (%edx,%eax), %esp\n"
    "  movl 12(%ebp), %esi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %ebx\n"        /* at the call */
    "  leal (%ebx,%eax), %edi\n" /* past the arguments */
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  cmpl $0, 20(%ebp)\n"
    "  jz 3f\n"
    "  subl %edi, %ecx\n"
    "  jmp 4f\n"
    "3:\n"
    "  subl %ebx, %ecx\n"
    "4:\n"
    "  movl 28(%ebp), %esi\n"
    "  movl %ecx, (%esi)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

/* Returns the stack pointer as it was at its call: the test of the
 * misalignment itself. */
uint32_t StackAtCall(void);
__asm__(
    ".text\n"
    ".globl _StackAtCall\n"
    "_StackAtCall:\n"
    "  leal 4(%esp), %eax\n"
    "  xorl %edx, %edx\n"
    "  ret\n");

/* The stack misalignment of every call in the current pass. */
static uint32_t misalignment;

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
    uint64_t result =
        CheckedCall((const void *)fn, args, count, convention, misalignment, &espError);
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

/* ---- Fixtures ----------------------------------------------------------- */

MORVANT_FAKE_STRING(enginePath, "recording_engine.dll", 'r', 'e', 'c', 'o', 'r', 'd', 'i', 'n', 'g',
                    '_', 'e', 'n', 'g', 'i', 'n', 'e', '.', 'd', 'l', 'l');
MORVANT_FAKE_STRING(optionEAcute, "-\xc3\xa9", '-', 0xE9);
MORVANT_FAKE_STRING(target, "file:///a", 'f');
MORVANT_FAKE_STRING(targetOption, "opt", 'o');
MORVANT_FAKE_STRING(nameEuro, "vol\xe2\x82\xac", 'v', 'o', 'l', 0x20AC);
MORVANT_FAKE_STRING(valueV, "v", 'v');

/* ---- The calls ---------------------------------------------------------- */

static uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

static int IsEntry(const EngineCall *record, const char *entry) {
    return record->entry != NULL && strcmp(record->entry, entry) == 0;
}

/* Strings long enough for every vector block size and a tail, with units
 * that windows-1252 maps apart from Latin-1 and one it cannot map. */
enum { LongUnits = 300 };

static jchar LongUnit(int i) {
    static const jchar special[] = {0x20AC, 0x00E9, 0x0100, 0x0178};
    return i % 5 == 4 ? special[(i / 5) % 4] : (jchar)('a' + i % 26);
}

static unsigned char LongByte(int i) {
    static const unsigned char special[] = {0x80, 0xE9, '?', 0x9F};
    return i % 5 == 4 ? special[(i / 5) % 4] : (unsigned char)('a' + i % 26);
}

static void ConvertLongStrings(JNIEnv *env) {
    static jchar units[LongUnits];
    static FakeString longString = {units, LongUnits, NULL};
    char bytes[LongUnits + 1];
    int same = 1;
    for (int i = 0; i < LongUnits; ++i) units[i] = LongUnit(i);
    const char *chars = (const char *)(uintptr_t)Call(CALLER_POPS, "GetStringPlatformChars", 3,
                                                      W(env), W(&longString), 0);
    for (int i = 0; chars != NULL && i < LongUnits; ++i)
        same &= (unsigned char)chars[i] == LongByte(i);
    Check(chars != NULL && same && chars[LongUnits] == 0, "GetStringPlatformChars of %d units",
          LongUnits);
    Call(CALLEE_POPS, "_JNU_ReleaseStringPlatformChars@12", 3, W(env), W(&longString), W(chars));

    /* Back again, with 0x9F (U+0178) where the narrowing gave '?'. */
    for (int i = 0; i < LongUnits; ++i) bytes[i] = (char)(LongByte(i) == '?' ? 0x9F : LongByte(i));
    bytes[LongUnits] = 0;
    Call(CALLER_POPS, "NewStringPlatform", 2, W(env), W(bytes));
    same = scriptedJni.newStringLength == LongUnits;
    for (int i = 0; same && i < LongUnits; ++i)
        same &= scriptedJni.newStringChars[i] == (LongUnit(i) == 0x0100 ? 0x0178 : LongUnit(i));
    Check(same, "NewStringPlatform of %d bytes", LongUnits);
}

static void RunCalls(JNIEnv *env) {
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

    int32_t espError = 0;
    uint32_t atCall = (uint32_t)CheckedCall((const void *)StackAtCall, NULL, 0, CALLER_POPS,
                                            misalignment, &espError);
    Check((atCall + misalignment) % 16 == 0 && espError == 0,
          "the stack pointer at the call is %08lx", (unsigned long)atCall);

    /* Engine bridge. */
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
    Check(scriptedJni.thrownClass != NULL &&
              strcmp(scriptedJni.thrownClass, "java/io/IOException") == 0 &&
              scriptedJni.thrownMessage != NULL && strcmp(scriptedJni.thrownMessage, "disk") == 0,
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
    r = Call(CALLEE_POPS, "_JNU_CallMethodByNameV@24", 6, W(env), W(&flag), W(scriptedJni.anObject),
             W("answer"), W("(I)J"), W(vaWords));
    Check(r == 0x1122334455667705ULL && flag == JNI_FALSE,
          "JNU_CallMethodByNameV returns jvalue j (got %08lx%08lx)", (unsigned long)(r >> 32),
          (unsigned long)r);

    flag = 2;
    r = Call(CALLEE_POPS, "_JNU_GetFieldByName@20", 5, W(env), W(&flag), W(scriptedJni.anObject),
             W("when"), W("J"));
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
    Check((uintptr_t)r == (uintptr_t)scriptedJni.newString && scriptedJni.newStringLength == 2 &&
              scriptedJni.newStringChars[0] == 'a' && scriptedJni.newStringChars[1] == 0x20AC,
          "NewStringPlatform");

    ConvertLongStrings(env);
}

int main(void) {
    JNIEnv *env = ScriptJni();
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

    Check(Native("Create@8", 2, W(env), 0) == -1, "VLC_Create before any load");
    for (misalignment = 0; misalignment < 16; misalignment += 4) {
        char context[32];
        snprintf(context, sizeof context, "stack misaligned by %lu", (unsigned long)misalignment);
        checkContext = context;
        RunCalls(env);
    }
    checkContext = NULL;
    return CheckSummary();
}
