// Volume and mute in software, for an audio output that has no volume control of its own but
// whose sound is kept: the file output ("--aout=afile"). libvlc 3 leaves such an output at full
// level whatever libvlc_audio_set_volume is told; its one gain that can change while playing is
// the equalizer's pre-amplification, which is what this uses (adapter/README.md has the
// measurements). This file holds the rules; player_state.cpp applies them.
#ifndef MORVANT_ADAPTER_SOFT_VOLUME_H
#define MORVANT_ADAPTER_SOFT_VOLUME_H

#include <string>
#include <vector>

namespace morvant::adapter {

// The start-up options select an output that needs the software volume: the last "--aout=NAME"
// or "--aout NAME" (the first module of a list) names one of them.
bool NeedsSoftVolume(const std::vector<std::string> &options);

// The start-up option that the software volume adds: the equalizer runs twice, so its range
// reaches silence.
constexpr const char *SoftVolumeOption = "--equalizer-2pass";

// The linear gain for a volume of 0..100: cubic, as libvlc's own software volume maps it.
float SoftVolumeGain(int volume, bool muted);

// libvlc's floor for the equalizer's pre-amplification and bands.
constexpr float EqualizerFloorDb = -20.0f;

// The equalizer that gives the gain in two passes: its pre-amplification, and whether every
// band goes down to the floor too (for no gain at all: that leaves silence).
struct EqualizerSetting {
    float preampDb;
    bool bandsDown;
};
EqualizerSetting SoftVolumeEqualizer(int volume, bool muted);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_SOFT_VOLUME_H
