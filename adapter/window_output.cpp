/*
 * Looks up the last "vout" option; a missing or empty one yields the default.
 */
#include "window_output.h"

#include "start_up_options.h"

namespace morvant::adapter {

std::string WindowVideoOutput(const std::vector<std::string> &options) {
    std::string named = LastOptionValue(options, "vout");
    return named.empty() ? WindowVideoOutputDefault : named;
}

}  // namespace morvant::adapter
