/*
 * Steers fingers, frame updates and drawing through a tree of widgets. Touch calls change finger
 * records; update then offers fingers to the visible widgets under them, lowest priority number
 * first, keeps the taker as the finger's focus, and runs the widgets' own updates. Widgets and the
 * handler can call back meanwhile, so this work runs between _beginWalk and _endWalk: touches,
 * finger clearing and deletions asked for in that span wait until _endWalk carries them out.
 * Widgets removed in the span are listed in mGoneDuringWalk, which _isLive checks before a
 * gathered pointer is used.
 */
#include "Vostrel/widgets/WidgetManager.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace Vostrel {

namespace {

char const* const kTag = "Vostrel";

// True when node is top or lies under it.
bool inSubtree(PCSNode const* node, PCSNode const* top) {
    // Climbs from node to the root, so the cost is the node's depth and not the size of the
    // subtree. A null node gives false.
    for (PCSNode const* n = node; n; n = n->getParent()) {
        if (n == top) {
            return true;
        }
    }
    return false;
}

} // namespace

WidgetManager::WidgetManager(WidgetManagerEventHandler* handler, Vector2 const& screenSize)
    : SceneGraph(), mScreenSize(screenSize), mMultipleFingers(false), mShowFingerMarkers(false),
      mHandler(handler), mCustomizeMode(false), mMovingWidget(false), mEnabled(true), mLayerCount(1),
      mHighestWidgetId(-1), mWalkDepth(0), mClearPending(false) {}

WidgetManager::~WidgetManager() {
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
        delete it->second;
    }
    mFingers.clear();
    // These were unlinked from the tree when their removal was asked for, so deleting the tree
    // would not reach them.
    for (Widget* widget : mPendingDestroy) {
        PCSNode::deleteNodeAndChildrenFromTree(widget);
    }
    mPendingDestroy.clear();
}

// ---- The tree ----------------------------------------------------------------------------

void WidgetManager::addWidget(Widget* widget, int priority) {
    if (!widget) {
        Logger::printf(kTag, 3, "WidgetManager::addWidget - null widget\n");
        return;
    }
    widget->setWidgetMgr(this);
    // Layer count and highest id are only raised here. Removing widgets does not lower them, so
    // both are upper bounds and not exact figures.
    updateLayerCount(widget->getLayer());
    widget->setGroupID(priority);
    getRoot()->addChild(widget);
    mHighestWidgetId = std::max(mHighestWidgetId, widget->getWidgetNameAsInt());
}

// Gives the first match in walk order when several nodes share the name, and null when none does.
Widget* WidgetManager::getWidget(int id) const {
    // The scene graph's depth-first name search, from the root, in walk order; screens ask
    // many times a frame, so the name is made once and most nodes are turned away by their
    // first character.
    char name[16];
    char* end = name + sizeof(name);
    char* p = end;
    *--p = '\0';
    // Negating as unsigned keeps the lowest int defined: its magnitude 2147483648 does not fit an
    // int. With sign, ten digits and terminator the longest name takes 12 of the 16 bytes.
    unsigned magnitude = id < 0 ? 0u - unsigned(id) : unsigned(id);
    // Digits are written backwards from the end of the buffer, so 305 is stored as 5, 0, 3 and p
    // ends on the 3. The body runs before the test so that id 0 gives "0" and not an empty name.
    do {
        *--p = char('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    if (id < 0) {
        *--p = '-';
    }
    PCSNode* node = getRoot();
    while (node) {
        if (node->mName[0] == p[0] && std::strcmp(node->mName, p) == 0) {
            // The search ends at the first node with this name even if it is not a widget; the
            // result is then null.
            return dynamic_cast<Widget*>(node);
        }
        if (node->getFirstChild()) {
            node = node->getFirstChild();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling. Running out of parents leaves
        // node null, which ends the search.
        while (node && !node->getNextSibling()) {
            node = node->getParent();
        }
        if (node) {
            node = node->getNextSibling();
        }
    }
    return nullptr;
}

// Unlinks without deleting, so the widget is the caller's afterwards. A widget nested under
// another one is left where it is, because only direct children of the root are accepted.
void WidgetManager::removeWidget(Widget* widget) {
    if (!widget || widget->getParent() != getRoot()) {
        return;
    }
    _forgetSubtree(widget);
    getRoot()->removeChild(widget);
}

void WidgetManager::removeAndDestroyWidget(Widget* widget) {
    if (!widget) {
        return;
    }
    // Must come before the deletion: it follows parent links from focused and dragged widgets and,
    // in a walk, reads the children, all of which need the nodes to exist.
    _forgetSubtree(widget);
    if (_inWalk()) {
        // The walk may still hold it: unlink now, delete when the walk ends.
        if (PCSNode* parent = widget->getParent()) {
            parent->removeChild(widget);
        }
        mPendingDestroy.push_back(widget);
        return;
    }
    PCSNode::deleteNodeAndChildrenFromTree(widget);
}

void WidgetManager::clearAndDestroyAllWidgets() {
    // Each pass has to take the first child off the root or the loop would not end. Inside a walk
    // removeAndDestroyWidget still does so, since it unlinks at once and puts off only the
    // deletion.
    while (PCSNode* child = getRoot()->getFirstChild()) {
        if (Widget* widget = dynamic_cast<Widget*>(child)) {
            removeAndDestroyWidget(widget);
        } else {
            _forgetSubtree(child);
            PCSNode::deleteNodeAndChildrenFromTree(child);
        }
    }
}

void WidgetManager::updateLayerCount(int layer) {
    // Layers count from 0, so a widget on layer 4 raises the count to 5.
    if (layer >= mLayerCount) {
        mLayerCount = layer + 1;
    }
}

// Lists parents before their children. Nodes that are not widgets are left out, but their children
// are still visited.
void WidgetManager::_gatherWidgets(std::vector<Widget*>& out) const {
    out.clear();
    PCSNode* node = getRoot()->getFirstChild();
    // Depth first without a stack: down to the first child, else to the next sibling of
    // the nearest ancestor that has one.
    while (node) {
        if (Widget* widget = dynamic_cast<Widget*>(node)) {
            out.push_back(widget);
        }
        if (node->getFirstChild()) {
            node = node->getFirstChild();
            continue;
        }
        while (node && !node->getNextSibling()) {
            node = node->getParent();
            // Back at the root every branch has been visited. Stopping here keeps the walk from
            // going on to anything beside the root.
            if (node == getRoot()) {
                node = nullptr;
            }
        }
        if (node) {
            node = node->getNextSibling();
        }
    }
}

// Drops every pointer the manager holds to top or to what lies under it: finger focus, drag
// offsets and, during a walk, the entries of lists already gathered. The fingers themselves stay
// and can be taken by another widget.
void WidgetManager::_forgetSubtree(PCSNode* top) {
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
        if (it->second->focus && inSubtree(it->second->focus, top)) {
            it->second->focus = nullptr;
        }
    }
    for (std::map<Widget*, Vector2>::iterator it = mDragOffsets.begin(); it != mDragOffsets.end();) {
        if (inSubtree(it->first, top)) {
            it = mDragOffsets.erase(it);
        } else {
            ++it;
        }
    }
    // The whole subtree is recorded, not just top, because a gathered list holds the children as
    // separate entries and they go away with their parent.
    if (_inWalk()) {
        std::vector<PCSNode*> stack(1, top);
        while (!stack.empty()) {
            PCSNode* node = stack.back();
            stack.pop_back();
            if (Widget* widget = dynamic_cast<Widget*>(node)) {
                mGoneDuringWalk.push_back(widget);
            }
            for (PCSNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
                stack.push_back(child);
            }
        }
    }
}

// Compares addresses without following them, so it can be asked about a widget that its new owner
// has already deleted. Outside a removal the list is empty and the test costs nothing.
bool WidgetManager::_isLive(Widget* widget) const {
    return mGoneDuringWalk.empty() ||
           std::find(mGoneDuringWalk.begin(), mGoneDuringWalk.end(), widget) == mGoneDuringWalk.end();
}

void WidgetManager::_endWalk() {
    // Only the outermost walk carries out the queued work; an inner one just lowers the depth.
    if (--mWalkDepth > 0) {
        return;
    }
    // Apply what the handler asked for while the walk ran, as one more walk so that
    // requests made from these steps queue behind them.
    ++mWalkDepth;
    // Runs until nothing is left, since each step may ask for more. Deletions go first, then a
    // pending clear, then one touch at a time, so a touch queued together with a clear is handled
    // after it and survives as a new finger.
    while (mClearPending || !mPendingDestroy.empty() || !mQueuedTouches.empty()) {
        if (!mPendingDestroy.empty()) {
            std::vector<Widget*> doomed;
            // Swapped into a local list so that a removal asked for during these deletions goes
            // into an empty mPendingDestroy and does not disturb the loop.
            doomed.swap(mPendingDestroy);
            for (Widget* widget : doomed) {
                PCSNode::deleteNodeAndChildrenFromTree(widget);
            }
            continue;
        }
        // The old lists are finished with and the steps below gather afresh. Stale addresses have
        // to go, because a new widget could be allocated at one of them and be taken for removed.
        mGoneDuringWalk.clear();
        if (mClearPending) {
            mClearPending = false;
            _clearFingersNow();
            continue;
        }
        // Copied before the erase, because handling it can append to the queue and move its
        // storage.
        QueuedTouch const touch = mQueuedTouches.front();
        mQueuedTouches.erase(mQueuedTouches.begin());
        _touchNow(touch);
    }
    mGoneDuringWalk.clear();
    --mWalkDepth;
}

// ---- Fingers ---------------------------------------------------------------------------

FingerInfo const* WidgetManager::getFinger(int id) const {
    std::map<int, FingerInfo*>::const_iterator it = mFingers.find(id);
    return it == mFingers.end() ? nullptr : it->second;
}

void WidgetManager::_focus(Widget* widget, FocusEvent event) {
    if (mHandler) {
        mHandler->handleFocus(widget, event);
    }
}

// Fills out with the live, visible widgets whose box contains pos, lowest priority number first.
// With limited set, only priorities strictly below belowPriority pass: against a holder of
// priority 5, a widget of 3 is listed and one of 5 is not.
void WidgetManager::_collectCandidates(std::vector<Widget*> const& walk, Vector2 pos, bool limited,
                                       int belowPriority, std::vector<Widget*>& out) {
    mCandidateScratch.clear();
    for (size_t i = 0; i < walk.size(); ++i) {
        Widget* widget = walk[i];
        if (!_isLive(widget) || !widget->isVisible()) {
            continue;
        }
        int const priority = widget->getTouchPriority();
        if (limited && priority >= belowPriority) {
            continue;
        }
        if (!widget->getAABB().contains(pos)) {
            continue;
        }
        mCandidateScratch.push_back(Candidate{widget, priority, i});
    }
    // The stable sort keeps walk order among equal priorities, so a parent is asked before its
    // children when their numbers match.
    std::stable_sort(mCandidateScratch.begin(), mCandidateScratch.end(),
                     [](Candidate const& a, Candidate const& b) { return a.priority < b.priority; });
    out.clear();
    for (Candidate const& c : mCandidateScratch) {
        out.push_back(c.widget);
    }
}

// Offers a press at once, without waiting for update, and gathers its own list for that. On
// success the finger is held by the widget that accepted; on false the record is unchanged.
bool WidgetManager::_pressWalk(int id, FingerInfo* finger) {
    _gatherWidgets(mWalk);
    std::vector<Widget*> candidates;
    _collectCandidates(mWalk, finger->curPos, false, 0, candidates);
    for (Widget* widget : candidates) {
        // An earlier widget's refusal may still have removed this one, so it is checked again just
        // before the call.
        if (!_isLive(widget)) {
            continue;
        }
        if (widget->acceptNewFingerDown(id, finger)) {
            // State and focus are set before the handler hears of the press, so it sees a finished
            // record, and a removal it asks for can still null the focus.
            finger->state = FS_HELD;
            finger->focus = widget;
            _focus(widget, FE_FINGER_DOWN);
            return true;
        }
    }
    return false;
}

void WidgetManager::touchDown(int id, Vector2 position) {
    _touch(QueuedTouch{kTouchDown, id, position});
}

void WidgetManager::touchMoved(int id, Vector2 position, Vector2 previousPosition) {
    (void)previousPosition;
    // The caller's previous position is not used. Movement is measured from the record's lastPos,
    // which update brings forward.
    _touch(QueuedTouch{kTouchMoved, id, position});
}

void WidgetManager::touchUp(int id, Vector2 position) {
    _touch(QueuedTouch{kTouchUp, id, position});
}

void WidgetManager::_touch(QueuedTouch const& touch) {
    if (!mEnabled) {
        return;
    }
    if (_inWalk()) {
        // Changing mFingers now would pull records from under the running loop, so the touch waits
        // for _endWalk.
        mQueuedTouches.push_back(touch);
        return;
    }
    _beginWalk();
    _touchNow(touch);
    _endWalk();
}

void WidgetManager::_touchNow(QueuedTouch const& touch) {
    if (touch.kind == kTouchDown) {
        _touchDownNow(touch.id, touch.position);
    } else if (touch.kind == kTouchMoved) {
        _touchMovedNow(touch.id, touch.position);
    } else {
        // The position of the lift is dropped: the holder is released with the position of the
        // last move.
        _touchUpNow(touch.id);
    }
}

void WidgetManager::_lift(Widget* holder, int id, FingerInfo* finger) {
    holder->releaseFingerUp(id, finger);
    _focus(holder, FE_FINGER_UP);
}

// Asks the holder whether it lets the finger go, through the call that fits the case: outside its
// box, moved inside it, or resting inside it. On false the holder keeps the finger, even one that
// has left the box.
void WidgetManager::_releaseInPlace(Widget* holder, int id, FingerInfo* finger, bool moved) {
    if (!holder->getAABB().contains(finger->curPos)) {
        if (holder->releaseFingerLeft(id, finger)) {
            finger->focus = nullptr;
            _focus(holder, FE_FINGER_LEFT);
        }
    } else if (moved ? holder->releaseFingerMoved(id, finger) : holder->releaseFingerStayed(id, finger)) {
        finger->focus = nullptr;
        _focus(holder, moved ? FE_FINGER_MOVED : FE_FINGER_STAYED);
    }
}

void WidgetManager::_touchDownNow(int id, Vector2 position) {
    // Checked again although _touch has done so, because a queued touch may run after the handler
    // disabled the manager.
    if (!mEnabled) {
        return;
    }
    // In single-finger mode a further finger is ignored until the first is gone. It gets no
    // record, so its later moves and lift end in the log lines for unknown fingers.
    if (!mMultipleFingers && !mFingers.empty()) {
        return;
    }
    std::map<int, FingerInfo*>::iterator old = mFingers.find(id);
    if (old != mFingers.end()) {
        Logger::printf(kTag, 1,
                       "WidgetManager::touchDown WARNING - new finger with same ID [%d] as existing finger!  "
                       "removing old finger!\n",
                       id);
        FingerInfo* finger = old->second;
        // The old finger gets a full press and release before its record is replaced, so a widget
        // is not left waiting for a lift.
        if (!finger->focus) {
            _pressWalk(id, finger);
        }
        if (Widget* holder = finger->focus) {
            _lift(holder, id, finger);
        }
        // The handler's requests wait for the walk, so the record is still this one.
        mFingers.erase(id);
        delete finger;
    }
    FingerInfo* finger = new FingerInfo();
    finger->state = FS_NEW;
    finger->curPos = position;
    finger->lastPos = position;
    finger->focus = nullptr;
    mFingers[id] = finger;
}

void WidgetManager::_touchMovedNow(int id, Vector2 position) {
    if (!mEnabled) {
        return;
    }
    std::map<int, FingerInfo*>::iterator it = mFingers.find(id);
    if (it == mFingers.end()) {
        Logger::printf(kTag, 1, "touchMoved ERROR - moved finger not found in map! %d\n", id);
        return;
    }
    it->second->curPos = position;
    // A finger still waiting for its press stays FS_NEW, otherwise update would treat it as
    // sliding in and not as a press. lastPos is left alone: moves from x 10 to 12 and on to 20
    // between two updates reach the widgets as one move of 10.
    if (it->second->state != FS_NEW) {
        it->second->state = FS_MOVED;
    }
}

void WidgetManager::_touchUpNow(int id) {
    if (!mEnabled) {
        return;
    }
    std::map<int, FingerInfo*>::iterator it = mFingers.find(id);
    if (it == mFingers.end()) {
        Logger::printf(kTag, 1, "touchUp WARNING - removed finger not found in map! [%d]  fingerCount:%d\n", id,
                       int(mFingers.size()));
        return;
    }
    FingerInfo* finger = it->second;
    if (Widget* holder = finger->focus) {
        _lift(holder, id, finger);
    } else if (finger->state == FS_NEW) {
        // Put down and lifted between two updates: still a press and a release.
        if (_pressWalk(id, finger) && finger->focus) {
            // The focus was tested again because the handler may have removed the widget on
            // hearing of the press, and _forgetSubtree then nulls it.
            _lift(finger->focus, id, finger);
        }
    }
    mFingers.erase(id);
    delete finger;
}

void WidgetManager::setEnabled(bool enabled) {
    // Takes effect at once even when the clear has to wait for a walk to end; update checks the
    // flag between widgets and stops.
    mEnabled = enabled;
    if (!enabled) {
        _clearFingers();
    }
}

void WidgetManager::_clearFingers() {
    if (_inWalk()) {
        mClearPending = true;
        return;
    }
    _beginWalk();
    _clearFingersNow();
    _endWalk();
}

void WidgetManager::_clearFingersNow() {
    Logger::printf(kTag, 1, "_clearFingers()\n");
    // Taken out of the map first: nothing reached from the calls below can see them.
    std::map<int, FingerInfo*> fingers;
    fingers.swap(mFingers);
    for (std::map<int, FingerInfo*>::iterator it = fingers.begin(); it != fingers.end(); ++it) {
        if (Widget* holder = it->second->focus) {
            Logger::printf(kTag, 1, "  finger [%d][%p] had focus widget!\n", it->first,
                           static_cast<void*>(it->second));
            // The widget is told that its finger is gone, but the handler gets no focus event for
            // it.
            holder->notifyFingerLost(it->first, it->second);
        }
    }
    for (std::map<int, FingerInfo*>::iterator it = fingers.begin(); it != fingers.end(); ++it) {
        delete it->second;
    }
    // Every live widget is reset, including hidden ones and those that held no finger.
    std::vector<Widget*> walk;
    _gatherWidgets(walk);
    for (Widget* widget : walk) {
        if (_isLive(widget)) {
            widget->reset();
        }
    }
}

void WidgetManager::_deleteUpFingers() {
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end();) {
        if (it->second->state == FS_UP) {
            delete it->second;
            it = mFingers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- The frame's dispatch ------------------------------------------------------------------

void WidgetManager::update(float dt) {
    if (!mEnabled) {
        return;
    }
    if (mCustomizeMode) {
        updateCustomize();
        return;
    }
    _beginWalk();
    _gatherWidgets(mWalk);
    // The loop below runs over copied ids. The records stay in the map throughout, since touches
    // and clears are put off during the walk.
    mFingerIds.clear();
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
        mFingerIds.push_back(it->first);
    }

    // Fingers that have a holder.
    for (int id : mFingerIds) {
        // A pending clear will drop every finger, so offering them further would only start
        // presses that are taken back.
        if (mClearPending) {
            break;
        }
        FingerInfo* finger = mFingers[id];
        Widget* holder = finger->focus;
        if (!holder) {
            continue;
        }
        if (finger->state == FS_UP) {
            _lift(holder, id, finger);
        } else if (finger->state == FS_MOVED) {
            // A moving finger can be taken from its holder only by a widget with a lower priority
            // number under it. If none accepts, the holder itself decides below whether to keep
            // it.
            _collectCandidates(mWalk, finger->curPos, true, holder->getTouchPriority(), mCandidates);
            bool taken = false;
            for (Widget* widget : mCandidates) {
                // A callback may have removed the holder or the next widget, or changed the focus;
                // the takeover is then off, as the rest relies on the old holder.
                if (!_isLive(widget) || !_isLive(holder) || finger->focus != holder) {
                    break;
                }
                if (widget->acceptNewFingerEntered(id, finger)) {
                    // The old holder hears of the loss before the focus changes, and the handler
                    // gets the lost event before the entered one.
                    holder->notifyFingerLost(id, finger);
                    finger->focus = widget;
                    _focus(holder, FE_FINGER_LOST);
                    _focus(widget, FE_FINGER_ENTERED);
                    taken = true;
                    break;
                }
            }
            if (!taken && finger->focus == holder) {
                _releaseInPlace(holder, id, finger, true);
            }
        } else if (finger->state == FS_HELD) {
            _releaseInPlace(holder, id, finger, false);
        }
    }

    if (!mClearPending) {
        _deleteUpFingers();
    }

    // Fingers without a holder.
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end() && !mClearPending;
         ++it) {
        int const id = it->first;
        FingerInfo* finger = it->second;
        // Only new or moved fingers are offered. One let go by its holder earlier in this update
        // while moving passes this test too, and can be taken again in the same frame. A resting
        // finger without a holder waits until it moves.
        if (finger->focus || (finger->state != FS_NEW && finger->state != FS_MOVED)) {
            continue;
        }
        bool const pressed = finger->state == FS_NEW;
        if (pressed) {
            // A finger that moved before any update is pressed where it is now; left at the
            // touch-down point, its resting holder would see that move again every update.
            finger->lastPos = finger->curPos;
        }
        _collectCandidates(mWalk, finger->curPos, false, 0, mCandidates);
        for (Widget* widget : mCandidates) {
            // Unlike in the loop for held fingers, a removed widget is only skipped here, since no
            // holder depends on the rest of the list.
            if (!_isLive(widget)) {
                continue;
            }
            if (pressed ? widget->acceptNewFingerDown(id, finger) : widget->acceptNewFingerEntered(id, finger)) {
                finger->focus = widget;
                if (pressed) {
                    finger->state = FS_HELD;
                }
                _focus(widget, pressed ? FE_FINGER_DOWN : FE_FINGER_ENTERED);
                break;
            }
            if (mClearPending) {
                break;
            }
        }
        // Still new means that nobody took the press. From now on the finger can only enter a
        // widget by moving onto it.
        if (finger->state == FS_NEW) {
            // A press is offered once.
            finger->state = FS_HELD;
        }
    }

    // Widget updates. The record is cleared for each widget, so no event carries words
    // that another widget left.
    Widget::WidgetActionRet record;
    for (Widget* widget : mWalk) {
        if (!mEnabled) {
            break;
        }
        // An earlier widget's update or the handler may have removed or hidden this one since the
        // list was gathered.
        if (!_isLive(widget) || !widget->isVisible()) {
            continue;
        }
        record.clear();
        if (widget->update(dt, record) && mHandler) {
            mHandler->handleEvent(widget->getWidgetNameAsInt(), record, widget);
        }
    }

    // Done last so that the widget updates above could still see the move from lastPos to curPos.
    // A finger that does not move again counts as resting in the next update.
    if (!mClearPending) {
        for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
            if (it->second->state == FS_MOVED) {
                it->second->state = FS_HELD;
                it->second->lastPos = it->second->curPos;
            }
        }
    }
    _endWalk();
}

// ---- Customize mode ----------------------------------------------------------------------

void WidgetManager::setCustomizeMode(bool on) {
    mCustomizeMode = on;
    // Clears on entering and on leaving, so a finger held in one mode is not carried into the
    // other.
    _clearFingers();
    mDragOffsets.clear();
    mMovingWidget = false;
}

void WidgetManager::updateCustomize() {
    _beginWalk();
    _gatherWidgets(mWalk);
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
        FingerInfo* finger = it->second;
        if (finger->state == FS_NEW) {
            // The first customizable widget in walk order is picked up, whatever its touch
            // priority. A finger that hits none stays new and tries again next update, so it can
            // slide onto one.
            for (Widget* widget : mWalk) {
                if (widget->isCustomizable() && widget->isVisible() && widget->getAABB().contains(finger->curPos)) {
                    finger->state = FS_HELD;
                    finger->focus = widget;
                    // Keeps the grip point. With the finger at (110, 60) on a widget at (100, 50)
                    // the offset is (10, 10), and moving to (150, 80) puts the widget at (140, 70)
                    // before snapping.
                    mDragOffsets[widget] = finger->curPos - widget->getLocalPosition2D();
                    mMovingWidget = true;
                    break;
                }
            }
        } else if (finger->state == FS_MOVED && finger->focus) {
            std::map<Widget*, Vector2>::iterator offset = mDragOffsets.find(finger->focus);
            if (offset == mDragOffsets.end()) {
                continue;
            }
            Widget* holder = finger->focus;
            AABB const area = holder->getCustomizeArea();
            // Without a valid area of its own the widget is kept to the whole screen.
            AABB const bounds = area.isValid() ? area : AABB(Vector2(0.0f, 0.0f), mScreenSize);
            holder->setLocalPosition2D(_snapWidget(holder, finger->curPos - offset->second, bounds));
            mMovingWidget = true;
        }
    }
    _deleteUpFingers();
    _endWalk();
}

bool WidgetManager::isMovingWidget() const {
    if (!mCustomizeMode) {
        return false;
    }
    for (std::map<int, FingerInfo*>::const_iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
        if (it->second->focus) {
            return true;
        }
    }
    return false;
}

// pos is the widget's centre. Each axis snaps to 4 units inside the nearer edge when close to it,
// and the lower edge wins if both are close.
Vector2 WidgetManager::_snapWidget(Widget* widget, Vector2 pos, AABB bounds) {
    Vector2 const size = widget ? widget->getSize() : Vector2(0.0f, 0.0f);
    float const mx = 4.0f + size.x * 0.5f;
    float const my = 4.0f + size.y * 0.5f;
    // For bounds from 0 to 480 and a width of 100, mx is 54: a centre at 60 is 6 away and snaps to
    // 54. The cast cuts fractions, so distances just under 13 still count as 12.
    int const dxMin = int(pos.x - (bounds.mMin.x + mx));
    int const dxMax = int(pos.x - (bounds.mMax.x - mx));
    if (dxMin >= -12 && dxMin <= 12) {
        pos.x = bounds.mMin.x + mx;
    } else if (dxMax >= -12 && dxMax <= 12) {
        pos.x = bounds.mMax.x - mx;
    }
    int const dyMin = int(pos.y - (bounds.mMin.y + my));
    int const dyMax = int(pos.y - (bounds.mMax.y - my));
    if (dyMin >= -12 && dyMin <= 12) {
        pos.y = bounds.mMin.y + my;
    } else if (dyMax >= -12 && dyMax <= 12) {
        pos.y = bounds.mMax.y - my;
    }
    // Limits the centre and not the edges, so up to half of the widget may stick out of the
    // bounds.
    pos.x = std::min(std::max(pos.x, bounds.mMin.x), bounds.mMax.x);
    pos.y = std::min(std::max(pos.y, bounds.mMin.y), bounds.mMax.y);
    return pos;
}

// ---- Drawing -----------------------------------------------------------------------------

bool WidgetManager::_onScreen(Widget* widget) const {
    // Takes the position as the centre: a widget 100 wide at x -60 spans -110 to -10 and is not
    // drawn.
    Vector2 const half = widget->getSize() * 0.5f;
    Vector2 const p = widget->getWorldPosition2D();
    return AABB(p - half, p + half).intersects(AABB(Vector2(0.0f, 0.0f), mScreenSize));
}

void WidgetManager::_drawWidgets(SpriteBatch& batch, int from, int to, bool cull) {
    if (!getRoot()->getFirstChild()) {
        return;
    }
    _gatherWidgets(mWalk);
    bool const jitter = mCustomizeMode && !mMovingWidget;
    for (Widget* widget : mWalk) {
        if (!widget->isVisible()) {
            continue;
        }
        int const layer = widget->getLayer();
        // Both ends are inclusive and -1 leaves an end open, so 2 and -1 draw layer 2 and up.
        // Layers only filter; the drawing order is the tree's walk order.
        if ((from != -1 && layer < from) || (to != -1 && layer > to)) {
            continue;
        }
        if (jitter && widget->isCustomizable()) {
            // Draws the widget off its place by less than one unit in a random direction, new on
            // each draw, so that it trembles. Its stored position does not change.
            float const radius = float(randomRange(0, 99)) / 100.0f;
            float const angle = float(randomRange(0, 99)) / 100.0f * 6.2831855f;
            widget->draw(&batch, VectorTools::rotateVector(Vector2(0.0f, radius), angle));
            continue;
        }
        if (cull && !_onScreen(widget)) {
            continue;
        }
        widget->draw(&batch);
    }
}

void WidgetManager::_drawFingerMarkers(SpriteBatch& batch) {
    // Only the x result is used, for both sides, so the marker is square.
    float const side = ScreenCoord(0.05f, 0.0f).toScreen().x;
    for (std::map<int, FingerInfo*>::iterator it = mFingers.begin(); it != mFingers.end(); ++it) {
        batch.drawQuad(mFingerMarkerTexture, it->second->curPos, 0.0f, Vector2(side, side), Color::White,
                       VCBM_MODULATE);
    }
}

void WidgetManager::drawAll(SpriteBatch& batch) {
    if (!getRoot()->getFirstChild()) {
        return;
    }
    _drawWidgets(batch, -1, -1, true);
    if (mShowFingerMarkers) {
        _drawFingerMarkers(batch);
    }
}

void WidgetManager::drawLayerRange(SpriteBatch& batch, int from, int to) {
    _drawWidgets(batch, from, to, true);
}

void WidgetManager::drawLayerRange(SpriteBatch& batch, Camera* camera, int from, int to) {
    (void)camera;
    // Nothing is culled here, because _onScreen tests against the plain screen rectangle and knows
    // nothing of a camera.
    _drawWidgets(batch, from, to, false);
    if (mShowFingerMarkers) {
        _drawFingerMarkers(batch);
    }
}

void WidgetManager::drawAllFrames(SpriteBatch& batch) {
    _gatherWidgets(mWalk);
    for (Widget* widget : mWalk) {
        if (widget->isVisible() && _onScreen(widget)) {
            widget->drawFrame(&batch);
        }
    }
}

// ---- Whole-tree services ---------------------------------------------------------------------

void WidgetManager::reloadFonts() {
    std::deque<PCSNode*> queue;
    for (PCSNode* child = getRoot()->getFirstChild(); child; child = child->getNextSibling()) {
        queue.push_back(child);
    }
    while (!queue.empty()) {
        PCSNode* node = queue.front();
        queue.pop_front();
        if (Widget* widget = dynamic_cast<Widget*>(node)) {
            widget->reloadFont();
        }
        // Children are queued for every node, so widgets below a plain node are reached too.
        for (PCSNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
            queue.push_back(child);
        }
    }
}

AABB WidgetManager::getBoundingArea() {
    AABB area;
    // A list of its own leaves mWalk untouched, so the call does not disturb a walk in progress.
    // Hidden widgets count towards the area.
    std::vector<Widget*> walk;
    _gatherWidgets(walk);
    for (Widget* widget : walk) {
        area.expandToInclude(widget->getAABB());
    }
    return area;
}

} // namespace Vostrel
