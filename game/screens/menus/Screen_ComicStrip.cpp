#include "game/screens/menus/Screen_ComicStrip.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ComicStrip.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"

#include <string>

namespace Tumbel {

using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Rect;
using Vostrel::Vector2;

namespace {

void addPanel(Vostrel::ComicStrip& strip, std::string const& picture, PropertyList const& keys) {
    strip.addPanel(Vostrel::TextureManager::getManager()->getTexture("/Tumbel/Textures/" + picture), keys);
}

} // namespace

char const* const Screen_ComicStrip::kLayoutPath = "/Tumbel/Data/SN_ComicStrip.xml";

Screen_ComicStrip::Screen_ComicStrip()
    : TQScreen(SCREEN_COMIC_STRIP), mComicStrip(new Vostrel::ComicStrip()), mStripEnded(false) {
    // Every finger put down is a tap, however many come in one frame.
    mWidgetManager->mMultipleFingers = true;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const w = screen.x;
    float const h = screen.y;
    Vostrel::ComicStrip& strip = *mComicStrip;

    PropertyList panel;
    panel["Size"] = Property(Vector2(w, 2.0f * h));
    panel["StartRect"] = Property(Rect(0.0f, 0.5f * h, w, h));
    panel["EndRect"] = Property(Rect(0.0f, -0.5f * h, w, h));
    panel["PrePause"] = Property(4.0f);
    panel["Duration"] = Property(5.0f);
    panel["PostPause"] = Property(3.0f);
    panel["Transition"] = Property(1);
    panel["TransitionLength"] = Property(1.5f);
    addPanel(strip, "Cutscene-0.png", panel);

    panel = PropertyList();
    panel["StartRect"] = Property(Rect(0.0f, 0.1f * h, 0.7f * w, 0.7f * h));
    panel["EndRect"] = Property(Rect(0.0f, 0.0f, w, h));
    panel["Duration"] = Property(4.0f);
    panel["PostPause"] = Property(2.0f);
    panel["Transition"] = Property(0);
    panel["TransitionLength"] = Property(0.5f);
    addPanel(strip, "Cutscene-1.png", panel);

    panel = PropertyList();
    panel["Duration"] = Property(3.0f);
    addPanel(strip, "Cutscene-2.png", panel);

    panel = PropertyList();
    panel["Duration"] = Property(2.0f);
    addPanel(strip, "Cutscene-3.png", panel);

    panel = PropertyList();
    panel["Duration"] = Property(3.0f);
    panel["Transition"] = Property(1);
    panel["TransitionLength"] = Property(1.5f);
    panel["CameraShake"] = Property(2);
    panel["CameraShakeDelay"] = Property(0.0f);
    addPanel(strip, "Cutscene-4.png", panel);

    // The last three frame one picture three ways.
    panel = PropertyList();
    panel["Duration"] = Property(2.0f);
    panel["StartRect"] = Property(Rect(-0.3f * w, -0.1f * h, 0.3f * w, 0.3f * h));
    panel["EndRect"] = Property(Rect(-0.3f * w, -0.1f * h, 0.3f * w, 0.3f * h));
    addPanel(strip, "Cutscene-5.png", panel);

    panel = PropertyList();
    panel["Duration"] = Property(2.0f);
    panel["StartRect"] = Property(Rect(-0.2f * w, 0.3f * h, 0.3f * w, 0.3f * h));
    panel["EndRect"] = Property(Rect(-0.2f * w, 0.3f * h, 0.3f * w, 0.3f * h));
    addPanel(strip, "Cutscene-5.png", panel);

    panel = PropertyList();
    panel["Duration"] = Property(4.0f);
    panel["StartRect"] = Property(Rect(0.0f, 0.0f, 0.9f * w, 0.9f * h));
    addPanel(strip, "Cutscene-5.png", panel);

    strip.handleTouch();
}

Screen_ComicStrip::~Screen_ComicStrip() {
    delete mComicStrip;
    mComicStrip = nullptr;
}

void Screen_ComicStrip::loadPropertyList(PropertyList const& properties) {
    (void)properties;
}

void Screen_ComicStrip::enter() {
    _buildUI();
}

void Screen_ComicStrip::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetManager,
                                          Vostrel::SharedPtr<Vostrel::Callback>());
}

void Screen_ComicStrip::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
    if (mComicStrip->update(dt)) {
        endStrip();
    }
}

void Screen_ComicStrip::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                    Vostrel::Widget* widget) {
    if (widgetId == kRestartButtonId) {
        ScreenSettings::refreshStack(PropertyList(), 0, true);
        return;
    }
    if (widgetId != kFingerCatcherId || record.valInt2 < 1 || !widget ||
        widget->getType() != Vostrel::WT_FINGER_CATCHER) {
        return;
    }
    Vostrel::Widget_FingerCatcher* catcher = static_cast<Vostrel::Widget_FingerCatcher*>(widget);
    for (auto const& caught : catcher->mCaughtFingers) {
        if (caught.second.mUpdateCount != 0) {
            continue;
        }
        // A tap while a panel transition runs is not the end of the story: the presenter
        // refuses it then, and the story goes on once the transition is over.
        if (mComicStrip->getTransition()) {
            continue;
        }
        if (!mComicStrip->handleTouch()) {
            endStrip();
        }
    }
}

void Screen_ComicStrip::endStrip() {
    if (mStripEnded) {
        return;
    }
    mStripEnded = true;
    ScreenSettings::goLevelSelect(true);
}

void Screen_ComicStrip::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
}

void Screen_ComicStrip::draw(int pass) {
    if (pass == 0) {
        // The presenter sets its camera's projection; its pictures lie at depth 0, so the
        // model view moves them into the projection's depth range as the widget pass does.
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        glTranslatef(0.0f, 0.0f, -0.11f);
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mComicStrip->draw(mSpriteBatch);
        mSpriteBatch.flush();
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        return;
    }
    if (pass == 1) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        _setPixelProjection();
        mWidgetManager->drawAll(mSpriteBatch);
        mSpriteBatch.flush();
    }
}

} // namespace Tumbel
