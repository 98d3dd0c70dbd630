/*
 * Shifts the widgets of the top screens out of view and later brings the widgets of the new top
 * screens into place. _populateWidgetManagerMap fills mWidgetTimes, the seconds each widget has
 * left to travel, and fixes the start, middle and end points of a sweeping box. An update moves
 * the box, then _findWidgetsInAABB gives the widgets it has reached their full time, then
 * _updateWidgetManagers shifts them, so a widget starts moving in the frame that catches it.
 * mSlidingIn selects which half of the path applies to the whole collection.
 */
#include "Vostrel/screens/Transition_Widget_Slide.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/Widget.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <algorithm>

namespace Vostrel {

namespace {

// Exact float comparison with this value works because it is only assigned, never computed:
// running times are clamped at 0. So -1 is waiting, above 0 is moving and 0 is arrived.
float const kNotReached = -1.0f;

float limit(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

} // namespace

Transition_Widget_Slide::Transition_Widget_Slide()
    : mSlidingIn(true), mCovered(false), mOutOffsetApplied(false), mDirectionIn(0.0f, 1.0f),
      mDirectionOut(0.0f, -1.0f), mHighestWidgetIndex(-1), mScreensToInclude(-1), mStagger(true) {}

Transition_Widget_Slide::~Transition_Widget_Slide() {}

void Transition_Widget_Slide::setup(float duration) {
    _restartCover(duration);
    mDirectionIn = Vector2(0.0f, 1.0f);
    mDirectionOut = Vector2(0.0f, -1.0f);
    mHighestWidgetIndex = -1;
    mScreensToInclude = -1;
    mSlidingIn = true;
    mCovered = false;
    mOutOffsetApplied = false;
    mStagger = true;
}

void Transition_Widget_Slide::setup(float duration, PropertyList const& parameters) {
    Transition::setup(duration, parameters);
    if (Property const* highest = parameters.getValueForKey(tk_highestWidgetIndex)) {
        mHighestWidgetIndex = highest->asInt();
    }
    if (Property const* screens = parameters.getValueForKey(tk_numScreensInStack)) {
        mScreensToInclude = screens->asInt();
    }
    if (Property const* direction = parameters.getValueForKey(tk_slideDirection)) {
        mDirectionIn = direction->asVector2();
        // Opposite directions give one continuous motion: with (1, 0) the old widgets leave
        // towards +x, while the new ones start on the -x side and also move towards +x.
        mDirectionOut = -mDirectionIn;
    }
    // The in and out start keys share one text: the value sets both directions.
    if (Property const* start = parameters.getValueForKey(tk_slideDirectionIn)) {
        mDirectionIn = start->asVector2();
        mDirectionOut = start->asVector2();
    }
    if (Property const* stagger = parameters.getValueForKey(tk_slideStagger)) {
        mStagger = stagger->asInt() == 1;
    }
    mIn = _readFlag(parameters, tk_widgetSlideIn, mIn);
    mOut = _readFlag(parameters, tk_widgetSlideOut, mOut);
    if (mIn) {
        _populateWidgetManagerMap();
    }
    _moveBoxTo(mStartPosition);
}

// ---------------------------------------------------------------------------------------
// Widgets

void Transition_Widget_Slide::_populateWidgetManagerMap() {
    mWidgetTimes.clear();
    mWidgetScreens.clear();
    AABB box;
    int const top = ScreenManager::getScreenCount() - 1;
    // The setting counts screens below the top one: with 5 screens top is 4, and a setting of 2
    // collects screens 4, 3 and 2. Both 0 and -1 collect just the top screen. An empty stack gives
    // top = -1 and lowest = 0, so the loop does not run.
    int const lowest = std::max(0, std::min(top, top - mScreensToInclude));
    for (int index = top; index >= lowest; --index) {
        GameScreen const* screen = ScreenManager::getScreenAt(index);
        WidgetManager* manager = screen->getWidgetManager();
        if (!manager) {
            continue;
        }
        int const last = std::max(mHighestWidgetIndex, manager->getHighestWidgetId());
        for (int id = 0; id <= last; ++id) {
            Widget* widget = manager->getWidget(id);
            if (!widget || widget->getType() == WT_GROUP) {
                continue;
            }
            mWidgetTimes[widget] = kNotReached;
            mWidgetScreens[widget] = screen;
            box.expandToInclude(widget->getAABB());
        }
    }
    _setPositionsByDirection(box);
}

void Transition_Widget_Slide::screenRemoved(GameScreen const* screen) {
    for (std::map<Widget*, GameScreen const*>::iterator it = mWidgetScreens.begin(); it != mWidgetScreens.end();) {
        if (it->second == screen) {
            // The key is read through the iterator, so this has to come before the erase that
            // invalidates it.
            mWidgetTimes.erase(it->first);
            it = mWidgetScreens.erase(it);
        } else {
            ++it;
        }
    }
}

// Widgets sticking out of the screen enlarge the box and so lengthen the travel. For a plain
// 800x600 box and the default directions the middle is (400, 300), the start (400, 900) and the
// end (400, -300), one full box height to either side.
void Transition_Widget_Slide::_setPositionsByDirection(AABB box) {
    box.expandToInclude(AABB(Vector2(0.0f, 0.0f), ScreenCoord::getScreenResolution()));
    Vector2 const size = box.getSize();
    mMiddlePosition = box.getCenter();
    mStartPosition = mMiddlePosition + size * mDirectionIn;
    mEndPosition = mMiddlePosition + size * mDirectionOut;
    mCurrentBoxCentre = mSlidingIn ? mStartPosition : mMiddlePosition;
    mSweepBox = AABB(mCurrentBoxCentre - size * 0.5f, mCurrentBoxCentre + size * 0.5f);
}

void Transition_Widget_Slide::_moveBoxTo(Vector2 const& centre) {
    Vector2 const shift = centre - mCurrentBoxCentre;
    mSweepBox.mMin += shift;
    mSweepBox.mMax += shift;
    mCurrentBoxCentre = centre;
}

void Transition_Widget_Slide::_findWidgetsInAABB() {
    float const total = mStagger ? mDuration * 0.25f : mDuration * 0.5f;
    for (std::map<Widget*, float>::iterator it = mWidgetTimes.begin(); it != mWidgetTimes.end(); ++it) {
        if (it->second == kNotReached && mSweepBox.contains(it->first->getWorldPosition2D())) {
            it->second = total;
        }
    }
}

// The time passed in is what is left, so t falls from 1 to 0 and the path runs backwards: middle
// to start while covering, end to middle while uncovering. With 0.5 s left of 2 s, t is 0.25. A
// total of zero gives t = 0 instead of a division by zero.
Vector2 Transition_Widget_Slide::_pathPoint(float time, float total) const {
    float const t = total > 0.0f ? limit(time / total) : 0.0f;
    return mSlidingIn ? mStartPosition.slerp(mMiddlePosition, t) : mMiddlePosition.slerp(mEndPosition, t);
}

void Transition_Widget_Slide::_updateWidgetManagers(float dt) {
    float const total = mStagger ? mDuration * 0.25f : mDuration * 0.5f;
    for (std::map<Widget*, float>::iterator it = mWidgetTimes.begin(); it != mWidgetTimes.end(); ++it) {
        if (it->second <= 0.0f) {
            continue;
        }
        Vector2 const before = _pathPoint(it->second, total);
        it->second = std::max(0.0f, it->second - dt);
        Vector2 const after = _pathPoint(it->second, total);
        // Only the step between two path points is applied, so the steps of one widget add up to
        // the right distance whatever the frame lengths are.
        it->first->applyPositionOffset2D(after - before);
    }
}

void Transition_Widget_Slide::_landWidgets() {
    // A widget caught late (or, without stagger, in the first frame after the cover) has
    // not finished its path when the time is up; one the box never reached is still
    // outside. The slide ends with every widget back in its own place.
    float const total = mStagger ? mDuration * 0.25f : mDuration * 0.5f;
    for (std::map<Widget*, float>::iterator it = mWidgetTimes.begin(); it != mWidgetTimes.end(); ++it) {
        if (it->second == kNotReached) {
            it->first->applyPositionOffset2D(mMiddlePosition - mEndPosition);
        } else if (it->second > 0.0f) {
            it->first->applyPositionOffset2D(_pathPoint(0.0f, total) - _pathPoint(it->second, total));
        }
        it->second = 0.0f;
    }
}

// ---------------------------------------------------------------------------------------
// Frames

unsigned int Transition_Widget_Slide::update(float dt) {
    mElapsed += dt;
    float const half = mDuration * 0.5f;
    float const quarter = mDuration * 0.25f;

    if (!mUncovering) {
        if (mElapsed < half) {
            if (mIn) {
                // The sweep fills the first quarter and leaves the second to the widgets caught
                // last. With stagger and a duration of 2 s the box arrives at 0.5 s, and a widget
                // caught then needs 0.5 s more, up to the half at 1 s.
                _moveBoxTo(
                    mStartPosition.slerp(mMiddlePosition, quarter > 0.0f ? limit(mElapsed / quarter) : 1.0f));
            }
            mCaptionColor = mCaptionColorStart.lerp(
                mCaptionColorEnd, quarter > 0.0f ? limit((mElapsed - quarter) / quarter) : 1.0f);
            _findWidgetsInAABB();
            _updateWidgetManagers(dt);
            return Phase_Covering;
        }
        _moveBoxTo(mMiddlePosition);
        _findWidgetsInAABB();
        _updateWidgetManagers(dt);
        mCaptionColor = mCaptionColorEnd;
        // The first update past the half still reports covering, so Phase_Covered comes one update
        // after the box and the caption colour have reached their final values.
        if (!mCoveredOnce) {
            mCoveredOnce = true;
            return Phase_Covering;
        }
        // From the next update on, the screens of the old stack may be gone: the widgets
        // collected from them are not touched again.
        mUncovering = true;
        // Has to change before the next collection, which then places the box over the middle, and
        // it switches _pathPoint to the end half.
        mSlidingIn = false;
        mCovered = true;
        return Phase_Covered;
    }

    if (mElapsed < mDuration + mPauseLength) {
        if (mOut) {
            if (!mOutOffsetApplied) {
                // Collecting and offsetting must happen once: a repeat would wipe the running
                // times and push the widgets out a second time.
                mOutOffsetApplied = true;
                _populateWidgetManagerMap();
                if (!mStagger) {
                    // Every widget, once put outside, lies in this box: all are caught at
                    // once and come back together.
                    Vector2 const shift = mEndPosition - mMiddlePosition;
                    mSweepBox = AABB(mSweepBox.mMin + shift, mSweepBox.mMax + shift);
                }
                for (std::map<Widget*, float>::iterator it = mWidgetTimes.begin(); it != mWidgetTimes.end();
                     ++it) {
                    it->first->applyPositionOffset2D(mEndPosition - mMiddlePosition);
                }
            }
            // During the pause t is negative and limited to 0, so the box stays at the middle and
            // staggered widgets wait outside. With a duration of 2 s and a pause of 0.5 s the box
            // sweeps from 1.5 s to 2 s, and the slide ends at 2.5 s.
            float const t = mElapsed - half - mPauseLength;
            float const f = quarter > 0.0f ? limit(t / quarter) : 1.0f;
            _moveBoxTo(mMiddlePosition.slerp(mEndPosition, f));
            mCaptionColor = mCaptionColorEnd.lerp(mCaptionColorStart, f);
            _findWidgetsInAABB();
            _updateWidgetManagers(dt);
        }
        return Phase_Uncovering;
    }

    // Only widgets collected from the new screens are touched here.
    if (mOut && mOutOffsetApplied) {
        // If one long dt skips the uncovering frames, the map still holds widgets of the old
        // screens; mOutOffsetApplied is then false and keeps them from being touched here.
        _moveBoxTo(mEndPosition);
        _findWidgetsInAABB();
        _updateWidgetManagers(dt);
        _landWidgets();
    }
    return Phase_Finished;
}

void Transition_Widget_Slide::draw() {
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setScreenProjection();
    _drawFont();
    mSpriteBatch->flush();
}

} // namespace Vostrel
