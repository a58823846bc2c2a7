// Platform-encoding detection and Java-to-native string conversion, watched
// through the interposing JNIEnv. Every test is a process of its own, so the
// property set at its start fixes the mode of that process.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <morvant/jnu.h>
#include "heap_probe.h"
#include "interposer.h"
#include "jvm.h"

namespace morvant::test {
namespace {

using namespace std::string_literals;

constexpr const char *Property = "sun.jnu.encoding";
// In the slashed form that TakeException returns, so one constant serves both to raise the
// exception and to check it.
constexpr const char *Oom = "java/lang/OutOfMemoryError";

using EncodingTest = JvmTest;

// The length is passed along, so U+0000 inside the text and lone surrogates arrive unchanged. The
// tests call it with env_, which keeps NewString out of the record. The result is a local
// reference of the current frame.
jstring MakeString(JNIEnv *env, const std::u16string &units) {
    return env->NewString(reinterpret_cast<const jchar *>(units.data()),
                          static_cast<jsize>(units.size()));
}

// The platform string holds exactly expected and its NUL; the caller may use
// a buffer of at least 4 bytes (writing them lets ASan builds catch a short
// one). Releases it.
void ExpectPlatform(const char *chars, const std::string &expected) {
    // A fatal assertion leaves this helper but not the test that called it.
    ASSERT_NE(chars, nullptr);
    // Reads one byte past the text to include the terminator: for "ab" the three bytes 'a', 'b'
    // and NUL. The explicit length also lets the text hold zero bytes.
    EXPECT_EQ(std::string(chars, expected.size() + 1), expected + '\0');
    // Must follow the comparison, as it overwrites the text. "ab" needs three bytes, but four are
    // written.
    std::memset(const_cast<char *>(chars), 'x', std::max<std::size_t>(4, expected.size() + 1));
    // Null for the environment and the string: the release has to manage with the pointer alone.
    JNU_ReleaseStringPlatformChars(nullptr, nullptr, chars);
}

// Index of the (skip+1)-th call of function, or the call count when none.
std::size_t NthCall(const std::vector<std::string> &names, const std::string &function, int skip) {
    // The count goes down on a matching name alone. With skip 1 and the calls FindClass,
    // ExceptionCheck, FindClass, the first match lowers skip to 0 and the second returns index 2.
    // This is the skip that Fail takes, so the same number finds the call that failed.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == function && skip-- == 0) return i;
    }
    return names.size();
}

// The call at index raised an exception: every call after it, up to an
// ExceptionClear, must be one that JNI allows with an exception pending.
void ExpectNothingCalledWhilePending(const std::vector<std::string> &names, std::size_t index) {
    static const std::set<std::string> allowed = {
        "ExceptionCheck",     "ExceptionOccurred", "ExceptionClear",        "ExceptionDescribe",
        "DeleteLocalRef",     "DeleteGlobalRef",   "ReleaseStringUTFChars", "ReleaseStringCritical",
        "ReleaseStringChars", "MonitorExit",       "PushLocalFrame",        "PopLocalFrame"};
    // NthCall gives names.size() when the function was not called often enough, so a failure that
    // never took place is reported here.
    ASSERT_LT(index, names.size());
    // The condition looks at the call before i, so ExceptionClear itself is still checked and the
    // call after it ends the loop. If the failed call is the last one, there is nothing to check.
    for (std::size_t i = index + 1; i < names.size() && names[i - 1] != "ExceptionClear"; ++i) {
        EXPECT_TRUE(allowed.count(names[i])) << names[i] << " with an exception pending";
    }
}

// Between GetStringCritical and its release no JNI function is called.
void ExpectCriticalRegionEmpty(const std::vector<std::string> &names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A record without GetStringCritical passes, so a test that relies on the critical path
        // has to count its calls as well.
        if (names[i] != "GetStringCritical") continue;
        // A GetStringCritical at the very end was never released.
        ASSERT_LT(i + 1, names.size());
        EXPECT_EQ(names[i + 1], "ReleaseStringCritical");
    }
}

// ---- The first detection and what later conversions skip -------------------

struct SequenceCase {
    const char *property;
    // True when Java's String.getBytes converts, false when the units are narrowed natively.
    bool general;
};
void PrintTo(const SequenceCase &c, std::ostream *os) {
    *os << c.property;
}

class DetectionSequenceTest : public JvmTest, public ::testing::WithParamInterface<SequenceCase> {};

// Builds the full list of expected calls from pieces: the first conversion is detection plus
// conversion, with the charset query in between on the general path, and the later ones are the
// conversion alone.
TEST_P(DetectionSequenceTest, FirstConversionDetectsOnceAndLaterOnesOnlyConvert) {
    const SequenceCase &c = GetParam();
    SetSystemProperty(env_, Property, c.property);
    Interposer ip(env_);
    jstring s = MakeString(env_, u"ab");
    // Starts as false, so that the check below proves the conversion set it.
    jboolean copy = JNI_FALSE;
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, &copy), "ab");
    EXPECT_EQ(copy, JNI_TRUE);

    // Reads the property with System.getProperty: its name becomes a Java string, the class and
    // method are looked up, and the value's bytes are fetched. The match is exact, so any added,
    // dropped or moved call in detection fails here.
    std::vector<std::string> detection = {
        "EnsureLocalCapacity(3)",
        "NewStringUTF(\"sun.jnu.encoding\")",
        "EnsureLocalCapacity(3)",
        "FindClass(\"java/lang/System\")",
        "GetStaticMethodID(ref, \"getProperty\", \"(Ljava/lang/String;)Ljava/lang/String;\")",
        "CallStaticObjectMethodV(ref, ref, ref)",
        "DeleteLocalRef(ref)",
        "ExceptionCheck()",
        "GetStringUTFChars(ref, null)"};
    // The general path needs the encoding's name again in later getBytes calls, after the local
    // reference to it is gone.
    if (c.general) detection.push_back("NewGlobalRef(ref)");
    // The value is released, then the String class is cached and the IDs of getBytes and of the
    // decoding constructor are looked up. Both modes do this, although the fast path uses neither
    // ID.
    detection.insert(detection.end(),
                     {"ReleaseStringUTFChars(ref, \""s + c.property + "\")", "DeleteLocalRef(ref)",
                      "DeleteLocalRef(ref)", "EnsureLocalCapacity(1)",
                      "FindClass(\"java/lang/String\")", "NewGlobalRef(ref)", "DeleteLocalRef(ref)",
                      "GetMethodID(ref, \"getBytes\", \"(Ljava/lang/String;)[B\")",
                      "GetMethodID(ref, \"<init>\", \"([BLjava/lang/String;)V\")"});
    // Allocating the buffer is no JNI call and does not show in the record.
    const std::vector<std::string> fast = {"GetStringLength(ref)", "GetStringCritical(ref, null)",
                                           "ReleaseStringCritical(ref, ref)"};
    // Asks Charset.isSupported. Once the answer was true it is not asked again, so these calls are
    // missing from later.
    const std::vector<std::string> query = {
        "EnsureLocalCapacity(3)",
        "FindClass(\"java/nio/charset/Charset\")",
        "GetStaticMethodID(ref, \"isSupported\", \"(Ljava/lang/String;)Z\")",
        "CallStaticBooleanMethodV(ref, ref, ref)",
        "DeleteLocalRef(ref)",
        "ExceptionCheck()"};
    // The 2 is the length of "ab" in UTF-8.
    const std::vector<std::string> getBytes = {
        "CallObjectMethodV(ref, ref, ref)", "ExceptionCheck()", "GetArrayLength(ref)",
        "GetByteArrayRegion(ref, 0, 2, ref)", "DeleteLocalRef(ref)"};
    std::vector<std::string> first = detection;
    std::vector<std::string> later;
    if (c.general) {
        later = {"EnsureLocalCapacity(2)"};
        first.push_back("EnsureLocalCapacity(2)");
        // The query comes after the capacity request of the conversion and before getBytes, since
        // its answer decides how getBytes is called.
        first.insert(first.end(), query.begin(), query.end());
        first.insert(first.end(), getBytes.begin(), getBytes.end());
        later.insert(later.end(), getBytes.begin(), getBytes.end());
    } else {
        first.insert(first.end(), fast.begin(), fast.end());
        later = fast;
    }
    EXPECT_EQ(ip.Texts(), first);

    // Two more rounds, to show that the short sequence repeats and is not peculiar to the second
    // call.
    for (int i = 0; i < 2; ++i) {
        ip.Clear();
        copy = JNI_FALSE;
        ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, &copy), "ab");
        EXPECT_EQ(copy, JNI_TRUE);
        EXPECT_EQ(ip.Texts(), later);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DetectionSequenceTest,
                         ::testing::Values(SequenceCase{"ISO8859-1", false},
                                           SequenceCase{"UTF-8", true}),
                         [](const auto &info) {
                             return info.param.general ? "General" : "Latin1";
                         });

// ---- Which property value selects which conversion --------------------------

struct NameCase {
    // Becomes part of the test's name, so it is limited to letters, digits and underscores.
    const char *label;
    const char *property;
    bool general;
    // A std::string and not a char pointer, because UTF-16LE output contains zero bytes.
    std::string bytes;  // of U+00E9 U+20AC U+1F600 (a surrogate pair)
};
void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.label;
}

class EncodeModeNameTest : public JvmTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EncodeModeNameTest, PropertyValueSelectsTheConversion) {
    const NameCase &c = GetParam();
    SetSystemProperty(env_, Property, c.property);
    Interposer ip(env_);
    // Four units that tell the modes apart: U+00E9 is in Latin-1, U+20AC in windows-1252 but not
    // in Latin-1, and the pair in neither. ASCII gives four '?', Latin-1 E9 and three,
    // windows-1252 E9 80 and two.
    jstring s = MakeString(env_, u"\u00E9\u20AC\U0001F600");
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), c.bytes);
    // Only the general path asks Java whether the charset is supported.
    EXPECT_EQ(ip.Count("CallStaticBooleanMethodV"), c.general ? 1 : 0);
    // Counts getBytes alone: getProperty is a static method and goes through
    // CallStaticObjectMethodV.
    EXPECT_EQ(ip.Count("CallObjectMethodV"), c.general ? 1 : 0);
    ip.Clear();
    // The mode is fixed: the alias converts the same, without detecting again.
    ExpectPlatform(GetStringPlatformChars(ip.Env(), s, nullptr), c.bytes);
    // Detection makes the property's name with NewStringUTF and reads its value with
    // GetStringUTFChars, so zero of both means that the property was not looked at.
    EXPECT_EQ(ip.Count("NewStringUTF"), 0);
    EXPECT_EQ(ip.Count("GetStringUTFChars"), 0);
}

// The match is exact, down to the case of the letters: "utf-16le" selects the windows-1252
// narrowing, while "UTF-16LE" goes to Java and gives two bytes per unit, eight in all.
INSTANTIATE_TEST_SUITE_P(
    Names, EncodeModeNameTest,
    ::testing::Values(
        NameCase{"Latin1_8859_1", "8859_1", false, "\xE9???"},
        NameCase{"Latin1_ISO8859Dash1", "ISO8859-1", false, "\xE9???"},
        NameCase{"Latin1_ISO8859Underscore1", "ISO8859_1", false, "\xE9???"},
        NameCase{"Ascii", "ISO646-US", false, "????"},
        NameCase{"Windows1252_Cp1252", "Cp1252", false, "\xE9\x80??"},
        NameCase{"Windows1252_Utf16le", "utf-16le", false, "\xE9\x80??"},
        // Near misses are other names: Java converts them, one '?' per
        // unmappable character rather than per unit.
        NameCase{"General_LowerCaseLatin1", "iso8859-1", true, "\xE9??"},
        NameCase{"General_PunctuatedLatin1", "ISO-8859-1", true, "\xE9??"},
        NameCase{"General_LowerCaseAscii", "iso646-us", true, "???"},
        NameCase{"General_LowerCaseCp1252", "cp1252", true, "\xE9\x80?"},
        NameCase{"General_UpperCaseUtf16le", "UTF-16LE", true, "\xE9\x00\xAC\x20\x3D\xD8\x00\xDE"s},
        NameCase{"General_Utf8", "UTF-8", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- Failed detection ----------------------------------------------------------

struct DetectionFailure {
    const char *label;
    const char *function;
    const char *exception;
    // Calls of function that succeed first. Detection calls FindClass for System and then for
    // String, so 0 fails the former and 1 the latter; for GetMethodID, 0 is getBytes and 1 the
    // constructor.
    int skip;
    const char *leftPending;  // null: detection clears it and converts as ISO-8859-1
};
void PrintTo(const DetectionFailure &c, std::ostream *os) {
    *os << c.label;
}

class DetectionFailureTest : public JvmTest,
                             public ::testing::WithParamInterface<DetectionFailure> {};

TEST_P(DetectionFailureTest, LeavesTheModeUndeterminedAndTheNextConversionDetectsAgain) {
    const DetectionFailure &f = GetParam();
    // With the text below, the result shows the mode: windows-1252 gives 80 E9, while the
    // ISO-8859-1 fallback gives '?' and E9.
    SetSystemProperty(env_, Property, "Cp1252");
    Interposer ip(env_);
    ip.Fail(f.function, f.exception, f.skip);
    jstring s = MakeString(env_, u"\u20AC\u00E9");
    jboolean copy = JNI_FALSE;
    const char *chars = JNU_GetStringPlatformChars(ip.Env(), s, &copy);
    // Set even when the conversion returns null.
    EXPECT_EQ(copy, JNI_TRUE);
    const auto names = ip.Names();
    ExpectNothingCalledWhilePending(names, NthCall(names, f.function, f.skip));
    // Either the exception stays and there is no string, or detection clears it and still
    // converts. TakeException also clears the way for the next conversion.
    if (f.leftPending != nullptr) {
        EXPECT_EQ(chars, nullptr);
        EXPECT_EQ(TakeException(env_).className, f.leftPending);
    } else {
        EXPECT_FALSE(env_->ExceptionCheck());
        ExpectPlatform(chars, "?\xE9");  // as ISO-8859-1
        // The method IDs are looked up whatever the property read gave.
        EXPECT_EQ(ip.Count("GetMethodID"), 2);
    }

    ip.Clear();
    // The failure is used up after one call, so detection now succeeds. One NewStringUTF shows
    // that it ran again, and its absence in the third conversion shows that the mode is now
    // settled.
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, &copy), "\x80\xE9");
    EXPECT_EQ(ip.Count("NewStringUTF"), 1);
    ip.Clear();
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, &copy), "\x80\xE9");
    EXPECT_EQ(ip.Count("NewStringUTF"), 0);
}

// Compares the whole record: after the refusal there is not even a DeleteLocalRef, as no reference
// was made yet.
TEST_F(EncodingTest, RefusedDetectionCapacityMakesNoOtherCall) {
    SetSystemProperty(env_, Property, "Cp1252");
    Interposer ip(env_);
    ip.Fail("EnsureLocalCapacity", Oom);
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.Env(), MakeString(env_, u"a"), nullptr), nullptr);
    EXPECT_EQ(ip.Texts(), std::vector<std::string>{"EnsureLocalCapacity(3)"});
    EXPECT_EQ(TakeException(env_).className, Oom);
}

// The four failures from making the property's name to calling getProperty are cleared. A refused
// capacity, and failures from fetching the value's bytes onwards, are left pending for the caller.
INSTANTIATE_TEST_SUITE_P(
    Failures, DetectionFailureTest,
    ::testing::Values(DetectionFailure{"CapacityRefused", "EnsureLocalCapacity", Oom, 0, Oom},
                      DetectionFailure{"NoPropertyName", "NewStringUTF", Oom, 0, nullptr},
                      DetectionFailure{"NoSystemClass", "FindClass",
                                       "java/lang/NoClassDefFoundError", 0, nullptr},
                      DetectionFailure{"NoGetProperty", "GetStaticMethodID",
                                       "java/lang/NoSuchMethodError", 0, nullptr},
                      DetectionFailure{"GetPropertyThrows", "CallStaticObjectMethodV",
                                       "java/lang/SecurityException", 0, nullptr},
                      DetectionFailure{"NoValueBytes", "GetStringUTFChars", Oom, 0, Oom},
                      DetectionFailure{"NoStringClass", "FindClass",
                                       "java/lang/NoClassDefFoundError", 1,
                                       "java/lang/NoClassDefFoundError"},
                      DetectionFailure{"NoGetBytesId", "GetMethodID", "java/lang/NoSuchMethodError",
                                       0, "java/lang/NoSuchMethodError"},
                      DetectionFailure{"NoConstructorId", "GetMethodID",
                                       "java/lang/NoSuchMethodError", 1,
                                       "java/lang/NoSuchMethodError"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(EncodingTest, UnsetPropertyIsReadAtEveryConversionUntilItIsSet) {
    SetSystemProperty(env_, Property, nullptr);
    Interposer ip(env_);
    jstring s = MakeString(env_, u"\u00E9\u20AC");
    for (int i = 0; i < 2; ++i) {
        ip.Clear();
        // Without a value, the text converts as ISO-8859-1: U+00E9 is E9 and U+20AC is '?'.
        ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), "\xE9?");
        EXPECT_EQ(ip.Count("CallStaticObjectMethodV"), 1);  // getProperty
        // getProperty gave null, so there are no bytes to fetch.
        EXPECT_EQ(ip.Count("GetStringUTFChars"), 0);
        EXPECT_EQ(ip.Count("ExceptionClear"), 0);  // nothing to clear
    }
    SetSystemProperty(env_, Property, "ISO646-US");
    // The first conversion that finds a value fixes the mode: in ASCII, neither character has a
    // byte.
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), "??");
    SetSystemProperty(env_, Property, nullptr);
    ip.Clear();
    // Taking the property away again changes nothing, as the mode is known and getProperty is no
    // longer called.
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), "??");
    EXPECT_EQ(ip.Count("CallStaticObjectMethodV"), 0);
}

// ---- The three fast paths (and the undetermined mode) ---------------------

class EncodeFastPathTest : public JvmTest, public ::testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        // The base class comes first: it sets env_, which the next line uses.
        JvmTest::SetUp();
        SetSystemProperty(env_, Property, GetParam());
    }
};

TEST_P(EncodeFastPathTest, UnitsMapOneToOneWithNoCallInTheCriticalRegion) {
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    // The texts hold ASCII characters, surrogates and U+0000 alone, which narrow alike in each of
    // the modes, so one table serves them all. The s suffix keeps the zero characters, where a
    // plain literal would end at the first.
    const Case cases[] = {
        {u"", ""},
        {u"a", "a"},
        {u"ab", "ab"},
        {u"\0"s, "\0"s},
        {u"a\0b"s, "a\0b"s},
        {u"x\U0001F600y", "x??y"},
        {u"\xD800", "?"},  // a lone surrogate too
        {std::u16string(5000, u'z'), std::string(5000, 'z')},
    };
    Interposer ip(env_);
    for (const auto &c : cases) {
        ip.Clear();
        jboolean copy = JNI_FALSE;
        ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), MakeString(env_, c.units), &copy),
                       c.bytes);
        EXPECT_EQ(copy, JNI_TRUE);
        ExpectCriticalRegionEmpty(ip.Names());
        // Exactly one release per conversion, the empty string included.
        EXPECT_EQ(ip.Count("ReleaseStringCritical"), 1);
    }
}

TEST_P(EncodeFastPathTest, NoCharactersGiveNullAndThrowNothing) {
    Interposer ip(env_);
    jstring s = MakeString(env_, u"abc");
    // Gets detection out of the way, so that the record below holds a conversion with a known
    // mode, except where the property is unset.
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), "abc");
    ip.Clear();
    // No exception class is given: the call returns null and raises nothing, and the conversion
    // must hand that on without throwing an error of its own.
    ip.Fail("GetStringCritical");
    jboolean copy = JNI_FALSE;
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.Env(), s, &copy), nullptr);
    EXPECT_EQ(copy, JNI_TRUE);
    EXPECT_FALSE(env_->ExceptionCheck());
    const auto names = ip.Names();
    ASSERT_FALSE(names.empty());
    // Null characters must not be released, so nothing follows the failed call.
    EXPECT_EQ(names.back(), "GetStringCritical");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EncodeFastPathTest, ::testing::Values("ISO8859-1", "ISO646-US", "Cp1252", nullptr),
    [](const auto &info) {
        const char *p = info.param;
        // Tested before the name is indexed, as the unset case has no name.
        if (p == nullptr) return std::string("Unset");
        // The fourth character tells the names apart: '8' in ISO8859-1, '6' in ISO646-US and '2'
        // in Cp1252.
        return std::string(p[3] == '8' ? "Latin1" : p[3] == '6' ? "Ascii" : "Windows1252");
    });

// ---- The general path --------------------------------------------------------

TEST_F(EncodingTest, SupportedCharsetIsAskedOnceAndNamedToGetBytes) {
    SetSystemProperty(env_, Property, "UTF-8");
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {{u"\u00E9", "\xC3\xA9"},
                          {u"", ""},
                          {u"a\0b"s, "a\0b"s},
                          {u"\U0001F600", "\xF0\x9F\x98\x80"}};
    Interposer ip(env_);
    // Summed over all the conversions, because the record is cleared after each: the first asks
    // and the other three do not.
    int queries = 0;
    for (const auto &c : cases) {
        jboolean copy = JNI_FALSE;
        ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), MakeString(env_, c.units), &copy),
                       c.bytes);
        EXPECT_EQ(copy, JNI_TRUE);
        queries += ip.Count("CallStaticBooleanMethodV");
        const auto texts = ip.Texts();
        // getBytes without a charset argument belongs to unsupported encodings and must not be
        // looked up here.
        EXPECT_EQ(
            std::count(texts.begin(), texts.end(), "GetMethodID(ref, \"getBytes\", \"()[B\")"), 0);
        ip.Clear();
    }
    EXPECT_EQ(queries, 1);
}

// Default-charset bytes of s, as the JVM gives them.
std::string DefaultBytes(JNIEnv *env, jstring s) {
    jclass stringClass = env->FindClass("java/lang/String");
    jmethodID getBytes = env->GetMethodID(stringClass, "getBytes", "()[B");
    auto array = static_cast<jbyteArray>(env->CallObjectMethod(s, getBytes));
    std::string out(static_cast<std::size_t>(env->GetArrayLength(array)), '\0');
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(out.size()),
                            reinterpret_cast<jbyte *>(out.data()));
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(stringClass);
    return out;
}

// A legal name Java does not know answers false; an illegal one makes the
// query throw, which is cleared. Either way the default charset converts and
// the query is asked again next time.
class UnsupportedCharsetTest : public JvmTest,
                               public ::testing::WithParamInterface<const char *> {};

TEST_P(UnsupportedCharsetTest, ConvertsInTheDefaultCharsetAndAsksAgainEveryTime) {
    SetSystemProperty(env_, Property, GetParam());
    jstring s = MakeString(env_, u"dir/\u00E9\u20AC");
    const std::string expected = DefaultBytes(env_, s);
    Interposer ip(env_);
    // Takes detection out of the loop below, whose counts then stand for one conversion each.
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), expected);
    for (int i = 0; i < 3; ++i) {
        ip.Clear();
        jboolean copy = JNI_FALSE;
        ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, &copy), expected);
        EXPECT_EQ(copy, JNI_TRUE);
        // For the illegal name the query threw, and that exception must not reach the caller.
        EXPECT_FALSE(env_->ExceptionCheck());
        const auto texts = ip.Texts();
        const auto names = ip.Names();
        EXPECT_EQ(ip.Count("CallStaticBooleanMethodV"), 1);
        // The ID of the getBytes without arguments is not kept, so each conversion looks it up
        // once.
        EXPECT_EQ(
            std::count(texts.begin(), texts.end(), "GetMethodID(ref, \"getBytes\", \"()[B\")"), 1);
        // The query is the call that throws for the illegal name; the lookup of getBytes() has to
        // wait until its exception is cleared.
        ExpectNothingCalledWhilePending(names, NthCall(names, "CallStaticBooleanMethodV", 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, UnsupportedCharsetTest,
                         ::testing::Values("X-MORVANT-NONE", "bad name!"), [](const auto &info) {
                             // The encoding names contain characters that a test name cannot, so
                             // the first letter picks a label.
                             return std::string(info.param[0] == 'X' ? "Unknown" : "Illegal");
                         });

struct GeneralFailure {
    const char *label;
    const char *property;
    const char *function;
    const char *exception;
    // Just the end of the record is compared, so a case need not list the query that precedes it
    // for an unsupported charset.
    std::vector<std::string> tail;  // the last calls of the failed conversion
};
void PrintTo(const GeneralFailure &c, std::ostream *os) {
    *os << c.label;
}

class EncodeGeneralFailureTest : public JvmTest,
                                 public ::testing::WithParamInterface<GeneralFailure> {};

TEST_P(EncodeGeneralFailureTest, GivesNullWithTheExceptionPending) {
    const GeneralFailure &f = GetParam();
    SetSystemProperty(env_, Property, f.property);
    jstring s = MakeString(env_, u"abc");
    Interposer ip(env_);
    // Detection calls some of the same functions. Running it first makes the failure hit the
    // conversion and not detection.
    ExpectPlatform(JNU_GetStringPlatformChars(ip.Env(), s, nullptr), "abc");
    ip.Clear();
    ip.Fail(f.function, f.exception);
    jboolean copy = JNI_FALSE;
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.Env(), s, &copy), nullptr);
    EXPECT_EQ(copy, JNI_TRUE);
    // Uses the real environment, so the calls that read the exception do not join the record
    // checked next.
    EXPECT_EQ(TakeException(env_).className, f.exception);
    const auto names = ip.Names();
    ExpectNothingCalledWhilePending(names, NthCall(names, f.function, 0));
    auto texts = ip.Texts();
    // Must be fatal: with fewer calls than tail, the subtraction below would go before the start
    // of the vector.
    ASSERT_GE(texts.size(), f.tail.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<long>(f.tail.size()), texts.end()),
              f.tail);
}

// When getBytes throws there is no array, so DeleteLocalRef gets null. When the capacity or the
// method ID is missing, the conversion ends at that very call.
INSTANTIATE_TEST_SUITE_P(
    Failures, EncodeGeneralFailureTest,
    ::testing::Values(
        GeneralFailure{
            "CapacityRefused", "UTF-8", "EnsureLocalCapacity", Oom, {"EnsureLocalCapacity(2)"}},
        GeneralFailure{"GetBytesThrows",
                       "UTF-8",
                       "CallObjectMethodV",
                       "java/lang/IllegalStateException",
                       {"EnsureLocalCapacity(2)", "CallObjectMethodV(ref, ref, ref)",
                        "ExceptionCheck()", "DeleteLocalRef(null)"}},
        GeneralFailure{
            "DefaultGetBytesThrows",
            "X-MORVANT-NONE",
            "CallObjectMethodV",
            "java/lang/IllegalStateException",
            {"GetMethodID(ref, \"getBytes\", \"()[B\")", "CallObjectMethodV(ref, ref, ref)",
             "ExceptionCheck()", "DeleteLocalRef(null)"}},
        GeneralFailure{"NoDefaultGetBytes",
                       "X-MORVANT-NONE",
                       "GetMethodID",
                       "java/lang/NoSuchMethodError",
                       {"GetMethodID(ref, \"getBytes\", \"()[B\")"}}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- The buffer, in every mode -------------------------------------------------

class EncodeBufferTest : public JvmTest, public ::testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        JvmTest::SetUp();
        SetSystemProperty(env_, Property, GetParam());
        // Detection and the support query are done before anything is counted.
        JNU_ReleaseStringPlatformChars(
            env_, nullptr, JNU_GetStringPlatformChars(env_, MakeString(env_, u"warm"), nullptr));
    }
    // Tells the tests below which calls to expect, as the general path holds a byte array that the
    // fast paths do not have.
    bool General() const { return std::string(GetParam()) == "UTF-8"; }
};

TEST_P(EncodeBufferTest, OneAllocationOfTheLengthPlusOneAtLeastFour) {
    MORVANT_REQUIRE_HEAP_PROBE();
    // Lengths 0 to 3 all ask for 4 bytes, 4 is the first to need more, with 5, and 100 asks for
    // 101.
    for (std::size_t n : {0, 1, 2, 3, 4, 100}) {
        SCOPED_TRACE(n);
        HeapProbe probe;
        const char *chars =
            JNU_GetStringPlatformChars(env_, MakeString(env_, std::u16string(n, u'q')), nullptr);
        ASSERT_NE(chars, nullptr);
        // Copied and compared before the release, after which chars must not be read.
        EXPECT_EQ(std::string(chars, n + 1), std::string(n, 'q') + '\0');
        JNU_ReleaseStringPlatformChars(env_, nullptr, chars);
        const auto mallocs = probe.Mallocs();
        ASSERT_EQ(mallocs.size(), 1u);
        EXPECT_EQ(mallocs[0].size, std::max<std::size_t>(4, n + 1));
        // The pointer handed out is the start of the block, with no header in front of it.
        EXPECT_EQ(mallocs[0].block, chars);
    }
}

TEST_P(EncodeBufferTest, NoBufferThrowsOutOfMemoryWithoutMessageAfterTheCriticalRegion) {
    MORVANT_REQUIRE_HEAP_PROBE();
    // Created before the probe starts to fail allocations.
    jstring s = MakeString(env_, u"abc");
    Interposer ip(env_);
    HeapProbe probe;
    probe.Fail();
    jboolean copy = JNI_FALSE;
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.Env(), s, &copy), nullptr);
    EXPECT_EQ(copy, JNI_TRUE);
    const Thrown thrown = TakeException(env_);
    EXPECT_EQ(thrown.className, Oom);
    // ThrowNew was given a null message, and the exception has none.
    EXPECT_FALSE(thrown.hasMessage);
    const auto names = ip.Names();
    // Throwing before the release would put ThrowNew right after GetStringCritical and fail here.
    // The general path has no such region and passes.
    ExpectCriticalRegionEmpty(names);
    // Here the conversion raises the exception itself, so ThrowNew is the call to count from; its
    // absence would fail too.
    ExpectNothingCalledWhilePending(names, NthCall(names, "ThrowNew", 0));
    // The general path drops its byte array too.
    const auto texts = ip.Texts();
    ASSERT_FALSE(texts.empty());
    // Deleting the array after the throw is allowed, since DeleteLocalRef may run with an
    // exception pending.
    EXPECT_EQ(texts.back(), General() ? "DeleteLocalRef(ref)" : "ThrowNew(ref, null)");
}

INSTANTIATE_TEST_SUITE_P(Modes, EncodeBufferTest,
                         ::testing::Values("ISO8859-1", "ISO646-US", "Cp1252", "UTF-8"),
                         [](const auto &info) {
                             const char *p = info.param;
                             // 'U' is tested first and leaves three names that differ in their
                             // fourth character.
                             return std::string(p[0] == 'U'   ? "General"
                                                : p[3] == '8' ? "Latin1"
                                                : p[3] == '6' ? "Ascii"
                                                              : "Windows1252");
                         });

// Threads whose first conversions overlap all convert right, and every
// global reference a lost race made is deleted again: one for the encoding
// name and one for the String class stay.
TEST_F(EncodingTest, OverlappingFirstConversionsKeepOneOfEachGlobalReference) {
    SetSystemProperty(env_, Property, "UTF-16LE");
    // A global reference, because a local one is valid just on the thread that made it. It is made
    // through the real environment and so stays out of the counts below.
    jstring s = static_cast<jstring>(env_->NewGlobalRef(MakeString(env_, u"\u00E9")));
    Interposer ip(env_);
    std::atomic<int> waiting{8};
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            JNIEnv *env = nullptr;
            Vm()->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr);
            JNIEnv *recorded = ip.Env();
            // A starting gate: each thread lowers the count from 8 and spins until the last one
            // brings it to 0, so that their first conversions overlap.
            for (--waiting; waiting > 0;) std::this_thread::yield();
            const char *chars = JNU_GetStringPlatformChars(recorded, s, nullptr);
            // U+00E9 in UTF-16LE is E9 00, and the third byte is the terminator.
            right += chars != nullptr && std::string(chars, 3) == "\xE9\0\0"s;
            JNU_ReleaseStringPlatformChars(env, s, chars);
            Vm()->DetachCurrentThread();
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(right, 8);
    // The difference holds however many threads lose the race: with three losers for one
    // reference, three more are made and three deleted.
    EXPECT_EQ(ip.Count("NewGlobalRef") - ip.Count("DeleteGlobalRef"), 2);
    env_->DeleteGlobalRef(s);
}

TEST_F(EncodingTest, ReleasingNullDoesNothing) {
    // There is nothing to compare; the test passes if the call returns without crashing.
    JNU_ReleaseStringPlatformChars(env_, nullptr, nullptr);
}

}  // namespace
}  // namespace morvant::test
