// Captures what code writes on standard error (the file descriptor, so C
// stdio and anything below it alike).
#ifndef MORVANT_TESTS_STDERR_CAPTURE_H
#define MORVANT_TESTS_STDERR_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

namespace morvant::test {

// Runs f with standard error going to a temporary file, and gives back the
// bytes written there.
template <typename F>
std::string StandardErrorOf(F f) {
    std::fflush(stderr);
    FILE *capture = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    std::rewind(capture);
    for (int ch; (ch = std::fgetc(capture)) != EOF;) out += static_cast<char>(ch);
    std::fclose(capture);
    return out;
}

}  // namespace morvant::test

#endif
