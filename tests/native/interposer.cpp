/*
 * Hands code a fake JNIEnv whose table entries log each call and then fail it or forward it to the
 * real JVM. The constructor fills the one shared table and publishes the interposer; Env() then
 * pairs that table with the calling thread's real environment. A wrapped entry recovers that
 * environment and asks Record() whether to fail: if so it raises the chosen exception and returns
 * a failure value, otherwise it applies the string substitutions and calls the real function. Log,
 * failure rules and substitutions share one mutex, which is released before the JVM is entered.
 */
#include "interposer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <type_traits>
#include <utility>

namespace morvant::test {
namespace {

// Same layout as JNIEnv: the function table first; the real environment of
// the thread behind it.
struct FakeEnv {
    // Has to stay the first member: JNIEnv's inline methods call through the pointer at the start
    // of the object.
    const JNINativeInterface_ *functions;
    // Kept per thread, since a JNIEnv is valid only on the thread it belongs to.
    JNIEnv *real;
};

// Table entries are plain functions with no context argument, so this global is how they reach the
// interposer.
Interposer *activeInterposer = nullptr;
JNINativeInterface_ table;
// Thread storage keeps the address that Env() returns valid for the thread's whole life; both
// members are null until Env() runs on that thread.
thread_local FakeEnv threadEnv{nullptr, nullptr};

// Only for pointers that came from Env(): a real JNIEnv has no such second member to read.
JNIEnv *RealOf(JNIEnv *env) {
    return reinterpret_cast<FakeEnv *>(env)->real;
}

// A non-template overload, so strings are logged by content in quotes while other pointers go to
// the template below.
std::string Describe(const char *s) {
    return s != nullptr ? "\"" + std::string(s) + "\"" : "null";
}
std::string Describe(jint v) {
    return std::to_string(v);
}
std::string Describe(jlong v) {
    return std::to_string(v);
}
// The cast makes the log show a number, so JNI_TRUE reads as 1.
std::string Describe(jboolean v) {
    return std::to_string(static_cast<int>(v));
}
std::string Describe(jbyte v) {
    return std::to_string(static_cast<int>(v));
}
// Logged as the code unit's value: 'A' gives 65.
std::string Describe(jchar v) {
    return std::to_string(static_cast<int>(v));
}
std::string Describe(jshort v) {
    return std::to_string(static_cast<int>(v));
}
// std::to_string prints six decimals, so 1.5f is logged as 1.500000.
std::string Describe(jfloat v) {
    return std::to_string(v);
}
std::string Describe(jdouble v) {
    return std::to_string(v);
}
// Takes references, method and field IDs and buffers. Their addresses differ from run to run, so
// only null or not is logged, which lets tests compare whole texts.
template <typename T>
std::string Describe(T *p) {
    return p != nullptr ? "ref" : "null";
}
// The argument list of a V call: a structure on aarch64; on x86-64 a pointer,
// described above, so this one goes unused there.
[[maybe_unused]] std::string Describe(const std::va_list &) {
    return "ref";
}

// Builds the logged text; the comma fold runs left to right, so arguments keep their order. For
// NewString with a buffer and length 3 the result is "NewString(ref, 3)"; without arguments the
// parentheses stay empty.
template <typename... A>
std::string CallText(const char *name, A... a) {
    std::string text = name;
    text += '(';
    bool first = true;
    ((text += (first ? "" : ", ") + Describe(a), first = false), ...);
    text += ')';
    return text;
}

// Works on the real table directly, so these two calls are neither logged nor failed themselves. A
// null name means failing without an exception; if the class is not found, FindClass's own
// exception is left pending instead.
void Raise(JNIEnv *real, const char *exception) {
    if (exception == nullptr) return;
    jclass cls = real->functions->FindClass(real, exception);
    if (cls != nullptr) real->functions->ThrowNew(real, cls, "injected by the test");
}

template <typename T>
T PassOn(Interposer *, T a) {
    return a;
}
// Overload resolution prefers this to the template for const char * arguments, so names,
// signatures and string contents can be replaced while everything else passes unchanged.
const char *PassOn(Interposer *ip, const char *s) {
    return ip->Substitution(s);
}

// jsize is a jint too, so a failed GetStringLength answers -1, whereas jlong, jboolean and pointer
// results become zero or null.
template <typename R>
R FailureValue() {
    if constexpr (std::is_same_v<R, jint>) {
        return JNI_ERR;
    } else {
        return R{};
    }
}

// Records the call, then either fails it or passes it on to the real table.
template <typename Tag, typename Fn>
struct Wrap;

// Splits an entry's function pointer type into result and arguments, so that Call has exactly the
// signature its slot needs. Tag supplies the name and slot, and keeps entries of equal signature
// apart as separate functions.
template <typename Tag, typename R, typename... A>
struct Wrap<Tag, R(JNICALL *)(JNIEnv *, A...)> {
    static R JNICALL Call(JNIEnv *env, A... a) {
        JNIEnv *real = RealOf(env);
        Interposer *ip = Interposer::Active();
        // The return address has to be taken in the entry itself, where it points into the code
        // that made the JNI call; inside a helper it would point back here. The text is built from
        // the arguments before any substitution.
        if (ip->Record(Tag::name(), CallText(Tag::name(), a...), __builtin_return_address(0))) {
            Raise(real, ip->FailureException(Tag::name()));
            if constexpr (!std::is_void_v<R>)
                return FailureValue<R>();
            else
                return;
        }
        // The JVM must be given its own environment, not the fake one, because it finds its thread
        // state through that pointer.
        return (real->functions->*Tag::member())(real, PassOn(ip, a)...);
    }
};

// Each Tag is a local class of BuildTable. Local classes cannot have static data members, hence
// the static functions for the name and the slot.
#define MORVANT_WRAP(Name)                                                    \
    struct Tag_##Name {                                                       \
        static constexpr const char *name() { return #Name; }                 \
        static constexpr auto member() { return &JNINativeInterface_::Name; } \
    };                                                                        \
    table.Name = &Wrap<Tag_##Name, decltype(JNINativeInterface_::Name)>::Call;

// The variadic entries pass their arguments on through the va_list forms.
#define MORVANT_DEFINE_VARIADIC_BODY(Name, Target, CALL, FAILED)                       \
    JNIEnv *real = RealOf(env);                                                        \
    Interposer *ip = Interposer::Active();                                             \
    if (ip->Record(#Name, CallText(#Name, target, id), __builtin_return_address(0))) { \
        Raise(real, ip->FailureException(#Name));                                      \
        FAILED;                                                                        \
    }                                                                                  \
    va_list args;                                                                      \
    va_start(args, id);                                                                \
    CALL;                                                                              \
    va_end(args);

// Arguments after the method ID cannot be read without knowing their types, so the log shows only
// target and ID, as in "CallIntMethod(ref, ref)". Forwarding goes to the real table's V entry, so
// one call is logged once, under its variadic name. The failure path returns before va_start and
// so owes no va_end.
#define MORVANT_DEFINE_VARIADIC(Name, R, Target)                                           \
    R JNICALL variadic_##Name(JNIEnv *env, Target target, jmethodID id, ...) {             \
        R r;                                                                               \
        MORVANT_DEFINE_VARIADIC_BODY(Name, Target,                                         \
                                     r = real->functions->Name##V(real, target, id, args), \
                                     return FailureValue<R>())                             \
        return r;                                                                          \
    }
#define MORVANT_DEFINE_VARIADIC_VOID(Name, Target)                                              \
    void JNICALL variadic_##Name(JNIEnv *env, Target target, jmethodID id, ...) {               \
        MORVANT_DEFINE_VARIADIC_BODY(Name, Target,                                              \
                                     real->functions->Name##V(real, target, id, args), return ) \
    }

// Variadic calls of other result types, such as CallByteMethod, keep their trap. Supporting one
// takes a definition here and an assignment at the end of BuildTable.
MORVANT_DEFINE_VARIADIC(NewObject, jobject, jclass)
MORVANT_DEFINE_VARIADIC(CallObjectMethod, jobject, jobject)
MORVANT_DEFINE_VARIADIC(CallBooleanMethod, jboolean, jobject)
MORVANT_DEFINE_VARIADIC(CallIntMethod, jint, jobject)
MORVANT_DEFINE_VARIADIC(CallLongMethod, jlong, jobject)
MORVANT_DEFINE_VARIADIC_VOID(CallVoidMethod, jobject)
MORVANT_DEFINE_VARIADIC(CallStaticObjectMethod, jobject, jclass)
MORVANT_DEFINE_VARIADIC(CallStaticBooleanMethod, jboolean, jclass)
MORVANT_DEFINE_VARIADIC(CallStaticIntMethod, jint, jclass)
MORVANT_DEFINE_VARIADIC_VOID(CallStaticVoidMethod, jclass)

// Entries the table does not wrap stop the test with the entry's index
// instead of reaching the JVM with the wrong environment.
template <std::size_t I>
void JNICALL unwrapped() {
    // The index counts pointer-sized slots from the table's start, reserved ones included, as the
    // JNI specification numbers them: GetVersion is 4.
    std::fprintf(stderr, "interposer: JNI function table entry %zu is not wrapped\n", I);
    std::abort();
}

// Instantiates a separate trap for each slot, which is how a trap knows its index without being
// passed one.
template <std::size_t... I>
void FillWithTraps(void **slots, std::index_sequence<I...>) {
    ((slots[I] = reinterpret_cast<void *>(&unwrapped<I>)), ...);
}

// Traps go in first and the wrappers then overwrite their slots; the reverse order would wipe the
// wrappers out.
void BuildTable() {
    // Works because the table consists of nothing but pointers.
    constexpr std::size_t slots = sizeof(JNINativeInterface_) / sizeof(void *);
    FillWithTraps(reinterpret_cast<void **>(&table), std::make_index_sequence<slots>{});
    // The reserved slots are not functions and are null in a real table.
    table.reserved0 = table.reserved1 = table.reserved2 = table.reserved3 = nullptr;

    MORVANT_WRAP(GetVersion)
    MORVANT_WRAP(FindClass)
    MORVANT_WRAP(GetSuperclass)
    MORVANT_WRAP(IsAssignableFrom)
    MORVANT_WRAP(Throw)
    MORVANT_WRAP(ThrowNew)
    MORVANT_WRAP(ExceptionOccurred)
    MORVANT_WRAP(ExceptionDescribe)
    MORVANT_WRAP(ExceptionClear)
    MORVANT_WRAP(FatalError)
    MORVANT_WRAP(PushLocalFrame)
    MORVANT_WRAP(PopLocalFrame)
    MORVANT_WRAP(NewGlobalRef)
    MORVANT_WRAP(DeleteGlobalRef)
    MORVANT_WRAP(DeleteLocalRef)
    MORVANT_WRAP(IsSameObject)
    MORVANT_WRAP(NewLocalRef)
    MORVANT_WRAP(EnsureLocalCapacity)
    MORVANT_WRAP(AllocObject)
    MORVANT_WRAP(NewObjectV)
    MORVANT_WRAP(NewObjectA)
    MORVANT_WRAP(GetObjectClass)
    MORVANT_WRAP(IsInstanceOf)
    MORVANT_WRAP(GetMethodID)
    MORVANT_WRAP(CallObjectMethodV)
    MORVANT_WRAP(CallBooleanMethodV)
    MORVANT_WRAP(CallByteMethodV)
    MORVANT_WRAP(CallCharMethodV)
    MORVANT_WRAP(CallShortMethodV)
    MORVANT_WRAP(CallIntMethodV)
    MORVANT_WRAP(CallLongMethodV)
    MORVANT_WRAP(CallFloatMethodV)
    MORVANT_WRAP(CallDoubleMethodV)
    MORVANT_WRAP(CallVoidMethodV)
    MORVANT_WRAP(GetFieldID)
    MORVANT_WRAP(GetObjectField)
    MORVANT_WRAP(GetBooleanField)
    MORVANT_WRAP(GetByteField)
    MORVANT_WRAP(GetCharField)
    MORVANT_WRAP(GetShortField)
    MORVANT_WRAP(GetIntField)
    MORVANT_WRAP(GetLongField)
    MORVANT_WRAP(GetFloatField)
    MORVANT_WRAP(GetDoubleField)
    MORVANT_WRAP(SetObjectField)
    MORVANT_WRAP(SetBooleanField)
    MORVANT_WRAP(SetByteField)
    MORVANT_WRAP(SetCharField)
    MORVANT_WRAP(SetShortField)
    MORVANT_WRAP(SetIntField)
    MORVANT_WRAP(SetLongField)
    MORVANT_WRAP(SetFloatField)
    MORVANT_WRAP(SetDoubleField)
    MORVANT_WRAP(GetStaticMethodID)
    MORVANT_WRAP(CallStaticObjectMethodV)
    MORVANT_WRAP(CallStaticBooleanMethodV)
    MORVANT_WRAP(CallStaticByteMethodV)
    MORVANT_WRAP(CallStaticCharMethodV)
    MORVANT_WRAP(CallStaticShortMethodV)
    MORVANT_WRAP(CallStaticIntMethodV)
    MORVANT_WRAP(CallStaticLongMethodV)
    MORVANT_WRAP(CallStaticFloatMethodV)
    MORVANT_WRAP(CallStaticDoubleMethodV)
    MORVANT_WRAP(CallStaticVoidMethodV)
    MORVANT_WRAP(GetStaticFieldID)
    MORVANT_WRAP(GetStaticObjectField)
    MORVANT_WRAP(GetStaticBooleanField)
    MORVANT_WRAP(GetStaticByteField)
    MORVANT_WRAP(GetStaticCharField)
    MORVANT_WRAP(GetStaticShortField)
    MORVANT_WRAP(GetStaticIntField)
    MORVANT_WRAP(GetStaticLongField)
    MORVANT_WRAP(GetStaticFloatField)
    MORVANT_WRAP(GetStaticDoubleField)
    MORVANT_WRAP(SetStaticObjectField)
    MORVANT_WRAP(SetStaticBooleanField)
    MORVANT_WRAP(SetStaticByteField)
    MORVANT_WRAP(SetStaticCharField)
    MORVANT_WRAP(SetStaticShortField)
    MORVANT_WRAP(SetStaticIntField)
    MORVANT_WRAP(SetStaticLongField)
    MORVANT_WRAP(SetStaticFloatField)
    MORVANT_WRAP(SetStaticDoubleField)
    MORVANT_WRAP(NewString)
    MORVANT_WRAP(GetStringLength)
    MORVANT_WRAP(GetStringChars)
    MORVANT_WRAP(ReleaseStringChars)
    MORVANT_WRAP(NewStringUTF)
    MORVANT_WRAP(GetStringUTFLength)
    MORVANT_WRAP(GetStringUTFChars)
    MORVANT_WRAP(ReleaseStringUTFChars)
    MORVANT_WRAP(GetArrayLength)
    MORVANT_WRAP(NewObjectArray)
    MORVANT_WRAP(GetObjectArrayElement)
    MORVANT_WRAP(SetObjectArrayElement)
    MORVANT_WRAP(NewByteArray)
    MORVANT_WRAP(NewIntArray)
    MORVANT_WRAP(GetByteArrayRegion)
    MORVANT_WRAP(SetByteArrayRegion)
    MORVANT_WRAP(GetIntArrayRegion)
    MORVANT_WRAP(SetIntArrayRegion)
    MORVANT_WRAP(MonitorEnter)
    MORVANT_WRAP(MonitorExit)
    MORVANT_WRAP(GetJavaVM)
    MORVANT_WRAP(GetStringRegion)
    MORVANT_WRAP(GetStringUTFRegion)
    MORVANT_WRAP(GetPrimitiveArrayCritical)
    MORVANT_WRAP(ReleasePrimitiveArrayCritical)
    MORVANT_WRAP(GetStringCritical)
    MORVANT_WRAP(ReleaseStringCritical)
    MORVANT_WRAP(ExceptionCheck)
    MORVANT_WRAP(GetObjectRefType)
    MORVANT_WRAP(RegisterNatives)
    MORVANT_WRAP(ToReflectedMethod)
    MORVANT_WRAP(NewWeakGlobalRef)
    MORVANT_WRAP(DeleteWeakGlobalRef)

    table.NewObject = &variadic_NewObject;
    // In C++, env->CallObjectMethod(...) is an inline method that goes to the CallObjectMethodV
    // slot and is logged under that name. The variadic slots serve callers that use the table
    // directly, as C code does.
    table.CallObjectMethod = &variadic_CallObjectMethod;
    table.CallBooleanMethod = &variadic_CallBooleanMethod;
    table.CallIntMethod = &variadic_CallIntMethod;
    table.CallLongMethod = &variadic_CallLongMethod;
    table.CallVoidMethod = &variadic_CallVoidMethod;
    table.CallStaticObjectMethod = &variadic_CallStaticObjectMethod;
    table.CallStaticBooleanMethod = &variadic_CallStaticBooleanMethod;
    table.CallStaticIntMethod = &variadic_CallStaticIntMethod;
    table.CallStaticVoidMethod = &variadic_CallStaticVoidMethod;
}

}  // namespace

// The real environment is needed only to find the JVM, so Env() may later be called from other
// threads than this one. A second interposer would take over the entries of the first, hence the
// abort.
Interposer::Interposer(JNIEnv *real) {
    if (activeInterposer != nullptr) {
        std::fprintf(stderr, "interposer: only one may be active\n");
        std::abort();
    }
    real->GetJavaVM(&vm_);
    BuildTable();
    activeInterposer = this;
}

// Makes room for the next interposer. Environments obtained from Env() must not be used from here
// on, as their entries need an active one.
Interposer::~Interposer() {
    activeInterposer = nullptr;
}

Interposer *Interposer::Active() {
    return activeInterposer;
}

// Asks the JVM for the calling thread's environment each time. Repeated calls on a thread return
// the same pointer, refreshed in place.
JNIEnv *Interposer::Env() {
    JNIEnv *real = nullptr;
    vm_->GetEnv(reinterpret_cast<void **>(&real), JNI_VERSION_1_6);
    threadEnv.functions = &table;
    threadEnv.real = real;
    return reinterpret_cast<JNIEnv *>(&threadEnv);
}

// Logs the call and answers whether it must fail. Logging comes first, so failed calls appear in
// the log as well.
bool Interposer::Record(const char *name, std::string text, void *caller) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({name, std::move(text), caller});
    for (auto &f : failures_) {
        // Spent rules are passed over, so a later rule for the same function takes its turn once
        // the earlier one is used up.
        if (f.function != name || f.times == 0) continue;
        // A skipped call returns at once, without counting against later rules. With skip 2 and
        // times 1, calls one and two go through, the third fails and the fourth goes through
        // again.
        if (f.skip > 0) {
            --f.skip;
            return false;
        }
        // A negative count is never lowered, so such a rule does not run out.
        if (f.times > 0) --f.times;
        return true;
    }
    return false;
}

// The result points into the stored rule, so rules must not be added or cleared while a failing
// call still uses it. An empty stored name stands for no exception.
const char *Interposer::FailureException(const char *name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &f : failures_) {
        if (f.function == name) return f.exception.empty() ? nullptr : f.exception.c_str();
    }
    return nullptr;
}

void Interposer::Substitute(const std::string &from, const std::string &to) {
    std::lock_guard<std::mutex> lock(mutex_);
    substitutions_.emplace_back(from, to);
}

// The first matching pair wins and its result is not looked up again: with a to b and b to c, "a"
// arrives as "b". The pointer returned for a match belongs to the stored pair.
const char *Interposer::Substitution(const char *s) const {
    if (s == nullptr) return s;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &[from, to] : substitutions_) {
        if (from == s) return to.c_str();
    }
    // Without a match the caller's own pointer goes on, not a copy; ReleaseStringUTFChars needs
    // exactly the pointer it was given.
    return s;
}

// Rules for one function queue up in the order added. A null exception is stored as an empty name.
void Interposer::Fail(const std::string &function, const char *exception, int skip, int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back({function, exception != nullptr ? exception : "", skip, times});
}

// Returns a copy made under the lock, so callers can walk it while other threads go on logging.
std::vector<JniCall> Interposer::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Takes no lock itself: Calls() does, and std::mutex must not be locked twice by one thread.
std::vector<std::string> Interposer::Texts() const {
    std::vector<std::string> out;
    for (const auto &c : Calls()) out.push_back(c.text);
    return out;
}

std::vector<std::string> Interposer::Names() const {
    std::vector<std::string> out;
    for (const auto &c : Calls()) out.push_back(c.name);
    return out;
}

// Compares whole names, so counting NewObject leaves out NewObjectV.
int Interposer::Count(const std::string &name) const {
    int n = 0;
    for (const auto &c : Calls()) n += c.name == name;
    return n;
}

// Drops failure rules and substitutions along with the log; a test that still needs them must set
// them again.
void Interposer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    failures_.clear();
    substitutions_.clear();
}

}  // namespace morvant::test
