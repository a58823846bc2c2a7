// The adapter's error codes (adapter/error_codes.h) against the two other places that state
// them: the player's Engine.java (constants and Engine.describe) and adapter/README.md's table.
#include "error_codes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

using morvant::adapter::ErrorCodeEntry;
using morvant::adapter::ErrorCodes;

std::string ReadFile(const char *path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "NoObject" -> "E_NO_OBJECT"
std::string JavaName(const char *name) {
    std::string java = "E";
    for (const char *c = name; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') java += '_';
        java += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    return java;
}

// The text as a regular expression that matches it literally.
std::string Quoted(const std::string &text) {
    return std::regex_replace(text, std::regex(R"([()|.*+?\[\]\\^$])"), R"(\$&)");
}

TEST(ErrorCodes, EngineJavaHasTheSameConstantsAndMessages) {
    std::string java = ReadFile(MORVANT_ENGINE_JAVA);
    std::map<std::string, int> constants;
    std::regex constant(R"(public static final int (E_[A-Z_]+) = (-?[0-9]+);)");
    for (std::sregex_iterator m(java.begin(), java.end(), constant), end; m != end; ++m)
        constants[(*m)[1]] = std::stoi((*m)[2]);

    for (const ErrorCodeEntry &entry : ErrorCodes) {
        std::string name = JavaName(entry.name);
        auto found = constants.find(name);
        if (found == constants.end()) {
            ADD_FAILURE() << name << " (" << entry.code << ") is missing from Engine.java";
            continue;
        }
        EXPECT_EQ(entry.code, found->second) << name;
        constants.erase(found);
        std::regex describe("case " + name + R"(:\s*return ")" + Quoted(entry.message) + "\";");
        EXPECT_TRUE(std::regex_search(java, describe))
            << "Engine.describe(" << name << ") should say \"" << entry.message << "\"";
    }
    for (const auto &[name, code] : constants)
        ADD_FAILURE() << "Engine.java has " << name << " = " << code << ", which the adapter lacks";
}

TEST(ErrorCodes, AdapterReadmeTableHasEveryCode) {
    std::string readme = ReadFile(MORVANT_ADAPTER_README);
    for (const ErrorCodeEntry &entry : ErrorCodes) {
        std::string row = R"((^|\n)\| )" + std::to_string(entry.code) + R"( \| `)" +
                          JavaName(entry.name) + R"(` \| )" + Quoted(entry.message) + R"( \|)";
        EXPECT_TRUE(std::regex_search(readme, std::regex(row)))
            << "adapter/README.md lacks the row | " << entry.code << " | `" << JavaName(entry.name)
            << "` | " << entry.message << " | ...";
    }
}

}  // namespace
