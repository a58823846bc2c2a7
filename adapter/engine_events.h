// libvlc's events and log for one engine object. The callbacks run on libvlc's threads and touch
// only the Engine's atomics: what they learn is read by the entry points through the state and
// the report variables. They call nothing that counts references to a media: libvlc 3 counts
// them without atomics, so only the threads that already do so (the caller's, the list
// player's) may.
#ifndef MORVANT_ADAPTER_ENGINE_EVENTS_H
#define MORVANT_ADAPTER_ENGINE_EVENTS_H

#include "instance.h"

namespace morvant::adapter {

// Sends libvlc's log to the adapter (as soon as the instance exists: making the media player
// already opens the audio output, which may complain).
void AttachEngineLog(Engine &engine);
// Attaches the event hooks; false when libvlc refuses one.
bool AttachEngineEvents(Engine &engine);
// Detaches the log callback (before the engine's handles go).
void DetachEngineLog(Engine &engine);

// The media holds a track of audio or video of a known codec: what the adapter counts as
// playable, for a local file probed when it is added and for any item at its end alike.
bool HasPlayableTrack(libvlc_media_t *media);

// The content check of an item that ended (HasPlayableTrack), once per item: run by a state
// read that sees the player ended.
void CheckEnded(const Engine &engine);

// The audio library (ALSA) prints its own errors on the standard error, past libvlc's log: a
// quiet engine quiets them too, through the library's error handler, and a verbose one puts its
// default handler back. The handler is the process's: the last VLC_Init sets it.
void QuietAudioLibrary(bool quiet);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_ENGINE_EVENTS_H
