/*
 * Scans the options once from front to back and overwrites the result at each match, so a later
 * "--NAME=" with nothing after it sets the value back to empty.
 */
#include "start_up_options.h"

namespace morvant::adapter {

std::string LastOptionValue(const std::vector<std::string> &options, const std::string &name) {
    const std::string bare = "--" + name;
    const std::string withValue = bare + "=";
    std::string value;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string &option = options[i];
        if (option.rfind(withValue, 0) == 0)
            value = option.substr(withValue.size());
        else if (option == bare && i + 1 < options.size())
            value = options[++i];
    }
    return value;
}

}  // namespace morvant::adapter
