// VLC_LoadLibrary's use of JNI: the path's conversion and nothing else.
#include <set>
#include <string>
#include <vector>

#include "interposer.h"
#include <morvant/jnu.h>
#include "jvm.h"

extern "C" {
JNIEXPORT jint JNICALL Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1LoadLibrary(JNIEnv *,
                                                                                     jclass,
                                                                                     jstring);
JNIEXPORT jint JNICALL Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1Create(JNIEnv *,
                                                                                jclass);
}

namespace morvant::test {
namespace {

const auto load_library = Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1LoadLibrary;
const auto create = Java_org_tessaline_ihm_mediaplayer_WVLC_Morvant_VLC_1Create;

class EngineLoadTest : public JvmTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        set_system_property(env_, "sun.jnu.encoding", GetParam());
    }
};

std::set<void *> callers(const Interposer &ip) {
    std::set<void *> out;
    for (const auto &c : ip.calls()) out.insert(c.caller);
    return out;
}

// The JNI calls of VLC_LoadLibrary are those of JNU_GetStringPlatformChars on
// the same path, made from the same places in the library.
TEST_P(EngineLoadTest, MakesNoJniCallButThePathConversion) {
    Interposer ip(env_);
    for (const char *path : {MORVANT_RECENGINE, "/nonexistent/libengine.so"}) {
        SCOPED_TRACE(path);
        jstring jpath = env_->NewStringUTF(path);
        jboolean copy = JNI_FALSE;
        // The first conversion of the process also detects the encoding.
        JNU_ReleaseStringPlatformChars(env_, jpath, JNU_GetStringPlatformChars(ip.env(), jpath, &copy));
        ip.clear();
        JNU_ReleaseStringPlatformChars(env_, jpath, JNU_GetStringPlatformChars(ip.env(), jpath, &copy));
        const auto texts = ip.texts();
        const auto places = callers(ip);
        ip.clear();
        const bool loadable = std::string(path) == MORVANT_RECENGINE;
        EXPECT_EQ(load_library(ip.env(), nullptr, jpath), loadable ? 1 : 0);
        EXPECT_EQ(ip.texts(), texts);
        EXPECT_EQ(callers(ip), places);
        ip.clear();
        EXPECT_EQ(create(ip.env(), nullptr), loadable ? 100 : -1);
        EXPECT_TRUE(ip.calls().empty());
    }
}

// A conversion that yields nothing loads nothing: the bridge is not loaded
// afterwards, and the conversion's exception, if any, stays for the caller.
TEST_P(EngineLoadTest, FailedConversionUnloadsTheBridge) {
    const bool general = std::string(GetParam()) == "UTF-8";
    Interposer ip(env_);
    jstring jpath = env_->NewStringUTF(MORVANT_RECENGINE);
    ASSERT_EQ(load_library(ip.env(), nullptr, jpath), 1);
    ASSERT_EQ(create(ip.env(), nullptr), 100);
    if (general) {
        ip.fail("CallObjectMethodV", "java/lang/OutOfMemoryError");
    } else {
        ip.fail("GetStringCritical");
    }
    EXPECT_EQ(load_library(ip.env(), nullptr, jpath), 0);
    EXPECT_EQ(take_exception(env_).class_name, general ? "java/lang/OutOfMemoryError" : "");
    EXPECT_EQ(create(ip.env(), nullptr), -1);
}

TEST_P(EngineLoadTest, NullPathThrowsAndUnloadsTheBridge) {
    jstring jpath = env_->NewStringUTF(MORVANT_RECENGINE);
    ASSERT_EQ(load_library(env_, nullptr, jpath), 1);
    EXPECT_EQ(load_library(env_, nullptr, nullptr), 0);
    EXPECT_EQ(take_exception(env_).class_name, "java/lang/NullPointerException");
    EXPECT_EQ(create(env_, nullptr), -1);
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineLoadTest, ::testing::Values("Cp1252", "UTF-8"),
                         [](const auto &info) {
                             return std::string(info.param[0] == 'C' ? "Windows1252" : "General");
                         });

}  // namespace
}  // namespace morvant::test
