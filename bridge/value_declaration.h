// Whether the Java side declares the value of VLC_VolumeSet or
// VLC_PositionSet as an int or as a float, found once for each class that
// calls the native, which is then bound to a function of its declaration.
#ifndef MORVANT_BRIDGE_VALUE_DECLARATION_H
#define MORVANT_BRIDGE_VALUE_DECLARATION_H

#include <jni.h>

#include <atomic>

namespace morvant::bridge {

enum Declaration : int {
    DeclarationUnknown,  // a lookup left an exception pending
    DeclaredInt,
    DeclaredFloat,
    DeclaredBoth,  // both are native: the call cannot tell which one it is
};

// One class's answer. Never freed, and its weak reference never deleted:
// another thread may be reading it when its slot is given to another class.
struct KnownClass {
    jweak cls;  // weak: the answer must not keep the class's loader alive
    bool isStatic;
    Declaration declaration;
    const KnownClass *replaced;  // the answer of a class gone, which held the slot before
};

// The answers of one native, one slot per class (more classes than slots
// are looked up on every call). Slots fill from the first on; a slot whose
// class is gone may be taken by another class.
constexpr int KnownClassSlots = 8;
struct DeclarationCache {
    std::atomic<const KnownClass *> slots[KnownClassSlots];
};

// One value native: its name, its answers and the functions that the JVM
// binds it to once its declaration is known (null: none, the export stays
// bound). Each takes the value as declared, (II)I or (IF)I, and checks
// nothing: the binding belongs to the class that declares the native and
// goes with it, so every later call from that class costs no JNI call at all.
using DeclaredIntFn = jint(JNICALL *)(JNIEnv *, jobject, jint object, jint value);
using DeclaredFloatFn = jint(JNICALL *)(JNIEnv *, jobject, jint object, jfloat value);
struct ValueNative {
    const char *name;
    DeclaredIntFn declaredInt;
    DeclaredFloatFn declaredFloat;
    DeclarationCache cache;
};

// The declaration of the native that runs with objectOrClass: a static
// native's class, or an instance native's object. A native called from C
// with no class at all is taken as declared int. The first time a class is
// seen that declares the native with one of the two values, it is bound
// there to the function made for that declaration (RegisterNatives).
Declaration DeclarationOf(JNIEnv *env, jobject objectOrClass, ValueNative &native);

}  // namespace morvant::bridge

#endif
