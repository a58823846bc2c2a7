// Field access by name, against the real JVM and the fixture class
// FieldFixture (instance field "x", static field "sx").
#include <climits>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include <morvant/jnu.h>
#include "interposer.h"
#include "jvm.h"

namespace morvant::test {
namespace {

using Texts = std::vector<std::string>;

// Written with slashes, as FindClass takes it. The static forms look the class up by this name,
// while the instance forms get it from the object.
constexpr const char *Fixture = "org/tessaline/morvant/tests/fixtures/FieldFixture";

// The value a set passes, in the type the caller's default argument
// promotions give it.
using Arg = std::variant<int, jlong, double, jobject>;

enum class Form { Instance, Static };
// Lets a test run the same cases over both families of functions.
const Form Forms[] = {Form::Instance, Form::Static};

const char *FormName(Form f) {
    return f == Form::Instance ? "instance" : "static";
}

// The fixture's static fields have the instance field's name with an "s" in front: "j" gives "sj",
// and the short field "s" gives "ss".
std::string FieldOf(Form f, const char *name) {
    return f == Form::Instance ? name : std::string("s") + name;
}

// The static form ignores obj. The name is held in a local string so that the pointer from c_str()
// stays valid through the call.
jvalue Get(Form f, JNIEnv *env, jboolean *flag, jobject obj, const char *name, const char *sig) {
    const std::string field = FieldOf(f, name);
    return f == Form::Instance ? JNU_GetFieldByName(env, flag, obj, field.c_str(), sig)
                               : JNU_GetStaticFieldByName(env, flag, Fixture, field.c_str(), sig);
}

void Set(Form f, JNIEnv *env, jboolean *flag, jobject obj, const char *name, const char *sig,
         const Arg &arg) {
    const std::string field = FieldOf(f, name);
    // The visit makes a separate call for each type Arg can hold, so the variadic function
    // receives a real int, jlong, double or jobject and not the variant. The type held must suit
    // the signature: "F" and "D" need a double, "J" a jlong.
    std::visit(
        [&](auto value) {
            if (f == Form::Instance)
                JNU_SetFieldByName(env, flag, obj, field.c_str(), sig, value);
            else
                JNU_SetStaticFieldByName(env, flag, Fixture, field.c_str(), sig, value);
        },
        arg);
}

jvalue Zero() {
    jvalue v;
    // Clears the bytes of the whole union. Initialising it through one narrow member would not
    // promise anything about the rest, and the tests compare all of it.
    std::memset(&v, 0, sizeof v);
    return v;
}

// A jvalue with only the one member written, all other bytes zero.
template <typename T>
jvalue Only(T jvalue::*member, T value) {
    // T is deduced from the member and from the value, so the two types must agree exactly. That
    // is why callers write jbyte{-1} and not -1.
    jvalue v = Zero();
    v.*member = value;
    return v;
}

// The int of four bytes that start with value's own and end in zeros: what a jvalue's int member
// reads after only a narrower member was written.
template <typename T>
jint IntOfBytes(T value) {
    unsigned char bytes[sizeof(jint)] = {};
    std::memcpy(bytes, &value, sizeof value);
    jint i;
    std::memcpy(&i, bytes, sizeof i);
    return i;
}

// The calls of a successful access: class, field ID, the one accessor, the
// class reference deleted, the flag.
void ExpectSteps(const Interposer &ip, Form f, const char *name, const char *sig,
                 const std::string &accessor) {
    const std::string field = FieldOf(f, name);
    const Texts texts = ip.Texts();
    // An assertion, because the lines below index up to 5. The count holds only if ip has recorded
    // this one access and a flag was passed, since without a flag there is no ExceptionCheck.
    ASSERT_EQ(texts.size(), 6u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "EnsureLocalCapacity(3)");
    EXPECT_EQ(texts[1], f == Form::Instance ? "GetObjectClass(ref)"
                                            : std::string("FindClass(\"") + Fixture + "\")");
    // For the static long field this is GetStaticFieldID(ref, "sj", "J"). References are recorded
    // as "ref", so the text does not depend on handle values.
    EXPECT_EQ(texts[2], std::string(f == Form::Instance ? "GetFieldID" : "GetStaticFieldID") +
                            "(ref, \"" + field + "\", \"" + sig + "\")");
    // Compared by name alone, so one helper serves gets and sets of any value.
    EXPECT_EQ(ip.Names()[3], accessor);
    EXPECT_EQ(texts[4], "DeleteLocalRef(ref)");
    EXPECT_EQ(texts[5], "ExceptionCheck()");
}

// "Get", Static and "Long" give GetStaticLongField; for an instance the middle part is empty.
std::string Accessor(Form f, const char *verb, const char *kind) {
    return std::string(verb) + (f == Form::Static ? "Static" : "") + kind + "Field";
}

class FieldTest : public JvmTest {
  protected:
    // Returns a local reference to a newly constructed object. The class reference is dropped
    // here, so the caller has just the one.
    jobject NewFixture() {
        jclass cls = env_->FindClass(Fixture);
        jobject obj = env_->NewObject(cls, env_->GetMethodID(cls, "<init>", "()V"));
        env_->DeleteLocalRef(cls);
        return obj;
    }
};

// Ties a field of the fixture to its signature and to the word its JNI accessor uses: "z" has
// signature "Z" and is read by GetBooleanField.
struct PrimitiveKind {
    const char *name;  // field name, and the accessor's kind
    const char *sig;
    const char *kind;
};

// ---- Gets -------------------------------------------------------------------

TEST_F(FieldTest, GetFillsOnlyTheMemberOfTheTypeAtItsOwnWidth) {
    struct Case {
        PrimitiveKind field;
        jvalue expected;  // the fixture's starting value
    };
    const Case cases[] = {
        {{"z", "Z", "Boolean"}, Only(&jvalue::z, jboolean{JNI_TRUE})},
        {{"b", "B", "Byte"}, Only(&jvalue::b, jbyte{-1})},
        {{"c", "C", "Char"}, Only(&jvalue::c, jchar{0xFFFF})},
        {{"s", "S", "Short"}, Only(&jvalue::s, jshort{-2})},
        {{"i", "I", "Int"}, Only(&jvalue::i, jint{-5})},
        {{"j", "J", "Long"}, Only(&jvalue::j, jlong{0x123456789abcdef0})},
        {{"f", "F", "Float"}, Only(&jvalue::f, 1.5f)},
        {{"d", "D", "Double"}, Only(&jvalue::d, -0.1)},
    };
    jobject obj = NewFixture();
    for (Form form : Forms) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(FormName(form)) + " " + c.field.sig);
            Interposer ip(env_);
            jboolean flag = JNI_TRUE;
            const jvalue r = Get(form, ip.Env(), &flag, obj, c.field.name, c.field.sig);
            EXPECT_EQ(Hex(r), Hex(c.expected));
            EXPECT_EQ(flag, JNI_FALSE);
            ExpectSteps(ip, form, c.field.name, c.field.sig, Accessor(form, "Get", c.field.kind));
        }
    }
    // No widening: the int member holds the narrow member's bytes and zeros, in the machine's
    // order (255 for byte -1 on a little-endian machine, 0xFF000000 on a big-endian one).
    EXPECT_EQ(Get(Form::Instance, env_, nullptr, obj, "b", "B").i, IntOfBytes(jbyte{-1}));
    EXPECT_EQ(Get(Form::Instance, env_, nullptr, obj, "c", "C").i, IntOfBytes(jchar{0xFFFF}));
    EXPECT_EQ(Get(Form::Static, env_, nullptr, obj, "s", "S").i, IntOfBytes(jshort{-2}));
}

TEST_F(FieldTest, ReferenceFieldsGiveNewLocalReferences) {
    jobject obj = NewFixture();
    // Used only to fetch the array directly below, as a check on what the function under test
    // returned.
    jclass cls = env_->GetObjectClass(obj);
    for (Form form : Forms) {
        SCOPED_TRACE(FormName(form));
        Interposer ip(env_);
        jboolean flag = JNI_TRUE;
        jvalue text = Get(form, ip.Env(), &flag, obj, "l", "Ljava/lang/String;");
        ExpectSteps(ip, form, "l", "Ljava/lang/String;", Accessor(form, "Get", "Object"));
        ASSERT_NE(text.l, nullptr);
        // The reference belongs to the caller. The one DeleteLocalRef in the recorded steps is for
        // the class.
        EXPECT_EQ(env_->GetObjectRefType(text.l), JNILocalRefType);
        EXPECT_EQ(JavaString(env_, static_cast<jstring>(text.l)), "text");

        // ExpectSteps wants exactly six calls, so those of the string access have to go first.
        ip.Clear();
        // An array signature starts with "[" and not "L", yet it must lead to the same Object
        // accessor.
        jvalue array = Get(form, ip.Env(), &flag, obj, "a", "[I");
        EXPECT_EQ(flag, JNI_FALSE);
        ExpectSteps(ip, form, "a", "[I", Accessor(form, "Get", "Object"));
        ASSERT_NE(array.l, nullptr);
        EXPECT_EQ(env_->GetObjectRefType(array.l), JNILocalRefType);
        jobject direct =
            form == Form::Instance
                ? env_->GetObjectField(obj, env_->GetFieldID(cls, "a", "[I"))
                : env_->GetStaticObjectField(cls, env_->GetStaticFieldID(cls, "sa", "[I"));
        // Two local references to one object may have different handle values, so they are
        // compared with IsSameObject and not with ==.
        EXPECT_TRUE(env_->IsSameObject(array.l, direct));
    }
}

TEST_F(FieldTest, InstanceFormsFindFieldsOfTheSuperclass) {
    // The lookup starts from the object's own class, and GetFieldID also searches superclasses, so
    // "inherited" is found without naming the class that declares it.
    jobject obj = NewFixture();
    jboolean flag = JNI_TRUE;
    EXPECT_EQ(Hex(JNU_GetFieldByName(env_, &flag, obj, "inherited", "I")),
              Hex(Only(&jvalue::i, 42)));
    EXPECT_EQ(flag, JNI_FALSE);
    JNU_SetFieldByName(env_, &flag, obj, "inherited", "I", 7);
    EXPECT_EQ(flag, JNI_FALSE);
    EXPECT_EQ(JNU_GetFieldByName(env_, nullptr, obj, "inherited", "I").i, 7);
}

// ---- Sets -------------------------------------------------------------------

TEST_F(FieldTest, SetTakesThePromotedArgumentAndStoresItAtTheFieldsWidth) {
    struct Case {
        PrimitiveKind field;
        Arg value;
        jvalue stored;  // what a get reads afterwards
    };
    // The int 0x17F keeps its low byte 0x7F, which is 127; 0x10041 keeps 0x41, 'A'; 0x18000 keeps
    // 0x8000, which is -32768 as a short. The long is 0x8000000100000002 in memory terms, with
    // both halves in use, so a cut to 32 bits would show. -1e300 is outside the range of a float,
    // so a double narrowed on the way would show too.
    const Case cases[] = {
        {{"z", "Z", "Boolean"}, 0, Only(&jvalue::z, jboolean{JNI_FALSE})},
        {{"z", "Z", "Boolean"}, 1, Only(&jvalue::z, jboolean{JNI_TRUE})},
        // Narrow kinds keep the int's low bits.
        {{"b", "B", "Byte"}, 0x17F, Only(&jvalue::b, jbyte{127})},
        {{"b", "B", "Byte"}, -128, Only(&jvalue::b, jbyte{-128})},
        {{"c", "C", "Char"}, 0x10041, Only(&jvalue::c, jchar{'A'})},
        {{"s", "S", "Short"}, 0x18000, Only(&jvalue::s, jshort{-32768})},
        {{"i", "I", "Int"}, INT_MIN, Only(&jvalue::i, jint{INT_MIN})},
        {{"j", "J", "Long"},
         jlong{-0x7ffffffefffffffe},
         Only(&jvalue::j, jlong{-0x7ffffffefffffffe})},
        // A float argument travels as a double.
        {{"f", "F", "Float"}, double{0.1f}, Only(&jvalue::f, 0.1f)},
        {{"f", "F", "Float"}, 1e-3, Only(&jvalue::f, static_cast<jfloat>(1e-3))},
        {{"d", "D", "Double"}, -1e300, Only(&jvalue::d, -1e300)},
    };
    jobject obj = NewFixture();
    for (Form form : Forms) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(FormName(form)) + " " + c.field.sig + " " + Hex(c.stored));
            Interposer ip(env_);
            jboolean flag = JNI_TRUE;
            // The boolean cases run 0 before 1. The fixture starts at true, so each of the two
            // really changes the field.
            Set(form, ip.Env(), &flag, obj, c.field.name, c.field.sig, c.value);
            EXPECT_EQ(flag, JNI_FALSE);
            ExpectSteps(ip, form, c.field.name, c.field.sig, Accessor(form, "Set", c.field.kind));
            // Read back through env_ and not the interposer. The whole union is compared again, so
            // the check covers the stored width as well as the value.
            EXPECT_EQ(Hex(Get(form, env_, nullptr, obj, c.field.name, c.field.sig)), Hex(c.stored));
        }
    }
}

TEST_F(FieldTest, SetStoresReferencesAndNull) {
    jobject obj = NewFixture();
    jstring text = env_->NewStringUTF("new text");
    jintArray array = env_->NewIntArray(2);
    for (Form form : Forms) {
        SCOPED_TRACE(FormName(form));
        Interposer ip(env_);
        jboolean flag = JNI_TRUE;
        // A jstring converts to the jobject member of Arg, so strings, arrays and null all travel
        // as one pointer type.
        Set(form, ip.Env(), &flag, obj, "l", "Ljava/lang/String;", text);
        EXPECT_EQ(flag, JNI_FALSE);
        ExpectSteps(ip, form, "l", "Ljava/lang/String;", Accessor(form, "Set", "Object"));
        EXPECT_TRUE(
            env_->IsSameObject(Get(form, env_, nullptr, obj, "l", "Ljava/lang/String;").l, text));
        // From here on no flag is passed, which shows that a set works without one.
        Set(form, ip.Env(), nullptr, obj, "a", "[I", array);
        EXPECT_TRUE(env_->IsSameObject(Get(form, env_, nullptr, obj, "a", "[I").l, array));
        // The null is typed as jobject so that a pointer goes through the variadic call. A plain 0
        // would select the int member of Arg.
        Set(form, ip.Env(), nullptr, obj, "l", "Ljava/lang/String;", jobject{nullptr});
        EXPECT_EQ(Get(form, env_, nullptr, obj, "l", "Ljava/lang/String;").l, nullptr);
    }
}

// ---- Failures ---------------------------------------------------------------

TEST_F(FieldTest, FailuresReturnZeroAndRaiseTheFlagWithTheExceptionPending) {
    enum class Op { Get, Set };
    // One failing access and what must be seen of it. A get ignores value, and the instance forms
    // ignore className.
    struct Case {
        const char *what;
        Form form;
        Op op;
        const char *name;  // field name before the form's prefix
        const char *sig;
        Arg value;
        const char *className;  // static forms
        const char *refuse;     // function made to fail, or null
        Texts texts;            // the calls made, the flag's ExceptionCheck aside
        const char *exception;
    };
    // The lookup of the fixture class, shared by the static cases that get as far as finding it.
    const std::string find = std::string("FindClass(\"") + Fixture + "\")";
    // The expected calls show how far each access gets. Refused capacity ends it at once, and a
    // missing class leaves no reference to delete. A missing field still has the class reference
    // deleted. Asking for the int field "i" as "J" counts as missing, since the JVM matches name
    // and signature together.
    const Case cases[] = {
        {"missing field, instance get",
         Form::Instance,
         Op::Get,
         "missing",
         "J",
         0,
         Fixture,
         nullptr,
         {"EnsureLocalCapacity(3)", "GetObjectClass(ref)", "GetFieldID(ref, \"missing\", \"J\")",
          "DeleteLocalRef(ref)"},
         "java/lang/NoSuchFieldError"},
        {"missing field, static get",
         Form::Static,
         Op::Get,
         "missing",
         "D",
         0,
         Fixture,
         nullptr,
         {"EnsureLocalCapacity(3)", find, "GetStaticFieldID(ref, \"smissing\", \"D\")",
          "DeleteLocalRef(ref)"},
         "java/lang/NoSuchFieldError"},
        {"wrong signature, instance set",
         Form::Instance,
         Op::Set,
         "i",
         "J",
         jlong{1},
         Fixture,
         nullptr,
         {"EnsureLocalCapacity(3)", "GetObjectClass(ref)", "GetFieldID(ref, \"i\", \"J\")",
          "DeleteLocalRef(ref)"},
         "java/lang/NoSuchFieldError"},
        {"missing field, static set",
         Form::Static,
         Op::Set,
         "missing",
         "D",
         1.0,
         Fixture,
         nullptr,
         {"EnsureLocalCapacity(3)", find, "GetStaticFieldID(ref, \"smissing\", \"D\")",
          "DeleteLocalRef(ref)"},
         "java/lang/NoSuchFieldError"},
        {"missing class, static get",
         Form::Static,
         Op::Get,
         "j",
         "J",
         0,
         "no/such/Fields",
         nullptr,
         {"EnsureLocalCapacity(3)", "FindClass(\"no/such/Fields\")"},
         "java/lang/NoClassDefFoundError"},
        {"missing class, static set",
         Form::Static,
         Op::Set,
         "i",
         "I",
         1,
         "no/such/Fields",
         nullptr,
         {"EnsureLocalCapacity(3)", "FindClass(\"no/such/Fields\")"},
         "java/lang/NoClassDefFoundError"},
        {"refused capacity, instance get",
         Form::Instance,
         Op::Get,
         "d",
         "D",
         0,
         Fixture,
         "EnsureLocalCapacity",
         {"EnsureLocalCapacity(3)"},
         "java/lang/OutOfMemoryError"},
        {"refused capacity, instance set",
         Form::Instance,
         Op::Set,
         "i",
         "I",
         1,
         Fixture,
         "EnsureLocalCapacity",
         {"EnsureLocalCapacity(3)"},
         "java/lang/OutOfMemoryError"},
        {"refused capacity, static get",
         Form::Static,
         Op::Get,
         "j",
         "J",
         0,
         Fixture,
         "EnsureLocalCapacity",
         {"EnsureLocalCapacity(3)"},
         "java/lang/OutOfMemoryError"},
        {"refused capacity, static set",
         Form::Static,
         Op::Set,
         "i",
         "I",
         1,
         Fixture,
         "EnsureLocalCapacity",
         {"EnsureLocalCapacity(3)"},
         "java/lang/OutOfMemoryError"},
    };
    jobject obj = NewFixture();
    for (const auto &c : cases) {
        // With a flag, and with none: then nothing is stored and nothing asks.
        for (bool withFlag : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withFlag ? "" : ", no flag"));
            Interposer ip(env_);
            if (c.refuse != nullptr) ip.Fail(c.refuse, "java/lang/OutOfMemoryError");
            // The opposite start to the success tests: here JNI_TRUE has to come from the call.
            jboolean flag = JNI_FALSE;
            jboolean *flagPtr = withFlag ? &flag : nullptr;
            const std::string field = FieldOf(c.form, c.name);
            // The functions are called directly and not through Get and Set, because those always
            // use the fixture class and some cases need another name. An instance name has no
            // prefix, so c.name is passed as it stands.
            if (c.op == Op::Get) {
                const jvalue r = c.form == Form::Instance
                                     ? JNU_GetFieldByName(ip.Env(), flagPtr, obj, c.name, c.sig)
                                     : JNU_GetStaticFieldByName(ip.Env(), flagPtr, c.className,
                                                                field.c_str(), c.sig);
                // All bytes must be zero, so a caller reading any member of the result gets zero
                // or null.
                EXPECT_EQ(Hex(r), Hex(Zero()));
            } else {
                std::visit(
                    [&](auto value) {
                        if (c.form == Form::Instance)
                            JNU_SetFieldByName(ip.Env(), flagPtr, obj, c.name, c.sig, value);
                        else
                            JNU_SetStaticFieldByName(ip.Env(), flagPtr, c.className, field.c_str(),
                                                     c.sig, value);
                    },
                    c.value);
            }
            Texts expected = c.texts;
            // The check for the flag comes last, after the class reference is deleted. Both calls
            // are allowed while an exception is pending.
            if (withFlag) expected.push_back("ExceptionCheck()");
            EXPECT_EQ(ip.Texts(), expected);
            if (withFlag) {
                EXPECT_EQ(flag, JNI_TRUE);
            }
            // Runs with and without a flag: the exception stays pending in either case and must be
            // taken before the next round uses env_.
            EXPECT_EQ(TakeException(env_).className, c.exception);
        }
    }
    // No failed set reached a field.
    EXPECT_EQ(Get(Form::Instance, env_, nullptr, obj, "i", "I").i, -5);
    // Several cases tried to store 1 in "i" or its static twin, so the starting value -5 shows
    // that none of them got through.
    EXPECT_EQ(Get(Form::Static, env_, nullptr, obj, "i", "I").i, -5);
}

// A type character outside the table ends the process through FatalError
// (FieldFatalErrorTest shows the real thing). Here the JVM is shown a
// signature it accepts and FatalError is made to return: the function goes
// on as after the call, with no accessor called.
TEST_F(FieldTest, IllegalTypeCharacterCallsFatalErrorWithTheFunctionsName) {
    jobject obj = NewFixture();
    // "V" is a real type character but stands for void, which no field can have. "i" shows that
    // case matters.
    for (const char *sig : {"V", "i", "x"}) {
        for (Form form : Forms) {
            for (bool setter : {false, true}) {
                // Builds the name the message must carry, for example JNU_SetStaticFieldByName, so
                // each of the four functions has to report itself and not a shared helper.
                const std::string function = std::string("JNU_") + (setter ? "Set" : "Get") +
                                             (form == Form::Static ? "Static" : "") + "FieldByName";
                SCOPED_TRACE(function + " " + sig);
                Interposer ip(env_);
                // The JVM sees "J" and finds the long field, so the lookup succeeds and the
                // function goes on to choose an accessor by the original character.
                ip.Substitute(sig, "J");
                // The real FatalError does not return. Making it return lets the test see what
                // follows and keeps the process alive.
                ip.Fail("FatalError");
                jboolean flag = JNI_TRUE;
                if (setter) {
                    Set(form, ip.Env(), &flag, obj, "j", sig, jlong{9});
                } else {
                    EXPECT_EQ(Hex(Get(form, ip.Env(), &flag, obj, "j", sig)), Hex(Zero()));
                }
                // FatalError leaves no exception pending, so the flag reports success even though
                // nothing was read or stored.
                EXPECT_EQ(flag, JNI_FALSE);
                const Texts texts = ip.Texts();
                // As many calls as a successful access, with FatalError in the accessor's place at
                // index 3. The class reference is still deleted afterwards.
                ASSERT_EQ(texts.size(), 6u) << ::testing::PrintToString(texts);
                EXPECT_EQ(texts[3], "FatalError(\"" + function + ": illegal signature\")");
                EXPECT_EQ((Texts(texts.begin() + 4, texts.end())),
                          (Texts{"DeleteLocalRef(ref)", "ExceptionCheck()"}));
            }
        }
    }
    EXPECT_EQ(Get(Form::Instance, env_, nullptr, obj, "j", "J").j, 0x123456789abcdef0);
    // The setters were given 9, so finding the starting value in both fields shows that it was
    // never written.
    EXPECT_EQ(Get(Form::Static, env_, nullptr, obj, "j", "J").j, 0x123456789abcdef0);
}

}  // namespace
}  // namespace morvant::test
