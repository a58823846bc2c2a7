// Reading and writing instance and static fields by name and type signature.
#include <morvant/jnu.h>

#include <cstdarg>
#include <cstring>
#include <type_traits>

namespace {

// One field kind: the jvalue member a get fills (at the field's own width),
// the type a set reads from the variable arguments (as the default argument
// promotions give it) and the four JNI accessors.
template <typename Field, Field jvalue::*Member, typename Promoted, auto Get, auto Set,
          auto GetStatic, auto SetStatic>
struct Kind {
    static void get(JNIEnv *env, jvalue &out, jobject obj, jfieldID id) {
        out.*Member = (env->functions->*Get)(env, obj, id);
    }
    static void get(JNIEnv *env, jvalue &out, jclass cls, jfieldID id) {
        out.*Member = (env->functions->*GetStatic)(env, cls, id);
    }
    // Narrow kinds keep the low bits of the int; F converts the double back.
    static void set(JNIEnv *env, jobject obj, jfieldID id, va_list args) {
        (env->functions->*Set)(env, obj, id, static_cast<Field>(va_arg(args, Promoted)));
    }
    static void set(JNIEnv *env, jclass cls, jfieldID id, va_list args) {
        (env->functions->*SetStatic)(env, cls, id, static_cast<Field>(va_arg(args, Promoted)));
    }
};

using JNI = JNINativeInterface_;
#define MORVANT_KIND(Type, Member, Promoted, Name)                                         \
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
void with_kind(JNIEnv *env, const char *sig, const char *fatal_message, Access access) {
    switch (sig[0]) {
        case 'Z': access(BooleanKind{}); break;
        case 'B': access(ByteKind{}); break;
        case 'C': access(CharKind{}); break;
        case 'S': access(ShortKind{}); break;
        case 'I': access(IntKind{}); break;
        case 'J': access(LongKind{}); break;
        case 'F': access(FloatKind{}); break;
        case 'D': access(DoubleKind{}); break;
        case 'L':
        case '[': access(ObjectKind{}); break;
        default: env->FatalError(fatal_message); break;
    }
}

void store_exception_flag(JNIEnv *env, jboolean *hasException) {
    if (hasException != nullptr) *hasException = env->ExceptionCheck();
}

// The steps every form shares: room for three references, the class (the
// object's run-time class, so that inherited fields are found, or the named
// class), the field ID, one access, the class reference deleted, the flag.
// Target is jobject for the instance forms and jclass for the static ones;
// access(env, target, cls, id) makes the one get or set.
template <typename Target, typename Access>
void by_name(JNIEnv *env, jboolean *hasException, Target target, const char *name,
             const char *sig, Access access) {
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
    store_exception_flag(env, hasException);
}

jvalue zero_value() {
    jvalue v;
    std::memset(&v, 0, sizeof v);
    return v;
}

}  // namespace

extern "C" {

JNIEXPORT jvalue JNICALL JNU_GetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                            const char *name, const char *sig) {
    jvalue result = zero_value();
    by_name(env, hasException, obj, name, sig, [&](jclass, jfieldID id) {
        with_kind(env, sig, "JNU_GetFieldByName: illegal signature",
                  [&](auto kind) { kind.get(env, result, obj, id); });
    });
    return result;
}

JNIEXPORT void JNU_SetFieldByName(JNIEnv *env, jboolean *hasException, jobject obj,
                                  const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    by_name(env, hasException, obj, name, sig, [&](jclass, jfieldID id) {
        with_kind(env, sig, "JNU_SetFieldByName: illegal signature",
                  [&](auto kind) { kind.set(env, obj, id, args); });
    });
    va_end(args);
}

JNIEXPORT jvalue JNICALL JNU_GetStaticFieldByName(JNIEnv *env, jboolean *hasException,
                                                  const char *classname, const char *name,
                                                  const char *sig) {
    jvalue result = zero_value();
    by_name(env, hasException, classname, name, sig, [&](jclass cls, jfieldID id) {
        with_kind(env, sig, "JNU_GetStaticFieldByName: illegal signature",
                  [&](auto kind) { kind.get(env, result, cls, id); });
    });
    return result;
}

JNIEXPORT void JNU_SetStaticFieldByName(JNIEnv *env, jboolean *hasException,
                                        const char *classname, const char *name,
                                        const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    by_name(env, hasException, classname, name, sig, [&](jclass cls, jfieldID id) {
        with_kind(env, sig, "JNU_SetStaticFieldByName: illegal signature",
                  [&](auto kind) { kind.set(env, cls, id, args); });
    });
    va_end(args);
}

}  // extern "C"
