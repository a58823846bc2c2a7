// Finding out, per class, how the value of VLC_VolumeSet and VLC_PositionSet
// is declared. Classes of two class loaders, or of a redeployment that the
// library outlives, may bind the same natives with different declarations:
// each answer belongs to the class that declares the native.
#include "value_declaration.h"

#include <cstdlib>

#include <morvant/jnu.h>
#include "scoped.h"

namespace morvant::bridge {
namespace {

using jnu::LocalRef;

constexpr jint NativeModifier = 0x0100;  // java.lang.reflect.Modifier.NATIVE

enum class Lookup { Absent, Native, Failed };

// The first native method called name with signature found from start
// upward; an ordinary method of the same name and signature (an overload's
// neighbour, an override, a hiding static) is stepped over. Its class goes to
// owner, a local reference, when one is found.
Lookup FindNative(JNIEnv *env, jclass start, bool isStatic, const char *name, const char *signature,
                  jclass &owner) {
    jclass cls = static_cast<jclass>(env->NewLocalRef(start));
    while (cls != nullptr) {
        jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, signature)
                                : env->GetMethodID(cls, name, signature);
        const LocalRef<jobject> method(
            env, id != nullptr ? env->ToReflectedMethod(cls, id, isStatic) : nullptr);
        env->DeleteLocalRef(cls);
        if (id == nullptr) {
            // The lookup fails with NoSuchMethodError when nothing is declared so.
            env->ExceptionClear();
            return Lookup::Absent;
        }
        if (method == nullptr) return Lookup::Failed;
        const LocalRef<jclass> methodClass(env, env->GetObjectClass(method));
        jmethodID getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
        if (getModifiers == nullptr) return Lookup::Failed;
        const jint modifiers = env->CallIntMethod(method, getModifiers);
        jmethodID getDeclaringClass =
            env->ExceptionCheck()
                ? nullptr
                : env->GetMethodID(methodClass, "getDeclaringClass", "()Ljava/lang/Class;");
        if (getDeclaringClass == nullptr) return Lookup::Failed;
        auto declaring = static_cast<jclass>(env->CallObjectMethod(method, getDeclaringClass));
        if (env->ExceptionCheck()) return Lookup::Failed;
        if ((modifiers & NativeModifier) != 0) {
            owner = declaring;
            return Lookup::Native;
        }
        cls = env->GetSuperclass(declaring);
        env->DeleteLocalRef(declaring);
    }
    return Lookup::Absent;
}

// The declaration found from start, and in key the class it belongs to (a
// local reference): the class declaring the native, or start when neither
// declaration is native (a native registered under another name); declared
// tells which of the two.
Declaration FindDeclaration(JNIEnv *env, jclass start, bool isStatic, const char *name, jclass &key,
                            bool &declared) {
    jclass intOwner = nullptr;
    jclass floatOwner = nullptr;
    const Lookup asInt = FindNative(env, start, isStatic, name, "(II)I", intOwner);
    const Lookup asFloat = asInt == Lookup::Failed
                               ? Lookup::Failed
                               : FindNative(env, start, isStatic, name, "(IF)I", floatOwner);
    const bool isInt = asInt == Lookup::Native;
    const bool isFloat = asFloat == Lookup::Native;
    if (asInt == Lookup::Failed || asFloat == Lookup::Failed) {
        env->DeleteLocalRef(intOwner);
        return DeclarationUnknown;
    }
    declared = isInt != isFloat;
    key = isInt ? intOwner : isFloat ? floatOwner : static_cast<jclass>(env->NewLocalRef(start));
    if (isInt && isFloat) env->DeleteLocalRef(floatOwner);
    return isInt && isFloat ? DeclaredBoth : isFloat ? DeclaredFloat : DeclaredInt;
}

bool Matches(JNIEnv *env, const KnownClass &known, jobject objectOrClass) {
    if (known.isStatic) return env->IsSameObject(known.cls, objectOrClass);
    // An object of a subclass runs the same native. A class that is gone
    // cannot be passed as one.
    const LocalRef<jclass> cls(env, static_cast<jclass>(env->NewLocalRef(known.cls)));
    return cls != nullptr && env->IsInstanceOf(objectOrClass, cls);
}

const KnownClass *Known(JNIEnv *env, jobject objectOrClass, DeclarationCache &cache) {
    for (auto &slot : cache.slots) {
        const KnownClass *known = slot.load(std::memory_order_acquire);
        if (known == nullptr) break;
        if (Matches(env, *known, objectOrClass)) return known;
    }
    return nullptr;
}

// Publishes the answer in the first free slot, or in one whose class is gone.
// With every slot held by a live class it is not kept.
void Remember(JNIEnv *env, DeclarationCache &cache, jclass key, bool isStatic,
              Declaration declaration) {
    jweak weak = env->NewWeakGlobalRef(key);
    if (weak == nullptr) return;
    auto *known = static_cast<KnownClass *>(std::malloc(sizeof(KnownClass)));
    if (known == nullptr) {
        env->DeleteWeakGlobalRef(weak);
        return;
    }
    *known = KnownClass{weak, isStatic, declaration, nullptr};
    for (auto &slot : cache.slots) {
        const KnownClass *current = slot.load(std::memory_order_acquire);
        while (current == nullptr || env->IsSameObject(current->cls, nullptr)) {
            known->replaced = current;
            if (slot.compare_exchange_weak(current, known, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
                return;
            }
        }
    }
    env->DeleteWeakGlobalRef(weak);
    std::free(known);
}

// Binds the native of owner, which declares it as declaration, to its
// function: from the next call on the JVM calls that one for this class.
// Refused (the class is being unloaded, or a JVM that will not rebind it),
// the export stays bound and answers from the cache.
void Bind(JNIEnv *env, jclass owner, const ValueNative &native, Declaration declaration) {
    void *body = declaration == DeclaredFloat ? reinterpret_cast<void *>(native.declaredFloat)
                                              : reinterpret_cast<void *>(native.declaredInt);
    if (body == nullptr) return;
    JNINativeMethod method{const_cast<char *>(native.name),
                           const_cast<char *>(declaration == DeclaredFloat ? "(IF)I" : "(II)I"),
                           body};
    if (env->RegisterNatives(owner, &method, 1) != 0) env->ExceptionClear();
}

}  // namespace

Declaration DeclarationOf(JNIEnv *env, jobject objectOrClass, ValueNative &native) {
    if (objectOrClass == nullptr) return DeclaredInt;
    DeclarationCache &cache = native.cache;
    const char *name = native.name;
    if (const KnownClass *known = Known(env, objectOrClass, cache)) return known->declaration;
    jclass classClass = JNU_ClassClass(env);
    if (classClass == nullptr) return DeclarationUnknown;
    const bool isStatic = env->IsInstanceOf(objectOrClass, classClass);
    const LocalRef<jclass> start(env, isStatic
                                          ? static_cast<jclass>(env->NewLocalRef(objectOrClass))
                                          : env->GetObjectClass(objectOrClass));
    jclass found = nullptr;
    bool declared = false;
    const Declaration declaration = FindDeclaration(env, start, isStatic, name, found, declared);
    const LocalRef<jclass> key(env, found);
    if (declaration == DeclarationUnknown) return DeclarationUnknown;
    // Bound before the answer is published: a thread that finds the answer
    // finds the class bound too.
    if (declared) Bind(env, key, native, declaration);
    // A weak reference refused with an exception pending ends the call as a
    // failed lookup does.
    Remember(env, cache, key, isStatic, declaration);
    return env->ExceptionCheck() ? DeclarationUnknown : declaration;
}

}  // namespace morvant::bridge
