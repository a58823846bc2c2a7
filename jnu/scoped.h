// Scoped guards for what the JNI lends out: a local reference, deleted when
// the guard goes out of scope, and a string's characters in a critical
// region, released then. Every exit of a function gives them back, in the
// order the guards were declared, reversed.
#ifndef MORVANT_JNU_SCOPED_H
#define MORVANT_JNU_SCOPED_H

#include <jni.h>

namespace morvant::jnu {

// Deletes its reference, null included (the JNI accepts it, and some
// functions' call orders have it), when it goes out of scope.
template <typename Ref>
class LocalRef {
  public:
    LocalRef(JNIEnv *env, Ref ref) noexcept : env(env), ref(ref) {}
    ~LocalRef() { env->DeleteLocalRef(ref); }
    LocalRef(const LocalRef &) = delete;
    LocalRef &operator=(const LocalRef &) = delete;

    operator Ref() const noexcept { return ref; }

    // For a guard declared before its reference exists, so that its deletion
    // keeps its place among the others.
    void Hold(Ref held) noexcept { ref = held; }

  private:
    JNIEnv *env;
    Ref ref;
};

// A string's characters from GetStringCritical, released when the guard goes
// out of scope, or earlier by End where a JNI call must follow: none may be
// made inside the region.
class CriticalChars {
  public:
    CriticalChars(JNIEnv *env, jstring str) noexcept
        : env(env), str(str), chars(env->GetStringCritical(str, nullptr)) {}
    ~CriticalChars() { End(); }
    CriticalChars(const CriticalChars &) = delete;
    CriticalChars &operator=(const CriticalChars &) = delete;

    // Null when the JVM gave none, or once the region ended.
    const jchar *Get() const noexcept { return chars; }

    void End() noexcept {
        if (chars != nullptr) env->ReleaseStringCritical(str, chars);
        chars = nullptr;
    }

  private:
    JNIEnv *env;
    jstring str;
    const jchar *chars;
};

}  // namespace morvant::jnu

#endif
