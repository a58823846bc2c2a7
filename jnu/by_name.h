// What the calls and the field accesses by name share: the ten kinds of a
// type character, the exception flag and the zeroed jvalue result.
#ifndef MORVANT_JNU_BY_NAME_H
#define MORVANT_JNU_BY_NAME_H

#include <jni.h>

#include <cstdarg>
#include <cstring>

namespace morvant::jnu {

using Jni = JNINativeInterface_;

// One kind of Java value: the jvalue member a result fills, at the value's
// own width (the other bytes stay zero); the type a variable argument
// arrives as, after the default promotions; the JNI functions that call a
// method returning it and get or set a field holding it.
template <typename Type, Type jvalue::*Member, typename Promoted, auto CallFn, auto CallStaticFn,
          auto GetFn, auto SetFn, auto GetStaticFn, auto SetStaticFn>
struct ValueKind {
    static void Call(JNIEnv *env, jvalue &out, jobject obj, jmethodID id, va_list args) {
        out.*Member = (env->functions->*CallFn)(env, obj, id, args);
    }
    static void CallStatic(JNIEnv *env, jvalue &out, jclass cls, jmethodID id, va_list args) {
        out.*Member = (env->functions->*CallStaticFn)(env, cls, id, args);
    }
    static void Get(JNIEnv *env, jvalue &out, jobject obj, jfieldID id) {
        out.*Member = (env->functions->*GetFn)(env, obj, id);
    }
    static void GetStatic(JNIEnv *env, jvalue &out, jclass cls, jfieldID id) {
        out.*Member = (env->functions->*GetStaticFn)(env, cls, id);
    }
    // Narrow kinds keep the low bits of the int; F converts the double back.
    static void Set(JNIEnv *env, jobject obj, jfieldID id, va_list args) {
        (env->functions->*SetFn)(env, obj, id, static_cast<Type>(va_arg(args, Promoted)));
    }
    static void SetStatic(JNIEnv *env, jclass cls, jfieldID id, va_list args) {
        (env->functions->*SetStaticFn)(env, cls, id, static_cast<Type>(va_arg(args, Promoted)));
    }
};

#define MORVANT_VALUE_KIND(Type, Member, Promoted, Name)                                       \
    ValueKind<Type, &jvalue::Member, Promoted, &Jni::Call##Name##MethodV,                      \
              &Jni::CallStatic##Name##MethodV, &Jni::Get##Name##Field, &Jni::Set##Name##Field, \
              &Jni::GetStatic##Name##Field, &Jni::SetStatic##Name##Field>
using BooleanKind = MORVANT_VALUE_KIND(jboolean, z, int, Boolean);
using ByteKind = MORVANT_VALUE_KIND(jbyte, b, int, Byte);
using CharKind = MORVANT_VALUE_KIND(jchar, c, int, Char);
using ShortKind = MORVANT_VALUE_KIND(jshort, s, int, Short);
using IntKind = MORVANT_VALUE_KIND(jint, i, jint, Int);
using LongKind = MORVANT_VALUE_KIND(jlong, j, jlong, Long);
using FloatKind = MORVANT_VALUE_KIND(jfloat, f, double, Float);
using DoubleKind = MORVANT_VALUE_KIND(jdouble, d, jdouble, Double);
using ObjectKind = MORVANT_VALUE_KIND(jobject, l, jobject, Object);
#undef MORVANT_VALUE_KIND

// A method that returns nothing: its call fills no member.
struct VoidKind {
    static void Call(JNIEnv *env, jvalue &, jobject obj, jmethodID id, va_list args) {
        env->CallVoidMethodV(obj, id, args);
    }
    static void CallStatic(JNIEnv *env, jvalue &, jclass cls, jmethodID id, va_list args) {
        env->CallStaticVoidMethodV(cls, id, args);
    }
};

// Hands use the kind of a value's type character (L and [ are both objects);
// false, with use not called, for any other character.
template <typename Use>
bool WithValueKind(char type, Use use) {
    auto pass = [&use](auto kind) {
        use(kind);
        return true;
    };
    switch (type) {
        case 'Z':
            return pass(BooleanKind{});
        case 'B':
            return pass(ByteKind{});
        case 'C':
            return pass(CharKind{});
        case 'S':
            return pass(ShortKind{});
        case 'I':
            return pass(IntKind{});
        case 'J':
            return pass(LongKind{});
        case 'F':
            return pass(FloatKind{});
        case 'D':
            return pass(DoubleKind{});
        case 'L':
        case '[':
            return pass(ObjectKind{});
        default:
            return false;
    }
}

// The same for a method's return type, which may also be V.
template <typename Use>
bool WithReturnKind(char type, Use use) {
    if (type != 'V') return WithValueKind(type, use);
    use(VoidKind{});
    return true;
}

// A result before any step: all eight bytes zero.
inline jvalue ZeroValue() {
    jvalue value;
    std::memset(&value, 0, sizeof value);
    return value;
}

// The last step of every function that takes an exception flag.
inline void StoreExceptionFlag(JNIEnv *env, jboolean *hasException) {
    if (hasException != nullptr) *hasException = env->ExceptionCheck();
}

}  // namespace morvant::jnu

#endif
