// VLC_LoadLibrary's use of JNI: the path's conversion, and in the general mode
// its check, and nothing else.
#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <morvant/jnu.h>
#include "engine_handle.h"
#include "interposer.h"
#include "jvm.h"
#include "org_tessaline_ihm_mediaplayer_WVLC_Morvant.h"

namespace morvant::test {
namespace {

const auto LoadEngine = MORVANT_NATIVE(LoadLibrary);
const auto Create = MORVANT_NATIVE(Create);

class EngineLoadTest : public JvmTest, public ::testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        JvmTest::SetUp();
        SetSystemProperty(env_, "sun.jnu.encoding", GetParam());
    }
};

std::set<void *> Callers(const std::vector<JniCall> &calls) {
    std::set<void *> out;
    for (const auto &c : calls) out.insert(c.caller);
    return out;
}

std::vector<std::string> TextsOf(const std::vector<JniCall> &calls) {
    std::vector<std::string> out;
    for (const auto &c : calls) out.push_back(c.text);
    return out;
}

// The JNI calls of VLC_LoadLibrary are those of JNU_GetStringPlatformChars on
// the same path, made from the same places in the library, and in the general
// mode the check that the path's bytes decode to the path again (a path that
// the encoding cannot hold names no library), after the conversion's copy of
// the bytes. UTF-8 puts '?' for every character it loses, so only a path
// whose bytes hold one is checked there; MS932 also writes some characters as
// bytes of others, and every path is checked. The fast modes make their check
// inside the critical region, with no JNI call.
TEST_P(EngineLoadTest, MakesNoJniCallButThePathConversionAndItsCheck) {
    const std::string mode = GetParam();
    const std::vector<std::string> check = {"NewObjectV(ref, ref, ref)", "ExceptionCheck()",
                                            "CallBooleanMethodV(ref, ref, ref)", "ExceptionCheck()",
                                            "DeleteLocalRef(ref)"};
    // After EnsureLocalCapacity, getBytes, its ExceptionCheck, GetArrayLength
    // and GetByteArrayRegion.
    const std::size_t checkAt = 5;
    Interposer ip(env_);
    for (const char *path :
         {MORVANT_RECENGINE, "/nonexistent/libengine.so", "/nonexistent/lib?.so"}) {
        SCOPED_TRACE(path);
        const bool checked = mode == "MS932" ||
                             (mode == "UTF-8" && std::string(path).find('?') != std::string::npos);
        jstring jpath = env_->NewStringUTF(path);
        jboolean copy = JNI_FALSE;
        // The first conversion of the process also detects the encoding, and
        // the first comparison looks equals up.
        JNU_ReleaseStringPlatformChars(env_, jpath,
                                       JNU_GetStringPlatformChars(ip.Env(), jpath, &copy));
        JNU_Equals(env_, jpath, jpath);
        ip.Clear();
        JNU_ReleaseStringPlatformChars(env_, jpath,
                                       JNU_GetStringPlatformChars(ip.Env(), jpath, &copy));
        const auto conversion = ip.Calls();
        ip.Clear();
        const bool loadable = std::string(path) == MORVANT_RECENGINE;
        EXPECT_EQ(LoadEngine(ip.Env(), nullptr, jpath), loadable ? 1 : 0);
        auto calls = ip.Calls();
        if (checked) {
            ASSERT_GE(calls.size(), checkAt + check.size());
            const auto first = calls.begin() + static_cast<std::ptrdiff_t>(checkAt);
            const auto last = first + static_cast<std::ptrdiff_t>(check.size());
            EXPECT_EQ(TextsOf({first, last}), check);
            calls.erase(first, last);
        }
        EXPECT_EQ(TextsOf(calls), TextsOf(conversion));
        EXPECT_EQ(Callers(calls), Callers(conversion));
        ip.Clear();
        EXPECT_EQ(Create(ip.Env(), nullptr), loadable ? 100 : -1);
        EXPECT_TRUE(ip.Calls().empty());
    }
}

// A conversion that yields nothing loads nothing: the bridge is not loaded
// afterwards, and the conversion's exception, if any, stays for the caller.
TEST_P(EngineLoadTest, FailedConversionUnloadsTheBridge) {
    const bool general = std::string(GetParam()) != "Cp1252";
    Interposer ip(env_);
    jstring jpath = env_->NewStringUTF(MORVANT_RECENGINE);
    ASSERT_EQ(LoadEngine(ip.Env(), nullptr, jpath), 1);
    ASSERT_EQ(Create(ip.Env(), nullptr), 100);
    if (general) {
        ip.Fail("CallObjectMethodV", "java/lang/OutOfMemoryError");
    } else {
        ip.Fail("GetStringCritical");
    }
    EXPECT_EQ(LoadEngine(ip.Env(), nullptr, jpath), 0);
    EXPECT_EQ(TakeException(env_).className, general ? "java/lang/OutOfMemoryError" : "");
    EXPECT_EQ(Create(ip.Env(), nullptr), -1);
}

TEST_P(EngineLoadTest, NullPathThrowsAndUnloadsTheBridge) {
    jstring jpath = env_->NewStringUTF(MORVANT_RECENGINE);
    ASSERT_EQ(LoadEngine(env_, nullptr, jpath), 1);
    EXPECT_EQ(LoadEngine(env_, nullptr, nullptr), 0);
    EXPECT_EQ(TakeException(env_).className, "java/lang/NullPointerException");
    EXPECT_EQ(Create(env_, nullptr), -1);
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineLoadTest, ::testing::Values("Cp1252", "UTF-8", "MS932"),
                         [](const auto &info) {
                             const std::string mode = info.param;
                             return mode == "Cp1252"  ? "Windows1252"
                                    : mode == "UTF-8" ? "GeneralUtf8"
                                                      : "GeneralMs932";
                         });

// A path in windows-1252 mode, the byte its last unit narrows to, and
// whether that byte names the unit: U+0080 to U+009F pass through as bytes
// 0x80 to 0x9F, which the code page gives to other characters, or to none.
struct Windows1252Path {
    jchar unit;
    unsigned char byte;
    bool loads;
};

const Windows1252Path Windows1252Paths[] = {
    {0x20AC, 0x80, true},  {0x0178, 0x9F, true},  {0x00E9, 0xE9, true},  {0x0080, 0x80, false},
    {0x0081, 0x81, false}, {0x008D, 0x8D, false}, {0x009F, 0x9F, false},
};

// Links to the alternative engine in a folder of the test's, and paths of
// them as Java strings.
class LinkedPathTest : public EngineLoadTest {
  protected:
    void SetUp() override {
        EngineLoadTest::SetUp();
        char pattern[] = "/tmp/morvant-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (const auto &file : files_) unlink(file.c_str());
        rmdir(dir_.c_str());
        EngineLoadTest::TearDown();
    }
    // dir/e<byte>.so, a link to the alternative engine.
    void Link(unsigned char byte) {
        const std::string file = dir_ + "/e" + static_cast<char>(byte) + ".so";
        if (symlink(MORVANT_RECENGINE_ALT, file.c_str()) == 0) files_.push_back(file);
    }
    // dir/e<unit>.so.
    jstring Path(jchar unit) {
        std::vector<jchar> units(dir_.begin(), dir_.end());
        for (jchar c : std::initializer_list<jchar>{u'/', u'e', unit, u'.', u's', u'o'}) {
            units.push_back(c);
        }
        return env_->NewString(units.data(), static_cast<jsize>(units.size()));
    }
    std::string dir_;
    std::vector<std::string> files_;
};

class Windows1252PathTest : public LinkedPathTest {};

// The refusing conversion of paths refuses a unit whose byte does not decode
// back to it: the file named by that byte is not loaded, nothing is. The
// general conversion keeps passing the unit through as its byte.
TEST_P(Windows1252PathTest, AUnitWhoseByteNamesAnotherCharacterLoadsNothing) {
    for (const auto &p : Windows1252Paths) Link(p.byte);
    for (const auto &p : Windows1252Paths) {
        SCOPED_TRACE(static_cast<int>(p.unit));
        ASSERT_EQ(LoadEngine(env_, nullptr, env_->NewStringUTF(MORVANT_RECENGINE)), 1);
        ASSERT_EQ(Create(env_, nullptr), 100);
        jstring path = Path(p.unit);
        EXPECT_EQ(LoadEngine(env_, nullptr, path), p.loads ? 1 : 0);
        EXPECT_EQ(TakeException(env_).className, "");
        EXPECT_EQ(Create(env_, nullptr), p.loads ? 200 : -1);
        const char *chars = JNU_GetStringPlatformChars(env_, path, nullptr);
        ASSERT_NE(chars, nullptr);
        EXPECT_EQ(static_cast<unsigned char>(chars[dir_.size() + 2]), p.byte);
        JNU_ReleaseStringPlatformChars(env_, path, chars);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Windows1252PathTest, ::testing::Values("Cp1252", "utf-16le"),
                         [](const auto &info) {
                             return std::string(info.param[0] == 'C' ? "Cp1252" : "Utf16le");
                         });

class GeneralPathTest : public LinkedPathTest {};

// The general mode's bytes name their path, or nothing loads: MS932 writes
// U+00A5 as 0x5C, a backslash, with no '?' to show it, and UTF-8 a lone
// surrogate as '?', while a '?' of the path itself loads as it stands.
TEST_P(GeneralPathTest, BytesThatNameAnotherFileLoadNothing) {
    Link('\\');
    Link('?');
    const jchar lost = std::string(GetParam()) == "MS932" ? 0x00A5 : 0xD800;
    for (const jchar unit : {lost, jchar{u'?'}}) {
        SCOPED_TRACE(static_cast<int>(unit));
        const bool loads = unit == u'?';
        ASSERT_EQ(LoadEngine(env_, nullptr, env_->NewStringUTF(MORVANT_RECENGINE)), 1);
        EXPECT_EQ(LoadEngine(env_, nullptr, Path(unit)), loads ? 1 : 0);
        EXPECT_EQ(TakeException(env_).className, "");
        EXPECT_EQ(Create(env_, nullptr), loads ? 200 : -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GeneralPathTest, ::testing::Values("UTF-8", "MS932"),
                         [](const auto &info) {
                             return std::string(info.param[0] == 'U' ? "Utf8" : "Ms932");
                         });

}  // namespace
}  // namespace morvant::test
