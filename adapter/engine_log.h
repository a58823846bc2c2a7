// What the adapter reads in libvlc's log. libvlc reports why a stream could not be opened (an
// HTTP status, a socket error) and that an output could not start only as log messages; the
// adapter keeps those facts in variables (adapter/README.md). It also prints the messages that
// the start-up options' verbosity asks for, since its own log callback replaces libvlc's.
// No libvlc here: the rules are tested on their own.
#ifndef MORVANT_ADAPTER_ENGINE_LOG_H
#define MORVANT_ADAPTER_ENGINE_LOG_H

#include <string>
#include <vector>

namespace morvant::adapter {

// libvlc's message levels (enum libvlc_log_level; checked where libvlc is included).
constexpr int LogDebug = 0;
constexpr int LogNotice = 2;
constexpr int LogWarning = 3;
constexpr int LogError = 4;

// The "output-error" bits.
constexpr int OutputAudio = 1;
constexpr int OutputVideo = 2;

struct LogFinding {
    enum Kind { Nothing, HttpStatus, SocketError, OutputFailed };
    Kind kind = Nothing;
    int value = 0;  // the status, the errno or the output bit
};

// What an error message of an object of type `objectType` ("stream", "decoder", ...) tells.
LogFinding ReadLogError(const char *objectType, const char *message);

// The verbosity that the start-up options ask for, as libvlc counts it: -1 with "--quiet" or
// "-q" (whatever else is given), otherwise the last "--verbose=N", "-v" (1) or "-vv" (2), else 0.
int LogVerbosity(const std::vector<std::string> &options);

// Whether a message of `level` is printed at `verbosity`: errors from 0, warnings from 1,
// everything from 2.
bool LogShown(int level, int verbosity);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_ENGINE_LOG_H
