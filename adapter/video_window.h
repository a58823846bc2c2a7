// The window that the engine draws video into ("video-window"), and the current item's picture
// size ("video-width", "video-height"). Every function here runs with the object's mutex held.
#ifndef MORVANT_ADAPTER_VIDEO_WINDOW_H
#define MORVANT_ADAPTER_VIDEO_WINDOW_H

#include "instance.h"

namespace morvant::adapter {

// Keeps the window for the next item that a call plays: ErrorInvalid for a negative id,
// ErrorEngine when this libvlc cannot be kept from opening a window of its own instead.
int SetVideoWindow(Engine &engine, int window);
// Hands the player the window that was set, if it is not the one it has; called before an item
// is played.
void ApplyVideoWindow(Engine &engine);
// The current item's picture width or height; 0 when it has no video (or there is no item).
int VideoSize(const Engine &engine, bool width);

}  // namespace morvant::adapter

#endif  // MORVANT_ADAPTER_VIDEO_WINDOW_H
