// Throwing by class name, calling methods and constructors by name.
#include <morvant/jnu.h>

#include <cstring>

namespace {

// The return kind is the character after the signature's first ')'. A
// signature without ')' names no method, so its kind is never used; NUL makes
// it an illegal one should the lookup succeed all the same.
char ReturnKind(const char *signature) {
    const char *close = std::strchr(signature, ')');
    return close != nullptr ? close[1] : '\0';
}

void StoreExceptionFlag(JNIEnv *env, jboolean *hasException) {
    if (hasException != nullptr) *hasException = env->ExceptionCheck();
}

// One dispatch for both forms: Static is the class (static form) or the
// object (instance form) the call is made on.
template <bool Static>
void Dispatch(JNIEnv *env, jvalue &result, char kind, void *target, jmethodID id, va_list args,
              const char *fatalMessage) {
    auto cls = static_cast<jclass>(target);
    auto obj = static_cast<jobject>(target);
    switch (kind) {
        case 'V':
            if constexpr (Static)
                env->CallStaticVoidMethodV(cls, id, args);
            else
                env->CallVoidMethodV(obj, id, args);
            break;
        case 'Z':
            result.z = Static ? env->CallStaticBooleanMethodV(cls, id, args)
                              : env->CallBooleanMethodV(obj, id, args);
            break;
        case 'B':
            result.b = Static ? env->CallStaticByteMethodV(cls, id, args)
                              : env->CallByteMethodV(obj, id, args);
            break;
        case 'C':
            result.c = Static ? env->CallStaticCharMethodV(cls, id, args)
                              : env->CallCharMethodV(obj, id, args);
            break;
        case 'S':
            result.s = Static ? env->CallStaticShortMethodV(cls, id, args)
                              : env->CallShortMethodV(obj, id, args);
            break;
        case 'I':
            result.i = Static ? env->CallStaticIntMethodV(cls, id, args)
                              : env->CallIntMethodV(obj, id, args);
            break;
        case 'J':
            result.j = Static ? env->CallStaticLongMethodV(cls, id, args)
                              : env->CallLongMethodV(obj, id, args);
            break;
        case 'F':
            result.f = Static ? env->CallStaticFloatMethodV(cls, id, args)
                              : env->CallFloatMethodV(obj, id, args);
            break;
        case 'D':
            result.d = Static ? env->CallStaticDoubleMethodV(cls, id, args)
                              : env->CallDoubleMethodV(obj, id, args);
            break;
        case 'L':
        case '[':
            result.l = Static ? env->CallStaticObjectMethodV(cls, id, args)
                              : env->CallObjectMethodV(obj, id, args);
            break;
        default:
            env->FatalError(fatalMessage);
            break;
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL JNU_ThrowByName(JNIEnv *env, const char *name, const char *msg) {
    // The class reference stays in the caller's frame: deleting it is not
    // worth a call on a path that ends in an exception.
    jclass cls = env->FindClass(name);
    if (cls != nullptr) env->ThrowNew(cls, msg);
}

#define MORVANT_NAMED_THROWER(Name, Class)                                 \
    JNIEXPORT void JNICALL JNU_Throw##Name(JNIEnv *env, const char *msg) { \
        JNU_ThrowByName(env, Class, msg);                                  \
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
    const char kind = ReturnKind(signature);
    jvalue result;
    std::memset(&result, 0, sizeof result);
    if (env->EnsureLocalCapacity(3) >= 0) {
        jclass cls = env->FindClass(className);
        if (cls != nullptr) {
            jmethodID id = env->GetStaticMethodID(cls, name, signature);
            if (id != nullptr) {
                va_list args;
                va_start(args, signature);
                Dispatch<true>(env, result, kind, cls, id, args,
                               "JNU_CallStaticMethodByName: illegal signature");
                va_end(args);
            }
            env->DeleteLocalRef(cls);
        }
    }
    StoreExceptionFlag(env, hasException);
    return result;
}

JNIEXPORT jvalue JNICALL JNU_CallMethodByNameV(JNIEnv *env, jboolean *hasException, jobject obj,
                                               const char *name, const char *signature,
                                               va_list args) {
    const char kind = ReturnKind(signature);
    jvalue result;
    std::memset(&result, 0, sizeof result);
    if (env->EnsureLocalCapacity(3) >= 0) {
        jclass cls = env->GetObjectClass(obj);
        jmethodID id = env->GetMethodID(cls, name, signature);
        if (id != nullptr) {
            Dispatch<false>(env, result, kind, obj, id, args,
                            "JNU_CallMethodByNameV: illegal signature");
        }
        env->DeleteLocalRef(cls);
    }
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
    jobject result = nullptr;
    jclass cls = nullptr;
    if (env->EnsureLocalCapacity(2) >= 0) {
        cls = env->FindClass(className);
        if (cls != nullptr) {
            jmethodID id = env->GetMethodID(cls, "<init>", constructorSig);
            if (id != nullptr) {
                va_list args;
                va_start(args, constructorSig);
                result = env->NewObjectV(cls, id, args);
                va_end(args);
            }
        }
    }
    env->DeleteLocalRef(cls);
    return result;
}

}  // extern "C"
