// VLC_VolumeSet and VLC_PositionSet, whose value the Java side may declare
// as an int or as a float: either way the engine gets the value's 32 bits.
//
// Where both declarations put the value in the same register or stack slot
// (value_passing.h), it is read as an int; the parameter list must stay the
// declared one, since 32-bit x86's standard call pops the argument bytes it
// names. Where a float travels in a register of its own, the parameter list
// names both the int register and the float one, or an assembly stub hands
// both to the native's body (value_stubs.h). Each native finds once for each
// class that calls it, through the native method's signature, which of them
// its declaration fills (value_declaration.h). Elsewhere a float declaration
// cannot be read soundly and is refused with an exception.
//
// These parameter lists differ from the header generated from the Java
// declarations, which knows one declaration only: this file includes none.
#include <cstdint>
#include <cstring>

#include <morvant/jnu.h>
#include "engine_handle.h"
#include "value_declaration.h"
#include "value_passing.h"
#include "value_stubs.h"

namespace morvant::bridge {
namespace {

jint Bits(jfloat value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The functions a class's native is bound to once its declaration is known
// (value_declaration.h): the compiler passes each value as declared, stubs or
// not. A float is bound only where the export can read it too, so that the
// first call and the later ones answer alike.
template <const char *Name>
jint JNICALL DeclaredIntValue(JNIEnv *, jobject, jint object, jint value) {
    return Forward(Name, object, value);
}
template <const char *Name>
jint JNICALL DeclaredFloatValue(JNIEnv *, jobject, jint object, jfloat value) {
    return Forward(Name, object, Bits(value));
}

constexpr char VolumeSet[] = "VLC_VolumeSet";
constexpr char PositionSet[] = "VLC_PositionSet";
constexpr bool BindsFloat = Passing == ValuePassing::TwoRegisters;

// Constant-initialised: loading the library runs none of its code.
ValueNative volumeSet{VolumeSet,
                      DeclaredIntValue<VolumeSet>,
                      BindsFloat ? DeclaredFloatValue<VolumeSet> : nullptr,
                      {}};
ValueNative positionSet{PositionSet,
                        DeclaredIntValue<PositionSet>,
                        BindsFloat ? DeclaredFloatValue<PositionSet> : nullptr,
                        {}};

// floatValue is what the float register held, where there is one.
jint ForwardValue(JNIEnv *env, jobject objectOrClass, ValueNative &native, jint object,
                  jint intValue, jfloat floatValue) {
    auto entry = EngineEntryAs<MorvantEngineObjectValueFn>(native.name);
    if (entry == nullptr) return EngineUnreachable;
    if constexpr (Passing == ValuePassing::SameSlot) return entry(object, intValue);
    switch (DeclarationOf(env, objectOrClass, native)) {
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
    return ForwardValue(env, objectOrClass, morvant::bridge::volumeSet, object, intValue,
                        MORVANT_FLOAT_VALUE);
}

JNIEXPORT jint JNICALL MORVANT_VALUE_BODY(PositionSet)(JNIEnv *env, jobject objectOrClass,
                                                       jint object, MORVANT_VALUE_PARAMETERS) {
    return ForwardValue(env, objectOrClass, morvant::bridge::positionSet, object, intValue,
                        MORVANT_FLOAT_VALUE);
}

}  // extern "C"
