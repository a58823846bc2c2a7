// The adapter's error codes (adapter/error_codes.h) against the two other places that state
// them: the player's Engine.java (constants and Engine.describe) and adapter/README.md's table.
#include "error_codes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using morvant::adapter::ErrorCodeEntry;
using morvant::adapter::ErrorCodes;

// A file that cannot be opened records a failure but does not stop the test: the text comes back
// empty, and the lookups made in it then fail as well.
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
        // Every capital gets its own underscore, so a run of capitals would be split letter by
        // letter. The cast below matters because toupper is undefined for negative char values.
        if (*c >= 'A' && *c <= 'Z') java += '_';
        java += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    return java;
}

// Every "public static final int E_NAME = VALUE;" of the Java source.
std::map<std::string, int> JavaErrorConstants(const std::string &java) {
    std::map<std::string, int> constants;
    const std::string declaration = "public static final int E_";
    for (std::size_t at = java.find(declaration); at != std::string::npos;
         at = java.find(declaration, at + 1)) {
        // Stepping back 2 from the end of the match lands on the E of "E_", so the key keeps its
        // prefix and compares directly with what JavaName returns.
        std::size_t name = at + declaration.size() - 2;
        std::size_t equals = java.find(" = ", name);
        std::size_t end = java.find(';', name);
        // When the next " = " lies beyond the semicolon, it belongs to a later statement, and this
        // declaration is passed over.
        if (equals == std::string::npos || end == std::string::npos || equals > end) continue;
        // The 3 skips " = "; stoi then stops at the semicolon by itself.
        constants[java.substr(name, equals - name)] = std::stoi(java.substr(equals + 3));
    }
    return constants;
}

TEST(ErrorCodes, EngineJavaHasTheSameConstantsAndMessages) {
    std::string java = ReadFile(MORVANT_ENGINE_JAVA);
    std::map<std::string, int> constants = JavaErrorConstants(java);
    for (const ErrorCodeEntry &entry : ErrorCodes) {
        std::string name = JavaName(entry.name);
        auto found = constants.find(name);
        if (found == constants.end()) {
            ADD_FAILURE() << name << " (" << entry.code << ") is missing from Engine.java";
            continue;
        }
        EXPECT_EQ(entry.code, found->second) << name;
        // Matched names are removed, so whatever remains after the loop exists only on the Java
        // side and is reported there.
        constants.erase(found);
        std::string describe = "case " + name + ": return \"" + entry.message + "\";";
        EXPECT_NE(std::string::npos, java.find(describe))
            << "Engine.describe(" << name << ") should say \"" << entry.message << "\"";
    }
    for (const auto &[name, code] : constants)
        ADD_FAILURE() << "Engine.java has " << name << " = " << code << ", which the adapter lacks";
}

TEST(ErrorCodes, AdapterReadmeTableHasEveryCode) {
    std::string readme = ReadFile(MORVANT_ADAPTER_README);
    for (const ErrorCodeEntry &entry : ErrorCodes) {
        // The leading newline ties the match to the start of a line, and the closing bar makes the
        // message fill its whole cell. The check runs one way: a table row whose code the adapter
        // lacks goes unnoticed.
        std::string row = "\n| " + std::to_string(entry.code) + " | `" + JavaName(entry.name) +
                          "` | " + entry.message + " |";
        EXPECT_NE(std::string::npos, readme.find(row))
            << "adapter/README.md lacks the row" << row << " ...";
    }
}

}  // namespace
