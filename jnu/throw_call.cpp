// Throwing by class name, calling methods and constructors by name.
#include <morvant/jnu.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "by_name.h"
#include "scoped.h"

namespace morvant::jnu {
namespace {

// The return kind is the character after the ')' that ends the parameter
// list. A class name may hold ')' itself, so each "L...;" parameter is
// stepped over whole (an array's '[' is followed by its element type). A
// signature that is not a parameter list, or whose "L" has no ';', gives the
// character after the first ')' from there on, or NUL without one: it names
// no method, so its kind is never used, and NUL makes it an illegal one should
// the lookup succeed all the same.
char ReturnKind(const char *signature) {
    const char *p = signature;
    if (*p == '(') {
        for (++p; *p != ')' && *p != '\0'; ++p) {
            if (*p != 'L') continue;
            const char *end = std::strchr(p, ';');
            if (end == nullptr) break;
            p = end;
        }
    }
    const char *close = std::strchr(p, ')');
    return close != nullptr ? close[1] : '\0';
}

// Calls the method on target (the class of a static method, or the object)
// by the signature's return kind; any other kind ends the VM.
template <typename Target>
void CallByKind(JNIEnv *env, jvalue &result, Target target, jmethodID id, const char *signature,
                va_list args, const char *fatalMessage) {
    const bool known = WithReturnKind(ReturnKind(signature), [&](auto kind) {
        if constexpr (std::is_same_v<Target, jclass>) {
            kind.CallStatic(env, result, target, id, args);
        } else {
            kind.Call(env, result, target, id, args);
        }
    });
    if (!known) env->FatalError(fatalMessage);
}

// IllegalArgumentException naming the class given to throw; without the
// name when no room for the message can be had.
void ThrowNotThrowable(JNIEnv *env, const char *name) {
    static constexpr char Prefix[] = "not a Throwable class: ";
    const std::size_t length = std::strlen(name);
    char *message = length < SIZE_MAX - sizeof Prefix
                        ? static_cast<char *>(std::malloc(sizeof Prefix + length))
                        : nullptr;
    if (message != nullptr) {
        std::memcpy(message, Prefix, sizeof Prefix - 1);
        std::memcpy(message + sizeof Prefix - 1, name, length + 1);
    }
    JNU_ThrowIllegalArgumentException(env, message != nullptr ? message : "not a Throwable class");
    std::free(message);
}

// Room for three references, the class, the method, the call; the class
// reference goes before the caller stores its exception flag.
void CallStatic(JNIEnv *env, jvalue &result, const char *className, const char *name,
                const char *signature, va_list args) {
    if (env->EnsureLocalCapacity(3) < 0) return;
    jclass found = env->FindClass(className);
    if (found == nullptr) return;
    const LocalRef<jclass> cls(env, found);
    if (jmethodID id = env->GetStaticMethodID(cls, name, signature)) {
        CallByKind<jclass>(env, result, cls, id, signature, args,
                           "JNU_CallStaticMethodByName: illegal signature");
    }
}

void CallInstance(JNIEnv *env, jvalue &result, jobject obj, const char *name, const char *signature,
                  va_list args) {
    if (env->EnsureLocalCapacity(3) < 0) return;
    const LocalRef<jclass> cls(env, env->GetObjectClass(obj));
    if (jmethodID id = env->GetMethodID(cls, name, signature)) {
        CallByKind(env, result, obj, id, signature, args,
                   "JNU_CallMethodByNameV: illegal signature");
    }
}

}  // namespace
}  // namespace morvant::jnu

using namespace morvant::jnu;

extern "C" {

JNIEXPORT void JNICALL JNU_ThrowByName(JNIEnv *env, const char *name, const char *msg) {
    // The class reference stays in the caller's frame: deleting it is not
    // worth a call on a path that ends in an exception.
    jclass cls = env->FindClass(name);
    if (cls == nullptr) return;
    // ThrowNew of a class that is no Throwable ends the JVM.
    jclass throwable = JNU_ClassThrowable(env);
    if (throwable == nullptr) return;
    if (env->IsAssignableFrom(cls, throwable)) {
        env->ThrowNew(cls, msg);
    } else {
        ThrowNotThrowable(env, name);
    }
}

// The named throwers' classes are Throwables: they throw at once, as the
// throwing of a failed allocation must.
#define MORVANT_NAMED_THROWER(Name, Class)                                 \
    JNIEXPORT void JNICALL JNU_Throw##Name(JNIEnv *env, const char *msg) { \
        jclass cls = env->FindClass(Class);                                \
        if (cls != nullptr) env->ThrowNew(cls, msg);                       \
    }
MORVANT_NAMED_THROWER(NullPointerException, "java/lang/NullPointerException")
MORVANT_NAMED_THROWER(ArrayIndexOutOfBoundsException, "java/lang/ArrayIndexOutOfBoundsException")
MORVANT_NAMED_THROWER(OutOfMemoryError, "java/lang/OutOfMemoryError")
MORVANT_NAMED_THROWER(IllegalArgumentException, "java/lang/IllegalArgumentException")
MORVANT_NAMED_THROWER(IllegalAccessError, "java/lang/IllegalAccessError")
MORVANT_NAMED_THROWER(IllegalAccessException, "java/lang/IllegalAccessException")
MORVANT_NAMED_THROWER(InternalError, "java/lang/InternalError")
MORVANT_NAMED_THROWER(NoSuchFieldException, "java/lang/NoSuchFieldException")
MORVANT_NAMED_THROWER(NoSuchMethodException, "java/lang/NoSuchMethodException")
MORVANT_NAMED_THROWER(ClassNotFoundException, "java/lang/ClassNotFoundException")
MORVANT_NAMED_THROWER(NumberFormatException, "java/lang/NumberFormatException")
MORVANT_NAMED_THROWER(IOException, "java/io/IOException")
MORVANT_NAMED_THROWER(NoSuchFieldError, "java/lang/NoSuchFieldError")
MORVANT_NAMED_THROWER(NoSuchMethodError, "java/lang/NoSuchMethodError")
MORVANT_NAMED_THROWER(StringIndexOutOfBoundsException, "java/lang/StringIndexOutOfBoundsException")
MORVANT_NAMED_THROWER(InstantiationException, "java/lang/InstantiationException")
#undef MORVANT_NAMED_THROWER

JNIEXPORT jvalue JNU_CallStaticMethodByName(JNIEnv *env, jboolean *hasException,
                                            const char *className, const char *name,
                                            const char *signature, ...) {
    jvalue result = ZeroValue();
    va_list args;
    va_start(args, signature);
    CallStatic(env, result, className, name, signature, args);
    va_end(args);
    StoreExceptionFlag(env, hasException);
    return result;
}

JNIEXPORT jvalue JNICALL JNU_CallMethodByNameV(JNIEnv *env, jboolean *hasException, jobject obj,
                                               const char *name, const char *signature,
                                               va_list args) {
    jvalue result = ZeroValue();
    CallInstance(env, result, obj, name, signature, args);
    StoreExceptionFlag(env, hasException);
    return result;
}

JNIEXPORT jvalue JNU_CallMethodByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                      const char *name, const char *signature, ...) {
    va_list args;
    va_start(args, signature);
    jvalue result = JNU_CallMethodByNameV(env, hasException, obj, name, signature, args);
    va_end(args);
    return result;
}

JNIEXPORT jobject JNU_NewObjectByName(JNIEnv *env, const char *className,
                                      const char *constructorSig, ...) {
    // The class reference is deleted on every path, null included.
    LocalRef<jclass> cls(env, nullptr);
    if (env->EnsureLocalCapacity(2) < 0) return nullptr;
    cls.Hold(env->FindClass(className));
    if (cls == nullptr) return nullptr;
    jmethodID id = env->GetMethodID(cls, "<init>", constructorSig);
    if (id == nullptr) return nullptr;
    va_list args;
    va_start(args, constructorSig);
    jobject result = env->NewObjectV(cls, id, args);
    va_end(args);
    return result;
}

}  // extern "C"
