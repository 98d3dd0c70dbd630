/*
 * Opens and closes a frame of widgets around a list, with one class in two roles chosen by the
 * screen id. The transition screen owns the frame: it moves it out from the pressed button and
 * then pushes the next screen. A list screen borrows the frame's widgets, draws them itself and
 * fades its own content in. In both roles mTransitionTime counts down to 0, and update turns each
 * step into movement and fading. Back on a list screen also closes the transition screen, so the
 * two run backwards together.
 */
#include "game/screens/menus/Screen_ScrollGroup.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <cmath>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_ScrollGroup";
Color const kClear(0, 0, 0, 0);

Vector2 screenPoint(float x, float y) {
    return Vostrel::ScreenCoord(x, y).toScreen();
}

// Callers that pass the member's present value as the fallback keep it when the key is missing.
int intOf(PropertyList const& list, char const* key, int fallback) {
    Vostrel::Property const* value = list.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

// Phases of a time value: a spreads the groups sideways, b moves them apart, c fades.
struct Phases {
    float a, b, c;
};

// The time left falls, so an opening passes the windows from the top: first a (0.5 to 0.375), then
// b (to 0.125), then c (to 0). A closing mirrors the time about 0.5 and meets them in reverse.
// With x = 0.4 an opening is in a's window, while a closing has s = 0.1 and is still fading in
// c's.
Phases phasesOf(float x, bool closing) {
    float const s = closing ? 0.5f - x : x;
    return {Vostrel::getInterpVal(s, 0.375f, 0.5f), Vostrel::getInterpVal(s, 0.125f, 0.375f),
            Vostrel::getInterpVal(s, 0.0f, 0.125f)};
}

// A label takes the colour as its background and a push button as its normal tint; other widget
// types are left alone.
void setTint(Widget* widget, Color const& colour) {
    if (auto* label = dynamic_cast<Vostrel::Widget_Label*>(widget)) {
        label->mBackgroundColor = colour;
    } else if (auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(widget)) {
        button->mNormalTint = colour;
    }
}

} // namespace

char const* const Screen_ScrollGroup::kLayout = "/Tumbel/Data/SN_ScrollGroup_Transition.xml";
char const* const Screen_ScrollGroup::kLayoutZelk = "/Tumbel/Data/SN_ScrollGroup_Transition_zelk.xml";

// The id alone fixes the role for the life of the screen.
Screen_ScrollGroup::Screen_ScrollGroup(unsigned int id)
    : TQScreen(id), mIsTransitionScreen(id == SCREEN_SCROLL_GROUP) {}

Screen_ScrollGroup::~Screen_ScrollGroup() {}

void Screen_ScrollGroup::loadPropertyList(PropertyList const& properties) {
    mNextScreen = intOf(properties, "NextScreen", mNextScreen);
    if (Vostrel::Property const* colour = properties.getValueForKey("BackgroundColor")) {
        mBackgroundColour = colour->asColor();
    }
    if (properties.keyExists("CurrentScreen") && properties.keyExists("WidgetPressed")) {
        int const screenId = intOf(properties, "CurrentScreen", -1);
        Vostrel::GameScreen* screen = ScreenManager::getScreenWithName(static_cast<unsigned int>(screenId));
        mPressedWidget = screen && screen->getWidgetManager()
                             ? screen->getWidgetManager()->getWidget(intOf(properties, "WidgetPressed", -1))
                             : nullptr;
        // The screen id is kept beside the pointer so that exit can look the owner up again.
        // Without a widget the id is -1 and exit has nothing to restore.
        mPressedScreen = mPressedWidget ? screenId : -1;
    }
    mCurrentTab = intOf(properties, "BonusLevelType", mCurrentTab);
}

void Screen_ScrollGroup::enter() {
    // These closed points are the defaults. They must be set before _buildUI, because
    // _setupWidgets moves them to the pressed button and would otherwise be overwritten.
    mUpperClosed = screenPoint(0.5f, 0.5f);
    mLowerClosed = mUpperClosed;
    mUpperOpen = screenPoint(0.5f, 0.0075f);
    mLowerOpen = screenPoint(0.5f, 0.975f);
    mFadeColour = kClear;
    mElapsed = 0.0f;
    if (mIsTransitionScreen) {
        _buildUI();
        return;
    }
    // A list screen collects the frame's widgets without owning them. mBorrowedFrom remembers
    // whose they are, so that draw can tell whether that screen is still the live one. The
    // backdrop is left out and stays with the transition screen.
    mBorrowedWidgets.clear();
    mBorrowedFrom = ScreenManager::getScreenWithName(SCREEN_SCROLL_GROUP);
    if (!mBorrowedFrom || !mBorrowedFrom->getWidgetManager()) {
        mBorrowedFrom = nullptr;
        return;
    }
    for (int id = 0; id <= W_BORROWED_LAST; ++id) {
        Widget* widget = mBorrowedFrom->getWidgetManager()->getWidget(id);
        if (widget && id != W_BACKDROP) {
            mBorrowedWidgets.push_back(widget);
        }
    }
}

void Screen_ScrollGroup::_buildUI() {
    // The transition layouts belong to the frame alone, so a list screen loads nothing here.
    if (!mIsTransitionScreen) {
        return;
    }
    bool const zelk = GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK;
    Vostrel::WidgetHelper::loadWidgetsXML(
        zelk ? kLayoutZelk : kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_ScrollGroup::_finishedLoadingWidgets));
}

void Screen_ScrollGroup::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_ScrollGroup - the transition layout did not load; only back works\n");
        return;
    }
    // _setupWidgets goes first because it copies the pressed button's looks and fixes the
    // positions; _readyTransition then stores the colours it finds and clears them.
    _setupWidgets();
    _readyTransition();
    if (auto* backdrop = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_BACKDROP))) {
        // Set after _readyTransition, which clears the background of the labels it fades.
        backdrop->mBackgroundColor = mBackgroundColour;
    }
}

void Screen_ScrollGroup::_setupWidgets() {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    if (!mIsTransitionScreen) {
        // The three tiled strips run one pattern on across them; 105 and 106 lie over the
        // first and the last.
        auto* first = dynamic_cast<Vostrel::Widget_Label*>(wm.getWidget(100));
        auto* middle = dynamic_cast<Vostrel::Widget_Label*>(wm.getWidget(101));
        auto* last = dynamic_cast<Vostrel::Widget_Label*>(wm.getWidget(102));
        int const over[2][2] = {{105, 100}, {106, 102}};
        for (auto const& pair : over) {
            Widget* top = wm.getWidget(pair[0]);
            Widget* under = wm.getWidget(pair[1]);
            if (top && under) {
                top->setLocalPosition2D(under->getLocalPosition2D());
                top->setBaseSize(under->getBaseSize());
            }
        }
        // Each strip starts its pattern where the one before it stopped. If the first two cover
        // 0.4 and 0.3 of the pattern, the offsets are 0, 0.4 and 0.7. A missing strip is skipped
        // and adds nothing.
        float y = 0.0f;
        for (Vostrel::Widget_Label* strip : {first, middle, last}) {
            if (!strip) {
                continue;
            }
            strip->setTile(Vector2(1.5f, 0.0f), 1.0f);
            strip->setTileOffset(Vector2(0.0f, y));
            y += strip->getTileOffsetBySize().y;
            strip->setTileAnimation(mTileSpeed);
        }
        return;
    }
    // The kind says how _moveWidgets treats a widget: 0 for the upper group, 1 for the lower
    // group, 2 for the backdrop. Start and end are equal at first, so the sideways phase moves
    // nothing unless a pressed button changes the end below.
    for (int id = W_LOWER_FIRST; id <= W_LOWER_LAST; ++id) {
        if (Widget* widget = wm.getWidget(id)) {
            mTransitionWidgets[widget] = {1, widget->getLocalPosition2D(), widget->getLocalPosition2D()};
        }
    }
    for (int id = W_UPPER_FIRST; id <= W_UPPER_LAST; ++id) {
        if (Widget* widget = wm.getWidget(id)) {
            mTransitionWidgets[widget] = {0, widget->getLocalPosition2D(), widget->getLocalPosition2D()};
        }
    }
    if (Widget* backdrop = wm.getWidget(W_BACKDROP)) {
        mTransitionWidgets[backdrop] = {2, backdrop->getLocalPosition2D(), backdrop->getLocalPosition2D()};
    }
    Widget* copy = wm.getWidget(W_LOWER_FIRST);
    Widget* upper = wm.getWidget(W_UPPER_FIRST);
    // Without a pressed button the frame keeps its layout positions and opens from the middle of
    // the screen.
    if (!mPressedWidget || !copy) {
        return;
    }
    Widget* pressed = mPressedWidget;
    // The copy in the frame takes the button's place; exit shows the button again.
    pressed->setVisible(false);
    Vector2 const size = pressed->getBaseSize();
    copy->setBaseSize(size);
    if (upper) {
        Vector2 const upperSize = upper->getBaseSize();
        // Half the height that would keep the upper piece's proportions at the button's width. A
        // piece of 200 by 100 over a button 300 wide becomes 100 * 300 / 200 * 0.5 = 75 high. A
        // width of 0 would divide by zero, so the height then stays.
        float const height = upperSize.x > 0.0f ? upperSize.y * size.x / upperSize.x * 0.5f : upperSize.y;
        upper->setBaseSize(Vector2(size.x, height));
        // Positions are centres, so this lines up the two top edges. With the copy at y = 400 and
        // 80 high, and the upper piece 75 high, the centre is 400 - 40 + 37.5 = 397.5 and both
        // tops lie at 360.
        upper->setLocalPosition2D(Vector2(copy->getLocalPosition2D().x,
                                          copy->getLocalPosition2D().y - size.y / 2.0f + height / 2.0f));
        // The piece has just been moved, so the place recorded earlier no longer holds.
        mTransitionWidgets[upper].start = upper->getLocalPosition2D();
        mTransitionWidgets[upper].end = upper->getLocalPosition2D();
    }
    auto* source = dynamic_cast<Vostrel::Widget_PushButton*>(pressed);
    auto* label = dynamic_cast<Vostrel::Widget_Label*>(copy);
    if (source && label) {
        label->setTexture(0, source->getTexture());
        label->setFont(source->getFontID());
        label->mTextColor = source->mTextColor;
        label->setText(source->getDisplayText());
        label->mTextScale = source->mTextScale;
        label->_setTextTopLeft();
    }
    Vector2 const pressedAt = pressed->getLocalPosition2D();
    float const dy = pressedAt.y - copy->getLocalPosition2D().y;
    // The y works out as the pressed button's y, so the groups part from the button and not from
    // the middle of the screen.
    mUpperClosed = Vector2(copy->getLocalPosition2D().x, copy->getLocalPosition2D().y + dy);
    mLowerClosed = mUpperClosed;
    // Gathers the whole frame at the button: dy lines up the heights, and the second offset brings
    // each widget from its start x to the button's x. A widget with start x 500 and a button at
    // 300 shifts by -200. The opening then runs a back towards 0, which returns it to its start.
    for (auto& entry : mTransitionWidgets) {
        Widget* widget = entry.first;
        TransitionInfo& info = entry.second;
        widget->applyPositionOffset2D(Vector2(0.0f, dy));
        info.end.x = pressedAt.x;
        widget->applyPositionOffset2D(Vector2(pressedAt.x - info.start.x, info.end.y - info.start.y));
    }
}

// Sets the clock and hides what is to fade in. Colours are stored as a pair, the background or
// normal tint first and the text second, and _fade reads them in that order. A second call while
// the widgets are still clear would store the clear colours as the real ones.
void Screen_ScrollGroup::_readyTransition() {
    mTransitionTime = mIsTransitionScreen ? TRANSITION_LENGTH : kListOpening;
    Vostrel::WidgetManager& wm = *mWidgetManager;
    for (int id = W_FIRST_FADED; id <= wm.getHighestWidgetId(); ++id) {
        Widget* widget = wm.getWidget(id);
        if (!widget) {
            continue;
        }
        if (widget->getType() == Vostrel::WT_LABEL) {
            auto* label = static_cast<Vostrel::Widget_Label*>(widget);
            mFadeColours[widget] = {label->mBackgroundColor, label->mTextColor};
            label->mBackgroundColor = kClear;
            label->mTextColor = kClear;
        } else if (widget->getType() == Vostrel::WT_PUSH_BUTTON) {
            auto* button = static_cast<Vostrel::Widget_PushButton*>(widget);
            mFadeColours[widget] = {button->mNormalTint, button->mTextColor};
            button->mNormalTint = kClear;
            button->mTextColor = kClear;
        }
    }
}

// ---- the running transition --------------------------------------------------------------

void Screen_ScrollGroup::_holdScreensBelow(bool hold) {
    if (Vostrel::GameScreen* results = ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL)) {
        results->pause(hold);
    }
    if (auto* game = dynamic_cast<Screen_Game*>(ScreenManager::getScreenWithName(SCREEN_GAME))) {
        game->setIsDrawPause(hold);
    }
}

void Screen_ScrollGroup::update(float dt, bool isTop) {
    (void)isTop;
    mElapsed += dt;
    mWidgetManager->update(dt);
    // At rest only the arrows need work. Written this way the test also stops on a time that is
    // not a number.
    if (!(mTransitionTime > 0.0f)) {
        _updateArrows();
        return;
    }
    float const before = mTransitionTime;
    float const after = before - dt;
    mTransitionTime = after;
    // The phases of both ends of the step are taken before the branches below reset the time, so
    // the step that ends a transition still applies its movement and fade.
    Phases const p = phasesOf(before, mClosing);
    Phases const q = phasesOf(after, mClosing);

    // A closing list screen goes once its content has faded: below 0.375 the mirrored time is
    // above 0.125, past the fade window. The transition screen underneath then shows the frame
    // closing. mPopQueued prevents a second pop.
    if (after > 0.0f && mClosing && !mIsTransitionScreen && before < 0.375f && !mPopQueued) {
        mPopQueued = true;
        _holdScreensBelow(false);
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges();
    } else if (!mClosing && mIsTransitionScreen && (before <= 0.125f || !(after > 0.0f))) {
        // The hand-over; a first step longer than the whole opening hands over as well.
        mTransitionTime = 0.0f;
        if (mNextScreen != 0 && ScreenLoader::canBuild(static_cast<unsigned int>(mNextScreen))) {
            _holdScreensBelow(true);
            PropertyList next;
            next["CurrentTabValue"] = mCurrentTab;
            ScreenManager::pushScreen(static_cast<unsigned int>(mNextScreen), next);
            ScreenManager::commitScreenChanges();
        } else {
            Vostrel::Logger::printf(kTag, 3,
                                    "Screen_ScrollGroup - next screen [%d] cannot be made; the frame stays "
                                    "until back\n",
                                    mNextScreen);
        }
    } else if (!(after > 0.0f)) {
        mTransitionTime = 0.0f;
        if (mClosing && !mPopQueued) {
            mPopQueued = true;
            // The last screen is not popped, which would leave the stack empty; the episode select
            // is opened instead.
            if (ScreenManager::getScreenCount() == 1) {
                ScreenSettings::goChapterSelect(false, PropertyList());
            } else {
                ScreenManager::popScreen(false);
                ScreenManager::commitScreenChanges();
            }
        }
    }
    _moveWidgets(p.a, q.a, p.b, q.b);
    _fade(p.c, q.c);
}

// Moves the widgets by the difference between two points on each path instead of setting
// positions. The steps add up to the whole path however the frames divide it, and offsets given in
// _setupWidgets are kept. A weight of 1 is the gathered or closed place, 0 the spread or open one.
void Screen_ScrollGroup::_moveWidgets(float a, float a2, float b, float b2) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    for (auto& entry : mTransitionWidgets) {
        Widget* widget = entry.first;
        TransitionInfo const& info = entry.second;
        if (info.kind == 2) {
            continue;
        }
        if (a2 != a) {
            widget->applyPositionOffset2D(info.start.slerp(info.end, a2) - info.start.slerp(info.end, a));
        }
        if (b2 != b) {
            Vector2 const& open = info.kind == 0 ? mUpperOpen : mLowerOpen;
            Vector2 const& closed = info.kind == 0 ? mUpperClosed : mLowerClosed;
            widget->applyPositionOffset2D(open.slerp(closed, b2) - open.slerp(closed, b));
        }
    }
    // A second pass, because the backdrop is measured from widgets that the first pass has just
    // moved.
    for (auto& entry : mTransitionWidgets) {
        Widget* backdrop = entry.first;
        if (entry.second.kind != 2) {
            continue;
        }
        // While the groups only move sideways there is no gap between them, so the backdrop gets
        // no height. If neither phase changed it is left as it is.
        if (b2 == b) {
            if (a2 != a) {
                backdrop->setBaseSize(Vector2(backdrop->getBaseSize().x, 0.0f));
            }
            continue;
        }
        Widget* left = wm.getWidget(W_UPPER_LEFT);
        Widget* right = wm.getWidget(W_LOWER_LAST);
        Widget* lowerBound = wm.getWidget(W_LOWER_BOUND);
        Widget* upperBound = wm.getWidget(W_UPPER_BOUND);
        if (!left || !right || !lowerBound || !upperBound) {
            continue;
        }
        // The backdrop spans the outer edges of the frame. A left piece at x = 100 and a right one
        // at 500, both 40 wide, give edges 80 and 520, so a width of 440 around x = 300.
        float const l = left->getLocalPosition2D().x - left->getSize().x / 2.0f;
        float const r = right->getLocalPosition2D().x + right->getSize().x / 2.0f;
        float const y16 = lowerBound->getLocalPosition2D().y;
        float const y26 = upperBound->getLocalPosition2D().y;
        backdrop->setBaseSize(Vector2(r - l, y16 - y26));
        backdrop->setLocalPosition2D(Vector2((r + l) / 2.0f, (y16 + y26) / 2.0f));
    }
}

// Blends from the stored colours, not the present ones, so errors do not build up over the frames.
// A weight of 0 gives the stored colour and 1 the clear one. Outside the fade window the weight
// does not change and the widgets are left alone.
void Screen_ScrollGroup::_fade(float c, float c2) {
    if (c2 == c) {
        return;
    }
    for (auto& entry : mFadeColours) {
        Color const first = entry.second.first.lerp(mFadeColour, c2);
        Color const second = entry.second.second.lerp(mFadeColour, c2);
        if (entry.first->getType() == Vostrel::WT_LABEL) {
            auto* label = static_cast<Vostrel::Widget_Label*>(entry.first);
            // A label without a picture keeps a clear background: only its text fades in.
            if (label->_hasTexture(0)) {
                label->mBackgroundColor = first;
            }
            label->mTextColor = second;
        } else {
            auto* button = static_cast<Vostrel::Widget_PushButton*>(entry.first);
            button->mNormalTint = first;
            button->mTextColor = second;
        }
    }
}

// Shows an arrow while the current tab's content reaches beyond the view on that side by more than
// a margin. With the view's top at 100 and a margin of 80, content starting at y = 50 tests 130,
// which is inside, and hides the up arrow; content starting at 0 tests 80 and shows it.
void Screen_ScrollGroup::_updateArrows() {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Widget* area = wm.getWidget(W_VIEW_AREA);
    Widget* content = wm.getWidget(W_CONTENT + mCurrentTab);
    if (!area || !content) {
        return;
    }
    Vector2 const m = screenPoint(0.0f, 0.1f);
    Vostrel::AABB const view = area->getAABB();
    Vostrel::AABB const box = content->getAABB();
    Widget* up = wm.getWidget(W_ARROW_UP + mCurrentTab);
    Widget* down = wm.getWidget(W_ARROW_DOWN + mCurrentTab);
    // The sine is shifted into 0 to 1, so the tint swings between the arrow colour and white about
    // every 1.6 s.
    float const pulse = Vostrel::getInterpVal((std::sin(4.0f * mElapsed) + 1.0f) / 2.0f, 0.0f, 1.0f);
    Color const tint = mArrowColour.lerp(Color::White, pulse);
    if (up) {
        up->setVisible(!view.contains(box.mMin + m));
        setTint(up, tint);
    }
    if (down) {
        down->setVisible(!view.contains(box.mMax - m));
        setTint(down, tint);
    }
}

void Screen_ScrollGroup::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    // The same clock is started again, and mClosing makes phasesOf run it backwards.
    mClosing = true;
    mTransitionTime = TRANSITION_LENGTH;
    if (!mIsTransitionScreen) {
        // The frame belongs to the transition screen, so it has to begin closing at the same
        // moment as the list.
        if (Vostrel::GameScreen* transition = ScreenManager::getScreenWithName(SCREEN_SCROLL_GROUP)) {
            transition->backKeyPressed();
        }
    }
}

// Compares the screen found now with the one the widgets came from, without reading through the
// old pointer. It gives null when the transition screen has gone or is a different one.
Vostrel::GameScreen* Screen_ScrollGroup::_liveTransitionScreen() const {
    Vostrel::GameScreen* live = ScreenManager::getScreenWithName(SCREEN_SCROLL_GROUP);
    return live && live == mBorrowedFrom ? live : nullptr;
}

void Screen_ScrollGroup::exit() {
    for (auto& entry : mTransitionWidgets) {
        if (entry.second.kind == 2) {
            Vector2 const here = entry.first->getLocalPosition2D();
            // The backdrop's start and end are set to where it stands now, so its record matches
            // its last measured place.
            entry.second = {2, here, here};
        }
    }
    // The pressed button belongs to the calling screen, which may have gone meanwhile.
    if (mPressedWidget && mPressedScreen >= 0) {
        Vostrel::GameScreen* owner = ScreenManager::getScreenWithName(static_cast<unsigned int>(mPressedScreen));
        Vostrel::WidgetManager* manager = owner ? owner->getWidgetManager() : nullptr;
        if (manager && manager->getWidget(mPressedWidget->getWidgetNameAsInt()) == mPressedWidget) {
            mPressedWidget->setVisible(true);
        }
    }
}

void Screen_ScrollGroup::draw(int layer) {
    _drawWidgetPass(layer);
    // The live screen is looked up on every draw, because the borrowed widgets go away with their
    // owner. They are drawn after the screen's own widgets and so lie over the list.
    if (layer == 0 || mBorrowedWidgets.empty() || !_liveTransitionScreen()) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    for (Widget* widget : mBorrowedWidgets) {
        widget->draw(&mSpriteBatch);
    }
    mSpriteBatch.flush();
}

} // namespace Tumbel
