// A toast panel drawn over every screen: it owns a widget manager built from a layout
// file, writes a note's text into one label of it, and animates itself with keyframe
// curves through an entry transition (played backwards to leave when there is no exit
// transition). Panels never stand on the screen stack: the notification centre updates,
// draws and feeds touches to the one panel that is running.
//
// A note runs NS_ENTERING -> NS_SHOWN -> NS_LEAVING -> NS_IDLE; setState(NS_LEAVING) or
// goToNextState() shorten it. Main thread only.
#pragma once

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <memory>
#include <string>

namespace Vostrel {
class SpriteBatch;
class Widget_Label;
} // namespace Vostrel

namespace Tumbel {

class Notification : public Vostrel::WidgetManagerEventHandler {
public:
    enum NotificationState {
        NS_ENTERING = 0, // the entry transition runs
        NS_LEAVING = 1,  // the exit transition runs, or the entry runs backwards
        NS_SHOWN = 2,    // fully shown; counts the display time
        NS_IDLE = 3,     // not shown
    };

    // How the panel moves in (or out). Copies share the curves; an absent curve leaves its
    // property alone.
    struct NotificationTransitionBehavior {
        // x offset of the panel in panel widths, y offset in panel heights.
        Vostrel::SharedPtr<Vostrel::Curve> curvePosX;
        Vostrel::SharedPtr<Vostrel::Curve> curvePosY;
        // Rotation of the panel root.
        Vostrel::SharedPtr<Vostrel::Curve> curveAngle;
        // Factors on the base scale.
        Vostrel::SharedPtr<Vostrel::Curve> curveScaleX;
        Vostrel::SharedPtr<Vostrel::Curve> curveScaleY;
        // Factor on the text label's colours.
        Vostrel::SharedPtr<Vostrel::Curve> curveAlpha;
        Vostrel::Vector2 startPos{0.0f, 0.0f};
        Vostrel::Vector2 baseScale{0.0f, 0.0f};
        Vostrel::Color backgroundColor{0, 0, 0, 255};
        Vostrel::Color textColor{0, 0, 0, 255};
        // Seconds; set by calcTransitionLength.
        float transitionLength = 0.0f;

        // The latest last key among the curves present, never below 0.
        void calcTransitionLength();
    };

    Notification();
    ~Notification() override;

    // ---- set-up (the loading screen) ------------------------------------------------------
    // Keeps the path (for reloadWidgets) and loads the layout into the panel's manager.
    void buildUI(std::string const& layoutPath);
    // The layout's answer: a layout of exactly one widget makes it the text label (when it is
    // a label); then widgetsLoaded runs. A failed load changes nothing.
    void _finishedLoadingWidgets(void* params);
    // The label of that id becomes the text label; an id the layout lacks (or a widget that is
    // no label) changes nothing. The id is kept and looked up again after reloadWidgets.
    void setTextLabelWithWidgetID(unsigned int id);
    // The widget the scale curves act on instead of the label; the id is kept as above.
    void setGroupWithWidgetID(unsigned int id);
    // Copies the behaviour; the caller has run calcTransitionLength on it.
    void setTransitionIn(NotificationTransitionBehavior const& behaviour);

    // ---- use (the notification centre) ----------------------------------------------------
    // Fits the text into the label and starts the entry. Without a text label nothing
    // changes. A negative duration keeps the note until it is told to leave.
    virtual void goNotify(std::string const& text, float duration);
    // One step of the widgets and of the transition (the timer at dt x mTimeRate); a dt that
    // is no finite number counts as 0. Answers the state after the step.
    virtual NotificationState update(float dt);
    // Every widget into the caller's started batch.
    virtual void draw(Vostrel::SpriteBatch& batch);
    // ENTERING -> SHOWN (timer 0), SHOWN -> LEAVING (timer as setState), LEAVING -> IDLE
    // (timer 0); IDLE stays.
    virtual void goToNextState();
    virtual void reloadFonts();
    // Rebuilds the widgets from the kept layout path and finds the label and the group again
    // by their ids; without a path nothing happens.
    virtual void reloadWidgets();
    virtual void touchDown(int finger, Vostrel::Vector2 position);
    virtual void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previousPosition);
    virtual void touchUp(int finger, Vostrel::Vector2 position);
    // After a successful layout load; empty here.
    virtual void widgetsLoaded();

    // Sets the state; NS_LEAVING starts the timer at the entry's length when there is no
    // exit transition (the entry then plays backwards from its end), else at 0.
    void setState(NotificationState state);
    NotificationState getState() const { return mState; }
    // The box around every widget of the panel, in screen pixels (empty without widgets).
    Vostrel::AABB getAABB();

    Vostrel::WidgetManager* getWidgetManager() const { return mWidgetManager.get(); }
    Vostrel::Widget_Label* getTextLabel() const { return mTextLabel; }
    Vostrel::Widget* getGroup() const { return mHasGroup ? mGroup : nullptr; }
    float getTimer() const { return mTimer; }
    float getDuration() const { return mDuration; }
    std::string const& getLayoutFile() const { return mLayoutFile; }
    NotificationTransitionBehavior const& getTransitionIn() const { return mTransitionIn; }

    // Factor on the time step of the transition and display timer.
    float mTimeRate;

protected:
    // Applies every curve of the behaviour at the current timer; direction -1 mirrors the
    // scale factors about 1.
    void _applyTransitionBehavior(NotificationTransitionBehavior const& behaviour, float direction);
    // goNotify's part shared with the download notice: duration, start pose, state.
    void _startNote(float duration);
    // The time step as the panel counts it: 0 for a step that is no finite number.
    static float _saneStep(float dt);

    std::unique_ptr<Vostrel::WidgetManager> mWidgetManager;
    Vostrel::Widget_Label* mTextLabel;
    NotificationTransitionBehavior mTransitionIn;
    NotificationTransitionBehavior mTransitionOut;
    Vostrel::Vector2 mBaseScale;
    Vostrel::Vector2 mStartPos;
    Vostrel::Color mBackgroundColor;
    Vostrel::Color mTextColor;
    float mTimer;
    float mDuration;
    NotificationState mState;
    std::string mLayoutFile;
    Vostrel::Widget* mGroup;
    bool mHasGroup;

private:
    Notification(Notification const&) = delete;
    Notification& operator=(Notification const&) = delete;

    // The ids chosen for the label and the group, -1 for none.
    int mTextLabelId;
    int mGroupId;
};

} // namespace Tumbel
