// VLC_VolumeSet and VLC_PositionSet, whose value the Java side may declare
// as an int or as a float: either way the engine gets the value's 32 bits.
//
// On 32-bit x86 both declarations put the value in the same stack slot, read
// here as an int; the parameter list must stay the declared one, since the
// standard call pops the argument bytes it names. Where a float travels in a
// register of its own (x86-64 System V: XMM0, AArch64: S0), the parameter
// list names both the int register and the float one, and each native finds
// once, through the method's signature on its class, which of them its
// declaration fills. Elsewhere a float declaration cannot be read soundly and
// is refused with an exception.
//
// These parameter lists differ from the header generated from the Java
// declarations, which knows one declaration only: this file includes none.
#include <atomic>
#include <cstdint>
#include <cstring>

#include <morvant/jnu.h>
#include "engine_handle.h"

namespace morvant::bridge {
namespace {

// How the two declarations' values arrive.
enum class ValuePassing {
    OneSlot,       // the same stack slot: read as an int, whatever the declaration
    TwoRegisters,  // an int register or a float register: both named
    Unreadable,    // a float would arrive where no parameter list reaches it too
};

#if (defined(__x86_64__) || defined(__aarch64__)) && !defined(_WIN32)
#define MORVANT_VALUE_PARAMETERS jint intValue, jfloat floatValue
#define MORVANT_FLOAT_VALUE floatValue
constexpr ValuePassing Passing = ValuePassing::TwoRegisters;
#else
#define MORVANT_VALUE_PARAMETERS jint intValue
#define MORVANT_FLOAT_VALUE 0.0f
#if defined(__i386__) || defined(_M_IX86)
constexpr ValuePassing Passing = ValuePassing::OneSlot;
#else
constexpr ValuePassing Passing = ValuePassing::Unreadable;
#endif
#endif

enum Declaration : int { DeclarationUnknown, DeclaredInt, DeclaredFloat };

std::atomic<int> volumeDeclaration{DeclarationUnknown};
std::atomic<int> positionDeclaration{DeclarationUnknown};

// The method's declaration, looked up on the class a static native receives
// or on the class of the object an instance native receives. A native called
// from C with no class at all is taken as declared int, and not remembered.
// DeclarationUnknown when a lookup left an exception pending.
Declaration FindDeclaration(JNIEnv *env, jobject objectOrClass, const char *name) {
    if (objectOrClass == nullptr) return DeclaredInt;
    jclass classClass = JNU_ClassClass(env);
    if (classClass == nullptr) return DeclarationUnknown;
    const bool isStatic = env->IsInstanceOf(objectOrClass, classClass);
    jclass cls = isStatic ? static_cast<jclass>(objectOrClass) : env->GetObjectClass(objectOrClass);
    auto lookUp = [&](const char *signature) {
        jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, signature)
                                : env->GetMethodID(cls, name, signature);
        // The other declaration's lookup fails with NoSuchMethodError.
        if (id == nullptr) env->ExceptionClear();
        return id != nullptr;
    };
    Declaration found = lookUp("(II)I")   ? DeclaredInt
                        : lookUp("(IF)I") ? DeclaredFloat
                                          : DeclaredInt;
    if (!isStatic) env->DeleteLocalRef(cls);
    return found;
}

Declaration DeclarationOf(JNIEnv *env, jobject objectOrClass, const char *name,
                          std::atomic<int> &slot) {
    // One class only can bind these natives (a library binds in one class
    // loader): its answer holds for the life of the process.
    const int known = slot.load(std::memory_order_relaxed);
    if (known != DeclarationUnknown) return static_cast<Declaration>(known);
    const Declaration found = FindDeclaration(env, objectOrClass, name);
    if (found != DeclarationUnknown && objectOrClass != nullptr) {
        slot.store(found, std::memory_order_relaxed);
    }
    return found;
}

jint Bits(jfloat value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// floatValue is what the float register held, where there is one.
jint ForwardValue(JNIEnv *env, jobject objectOrClass, const char *name, std::atomic<int> &slot,
                  jint object, jint intValue, jfloat floatValue) {
    auto entry = EngineEntryAs<MorvantEngineObjectValueFn>(name);
    if (entry == nullptr) return EngineUnreachable;
    if constexpr (Passing == ValuePassing::OneSlot) return entry(object, intValue);
    switch (DeclarationOf(env, objectOrClass, name, slot)) {
        case DeclaredInt:
            return entry(object, intValue);
        case DeclaredFloat:
            if constexpr (Passing == ValuePassing::TwoRegisters) {
                return entry(object, Bits(floatValue));
            }
            JNU_ThrowByName(env, "java/lang/UnsupportedOperationException",
                            "a float value cannot be read on this platform: declare it int");
            break;
        case DeclarationUnknown:
            break;
    }
    return EngineUnreachable;
}

}  // namespace
}  // namespace morvant::bridge

using morvant::bridge::ForwardValue;

extern "C" {

JNIEXPORT jint JNICALL MORVANT_NATIVE(VolumeSet)(JNIEnv *env, jobject objectOrClass, jint object,
                                                 MORVANT_VALUE_PARAMETERS) {
    return ForwardValue(env, objectOrClass, "VLC_VolumeSet", morvant::bridge::volumeDeclaration,
                        object, intValue, MORVANT_FLOAT_VALUE);
}

JNIEXPORT jint JNICALL MORVANT_NATIVE(PositionSet)(JNIEnv *env, jobject objectOrClass, jint object,
                                                   MORVANT_VALUE_PARAMETERS) {
    return ForwardValue(env, objectOrClass, "VLC_PositionSet", morvant::bridge::positionDeclaration,
                        object, intValue, MORVANT_FLOAT_VALUE);
}

}  // extern "C"
