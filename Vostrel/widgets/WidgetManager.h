// A screen's widget tree: records the fingers on the screen, hands each to at most one
// widget in ascending touch priority, updates every visible widget in tree order, reports
// focus changes and widget events to the screen, and draws the visible widgets.
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/SceneGraph.h"
#include "Vostrel/widgets/Widget.h"

#include <map>
#include <vector>

namespace Vostrel {

class Camera;
class SpriteBatch;
class Texture;

// What handleFocus reports about a widget and a finger.
enum FocusEvent : int {
    FE_FINGER_DOWN = 0,    // the widget took a finger put down on it
    FE_FINGER_ENTERED = 1, // the widget took a finger that moved onto it (or from another widget)
    FE_FINGER_LEFT = 2,    // the finger left the holder's hit box and was let go
    FE_FINGER_MOVED = 3,   // the finger moved inside the holder, which let it go
    FE_FINGER_STAYED = 4,  // the finger rested inside the holder, which let it go
    FE_FINGER_UP = 5,      // the finger was lifted from its holder
    FE_FINGER_LOST = 6,    // another widget took the finger from its holder
};

// The screen's side of the manager; both calls come from inside the manager's walks.
class WidgetManagerEventHandler {
public:
    virtual ~WidgetManagerEventHandler() {}
    virtual void handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) {
        (void)widgetId;
        (void)record;
        (void)widget;
    }
    virtual void handleFocus(Widget* widget, FocusEvent event) {
        (void)widget;
        (void)event;
    }
};

// Walk order: depth first from the root's first child, each widget before its children and
// its children before its next sibling; addWidget puts a widget first, so the widget added
// last is visited first. Invisible widgets take no fingers, are not updated and not drawn,
// but their children are still visited.
//
// The handler may destroy widgets, drop fingers (setEnabled(false), _clearFingers,
// setCustomizeMode) or send touches from inside its calls: such requests wait until the
// manager's walk ends, and a widget removed meanwhile is not visited again.
class WidgetManager : public SceneGraph {
public:
    WidgetManager(WidgetManagerEventHandler* handler, Vector2 const& screenSize);
    // Deletes the finger records, then every widget of the tree.
    ~WidgetManager();

    // Makes the widget the root's first child with that touch priority (lower numbers get
    // fingers first) and takes ownership.
    void addWidget(Widget* widget, int priority);
    // The first widget of a depth-first search whose name is the id, or null.
    Widget* getWidget(int id) const;
    // Unlinks from the root's children; the caller then owns the widget.
    void removeWidget(Widget* widget);
    // Unlinks from its parent and deletes it with its descendants.
    void removeAndDestroyWidget(Widget* widget);
    void clearAndDestroyAllWidgets();
    void updateLayerCount(int layer);

    // Record fingers (positions in screen pixels); nothing while disabled.
    void touchDown(int id, Vector2 position);
    void touchMoved(int id, Vector2 position, Vector2 previousPosition);
    void touchUp(int id, Vector2 position);

    // The frame's dispatch: fingers, widget updates, events.
    void update(float dt);

    // Switching off drops every finger.
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // Drops every finger: holders hear notifyFingerLost, every widget reset(); no focus event.
    void _clearFingers();

    // Customize mode: fingers drag customizable widgets instead of using them.
    void setCustomizeMode(bool on);
    bool isCustomizeMode() const { return mCustomizeMode; }
    void updateCustomize();
    bool isMovingWidget() const;
    // Snaps a position to the bounds' margins (within 12 pixels) and clamps it into them.
    Vector2 _snapWidget(Widget* widget, Vector2 pos, AABB bounds);

    void drawAll(SpriteBatch& batch);
    // Layers from..to; -1 leaves that end open. No finger markers.
    void drawLayerRange(SpriteBatch& batch, int from, int to);
    // The same widgets without culling; the camera takes no part. Finger markers when on.
    void drawLayerRange(SpriteBatch& batch, Camera* camera, int from, int to);
    void drawAllFrames(SpriteBatch& batch);

    void reloadFonts();
    // The union of every widget's hit box; empty without widgets.
    AABB getBoundingArea();

    int getLayerCount() const { return mLayerCount; }
    int getHighestWidgetId() const { return mHighestWidgetId; }
    size_t getFingerCount() const { return mFingers.size(); }
    // The record of a tracked finger, or null.
    FingerInfo const* getFinger(int id) const;
    WidgetManagerEventHandler* getHandler() const { return mHandler; }

    // The drawing cull rectangle is (0, 0) to this size; it also bounds customize dragging.
    Vector2 mScreenSize;
    // When false a touch-down is ignored while any finger is tracked.
    bool mMultipleFingers;
    // Draw a marker at every finger.
    bool mShowFingerMarkers;
    SharedPtr<Texture> mFingerMarkerTexture;

private:
    WidgetManager(WidgetManager const&) = delete;
    WidgetManager& operator=(WidgetManager const&) = delete;

    struct Candidate {
        Widget* widget;
        int priority;
        size_t order;
    };
    enum TouchKind : int { kTouchDown, kTouchMoved, kTouchUp };
    struct QueuedTouch {
        TouchKind kind;
        int id;
        Vector2 position;
    };

    // Every widget of the tree in walk order.
    void _gatherWidgets(std::vector<Widget*>& out) const;
    // Visible widgets of the walk whose hit box holds pos, priority below the limit,
    // ascending priority, ties in walk order.
    void _collectCandidates(std::vector<Widget*> const& walk, Vector2 pos, bool limited, int belowPriority,
                            std::vector<Widget*>& out);
    // Offers a new finger to the widgets under it; true when one took it.
    bool _pressWalk(int id, FingerInfo* finger);
    void _focus(Widget* widget, FocusEvent event);
    void _deleteUpFingers();
    void _drawWidgets(SpriteBatch& batch, int from, int to, bool cull);
    void _drawFingerMarkers(SpriteBatch& batch);
    bool _onScreen(Widget* widget) const;

    // Walk protection.
    void _beginWalk() { ++mWalkDepth; }
    void _endWalk();
    bool _inWalk() const { return mWalkDepth > 0; }
    // False for a widget unlinked since the walk's list was made (never dereferenced).
    bool _isLive(Widget* widget) const;
    // Forgets the subtree in fingers and drag offsets; during a walk, marks it as gone.
    void _forgetSubtree(PCSNode* top);
    void _clearFingersNow();
    // Applies a touch now, or queues it while a walk runs.
    void _touch(QueuedTouch const& touch);
    void _touchNow(QueuedTouch const& touch);
    // The holder's releaseFingerUp and FE_FINGER_UP.
    void _lift(Widget* holder, int id, FingerInfo* finger);
    // A held finger that no other widget took: left the holder, or moved or rested inside it.
    void _releaseInPlace(Widget* holder, int id, FingerInfo* finger, bool moved);
    void _touchDownNow(int id, Vector2 position);
    void _touchMovedNow(int id, Vector2 position);
    void _touchUpNow(int id);

    WidgetManagerEventHandler* mHandler;
    std::map<int, FingerInfo*> mFingers;
    bool mCustomizeMode;
    bool mMovingWidget;
    std::map<Widget*, Vector2> mDragOffsets;
    bool mEnabled;
    int mLayerCount;
    int mHighestWidgetId;

    int mWalkDepth;
    bool mClearPending;
    std::vector<Widget*> mGoneDuringWalk;
    std::vector<Widget*> mPendingDestroy;
    std::vector<QueuedTouch> mQueuedTouches;
    // Reused buffers of the dispatch.
    std::vector<Widget*> mWalk;
    std::vector<Widget*> mCandidates;
    std::vector<Candidate> mCandidateScratch;
    std::vector<int> mFingerIds;
};

} // namespace Vostrel
