// The natives that hand strings to the engine: start-up options, targets with
// their options, and named variables.
//
// Everything converted or allocated here for the engine is kept for the life
// of the process: the engine may hold on to the pointers. A conversion that
// fails with an exception pending ends the call with -1 before the engine is
// reached, so the engine never sees a half-built vector, and no further JNI
// call is made while the exception is pending. A count beyond the array, which
// would have the engine read past the vector, is refused the same way.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine_handle.h"
#include <morvant/jnu.h>

namespace morvant::bridge {
namespace {

using StringVector = const char **;

// One slot per element and no terminating slot. An empty array still gets a
// valid, non-null allocation (malloc(0) may answer null), hence one slot's
// worth at least. Null with an OutOfMemoryError pending when it cannot be had.
StringVector allocate_vector(JNIEnv *env, jsize slots) {
    const std::size_t n = slots > 0 ? static_cast<std::size_t>(slots) : 1;
    void *vector = n <= SIZE_MAX / sizeof(const char *) ? std::malloc(n * sizeof(const char *))
                                                        : nullptr;
    if (vector == nullptr) JNU_ThrowOutOfMemoryError(env, nullptr);
    return static_cast<StringVector>(vector);
}

const char *platform_string(JNIEnv *env, jstring s) {
    jboolean is_copy;
    return JNU_GetStringPlatformChars(env, s, &is_copy);
}

const char *modified_utf8(JNIEnv *env, jstring s) {
    jboolean is_copy;
    return env->GetStringUTFChars(s, &is_copy);
}

// Converts every element of array in order into a new vector; a null element
// gives a null slot, and so does a conversion that fails without an
// exception. Null as soon as an exception is pending. Each element's local
// reference goes once it is converted, so arrays of any length stay within
// the local reference capacity.
template <typename Convert>
StringVector convert_array(JNIEnv *env, jobjectArray array, jsize n, Convert convert) {
    StringVector vector = allocate_vector(env, n);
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

jint null_argument(JNIEnv *env, const char *what) {
    JNU_ThrowNullPointerException(env, what);
    return kEngineUnreachable;
}

// The engine reads as many slots as the count it is given says: a count
// beyond the array would have it read past the vector's end.
bool count_fits(JNIEnv *env, jint count, jsize slots, const char *message) {
    if (count <= slots) return true;
    JNU_ThrowIllegalArgumentException(env, message);
    return false;
}

morvant_engine_value int_value(jint i) {
    morvant_engine_value value;
    std::memset(&value, 0, sizeof value);
    value.i_int = i;
    return value;
}

}  // namespace
}  // namespace morvant::bridge

using namespace morvant::bridge;

#define MORVANT_NATIVE(Name) Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1##Name

extern "C" {

JNIEXPORT jint JNICALL MORVANT_NATIVE(Init)(JNIEnv *env, jclass, jint object, jint count,
                                            jobjectArray options) {
    auto init = engine_entry_as<morvant_engine_init_fn>("VLC_Init");
    if (init == nullptr) return kEngineUnreachable;
    if (options == nullptr) return null_argument(env, "options");
    const jsize n = env->GetArrayLength(options);
    if (!count_fits(env, count, n, "count exceeds the number of options")) {
        return kEngineUnreachable;
    }
    StringVector vector = convert_array(env, options, n, platform_string);
    if (vector == nullptr) return kEngineUnreachable;
    return init(object, count, vector);
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(AddTarget)(JNIEnv *env, jclass, jint object, jstring target,
                                                 jobjectArray options, jint option_count,
                                                 jint mode, jint position) {
    auto add_target = engine_entry_as<morvant_engine_add_target_fn>("VLC_AddTarget");
    if (add_target == nullptr) return kEngineUnreachable;
    if (target == nullptr) return null_argument(env, "target");
    if (options == nullptr) return null_argument(env, "options");
    // By the engine's convention the first trailing int is the option count.
    const jsize n = env->GetArrayLength(options);
    if (!count_fits(env, option_count, n, "optionCount exceeds the number of options")) {
        return kEngineUnreachable;
    }
    // The options first, then the target.
    StringVector vector = convert_array(env, options, n, modified_utf8);
    if (vector == nullptr) return kEngineUnreachable;
    const char *target_chars = modified_utf8(env, target);
    if (target_chars == nullptr) return kEngineUnreachable;
    return add_target(object, target_chars, vector, option_count, mode, position);
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(VariableSet)(JNIEnv *env, jclass, jint object, jstring name,
                                                   jint value) {
    auto set = engine_entry_as<morvant_engine_variable_set_fn>("VLC_VariableSet");
    if (set == nullptr) return kEngineUnreachable;
    if (name == nullptr) return null_argument(env, "name");
    const char *native_name = platform_string(env, name);
    if (native_name == nullptr) return kEngineUnreachable;
    return set(object, native_name, int_value(value));
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(VariableGet)(JNIEnv *env, jclass, jint object, jstring name) {
    auto get = engine_entry_as<morvant_engine_variable_get_fn>("VLC_VariableGet");
    if (get == nullptr) return kEngineUnreachable;
    if (name == nullptr) return null_argument(env, "name");
    morvant_engine_value value = int_value(0);
    const char *native_name = platform_string(env, name);
    if (native_name == nullptr) return kEngineUnreachable;
    // The engine reports through the value alone; its result says nothing
    // the Java side is told.
    get(object, native_name, &value);
    return value.i_int;
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(VariableSetString)(JNIEnv *env, jclass, jint object,
                                                         jstring name, jstring value) {
    // A string variable is set through the same entry point as an int one.
    auto set = engine_entry_as<morvant_engine_variable_set_fn>("VLC_VariableSet");
    if (set == nullptr) return kEngineUnreachable;
    if (name == nullptr) return null_argument(env, "name");
    if (value == nullptr) return null_argument(env, "value");
    // The value first, then the name.
    const char *native_value = platform_string(env, value);
    if (native_value == nullptr) return kEngineUnreachable;
    const char *native_name = platform_string(env, name);
    if (native_name == nullptr) return kEngineUnreachable;
    morvant_engine_value engine_value = int_value(0);
    engine_value.psz_string = native_value;
    return set(object, native_name, engine_value);
}

}  // extern "C"
