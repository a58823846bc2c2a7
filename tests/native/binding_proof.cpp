// Built into morvant_binding_tests, a binary that links the JDK's libjava
// ahead of libmorvant. libjava exports JNU_ functions of the same names, so
// the process's global lookup finds its definitions first: the library's own
// calls between its JNU_ functions must still reach its own definitions.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <morvant/jnu.h>
#include "dynlib.h"
#include "interposer.h"
#include "jvm.h"

namespace morvant::test {
namespace {

std::string ObjectOf(const void *address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "?";
    return info.dli_fname;
}

std::string FileName(const std::string &path) {
    return path.substr(path.rfind('/') + 1);
}

using BindingTest = JvmTest;

// The test binary's own reference to a JNU_ name binds to libjava: the premise
// that makes the next test mean something.
TEST_F(BindingTest, LinkedNameResolvesToLibjava) {
    EXPECT_EQ(FileName(ObjectOf(reinterpret_cast<const void *>(&JNU_ClassString))), "libjava.so");
    EXPECT_EQ(FileName(ObjectOf(reinterpret_cast<const void *>(&JNU_CallStaticMethodByName))),
              "libjava.so");
}

// The first conversion detects the encoding through the library's own
// JNU_CallStaticMethodByName and JNU_ClassString; in the general mode it also
// asks Charset.isSupported. Every JNI call made meanwhile comes from code in
// libmorvant, none from libjava's namesakes.
TEST_F(BindingTest, InternalCallsReachTheLibrarysOwnDefinitions) {
    SetSystemProperty(env_, "sun.jnu.encoding", "UTF-8");
    auto module = platform::LoadModule(MORVANT_LIBRARY);
    ASSERT_NE(module, nullptr);
    auto convert = reinterpret_cast<decltype(&JNU_GetStringPlatformChars)>(
        platform::FindSymbol(module, "JNU_GetStringPlatformChars"));
    ASSERT_NE(convert, nullptr);
    const std::string library = ObjectOf(reinterpret_cast<const void *>(convert));
    ASSERT_EQ(FileName(library), FileName(MORVANT_LIBRARY));

    jstring text = env_->NewStringUTF("caf\xc3\xa9");
    Interposer ip(env_);
    const char *chars = convert(ip.Env(), text, nullptr);
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(std::string(chars), "caf\xc3\xa9");
    std::free(const_cast<char *>(chars));

    const auto texts = ip.Texts();
    for (const char *expected :
         {"FindClass(\"java/lang/System\")", "FindClass(\"java/nio/charset/Charset\")",
          "FindClass(\"java/lang/String\")"}) {
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), expected) != texts.end()) << expected;
    }
    for (const auto &call : ip.Calls()) {
        EXPECT_EQ(ObjectOf(call.caller), library) << call.text;
    }
}

}  // namespace
}  // namespace morvant::test
