#include "port/MediaEvents.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "game/settings/s3eDevice.h"
#include "port/PlatformEvents.h"

namespace Port {

void handleMediaEvent(int channel, unsigned int event) {
    if (isVideoPlaying()) {
        // Only the video's own channel ends it: an effect that ends meanwhile still frees
        // its channel, and its end must not cut the movie short.
        if (channel != TVKIT_CHANNEL_MUSIC) {
            Vostrel::MediaChannelTable::onMediaEvent(channel, event);
        } else if (event == TVKIT_CB_MSG_ENDED) {
            Vostrel::BroadcastManager::getInstancePtr()->messageTx(
                Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_StopMovie));
        }
        return;
    }
    Vostrel::MediaChannelTable::onMediaEvent(channel, event);
}

} // namespace Port

void _MediaEventCallback(TVKIT_CHANNEL channel, TVKIT_CB_MSG event) {
    Port::platformEvents().push(Port::PlatformEvent::media(channel, event));
}

void resetVolumeIfChanged() {
    restoreVideoVolume(false);
}
