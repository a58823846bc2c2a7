// Reading libvlc's start-up options the way libvlc reads them.
#ifndef MORVANT_ADAPTER_START_UP_OPTIONS_H
#define MORVANT_ADAPTER_START_UP_OPTIONS_H

#include <string>
#include <vector>

namespace morvant::adapter {

// The value that the options give "--NAME": the last "--NAME=VALUE" or "--NAME VALUE" wins; empty
// when none gives it.
std::string LastOptionValue(const std::vector<std::string> &options, const std::string &name);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_START_UP_OPTIONS_H
