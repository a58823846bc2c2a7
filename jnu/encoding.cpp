// Detection of the platform encoding from "sun.jnu.encoding", and the query
// whether Java supports it.
#include "encoding.h"

#include <atomic>
#include <cstring>

#include <morvant/jnu.h>

namespace morvant::jnu {

namespace {

// The mode is published last (release), after the name and method IDs that
// it puts to use, so a thread that reads a determined mode (acquire) also
// sees them.
std::atomic<int> platformEncodingMode{ModeUndetermined};
std::atomic<jstring> platformEncodingName{nullptr};
std::atomic<jmethodID> getBytesWithCharsetId{nullptr};
std::atomic<jmethodID> newStringWithCharsetId{nullptr};
std::atomic<bool> charsetSupportConfirmed{false};

EncodingMode mode_for_name(const char *name) {
    struct NamedMode {
        const char *name;
        EncodingMode mode;
    };
    static constexpr NamedMode known[] = {
        {"8859_1", ModeLatin1},   {"ISO8859-1", ModeLatin1},     {"ISO8859_1", ModeLatin1},
        {"ISO646-US", ModeAscii}, {"Cp1252", ModeWindows1252}, {"utf-16le", ModeWindows1252},
    };
    for (const auto &k : known) {
        if (std::strcmp(name, k.name) == 0) return k.mode;
    }
    return ModeGeneral;
}

// Runs one detection. Returns false when an exception is left pending (a
// refused capacity request, an out-of-memory string access, or a failed
// lookup of String's methods); the mode then stays undetermined.
bool DetectPlatformEncoding(JNIEnv *env) {
    if (env->EnsureLocalCapacity(3) < 0) return false;

    EncodingMode mode = ModeUndetermined;
    jstring name_ref = nullptr;
    jstring value = nullptr;
    bool pending = false;

    jstring property = env->NewStringUTF("sun.jnu.encoding");
    if (property == nullptr) {
        env->ExceptionClear();
    } else {
        jboolean thrown = JNI_FALSE;
        value = static_cast<jstring>(
            JNU_CallStaticMethodByName(env, &thrown, "java/lang/System", "getProperty",
                                       "(Ljava/lang/String;)Ljava/lang/String;", property)
                .l);
        if (thrown) {
            env->ExceptionClear();
        } else if (value != nullptr) {
            const char *bytes = env->GetStringUTFChars(value, nullptr);
            if (bytes == nullptr) {
                pending = true;
            } else {
                mode = mode_for_name(bytes);
                if (mode == ModeGeneral) {
                    name_ref = static_cast<jstring>(env->NewGlobalRef(value));
                    if (name_ref == nullptr) mode = ModeUndetermined;
                }
                env->ReleaseStringUTFChars(value, bytes);
            }
        }
    }
    env->DeleteLocalRef(property);
    env->DeleteLocalRef(value);

    jmethodID get_bytes = nullptr;
    jmethodID new_string = nullptr;
    if (!pending) {
        jclass string_class = JNU_ClassString(env);
        if (string_class != nullptr) {
            get_bytes = env->GetMethodID(string_class, "getBytes", "(Ljava/lang/String;)[B");
            if (get_bytes != nullptr) {
                new_string = env->GetMethodID(string_class, "<init>", "([BLjava/lang/String;)V");
            }
        }
        pending = new_string == nullptr;
    }
    if (pending) {
        if (name_ref != nullptr) env->DeleteGlobalRef(name_ref);
        return false;
    }

    getBytesWithCharsetId.store(get_bytes, std::memory_order_relaxed);
    newStringWithCharsetId.store(new_string, std::memory_order_relaxed);
    if (mode == ModeGeneral) {
        // Overlapping first detections keep one name; the others drop theirs.
        jstring expected = nullptr;
        if (!platformEncodingName.compare_exchange_strong(expected, name_ref,
                                                          std::memory_order_relaxed)) {
            env->DeleteGlobalRef(name_ref);
        }
    }
    if (mode != ModeUndetermined) platformEncodingMode.store(mode, std::memory_order_release);
    return true;
}

}  // namespace

bool conversion_mode(JNIEnv *env, EncodingMode &mode) {
    int current = platformEncodingMode.load(std::memory_order_acquire);
    if (current == ModeUndetermined) {
        if (!DetectPlatformEncoding(env)) return false;
        current = platformEncodingMode.load(std::memory_order_acquire);
    }
    mode = static_cast<EncodingMode>(current);
    return true;
}

jstring platform_encoding_name() { return platformEncodingName.load(std::memory_order_relaxed); }

jmethodID get_bytes_with_charset_id() {
    return getBytesWithCharsetId.load(std::memory_order_relaxed);
}

jmethodID new_string_with_charset_id() {
    return newStringWithCharsetId.load(std::memory_order_relaxed);
}

jboolean IsPlatformEncodingSupported(JNIEnv *env) {
    if (charsetSupportConfirmed.load(std::memory_order_relaxed)) return JNI_TRUE;
    jboolean thrown = JNI_FALSE;
    const jboolean supported =
        JNU_CallStaticMethodByName(env, &thrown, "java/nio/charset/Charset", "isSupported",
                                   "(Ljava/lang/String;)Z", platform_encoding_name())
            .z;
    if (thrown) {
        // A query that cannot be answered means "not supported": convert in
        // the default charset rather than fail every conversion.
        env->ExceptionClear();
        return JNI_FALSE;
    }
    if (supported) charsetSupportConfirmed.store(true, std::memory_order_relaxed);
    return supported;
}

}  // namespace morvant::jnu
