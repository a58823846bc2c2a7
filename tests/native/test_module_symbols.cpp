// The platform layer's lookup: a module's own code, and none of its data or
// of its dependencies' symbols, for each copy of a library loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dynlib.h"

namespace morvant::test {
namespace {

namespace fs = std::filesystem;

// Code and an indirect function: entry points.
constexpr const char *OwnNames[] = {"OwnFunction", "OwnIndirect"};
// Read-only data, data, zeroed data: the module's own, but no entry points.
constexpr const char *OwnDataNames[] = {"OwnConstant", "OwnData", "OwnZeroed"};
// The recording engine's, which dlsym reaches through the dependency.
constexpr const char *BorrowedNames[] = {"RecLog", "VLC_Create", "VLC_Play"};

// Checks every name of the tables against dlsym on the same library.
void ExpectOwnSymbolsOnly(const std::string &path) {
    SCOPED_TRACE(path);
    platform::ModuleHandle module = platform::LoadModule(path.c_str());
    ASSERT_NE(module, nullptr);
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    for (const char *name : OwnNames) {
        EXPECT_NE(platform::FindSymbol(module, name), nullptr) << name;
        EXPECT_EQ(platform::FindSymbol(module, name), dlsym(handle, name)) << name;
    }
    for (const char *name : OwnDataNames) {
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
        EXPECT_EQ(platform::FindSymbol(module, name), nullptr) << name;
    }
    for (const char *name : BorrowedNames) {
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
        EXPECT_EQ(platform::FindSymbol(module, name), nullptr) << name;
    }
    // The loader's name of the module is its file's path, as dladdr and
    // every symbolizer read it, not the descriptor it was loaded through.
    Dl_info info;
    ASSERT_NE(dladdr(platform::FindSymbol(module, "OwnFunction"), &info), 0);
    EXPECT_EQ(std::string(info.dli_fname), fs::canonical(path).string());
    auto indirect = reinterpret_cast<int (*)(int)>(platform::FindSymbol(module, "OwnIndirect"));
    ASSERT_NE(indirect, nullptr);
    EXPECT_EQ(indirect(1), 3);
}

TEST(ModuleSymbolsTest, OnlyTheModulesOwnObjectAnswersInEachCopyLoaded) {
    char dirName[] = "/tmp/morvant-module-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const fs::path dir = dirName;
    const fs::path copy = dir / "libown_copy.so";
    const fs::path link = dir / "libown_link.so";
    fs::copy_file(MORVANT_OWN_SYMBOLS, copy);
    fs::create_symlink(MORVANT_OWN_SYMBOLS, link);

    ExpectOwnSymbolsOnly(MORVANT_OWN_SYMBOLS);
    // A copy is another object, at other addresses, with records of its own;
    // each takes its file's name however its path reaches it: a link, "."
    // and ".." steps, a repeated '/'.
    ExpectOwnSymbolsOnly(copy);
    const std::string spellings[] = {"libown_linked.so", "./libown_dotted.so",
                                     "../" + dir.filename().string() + "/libown_up.so",
                                     "/libown_slashes.so"};
    for (const std::string &spelling : spellings) {
        const fs::path file = dir / fs::path(spelling).filename();
        fs::copy_file(MORVANT_OWN_SYMBOLS, file);
        if (spelling == spellings[0]) {
            fs::create_symlink(file, dir / "libown_to_linked.so");
            ExpectOwnSymbolsOnly(dir / "libown_to_linked.so");
        } else {
            ExpectOwnSymbolsOnly(dir.string() + "/" + spelling);
        }
    }
    EXPECT_NE(platform::FindSymbol(platform::LoadModule(copy.c_str()), "OwnFunction"),
              platform::FindSymbol(platform::LoadModule(MORVANT_OWN_SYMBOLS), "OwnFunction"));
    // A link to the same file is the same object: the same module again.
    EXPECT_EQ(platform::LoadModule(link.c_str()), platform::LoadModule(MORVANT_OWN_SYMBOLS));
    fs::remove_all(dir);
}

// A bare name that a loaded object carries as its SONAME is that object, as
// dlopen answers it (the first loaded), found without a search (nothing of
// that name is on this process's search path: the search would answer
// nothing). Objects that others loaded count too. (A FIFO of that name on
// LD_LIBRARY_PATH: CheckedLoadTest, where a child has the variable.)
TEST(ModuleSymbolsTest, ABareNameAlreadyLoadedIsTheObjectLoaded) {
    char dirName[] = "/tmp/morvant-bare-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const fs::path dir = dirName;
    const std::string soname = fs::path(MORVANT_OWN_SYMBOLS).filename();  // CMake's SONAME
    const fs::path copy = dir / "libsame_soname.so";
    fs::copy_file(MORVANT_OWN_SYMBOLS, copy);

    EXPECT_EQ(platform::LoadModule(soname.c_str()), nullptr) << "not loaded yet, found nowhere";
    platform::ModuleHandle byPath = platform::LoadModule(MORVANT_OWN_SYMBOLS);
    ASSERT_NE(byPath, nullptr);
    platform::ModuleHandle second = platform::LoadModule(copy.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, byPath);
    EXPECT_EQ(platform::LoadModule(soname.c_str()), byPath);
    EXPECT_EQ(platform::FindSymbol(platform::LoadModule(soname.c_str()), "OwnFunction"),
              platform::FindSymbol(byPath, "OwnFunction"));

    // The recording engine, loaded by the loader as a dependency; the JVM, by the program.
    void *engine = dlopen(MORVANT_RECENGINE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(engine, nullptr);
    platform::ModuleHandle dependency =
        platform::LoadModule(fs::path(MORVANT_RECENGINE).filename().c_str());
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(platform::FindSymbol(dependency, "VLC_Create"), dlsym(engine, "VLC_Create"));
    EXPECT_EQ(platform::FindSymbol(dependency, "OwnFunction"), nullptr) << "not its own";
    platform::ModuleHandle jvm = platform::LoadModule("libjvm.so");
    ASSERT_NE(jvm, nullptr);
    EXPECT_EQ(platform::FindSymbol(jvm, "JNI_CreateJavaVM"),
              dlsym(RTLD_DEFAULT, "JNI_CreateJavaVM"));
    EXPECT_EQ(platform::LoadModule("libjvm.so"), jvm) << "recorded once";

    EXPECT_EQ(platform::LoadModule("libsame_soname.so"), nullptr) << "a file name, no SONAME";
    fs::remove_all(dir);
}

// More libraries than the first tables of the records hold (they grow past
// 192): each is a module of its own, and each is found again by its path and
// by a hard link to its file, as the same module, with its own code.
TEST(ModuleSymbolsTest, EveryOneOfManyLibrariesIsFoundAgain) {
    char dirName[] = "/tmp/morvant-many-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const fs::path dir = dirName;
    constexpr int Copies = 420;
    std::vector<platform::ModuleHandle> modules;
    for (int i = 0; i < Copies; ++i) {
        const fs::path copy = dir / ("libmany" + std::to_string(i) + ".so");
        fs::copy_file(MORVANT_OWN_SYMBOLS, copy);
        modules.push_back(platform::LoadModule(copy.c_str()));
        ASSERT_NE(modules.back(), nullptr) << copy;
    }
    for (int i = 0; i < Copies; ++i) {
        SCOPED_TRACE(i);
        const fs::path copy = dir / ("libmany" + std::to_string(i) + ".so");
        const fs::path link = dir / ("liblink" + std::to_string(i) + ".so");
        fs::create_hard_link(copy, link);
        EXPECT_EQ(platform::LoadModule(copy.c_str()), modules[i]);
        EXPECT_EQ(platform::LoadModule(link.c_str()), modules[i]);
        void *own = platform::FindSymbol(modules[i], "OwnFunction");
        EXPECT_NE(own, nullptr);
        if (i > 0) {
            EXPECT_NE(own, platform::FindSymbol(modules[i - 1], "OwnFunction"));
        }
    }
    fs::remove_all(dir);
}

TEST(ModuleSymbolsTest, NoModuleAnswersNothing) {
    EXPECT_EQ(platform::LoadModule("/nonexistent/libengine.so"), nullptr);
    EXPECT_EQ(platform::FindSymbol(nullptr, "VLC_Create"), nullptr);
}

}  // namespace
}  // namespace morvant::test
