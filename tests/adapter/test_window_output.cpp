// The start-up options as libvlc reads them, and the video output chosen for a window.
#include "start_up_options.h"
#include "window_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using morvant::adapter::LastOptionValue;
using morvant::adapter::WindowVideoOutput;

TEST(WindowOutput, TheStartUpOptionsChooseElseTheSoftwareXOutput) {
    struct Case {
        std::vector<std::string> options;
        const char *output;
    };
    const Case cases[] = {
        {{}, "xcb_x11"},
        {{"--quiet", "--aout=dummy"}, "xcb_x11"},
        {{"--vout=gl"}, "gl"},
        {{"--vout", "xcb_xv,xcb_x11"}, "xcb_xv,xcb_x11"},
        {{"--vout=gl", "--vout=xcb_x11"}, "xcb_x11"},  // the last one wins, as in libvlc
        {{"--vout=gl", "--vout="}, "xcb_x11"},         // emptied again
        {{"--vout"}, "xcb_x11"},                       // no value follows
        {{"--voutx=gl", "--no-vout"}, "xcb_x11"},      // other options
    };
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &option : c.options) what += option + " ";
        EXPECT_EQ(c.output, WindowVideoOutput(c.options)) << what;
    }
}

TEST(WindowOutput, LastOptionValueReadsBothSpellings) {
    EXPECT_EQ("afile", LastOptionValue({"--aout", "afile"}, "aout"));
    EXPECT_EQ("dummy", LastOptionValue({"--aout", "afile", "--aout=dummy"}, "aout"));
    EXPECT_EQ("", LastOptionValue({"--aout-rate=8000"}, "aout"));
}

}  // namespace
