/*
 * Shows a widget backdrop whose background labels scroll for a limited time by shifting their tile
 * offsets, with the speed eased along a sine curve. Entering picks a layout by storyline and loads
 * it; the load callback then records a remaining time and a speed factor for each widget. A scroll
 * request stores one shared direction, duration and easing mode and starts those timers, or waits
 * as pending while no widgets are recorded. Each update runs the timers down and moves the labels,
 * and drawing sends all widgets through one sprite batch.
 */
#include "game/screens/menus/Screen_MenuBackground.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/BackdropDrawing.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Tumbel {

namespace {

char const* const kTag = "Screen_MenuBackground";
char const* const kLayout = "/Tumbel/Data/SN_MenuBackground.xml";
char const* const kZelkLayout = "/Tumbel/Data/SN_MenuBackground_zelk.xml";
// Widget ids carry meaning in the layout: from 10 up to 19 they are scrolling background layers,
// from 20 on highlights.
int const kFirstBackgroundId = 10;
int const kFirstHilightId = 20;
float const kHalfPi = 1.57079632679f;

bool isFinite(Vostrel::Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// Speed follows the time left, which counts down: the first half eases in, the second eases out.
// With a duration of 2, a time left of 1.5 gives cos(45°), about 0.71 of full speed, 1 gives full
// speed, 0.5 gives 0.71 again and 0 gives none. With easeOutOnly the motion starts at full speed
// and slows over the whole duration.
Vostrel::Vector2 menuBackgroundScrollSpeed(Vostrel::Vector2 const& direction, float duration, float timeLeft,
                                           bool easeOutOnly) {
    // Written as a negated comparison so that a NaN duration is caught along with zero and
    // negative ones, before it is used as a divisor.
    if (!(duration > 0.0f)) {
        return Vostrel::Vector2(0.0f, 0.0f);
    }
    float const half = duration * 0.5f;
    if (timeLeft > half && !easeOutOnly) {
        float const u = Vostrel::clampf((timeLeft - half) / (duration - half), 0.0f, 1.0f);
        return direction * std::cos(u * kHalfPi);
    }
    float const u = Vostrel::clampf(timeLeft / (easeOutOnly ? duration : half), 0.0f, 1.0f);
    return direction * std::sin(u * kHalfPi);
}

Screen_MenuBackground::Screen_MenuBackground()
    : BackdropScreen(SCREEN_MENU_BACKGROUND), mAnimateDirection(0.0f, 0.0f), mAnimateDuration(0.0f),
      mEaseOutOnly(false), mAnimatePending(false) {}

Screen_MenuBackground::~Screen_MenuBackground() {}

// Music group 0 is requested only when nothing is playing, so music that is already running
// carries on.
void Screen_MenuBackground::enter() {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    if (!sound->isMusicPlaying() && (GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL ||
                                     GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK)) {
        sound->mRequestedMusicGroup = 0;
    }
    _buildUI();
}

void Screen_MenuBackground::_buildUI() {
    char const* layout =
        GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK ? kZelkLayout : kLayout;
    Vostrel::WidgetHelper::loadWidgetsXML(
        layout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_MenuBackground::_finishedLoadingWidgets));
}

void Screen_MenuBackground::_finishedLoadingWidgets(void* result) {
    // Entries of an earlier build name widgets a rebuild has destroyed.
    mAnimationInfo.clear();
    // On failure the map stays empty, so a scroll request is held as pending and not lost.
    if (!result || *static_cast<int32_t*>(result) != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4,
                                "Screen_MenuBackground - the layout did not load; nothing scrolls\n");
        return;
    }
    // Widgets below the first background id are not layers of the backdrop: they keep still.
    AnimationInfo running = {1, 0.0f, HILIGHT_SPEED_FACTOR};
    int const highest = mWidgetManager->getHighestWidgetId();
    // Ascending order matters, because each widget inherits the settings of the last marker id
    // passed. Widgets 10 and 20 must exist in the layout: a missing id is skipped before its
    // switch, and the widgets after it would keep the previous settings.
    for (int id = 0; id <= highest; ++id) {
        Vostrel::Widget* widget = mWidgetManager->getWidget(id);
        if (!widget) {
            continue;
        }
        if (id == kFirstBackgroundId) {
            running = {0, 0.0f, BACKGROUND_SPEED_FACTOR};
        } else if (id == kFirstHilightId) {
            running = {1, 0.0f, HILIGHT_SPEED_FACTOR};
        }
        mAnimationInfo[widget] = running;
    }
    if (mAnimatePending) {
        // Cleared before the call because animate sets it again if the layout turned out to hold
        // no widgets.
        mAnimatePending = false;
        // A copy is passed because animate takes a reference and overwrites mAnimateDirection.
        Vostrel::Vector2 const direction = mAnimateDirection;
        animate(direction, mAnimateDuration, mEaseOutOnly);
    }
}

void Screen_MenuBackground::animate(Vostrel::Vector2 const& direction, float duration, bool easeOutOnly) {
    float const length = direction.length();
    // Length is tested as well as the components, since finite but huge values can still give an
    // infinite length. A rejected request leaves a running scroll untouched.
    if (!isFinite(direction) || !(length > 0.0f) || !std::isfinite(length)) {
        Vostrel::Logger::printf(
            kTag, 4, "Screen_MenuBackground::animate - direction (%f, %f) has no heading; ignored\n",
            static_cast<double>(direction.x), static_cast<double>(direction.y));
        return;
    }
    // A duration that is not a positive number moves nothing (and stops a running scroll).
    float const timeLeft = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    // Only the heading is kept: (3, 4) has length 5 and becomes (0.6, 0.8). The pace comes from
    // each entry's speed factor.
    mAnimateDirection = direction * (1.0f / length);
    mAnimateDuration = timeLeft;
    mEaseOutOnly = easeOutOnly;
    // No widgets are recorded yet, so the request waits for _finishedLoadingWidgets; a later
    // request replaces it.
    if (mAnimationInfo.empty()) {
        mAnimatePending = true;
        return;
    }
    for (auto& entry : mAnimationInfo) {
        entry.second.timeLeft = timeLeft;
    }
}

void Screen_MenuBackground::loadPropertyList(Vostrel::PropertyList const& properties) {
    Vostrel::Property const* direction = properties.getValueForKey("AnimateDirection");
    Vostrel::Property const* duration = properties.getValueForKey("AnimateDuration");
    // Both values are needed, and a request that is already waiting takes precedence. Scrolls
    // started this way only ease out.
    if (direction && duration && !mAnimatePending) {
        animate(direction->asVector2(), duration->asFloat(), true);
    }
}

void Screen_MenuBackground::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
    for (auto& entry : mAnimationInfo) {
        AnimationInfo& info = entry.second;
        if (!(info.timeLeft > 0.0f)) {
            continue;
        }
        // Time is reduced before the speed is computed, so the frame that reaches 0 gets speed 0
        // and the motion ends without a jolt.
        info.timeLeft = std::max(info.timeLeft - dt, 0.0f);
        Vostrel::Vector2 const speed =
            menuBackgroundScrollSpeed(mAnimateDirection, mAnimateDuration, info.timeLeft, mEaseOutOnly);
        // Highlights keep their timers running but do not move. The type test also guards the
        // static_cast below.
        if (info.isHilight || entry.first->getType() != Vostrel::WT_LABEL) {
            continue;
        }
        Vostrel::Widget_Label* label = static_cast<Vostrel::Widget_Label*>(entry.first);
        label->setTileOffset(label->mTextureRect.mPosition + speed * (dt * info.speedFactor));
    }
}

void Screen_MenuBackground::draw(int layer) {
    // Only in the layer-0 pass: below everything the screens above draw in layer 1.
    if (layer == 1) {
        return;
    }
    BackdropDrawing::begin(mSpriteBatch);
    mWidgetManager->drawAll(mSpriteBatch);
    // The flush comes last so that it covers everything drawAll has put into the batch.
    mSpriteBatch.flush();
}

} // namespace Tumbel
