/*
 * Static helpers without state of their own: they pack their arguments into property lists or
 * messages and pass them to the broadcast, analytics and screen managers.
 */
#include "game/screens/menus/MenuActions.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

void MenuActions::send(int id, Vostrel::PropertyList const& payload) {
    Vostrel::Message message(Vostrel::MC_Game, id, payload);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

void MenuActions::navigation(char const* button, char const* from, char const* to) {
    Vostrel::PropertyList properties;
    properties["button_pressed"] = button;
    properties["from_location"] = from;
    properties["to_location"] = to;
    GameSettings::sendAnalyticsEvent("navigation_action", properties);
}

// On a screen of 640 by 960 with the camera at (320, 1440) the shift is (0, 480), so a touch at
// (100, 200) lies at (100, 680) in the camera's world.
Vostrel::Vector2 MenuActions::cameraShift(Vostrel::Camera const* camera) {
    return camera ? camera->getPosition() - Vostrel::ScreenCoord(0.5f, 0.5f).toScreen() : Vostrel::Vector2(0, 0);
}

void MenuActions::openAnimationTest(bool popAll) {
    Vostrel::PropertyList properties;
    properties["CameraSize"] = Vostrel::Vector2(64.0f, 96.0f);
    properties["CameraPos"] = Vostrel::Vector2(0.0f, 0.0f);
    if (popAll) {
        // The old screens must go before the push, or the animation test would be popped with
        // them. The single commit below then covers both changes with one fade.
        Vostrel::ScreenManager::popAllScreens();
    }
    Vostrel::ScreenManager::pushScreen(SCREEN_ANIMATION_TEST, properties);
    Vostrel::PropertyList transition;
    transition[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
    Vostrel::ScreenManager::commitScreenChanges(1u, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

} // namespace Tumbel
