// VLC_LoadLibrary's use of JNI: the path's conversion, and in the general mode
// its check, and nothing else.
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
// the encoding cannot hold names no library), between the conversion's
// exception check and its copy of the bytes. The fast modes make their check
// inside the critical region, with no JNI call.
TEST_P(EngineLoadTest, MakesNoJniCallButThePathConversionAndItsCheck) {
    const bool general = std::string(GetParam()) == "UTF-8";
    const std::vector<std::string> check =
        general ? std::vector<std::string>{"NewObjectV(ref, ref, ref)", "ExceptionCheck()",
                                           "CallBooleanMethodV(ref, ref, ref)", "ExceptionCheck()",
                                           "DeleteLocalRef(ref)"}
                : std::vector<std::string>{};
    const std::size_t checkAt = 3;  // after EnsureLocalCapacity, getBytes and its ExceptionCheck
    Interposer ip(env_);
    for (const char *path : {MORVANT_RECENGINE, "/nonexistent/libengine.so"}) {
        SCOPED_TRACE(path);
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
        ASSERT_GE(calls.size(), checkAt + check.size());
        const auto first = calls.begin() + static_cast<std::ptrdiff_t>(checkAt);
        const auto last = first + static_cast<std::ptrdiff_t>(check.size());
        EXPECT_EQ(TextsOf({first, last}), check);
        calls.erase(first, last);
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
    const bool general = std::string(GetParam()) == "UTF-8";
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

INSTANTIATE_TEST_SUITE_P(Modes, EngineLoadTest, ::testing::Values("Cp1252", "UTF-8"),
                         [](const auto &info) {
                             return std::string(info.param[0] == 'C' ? "Windows1252" : "General");
                         });

}  // namespace
}  // namespace morvant::test
