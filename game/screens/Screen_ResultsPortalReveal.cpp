// The timed reveal of the results page on track 4: the stars one by one, the three score
// rows, the total with its sound, and the switch to the results music; and the shorter
// reveal of a bonus page.
#include "game/screens/Screen_ResultsPortal.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_PlayGroupSound.h"
#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/StarSeed.h"
#include "game/screens/Action_ToggleWidgetVisible.h"
#include "game/screens/Action_WidgetScaleByCurveWithAnchor.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

using Vostrel::Color;
using Vostrel::PropertyList;
using Vostrel::Widget;

namespace {

Color const SCORE_COLOR(255, 255, 255, 255);
Color const MAXED_SCORE_COLOR(255, 255, 255, 255);
float const kPopAmount = 0.15f;
float const kPopTime = 0.1f;
float const kStarStep = 0.15f;
float const kResultsMusicVolume = 0.7f;

Vostrel::SharedPtr<Vostrel::Callback> call(Screen_ResultsPortal& screen, void (Screen_ResultsPortal::*member)(void*)) {
    return Vostrel::CreateMemberCallbackPtr(screen, member);
}

} // namespace

void Screen_ResultsPortal::_addPopIn(Vostrel::ActionConcurrent& group, Widget* widget) {
    if (widget) {
        group.addAction(new Action_WidgetScaleByCurveWithAnchor(widget, kPopAmount, kPopTime, 2, mBounceCurve));
    }
}

// Queues the rest of the page on one track: the remaining stars, a pause, the three rows, a pause
// and the total. The flag turns a second call into nothing, so the rows and the total cannot be
// queued twice.
void Screen_ResultsPortal::_showScoreUI(void*) {
    if (mScoreUIShown) {
        return;
    }
    mScoreUIShown = true;
    _collectRows();
    // Must come before the star loop, or it would remove the star steps that loop queues.
    mTimeline.clearTrack(TRACK_PAGE);
    setWidgetVisible(W_SKIP_AREA, false);
    // Here i only counts the calls; _onShowNextStar picks the star and moves mNextStarIndex
    // itself. If star 0 was already shown, two calls queue stars 1 and 2.
    for (int i = mNextStarIndex; i < 3; ++i) {
        _onShowNextStar(nullptr);
    }
    mTimeline.addActionToTrack(TRACK_PAGE, new Vostrel::Action_Delay(0.25f));

    // Texts and colours while the rows are still hidden.
    bool const timeMax = _timeRowMaxed();
    bool const starsMax = mStars >= 3.0f;
    bool const overflowMax = _overflowRowMaxed();
    _setLabel(W_TIME_LABEL, Vostrel::StringHelper::intToStr(mScoreTime), timeMax ? MAXED_SCORE_COLOR : SCORE_COLOR);
    mShownScoreTime = mScoreTime;
    _setLabel(W_STARS_LABEL, Vostrel::StringHelper::intToStr(mScoreStars), starsMax ? MAXED_SCORE_COLOR : SCORE_COLOR);
    _setLabel(W_OVERFLOW_LABEL, Vostrel::StringHelper::intToStr(mScoreOverflow),
              overflowMax ? MAXED_SCORE_COLOR : SCORE_COLOR);
    // _onShowFinalScore reads this later to decide on the burst, so it must be settled before the
    // total's step runs.
    mAllRowsMaxed = timeMax && starsMax && overflowMax;
    if (mAllRowsMaxed) {
        if (Vostrel::Widget_Label* total = _label(W_TOTAL_LABEL)) {
            total->mTextColor = MAXED_SCORE_COLOR;
        }
    }

    int const rows[][2] = {{W_TIME_ICON, W_TIME_LABEL}, {W_STARS_ICON, W_STARS_LABEL},
                           {_overflowIconId(), W_OVERFLOW_LABEL}};
    // Each row is one concurrent group, so its icon and label appear and bounce together with the
    // sound. A widget the page lacks is left out, and the sound is still queued.
    for (auto const& row : rows) {
        auto* group = new Vostrel::ActionConcurrent();
        for (int id : row) {
            if (Widget* widget = mWidgetManager->getWidget(id)) {
                group->addAction(new Action_ToggleWidgetVisible(widget, true));
            }
        }
        for (int id : row) {
            _addPopIn(*group, mWidgetManager->getWidget(id));
        }
        group->addAction(new Vostrel::Action_PlayGroupSound(51, false));
        mTimeline.addActionToTrack(TRACK_PAGE, group);
    }
    mTimeline.addActionToTrack(TRACK_PAGE, new Vostrel::Action_Delay(0.3f));

    auto* total = new Vostrel::ActionConcurrent();
    total->addAction(new Vostrel::Action_Callback(call(*this, &Screen_ResultsPortal::_onShowFinalScore), nullptr));
    _addPopIn(*total, mWidgetManager->getWidget(W_BURST));
    _addPopIn(*total, mWidgetManager->getWidget(W_TOTAL_LABEL));
    // Chosen now, while the step is being built, not when it plays. With the music flag not yet
    // set the group is 112 whatever the score. With it set, a total of 2999 gives 20, 3000 gives
    // 21 and 5000 gives 22.
    int const sound = !mResultsMusicArmed ? 112 : mScoreTotal < 3000 ? 20 : mScoreTotal < 5000 ? 21 : 22;
    total->addAction(new Vostrel::Action_PlayGroupSound(sound, false));
    total->addAction(
        new Vostrel::Action_TimedCallback(3.0f, call(*this, &Screen_ResultsPortal::_playLevelResultsMusic), nullptr));
    mTimeline.addActionToTrack(TRACK_PAGE, total);
}

void Screen_ResultsPortal::_onShowNextStar(void*) {
    int i = mNextStarIndex;
    // Skips star places the layout lacks. With only places 0 and 2 present, the second call starts
    // at 1 and moves on to 2; when no place is left, the call does nothing.
    while (i < 3 && !mWidgetManager->getWidget(W_STAR_PLACE_0 + i)) {
        ++i;
    }
    if (i >= 3) {
        return;
    }
    // Star i counts from 0, so it is earned once mStars reaches i + 1. With 2.5 stars the limit is
    // 1.5: stars 0 and 1 are earned and star 2 is not. _setStarColor tests the opposite condition,
    // so the two must change together.
    bool const earned = float(i) <= mStars - 1.0f;
    int const storyline = GameSettings::currentStoryline;
    bool const story = storyline == TumbelConstants::STORYLINE_TUMBEL || storyline == TumbelConstants::STORYLINE_BRAMP;
    Color color;
    int group = 10;
    StarSeed* star = mStarObjects[i];
    if (earned) {
        if (star) {
            star->makeHappy();
        }
        color = Color(255, 255, 255, 255);
        group = storyline == TumbelConstants::STORYLINE_BRAMP ? 13 : 10;
    } else {
        if (star) {
            star->wasAbandoned();
        }
        color = Color(200, 200, 200, 255);
        group = story ? 23 : 10;
    }
    // Advanced here and not in the queued step, so that several calls in a row, as in
    // _showScoreUI, each take a new star.
    mNextStarIndex = i + 1;

    // The star object is told its result at once, while its colour is handed over in this list and
    // set by _setStarColor as part of the step.
    PropertyList list;
    list["StarIndex"] = i;
    list["Color"] = color;
    auto* step = new Vostrel::ActionConcurrent();
    step->addAction(new Vostrel::Action_Callback(call(*this, &Screen_ResultsPortal::_setStarColor), &list));
    _addPopIn(*step, mWidgetManager->getWidget(W_STAR_PLACE_0 + i));
    step->addAction(new Vostrel::Action_PlayGroupSound(group, false));
    step->addAction(new Vostrel::Action_Delay(kStarStep));
    mTimeline.addActionToTrack(TRACK_PAGE, step);
}

void Screen_ResultsPortal::_setStarColor(void* parameters) {
    auto const* list = static_cast<PropertyList const*>(parameters);
    if (!list || !list->keyExists("StarIndex") || !list->keyExists("Color")) {
        return;
    }
    int const index = (*list)["StarIndex"].asInt();
    if (StarSeed* star = getStarObject(index)) {
        star->setColor((*list)["Color"].asColor());
        // Only a star that was not earned loses its first sprite: with 2 stars the limit is 1, so
        // that is index 2 alone.
        if (float(index) > mStars - 1.0f) {
            _hideFirstStarSprite(index);
        }
    }
}

// Each delay counts from the end of the action before it, so the three star calls come at about 0,
// 0.15 and 0.3 seconds and the time requirement at 0.45. No score rows or total are queued here.
void Screen_ResultsPortal::_startScoreBonus() {
    auto* sequence = new Vostrel::ActionSequence();
    float const delays[] = {0.0f, kStarStep, kStarStep};
    for (float delay : delays) {
        sequence->addAction(
            new Vostrel::Action_TimedCallback(delay, call(*this, &Screen_ResultsPortal::_onShowNextStar), nullptr));
    }
    sequence->addAction(new Vostrel::Action_TimedCallback(
        kStarStep, call(*this, &Screen_ResultsPortal::_onShowTimeRequirementLabel), nullptr));
    auto* group = new Vostrel::ActionConcurrent();
    group->addAction(sequence);
    mTimeline.addActionToTrack(TRACK_PAGE, group);
}

void Screen_ResultsPortal::_onShowTimeRequirementLabel(void*) {
    if (mTimeRequirementIcon) {
        mTimeRequirementIcon->setVisible(true);
    }
    if (mTimeRequirementLabel) {
        mTimeRequirementLabel->setVisible(true);
    }
}

void Screen_ResultsPortal::_onShowFinalScore(void*) {
    Vostrel::Logger::printf("KPTumbel", 4, "Screen_ResultsPortal - the total [%d] is shown\n", mScoreTotal);
    if (Vostrel::Widget_Label* total = _label(W_TOTAL_LABEL)) {
        total->setText(Vostrel::StringHelper::intToStr(mScoreTotal));
        total->setVisible(true);
    }
    setWidgetVisible(W_SKIP_AREA, false);
    // The burst's pop-in is queued whatever the score, but the burst is visible only when all
    // three rows were maxed.
    setWidgetVisible(W_BURST, mAllRowsMaxed);
}

// Takes two calls to start the music: the first only sets the flag, the next stops the portal's
// looping sounds and requests the music group. The same flag picks the total's sound in
// _showScoreUI.
void Screen_ResultsPortal::_playLevelResultsMusic(void*) {
    if (!mResultsMusicArmed) {
        mResultsMusicArmed = true;
        return;
    }
    if (mPortalAnimation) {
        mPortalAnimation->getActor().stopAllLoopingSFX();
    }
    // With music off, the loops have still been stopped, but no music is requested.
    if (GameSettings::musicOn) {
        Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
        sound->mRequestedMusicGroup = GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP ? 3 : 2;
        sound->setMusicVolume(kResultsMusicVolume);
    }
}

} // namespace Tumbel
