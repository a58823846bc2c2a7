#include "soft_volume.h"

#include <cmath>

namespace morvant::adapter {
namespace {

// The outputs whose level libvlc cannot set but whose sound is kept.
constexpr const char *OutputsWithoutVolume[] = {"afile"};

// The equalizer scales its input by 1/4 before its bands; a pre-amplification of 20 log10(4)
// dB makes up for that, so each pass then leaves the sound as it was.
constexpr float UnityPreampDb = 12.041200f;
// libvlc's range for the pre-amplification and the bands.
constexpr float MinAmpDb = -20.0f;
constexpr float MaxAmpDb = 20.0f;

// The output named by the last "--aout=NAME" or "--aout NAME" (the first module of a list).
std::string SelectedOutput(const std::vector<std::string> &options) {
    std::string selected;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string &option = options[i];
        if (option.rfind("--aout=", 0) == 0)
            selected = option.substr(7);
        else if (option == "--aout" && i + 1 < options.size())
            selected = options[++i];
    }
    return selected.substr(0, selected.find_first_of(",:"));
}

}  // namespace

bool NeedsSoftVolume(const std::vector<std::string> &options) {
    std::string output = SelectedOutput(options);
    for (const char *name : OutputsWithoutVolume)
        if (output == name) return true;
    return false;
}

float SoftVolumeGain(int volume, bool muted) {
    if (muted) return 0.0f;
    float level = static_cast<float>(volume) / 100.0f;
    return level * level * level;
}

void ApplySoftVolume(Engine &engine) {
    EqualizerPtr equalizer(libvlc_audio_equalizer_new());
    if (!equalizer) return;
    float gain = SoftVolumeGain(engine.volume, engine.muted);
    // Two passes: each applies half the gain in dB. Below the pre-amplification's floor (-64 dB
    // for both passes) the gain stays there; no gain at all also turns every band down, which
    // leaves nothing of the sound.
    float preampDb = gain > 0.0f ? UnityPreampDb + 10.0f * std::log10(gain) : MinAmpDb;
    libvlc_audio_equalizer_set_preamp(equalizer.get(),
                                      std::fmin(MaxAmpDb, std::fmax(MinAmpDb, preampDb)));
    if (gain == 0.0f) {
        for (unsigned band = 0; band < libvlc_audio_equalizer_get_band_count(); ++band)
            libvlc_audio_equalizer_set_amp_at_index(equalizer.get(), MinAmpDb, band);
    }
    libvlc_media_player_set_equalizer(engine.player.get(), equalizer.get());
}

}  // namespace morvant::adapter
