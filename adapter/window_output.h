// The video output that draws into a window the caller names (the "video-window" variable). No
// libvlc here: the rule is tested on its own; video_window.cpp applies it.
#ifndef MORVANT_ADAPTER_WINDOW_OUTPUT_H
#define MORVANT_ADAPTER_WINDOW_OUTPUT_H

#include <string>
#include <vector>

namespace morvant::adapter {

// The X output in software: shared-memory images of the window's size, scaled and converted by
// the CPU, drawn by the X server. The GL output renders through Mesa's software GL where there
// is no GPU, at 6 to 15 times the CPU, with its colours off (adapter/README.md).
constexpr const char *WindowVideoOutputDefault = "xcb_x11";

// The video outputs tried for a window: the start-up options' own "--vout" when they name one,
// else WindowVideoOutputDefault. Never "any" by default: libvlc falls back from outputs that
// cannot draw into the window to its text outputs, which take over the terminal or crash.
std::string WindowVideoOutput(const std::vector<std::string> &options);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_WINDOW_OUTPUT_H
