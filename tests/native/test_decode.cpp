// Native-to-Java strings: buffers and heap use of the fast paths, the general
// path's calls, and the failures a healthy JVM never shows.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <morvant/jnu.h>
#include "char_maps.h"
#include "decode.h"
#include "heap_probe.h"
#include "interposer.h"
#include "jvm.h"

namespace morvant::test {
namespace {

using jnu::DecodableLength;

class DecodeTest : public JvmTest {
  protected:
    void UseEncoding(const char *name) { SetSystemProperty(env_, "sun.jnu.encoding", name); }

    // The string's UTF-16 units.
    std::u16string Units(jstring s) {
        std::u16string out(static_cast<std::size_t>(env_->GetStringLength(s)), u'\0');
        env_->GetStringRegion(s, 0, static_cast<jsize>(out.size()),
                              reinterpret_cast<jchar *>(out.data()));
        return out;
    }

    // What new String(bytes) gives in the JVM's default charset.
    std::u16string DefaultCharsetDecoding(const std::string &bytes) {
        jclass stringClass = env_->FindClass("java/lang/String");
        jmethodID init = env_->GetMethodID(stringClass, "<init>", "([B)V");
        jbyteArray array = env_->NewByteArray(static_cast<jsize>(bytes.size()));
        env_->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                                 reinterpret_cast<const jbyte *>(bytes.data()));
        return Units(static_cast<jstring>(env_->NewObject(stringClass, init, array)));
    }

    // A conversion of str through a byte array, each of its steps failing in
    // turn: null with the exception of the step that failed, the array given
    // back, nothing tried after.
    void ExpectByteArrayStepFailures(const char *str) {
        struct Failure {
            const char *function;
            std::vector<std::string> calls;  // the whole sequence of calls
        };
        const Failure failures[] = {
            {"EnsureLocalCapacity", {"EnsureLocalCapacity"}},
            {"NewByteArray", {"EnsureLocalCapacity", "NewByteArray"}},
            {"NewObjectV",
             {"EnsureLocalCapacity", "NewByteArray", "SetByteArrayRegion", "NewObjectV",
              "DeleteLocalRef"}},
        };
        for (const auto &f : failures) {
            SCOPED_TRACE(f.function);
            Interposer ip(env_);
            ip.Fail(f.function, "java/lang/OutOfMemoryError");
            EXPECT_EQ(JNU_NewStringPlatform(ip.Env(), str), nullptr);
            EXPECT_EQ(ip.Names(), f.calls);
            EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
        }
    }
};

// ---- The fast paths' buffers ------------------------------------------------

struct FastMode {
    const char *property;
    char16_t highByteE9;  // what byte 0xE9 decodes to
    char widened;         // a byte above 0x7F that becomes another unit; 0: none
    jnu::Widen widen;     // the mode's mapping
};

void PrintTo(const FastMode &mode, std::ostream *os) {
    *os << mode.property;
}

class FastPathTest : public DecodeTest, public ::testing::WithParamInterface<FastMode> {
  protected:
    // Detection, outside any count.
    void SetUp() override {
        DecodeTest::SetUp();
        UseEncoding(GetParam().property);
        env_->DeleteLocalRef(JNU_NewStringPlatform(env_, ""));
    }

    std::u16string Mapped(const std::string &bytes) {
        std::u16string units(bytes.size(), u'\0');
        GetParam().widen(bytes.data(), bytes.size(), reinterpret_cast<jchar *>(units.data()));
        return units;
    }
};

// From 128 bytes on, a string whose every byte is the unit of its value comes
// from its bytes, with no buffer; any other widens on the stack up to 512
// bytes and beyond in one heap buffer of two bytes per unit, given back before
// the call returns. Bytes after the first zero are not read. Every string is
// the mode's mapping of its bytes.
TEST_P(FastPathTest, OwnUnitsFromTheirBytesOthersWidenedInOneBuffer) {
    MORVANT_REQUIRE_HEAP_PROBE();
    const char widened = GetParam().widened;
    // Every byte, and every byte that the mode keeps as its unit.
    std::string all, own;
    for (int i = 1; i < 256; ++i) {
        all += static_cast<char>(i);
        if (widened == 0 || i < 0x80 || (widened == '\x80' && i >= 0xA0))
            own += static_cast<char>(i);
    }
    struct Case {
        const char *label;
        std::string bytes;
        bool widens;
        std::size_t heapBytes;  // 0: no allocation
    };
    std::vector<Case> cases = {
        {"empty", "", true, 0},
        {"one byte", "\xE9", true, 0},
        {"short", std::string(126, 'a') + "\xE9", true, 0},
        {"own units from 128 bytes", std::string(127, 'a') + "\xE9", false, 0},
        {"own units, 4000", std::string(3999, 'a') + "\xE9", false, 0},
        {"the bytes that keep their units", own + own, false, 0},
    };
    if (widened == '\xE9') {  // ASCII: 0xE9 is '?' wherever it stands
        cases[3].widens = cases[4].widens = true;
        cases[4].heapBytes = 8000;
    }
    if (widened != 0) {
        cases.push_back({"every byte", all + all, true, 0});
        // Every place of a 64-byte block and of the rest after the blocks.
        for (std::size_t at : {0, 63, 64, 127, 128, 191, 192, 199}) {
            std::string bytes(200, 'a');
            bytes[at] = widened;
            cases.push_back({"one widened byte", bytes, true, 0});
        }
        cases.push_back({"512 on the stack", std::string(511, 'a') + widened, true, 0});
        cases.push_back({"513 on the heap", std::string(512, 'a') + widened, true, 1026});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << ", " << c.bytes.size() << " bytes");
        const std::string terminated = c.bytes + std::string("\0zz", 3);  // never read
        Interposer ip(env_);
        HeapProbe heap;
        jstring s = JNU_NewStringPlatform(ip.Env(), terminated.c_str());
        ASSERT_NE(s, nullptr);
        const auto calls = heap.Mallocs();
        if (c.heapBytes == 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].size, c.heapBytes);
            EXPECT_TRUE(calls[0].freed);
        }
        EXPECT_EQ(ip.Count("NewString"), c.widens ? 1 : 0);
        EXPECT_EQ(ip.Count("NewByteArray"), c.widens ? 0 : 1);
        EXPECT_EQ(Units(s), Mapped(c.bytes));
        if (!c.bytes.empty() && c.bytes.back() == '\xE9') {
            EXPECT_EQ(Units(s).back(), GetParam().highByteE9);
        }
        env_->DeleteLocalRef(s);
    }
}

TEST_P(FastPathTest, HeapBufferThatCannotBeHadRaisesOutOfMemory) {
    MORVANT_REQUIRE_HEAP_PROBE();
    if (GetParam().widened == 0) GTEST_SKIP() << "every long string decodes from its bytes";
    const std::string bytes = std::string(512, 'a') + GetParam().widened;
    Interposer ip(env_);
    HeapProbe heap;
    heap.Fail();
    EXPECT_EQ(JNU_NewStringPlatform(ip.Env(), bytes.c_str()), nullptr);
    EXPECT_EQ(ip.Count("NewString"), 0);
    const Thrown t = TakeException(env_);
    EXPECT_EQ(t.className, "java/lang/OutOfMemoryError");
    EXPECT_FALSE(t.hasMessage);
}

TEST_P(FastPathTest, NewStringFailureLeavesItsException) {
    Interposer ip(env_);
    ip.Fail("NewString", "java/lang/OutOfMemoryError");
    EXPECT_EQ(JNU_NewStringPlatform(ip.Env(), "abc"), nullptr);
    EXPECT_EQ(ip.Texts(), std::vector<std::string>{"NewString(ref, 3)"});
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
}

TEST_P(FastPathTest, StringFromBytesFailuresGiveNullWithTheException) {
    const std::string bytes(200, 'a');
    env_->DeleteLocalRef(JNU_NewStringPlatform(env_, bytes.c_str()));  // the constructor's lookup
    ExpectByteArrayStepFailures(bytes.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FastPathTest,
    ::testing::Values(FastMode{"ISO8859-1", u'\u00E9', 0, jnu::WidenLatin1},
                      FastMode{"ISO646-US", u'?', '\xE9', jnu::WidenAscii},
                      FastMode{"Cp1252", u'\u00E9', '\x80', jnu::WidenWindows1252},
                      FastMode{"utf-16le", u'\u00E9', '\x80', jnu::WidenWindows1252}),
    [](const auto &info) {
        std::string name = info.param.property;
        for (auto &ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// ---- The general path --------------------------------------------------------

TEST_F(DecodeTest, GeneralPathDecodesThroughTheCharsetOnceSupportIsConfirmed) {
    UseEncoding("UTF-8");
    env_->DeleteLocalRef(JNU_NewStringPlatform(env_, ""));  // detection
    Interposer ip(env_);
    jstring first = JNU_NewStringPlatform(ip.Env(), "\xC3\xA9\xE2\x82\xAC");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Units(first), u"\u00E9\u20AC");
    EXPECT_EQ(ip.Texts(),
              (std::vector<std::string>{"EnsureLocalCapacity(2)", "NewByteArray(5)",
                                        "SetByteArrayRegion(ref, 0, 5, ref)",
                                        "NewObjectV(ref, ref, ref)", "DeleteLocalRef(ref)"}));
    ip.Clear();
    // Invalid UTF-8 follows the charset's own replacement.
    jstring invalid = JNU_NewStringPlatform(ip.Env(), "a\xFF");
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(Units(invalid), u"a\uFFFD");
    EXPECT_EQ(ip.Count("CallStaticBooleanMethodV") + ip.Count("GetMethodID"), 0);
}

// The first general conversion asks whether the charset is supported; once
// it has answered true, no later one asks.
TEST_F(DecodeTest, GeneralPathAsksForSupportUntilConfirmed) {
    UseEncoding("UTF-8");
    Interposer ip(env_);
    jstring s = JNU_NewStringPlatform(ip.Env(), "\xC3\xA9");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Units(s), u"\u00E9");
    EXPECT_EQ(ip.Count("CallStaticBooleanMethodV"), 1);
    ip.Clear();
    env_->DeleteLocalRef(JNU_NewStringPlatform(ip.Env(), "x"));
    EXPECT_EQ(ip.Count("CallStaticBooleanMethodV"), 0);
}

// An encoding Java does not know: each call asks again and decodes with the
// default-charset constructor, looked up anew every time.
TEST_F(DecodeTest, UnsupportedEncodingDecodesInTheDefaultCharset) {
    UseEncoding("x-morvant-unknown");
    const std::string bytes = "a\xC3\xA9";
    const std::u16string expected = DefaultCharsetDecoding(bytes);
    Interposer ip(env_);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        jstring s = JNU_NewStringPlatform(ip.Env(), bytes.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Units(s), expected);
        EXPECT_EQ(ip.Count("CallStaticBooleanMethodV"), 1);
        auto texts = ip.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "GetMethodID(ref, \"<init>\", \"([B)V\")"),
                  1);
        EXPECT_EQ(texts.back(), "DeleteLocalRef(ref)");
        ip.Clear();
        env_->DeleteLocalRef(s);
    }
}

TEST_F(DecodeTest, GeneralPathFailuresGiveNullWithTheException) {
    UseEncoding("UTF-8");
    env_->DeleteLocalRef(JNU_NewStringPlatform(env_, ""));
    ExpectByteArrayStepFailures("abc");
}

TEST_F(DecodeTest, FailedDetectionGivesNullWithItsException) {
    Interposer ip(env_);
    ip.Fail("EnsureLocalCapacity", "java/lang/OutOfMemoryError");
    EXPECT_EQ(JNU_NewStringPlatform(ip.Env(), "abc"), nullptr);
    EXPECT_EQ(ip.Names(), std::vector<std::string>{"EnsureLocalCapacity"});
    EXPECT_EQ(TakeException(env_).className, "java/lang/OutOfMemoryError");
}

TEST_F(DecodeTest, AliasGivesTheSameString) {
    UseEncoding("Cp1252");
    jstring s = NewStringPlatform(env_, "\x80\xE9");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Units(s), u"\u20AC\u00E9");
}

// ---- Strings no Java string can hold -----------------------------------------

TEST(DecodableLength, EndsAtTheLargestJavaStringLength) {
    constexpr auto Largest = static_cast<std::size_t>(std::numeric_limits<jsize>::max());
    EXPECT_TRUE(DecodableLength(0));
    EXPECT_TRUE(DecodableLength(Largest));
    EXPECT_FALSE(DecodableLength(Largest + 1));
    EXPECT_FALSE(DecodableLength(SIZE_MAX));
    EXPECT_FALSE(DecodableLength(SIZE_MAX / sizeof(jchar) + 1));
}

// A native string of blocks times 2 MB bytes of fill (by default 2^31, one
// more than the longest Java string) at the cost of 2 MB: one block mapped
// end to end again and again, followed by a page of zeros.
class GiantString {
  public:
    static constexpr std::size_t Block = std::size_t{2} << 20;
    static constexpr std::size_t Blocks = 1024;
    static constexpr std::size_t Length = Block * Blocks;

    explicit GiantString(char fill = 'a', std::size_t blocks = Blocks) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = Block * blocks + page;
        const int fd = memfd_create("giant-string", 0);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(Block)) != 0) return;
        void *block = mmap(nullptr, Block, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (block != MAP_FAILED) {
            std::memset(block, fill, Block);
            munmap(block, Block);
            void *area =
                mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (area != MAP_FAILED) {
                base_ = static_cast<char *>(area);
                for (std::size_t i = 0; i < blocks && base_ != nullptr; ++i) {
                    if (mmap(base_ + i * Block, Block, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) ==
                        MAP_FAILED) {
                        munmap(base_, size_);
                        base_ = nullptr;
                    }
                }
            }
        }
        close(fd);
    }
    ~GiantString() {
        if (base_ != nullptr) munmap(base_, size_);
    }
    const char *c_str() const { return base_; }

  private:
    char *base_ = nullptr;
    std::size_t size_ = 0;
};

// Never a truncated string: null with an OutOfMemoryError, before any buffer
// or Java array is made, on the fast and the general path.
class GiantStringTest : public DecodeTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(GiantStringTest, StringLongerThanAnyJavaStringRaisesOutOfMemory) {
    MORVANT_REQUIRE_HEAP_PROBE();
    GiantString giant;
    // On a 32-bit target the string's 2n bytes of UTF-16 wrap around to 0:
    // there the case must run, not be skipped.
    if (giant.c_str() == nullptr && sizeof(void *) == 4) FAIL() << "cannot map the giant string";
    if (giant.c_str() == nullptr) GTEST_SKIP() << "cannot map the giant string";
    ASSERT_EQ(std::strlen(giant.c_str()), GiantString::Length);
    UseEncoding(GetParam());
    env_->DeleteLocalRef(JNU_NewStringPlatform(env_, ""));
    Interposer ip(env_);
    HeapProbe heap;
    EXPECT_EQ(JNU_NewStringPlatform(ip.Env(), giant.c_str()), nullptr);
    EXPECT_TRUE(heap.Mallocs().empty());
    EXPECT_EQ(ip.Count("NewString") + ip.Count("NewByteArray"), 0);
    const Thrown t = TakeException(env_);
    EXPECT_EQ(t.className, "java/lang/OutOfMemoryError");
    EXPECT_FALSE(t.hasMessage);
}

INSTANTIATE_TEST_SUITE_P(Modes, GiantStringTest, ::testing::Values("ISO8859-1", "UTF-8"),
                         [](const auto &info) {
                             return std::string(info.param) == "UTF-8" ? "general" : "latin1";
                         });

// A Java string with a unit above U+00FF holds at most 2^30-1 units: 2^30
// windows-1252 bytes 0x80 (U+20AC each) are refused with OutOfMemoryError
// before any buffer is made, where NewString would fail with an exception of
// its own.
TEST_F(DecodeTest, WideStringLongerThanTheJvmHoldsRaisesOutOfMemory) {
    MORVANT_REQUIRE_HEAP_PROBE();
    GiantString giant('\x80', GiantString::Blocks / 2);
    if (giant.c_str() == nullptr) GTEST_SKIP() << "cannot map the giant string";
    ASSERT_EQ(std::strlen(giant.c_str()), jnu::MaxWideStringUnits + 1);
    UseEncoding("Cp1252");
    env_->DeleteLocalRef(JNU_NewStringPlatform(env_, ""));
    Interposer ip(env_);
    HeapProbe heap;
    EXPECT_EQ(JNU_NewStringPlatform(ip.Env(), giant.c_str()), nullptr);
    EXPECT_TRUE(heap.Mallocs().empty());
    EXPECT_EQ(ip.Count("NewString"), 0);
    const Thrown t = TakeException(env_);
    EXPECT_EQ(t.className, "java/lang/OutOfMemoryError");
    EXPECT_FALSE(t.hasMessage);
}

// The scan behind that refusal, a stack buffer at a time: any unit above
// U+00FF counts, wherever it lies.
TEST(WidensAboveLatin1, FindsAWideUnitAnywhere) {
    struct Case {
        const char *what;
        std::string bytes;
        jnu::Widen widen;
        bool wide;
    };
    const std::string latin1(3 * jnu::DecodeStackUnits + 7, '\xE9');
    const Case cases[] = {
        {"empty", "", jnu::WidenWindows1252, false},
        {"Latin-1 bytes as windows-1252", latin1, jnu::WidenWindows1252, false},
        {"0x80 first", "\x80" + latin1, jnu::WidenWindows1252, true},
        {"0x9F after a full buffer", latin1 + "\x9F", jnu::WidenWindows1252, true},
        {"undefined 0x81 (U+FFFD)", "ab\x81", jnu::WidenWindows1252, true},
        {"0x80 as Latin-1", latin1 + "\x80", jnu::WidenLatin1, false},
        {"0x80 as ASCII ('?')", latin1 + "\x80", jnu::WidenAscii, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(jnu::WidensAboveLatin1(c.bytes.data(), c.bytes.size(), c.widen), c.wide)
            << c.what;
    }
}

}  // namespace
}  // namespace morvant::test
