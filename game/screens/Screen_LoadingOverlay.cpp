/*
 * Builds a looping character on top of a small layout and shows it only while the loader thread's
 * flag is set. The layout supplies a placeholder widget; once it has loaded, the callback creates
 * the animation at that widget's position and layer and adds it to the same widget manager, so the
 * ordinary widget update and draw calls cover it.
 */
#include "game/screens/Screen_LoadingOverlay.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "game/screens/ScreenTypes.h"

namespace Tumbel {

namespace {
int const kTouchPriority = 2;
} // namespace

char const* const Screen_LoadingOverlay::kLayout = "/Tumbel/Data/SN_LoadingOverlay.xml";

Screen_LoadingOverlay::Screen_LoadingOverlay()
    : TQScreen(SCREEN_LOADING_OVERLAY), Vostrel::MessageReceiver(Vostrel::MC_Game) {}

Screen_LoadingOverlay::~Screen_LoadingOverlay() {}

void Screen_LoadingOverlay::enter() {
    _buildUI();
}

void Screen_LoadingOverlay::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_LoadingOverlay::_finishedLoadingWidgets));
}

void Screen_LoadingOverlay::_finishedLoadingWidgets(void* data) {
    // A layout that loaded in part may still hold the place; without it, no character.
    (void)data;
    Vostrel::Widget* place = mWidgetManager->getWidget(WN_Place);
    // Testing for an existing character keeps a repeated callback from adding a second one under
    // the same id.
    if (!place || mWidgetManager->getWidget(WN_Character)) {
        return;
    }
    auto* character =
        new Vostrel::Widget_Animation(WN_Character, place->getLocalPosition2D(), Vostrel::Vector2(1.0f, 1.0f));
    character->setIdleAnimationOrGroup("Group_Loading");
    character->setTappedAnimationOrGroup("");
    character->loadSkeletonActor("/Tumbel/Skeletons/TMBHome00_tb_model00.skeleton",
                                 "/Tumbel/Animations/TMBHome00_TMBHome00.xml", "Loading", "", "Loading");
    // Half the home character's size at the design height, whatever the screen's.
    character->setSkeletonScale(Vostrel::Vector2(0.5f, -0.5f));
    // The layer comes from the placeholder, so the drawing order can be changed in the layout
    // without touching the code.
    character->setLayer(place->getLayer());
    mWidgetManager->addWidget(character, kTouchPriority);
}

bool Screen_LoadingOverlay::messageRx(Vostrel::Message const& message) {
    (void)message;
    return false;
}

void Screen_LoadingOverlay::update(float dt, bool isTop) {
    (void)isTop;
    // The flag is read afresh on every call, so the animation stops as soon as loading ends.
    if (Vostrel::ScreenManager::mLoadingThreadIsRunning) {
        mWidgetManager->update(dt);
    }
}

void Screen_LoadingOverlay::draw(int layer) {
    // The same test as in update: the character disappears in the first frame drawn after the flag
    // falls, even if the overlay still exists then.
    if (Vostrel::ScreenManager::mLoadingThreadIsRunning) {
        _drawWidgetPass(layer);
    }
}

} // namespace Tumbel
