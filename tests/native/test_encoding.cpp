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

#include "heap_probe.h"
#include "interposer.h"
#include <morvant/jnu.h>
#include "jvm.h"

namespace morvant::test {
namespace {

using namespace std::string_literals;

constexpr const char *kProperty = "sun.jnu.encoding";
constexpr const char *kOom = "java/lang/OutOfMemoryError";

using EncodingTest = JvmTest;

jstring make_string(JNIEnv *env, const std::u16string &units) {
    return env->NewString(reinterpret_cast<const jchar *>(units.data()),
                          static_cast<jsize>(units.size()));
}

// The platform string holds exactly expected and its NUL; the caller may use
// a buffer of at least 4 bytes (writing them lets ASan builds catch a short
// one). Releases it.
void expect_platform(const char *chars, const std::string &expected) {
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(std::string(chars, expected.size() + 1), expected + '\0');
    std::memset(const_cast<char *>(chars), 'x', std::max<std::size_t>(4, expected.size() + 1));
    JNU_ReleaseStringPlatformChars(nullptr, nullptr, chars);
}

// Index of the (skip+1)-th call of function, or the call count when none.
std::size_t nth_call(const std::vector<std::string> &names, const std::string &function,
                     int skip) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == function && skip-- == 0) return i;
    }
    return names.size();
}

// The call at index raised an exception: every call after it, up to an
// ExceptionClear, must be one that JNI allows with an exception pending.
void expect_nothing_called_while_pending(const std::vector<std::string> &names,
                                         std::size_t index) {
    static const std::set<std::string> allowed = {
        "ExceptionCheck",        "ExceptionOccurred",     "ExceptionClear",
        "ExceptionDescribe",     "DeleteLocalRef",        "DeleteGlobalRef",
        "ReleaseStringUTFChars", "ReleaseStringCritical", "ReleaseStringChars",
        "MonitorExit",           "PushLocalFrame",        "PopLocalFrame"};
    ASSERT_LT(index, names.size());
    for (std::size_t i = index + 1; i < names.size() && names[i - 1] != "ExceptionClear"; ++i) {
        EXPECT_TRUE(allowed.count(names[i])) << names[i] << " with an exception pending";
    }
}

// Between GetStringCritical and its release no JNI function is called.
void expect_critical_region_empty(const std::vector<std::string> &names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "GetStringCritical") continue;
        ASSERT_LT(i + 1, names.size());
        EXPECT_EQ(names[i + 1], "ReleaseStringCritical");
    }
}

// ---- The first detection and what later conversions skip -------------------

struct SequenceCase {
    const char *property;
    bool general;
};
void PrintTo(const SequenceCase &c, std::ostream *os) { *os << c.property; }

class DetectionSequenceTest : public JvmTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(DetectionSequenceTest, FirstConversionDetectsOnceAndLaterOnesOnlyConvert) {
    const SequenceCase &c = GetParam();
    set_system_property(env_, kProperty, c.property);
    Interposer ip(env_);
    jstring s = make_string(env_, u"ab");
    jboolean copy = JNI_FALSE;
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, &copy), "ab");
    EXPECT_EQ(copy, JNI_TRUE);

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
    if (c.general) detection.push_back("NewGlobalRef(ref)");
    detection.insert(detection.end(),
                     {"ReleaseStringUTFChars(ref, \""s + c.property + "\")", "DeleteLocalRef(ref)",
                      "DeleteLocalRef(ref)", "EnsureLocalCapacity(1)",
                      "FindClass(\"java/lang/String\")", "NewGlobalRef(ref)", "DeleteLocalRef(ref)",
                      "GetMethodID(ref, \"getBytes\", \"(Ljava/lang/String;)[B\")",
                      "GetMethodID(ref, \"<init>\", \"([BLjava/lang/String;)V\")"});
    const std::vector<std::string> fast = {"GetStringLength(ref)", "GetStringCritical(ref, null)",
                                           "ReleaseStringCritical(ref, ref)"};
    const std::vector<std::string> query = {
        "EnsureLocalCapacity(3)",
        "FindClass(\"java/nio/charset/Charset\")",
        "GetStaticMethodID(ref, \"isSupported\", \"(Ljava/lang/String;)Z\")",
        "CallStaticBooleanMethodV(ref, ref, ref)",
        "DeleteLocalRef(ref)",
        "ExceptionCheck()"};
    const std::vector<std::string> get_bytes = {"CallObjectMethodV(ref, ref, ref)", "ExceptionCheck()",
                                                "GetArrayLength(ref)",
                                                "GetByteArrayRegion(ref, 0, 2, ref)",
                                                "DeleteLocalRef(ref)"};
    std::vector<std::string> first = detection;
    std::vector<std::string> later;
    if (c.general) {
        later = {"EnsureLocalCapacity(2)"};
        first.push_back("EnsureLocalCapacity(2)");
        first.insert(first.end(), query.begin(), query.end());
        first.insert(first.end(), get_bytes.begin(), get_bytes.end());
        later.insert(later.end(), get_bytes.begin(), get_bytes.end());
    } else {
        first.insert(first.end(), fast.begin(), fast.end());
        later = fast;
    }
    EXPECT_EQ(ip.texts(), first);

    for (int i = 0; i < 2; ++i) {
        ip.clear();
        copy = JNI_FALSE;
        expect_platform(JNU_GetStringPlatformChars(ip.env(), s, &copy), "ab");
        EXPECT_EQ(copy, JNI_TRUE);
        EXPECT_EQ(ip.texts(), later);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DetectionSequenceTest,
                         ::testing::Values(SequenceCase{"ISO8859-1", false},
                                           SequenceCase{"UTF-8", true}),
                         [](const auto &info) { return info.param.general ? "General" : "Latin1"; });

// ---- Which property value selects which conversion --------------------------

struct NameCase {
    const char *label;
    const char *property;
    bool general;
    std::string bytes;  // of U+00E9 U+20AC U+1F600 (a surrogate pair)
};
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.label; }

class EncodeModeNameTest : public JvmTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(EncodeModeNameTest, PropertyValueSelectsTheConversion) {
    const NameCase &c = GetParam();
    set_system_property(env_, kProperty, c.property);
    Interposer ip(env_);
    jstring s = make_string(env_, u"\u00E9\u20AC\U0001F600");
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), c.bytes);
    // Only the general path asks Java whether the charset is supported.
    EXPECT_EQ(ip.count("CallStaticBooleanMethodV"), c.general ? 1 : 0);
    EXPECT_EQ(ip.count("CallObjectMethodV"), c.general ? 1 : 0);
    ip.clear();
    // The mode is fixed: the alias converts the same, without detecting again.
    expect_platform(GetStringPlatformChars(ip.env(), s, nullptr), c.bytes);
    EXPECT_EQ(ip.count("NewStringUTF"), 0);
    EXPECT_EQ(ip.count("GetStringUTFChars"), 0);
}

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
        NameCase{"General_UpperCaseUtf16le", "UTF-16LE", true,
                 "\xE9\x00\xAC\x20\x3D\xD8\x00\xDE"s},
        NameCase{"General_Utf8", "UTF-8", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- Failed detection ----------------------------------------------------------

struct DetectionFailure {
    const char *label;
    const char *function;
    const char *exception;
    int skip;
    const char *left_pending;  // null: detection clears it and converts as ISO-8859-1
};
void PrintTo(const DetectionFailure &c, std::ostream *os) { *os << c.label; }

class DetectionFailureTest : public JvmTest,
                             public ::testing::WithParamInterface<DetectionFailure> {};

TEST_P(DetectionFailureTest, LeavesTheModeUndeterminedAndTheNextConversionDetectsAgain) {
    const DetectionFailure &f = GetParam();
    set_system_property(env_, kProperty, "Cp1252");
    Interposer ip(env_);
    ip.fail(f.function, f.exception, f.skip);
    jstring s = make_string(env_, u"\u20AC\u00E9");
    jboolean copy = JNI_FALSE;
    const char *chars = JNU_GetStringPlatformChars(ip.env(), s, &copy);
    EXPECT_EQ(copy, JNI_TRUE);
    const auto names = ip.names();
    expect_nothing_called_while_pending(names, nth_call(names, f.function, f.skip));
    if (f.left_pending != nullptr) {
        EXPECT_EQ(chars, nullptr);
        EXPECT_EQ(take_exception(env_).class_name, f.left_pending);
    } else {
        EXPECT_FALSE(env_->ExceptionCheck());
        expect_platform(chars, "?\xE9");  // as ISO-8859-1
        // The method IDs are looked up whatever the property read gave.
        EXPECT_EQ(ip.count("GetMethodID"), 2);
    }

    ip.clear();
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, &copy), "\x80\xE9");
    EXPECT_EQ(ip.count("NewStringUTF"), 1);
    ip.clear();
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, &copy), "\x80\xE9");
    EXPECT_EQ(ip.count("NewStringUTF"), 0);
}

TEST_F(EncodingTest, RefusedDetectionCapacityMakesNoOtherCall) {
    set_system_property(env_, kProperty, "Cp1252");
    Interposer ip(env_);
    ip.fail("EnsureLocalCapacity", kOom);
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.env(), make_string(env_, u"a"), nullptr), nullptr);
    EXPECT_EQ(ip.texts(), std::vector<std::string>{"EnsureLocalCapacity(3)"});
    EXPECT_EQ(take_exception(env_).class_name, kOom);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DetectionFailureTest,
    ::testing::Values(
        DetectionFailure{"CapacityRefused", "EnsureLocalCapacity", kOom, 0, kOom},
        DetectionFailure{"NoPropertyName", "NewStringUTF", kOom, 0, nullptr},
        DetectionFailure{"NoSystemClass", "FindClass", "java/lang/NoClassDefFoundError", 0, nullptr},
        DetectionFailure{"NoGetProperty", "GetStaticMethodID", "java/lang/NoSuchMethodError", 0,
                         nullptr},
        DetectionFailure{"GetPropertyThrows", "CallStaticObjectMethodV",
                         "java/lang/SecurityException", 0, nullptr},
        DetectionFailure{"NoValueBytes", "GetStringUTFChars", kOom, 0, kOom},
        DetectionFailure{"NoStringClass", "FindClass", "java/lang/NoClassDefFoundError", 1,
                         "java/lang/NoClassDefFoundError"},
        DetectionFailure{"NoGetBytesId", "GetMethodID", "java/lang/NoSuchMethodError", 0,
                         "java/lang/NoSuchMethodError"},
        DetectionFailure{"NoConstructorId", "GetMethodID", "java/lang/NoSuchMethodError", 1,
                         "java/lang/NoSuchMethodError"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(EncodingTest, UnsetPropertyIsReadAtEveryConversionUntilItIsSet) {
    set_system_property(env_, kProperty, nullptr);
    Interposer ip(env_);
    jstring s = make_string(env_, u"\u00E9\u20AC");
    for (int i = 0; i < 2; ++i) {
        ip.clear();
        expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), "\xE9?");
        EXPECT_EQ(ip.count("CallStaticObjectMethodV"), 1);  // getProperty
        EXPECT_EQ(ip.count("GetStringUTFChars"), 0);
        EXPECT_EQ(ip.count("ExceptionClear"), 0);  // nothing to clear
    }
    set_system_property(env_, kProperty, "ISO646-US");
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), "??");
    set_system_property(env_, kProperty, nullptr);
    ip.clear();
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), "??");
    EXPECT_EQ(ip.count("CallStaticObjectMethodV"), 0);
}

// ---- The three fast paths (and the undetermined mode) ---------------------

class EncodeFastPathTest : public JvmTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        set_system_property(env_, kProperty, GetParam());
    }
};

TEST_P(EncodeFastPathTest, UnitsMapOneToOneWithNoCallInTheCriticalRegion) {
    struct Case {
        std::u16string units;
        std::string bytes;
    };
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
        ip.clear();
        jboolean copy = JNI_FALSE;
        expect_platform(JNU_GetStringPlatformChars(ip.env(), make_string(env_, c.units), &copy),
                        c.bytes);
        EXPECT_EQ(copy, JNI_TRUE);
        expect_critical_region_empty(ip.names());
        EXPECT_EQ(ip.count("ReleaseStringCritical"), 1);
    }
}

TEST_P(EncodeFastPathTest, NoCharactersGiveNullAndThrowNothing) {
    Interposer ip(env_);
    jstring s = make_string(env_, u"abc");
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), "abc");
    ip.clear();
    ip.fail("GetStringCritical");
    jboolean copy = JNI_FALSE;
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.env(), s, &copy), nullptr);
    EXPECT_EQ(copy, JNI_TRUE);
    EXPECT_FALSE(env_->ExceptionCheck());
    const auto names = ip.names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "GetStringCritical");
}

INSTANTIATE_TEST_SUITE_P(Modes, EncodeFastPathTest,
                         ::testing::Values("ISO8859-1", "ISO646-US", "Cp1252", nullptr),
                         [](const auto &info) {
                             const char *p = info.param;
                             if (p == nullptr) return std::string("Unset");
                             return std::string(p[3] == '8' ? "Latin1" : p[3] == '6' ? "Ascii"
                                                                                      : "Windows1252");
                         });

// ---- The general path --------------------------------------------------------

TEST_F(EncodingTest, SupportedCharsetIsAskedOnceAndNamedToGetBytes) {
    set_system_property(env_, kProperty, "UTF-8");
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {u"\u00E9", "\xC3\xA9"}, {u"", ""}, {u"a\0b"s, "a\0b"s}, {u"\U0001F600", "\xF0\x9F\x98\x80"}};
    Interposer ip(env_);
    int queries = 0;
    for (const auto &c : cases) {
        jboolean copy = JNI_FALSE;
        expect_platform(JNU_GetStringPlatformChars(ip.env(), make_string(env_, c.units), &copy),
                        c.bytes);
        EXPECT_EQ(copy, JNI_TRUE);
        queries += ip.count("CallStaticBooleanMethodV");
        const auto texts = ip.texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "GetMethodID(ref, \"getBytes\", \"()[B\")"),
                  0);
        ip.clear();
    }
    EXPECT_EQ(queries, 1);
}

// Default-charset bytes of s, as the JVM gives them.
std::string default_bytes(JNIEnv *env, jstring s) {
    jclass string_class = env->FindClass("java/lang/String");
    jmethodID get_bytes = env->GetMethodID(string_class, "getBytes", "()[B");
    auto array = static_cast<jbyteArray>(env->CallObjectMethod(s, get_bytes));
    std::string out(static_cast<std::size_t>(env->GetArrayLength(array)), '\0');
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(out.size()),
                            reinterpret_cast<jbyte *>(out.data()));
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(string_class);
    return out;
}

// A legal name Java does not know answers false; an illegal one makes the
// query throw, which is cleared. Either way the default charset converts and
// the query is asked again next time.
class UnsupportedCharsetTest : public JvmTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnsupportedCharsetTest, ConvertsInTheDefaultCharsetAndAsksAgainEveryTime) {
    set_system_property(env_, kProperty, GetParam());
    jstring s = make_string(env_, u"dir/\u00E9\u20AC");
    const std::string expected = default_bytes(env_, s);
    Interposer ip(env_);
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), expected);
    for (int i = 0; i < 3; ++i) {
        ip.clear();
        jboolean copy = JNI_FALSE;
        expect_platform(JNU_GetStringPlatformChars(ip.env(), s, &copy), expected);
        EXPECT_EQ(copy, JNI_TRUE);
        EXPECT_FALSE(env_->ExceptionCheck());
        const auto texts = ip.texts();
        const auto names = ip.names();
        EXPECT_EQ(ip.count("CallStaticBooleanMethodV"), 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "GetMethodID(ref, \"getBytes\", \"()[B\")"),
                  1);
        expect_nothing_called_while_pending(names, nth_call(names, "CallStaticBooleanMethodV", 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, UnsupportedCharsetTest,
                         ::testing::Values("X-MORVANT-NONE", "bad name!"),
                         [](const auto &info) {
                             return std::string(info.param[0] == 'X' ? "Unknown" : "Illegal");
                         });

struct GeneralFailure {
    const char *label;
    const char *property;
    const char *function;
    const char *exception;
    std::vector<std::string> tail;  // the last calls of the failed conversion
};
void PrintTo(const GeneralFailure &c, std::ostream *os) { *os << c.label; }

class EncodeGeneralFailureTest : public JvmTest, public ::testing::WithParamInterface<GeneralFailure> {};

TEST_P(EncodeGeneralFailureTest, GivesNullWithTheExceptionPending) {
    const GeneralFailure &f = GetParam();
    set_system_property(env_, kProperty, f.property);
    jstring s = make_string(env_, u"abc");
    Interposer ip(env_);
    expect_platform(JNU_GetStringPlatformChars(ip.env(), s, nullptr), "abc");
    ip.clear();
    ip.fail(f.function, f.exception);
    jboolean copy = JNI_FALSE;
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.env(), s, &copy), nullptr);
    EXPECT_EQ(copy, JNI_TRUE);
    EXPECT_EQ(take_exception(env_).class_name, f.exception);
    const auto names = ip.names();
    expect_nothing_called_while_pending(names, nth_call(names, f.function, 0));
    auto texts = ip.texts();
    ASSERT_GE(texts.size(), f.tail.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<long>(f.tail.size()), texts.end()),
              f.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EncodeGeneralFailureTest,
    ::testing::Values(
        GeneralFailure{"CapacityRefused", "UTF-8", "EnsureLocalCapacity", kOom,
                       {"EnsureLocalCapacity(2)"}},
        GeneralFailure{"GetBytesThrows",
                       "UTF-8",
                       "CallObjectMethodV",
                       "java/lang/IllegalStateException",
                       {"EnsureLocalCapacity(2)", "CallObjectMethodV(ref, ref, ref)",
                        "ExceptionCheck()", "DeleteLocalRef(null)"}},
        GeneralFailure{"DefaultGetBytesThrows",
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
        set_system_property(env_, kProperty, GetParam());
        // Detection and the support query are done before anything is counted.
        JNU_ReleaseStringPlatformChars(
            env_, nullptr, JNU_GetStringPlatformChars(env_, make_string(env_, u"warm"), nullptr));
    }
    bool general() const { return std::string(GetParam()) == "UTF-8"; }
};

TEST_P(EncodeBufferTest, OneAllocationOfTheLengthPlusOneAtLeastFour) {
    MORVANT_REQUIRE_HEAP_PROBE();
    for (std::size_t n : {0, 1, 2, 3, 4, 100}) {
        SCOPED_TRACE(n);
        HeapProbe probe;
        const char *chars =
            JNU_GetStringPlatformChars(env_, make_string(env_, std::u16string(n, u'q')), nullptr);
        ASSERT_NE(chars, nullptr);
        EXPECT_EQ(std::string(chars, n + 1), std::string(n, 'q') + '\0');
        JNU_ReleaseStringPlatformChars(env_, nullptr, chars);
        const auto mallocs = probe.mallocs();
        ASSERT_EQ(mallocs.size(), 1u);
        EXPECT_EQ(mallocs[0].size, std::max<std::size_t>(4, n + 1));
        EXPECT_EQ(mallocs[0].block, chars);
    }
}

TEST_P(EncodeBufferTest, NoBufferThrowsOutOfMemoryWithoutMessageAfterTheCriticalRegion) {
    MORVANT_REQUIRE_HEAP_PROBE();
    jstring s = make_string(env_, u"abc");
    Interposer ip(env_);
    HeapProbe probe;
    probe.fail();
    jboolean copy = JNI_FALSE;
    EXPECT_EQ(JNU_GetStringPlatformChars(ip.env(), s, &copy), nullptr);
    EXPECT_EQ(copy, JNI_TRUE);
    const Thrown thrown = take_exception(env_);
    EXPECT_EQ(thrown.class_name, kOom);
    EXPECT_FALSE(thrown.has_message);
    const auto names = ip.names();
    expect_critical_region_empty(names);
    expect_nothing_called_while_pending(names, nth_call(names, "ThrowNew", 0));
    // The general path drops its byte array too.
    const auto texts = ip.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), general() ? "DeleteLocalRef(ref)" : "ThrowNew(ref, null)");
}

INSTANTIATE_TEST_SUITE_P(Modes, EncodeBufferTest,
                         ::testing::Values("ISO8859-1", "ISO646-US", "Cp1252", "UTF-8"),
                         [](const auto &info) {
                             const char *p = info.param;
                             return std::string(p[0] == 'U'   ? "General"
                                                : p[3] == '8' ? "Latin1"
                                                : p[3] == '6' ? "Ascii"
                                                              : "Windows1252");
                         });

// Threads whose first conversions overlap all convert right, and every
// global reference a lost race made is deleted again: one for the encoding
// name and one for the String class stay.
TEST_F(EncodingTest, OverlappingFirstConversionsKeepOneOfEachGlobalReference) {
    set_system_property(env_, kProperty, "UTF-16LE");
    jstring s = static_cast<jstring>(env_->NewGlobalRef(make_string(env_, u"\u00E9")));
    Interposer ip(env_);
    std::atomic<int> waiting{8};
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            JNIEnv *env = nullptr;
            vm()->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr);
            JNIEnv *recorded = ip.env();
            for (--waiting; waiting > 0;) std::this_thread::yield();
            const char *chars = JNU_GetStringPlatformChars(recorded, s, nullptr);
            right += chars != nullptr && std::string(chars, 3) == "\xE9\0\0"s;
            JNU_ReleaseStringPlatformChars(env, s, chars);
            vm()->DetachCurrentThread();
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(right, 8);
    EXPECT_EQ(ip.count("NewGlobalRef") - ip.count("DeleteGlobalRef"), 2);
    env_->DeleteGlobalRef(s);
}

TEST_F(EncodingTest, ReleasingNullDoesNothing) { JNU_ReleaseStringPlatformChars(env_, nullptr, nullptr); }

}  // namespace
}  // namespace morvant::test
