/*
 * Drives one panel through a note: the text is fitted into a label, then a timer walks the panel
 * through entry, display and exit, and curves read at that timer give its pose. Set-up comes
 * first: buildUI loads the widgets, the label and the group are picked among them, and
 * setTransitionIn supplies the curves. After that goNotify starts a note, and repeated calls of
 * update move the state machine on until it answers NS_IDLE. The label and the group are plain
 * pointers into the widget manager's tree, so they must be dropped whenever its widgets are
 * destroyed.
 */
#include "game/screens/story/Notification.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Language.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_Label;

namespace {

char const* const kTag = "KPY";

// The wanted text height on a screen of kWideScreen pixels and more, and on a narrow one.
float const kWantedLineHeight = 42.0f;
float const kNarrowLineHeight = 21.0f;
float const kNarrowScreen = 384.0f;
// Widths over which the text grows from its narrow factor to its full one.
float const kWideningSpan = 336.0f;

Widget_Label* asLabel(Widget* widget) {
    return widget && widget->getType() == Vostrel::WT_LABEL ? static_cast<Widget_Label*>(widget) : nullptr;
}

// Carries a running maximum over the curves; an absent curve hands the value on unchanged.
float latestKey(Vostrel::SharedPtr<Vostrel::Curve> const& curve, float latest) {
    return curve ? std::max(latest, curve->getLastTime()) : latest;
}

} // namespace

// Curves whose last keys lie at 0.5 and 1.2 give 1.2, so the shorter one goes on being evaluated
// past its last key until the longer one has ended.
void Notification::NotificationTransitionBehavior::calcTransitionLength() {
    float length = 0.0f;
    for (auto const* curve : {&curvePosX, &curvePosY, &curveAngle, &curveScaleX, &curveScaleY, &curveAlpha}) {
        length = latestKey(*curve, length);
    }
    transitionLength = length;
}

Notification::Notification()
    : mTimeRate(1.0f),
      mWidgetManager(new Vostrel::WidgetManager(this, Vostrel::ScreenCoord::getScreenResolution())),
      mTextLabel(nullptr), mBaseScale(0.0f, 0.0f), mStartPos(0.0f, 0.0f), mBackgroundColor(0, 0, 0, 255),
      mTextColor(0, 0, 0, 255), mTimer(0.0f), mDuration(0.0f), mState(NS_IDLE), mGroup(nullptr),
      mHasGroup(false), mTextLabelId(-1), mGroupId(-1) {}

Notification::~Notification() {
    // The widgets go while the manager, and this object as its event handler, still exist.
    mWidgetManager->clearAndDestroyAllWidgets();
}

// ---- set-up ---------------------------------------------------------------------------------

void Notification::buildUI(std::string const& layoutPath) {
    mLayoutFile = layoutPath;
    Vostrel::WidgetHelper::loadWidgetsXML(
        layoutPath, mWidgetManager.get(),
        Vostrel::CreateMemberCallbackPtr(*this, &Notification::_finishedLoadingWidgets));
}

void Notification::_finishedLoadingWidgets(void* params) {
    int32_t const* result = static_cast<int32_t const*>(params);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Notification - layout [%s] did not load; the panel shows nothing\n",
                       mLayoutFile.c_str());
        return;
    }
    Vostrel::PCSNode* first = mWidgetManager->getRoot()->getFirstChild();
    // The id is not recorded for a label found this way. mTextLabelId stays -1, and a reload finds
    // the label by coming through here again.
    if (first && !first->getNextSibling() && !first->getFirstChild()) {
        if (Widget_Label* label = asLabel(dynamic_cast<Widget*>(first))) {
            mTextLabel = label;
        }
    }
    widgetsLoaded();
}

void Notification::setTextLabelWithWidgetID(unsigned int id) {
    if (Widget_Label* label = asLabel(mWidgetManager->getWidget(static_cast<int>(id)))) {
        mTextLabel = label;
        mTextLabelId = static_cast<int>(id);
    }
}

void Notification::setGroupWithWidgetID(unsigned int id) {
    if (Widget* group = mWidgetManager->getWidget(static_cast<int>(id))) {
        mGroup = group;
        mHasGroup = true;
        mGroupId = static_cast<int>(id);
    }
}

void Notification::setTransitionIn(NotificationTransitionBehavior const& behaviour) {
    mTransitionIn = behaviour;
}

void Notification::widgetsLoaded() {}

// ---- a note -----------------------------------------------------------------------------

void Notification::goNotify(std::string const& text, float duration) {
    // The state is untouched as well, so a panel without a label stays in NS_IDLE and its next
    // update reports the note as over.
    if (!mTextLabel) {
        return;
    }
    mTextLabel->setLocalScale2D(mTransitionIn.baseScale);
    Vostrel::BitmapFont* font = mTextLabel->getFont();
    // Written as a negated comparison so that a line height of NaN is caught along with zero; the
    // height is a divisor below.
    if (!font || !(font->getLineHeight() > 0.0f)) {
        // Nothing to measure with: the text goes in as it stands.
        Logger::printf(kTag, 3, "Notification - no font to fit [%s] into the panel; text unscaled\n",
                       text.c_str());
        mTextLabel->setText(text);
    } else {
        Vector2 const size = mTextLabel->getSize();
        Vector2 const box(size.x - mTextLabel->mPaddingLeft - mTextLabel->mPaddingRight,
                          size.y - mTextLabel->mPaddingTop - mTextLabel->mPaddingBottom);
        float const lineHeight = font->getLineHeight();
        float const width = Vostrel::ScreenCoord::getScreenResolution().x;
        // With a line height of 30 on a screen 552 wide: 42 / 30 = 1.4, e = (552 - 384) / 336 =
        // 0.5, factor 0.8 + 0.1 = 0.9, scale 1.26; in Japanese the factor is 0.65 and the scale
        // 0.91. On a screen 320 wide it is 21 / 30 x 0.8 = 0.56, as e is held at 0.
        float scale = (width < kNarrowScreen ? kNarrowLineHeight : kWantedLineHeight) / lineHeight;
        float const e = std::min(1.0f, std::max(0.0f, (width - kNarrowScreen) / kWideningSpan));
        scale *=
            Vostrel::TextManager::mCurrentLanguage == Vostrel::JAPANESE ? 0.5f + 0.3f * e : 0.8f + 0.2f * e;
        // Starts at the wanted scale; the value it holds after the wrapping call becomes the
        // label's text scale.
        float fitted = scale;
        std::string const wrapped = font->wrapStringInSize(fitted, text, scale, box);
        mTextLabel->setText(wrapped);
        mTextLabel->mTextScale = fitted;
        mTextLabel->_setTextTopLeft();
    }
    _startNote(duration);
    // Poses the panel at once. The notification centre starts a note at the end of its update, so
    // a draw comes before the panel's first own step and would otherwise show it unposed.
    _applyTransitionBehavior(mTransitionIn, 1.0f);
}

// mTimer is not reset here: the step from NS_LEAVING to NS_IDLE has already put it to 0. The
// values copied from the entry serve the exit transition too, as both are posed from these
// members.
void Notification::_startNote(float duration) {
    mDuration = duration;
    mStartPos = mTransitionIn.startPos;
    mBaseScale = mTransitionIn.baseScale;
    mBackgroundColor = mTransitionIn.backgroundColor;
    mTextColor = mTransitionIn.textColor;
    mWidgetManager->getRoot()->setLocalPosition2D(mStartPos);
    mState = NS_ENTERING;
}

float Notification::_saneStep(float dt) {
    // A NaN in mTimer would make the test against mDuration false for good, and the note would
    // never leave.
    return std::isfinite(dt) ? dt : 0.0f;
}

Notification::NotificationState Notification::update(float dt) {
    dt = _saneStep(dt);
    mWidgetManager->update(dt);
    // Only the note's timer runs at mTimeRate; the widgets get the plain step. At a rate of 2 a
    // duration of 3 is used up after 1.5 seconds.
    float const k = dt * mTimeRate;
    switch (mState) {
    case NS_ENTERING:
        // The pose is applied before the timer moves, so the step that ends the entry still sets
        // the end pose. With a length of 1 and k = 0.5 the poses are those at 0, 0.5 and 1, and
        // the third step goes on to NS_SHOWN.
        _applyTransitionBehavior(mTransitionIn, 1.0f);
        if (mTimer < mTransitionIn.transitionLength) {
            mTimer += k;
        } else {
            goToNextState();
        }
        break;
    case NS_SHOWN:
        mTimer += k;
        // A negative duration never passes this test; such a note ends through setState or
        // goToNextState.
        if (mDuration >= 0.0f && mTimer > mDuration) {
            goToNextState();
        }
        break;
    case NS_LEAVING:
        if (mTransitionOut.transitionLength != 0.0f) {
            if (mTimer < mTransitionOut.transitionLength) {
                _applyTransitionBehavior(mTransitionOut, 1.0f);
                mTimer += k;
            } else {
                goToNextState();
            }
        } else if (mTimer > 0.0f) {
            _applyTransitionBehavior(mTransitionIn, 1.0f);
            mTimer -= k;
        } else {
            goToNextState();
        }
        break;
    case NS_IDLE:
        break;
    }
    return mState;
}

void Notification::setState(NotificationState state) {
    mState = state;
    // The other states leave the timer alone; goToNextState resets it where that is needed.
    if (state == NS_LEAVING) {
        mTimer = mTransitionOut.transitionLength == 0.0f ? mTransitionIn.transitionLength : 0.0f;
    }
}

void Notification::goToNextState() {
    switch (mState) {
    case NS_ENTERING:
        mState = NS_SHOWN;
        mTimer = 0.0f;
        break;
    case NS_SHOWN:
        setState(NS_LEAVING);
        break;
    case NS_LEAVING:
        mState = NS_IDLE;
        mTimer = 0.0f;
        break;
    case NS_IDLE:
        break;
    }
}

void Notification::_applyTransitionBehavior(NotificationTransitionBehavior const& behaviour,
                                            float direction) {
    // The position is worked out from mStartPos and not from where the root stands, so offsets do
    // not add up from frame to frame.
    Vector2 pos = mStartPos;
    Vector2 const span = getAABB().getSize();
    if (behaviour.curvePosX) {
        pos.x = mStartPos.x + behaviour.curvePosX->evaluate(mTimer) * span.x * direction;
    }
    if (behaviour.curvePosY) {
        pos.y = mStartPos.y + behaviour.curvePosY->evaluate(mTimer) * span.y * direction;
    }
    Logger::printf(kTag, 1, "Notification::_applyTransitionBehavior() - pos: [%f][%f] mStartPos: [%f][%f]\n",
                   pos.x, pos.y, mStartPos.x, mStartPos.y);
    Vostrel::Node* root = mWidgetManager->getRoot();
    root->setLocalPosition2D(pos);
    if (behaviour.curveAngle) {
        root->setLocalAngleZ(behaviour.curveAngle->evaluate(mTimer) * direction);
    }

    float sx = mBaseScale.x;
    float sy = mBaseScale.y;
    Widget* target = mHasGroup ? mGroup : mTextLabel;
    if (behaviour.curveScaleX) {
        sx = behaviour.curveScaleX->evaluate(mTimer);
        if (direction < 0.0f) {
            // With direction -1 a factor of 1.25 becomes 0.75.
            sx = 2.0f - sx;
        }
        // A group that was hidden comes into view with the first scaled pose, not before.
        if (mHasGroup && mGroup && !mGroup->isVisible()) {
            mGroup->setVisible(true);
        }
        if (target) {
            target->setLocalScale2D(Vector2(sx * mBaseScale.x, sy * mBaseScale.y));
        }
    }
    if (behaviour.curveScaleY) {
        sy = behaviour.curveScaleY->evaluate(mTimer);
        if (direction < 0.0f) {
            sy = 2.0f - sy;
        }
        if (target) {
            target->setLocalScale2D(Vector2(sx * mBaseScale.x, sy * mBaseScale.y));
        }
    }
    Logger::printf(kTag, 1,
                   "Notification::_applyTransitionBehavior() - scale: [%f][%f] mBaseScale: [%f][%f]\n", sx,
                   sy, mBaseScale.x, mBaseScale.y);

    if (behaviour.curveAlpha && mTextLabel) {
        float const a = behaviour.curveAlpha->evaluate(mTimer);
        // Multiplies the kept colours, not the label's present ones; otherwise a factor of 0.5
        // applied on two frames would leave a quarter.
        mTextLabel->mBackgroundColor = mBackgroundColor * a;
        mTextLabel->mTextColor = mTextColor * a;
    }
}

// ---- drawing, input, reloads ------------------------------------------------------------------

void Notification::draw(Vostrel::SpriteBatch& batch) {
    mWidgetManager->drawAll(batch);
}

Vostrel::AABB Notification::getAABB() {
    return mWidgetManager->getBoundingArea();
}

void Notification::touchDown(int finger, Vector2 position) {
    mWidgetManager->touchDown(finger, position);
}

void Notification::touchMoved(int finger, Vector2 position, Vector2 previousPosition) {
    mWidgetManager->touchMoved(finger, position, previousPosition);
}

void Notification::touchUp(int finger, Vector2 position) {
    mWidgetManager->touchUp(finger, position);
}

void Notification::reloadFonts() {
    mWidgetManager->reloadFonts();
}

// The new widgets are looked up straight after buildUI, so they have to be in the manager when it
// returns. An id that is not found is still kept for the next reload.
void Notification::reloadWidgets() {
    if (mLayoutFile.empty()) {
        return;
    }
    // The label and the group die with the widgets; they are found again by their ids.
    mTextLabel = nullptr;
    mGroup = nullptr;
    mHasGroup = false;
    mWidgetManager->clearAndDestroyAllWidgets();
    // Set before the layout is loaded again, so that the new widgets meet the present resolution.
    mWidgetManager->mScreenSize = Vostrel::ScreenCoord::getScreenResolution();
    buildUI(mLayoutFile);
    if (mTextLabelId >= 0) {
        setTextLabelWithWidgetID(static_cast<unsigned int>(mTextLabelId));
    }
    if (mGroupId >= 0) {
        setGroupWithWidgetID(static_cast<unsigned int>(mGroupId));
    }
}

} // namespace Tumbel
