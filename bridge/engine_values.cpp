// VLC_VolumeSet and VLC_PositionSet, whose value the Java side may declare
// as an int or as a float: either way the engine gets the value's 32 bits.
//
// On 32-bit x86 both declarations put the value in the same stack slot, read
// here as an int; the parameter list must stay the declared one, since the
// standard call pops the argument bytes it names. Where a float travels in a
// register of its own (x86-64 System V: XMM0, AArch64: S0), the parameter
// list names both the int register and the float one; on 64-bit Windows,
// where an int value would be in R9 and a float one in XMM3, an assembly stub
// hands both to the native's body (value_stubs.h). Each native finds
// once for each class that calls it, through the native method's signature,
// which of them its declaration fills (value_declaration.h). Elsewhere a float
// declaration cannot be read soundly and is refused with an exception.
//
// These parameter lists differ from the header generated from the Java
// declarations, which knows one declaration only: this file includes none.
#include <cstdint>
#include <cstring>

#include <morvant/jnu.h>
#include "engine_handle.h"
#include "value_declaration.h"
#include "value_stubs.h"

namespace morvant::bridge {
namespace {

// How the two declarations' values arrive.
enum class ValuePassing {
    OneSlot,       // the same stack slot: read as an int, whatever the declaration
    TwoRegisters,  // an int register or a float register: both named
    Unreadable,    // a float would arrive where no parameter list reaches it too
};

#if ((defined(__x86_64__) || defined(__aarch64__)) && !defined(_WIN32)) || \
    defined(MORVANT_VALUE_STUBS)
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

DeclarationCache volumeDeclarations;
DeclarationCache positionDeclarations;

jint Bits(jfloat value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// floatValue is what the float register held, where there is one.
jint ForwardValue(JNIEnv *env, jobject objectOrClass, const char *name,
                  DeclarationCache &declarations, jint object, jint intValue, jfloat floatValue) {
    auto entry = EngineEntryAs<MorvantEngineObjectValueFn>(name);
    if (entry == nullptr) return EngineUnreachable;
    if constexpr (Passing == ValuePassing::OneSlot) return entry(object, intValue);
    switch (DeclarationOf(env, objectOrClass, name, declarations)) {
        case DeclaredInt:
            return entry(object, intValue);
        case DeclaredFloat:
            if constexpr (Passing == ValuePassing::TwoRegisters) {
                return entry(object, Bits(floatValue));
            }
            JNU_ThrowByName(env, "java/lang/UnsupportedOperationException",
                            "a float value cannot be read on this platform: declare it int");
            break;
        case DeclaredBoth:
            // Both bind to this one export: the value's register is unknown.
            JNU_ThrowByName(env, "java/lang/UnsupportedOperationException",
                            "declared native with an int and with a float value: keep one");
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

JNIEXPORT jint JNICALL MORVANT_VALUE_BODY(VolumeSet)(JNIEnv *env, jobject objectOrClass,
                                                     jint object, MORVANT_VALUE_PARAMETERS) {
    return ForwardValue(env, objectOrClass, "VLC_VolumeSet", morvant::bridge::volumeDeclarations,
                        object, intValue, MORVANT_FLOAT_VALUE);
}

JNIEXPORT jint JNICALL MORVANT_VALUE_BODY(PositionSet)(JNIEnv *env, jobject objectOrClass,
                                                       jint object, MORVANT_VALUE_PARAMETERS) {
    return ForwardValue(env, objectOrClass, "VLC_PositionSet",
                        morvant::bridge::positionDeclarations, object, intValue,
                        MORVANT_FLOAT_VALUE);
}

}  // extern "C"
