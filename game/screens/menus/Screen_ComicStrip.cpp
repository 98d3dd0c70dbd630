/*
 * Plays a story of eight panels cut from six pictures and then leads on to the level select. The
 * constructor fills the strip and brings up its first panel, so the story is ready before enter()
 * loads the widgets. From then on update() moves it forward by time and handleEvent() by taps.
 * Either path can reach the end, and both meet in endStrip(), where mStripEnded lets the first one
 * through. The flag is not set back, so another run needs a new screen object.
 */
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

#include <initializer_list>
#include <string>
#include <utility>

namespace Tumbel {

using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Rect;
using Vostrel::Vector2;

namespace {

// Lets each panel's settings stand in the table as a braced list. A setting that is left out is
// absent from the result, not present with a zero.
PropertyList keys(std::initializer_list<std::pair<char const*, Property>> values) {
    PropertyList list;
    for (auto const& value : values) {
        list[value.first] = value.second;
    }
    return list;
}

} // namespace

char const* const Screen_ComicStrip::kLayoutPath = "/Tumbel/Data/SN_ComicStrip.xml";

Screen_ComicStrip::Screen_ComicStrip()
    : TQScreen(SCREEN_COMIC_STRIP), mComicStrip(new Vostrel::ComicStrip()), mStripEnded(false) {
    // Every finger put down is a tap, however many come in one frame.
    mWidgetManager->mMultipleFingers = true;
    // Sizes and rects below are fractions of this resolution, worked out once; a later change of
    // resolution does not reach the panels.
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const w = screen.x;
    float const h = screen.y;
    // The last three panels frame one picture three ways: two close-ups, then nearly all.
    Rect const closeUp6(-0.3f * w, -0.1f * h, 0.3f * w, 0.3f * h);
    // Each close-up serves as both StartRect and EndRect of its panel, so the view holds still
    // there.
    Rect const closeUp7(-0.2f * w, 0.3f * h, 0.3f * w, 0.3f * h);
    struct Panel {
        char const* picture;
        PropertyList keys;
    };
    // The order of the entries is the order of the story. The first picture is two screens high
    // and its rect's second value runs from 0.5h to -0.5h: on a screen 800 high from 400 to -400,
    // a pan of one full screen height.
    Panel const panels[] = {
        {"Cutscene-0.png", keys({{"Size", Property(Vector2(w, 2.0f * h))},
                                 {"StartRect", Property(Rect(0.0f, 0.5f * h, w, h))},
                                 {"EndRect", Property(Rect(0.0f, -0.5f * h, w, h))},
                                 {"PrePause", Property(4.0f)},
                                 {"Duration", Property(5.0f)},
                                 {"PostPause", Property(3.0f)},
                                 {"Transition", Property(1)},
                                 {"TransitionLength", Property(1.5f)}})},
        {"Cutscene-1.png", keys({{"StartRect", Property(Rect(0.0f, 0.1f * h, 0.7f * w, 0.7f * h))},
                                 {"EndRect", Property(Rect(0.0f, 0.0f, w, h))},
                                 {"Duration", Property(4.0f)},
                                 {"PostPause", Property(2.0f)},
                                 {"Transition", Property(0)},
                                 {"TransitionLength", Property(0.5f)}})},
        {"Cutscene-2.png", keys({{"Duration", Property(3.0f)}})},
        {"Cutscene-3.png", keys({{"Duration", Property(2.0f)}})},
        {"Cutscene-4.png", keys({{"Duration", Property(3.0f)},
                                 {"Transition", Property(1)},
                                 {"TransitionLength", Property(1.5f)},
                                 {"CameraShake", Property(2)},
                                 {"CameraShakeDelay", Property(0.0f)}})},
        {"Cutscene-5.png", keys({{"Duration", Property(2.0f)},
                                 {"StartRect", Property(closeUp6)},
                                 {"EndRect", Property(closeUp6)}})},
        {"Cutscene-5.png", keys({{"Duration", Property(2.0f)},
                                 {"StartRect", Property(closeUp7)},
                                 {"EndRect", Property(closeUp7)}})},
        {"Cutscene-5.png",
         keys({{"Duration", Property(4.0f)}, {"StartRect", Property(Rect(0.0f, 0.0f, 0.9f * w, 0.9f * h))}})},
    };
    for (Panel const& panel : panels) {
        mComicStrip->addPanel(Vostrel::TextureManager::getManager()->getTexture(
                                  std::string("/Tumbel/Textures/") + panel.picture),
                              panel.keys);
    }
    // Brings up the first panel, so it has to follow the loop: on a strip with nothing to move on
    // to, the same call answers false.
    mComicStrip->handleTouch();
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

// The callback is empty, so this class does not wait for the layout; the strip runs from update()
// either way.
void Screen_ComicStrip::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetManager,
                                          Vostrel::SharedPtr<Vostrel::Callback>());
}

void Screen_ComicStrip::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
    // True means that the story has run out by itself.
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
    // The type has to be checked before the cast below, since the id alone does not prove the
    // widget's class.
    if (widgetId != kFingerCatcherId || record.valInt2 < 1 || !widget ||
        widget->getType() != Vostrel::WT_FINGER_CATCHER) {
        return;
    }
    Vostrel::Widget_FingerCatcher* catcher = static_cast<Vostrel::Widget_FingerCatcher*>(widget);
    // A count of 0 marks a finger that has just come down, so a held finger acts once. With two
    // new fingers in one frame the first may start a transition; the second is then skipped, which
    // is why the transition is asked about inside the loop.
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
    // Set before navigating, so that a second finger or a later update() that also finds the end
    // does not navigate again.
    mStripEnded = true;
    ScreenSettings::goLevelSelect(true);
}

void Screen_ComicStrip::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    // Set before the pop, so that a repeated press cannot take another screen off the stack.
    mLeaving = true;
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
}

void Screen_ComicStrip::draw(int pass) {
    // GL_ONE takes the source colour as it is, which suits colours already multiplied by alpha:
    // half-transparent white counts as 0.5, not 1.
    if (pass == 0) {
        // The presenter sets its camera's projection; its pictures lie at depth 0, so the
        // model view moves them into the projection's depth range as the widget pass does.
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        glTranslatef(0.0f, 0.0f, -0.11f);
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mComicStrip->draw(mSpriteBatch);
        // The flush has to come while the shifted model view is still set; the reset after it
        // keeps the shift out of later drawing.
        mSpriteBatch.flush();
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        return;
    }
    if (pass == 1) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        // Replaces the camera projection that the strip set in pass 0.
        _setPixelProjection();
        mWidgetManager->drawAll(mSpriteBatch);
        mSpriteBatch.flush();
    }
}

} // namespace Tumbel
