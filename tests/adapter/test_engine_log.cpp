// What the adapter reads in libvlc's log, and which messages it prints at each verbosity.
#include "engine_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using morvant::adapter::LogDebug;
using morvant::adapter::LogError;
using morvant::adapter::LogFinding;
using morvant::adapter::LogNotice;
using morvant::adapter::LogShown;
using morvant::adapter::LogVerbosity;
using morvant::adapter::LogWarning;
using morvant::adapter::OutputAudio;
using morvant::adapter::OutputVideo;
using morvant::adapter::ReadLogError;

// Object type and message must both fit: "HTTP 404 error" gives HttpStatus 404 from "stream" but
// Nothing from "decoder" or from a null type. The near misses in the table keep the matching from
// growing too loose.
TEST(EngineLog, ErrorsTellTheReason) {
    struct Case {
        const char *objectType;
        const char *message;
        LogFinding::Kind kind;
        // Its meaning depends on kind: the HTTP status, the errno value for the text after
        // "connection failed: ", or which output failed. It is 0 with Nothing.
        int value;
    };
    const Case cases[] = {
        {"stream", "HTTP 404 error", LogFinding::HttpStatus, 404},
        {"stream", "HTTP 503 error", LogFinding::HttpStatus, 503},
        {"stream", "HTTP connection failure", LogFinding::Nothing, 0},
        {"stream", "error: HTTP/1.0 404 Not Found", LogFinding::Nothing, 0},
        {"decoder", "HTTP 404 error", LogFinding::Nothing, 0},  // only the access says it
        {"stream", "connection failed: Connection refused", LogFinding::SocketError, ECONNREFUSED},
        {"stream", "connection failed: Network is unreachable", LogFinding::SocketError,
         ENETUNREACH},
        {"stream", "connection failed: no such text", LogFinding::Nothing, 0},
        {"stream", "connection timed out", LogFinding::SocketError, ETIMEDOUT},
        {"decoder", "failed to create audio output", LogFinding::OutputFailed, OutputAudio},
        {"decoder", "failed to create video output", LogFinding::OutputFailed, OutputVideo},
        {"audio output", "failed to create audio output", LogFinding::Nothing, 0},
        {"window", "bad X11 window 0x03fffff0", LogFinding::OutputFailed, OutputVideo},
        {"vout display", "bad X11 window 0x03fffff0", LogFinding::Nothing, 0},
        {"input", "Your input can't be opened", LogFinding::Nothing, 0},
        {nullptr, "HTTP 404 error", LogFinding::Nothing, 0},
        {"stream", nullptr, LogFinding::Nothing, 0},
    };
    for (const Case &c : cases) {
        LogFinding finding = ReadLogError(c.objectType, c.message);
        std::string what = std::string(c.objectType ? c.objectType : "(null)") + ": " +
                           (c.message ? c.message : "(null)");
        EXPECT_EQ(c.kind, finding.kind) << what;
        EXPECT_EQ(c.value, finding.value) << what;
    }
}

// Quiet and verbose are paired in both orders because the rule that the last one counts holds
// among --verbose values only: -1 must come out whichever is given first.
TEST(EngineLog, VerbosityFollowsTheStartUpOptions) {
    struct Case {
        std::vector<std::string> options;
        int verbosity;
    };
    const Case cases[] = {
        {{}, 0},
        {{"--aout=dummy"}, 0},
        {{"--quiet"}, -1},
        {{"-q"}, -1},
        {{"--verbose=2"}, 2},
        {{"--verbose=1", "--verbose=0"}, 0},  // the last one counts
        {{"-v"}, 1},
        {{"-vv"}, 2},
        {{"--verbose=2", "--quiet"}, -1},  // quiet wins, as in libvlc
        {{"--quiet", "--verbose=2"}, -1},
    };
    for (const Case &c : cases) {
        // Names the failing row by its options; the row without options leaves this text empty.
        std::string joined;
        for (const std::string &option : c.options) joined += option + " ";
        EXPECT_EQ(c.verbosity, LogVerbosity(c.options)) << joined;
    }
}

// Rows of shown follow the order of levels, so a level added to one must be added at the same
// place in the other, and the loop bound of 4 changed with them.
TEST(EngineLog, EachVerbosityShowsItsLevels) {
    const int levels[] = {LogDebug, LogNotice, LogWarning, LogError};
    // Shown at verbosity -1, 0, 1, 2.
    const bool shown[][4] = {
        {false, false, false, true},  // debug
        {false, false, false, true},  // notice
        {false, false, true, true},   // warning
        {false, true, true, true},    // error
    };
    // Verbosity starts at -1, hence the column verbosity + 1: a warning at verbosity 0 reads
    // shown[2][1], false, and at verbosity 1 reads shown[2][2], true.
    for (int l = 0; l < 4; ++l)
        for (int verbosity = -1; verbosity <= 2; ++verbosity)
            EXPECT_EQ(shown[l][verbosity + 1], LogShown(levels[l], verbosity))
                << "level " << levels[l] << " at verbosity " << verbosity;
}

}  // namespace
