// Throwing, calling and constructing by name, against the real JVM and the
// fixture class CallFixture.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include <morvant/jnu.h>
#include "interposer.h"
#include "jvm.h"

namespace morvant::test {
namespace {

using Texts = std::vector<std::string>;

// Written with slashes, the form FindClass takes.
constexpr const char *Fixture = "org/tessaline/morvant/tests/fixtures/CallFixture";

class ThrowCallTest : public JvmTest {
  protected:
    // The text given comes back in the object's toString after "CallFixture ", which lets a test
    // tell which object a call reached.
    jobject NewFixture(const char *text) {
        jclass cls = env_->FindClass(Fixture);
        jmethodID init = env_->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
        jstring s = env_->NewStringUTF(text);
        jobject obj = env_->NewObject(cls, init, s);
        env_->DeleteLocalRef(s);
        env_->DeleteLocalRef(cls);
        return obj;
    }
};

jvalue Zero() {
    jvalue v;
    // Clears the whole union, whatever the size of its members, so that SameBytes can compare
    // every byte.
    std::memset(&v, 0, sizeof v);
    return v;
}

// Compares all bytes and not one member, so that a result written wider than its kind, or stray
// bytes beside it, makes the difference.
bool SameBytes(const jvalue &a, const jvalue &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The va_list form, reached through a va_list made here.
jvalue CallV(JNIEnv *env, jboolean *flag, jobject obj, const char *name, const char *sig, ...) {
    // The list starts behind sig, the last named parameter, and must be ended in this same
    // function once the call has returned.
    va_list args;
    va_start(args, sig);
    jvalue r = JNU_CallMethodByNameV(env, flag, obj, name, sig, args);
    va_end(args);
    return r;
}

// The three call-by-name forms behind one signature: static on the fixture
// class, or instance on obj.
enum class Form { Static, Instance, InstanceV };
const Form Forms[] = {Form::Static, Form::Instance, Form::InstanceV};

const char *FormName(Form f) {
    switch (f) {
        case Form::Static:
            return "JNU_CallStaticMethodByName";
        case Form::Instance:
            return "JNU_CallMethodByName";
        case Form::InstanceV:
            return "JNU_CallMethodByNameV";
    }
    // Reached by no value of Form; it gives the function a result on every path.
    return "";
}

// The argument is one jint, so the signatures used with it take "(I)" unless the lookup is meant
// to fail. The static form ignores obj and calls on the fixture class.
jvalue Call(Form form, JNIEnv *env, jboolean *flag, jobject obj, const char *name, const char *sig,
            jint n) {
    switch (form) {
        case Form::Static:
            return JNU_CallStaticMethodByName(env, flag, Fixture, name, sig, n);
        case Form::Instance:
            return JNU_CallMethodByName(env, flag, obj, name, sig, n);
        case Form::InstanceV:
            return CallV(env, flag, obj, name, sig, n);
    }
    return Zero();
}

// ---- Throwing -------------------------------------------------------------

struct Thrower {
    // JNICALL is part of the function's type, so the pointer has to carry it to match on every
    // platform.
    void(JNICALL *fn)(JNIEnv *, const char *);
    const char *className;
};

const Thrower Throwers[] = {
    {JNU_ThrowNullPointerException, "java/lang/NullPointerException"},
    {JNU_ThrowArrayIndexOutOfBoundsException, "java/lang/ArrayIndexOutOfBoundsException"},
    {JNU_ThrowOutOfMemoryError, "java/lang/OutOfMemoryError"},
    {JNU_ThrowIllegalArgumentException, "java/lang/IllegalArgumentException"},
    {JNU_ThrowIllegalAccessError, "java/lang/IllegalAccessError"},
    {JNU_ThrowIllegalAccessException, "java/lang/IllegalAccessException"},
    {JNU_ThrowInternalError, "java/lang/InternalError"},
    {JNU_ThrowNoSuchFieldException, "java/lang/NoSuchFieldException"},
    {JNU_ThrowNoSuchMethodException, "java/lang/NoSuchMethodException"},
    {JNU_ThrowClassNotFoundException, "java/lang/ClassNotFoundException"},
    {JNU_ThrowNumberFormatException, "java/lang/NumberFormatException"},
    {JNU_ThrowIOException, "java/io/IOException"},
    {JNU_ThrowNoSuchFieldError, "java/lang/NoSuchFieldError"},
    {JNU_ThrowNoSuchMethodError, "java/lang/NoSuchMethodError"},
    {JNU_ThrowStringIndexOutOfBoundsException, "java/lang/StringIndexOutOfBoundsException"},
    {JNU_ThrowInstantiationException, "java/lang/InstantiationException"},
};

// Each thrower looks its class up and throws, leaving the class reference in
// the caller's frame (no DeleteLocalRef), with or without a message.
TEST_F(ThrowCallTest, NamedThrowersRaiseTheirClassWithTheMessage) {
    for (const auto &t : Throwers) {
        SCOPED_TRACE(t.className);
        // The cast gives both entries of the list one type, which a bare nullptr would not.
        for (const char *msg : {"went wrong: 42", static_cast<const char *>(nullptr)}) {
            Interposer ip(env_);
            t.fn(ip.Env(), msg);
            // Exactly two calls are allowed, so a capacity request or a deletion added to the
            // throwers shows up here.
            EXPECT_EQ(
                ip.Texts(),
                (Texts{std::string("FindClass(\"") + t.className + "\")",
                       std::string("ThrowNew(ref, ") +
                           (msg != nullptr ? "\"" + std::string(msg) + "\"" : "null") + ")"}));
            Thrown e = TakeException(env_);
            EXPECT_EQ(e.className, t.className);
            // A null message has to arrive as no message at all, not as an empty one.
            EXPECT_EQ(e.hasMessage, msg != nullptr);
            if (msg != nullptr) {
                EXPECT_EQ(e.message, msg);
            }
        }
    }
}

// A class given by name, what is thrown and whether the message given
// reaches it: a Throwable class keeps its class and message; any other class
// (ThrowNew of one would end the JVM) gives IllegalArgumentException naming
// it; a missing class leaves the lookup's own error.
struct ThrowByNameCase {
    const char *className;
    // May differ from className: a request for java/lang/String ends in IllegalArgumentException.
    const char *thrown;
    const char *message;  // null: the message given
};

// Throwable itself is accepted, but an array of Throwable is not, nor are an interface and an
// array of int. For the class that does not exist, the message is the name as the lookup reports
// it.
const ThrowByNameCase ThrowByNameCases[] = {
    {"java/lang/IllegalStateException", "java/lang/IllegalStateException", nullptr},
    {"java/lang/Error", "java/lang/Error", nullptr},
    {"java/lang/Throwable", "java/lang/Throwable", nullptr},
    {"java/lang/String", "java/lang/IllegalArgumentException",
     "not a Throwable class: java/lang/String"},
    {"java/lang/Object", "java/lang/IllegalArgumentException",
     "not a Throwable class: java/lang/Object"},
    {"java/lang/Runnable", "java/lang/IllegalArgumentException",
     "not a Throwable class: java/lang/Runnable"},
    {"[Ljava/lang/Throwable;", "java/lang/IllegalArgumentException",
     "not a Throwable class: [Ljava/lang/Throwable;"},
    {"[I", "java/lang/IllegalArgumentException", "not a Throwable class: [I"},
    {"no/such/Thrown", "java/lang/NoClassDefFoundError", "no/such/Thrown"},
};

TEST_F(ThrowCallTest, ThrowByNameThrowsOnlyThrowablesAndLeavesTheLookupsExceptionWhenMissing) {
    for (const auto &c : ThrowByNameCases) {
        SCOPED_TRACE(c.className);
        for (const char *msg : {"went wrong", static_cast<const char *>(nullptr)}) {
            Interposer ip(env_);
            JNU_ThrowByName(ip.Env(), c.className, msg);
            Thrown e = TakeException(env_);
            EXPECT_EQ(e.className, c.thrown);
            // A message fixed by the case is expected for both values of msg, so the caller's text
            // must not replace it.
            if (c.message != nullptr) {
                EXPECT_EQ(e.message, c.message);
            } else {
                EXPECT_EQ(e.hasMessage, msg != nullptr);
                if (msg != nullptr) {
                    EXPECT_EQ(e.message, msg);
                }
            }
            const Texts names = ip.Names();
            EXPECT_EQ(names.front(), "FindClass");
            // A class that is not a Throwable still gives one ThrowNew, the one that raises
            // IllegalArgumentException. Only the failed lookup has none, since its own error is
            // already pending.
            EXPECT_EQ(std::count(names.begin(), names.end(), "ThrowNew"),
                      std::string(c.thrown) == "java/lang/NoClassDefFoundError" ? 0 : 1);
        }
    }
}

// ---- Calling by name ------------------------------------------------------

struct Kind {
    // The letter that stands behind ')' in the method's signature.
    char kind;
    jvalue expected;  // for L and [ only l != null is told apart
};

// Changes one member over eight zero bytes, so the expected value also says that the bytes beside
// that member are zero.
jvalue With(void (*set)(jvalue &)) {
    jvalue v = Zero();
    set(v);
    return v;
}

// The answers of the fixture's methods for the argument 1, such as 1 - 100 = -99 for I. The -1 of
// B is one byte of ones followed by zeros, so a result widened to an int would differ; C and S do
// the same for two bytes.
const Kind Kinds[] = {
    {'V', Zero()},
    {'Z', With([](jvalue &v) { v.z = JNI_TRUE; })},
    {'B', With([](jvalue &v) { v.b = -1; })},
    {'C', With([](jvalue &v) { v.c = 0xFFFF; })},
    {'S', With([](jvalue &v) { v.s = -1; })},
    {'I', With([](jvalue &v) { v.i = 1 - 100; })},
    {'J', With([](jvalue &v) { v.j = 0x123456789abcdef0LL + 1; })},
    {'F', With([](jvalue &v) { v.f = 2.5f; })},
    {'D', With([](jvalue &v) { v.d = -3.25; })},
    {'L', Zero()},
    {'[', Zero()},
};

// An s or i for static or instance, then the kind: "sI" or "iJ". A Java name cannot hold '[', so
// an array method is called "sA" or "iA".
std::string MethodName(Form form, char kind) {
    return std::string(form == Form::Static ? "s" : "i") + (kind == '[' ? 'A' : kind);
}

// Builds "(I)I" for I, "(I)Ljava/lang/String;" for L and "(I)[B" for an array.
std::string Signature(char kind) {
    std::string sig = "(I)";
    sig += kind;
    if (kind == 'L') sig += "java/lang/String;";
    if (kind == '[') sig += "B";
    return sig;
}

// Every return kind, in every form: only the member of the kind is written
// (the rest of the eight bytes stay zero), the flag says whether the method
// threw, and a null flag pointer changes nothing but skips ExceptionCheck.
TEST_F(ThrowCallTest, EachReturnKindFillsOnlyItsMemberAndReportsThrows) {
    jobject obj = NewFixture("object");
    jclass fixture = env_->FindClass(Fixture);
    jfieldID lastInt = env_->GetStaticFieldID(fixture, "lastInt", "I");
    for (Form form : Forms) {
        for (const Kind &k : Kinds) {
            const std::string name = MethodName(form, k.kind);
            const std::string sig = Signature(k.kind);
            SCOPED_TRACE(std::string(FormName(form)) + " " + name + sig);
            // Reset before each call, so that the 1 read back for a void method can come only from
            // that call.
            env_->SetStaticIntField(fixture, lastInt, 0);

            // Starts as the opposite of what is expected, so a flag that is never written fails
            // the test.
            jboolean flag = JNI_TRUE;
            jvalue r = Call(form, env_, &flag, obj, name.c_str(), sig.c_str(), 1);
            ASSERT_FALSE(env_->ExceptionCheck());
            EXPECT_EQ(flag, JNI_FALSE);
            if (k.kind == 'L') {
                ASSERT_NE(r.l, nullptr);
                // The instance text begins with the object's own, so it also proves that the call
                // reached obj and not just some method of the class.
                EXPECT_EQ(JavaString(env_, static_cast<jstring>(r.l)),
                          form == Form::Static ? "static 1" : "object 1");
            } else if (k.kind == '[') {
                ASSERT_NE(r.l, nullptr);
                jbyte bytes[3] = {};
                env_->GetByteArrayRegion(static_cast<jbyteArray>(r.l), 0, 3, bytes);
                EXPECT_EQ(env_->GetArrayLength(static_cast<jarray>(r.l)), 3);
                // The last byte carries the argument, which ties the array to this call.
                EXPECT_EQ(bytes[2], 1);
            } else {
                EXPECT_TRUE(SameBytes(r, k.expected))
                    << Hex(r) << " instead of " << Hex(k.expected);
            }
            if (k.kind == 'V') {
                EXPECT_EQ(env_->GetStaticIntField(fixture, lastInt), 1);
            }
            // The loops make many calls in one test, so the returned references are not left to
            // pile up.
            if (k.kind == 'L' || k.kind == '[') env_->DeleteLocalRef(r.l);

            // Same call with a null flag: same answer, no ExceptionCheck.
            if (k.kind != 'L' && k.kind != '[') {
                // Kinds that return a reference are left out, as a second call may answer with
                // another reference and the bytes would differ.
                Interposer ip(env_);
                jvalue again = Call(form, ip.Env(), nullptr, obj, name.c_str(), sig.c_str(), 1);
                EXPECT_TRUE(SameBytes(again, r));
                EXPECT_EQ(ip.Count("ExceptionCheck"), 0);
            }

            // The method throws: the member as the JNI call answered it (zero),
            // the method's exception pending, the class reference deleted.
            for (jboolean *f : {&flag, static_cast<jboolean *>(nullptr)}) {
                Interposer ip(env_);
                // Back to false, because this time the call has to set it to true.
                flag = JNI_FALSE;
                // A negative argument makes the fixture's method throw, with the number in the
                // message.
                jvalue thrown = Call(form, ip.Env(), f, obj, name.c_str(), sig.c_str(), -7);
                EXPECT_TRUE(SameBytes(thrown, Zero())) << Hex(thrown);
                if (f != nullptr) {
                    EXPECT_EQ(flag, JNI_TRUE);
                }
                // The check is made for the flag's sake alone: one with a flag, none without.
                EXPECT_EQ(ip.Count("ExceptionCheck"), f != nullptr ? 1 : 0);
                EXPECT_EQ(ip.Count("DeleteLocalRef"), 1);
                Thrown e = TakeException(env_);
                EXPECT_EQ(e.className, "java/lang/IllegalArgumentException");
                EXPECT_EQ(e.message, "n = -7");
            }
        }
    }
}

TEST_F(ThrowCallTest, SuccessfulStaticCallMakesExactlyTheseJniCalls) {
    Interposer ip(env_);
    jboolean flag = JNI_TRUE;
    jvalue r = JNU_CallStaticMethodByName(ip.Env(), &flag, Fixture, "sI", "(I)I", 1);
    EXPECT_EQ(r.i, -99);
    EXPECT_EQ(flag, JNI_FALSE);
    // The class reference is deleted before the check, and the flag is taken from that check at
    // the end. The order matters, so the whole list is compared.
    EXPECT_EQ(
        ip.Texts(),
        (Texts{"EnsureLocalCapacity(3)", std::string("FindClass(\"") + Fixture + "\")",
               "GetStaticMethodID(ref, \"sI\", \"(I)I\")", "CallStaticIntMethodV(ref, ref, ref)",
               "DeleteLocalRef(ref)", "ExceptionCheck()"}));
}

// A long argument passes through the va_list whole, to the void call; the
// result stays all zero.
TEST_F(ThrowCallTest, LongArgumentReachesAVoidMethod) {
    jclass fixture = env_->FindClass(Fixture);
    jfieldID lastLong = env_->GetStaticFieldID(fixture, "lastLong", "J");
    // The two halves differ and neither is zero, so a value cut to 32 bits or with its halves
    // swapped would be noticed.
    const jlong big = 0x7edcba9876543210LL;
    jboolean flag = JNI_TRUE;
    jvalue r = JNU_CallStaticMethodByName(env_, &flag, Fixture, "takeLong", "(J)V", big);
    EXPECT_TRUE(SameBytes(r, Zero()));
    EXPECT_EQ(flag, JNI_FALSE);
    EXPECT_EQ(env_->GetStaticLongField(fixture, lastLong), big);

    // The braces make the argument a jlong. A plain -1 would go through the variadic call as an
    // int, which cannot be read back as a long.
    r = JNU_CallStaticMethodByName(env_, &flag, Fixture, "takeLong", "(J)V", jlong{-1});
    EXPECT_TRUE(SameBytes(r, Zero()));
    EXPECT_EQ(flag, JNI_TRUE);
    EXPECT_EQ(TakeException(env_).message, "v = -1");
}

TEST_F(ThrowCallTest, ToStringThroughTheVariadicInstanceForm) {
    jobject obj = NewFixture("hello");
    jboolean flag = JNI_TRUE;
    // No arguments follow the signature, so the variadic list is empty here.
    jvalue r = JNU_CallMethodByName(env_, &flag, obj, "toString", "()Ljava/lang/String;");
    EXPECT_EQ(flag, JNI_FALSE);
    ASSERT_NE(r.l, nullptr);
    EXPECT_EQ(JavaString(env_, static_cast<jstring>(r.l)), "CallFixture hello");
}

TEST_F(ThrowCallTest, MissingClassEndsBeforeAnyMethodLookup) {
    Interposer ip(env_);
    jboolean flag = JNI_FALSE;
    jvalue r = JNU_CallStaticMethodByName(ip.Env(), &flag, "no/such/Callee", "sJ", "(I)J", 1);
    EXPECT_TRUE(SameBytes(r, Zero()));
    EXPECT_EQ(flag, JNI_TRUE);
    // No DeleteLocalRef in the list, since the failed lookup gave no reference to delete. The flag
    // still costs its one check, which is how it comes to be true.
    EXPECT_EQ(ip.Names(), (Texts{"EnsureLocalCapacity", "FindClass", "ExceptionCheck"}));
    EXPECT_EQ(TakeException(env_).className, "java/lang/NoClassDefFoundError");
}

// Names or signatures the class lacks, a J and a D kind among them (whose
// members must read zero too), and a signature without ')'.
TEST_F(ThrowCallTest, MissingMethodGivesAllZeroAndDeletesTheClassReference) {
    jobject obj = NewFixture("object");
    struct Case {
        const char *nameSuffix;  // after "s" / "i"
        const char *sig;
    };
    // With the static prefix the first case is "sJ" with "(J)J", while the fixture's sJ takes an
    // int, so the name alone must not be enough. The last one has no ')' behind which a return
    // kind could be read, so the lookup has to fail first.
    const Case cases[] = {{"J", "(J)J"}, {"D", "()D"}, {"Missing", "(I)I"}, {"I", "(I"}};
    for (Form form : Forms) {
        for (const Case &c : cases) {
            const std::string name = std::string(form == Form::Static ? "s" : "i") + c.nameSuffix;
            SCOPED_TRACE(std::string(FormName(form)) + " " + name + c.sig);
            jboolean flag = JNI_FALSE;
            for (jboolean *f : {static_cast<jboolean *>(nullptr), &flag}) {
                Interposer ip(env_);
                jvalue r = Call(form, ip.Env(), f, obj, name.c_str(), c.sig, 1);
                EXPECT_TRUE(SameBytes(r, Zero())) << Hex(r);
                const std::string lookup =
                    form == Form::Static ? "GetStaticMethodID" : "GetMethodID";
                const std::string getClass = form == Form::Static ? "FindClass" : "GetObjectClass";
                // The order is the same for each form; only the way to the class and the kind of
                // lookup differ.
                Texts expected = {"EnsureLocalCapacity", getClass, lookup, "DeleteLocalRef"};
                if (f != nullptr) expected.push_back("ExceptionCheck");
                EXPECT_EQ(ip.Names(), expected);
                // The fourth call must delete a real reference: the class was found, although the
                // method was not.
                EXPECT_EQ(ip.Texts()[3], "DeleteLocalRef(ref)");
                if (f != nullptr) {
                    EXPECT_EQ(*f, JNI_TRUE);
                }
                EXPECT_EQ(TakeException(env_).className, "java/lang/NoSuchMethodError");
            }
        }
    }
}

TEST_F(ThrowCallTest, RefusedCapacityEndsBeforeAnyLookup) {
    jobject obj = NewFixture("object");
    for (Form form : Forms) {
        SCOPED_TRACE(FormName(form));
        jboolean flag = JNI_FALSE;
        for (jboolean *f : {static_cast<jboolean *>(nullptr), &flag}) {
            Interposer ip(env_);
            ip.Fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
            jvalue r = Call(form, ip.Env(), f, obj, "sI", "(I)I", 1);
            EXPECT_TRUE(SameBytes(r, Zero()));
            // Nothing is looked up or deleted after the refusal; at most the check that fills the
            // flag follows.
            Texts expected = {"EnsureLocalCapacity(3)"};
            if (f != nullptr) expected.push_back("ExceptionCheck()");
            EXPECT_EQ(ip.Texts(), expected);
            if (f != nullptr) {
                EXPECT_EQ(*f, JNI_TRUE);
            }
            EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
        }
    }
}

// A return kind outside the table ends the process through FatalError (see
// FatalErrorTest for the real thing). Here the JVM is shown a signature it
// accepts, FatalError is made to return, and the function goes on as after
// the call: class reference deleted, result zero.
TEST_F(ThrowCallTest, IllegalReturnKindCallsFatalErrorWithTheFormsName) {
    jobject obj = NewFixture("object");
    for (Form form : Forms) {
        SCOPED_TRACE(FormName(form));
        Interposer ip(env_);
        // The library still reads 'x' as the return kind, while the JVM is asked for "(I)V" and
        // finds the method, so the failure comes from the kind and not from the lookup.
        ip.Substitute("(I)x", "(I)V");
        ip.Fail("FatalError");
        jboolean flag = JNI_TRUE;
        jvalue r = Call(form, ip.Env(), &flag, obj, form == Form::Static ? "sV" : "iV", "(I)x", 1);
        EXPECT_TRUE(SameBytes(r, Zero()));
        // FatalError raises no Java exception, so after its return the flag says that nothing was
        // thrown.
        EXPECT_EQ(flag, JNI_FALSE);
        // Both instance forms report the name of the va_list one.
        const std::string message = form == Form::Static
                                        ? "JNU_CallStaticMethodByName: illegal signature"
                                        : "JNU_CallMethodByNameV: illegal signature";
        Texts names = ip.Names();
        // Must hold before the list is cut at its fifth entry: capacity, class, method and
        // FatalError come first, then the two calls compared below.
        ASSERT_EQ(names.size(), 6u);
        EXPECT_EQ(ip.Texts()[3], "FatalError(\"" + message + "\")");
        EXPECT_EQ((Texts(names.begin() + 4, names.end())),
                  (Texts{"DeleteLocalRef", "ExceptionCheck"}));
    }
}

// ---- Constructing by name -------------------------------------------------

TEST_F(ThrowCallTest, NewObjectByNameConstructsWithTheArguments) {
    Interposer ip(env_);
    // Made through env_, so it is not part of the calls compared below.
    jstring text = env_->NewStringUTF("built");
    jobject obj = JNU_NewObjectByName(ip.Env(), Fixture, "(Ljava/lang/String;)V", text);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(ip.Texts(),
              (Texts{"EnsureLocalCapacity(2)", std::string("FindClass(\"") + Fixture + "\")",
                     "GetMethodID(ref, \"<init>\", \"(Ljava/lang/String;)V\")",
                     "NewObjectV(ref, ref, ref)", "DeleteLocalRef(ref)"}));
    // The new object comes back as a local reference of the caller's frame, and the class
    // reference is the one deleted.
    EXPECT_EQ(env_->GetObjectRefType(obj), JNILocalRefType);
    jvalue s = JNU_CallMethodByName(env_, nullptr, obj, "toString", "()Ljava/lang/String;");
    EXPECT_EQ(JavaString(env_, static_cast<jstring>(s.l)), "CallFixture built");
}

TEST_F(ThrowCallTest, NewObjectByNameFailures) {
    struct Case {
        const char *what;
        const char *className;
        const char *sig;
        const char *refuse;  // function made to fail, or null
        Texts texts;
        const char *exception;
    };
    const std::string find = std::string("FindClass(\"") + Fixture + "\")";
    // Unlike the call-by-name forms, this function reaches its DeleteLocalRef on failure too, with
    // null when no class was found. In the last case the constructor runs and throws, so
    // NewObjectV is in the list although the result is null.
    const Case cases[] = {
        {"missing class",
         "no/such/Built",
         "()V",
         nullptr,
         {"EnsureLocalCapacity(2)", "FindClass(\"no/such/Built\")", "DeleteLocalRef(null)"},
         "java/lang/NoClassDefFoundError"},
        {"missing constructor",
         Fixture,
         "([B)V",
         nullptr,
         {"EnsureLocalCapacity(2)", find, "GetMethodID(ref, \"<init>\", \"([B)V\")",
          "DeleteLocalRef(ref)"},
         "java/lang/NoSuchMethodError"},
        {"refused capacity",
         Fixture,
         "()V",
         "EnsureLocalCapacity",
         {"EnsureLocalCapacity(2)", "DeleteLocalRef(null)"},
         "java/lang/OutOfMemoryError"},
        {"throwing constructor",
         Fixture,
         "(Ljava/lang/String;)V",
         nullptr,
         {"EnsureLocalCapacity(2)", find, "GetMethodID(ref, \"<init>\", \"(Ljava/lang/String;)V\")",
          "NewObjectV(ref, ref, ref)", "DeleteLocalRef(ref)"},
         "java/lang/IllegalStateException"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Interposer ip(env_);
        // The exception plays two parts for a refused function: it is what the refusal raises and
        // what must still be pending at the end.
        if (c.refuse != nullptr) ip.Fail(c.refuse, c.exception);
        // Every case passes the same null string. It matters only to the throwing constructor,
        // which refuses it; the other cases end before a constructor runs.
        jobject obj =
            JNU_NewObjectByName(ip.Env(), c.className, c.sig, static_cast<jstring>(nullptr));
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(ip.Texts(), c.texts);
        EXPECT_EQ(TakeException(env_).className, c.exception);
    }
}

}  // namespace
}  // namespace morvant::test
