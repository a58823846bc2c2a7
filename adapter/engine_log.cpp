#include "engine_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvant::adapter {
namespace {

bool StartsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The errno whose English description is `text`: libvlc writes socket errors with the C
// locale's strerror text.
int ErrnoOf(const char *text) {
    for (int e = 1; e < 200; ++e) {
        const char *description = strerrordesc_np(e);
        if (description && std::strcmp(description, text) == 0) return e;
    }
    return 0;
}

}  // namespace

LogFinding ReadLogError(const char *objectType, const char *message) {
    if (!objectType || !message) return {};
    int status = 0;
    char rest = 0;
    // The HTTP access: "HTTP 404 error".
    if (std::strcmp(objectType, "stream") == 0 &&
        std::sscanf(message, "HTTP %d erro%c", &status, &rest) == 2 && status >= 100 &&
        status <= 999)
        return {LogFinding::HttpStatus, status};
    // The network layer: "connection failed: Connection refused", "connection timed out".
    if (StartsWith(message, "connection failed: ")) {
        int e = ErrnoOf(message + std::strlen("connection failed: "));
        if (e != 0) return {LogFinding::SocketError, e};
    }
    if (std::strcmp(message, "connection timed out") == 0)
        return {LogFinding::SocketError, ETIMEDOUT};
    // A decoder whose output could not be made: no sound device, no display.
    if (std::strcmp(objectType, "decoder") == 0) {
        if (std::strcmp(message, "failed to create audio output") == 0)
            return {LogFinding::OutputFailed, OutputAudio};
        if (std::strcmp(message, "failed to create video output") == 0)
            return {LogFinding::OutputFailed, OutputVideo};
    }
    // The embedded window provider, given a window that is gone or never was.
    if (std::strcmp(objectType, "window") == 0 && StartsWith(message, "bad X11 window"))
        return {LogFinding::OutputFailed, OutputVideo};
    return {};
}

int LogVerbosity(const std::vector<std::string> &options) {
    int verbosity = 0;
    for (const std::string &option : options) {
        if (option == "--quiet" || option == "-q") return -1;
        if (option.rfind("--verbose=", 0) == 0)
            verbosity = std::atoi(option.c_str() + std::strlen("--verbose="));
        else if (option == "-v")
            verbosity = 1;
        else if (option == "-vv")
            verbosity = 2;
    }
    return verbosity;
}

bool LogShown(int level, int verbosity) {
    if (verbosity < 0) return false;
    if (level >= LogError) return true;
    if (level >= LogWarning) return verbosity >= 1;
    return verbosity >= 2;
}

}  // namespace morvant::adapter
