/*
 * Hooks into two moments of the base gameplay screen, running the base's own work first each time.
 * At the end of loading it dresses the HUD's collectible slot from the world's collectible id;
 * when a level is lost it sorts the loss into one of three fixed texts and sends it with the
 * analytics event. A missing world is accepted in both places.
 */
#include "game/screens/Screen_Game_TumbelStory.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "game/objects/Generator.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

namespace Tumbel {

char const* const Screen_Game_TumbelStory::kUnknownFailure = "unknown_failure";
char const* const Screen_Game_TumbelStory::kOutOfWater = "out_of_water";
char const* const Screen_Game_TumbelStory::kOutOfSteam = "out_of_steam";

Screen_Game_TumbelStory::Screen_Game_TumbelStory() : Screen_Game() {}

Screen_Game_TumbelStory::~Screen_Game_TumbelStory() {}

void Screen_Game_TumbelStory::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                          Vostrel::Widget* widget) {
    Screen_Game::handleEvent(widgetId, record, widget);
}

void Screen_Game_TumbelStory::_finalLoadStep() {
    Screen_Game::_finalLoadStep();
    // A freshly loaded level has nothing collected yet, so the id and the animation time start
    // over.
    mCollectedID.clear();
    mCollectibleAnimTime = 0.0f;
    std::string const collectible = mWorld ? mWorld->getCollectibleID() : std::string();
    Vostrel::Widget* slot = mWidgetManager->getWidget(W_COLLECTIBLE_SLOT);
    Vostrel::Widget* icon = mWidgetManager->getWidget(W_COLLECTIBLE_ICON);
    if (!collectible.empty()) {
        if (slot) {
            slot->setVisible(true);
            Vostrel::Widget_Group::setWidgetColor(slot, Vostrel::Color(255, 255, 255, 255));
        }
        int const index = GameSettings::getCollectibleTextureIndex(collectible);
        // The picture widgets have consecutive ids, so index 2 reads W_COLLECTIBLE_PICTURE_0 + 2.
        // A negative index finds no picture and leaves the icon's texture as it was.
        Vostrel::Widget* picture =
            index >= 0 ? mWidgetManager->getWidget(W_COLLECTIBLE_PICTURE_0 + index) : nullptr;
        if (picture && icon) {
            icon->setTexture(0, picture->getTexture(0));
        }
    } else if (slot) {
        slot->setVisible(false);
    }
    // Hidden even when it has just received its texture: loading only prepares the icon.
    if (icon) {
        icon->setVisible(false);
    }
}

char const* Screen_Game_TumbelStory::failureText(World const* world) {
    if (!world || !world->mGameState ||
        world->mGameState->getGameOverReason() != GameState::REASON_NO_FLUID) {
        return kUnknownFailure;
    }
    // The first generator decides and later ones are not looked at. If it takes steam only, the
    // answer is "out_of_steam" even when a second one takes water. The type test is what makes the
    // static_cast valid.
    for (InteractiveObject* object : world->mObjects) {
        if (!object || object->mType != IO_TYPE_GENERATOR) {
            continue;
        }
        auto const& fluids = static_cast<Generator*>(object)->getAcceptableFluids();
        if (fluids.count(TumbelConstants::FLUID_WATER)) {
            return kOutOfWater;
        }
        return fluids.count(TumbelConstants::FLUID_STEAM) ? kOutOfSteam : kUnknownFailure;
    }
    return kUnknownFailure;
}

void Screen_Game_TumbelStory::_gameLost() {
    Screen_Game::_gameLost();
    // A replay the base started keeps this attempt's world until its fade covers the screen.
    _sendLevelAnalytics("fail", failureText(mWorld));
}

} // namespace Tumbel
