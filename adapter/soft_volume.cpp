#include "soft_volume.h"

#include "start_up_options.h"

#include <cmath>

namespace morvant::adapter {
namespace {

// The outputs whose level libvlc cannot set but whose sound is kept.
constexpr const char *OutputsWithoutVolume[] = {"afile"};

// The equalizer scales its input by 1/4 before its bands; a pre-amplification of 20 log10(4)
// dB makes up for that, so each pass then leaves the sound as it was.
constexpr float UnityPreampDb = 12.041200f;
constexpr float EqualizerCeilingDb = 20.0f;

}  // namespace

bool NeedsSoftVolume(const std::vector<std::string> &options) {
    std::string output = LastOptionValue(options, "aout");
    output = output.substr(0, output.find_first_of(",:"));  // the first module of a list
    for (const char *name : OutputsWithoutVolume)
        if (output == name) return true;
    return false;
}

float SoftVolumeGain(int volume, bool muted) {
    if (muted) return 0.0f;
    float level = static_cast<float>(volume) / 100.0f;
    return level * level * level;
}

EqualizerSetting SoftVolumeEqualizer(int volume, bool muted) {
    float gain = SoftVolumeGain(volume, muted);
    if (gain <= 0.0f) return {EqualizerFloorDb, true};
    // Each pass applies half the gain in dB. Below the floor (-64 dB for both passes, volumes 1
    // to 8) the gain stays there.
    float preampDb = UnityPreampDb + 10.0f * std::log10(gain);
    return {std::fmin(EqualizerCeilingDb, std::fmax(EqualizerFloorDb, preampDb)), false};
}

}  // namespace morvant::adapter
