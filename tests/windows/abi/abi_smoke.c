/*
 * ABI smoke test of morvant.dll on 32-bit and 64-bit Windows (run under Wine
 * on Linux).
 *
 * Loads the DLL, resolves its exports by name and calls them through the
 * target's checking thunk (convention.h): on 32-bit Windows a standard-call
 * export must remove exactly its argument bytes, a cdecl one none, with the
 * stack aligned or not; on 64-bit Windows every callee-saved register must
 * survive and each argument must be read from its own register. The JNI
 * environment is a scripted table of the few functions these paths use; the
 * engine is recording_engine.dll; data_entries.dll exports data under entry
 * points' names, which must answer -1. Results are read as EDX:EAX or RAX, which is
 * how an 8-byte jvalue must come back.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <jni.h>

#include "check.h"
#include "convention.h"
#include "engine_call.h"
#include "scripted_env.h"

static HMODULE morvant;

static EngineCall *c;

#define NATIVE "_Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1"

/* Calls the export whose 32-bit name is name (with its decoration where it
 * has one) with the words of args; floatArgs as for ConventionCall. */
static uint64_t CallWords(int convention, const char *name, unsigned floatArgs, const Word *args,
                          int count) {
    char exportName[128];
    const char *at = strrchr(name, '@');
    ExportName(name, exportName, sizeof exportName);
    FARPROC fn = GetProcAddress(morvant, exportName);
    if (fn == NULL) {
        printf("FAIL: %s is not exported\n", exportName);
        exit(1);
    }
    if (convention == CalleePops && (at == NULL || atoi(at + 1) != 4 * count)) {
        printf("FAIL: test calls %s with %d argument bytes\n", name, 4 * count);
        exit(1);
    }
    return ConventionCall(exportName, (const void *)fn, args, count, convention, floatArgs);
}

#define ARGS(...) (const Word[]){__VA_ARGS__}, (int)(sizeof((Word[]){__VA_ARGS__}) / sizeof(Word))
#define Call(convention, name, ...) CallWords(convention, name, 0, ARGS(__VA_ARGS__))

/* Calls the Morvant native VLC_<method> (method with its decoration) with
 * the record of the engine's last call cleared first. */
static int32_t NativeWords(const char *method, unsigned floatArgs, const Word *args, int count) {
    char name[128];
    snprintf(name, sizeof name, "%s%s", NATIVE, method);
    memset(c, 0, sizeof *c);
    int32_t result = (int32_t)CallWords(CalleePops, name, floatArgs, args, count);
    const void *returnAddress = ConventionReturnAddress();
    if (returnAddress != NULL && c->entry != NULL) {
        int found = 0;
        for (int i = 0; i < c->frameCount; ++i) found |= c->frames[i] == returnAddress;
        Check(found, "%s: the stack walk from inside %s does not reach its caller (%d frames)",
              name, c->entry, c->frameCount);
    }
    return result;
}

#define Native(method, ...) NativeWords(method, 0, ARGS(__VA_ARGS__))
#define NativeFloat(method, floatArgs, ...) NativeWords(method, floatArgs, ARGS(__VA_ARGS__))

/* ---- Fixtures ----------------------------------------------------------- */

MORVANT_FAKE_STRING(enginePath, "recording_engine.dll", 'r', 'e', 'c', 'o', 'r', 'd', 'i', 'n', 'g',
                    '_', 'e', 'n', 'g', 'i', 'n', 'e', '.', 'd', 'l', 'l');
MORVANT_FAKE_STRING(dataEnginePath, "data_entries.dll", 'd', 'a', 't', 'a', '_', 'e', 'n', 't', 'r',
                    'i', 'e', 's', '.', 'd', 'l', 'l');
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
    const char *chars = (const char *)(uintptr_t)Call(CallerPops, "GetStringPlatformChars", W(env),
                                                      W(&longString), 0);
    for (int i = 0; chars != NULL && i < LongUnits; ++i)
        same &= (unsigned char)chars[i] == LongByte(i);
    Check(chars != NULL && same && chars[LongUnits] == 0, "GetStringPlatformChars of %d units",
          LongUnits);
    Call(CalleePops, "_JNU_ReleaseStringPlatformChars@12", W(env), W(&longString), W(chars));

    /* Back again, with 0x9F (U+0178) where the narrowing gave '?'. */
    for (int i = 0; i < LongUnits; ++i) bytes[i] = (char)(LongByte(i) == '?' ? 0x9F : LongByte(i));
    bytes[LongUnits] = 0;
    Call(CallerPops, "NewStringPlatform", W(env), W(bytes));
    same = scriptedJni.newStringLength == LongUnits;
    for (int i = 0; same && i < LongUnits; ++i)
        same &= scriptedJni.newStringChars[i] == (LongUnit(i) == 0x0100 ? 0x0178 : LongUnit(i));
    Check(same, "NewStringPlatform of %d bytes", LongUnits);
}

/* JNU_CallMethodByNameV with the va_list that this compiler makes of the
 * arguments after the signature. */
static uint64_t CallMethodByNameV(JNIEnv *env, jboolean *flag, jobject object, const char *name,
                                  const char *signature, ...) {
    va_list ap;
    va_start(ap, signature);
    uint64_t r = Call(CalleePops, "_JNU_CallMethodByNameV@24", W(env), W(flag), W(object), W(name),
                      W(signature), W(ap));
    va_end(ap);
    return r;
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
    static const struct {
        const char *method;
        const char *entry;
        int32_t result;
    } valueNatives[] = {{"VolumeSet@16", "VLC_VolumeSet", 201},
                        {"PositionSet@16", "VLC_PositionSet", 202}};
    const struct {
        const char *name;
        jclass cls;
        int isFloat;
    } declarations[] = {{"by no class", NULL, 0},
                        {"int", scriptedJni.intValueClass, 0},
                        {"float", scriptedJni.floatValueClass, 1}};
    jobject initOptions[] = {(jobject)&optionEAcute, NULL};
    FakeArray initArray = {2, initOptions};
    jobject targetOptions[] = {(jobject)&targetOption};
    FakeArray targetArray = {1, targetOptions};
    const char **vector;
    jboolean flag;
    uint64_t r;

    /* Engine bridge. */
    Check(Native("LoadLibrary@12", W(env), 0, W(&enginePath)) == 1, "VLC_LoadLibrary");
    Check(Native("Create@8", W(env), 0) == 7 && IsEntry(c, "VLC_Create") && c->argc == 0,
          "VLC_Create");
    for (size_t i = 0; i < sizeof objectNatives / sizeof objectNatives[0]; ++i) {
        int32_t result = Native(objectNatives[i].method, W(env), 0, I32(7));
        Check(result == 101 + (int32_t)i && IsEntry(c, objectNatives[i].entry) && c->arg[0] == 7,
              "%s forwards (result %ld)", objectNatives[i].entry, (long)result);
    }
    /* The value of VLC_VolumeSet and VLC_PositionSet as the class passed
     * declares it (none: a call from C, taken as int): on 64-bit Windows an
     * int in R9 and a float in XMM3, with poison in the other one. */
    for (size_t i = 0; i < sizeof valueNatives / sizeof valueNatives[0]; ++i) {
        for (size_t d = 0; d < sizeof declarations / sizeof declarations[0]; ++d) {
            const uint32_t bits = declarations[d].isFloat ? FloatBits(-0.5f) : 0x00C0FFEEu;
            const int32_t result =
                NativeFloat(valueNatives[i].method, declarations[d].isFloat ? 1u << 3 : 0u, W(env),
                            W(declarations[d].cls), I32(7), I32(bits));
            Check(result == valueNatives[i].result && IsEntry(c, valueNatives[i].entry) &&
                      c->arg[0] == 7 && c->arg[1] == bits,
                  "%s declared %s passes the value's bits (result %ld, value %08lx)",
                  valueNatives[i].entry, declarations[d].name, (long)result,
                  (unsigned long)c->arg[1]);
        }
    }

    /* A class's first call binds its native to a function of its declaration
     * (RegisterNatives) where the two travel apart, 64-bit Windows: the JVM
     * then calls that one, the value where its declaration puts it. */
    Check(scriptedJni.bindingCount == (sizeof(void *) == 8 ? 4 : 0),
          "the value natives bind the int and float classes' natives (%d bindings)",
          scriptedJni.bindingCount);
    for (int b = 0; b < scriptedJni.bindingCount; ++b) {
        const ScriptedBinding *binding = &scriptedJni.bindings[b];
        const int isFloat = binding->cls == scriptedJni.floatValueClass;
        const size_t i = (size_t)b / 2;
        const uint32_t bits = isFloat ? FloatBits(0.75f) : 0x00BEEF01u;
        memset(c, 0, sizeof *c);
        const Word args[] = {W(env), W(binding->cls), I32(7), I32(bits)};
        const int32_t result = (int32_t)ConventionCall(binding->name, binding->fnPtr, args, 4,
                                                       CalleePops, isFloat ? 1u << 3 : 0u);
        Check(strcmp(binding->name, valueNatives[i].entry) == 0 &&
                  strcmp(binding->signature, isFloat ? "(IF)I" : "(II)I") == 0 &&
                  binding->cls == declarations[1 + (b % 2)].cls,
              "binding %d: %s %s", b, binding->name, binding->signature);
        Check(result == valueNatives[i].result && IsEntry(c, valueNatives[i].entry) &&
                  c->arg[0] == 7 && c->arg[1] == bits,
              "%s bound for a %s value passes the value's bits (result %ld, value %08lx)",
              binding->name, isFloat ? "float" : "int", (long)result, (unsigned long)c->arg[1]);
    }

    Check(Native("Init@20", W(env), 0, I32(7), I32(1), W(&initArray)) == 203 &&
              IsEntry(c, "VLC_Init") && c->arg[0] == 7 && c->arg[1] == 1,
          "VLC_Init");
    vector = (const char **)(uintptr_t)c->arg[2];
    Check(IsEntry(c, "VLC_Init") && vector != NULL && vector[0] != NULL &&
              strcmp(vector[0], "-\xe9") == 0 && vector[1] == NULL,
          "VLC_Init's options as windows-1252 platform strings");

    Check(Native("AddTarget@32", W(env), 0, I32(7), W(&target), W(&targetArray), I32(1), I32(2),
                 I32(3)) == 204 &&
              IsEntry(c, "VLC_AddTarget") && c->arg[0] == 7 && c->arg[3] == 1 && c->arg[4] == 2 &&
              c->arg[5] == 3,
          "VLC_AddTarget");
    vector = (const char **)(uintptr_t)c->arg[2];
    Check(IsEntry(c, "VLC_AddTarget") && c->arg[1] != 0 &&
              strcmp((const char *)(uintptr_t)c->arg[1], "file:///a") == 0 && vector != NULL &&
              vector[0] != NULL && strcmp(vector[0], "opt") == 0,
          "VLC_AddTarget's target and option");

    Check(Native("VariableSet@20", W(env), 0, I32(7), W(&nameEuro), I32(-1)) == 205 &&
              IsEntry(c, "VLC_VariableSet") && c->arg[0] == 7 && c->arg[1] != 0 &&
              strcmp((const char *)(uintptr_t)c->arg[1], "vol\x80") == 0 && c->value.intValue == -1,
          "VLC_VariableSet");
    Check(Native("VariableGet@16", W(env), 0, I32(7), W(&nameEuro)) == 1234 &&
              IsEntry(c, "VLC_VariableGet"),
          "VLC_VariableGet");
    Check(Native("VariableSetString@20", W(env), 0, I32(7), W(&nameEuro), W(&valueV)) == 205 &&
              IsEntry(c, "VLC_VariableSet") && c->value.stringValue != NULL &&
              strcmp(c->value.stringValue, "v") == 0,
          "VLC_VariableSetString");

    /* Image sender. */
    Call(CalleePops, "_Java_org_tessaline_sabrelin_Sabrelin_Sabrelin_1init@8", W(env), 0);
    Call(CalleePops, "_Java_org_tessaline_sabrelin_Sabrelin_Sabrelin_1sendImage@20", W(env), 0, 0,
         I32(-1), I32(-2));

    /* Utility layer. */
    Call(CalleePops, "_JNU_ThrowIOException@8", W(env), W("disk"));
    Check(scriptedJni.thrownClass != NULL &&
              strcmp(scriptedJni.thrownClass, "java/io/IOException") == 0 &&
              scriptedJni.thrownMessage != NULL && strcmp(scriptedJni.thrownMessage, "disk") == 0,
          "JNU_ThrowIOException");

    flag = 2;
    r = Call(CallerPops, "JNU_CallStaticMethodByName", W(env), W(&flag), W("org/x/Y"), W("triple"),
             W("(I)I"), I32(14));
    Check(r == 43 && flag == JNI_FALSE,
          "JNU_CallStaticMethodByName returns jvalue i = 43 "
          "(got %08lx%08lx)",
          (unsigned long)(r >> 32), (unsigned long)r);

    flag = 2;
    r = CallMethodByNameV(env, &flag, scriptedJni.anObject, "answer", "(I)J", (jint)5);
    Check(r == 0x1122334455667705ULL && flag == JNI_FALSE,
          "JNU_CallMethodByNameV returns jvalue j (got %08lx%08lx)", (unsigned long)(r >> 32),
          (unsigned long)r);

    flag = 2;
    r = Call(CalleePops, "_JNU_GetFieldByName@20", W(env), W(&flag), W(scriptedJni.anObject),
             W("when"), W("J"));
    Check(r == (uint64_t)-0x0102030405060708LL && flag == JNI_FALSE,
          "JNU_GetFieldByName returns jvalue j (got %08lx%08lx)", (unsigned long)(r >> 32),
          (unsigned long)r);

    flag = 2;
    r = Call(CallerPops, "GetStringPlatformChars", W(env), W(&nameEuro), W(&flag));
    const char *chars = (const char *)(uintptr_t)r;
    Check(chars != NULL && strcmp(chars, "vol\x80") == 0 && flag == JNI_TRUE,
          "GetStringPlatformChars");
    Call(CalleePops, "_JNU_ReleaseStringPlatformChars@12", W(env), W(&nameEuro), W(chars));

    r = Call(CallerPops, "NewStringPlatform", W(env), W("a\x80"));
    Check((uintptr_t)r == (uintptr_t)scriptedJni.newString && scriptedJni.newStringLength == 2 &&
              scriptedJni.newStringChars[0] == 'a' && scriptedJni.newStringChars[1] == 0x20AC,
          "NewStringPlatform");

    ConvertLongStrings(env);
}

/* Entry points that GetProcAddress finds as data answer -1; the code beside them answers. */
static void DataEntries(JNIEnv *env) {
    static const char *const dataNatives[] = {"Stop@12", "Pause@12", "PlaylistClear@12"};
    Check(Native("LoadLibrary@12", W(env), 0, W(&dataEnginePath)) == 1, "loading data_entries");
    Check(Native("Play@12", W(env), 0, I32(7)) == 8, "VLC_Play beside data entry points");
    for (size_t i = 0; i < sizeof dataNatives / sizeof dataNatives[0]; ++i) {
        Check(Native(dataNatives[i], W(env), 0, I32(7)) == -1, "%s is data", dataNatives[i]);
    }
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

    Check(Native("Create@8", W(env), 0) == -1, "VLC_Create before any load");
    for (int pass = 0; pass < ConventionPasses(); ++pass) {
        ConventionStartPass(pass);
        RunCalls(env);
    }
    checkContext = NULL;
    DataEntries(env);
    return CheckSummary();
}
