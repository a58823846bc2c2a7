// The rules of the adapter's software volume: which start-up options call for it, and the
// equalizer setting for each volume.
#include "soft_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using morvant::adapter::EqualizerFloorDb;
using morvant::adapter::EqualizerSetting;
using morvant::adapter::NeedsSoftVolume;
using morvant::adapter::SoftVolumeEqualizer;

// Tests two functions separately: NeedsSoftVolume on lists of start-up options, and
// SoftVolumeEqualizer on volumes from 0 to 100, with and without mute. The equalizer settings are
// judged by the gain that TwoPassGain works out from them, or directly by their pre-amplification
// and bandsDown.
TEST(SoftVolume, TheFileOutputNeedsIt) {
    struct Case {
        std::vector<std::string> options;
        bool needs;
    };
    const Case cases[] = {
        {{}, false},
        {{"--quiet"}, false},
        {{"--aout=afile", "--audiofile-file=/tmp/a.wav"}, true},
        {{"--aout", "afile"}, true},
        {{"--aout=afile,dummy"}, true},  // a list: the first module
        {{"--aout=dummy"}, false},
        {{"--aout=pulse"}, false},
        {{"--aout=afile", "--aout=dummy"}, false},  // the last one counts
        {{"--aout=dummy", "--aout", "afile"}, true},
        {{"--aout"}, false},  // no name
        {{"--aout=afilex"}, false},
        {{"--audiofile-file=afile"}, false},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &option : c.options) joined += option + " ";
        EXPECT_EQ(c.needs, NeedsSoftVolume(c.options)) << joined;
    }
}

// The gain of two equalizer passes: the input stage's 1/4 and the pre-amplification, each pass.
double TwoPassGain(const EqualizerSetting &setting) {
    // Full volume needs about +12.04 dB, a factor of 4 that cancels the 1/4. Volume 50 needs about
    // +3.01 dB: each pass then gives 0.3536, and both together 0.125.
    double pass = 0.25 * std::pow(10.0, setting.preampDb / 20.0);
    return pass * pass;
}

TEST(SoftVolume, EqualizerGivesTheCubicGainDownToItsFloor) {
    // Volume 9 still needs only about -19.3 dB per pass; 8 would need about -20.9, and from there
    // down the floor is expected instead.
    for (int volume = 9; volume <= 100; ++volume) {
        EqualizerSetting setting = SoftVolumeEqualizer(volume, false);
        double level = volume / 100.0;
        EXPECT_FALSE(setting.bandsDown) << volume;
        // The tolerance scales with the gain: a fixed 1e-4 would be some 14% of the 0.000729
        // expected at volume 9.
        EXPECT_NEAR(level * level * level, TwoPassGain(setting), 1e-4 * level * level * level)
            << "volume " << volume;
    }
    EXPECT_NEAR(0.125, TwoPassGain(SoftVolumeEqualizer(50, false)), 1e-5);
    EXPECT_NEAR(1.0, TwoPassGain(SoftVolumeEqualizer(100, false)), 1e-5) << "full: unchanged";
    for (int volume = 1; volume <= 8; ++volume) {
        EqualizerSetting setting = SoftVolumeEqualizer(volume, false);
        EXPECT_EQ(EqualizerFloorDb, setting.preampDb) << volume;
        // Volumes 1 to 8 share their pre-amplification with mute, so bandsDown alone tells them
        // apart.
        EXPECT_FALSE(setting.bandsDown) << volume;
    }
}

TEST(SoftVolume, MuteAndZeroTurnEverythingDown) {
    // Mute wins over any volume, even 100, and zero counts as mute without the flag.
    for (auto [volume, muted] :
         {std::pair{0, false}, std::pair{0, true}, std::pair{50, true}, std::pair{100, true}}) {
        EqualizerSetting setting = SoftVolumeEqualizer(volume, muted);
        EXPECT_EQ(EqualizerFloorDb, setting.preampDb) << volume << " " << muted;
        EXPECT_TRUE(setting.bandsDown) << volume << " " << muted;
    }
}

}  // namespace
