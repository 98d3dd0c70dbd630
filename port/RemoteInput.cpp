/*
 * Turns the remote's key and pointer records into touches, wheel steps, back presses and an exit
 * request. The two callbacks at the end push a record onto the platform event queue, and the two
 * handlers act on it when it is drained. A press opens a touch, moves extend it and a release
 * closes it, so the finger's flag and last position have to survive from one record to the next.
 */
#include "port/RemoteInput.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/settings/s3eDevice.h"
#include "port/MediaEvents.h"
#include "port/PlatformEvents.h"
#include "port/PortMain.h"

namespace Port {

FingerState g_Touches[1];

namespace {

int const kFinger = 0;

// The pointer's pixel position as a fraction of the screen (the screen stack multiplies it
// back into pixels).
Vostrel::Vector2 fractionOfScreen(int x, int y) {
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // On a 1280 by 720 screen the pixel (960, 180) becomes (0.75, 0.25).
    return Vostrel::Vector2(static_cast<float>(x) / screen.x, static_cast<float>(y) / screen.y);
}

// Both orders end in OpenGLES_Stop(), so the frame in progress still completes; the argument only
// decides whether the volume is restored before or after the exit flag and the music stop.
void requestExit(bool volumeFirst) {
    if (volumeFirst) {
        resetVolumeIfChanged();
    }
    iDeviceExit = 1;
    TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC);
    if (!volumeFirst) {
        resetVolumeIfChanged();
    }
    OpenGLES_Stop();
}

} // namespace

void handleKeyEvent(PlatformEvent const& event) {
    // A release of the same key is a record of its own and would otherwise repeat the action.
    if (event.condition != TVKIT_KEY_COND_PRESSED) {
        return;
    }
    switch (event.code) {
    case TVKIT_KEY_EXIT:
        requestExit(true);
        break;
    case TVKIT_KEY_BACK:
        Vostrel::ScreenManager::backButtonOnRemotePressed();
        break;
    default:
        break;
    }
}

void handlePointerEvent(PlatformEvent const& event) {
    FingerState& finger = g_Touches[kFinger];
    bool const pressed = event.condition == TVKIT_KEY_COND_PRESSED;
    // Other conditions skip the switch but still reach the move and wheel tests below.
    if (pressed || event.condition == TVKIT_KEY_COND_RELEASED) {
        switch (event.code) {
        case TVKIT_KEY_OK:
        case TVKIT_KEY_BTN_LEFT: {
            finger.active = pressed;
            Vostrel::Vector2 const position = fractionOfScreen(event.x, event.y);
            if (pressed) {
                Vostrel::ScreenManager::touchDown(kFinger, position);
            } else {
                Vostrel::ScreenManager::touchUp(kFinger, position);
            }
            finger.previous = position;
            break;
        }
        case TVKIT_KEY_EXIT:
        case TVKIT_KEY_MENU:
            requestExit(false);
            break;
        case TVKIT_KEY_BACK:
            if (pressed) {
                Vostrel::ScreenManager::backButtonOnRemotePressed();
            }
            break;
        default:
            break;
        }
    }
    if (finger.active && event.isHeldMove()) {
        Vostrel::Vector2 const position = fractionOfScreen(event.x, event.y);
        // The old position goes out with the new one, so it may be overwritten only after this
        // call.
        Vostrel::ScreenManager::touchMoved(kFinger, position, finger.previous);
        finger.previous = position;
    } else if (event.hasInfo && event.info.eventType == TVKIT_INPUT_EVENT_WHEEL) {
        // One step per record, whatever the size of the value.
        if (event.info.value > 0) {
            Vostrel::ScreenManager::scrollWheelUp();
        } else if (event.info.value < 0) {
            Vostrel::ScreenManager::scrollWheelDown();
        }
    }
}

} // namespace Port

int KeyEventCallback(unsigned int key, TVKIT_KEY_COND_T condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    Port::platformEvents().push(Port::PlatformEvent::key(key, condition, info));
    return 1;
}

int MouseEventCallback(int x, int y, unsigned int key, TVKIT_KEY_COND_T condition,
                       TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    Port::platformEvents().push(Port::PlatformEvent::pointer(x, y, key, condition, info));
    return 1;
}
