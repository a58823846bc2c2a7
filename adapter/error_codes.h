// The engine adapter's result codes: the one list of them. The player's Engine.java and the
// table in adapter/README.md are checked against it by the test adapter.error_codes.
#ifndef MORVANT_ADAPTER_ERROR_CODES_H
#define MORVANT_ADAPTER_ERROR_CODES_H

// X(Name, code, message): the adapter's constant ErrorName, the player's E_NAME (Name in upper
// snake case) and the message that Engine.describe gives for it.
#define MORVANT_ENGINE_ERRORS(X)                                           \
    X(NoObject, -2, "no such engine object")                               \
    X(State, -3, "engine object not initialised (or already initialised)") \
    X(Invalid, -4, "invalid argument")                                     \
    X(UnknownVariable, -5, "unknown variable")                             \
    X(ReadOnly, -6, "read-only variable")                                  \
    X(NotFound, -7, "no such file, or it cannot be read")                  \
    X(Engine, -8, "the engine refused")                                    \
    X(NoItem, -9, "no such playlist item")                                 \
    X(TableFull, -10, "too many engine objects")                           \
    X(NotPlayable, -11, "no audio or video in it")

namespace morvant::adapter {

constexpr int ResultOk = 0;

#define MORVANT_ERROR_CONSTANT(name, code, message) constexpr int Error##name = code;
MORVANT_ENGINE_ERRORS(MORVANT_ERROR_CONSTANT)
#undef MORVANT_ERROR_CONSTANT

struct ErrorCodeEntry {
    const char *name;
    int code;
    const char *message;
};

constexpr ErrorCodeEntry ErrorCodes[] = {
#define MORVANT_ERROR_ENTRY(name, code, message) {#name, code, message},
    MORVANT_ENGINE_ERRORS(MORVANT_ERROR_ENTRY)
#undef MORVANT_ERROR_ENTRY
};

// -1 is libmorvant's own "engine not loaded / entry point missing": the adapter never uses it.
constexpr bool ErrorCodesBelowMinusOne() {
    for (const ErrorCodeEntry &entry : ErrorCodes)
        if (entry.code >= -1) return false;
    return true;
}
static_assert(ErrorCodesBelowMinusOne(), "adapter error codes are below -1");

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_ERROR_CODES_H
