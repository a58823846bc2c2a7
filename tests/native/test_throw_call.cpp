// Throwing, calling and constructing by name, against the real JVM and the
// fixture class CallFixture.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "interposer.h"
#include <morvant/jnu.h>
#include "jvm.h"

namespace morvant::test {
namespace {

using Texts = std::vector<std::string>;

constexpr const char *kFixture = "org/tessaline/morvant/tests/fixtures/CallFixture";

class ThrowCallTest : public JvmTest {
protected:
    jobject new_fixture(const char *text) {
        jclass cls = env_->FindClass(kFixture);
        jmethodID init = env_->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
        jstring s = env_->NewStringUTF(text);
        jobject obj = env_->NewObject(cls, init, s);
        env_->DeleteLocalRef(s);
        env_->DeleteLocalRef(cls);
        return obj;
    }
};

jvalue zero() {
    jvalue v;
    std::memset(&v, 0, sizeof v);
    return v;
}

bool same_bytes(const jvalue &a, const jvalue &b) { return std::memcmp(&a, &b, sizeof a) == 0; }


// The va_list form, reached through a va_list made here.
jvalue call_v(JNIEnv *env, jboolean *flag, jobject obj, const char *name, const char *sig, ...) {
    va_list args;
    va_start(args, sig);
    jvalue r = JNU_CallMethodByNameV(env, flag, obj, name, sig, args);
    va_end(args);
    return r;
}

// The three call-by-name forms behind one signature: static on the fixture
// class, or instance on obj.
enum class Form { Static, Instance, InstanceV };
const Form kForms[] = {Form::Static, Form::Instance, Form::InstanceV};

const char *form_name(Form f) {
    switch (f) {
        case Form::Static: return "JNU_CallStaticMethodByName";
        case Form::Instance: return "JNU_CallMethodByName";
        case Form::InstanceV: return "JNU_CallMethodByNameV";
    }
    return "";
}

jvalue call(Form form, JNIEnv *env, jboolean *flag, jobject obj, const char *name,
            const char *sig, jint n) {
    switch (form) {
        case Form::Static: return JNU_CallStaticMethodByName(env, flag, kFixture, name, sig, n);
        case Form::Instance: return JNU_CallMethodByName(env, flag, obj, name, sig, n);
        case Form::InstanceV: return call_v(env, flag, obj, name, sig, n);
    }
    return zero();
}

// ---- Throwing -------------------------------------------------------------

struct Thrower {
    void(JNICALL *fn)(JNIEnv *, const char *);
    const char *class_name;
};

const Thrower kThrowers[] = {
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
    for (const auto &t : kThrowers) {
        SCOPED_TRACE(t.class_name);
        for (const char *msg : {"went wrong: 42", static_cast<const char *>(nullptr)}) {
            Interposer ip(env_);
            t.fn(ip.env(), msg);
            EXPECT_EQ(ip.texts(), (Texts{std::string("FindClass(\"") + t.class_name + "\")",
                                         std::string("ThrowNew(ref, ") +
                                             (msg != nullptr ? "\"" + std::string(msg) + "\"" : "null") +
                                             ")"}));
            Thrown e = take_exception(env_);
            EXPECT_EQ(e.class_name, t.class_name);
            EXPECT_EQ(e.has_message, msg != nullptr);
            if (msg != nullptr) {
                EXPECT_EQ(e.message, msg);
            }
        }
    }
}

TEST_F(ThrowCallTest, ThrowByNameRaisesAnyClassAndLeavesTheLookupsExceptionWhenItIsMissing) {
    {
        Interposer ip(env_);
        JNU_ThrowByName(ip.env(), "java/lang/IllegalStateException", nullptr);
        EXPECT_EQ(ip.names(), (Texts{"FindClass", "ThrowNew"}));
        Thrown e = take_exception(env_);
        EXPECT_EQ(e.class_name, "java/lang/IllegalStateException");
        EXPECT_FALSE(e.has_message);
    }
    {
        Interposer ip(env_);
        JNU_ThrowByName(ip.env(), "no/such/Thrown", "lost");
        EXPECT_EQ(ip.texts(), (Texts{"FindClass(\"no/such/Thrown\")"}));
        Thrown e = take_exception(env_);
        EXPECT_EQ(e.class_name, "java/lang/NoClassDefFoundError");
        EXPECT_NE(e.message, "lost");
    }
}

// ---- Calling by name ------------------------------------------------------

struct Kind {
    char kind;
    jvalue expected;  // for L and [ only l != null is told apart
};

jvalue with(void (*set)(jvalue &)) {
    jvalue v = zero();
    set(v);
    return v;
}

const Kind kKinds[] = {
    {'V', zero()},
    {'Z', with([](jvalue &v) { v.z = JNI_TRUE; })},
    {'B', with([](jvalue &v) { v.b = -1; })},
    {'C', with([](jvalue &v) { v.c = 0xFFFF; })},
    {'S', with([](jvalue &v) { v.s = -1; })},
    {'I', with([](jvalue &v) { v.i = 1 - 100; })},
    {'J', with([](jvalue &v) { v.j = 0x123456789abcdef0LL + 1; })},
    {'F', with([](jvalue &v) { v.f = 2.5f; })},
    {'D', with([](jvalue &v) { v.d = -3.25; })},
    {'L', zero()},
    {'[', zero()},
};

std::string method_name(Form form, char kind) {
    return std::string(form == Form::Static ? "s" : "i") + (kind == '[' ? 'A' : kind);
}

std::string signature(char kind) {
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
    jobject obj = new_fixture("object");
    jclass fixture = env_->FindClass(kFixture);
    jfieldID last_int = env_->GetStaticFieldID(fixture, "lastInt", "I");
    for (Form form : kForms) {
        for (const Kind &k : kKinds) {
            const std::string name = method_name(form, k.kind);
            const std::string sig = signature(k.kind);
            SCOPED_TRACE(std::string(form_name(form)) + " " + name + sig);
            env_->SetStaticIntField(fixture, last_int, 0);

            jboolean flag = JNI_TRUE;
            jvalue r = call(form, env_, &flag, obj, name.c_str(), sig.c_str(), 1);
            ASSERT_FALSE(env_->ExceptionCheck());
            EXPECT_EQ(flag, JNI_FALSE);
            if (k.kind == 'L') {
                ASSERT_NE(r.l, nullptr);
                EXPECT_EQ(java_string(env_, static_cast<jstring>(r.l)),
                          form == Form::Static ? "static 1" : "object 1");
            } else if (k.kind == '[') {
                ASSERT_NE(r.l, nullptr);
                jbyte bytes[3] = {};
                env_->GetByteArrayRegion(static_cast<jbyteArray>(r.l), 0, 3, bytes);
                EXPECT_EQ(env_->GetArrayLength(static_cast<jarray>(r.l)), 3);
                EXPECT_EQ(bytes[2], 1);
            } else {
                EXPECT_TRUE(same_bytes(r, k.expected))
                    << hex(r) << " instead of " << hex(k.expected);
            }
            if (k.kind == 'V') {
                EXPECT_EQ(env_->GetStaticIntField(fixture, last_int), 1);
            }
            if (k.kind == 'L' || k.kind == '[') env_->DeleteLocalRef(r.l);

            // Same call with a null flag: same answer, no ExceptionCheck.
            if (k.kind != 'L' && k.kind != '[') {
                Interposer ip(env_);
                jvalue again = call(form, ip.env(), nullptr, obj, name.c_str(), sig.c_str(), 1);
                EXPECT_TRUE(same_bytes(again, r));
                EXPECT_EQ(ip.count("ExceptionCheck"), 0);
            }

            // The method throws: the member as the JNI call answered it (zero),
            // the method's exception pending, the class reference deleted.
            for (jboolean *f : {&flag, static_cast<jboolean *>(nullptr)}) {
                Interposer ip(env_);
                flag = JNI_FALSE;
                jvalue thrown = call(form, ip.env(), f, obj, name.c_str(), sig.c_str(), -7);
                EXPECT_TRUE(same_bytes(thrown, zero())) << hex(thrown);
                if (f != nullptr) {
                    EXPECT_EQ(flag, JNI_TRUE);
                }
                EXPECT_EQ(ip.count("ExceptionCheck"), f != nullptr ? 1 : 0);
                EXPECT_EQ(ip.count("DeleteLocalRef"), 1);
                Thrown e = take_exception(env_);
                EXPECT_EQ(e.class_name, "java/lang/IllegalArgumentException");
                EXPECT_EQ(e.message, "n = -7");
            }
        }
    }
}

TEST_F(ThrowCallTest, SuccessfulStaticCallMakesExactlyTheseJniCalls) {
    Interposer ip(env_);
    jboolean flag = JNI_TRUE;
    jvalue r = JNU_CallStaticMethodByName(ip.env(), &flag, kFixture, "sI", "(I)I", 1);
    EXPECT_EQ(r.i, -99);
    EXPECT_EQ(flag, JNI_FALSE);
    EXPECT_EQ(ip.texts(), (Texts{"EnsureLocalCapacity(3)",
                                 std::string("FindClass(\"") + kFixture + "\")",
                                 "GetStaticMethodID(ref, \"sI\", \"(I)I\")",
                                 "CallStaticIntMethodV(ref, ref, ref)", "DeleteLocalRef(ref)",
                                 "ExceptionCheck()"}));
}

// A long argument passes through the va_list whole, to the void call; the
// result stays all zero.
TEST_F(ThrowCallTest, LongArgumentReachesAVoidMethod) {
    jclass fixture = env_->FindClass(kFixture);
    jfieldID last_long = env_->GetStaticFieldID(fixture, "lastLong", "J");
    const jlong big = 0x7edcba9876543210LL;
    jboolean flag = JNI_TRUE;
    jvalue r = JNU_CallStaticMethodByName(env_, &flag, kFixture, "takeLong", "(J)V", big);
    EXPECT_TRUE(same_bytes(r, zero()));
    EXPECT_EQ(flag, JNI_FALSE);
    EXPECT_EQ(env_->GetStaticLongField(fixture, last_long), big);

    r = JNU_CallStaticMethodByName(env_, &flag, kFixture, "takeLong", "(J)V", jlong{-1});
    EXPECT_TRUE(same_bytes(r, zero()));
    EXPECT_EQ(flag, JNI_TRUE);
    EXPECT_EQ(take_exception(env_).message, "v = -1");
}

TEST_F(ThrowCallTest, ToStringThroughTheVariadicInstanceForm) {
    jobject obj = new_fixture("hello");
    jboolean flag = JNI_TRUE;
    jvalue r = JNU_CallMethodByName(env_, &flag, obj, "toString", "()Ljava/lang/String;");
    EXPECT_EQ(flag, JNI_FALSE);
    ASSERT_NE(r.l, nullptr);
    EXPECT_EQ(java_string(env_, static_cast<jstring>(r.l)), "CallFixture hello");
}

TEST_F(ThrowCallTest, MissingClassEndsBeforeAnyMethodLookup) {
    Interposer ip(env_);
    jboolean flag = JNI_FALSE;
    jvalue r = JNU_CallStaticMethodByName(ip.env(), &flag, "no/such/Callee", "sJ", "(I)J", 1);
    EXPECT_TRUE(same_bytes(r, zero()));
    EXPECT_EQ(flag, JNI_TRUE);
    EXPECT_EQ(ip.names(), (Texts{"EnsureLocalCapacity", "FindClass", "ExceptionCheck"}));
    EXPECT_EQ(take_exception(env_).class_name, "java/lang/NoClassDefFoundError");
}

// Names or signatures the class lacks, a J and a D kind among them (whose
// members must read zero too), and a signature without ')'.
TEST_F(ThrowCallTest, MissingMethodGivesAllZeroAndDeletesTheClassReference) {
    jobject obj = new_fixture("object");
    struct Case {
        const char *name_suffix;  // after "s" / "i"
        const char *sig;
    };
    const Case cases[] = {{"J", "(J)J"}, {"D", "()D"}, {"Missing", "(I)I"}, {"I", "(I"}};
    for (Form form : kForms) {
        for (const Case &c : cases) {
            const std::string name = std::string(form == Form::Static ? "s" : "i") + c.name_suffix;
            SCOPED_TRACE(std::string(form_name(form)) + " " + name + c.sig);
            jboolean flag = JNI_FALSE;
            for (jboolean *f : {static_cast<jboolean *>(nullptr), &flag}) {
                Interposer ip(env_);
                jvalue r = call(form, ip.env(), f, obj, name.c_str(), c.sig, 1);
                EXPECT_TRUE(same_bytes(r, zero())) << hex(r);
                const std::string lookup =
                    form == Form::Static ? "GetStaticMethodID" : "GetMethodID";
                const std::string get_class = form == Form::Static ? "FindClass" : "GetObjectClass";
                Texts expected = {"EnsureLocalCapacity", get_class, lookup, "DeleteLocalRef"};
                if (f != nullptr) expected.push_back("ExceptionCheck");
                EXPECT_EQ(ip.names(), expected);
                EXPECT_EQ(ip.texts()[3], "DeleteLocalRef(ref)");
                if (f != nullptr) {
                    EXPECT_EQ(*f, JNI_TRUE);
                }
                EXPECT_EQ(take_exception(env_).class_name, "java/lang/NoSuchMethodError");
            }
        }
    }
}

TEST_F(ThrowCallTest, RefusedCapacityEndsBeforeAnyLookup) {
    jobject obj = new_fixture("object");
    for (Form form : kForms) {
        SCOPED_TRACE(form_name(form));
        jboolean flag = JNI_FALSE;
        for (jboolean *f : {static_cast<jboolean *>(nullptr), &flag}) {
            Interposer ip(env_);
            ip.fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
            jvalue r = call(form, ip.env(), f, obj, "sI", "(I)I", 1);
            EXPECT_TRUE(same_bytes(r, zero()));
            Texts expected = {"EnsureLocalCapacity(3)"};
            if (f != nullptr) expected.push_back("ExceptionCheck()");
            EXPECT_EQ(ip.texts(), expected);
            if (f != nullptr) {
                EXPECT_EQ(*f, JNI_TRUE);
            }
            EXPECT_EQ(take_exception(env_).class_name, "java/lang/OutOfMemoryError");
        }
    }
}

// A return kind outside the table ends the process through FatalError (see
// FatalErrorTest for the real thing). Here the JVM is shown a signature it
// accepts, FatalError is made to return, and the function goes on as after
// the call: class reference deleted, result zero.
TEST_F(ThrowCallTest, IllegalReturnKindCallsFatalErrorWithTheFormsName) {
    jobject obj = new_fixture("object");
    for (Form form : kForms) {
        SCOPED_TRACE(form_name(form));
        Interposer ip(env_);
        ip.substitute("(I)x", "(I)V");
        ip.fail("FatalError");
        jboolean flag = JNI_TRUE;
        jvalue r = call(form, ip.env(), &flag, obj, form == Form::Static ? "sV" : "iV", "(I)x", 1);
        EXPECT_TRUE(same_bytes(r, zero()));
        EXPECT_EQ(flag, JNI_FALSE);
        const std::string message = form == Form::Static
                                        ? "JNU_CallStaticMethodByName: illegal signature"
                                        : "JNU_CallMethodByNameV: illegal signature";
        Texts names = ip.names();
        ASSERT_EQ(names.size(), 6u);
        EXPECT_EQ(ip.texts()[3], "FatalError(\"" + message + "\")");
        EXPECT_EQ((Texts(names.begin() + 4, names.end())), (Texts{"DeleteLocalRef", "ExceptionCheck"}));
    }
}

// ---- Constructing by name -------------------------------------------------

TEST_F(ThrowCallTest, NewObjectByNameConstructsWithTheArguments) {
    Interposer ip(env_);
    jstring text = env_->NewStringUTF("built");
    jobject obj = JNU_NewObjectByName(ip.env(), kFixture, "(Ljava/lang/String;)V", text);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(ip.texts(), (Texts{"EnsureLocalCapacity(2)",
                                 std::string("FindClass(\"") + kFixture + "\")",
                                 "GetMethodID(ref, \"<init>\", \"(Ljava/lang/String;)V\")",
                                 "NewObjectV(ref, ref, ref)", "DeleteLocalRef(ref)"}));
    EXPECT_EQ(env_->GetObjectRefType(obj), JNILocalRefType);
    jvalue s = JNU_CallMethodByName(env_, nullptr, obj, "toString", "()Ljava/lang/String;");
    EXPECT_EQ(java_string(env_, static_cast<jstring>(s.l)), "CallFixture built");
}

TEST_F(ThrowCallTest, NewObjectByNameFailures) {
    struct Case {
        const char *what;
        const char *class_name;
        const char *sig;
        const char *refuse;  // function made to fail, or null
        Texts texts;
        const char *exception;
    };
    const std::string find = std::string("FindClass(\"") + kFixture + "\")";
    const Case cases[] = {
        {"missing class", "no/such/Built", "()V", nullptr,
         {"EnsureLocalCapacity(2)", "FindClass(\"no/such/Built\")", "DeleteLocalRef(null)"},
         "java/lang/NoClassDefFoundError"},
        {"missing constructor", kFixture, "([B)V", nullptr,
         {"EnsureLocalCapacity(2)", find, "GetMethodID(ref, \"<init>\", \"([B)V\")",
          "DeleteLocalRef(ref)"},
         "java/lang/NoSuchMethodError"},
        {"refused capacity", kFixture, "()V", "EnsureLocalCapacity",
         {"EnsureLocalCapacity(2)", "DeleteLocalRef(null)"}, "java/lang/OutOfMemoryError"},
        {"throwing constructor", kFixture, "(Ljava/lang/String;)V", nullptr,
         {"EnsureLocalCapacity(2)", find,
          "GetMethodID(ref, \"<init>\", \"(Ljava/lang/String;)V\")", "NewObjectV(ref, ref, ref)",
          "DeleteLocalRef(ref)"},
         "java/lang/IllegalStateException"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Interposer ip(env_);
        if (c.refuse != nullptr) ip.fail(c.refuse, c.exception);
        jobject obj = JNU_NewObjectByName(ip.env(), c.class_name, c.sig, static_cast<jstring>(nullptr));
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(ip.texts(), c.texts);
        EXPECT_EQ(take_exception(env_).class_name, c.exception);
    }
}

}  // namespace
}  // namespace morvant::test
