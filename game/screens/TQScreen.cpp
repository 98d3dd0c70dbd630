/*
 * Runs the parts the game's screens share: it owns the widget manager, passes touches on to it,
 * draws its widgets in batches and plays button sounds when the manager reports focus events.
 * Widgets come from the derived screen's _buildUI, which is called again after the graphics
 * context is recreated. Both draw passes and the modal timer are helpers that a derived screen
 * calls itself.
 */
#include "game/screens/TQScreen.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenProjection.h"

namespace Tumbel {

TQScreen::TQScreen(unsigned int name) : Vostrel::GameScreen(name), mSpriteBatch(), mIsReloading(false) {
    // _buildUI is not called here: during this constructor a virtual call would reach only the
    // empty base version, so a derived screen has to start its own first build.
    mWidgetManager = new Vostrel::WidgetManager(this, Vostrel::ScreenCoord::getScreenResolution());
}

TQScreen::~TQScreen() {
    mWidgetManager->clearAndDestroyAllWidgets();
    delete mWidgetManager;
    mWidgetManager = nullptr;
}

void TQScreen::recreateGraphicsContext() {
    if (!mWidgetManager) {
        return;
    }
    mIsReloading = true;
    mWidgetManager->clearAndDestroyAllWidgets();
    // Set before _buildUI, so the new widgets are laid out for the current resolution and not the
    // one the screen was created with.
    mWidgetManager->mScreenSize = Vostrel::ScreenCoord::getScreenResolution();
    _buildUI();
    mIsReloading = false;
}

void TQScreen::beingStacked() {
    mWidgetManager->_clearFingers();
}

void TQScreen::touchDown(int finger, Vostrel::Vector2 position) {
    mWidgetManager->touchDown(finger, position);
}

void TQScreen::touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previousPosition) {
    mWidgetManager->touchMoved(finger, position, previousPosition);
}

void TQScreen::touchUp(int finger, Vostrel::Vector2 position) {
    mWidgetManager->touchUp(finger, position);
}

void TQScreen::_setPixelProjection() {
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Vostrel::SpriteBatch::setDefaultProjectionMatrix();
    glTranslatef(0.0f, 0.0f, -0.11f);
}

void TQScreen::_drawWidgetPass(int layer) {
    if (layer == 0) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setPixelProjection();
    mWidgetManager->drawAll(mSpriteBatch);
    _drawInWidgetBatch();
    mSpriteBatch.flush();
}

void TQScreen::_drawWidgetPassWithoutLayerOne(int layer) {
    if (layer == 0) {
        return;
    }
    setScreenProjection();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, 0, 0);
    // Each batch is flushed before the blending changes, because sprites still waiting in it would
    // otherwise be drawn with the next layer's blend mode.
    mSpriteBatch.flush();
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, 2, 2);
    mSpriteBatch.flush();
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, 3, -1);
    mSpriteBatch.flush();
}

bool TQScreen::_runModalTimer(float& timer, float dt, bool closing) {
    // A timer already at 0 answers false, so one closing queues one pop even if the caller keeps
    // calling each frame.
    if (!(timer > 0.0f)) {
        return false;
    }
    timer -= dt;
    if (timer > 0.0f) {
        return false;
    }
    // An overshoot is cut to 0: a timer of 0.02 with a dt of 0.05 reaches -0.03 and ends here. An
    // opening stops at this point with false, and only a closing goes on to the pop.
    timer = 0.0f;
    if (!closing) {
        return false;
    }
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
    return true;
}

void TQScreen::handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) {
    if (!widget || widget->getType() != Vostrel::WT_PUSH_BUTTON) {
        return;
    }
    int group;
    switch (event) {
    case Vostrel::FE_FINGER_DOWN:
        group = kButtonDownSoundGroup;
        break;
    case Vostrel::FE_FINGER_LEFT:
    case Vostrel::FE_FINGER_UP:
        group = kButtonUpSoundGroup;
        break;
    default:
        return;
    }
    // A react-on-down button sounds through its own handler; a disabled one stays quiet.
    if (static_cast<Vostrel::Widget_PushButton*>(widget)->mReactOnDown || !widget->isEnabled()) {
        return;
    }
    Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

} // namespace Tumbel
