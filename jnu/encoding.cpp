// Detection of the platform encoding from "sun.jnu.encoding", and the query
// whether Java supports it.
#include "encoding.h"

#include <atomic>
#include <cstring>

#include <morvant/jnu.h>

#include "scoped.h"

namespace morvant::jnu {

// The mode is published last (release), after the name and method IDs that
// it puts to use, so a thread that reads a determined mode (acquire) also
// sees them. The name itself is published like a class cache slot: one
// compare-and-swap (acquire/release) that overlapping detections race on.
std::atomic<int> platformEncodingMode{ModeUndetermined};

namespace {

std::atomic<jstring> platformEncodingName{nullptr};
std::atomic<jmethodID> getBytesWithCharsetId{nullptr};
std::atomic<jmethodID> newStringWithCharsetId{nullptr};
std::atomic<bool> charsetSupportConfirmed{false};
std::atomic<bool> onlyQuestionMarksLose{false};

EncodingMode ModeForName(const char *name) {
    struct NamedMode {
        const char *name;
        EncodingMode mode;
    };
    static constexpr NamedMode Known[] = {
        {"8859_1", ModeLatin1},   {"ISO8859-1", ModeLatin1},   {"ISO8859_1", ModeLatin1},
        {"ISO646-US", ModeAscii}, {"Cp1252", ModeWindows1252}, {"utf-16le", ModeWindows1252},
    };
    for (const auto &k : Known) {
        if (std::strcmp(name, k.name) == 0) return k.mode;
    }
    return ModeGeneral;
}

// The names under which JVMs give UTF-8, US-ASCII and ISO-8859-1, the
// charsets defined on Unicode itself: each encodes every character it holds
// exactly and puts '?' for any other, and for a lone surrogate. Not a rule of
// charsets: MS932 also puts '?', but writes U+00A5 as 0x5C, a backslash.
bool OnlyQuestionMarksLoseIn(const char *name) {
    static constexpr const char *Exact[] = {"UTF-8", "UTF8",       "US-ASCII",   "ANSI_X3.4-1968",
                                            "ASCII", "ISO-8859-1", "ISO_8859-1", "ISO8859-1"};
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (const char *exact : Exact) {
        std::size_t i = 0;
        while (name[i] != '\0' && lower(name[i]) == lower(exact[i])) ++i;
        if (name[i] == '\0' && exact[i] == '\0') return true;
    }
    return false;
}

// Reads "sun.jnu.encoding" into mode, and for ModeGeneral a new global
// reference to its value into name and into exact whether only '?' loses a
// character in it. A property that cannot be read leaves the mode
// undetermined, its exception cleared; false when an exception is left
// pending (an out-of-memory string access). The two local references go on
// every path, the property's first, null ones included.
bool ReadEncodingProperty(JNIEnv *env, EncodingMode &mode, jstring &name, bool &exact) {
    LocalRef<jstring> value(env, nullptr);
    const LocalRef<jstring> property(env, env->NewStringUTF("sun.jnu.encoding"));
    if (property == nullptr) {
        env->ExceptionClear();
        return true;
    }
    jboolean thrown = JNI_FALSE;
    value.Hold(static_cast<jstring>(
        JNU_CallStaticMethodByName(env, &thrown, "java/lang/System", "getProperty",
                                   "(Ljava/lang/String;)Ljava/lang/String;",
                                   static_cast<jstring>(property))
            .l));
    if (thrown) {
        env->ExceptionClear();
        return true;
    }
    if (value == nullptr) return true;
    const char *bytes = env->GetStringUTFChars(value, nullptr);
    if (bytes == nullptr) return false;
    mode = ModeForName(bytes);
    if (mode == ModeGeneral) {
        name = static_cast<jstring>(env->NewGlobalRef(value));
        if (name == nullptr) mode = ModeUndetermined;
        exact = OnlyQuestionMarksLoseIn(bytes);
    }
    env->ReleaseStringUTFChars(value, bytes);
    return true;
}

// String's two methods of the general paths; false with the lookup's
// exception pending.
bool LookUpStringMethods(JNIEnv *env, jmethodID &getBytes, jmethodID &newString) {
    jclass stringClass = JNU_ClassString(env);
    if (stringClass == nullptr) return false;
    getBytes = env->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
    if (getBytes == nullptr) return false;
    newString = env->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V");
    return newString != nullptr;
}

// Runs one detection. Returns false when an exception is left pending (a
// refused capacity request, an out-of-memory string access, or a failed
// lookup of String's methods); the mode then stays undetermined.
bool DetectPlatformEncoding(JNIEnv *env) {
    if (env->EnsureLocalCapacity(3) < 0) return false;
    EncodingMode mode = ModeUndetermined;
    jstring nameRef = nullptr;
    jmethodID getBytes = nullptr;
    jmethodID newString = nullptr;
    bool exact = false;
    if (!ReadEncodingProperty(env, mode, nameRef, exact) ||
        !LookUpStringMethods(env, getBytes, newString)) {
        if (nameRef != nullptr) env->DeleteGlobalRef(nameRef);
        return false;
    }

    getBytesWithCharsetId.store(getBytes, std::memory_order_relaxed);
    newStringWithCharsetId.store(newString, std::memory_order_relaxed);
    onlyQuestionMarksLose.store(exact, std::memory_order_relaxed);
    if (mode == ModeGeneral) {
        // Overlapping first detections keep one name; the others drop theirs.
        jstring expected = nullptr;
        if (!platformEncodingName.compare_exchange_strong(expected, nameRef,
                                                          std::memory_order_acq_rel)) {
            env->DeleteGlobalRef(nameRef);
        }
    }
    if (mode != ModeUndetermined) platformEncodingMode.store(mode, std::memory_order_release);
    return true;
}

}  // namespace

int DetectedConversionMode(JNIEnv *env) {
    if (!DetectPlatformEncoding(env)) return NoConversion;
    return platformEncodingMode.load(std::memory_order_acquire);
}

jstring PlatformEncodingName() {
    return platformEncodingName.load(std::memory_order_acquire);
}

jmethodID GetBytesWithCharsetId() {
    return getBytesWithCharsetId.load(std::memory_order_relaxed);
}

jmethodID NewStringWithCharsetId() {
    return newStringWithCharsetId.load(std::memory_order_relaxed);
}

bool OnlyQuestionMarksLose() {
    return onlyQuestionMarksLose.load(std::memory_order_relaxed);
}

jstring StringOfPlatformBytes(JNIEnv *env, jbyteArray bytes) {
    jclass stringClass = JNU_ClassString(env);
    if (stringClass == nullptr) return nullptr;
    if (IsPlatformEncodingSupported(env)) {
        return static_cast<jstring>(
            env->NewObject(stringClass, NewStringWithCharsetId(), bytes, PlatformEncodingName()));
    }
    // Not cached: the VM's default charset is the fallback only while the
    // platform encoding is not known to be supported.
    jmethodID init = env->GetMethodID(stringClass, "<init>", "([B)V");
    return init != nullptr ? static_cast<jstring>(env->NewObject(stringClass, init, bytes))
                           : nullptr;
}

jboolean IsPlatformEncodingSupported(JNIEnv *env) {
    if (charsetSupportConfirmed.load(std::memory_order_relaxed)) return JNI_TRUE;
    jboolean thrown = JNI_FALSE;
    const jboolean supported =
        JNU_CallStaticMethodByName(env, &thrown, "java/nio/charset/Charset", "isSupported",
                                   "(Ljava/lang/String;)Z", PlatformEncodingName())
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
