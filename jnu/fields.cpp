// Reading and writing instance and static fields by name and type signature.
#include <morvant/jnu.h>

#include <cstdarg>
#include <cstring>
#include <type_traits>

namespace {

// One field kind: the jvalue member a get fills (at the field's own width),
// the type a set reads from the variable arguments (as the default argument
// promotions give it) and the four JNI accessors.
template <typename Field, Field jvalue::*Member, typename Promoted, auto GetField, auto SetField,
          auto GetStaticField, auto SetStaticField>
struct Kind {
    static void Get(JNIEnv *env, jvalue &out, jobject obj, jfieldID id) {
        out.*Member = (env->functions->*GetField)(env, obj, id);
    }
    static void Get(JNIEnv *env, jvalue &out, jclass cls, jfieldID id) {
        out.*Member = (env->functions->*GetStaticField)(env, cls, id);
    }
    // Narrow kinds keep the low bits of the int; F converts the double back.
    static void Set(JNIEnv *env, jobject obj, jfieldID id, va_list args) {
        (env->functions->*SetField)(env, obj, id, static_cast<Field>(va_arg(args, Promoted)));
    }
    static void Set(JNIEnv *env, jclass cls, jfieldID id, va_list args) {
        (env->functions->*SetStaticField)(env, cls, id, static_cast<Field>(va_arg(args, Promoted)));
    }
};

using JNI = JNINativeInterface_;
#define MORVANT_KIND(Type, Member, Promoted, Name)                                        \
    Kind<Type, &jvalue::Member, Promoted, &JNI::Get##Name##Field, &JNI::Set##Name##Field, \
         &JNI::GetStatic##Name##Field, &JNI::SetStatic##Name##Field>
using BooleanKind = MORVANT_KIND(jboolean, z, int, Boolean);
using ByteKind = MORVANT_KIND(jbyte, b, int, Byte);
using CharKind = MORVANT_KIND(jchar, c, int, Char);
using ShortKind = MORVANT_KIND(jshort, s, int, Short);
using IntKind = MORVANT_KIND(jint, i, jint, Int);
using LongKind = MORVANT_KIND(jlong, j, jlong, Long);
using FloatKind = MORVANT_KIND(jfloat, f, double, Float);
using DoubleKind = MORVANT_KIND(jdouble, d, jdouble, Double);
using ObjectKind = MORVANT_KIND(jobject, l, jobject, Object);
#undef MORVANT_KIND

// Hands the kind of the signature's type character to access; any other
// character ends the VM with the caller's message.
template <typename Access>
void WithKind(JNIEnv *env, const char *sig, const char *fatalMessage, Access access) {
    switch (sig[0]) {
        case 'Z':
            access(BooleanKind{});
            break;
        case 'B':
            access(ByteKind{});
            break;
        case 'C':
            access(CharKind{});
            break;
        case 'S':
            access(ShortKind{});
            break;
        case 'I':
            access(IntKind{});
            break;
        case 'J':
            access(LongKind{});
            break;
        case 'F':
            access(FloatKind{});
            break;
        case 'D':
            access(DoubleKind{});
            break;
        case 'L':
        case '[':
            access(ObjectKind{});
            break;
        default:
            env->FatalError(fatalMessage);
            break;
    }
}

void StoreExceptionFlag(JNIEnv *env, jboolean *hasException) {
    if (hasException != nullptr) *hasException = env->ExceptionCheck();
}

// The steps every form shares: room for three references, the class (the
// object's run-time class, so that inherited fields are found, or the named
// class), the field ID, one access, the class reference deleted, the flag.
// Target is jobject for the instance forms and jclass for the static ones;
// access(env, target, cls, id) makes the one get or set.
template <typename Target, typename Access>
void ByName(JNIEnv *env, jboolean *hasException, Target target, const char *name, const char *sig,
            Access access) {
    if (env->EnsureLocalCapacity(3) >= 0) {
        jclass cls;
        jfieldID id = nullptr;
        if constexpr (std::is_same_v<Target, jobject>) {
            cls = env->GetObjectClass(target);
            id = env->GetFieldID(cls, name, sig);
        } else {
            cls = env->FindClass(target);
            if (cls != nullptr) id = env->GetStaticFieldID(cls, name, sig);
        }
        if (id != nullptr) access(cls, id);
        if (cls != nullptr) env->DeleteLocalRef(cls);
    }
    StoreExceptionFlag(env, hasException);
}

jvalue ZeroValue() {
    jvalue v;
    std::memset(&v, 0, sizeof v);
    return v;
}

}  // namespace

extern "C" {

JNIEXPORT jvalue JNICALL JNU_GetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                            const char *name, const char *sig) {
    jvalue result = ZeroValue();
    ByName(env, hasException, obj, name, sig, [&](jclass, jfieldID id) {
        WithKind(env, sig, "JNU_GetFieldByName: illegal signature",
                 [&](auto kind) { kind.Get(env, result, obj, id); });
    });
    return result;
}

JNIEXPORT void JNU_SetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                  const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    ByName(env, hasException, obj, name, sig, [&](jclass, jfieldID id) {
        WithKind(env, sig, "JNU_SetFieldByName: illegal signature",
                 [&](auto kind) { kind.Set(env, obj, id, args); });
    });
    va_end(args);
}

JNIEXPORT jvalue JNICALL JNU_GetStaticFieldByName(JNIEnv *env, jboolean *hasException,
                                                  const char *className, const char *name,
                                                  const char *sig) {
    jvalue result = ZeroValue();
    ByName(env, hasException, className, name, sig, [&](jclass cls, jfieldID id) {
        WithKind(env, sig, "JNU_GetStaticFieldByName: illegal signature",
                 [&](auto kind) { kind.Get(env, result, cls, id); });
    });
    return result;
}

JNIEXPORT void JNU_SetStaticFieldByName(JNIEnv *env, jboolean *hasException, const char *className,
                                        const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    ByName(env, hasException, className, name, sig, [&](jclass cls, jfieldID id) {
        WithKind(env, sig, "JNU_SetStaticFieldByName: illegal signature",
                 [&](auto kind) { kind.Set(env, cls, id, args); });
    });
    va_end(args);
}

}  // extern "C"
