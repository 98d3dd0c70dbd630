/*
 * Runs one tool tip for a range of day buttons, timed by a single pending action on track 0 of the
 * screen's timeline. Focus events place the tip and adjust mCount, while show and hide run later
 * as callbacks from that timeline. Scheduling either one clears the track first, so a newer press,
 * slide or release replaces what was still waiting.
 */
#include "game/screens/menus/CalendarToolTip.h"

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::Vector2;

// The manager is held as a reference to the screen's own pointer, so a null or replaced manager is
// noticed at each use. mTip starts as null because remake deletes whatever tip has not been given
// away.
CalendarToolTip::CalendarToolTip(Vostrel::WidgetManager*& manager, Vostrel::ActionTimeline& timeline, int tipId,
                                 int firstDayId, int lastDayId)
    : mManager(manager), mTimeline(timeline), mTipId(tipId), mFirstDayId(firstDayId), mLastDayId(lastDayId),
      mTip(nullptr), mGiven(false), mCount(0) {
    remake();
}

CalendarToolTip::~CalendarToolTip() {
    if (!mGiven) {
        delete mTip;
    }
}

void CalendarToolTip::remake() {
    if (!mGiven) {
        delete mTip;
    }
    mTip = new Widget_ToolTip(mTipId, "", Vostrel::Color(0, 0, 0, 191));
    mTip->setLayer(kLayer);
    mTip->setVisible(false);
    mTip->setToolTipOffset(Vector2(0.0f, -18.0f));
    mGiven = false;
    mCount = 0;
}

void CalendarToolTip::give() {
    if (!mGiven && mManager) {
        mManager->addWidget(mTip, 2);
        mGiven = true;
    }
}

void CalendarToolTip::setPackTitles(int longTitleId, int shortTitleId, std::string const& pack) {
    auto* title = mManager ? dynamic_cast<Vostrel::Widget_Label*>(mManager->getWidget(longTitleId)) : nullptr;
    if (title) {
        title->setText(GameSettings::getChapterTitle(pack));
    }
    if (auto* shortTitle = mManager ? dynamic_cast<Vostrel::Widget_Label*>(mManager->getWidget(shortTitleId)) : nullptr) {
        shortTitle->setText(GameSettings::getChapterTitleShort(pack));
    }
    if (title) {
        mTip->mTextScale = title->mTextScale;
        mTip->mMaxTextScale = title->mTextScale;
        mTip->_setTextTopLeft();
    }
}

void CalendarToolTip::focus(Vostrel::Widget* button, Vostrel::FocusEvent event, bool open,
                            std::string const& nameKey) {
    auto pointAt = [&]() {
        mTip->setText(Vostrel::TextManager::getString(nameKey));
        mTip->setToolTipOffset(Vector2(0.0f, -0.3f * button->getBaseSize().y));
        mTip->setArrowPosition(button->getWorldPosition2D());
    };
    switch (event) {
    case Vostrel::FE_FINGER_DOWN:
        if (open) {
            mTimeline.clearTrack(0);
            pointAt();
            if (mCount == 0) {
                mTimeline.clearTrack(0);
                mTimeline.addActionToTrack(
                    0, new Vostrel::Action_TimedCallback(
                           0.5f, Vostrel::CreateMemberCallbackPtr(*this, &CalendarToolTip::show), nullptr));
            }
        }
        break;
    case Vostrel::FE_FINGER_ENTERED:
        if (open) {
            pointAt();
            // When the leave of the old day arrives first, a slide takes the count 1, 0, 1, and
            // clearing the track here cancels the hide that the leave had scheduled.
            ++mCount;
            mTimeline.clearTrack(0);
        }
        break;
    case Vostrel::FE_FINGER_LEFT:
        if (open) {
            // A leave before show has run takes the count to -1; clear then drops the pending
            // show, and hide puts the count back to 0.
            --mCount;
            if (mCount <= 1) {
                clear(0.75f);
            }
        }
        break;
    case Vostrel::FE_FINGER_UP:
        // This does not depend on open. Lifting the finger within the first half second also
        // replaces the pending show, so a short tap brings up no tip.
        if (mCount <= 1) {
            clear(0.0f);
        }
        break;
    default:
        break;
    }
}

void CalendarToolTip::_acceptSlidingFingers(bool accept) {
    for (int id = mFirstDayId; id <= mLastDayId; ++id) {
        if (auto* day = mManager ? dynamic_cast<Vostrel::Widget_PushButton*>(mManager->getWidget(id)) : nullptr) {
            day->mAcceptsEntered = accept;
        }
    }
}

void CalendarToolTip::show(void*) {
    mTip->setVisible(true);
    ++mCount;
    // Days react to a finger sliding onto them only while the tip is up; hide switches this off
    // again.
    _acceptSlidingFingers(true);
}

void CalendarToolTip::hide(void*) {
    mCount = 0;
    mTip->setVisible(false);
    _acceptSlidingFingers(false);
}

void CalendarToolTip::clear(float delay) {
    mTimeline.clearTrack(0);
    mTimeline.addActionToTrack(
        0, new Vostrel::Action_TimedCallback(delay, Vostrel::CreateMemberCallbackPtr(*this, &CalendarToolTip::hide),
                                             nullptr));
}

} // namespace Tumbel
