// The platform's media events and the television volume. The media callback only queues
// what it is given (PlatformEvents.h); the drain hands each event on, on the main thread:
// while a platform video plays, the end of channel 0 ends the video; everything else goes
// to the sound layer's channel table, which holds the channel rules.
#pragma once

#include "platform/tvkit/tvkit.h"

namespace Port {

// A queued media event.
void handleMediaEvent(int channel, unsigned int event);

} // namespace Port

// The platform's media callback: queues a copy.
void _MediaEventCallback(TVKIT_CHANNEL channel, TVKIT_CB_MSG event);

// Puts back the television volume the movie screen saved in g_AppVolume before it raised
// it for a video: the saved value when the television still shows the raised one, else
// the viewer's new volume with the raise undone. Nothing happens when nothing is saved,
// when the volume cannot be read or when it reads 0; g_AppVolume is cleared only once the
// volume was set.
void resetVolumeIfChanged();
