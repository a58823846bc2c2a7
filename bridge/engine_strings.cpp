// The natives that hand strings to the engine: start-up options, targets with
// their options, and named variables.
//
// Everything converted or allocated here for the engine is kept for the life
// of the process: the engine may hold on to the pointers. A conversion that
// fails with an exception pending ends the call with -1 before the engine is
// reached, so the engine never sees a half-built vector, and no further JNI
// call is made while the exception is pending. A count beyond the array, which
// would have the engine read past the vector, is refused the same way, and so
// is a string too long for the JNI's int length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <morvant/jnu.h>
#include "engine_handle.h"
#include "modified_utf8.h"
#if defined(MORVANT_JNI_HEADERS)
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"  // each definition checked against Java's
#endif

namespace morvant::bridge {
namespace {

using StringVector = const char **;

// One slot per element and no terminating slot. An empty array still gets a
// valid, non-null allocation (malloc(0) may answer null), hence one slot's
// worth at least. Null with an OutOfMemoryError pending when it cannot be had.
StringVector AllocateVector(JNIEnv *env, jsize slots) {
    const std::size_t n = slots > 0 ? static_cast<std::size_t>(slots) : 1;
    void *vector =
        n <= SIZE_MAX / sizeof(const char *) ? std::malloc(n * sizeof(const char *)) : nullptr;
    if (vector == nullptr) JNU_ThrowOutOfMemoryError(env, nullptr);
    return static_cast<StringVector>(vector);
}

const char *PlatformString(JNIEnv *env, jstring s) {
    jboolean isCopy;
    return JNU_GetStringPlatformChars(env, s, &isCopy);
}

// The length of s's modified UTF-8 form, or -1 beyond the int length in
// which the JNI hands it over. Any string of up to a third of that many units
// fits, and the JNI's own length is exact for it; longer ones are measured a
// stack buffer at a time.
std::int64_t ModifiedUtf8Length(JNIEnv *env, jstring s, jsize units) {
    if (units <= MaxModifiedUtf8Bytes / 3) return env->GetStringUTFLength(s);
    jchar chunk[4096];
    std::int64_t bytes = 0;
    for (jsize start = 0; start < units;) {
        const jsize n = std::min<jsize>(units - start, sizeof chunk / sizeof chunk[0]);
        env->GetStringRegion(s, start, n, chunk);
        for (jsize i = 0; i < n; ++i) bytes += ModifiedUtf8Bytes(chunk[i]);
        if (bytes > MaxModifiedUtf8Bytes) return -1;
        start += n;
    }
    return bytes;
}

// The units converted by one GetStringUTFRegion: their bytes stay far below
// the int length.
constexpr jsize PieceUnits = 1 << 16;

// The JNI hands a form longer than 2^31-1 bytes over cut short at 2^31 with
// no error, and one of exactly 2^31-1 bytes a byte short (GetStringUTFChars,
// or one GetStringUTFRegion over the whole): converted a piece at a time into
// a buffer of the whole length, longer forms refused with
// IllegalArgumentException. The buffer starts zeroed, since the JNI need not
// end a piece with NUL: modified UTF-8 has no zero byte, so each piece's end
// is the first zero after it.
const char *ModifiedUtf8(JNIEnv *env, jstring s) {
    const jsize units = env->GetStringLength(s);
    const std::int64_t bytes = ModifiedUtf8Length(env, s, units);
    if (bytes < 0) {
        JNU_ThrowIllegalArgumentException(env,
                                          "string longer than 2147483647 bytes in modified UTF-8");
        return nullptr;
    }
    auto *out = static_cast<char *>(std::calloc(static_cast<std::size_t>(bytes) + 1, 1));
    if (out == nullptr) {
        JNU_ThrowOutOfMemoryError(env, nullptr);
        return nullptr;
    }
    std::size_t offset = 0;
    for (jsize start = 0; start < units; start += PieceUnits) {
        env->GetStringUTFRegion(s, start, std::min(units - start, PieceUnits), out + offset);
        if (env->ExceptionCheck()) {
            std::free(out);
            return nullptr;
        }
        offset += std::strlen(out + offset);
    }
    return out;
}

// Converts every element of array in order into a new vector; a null element
// gives a null slot, and so does a conversion that fails without an
// exception. Null as soon as an exception is pending. Each element's local
// reference goes once it is converted, so arrays of any length stay within
// the local reference capacity.
template <typename Convert>
StringVector ConvertArray(JNIEnv *env, jobjectArray array, jsize n, Convert convert) {
    StringVector vector = AllocateVector(env, n);
    if (vector == nullptr) return nullptr;
    for (jsize i = 0; i < n; ++i) {
        auto element = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        const char *converted = nullptr;
        if (element != nullptr) {
            converted = convert(env, element);
            env->DeleteLocalRef(element);
        }
        if (converted == nullptr && env->ExceptionCheck()) return nullptr;
        vector[i] = converted;
    }
    return vector;
}

jint NullArgument(JNIEnv *env, const char *what) {
    JNU_ThrowNullPointerException(env, what);
    return EngineUnreachable;
}

// The engine reads as many slots as the count it is given says: a count
// beyond the array would have it read past the vector's end.
bool CountFits(JNIEnv *env, jint count, jsize slots, const char *message) {
    if (count <= slots) return true;
    JNU_ThrowIllegalArgumentException(env, message);
    return false;
}

MorvantEngineValue IntValue(jint i) {
    MorvantEngineValue value;
    std::memset(&value, 0, sizeof value);
    value.intValue = i;
    return value;
}

}  // namespace
}  // namespace morvant::bridge

using namespace morvant::bridge;

extern "C" {

JNIEXPORT jint JNICALL MORVANT_NATIVE(Init)(JNIEnv *env, jclass, jint object, jint count,
                                            jobjectArray options) {
    auto init = EngineEntryAs<MorvantEngineInitFn>("VLC_Init");
    if (init == nullptr) return EngineUnreachable;
    if (options == nullptr) return NullArgument(env, "options");
    const jsize n = env->GetArrayLength(options);
    if (!CountFits(env, count, n, "count exceeds the number of options")) {
        return EngineUnreachable;
    }
    StringVector vector = ConvertArray(env, options, n, PlatformString);
    if (vector == nullptr) return EngineUnreachable;
    return init(object, count, vector);
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(AddTarget)(JNIEnv *env, jclass, jint object, jstring target,
                                                 jobjectArray options, jint optionCount, jint mode,
                                                 jint position) {
    auto addTarget = EngineEntryAs<MorvantEngineAddTargetFn>("VLC_AddTarget");
    if (addTarget == nullptr) return EngineUnreachable;
    if (target == nullptr) return NullArgument(env, "target");
    if (options == nullptr) return NullArgument(env, "options");
    // By the engine's convention the first trailing int is the option count.
    const jsize n = env->GetArrayLength(options);
    if (!CountFits(env, optionCount, n, "optionCount exceeds the number of options")) {
        return EngineUnreachable;
    }
    // The options first, then the target.
    StringVector vector = ConvertArray(env, options, n, ModifiedUtf8);
    if (vector == nullptr) return EngineUnreachable;
    const char *targetChars = ModifiedUtf8(env, target);
    if (targetChars == nullptr) return EngineUnreachable;
    return addTarget(object, targetChars, vector, optionCount, mode, position);
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(VariableSet)(JNIEnv *env, jclass, jint object, jstring name,
                                                   jint value) {
    auto set = EngineEntryAs<MorvantEngineVariableSetFn>("VLC_VariableSet");
    if (set == nullptr) return EngineUnreachable;
    if (name == nullptr) return NullArgument(env, "name");
    const char *nativeName = PlatformString(env, name);
    if (nativeName == nullptr) return EngineUnreachable;
    return set(object, nativeName, IntValue(value));
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(VariableGet)(JNIEnv *env, jclass, jint object, jstring name) {
    auto get = EngineEntryAs<MorvantEngineVariableGetFn>("VLC_VariableGet");
    if (get == nullptr) return EngineUnreachable;
    if (name == nullptr) return NullArgument(env, "name");
    MorvantEngineValue value = IntValue(0);
    const char *nativeName = PlatformString(env, name);
    if (nativeName == nullptr) return EngineUnreachable;
    // The engine reports through the value alone; its result says nothing
    // the Java side is told.
    get(object, nativeName, &value);
    return value.intValue;
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(VariableSetString)(JNIEnv *env, jclass, jint object,
                                                         jstring name, jstring value) {
    // A string variable is set through the same entry point as an int one.
    auto set = EngineEntryAs<MorvantEngineVariableSetFn>("VLC_VariableSet");
    if (set == nullptr) return EngineUnreachable;
    if (name == nullptr) return NullArgument(env, "name");
    if (value == nullptr) return NullArgument(env, "value");
    // The value first, then the name.
    const char *nativeValue = PlatformString(env, value);
    if (nativeValue == nullptr) return EngineUnreachable;
    const char *nativeName = PlatformString(env, name);
    if (nativeName == nullptr) return EngineUnreachable;
    MorvantEngineValue engineValue = IntValue(0);
    engineValue.stringValue = nativeValue;
    return set(object, nativeName, engineValue);
}

}  // extern "C"
