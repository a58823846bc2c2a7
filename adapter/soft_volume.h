// Volume and mute in software, for an audio output that has no volume control of its own but
// whose sound is kept: the file output ("--aout=afile"). libvlc 3 leaves such an output at full
// level whatever libvlc_audio_set_volume is told; its one gain that can change while playing is
// the equalizer's pre-amplification, which is what this uses (adapter/README.md has the
// measurements).
#ifndef MORVANT_ADAPTER_SOFT_VOLUME_H
#define MORVANT_ADAPTER_SOFT_VOLUME_H

#include "instance.h"

#include <string>
#include <vector>

namespace morvant::adapter {

// The start-up options select an output that needs the software volume.
bool NeedsSoftVolume(const std::vector<std::string> &options);

// The start-up option that the software volume adds: the equalizer runs twice, so its range
// reaches silence.
constexpr const char *SoftVolumeOption = "--equalizer-2pass";

// The linear gain for a volume of 0..100: cubic, as libvlc's own software volume maps it.
float SoftVolumeGain(int volume, bool muted);

// Sets the equalizer to the engine's volume and mute. It has to be in place before the output
// first starts: switching the equalizer on later restarts the output, which starts the file
// again.
void ApplySoftVolume(Engine &engine);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_SOFT_VOLUME_H
