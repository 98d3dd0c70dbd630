/*
 * Keeps the stack of screens and changes it at one point of the frame. Pushes, pops and swaps are
 * queued in mPrepList; update applies them when mFlushMethod is 0, which a plain commit sets at
 * once and a commit with transitions leaves to the covered phase. The same update then steps the
 * overlays, the screens from the top down and the transitions, while touches run down the stack
 * until a screen consumes them. All state is static; while mLoadingThreadIsRunning is set, update
 * leaves the screens to the loader thread.
 */
#include "Vostrel/screens/ScreenManager.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/TransitionLoader.h"

#include <algorithm>

namespace Vostrel {

std::vector<GameScreen*> ScreenManager::mScreenStack;
std::vector<ScreenOperationDetails> ScreenManager::mPrepList;
// 0 lets update apply the queue, another value holds it. Each flush sets it to 1, so entries
// queued later wait until something sets it back to 0.
ScreenChangeMethod ScreenManager::mFlushMethod = 0;
// Set by a commit that made transitions and cleared at their cover; it tells _releaseUncovered
// that held changes still have to be let go.
bool ScreenManager::mAwaitingCover = false;
std::multimap<unsigned int, SharedPtr<Callback>> ScreenManager::mLoaderFunctions;
std::vector<Transition*> ScreenManager::mTransitions;
unsigned int ScreenManager::mCurrentTransitionPhase = Transition::Phase_None;
int ScreenManager::mLayerCount = 1;
bool ScreenManager::mBackKeyPressed = false;
GameScreen* ScreenManager::mLoadingOverlay = nullptr;
bool ScreenManager::mShouldDestroyLoadingOverlay = false;
// Atomic because it is shared with the loader thread.
std::atomic<bool> ScreenManager::mLoadingThreadIsRunning(false);
GameScreen* ScreenManager::mDebugInfoOverlay = nullptr;
// Either slot may be null while the other is filled.
GameScreen* ScreenManager::mResumeScreens[2] = {nullptr, nullptr};
GameScreen* ScreenManager::mGraphicsContextRestoreScreen = nullptr;
SharedPtr<Callback> ScreenManager::mPostUpdateCallback;
SharedPtr<Callback> ScreenManager::mPostDrawCallback;
SharedPtr<Callback> ScreenManager::mTouchFirstResponderCallback;

ScreenManagerHooks& ScreenManager::hooks() {
    // Built at the first call, so code that runs before main in another file already gets a
    // finished object.
    static ScreenManagerHooks sHooks;
    return sHooks;
}

// ---------------------------------------------------------------------------------------
// Registration

void ScreenManager::addScreenLoader(SharedPtr<Callback> loader, unsigned int priority) {
    // _makeScreen invokes the entries without a null test, so a null loader must stay out.
    if (loader) {
        // Loaders are asked in rising order of the priority number, equal numbers in the order
        // they were added.
        mLoaderFunctions.insert(std::make_pair(priority, loader));
    }
}

// Removes one registration, the first in priority order; a loader added twice stays registered
// once. The loop must end there, as erase makes the iterator unusable.
void ScreenManager::removeScreenLoader(SharedPtr<Callback> loader) {
    for (auto it = mLoaderFunctions.begin(); it != mLoaderFunctions.end(); ++it) {
        if (it->second == loader) {
            mLoaderFunctions.erase(it);
            return;
        }
    }
}

void ScreenManager::setPostUpdateCallback(SharedPtr<Callback> callback) {
    mPostUpdateCallback = callback;
}

void ScreenManager::setPostDrawCallback(SharedPtr<Callback> callback) {
    mPostDrawCallback = callback;
}

void ScreenManager::setTouchFirstResponderCallback(SharedPtr<Callback> callback) {
    mTouchFirstResponderCallback = callback;
}

void ScreenManager::setLayerCount(int layerCount) {
    // With less than 1 layer the loops in draw would show no screen at all.
    mLayerCount = std::max(1, layerCount);
}

// Asks the loaders in turn until one fills in request.screen. The caller owns the result; null
// means that no loader made a screen for the name.
GameScreen* ScreenManager::_makeScreen(unsigned int name) {
    // A copy: a loader may register or remove loaders while it is asked.
    std::vector<SharedPtr<Callback>> loaders;
    // The copied pointers also keep a loader alive that removes itself while it is being invoked.
    loaders.reserve(mLoaderFunctions.size());
    for (auto const& entry : mLoaderFunctions) {
        loaders.push_back(entry.second);
    }
    for (SharedPtr<Callback> const& loader : loaders) {
        ScreenLoaderRequest request = {name, nullptr};
        loader->invoke(&request);
        if (request.screen) {
            return request.screen;
        }
    }
    return nullptr;
}

// Really builds the screen and deletes it again, without enter or exit, so each question costs a
// construction.
bool ScreenManager::canMakeScreen(unsigned int name) {
    GameScreen* screen = _makeScreen(name);
    delete screen;
    return screen != nullptr;
}

// ---------------------------------------------------------------------------------------
// Queued operations

void ScreenManager::_queue(int operation, int count, unsigned int name, PropertyList const& properties) {
    ScreenOperationDetails details;
    details.operation = operation;
    details.count = count;
    details.name = name;
    details.properties = properties;
    mPrepList.push_back(details);
}

void ScreenManager::pushScreen(unsigned int name) {
    pushScreen(name, PropertyList());
}

void ScreenManager::pushScreen(unsigned int name, PropertyList const& properties) {
    // Without a loader the screen could not be made, so the request is dropped here and nothing is
    // logged.
    if (mLoaderFunctions.empty()) {
        return;
    }
    _queue(ScreenOperationDetails::Push, 1, name, properties);
}

void ScreenManager::swapScreen(unsigned int name) {
    swapScreen(name, PropertyList());
}

void ScreenManager::swapScreen(unsigned int name, PropertyList const& properties) {
    if (mLoaderFunctions.empty()) {
        return;
    }
    _queue(ScreenOperationDetails::Swap, 1, name, properties);
}

void ScreenManager::popScreen(bool flag) {
    // _applyScreenChanges treats both kinds of pop alike.
    _queue(flag ? ScreenOperationDetails::PopFlagged : ScreenOperationDetails::Pop, 1, 0, PropertyList());
}

void ScreenManager::popAllScreens() {
    // The count is taken from the stack as it stands now, not when the entry is applied. On an
    // empty stack it is 0 and the entry pops nothing.
    _queue(ScreenOperationDetails::PopFlagged, static_cast<int>(mScreenStack.size()), 0, PropertyList());
}

// ---------------------------------------------------------------------------------------
// Commit

void ScreenManager::beginScreenChanges(ScreenChangeMethod method) {
    // A nonzero method holds the queue, so several operations can be gathered and applied in one
    // update.
    mFlushMethod = method;
}

void ScreenManager::commitScreenChanges() {
    mFlushMethod = 0;
}

// Starts the transitions and leaves mFlushMethod alone: a held queue stays held until
// _updateTransitions sees the covered phase. A queue that is not held is applied at the next
// update without waiting for the cover.
void ScreenManager::commitScreenChanges(std::vector<unsigned int> const& transitionIds, float duration,
                                        PropertyList const& properties) {
    bool made = false;
    for (unsigned int id : transitionIds) {
        if (Transition* transition = TransitionLoader::createTransition(id)) {
            // In the list from here on, so isTransitioning is true and the screens get no touches
            // even before the transition's first step.
            mTransitions.push_back(transition);
            transition->setup(duration, properties);
            made = true;
        }
    }
    if (!made) {
        Logger::printf("Vostrel", 4,
                       "ScreenManager::commitScreenChanges - no transition made; the queue waits\n");
    }
    // Combined with the old value, so that a commit that makes nothing does not clear the mark of
    // an earlier one still waiting.
    mAwaitingCover = mAwaitingCover || made;
    mCurrentTransitionPhase = Transition::Phase_Started;
    _notifyTransitionPhase(Transition::Phase_Started);
}

// Follows the same steps as the overload above and has to be kept in step with it; it differs in
// using the setup without properties.
void ScreenManager::commitScreenChanges(std::vector<unsigned int> const& transitionIds, float duration) {
    bool made = false;
    for (unsigned int id : transitionIds) {
        if (Transition* transition = TransitionLoader::createTransition(id)) {
            mTransitions.push_back(transition);
            transition->setup(duration);
            made = true;
        }
    }
    if (!made) {
        Logger::printf("Vostrel", 4,
                       "ScreenManager::commitScreenChanges - no transition made; the queue waits\n");
    }
    mAwaitingCover = mAwaitingCover || made;
    mCurrentTransitionPhase = Transition::Phase_Started;
    _notifyTransitionPhase(Transition::Phase_Started);
}

void ScreenManager::commitScreenChanges(unsigned int transitionId, float duration,
                                        PropertyList const& properties) {
    commitScreenChanges(std::vector<unsigned int>(1, transitionId), duration, properties);
}

void ScreenManager::commitScreenChanges(unsigned int transitionId, float duration) {
    commitScreenChanges(std::vector<unsigned int>(1, transitionId), duration);
}

// ---------------------------------------------------------------------------------------
// Applying the queue

void ScreenManager::_applyScreenChanges() {
    // The entries are taken out first: what a screen queues from its enter or exit while
    // they are applied stays in the queue for the next flush, and a commit made meanwhile
    // releases that flush.
    std::vector<ScreenOperationDetails> operations;
    operations.swap(mPrepList);
    // Must come before the loop: a commit made by a screen during the loop writes 0, and that
    // value has to survive.
    mFlushMethod = 1;

    size_t applied = 0;
    bool waitForLoader = false;
    while (applied < operations.size() && !waitForLoader) {
        // Refers into the local list, so a screen that queues more operations meanwhile cannot
        // move the entry away.
        ScreenOperationDetails& op = operations[applied];
        // Counted before the work: if entry 1 of 4 starts the loader thread, applied is 2, and
        // entries 2 and 3 go back to the queue.
        ++applied;
        switch (op.operation) {
        case ScreenOperationDetails::Pop:
        case ScreenOperationDetails::PopFlagged:
            for (int i = 0; i < op.count; ++i) {
                // Does nothing on an empty stack, so a count larger than the stack is harmless.
                _popScreen();
            }
            break;
        case ScreenOperationDetails::Push:
            waitForLoader = _pushScreen(op.name, op.properties);
            break;
        case ScreenOperationDetails::Swap:
            _swapScreen(op.name, op.properties);
            break;
        default:
            Logger::printf("Vostrel", 5, "ScreenManager - unknown screen operation %d skipped\n",
                           op.operation);
            break;
        }
    }

    if (applied < operations.size()) {
        // A screen loads on the loader thread: the rest goes back to the front of the
        // queue and is applied at the next update.
        mPrepList.insert(mPrepList.begin(), operations.begin() + static_cast<long>(applied),
                         operations.end());
        if (mLoadingThreadIsRunning) {
            mFlushMethod = 0;
        }
    }
}

// Runs after a removed screen has been deleted, when what it held has been let go. Either hook may
// be unset.
void ScreenManager::_trimMemory() {
    ScreenManagerHooks& h = hooks();
    if (h.textureMemoryWarning) {
        h.textureMemoryWarning(false);
    }
    if (h.soundOptimize) {
        h.soundOptimize(false);
    }
}

// The stack must not be empty, since back() on an empty vector is undefined; both callers test
// this first. The screen exits while it is still on the stack, then leaves the stack and is
// deleted.
void ScreenManager::_removeTopScreen() {
    GameScreen* top = mScreenStack.back();
    // Before its exit, which may already take its widgets down: a transition still running
    // (one committed mid-transition, or a teardown) must not reach them afterwards.
    for (Transition* transition : mTransitions) {
        transition->screenRemoved(top);
    }
    top->exit();
    // Taken off the stack before it is deleted, so nothing reaches a deleted screen.
    std::vector<GameScreen*>::iterator it = std::find(mScreenStack.begin(), mScreenStack.end(), top);
    // The search finds the right entry even if exit changed the stack, where pop_back could take
    // another screen.
    if (it != mScreenStack.end()) {
        mScreenStack.erase(it);
    }
    delete top;
    _trimMemory();
}

void ScreenManager::_popScreen() {
    Logger::printf("Vostrel", 1, "ScreenManager::_popScreen\n");
    if (mScreenStack.empty()) {
        return;
    }
    _removeTopScreen();
    // After the last screen is popped there is nobody left to tell.
    if (!mScreenStack.empty()) {
        mScreenStack.back()->regainedTop();
    }
}

void ScreenManager::_stackScreen(GameScreen* screen) {
    if (!mScreenStack.empty()) {
        mScreenStack.back()->beingStacked();
    }
    mScreenStack.push_back(screen);
}

// Makes, fills and enters the screen, then stacks it. During enter peekTop therefore still gives
// the old top, which hears beingStacked only afterwards. A screen that loads asynchronously gets
// beginAsyncEnter in place of both calls. True means the loader thread is running and the rest of
// the queue must wait.
bool ScreenManager::_pushScreen(unsigned int name, PropertyList& properties) {
    GameScreen* screen = _makeScreen(name);
    if (!screen) {
        Logger::printf("Vostrel", 5, "ERROR loading screen with name [%d], loader returned NULL.",
                       static_cast<int>(name));
        return false;
    }
    if (screen->shouldLoadAsync()) {
        screen->beginAsyncEnter(properties);
        _stackScreen(screen);
        // If beginAsyncEnter left no thread running this is false, and the next queued operation
        // follows in the same flush.
        return mLoadingThreadIsRunning;
    }
    screen->loadPropertyList(properties);
    screen->enter();
    _stackScreen(screen);
    return false;
}

// The new screen is made before the old one is touched, so when no loader makes it the stack stays
// as it was. shouldLoadAsync is not asked: a swapped-in screen is entered right here. If the old
// screen was the only one, the stack is empty during that enter.
void ScreenManager::_swapScreen(unsigned int name, PropertyList const& properties) {
    GameScreen* screen = _makeScreen(name);
    if (!screen) {
        Logger::printf("Vostrel", 5, "ERROR loading screen with name [%d], loader returned NULL.",
                       static_cast<int>(name));
        return;
    }
    screen->loadPropertyList(properties);
    Logger::printf("Vostrel", 1, "ScreenManager::_swapScreen - new screen: %d\n", static_cast<int>(name));
    // The old screen leaves before the new one is entered (once) and takes the top.
    if (!mScreenStack.empty()) {
        _removeTopScreen();
    }
    screen->enter();
    _stackScreen(screen);
}

// ---------------------------------------------------------------------------------------
// Per frame

void ScreenManager::update(float dt) {
    // 1. Flush point. While the loader thread enters a screen, the rest of the queue waits
    // for it: applying it now would run screen code on both threads at once.
    if (!mPrepList.empty() && mFlushMethod == 0 && !mLoadingThreadIsRunning) {
        // This may itself start the loader thread, which is why the flag is read again below.
        _applyScreenChanges();
    }

    // 2. The loader thread owns the screens while it runs.
    if (mLoadingThreadIsRunning) {
        return;
    }

    // 3.
    if (mShouldDestroyLoadingOverlay) {
        mShouldDestroyLoadingOverlay = false;
        if (GameScreen* overlay = mLoadingOverlay) {
            // Cleared before exit, so code called from there no longer finds the overlay.
            mLoadingOverlay = nullptr;
            overlay->exit();
            delete overlay;
        }
    }

    // 4.
    if (mBackKeyPressed) {
        // Cleared first, so that a press noted while the screen handles this one is kept for the
        // next update. As the queue was applied above, the press goes to the new top screen.
        mBackKeyPressed = false;
        if (GameScreen* top = peekTop()) {
            top->backKeyPressed();
        }
    }

    // 5.
    loadingOverlayUpdate(dt);

    // 6. From the top down.
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        // Passes over indexes that lie beyond the end if the stack became shorter during the walk.
        if (i >= static_cast<int>(mScreenStack.size())) {
            continue;
        }
        GameScreen* screen = mScreenStack[i];
        if (screen->isLoading()) {
            screen->loading(dt);
            // A loading screen, like a paused one, is passed without asking
            // allowsLowerScreensToUpdate, so the screens under it still run.
            continue;
        }
        if (screen->isPaused()) {
            continue;
        }
        bool const isTop = i == static_cast<int>(mScreenStack.size()) - 1;
        screen->update(dt, isTop);
        // The screen can still be asked after its update, because popScreen and swapScreen merely
        // queue its removal.
        if (!screen->allowsLowerScreensToUpdate()) {
            break;
        }
    }

    // The developer overlay lies over every screen and steps with the frame, whatever the
    // stack does.
    if (mDebugInfoOverlay) {
        mDebugInfoOverlay->update(dt, true);
    }

    // 7.
    if (mPostUpdateCallback) {
        // The copy keeps the callback alive if it replaces itself while it runs. It gets the
        // address of this function's own dt, so a value written there is also the step the
        // transitions get below.
        SharedPtr<Callback> callback = mPostUpdateCallback;
        callback->invoke(&dt);
    }

    // 8.
    _updateTransitions(dt);
}

void ScreenManager::_notifyTransitionPhase(unsigned int phase) {
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        if (i < static_cast<int>(mScreenStack.size())) {
            mScreenStack[i]->notifyTransitionPhaseChange(phase);
        }
    }
}

// The first transition sets the phase for the group: the others are stepped but their results are
// ignored, and those that ran are deleted together when the first one finishes. With two running,
// the end of number 0 also ends number 1.
void ScreenManager::_updateTransitions(float dt) {
    if (mTransitions.empty()) {
        return;
    }
    // Only the transitions that run in this pass; one committed while the screens hear
    // about the phase starts afresh.
    size_t const running = mTransitions.size();
    unsigned int phase = Transition::Phase_Finished;
    for (size_t i = 0; i < running; ++i) {
        unsigned int result = mTransitions[i]->update(dt);
        if (i == 0) {
            phase = result;
        }
    }
    // Screens hear of a phase when it changes, not on each frame it lasts. The started phase was
    // already announced by the commit.
    if (phase != mCurrentTransitionPhase) {
        mCurrentTransitionPhase = phase;
        _notifyTransitionPhase(phase);
    }
    if (phase == Transition::Phase_Covered) {
        // Releases the queue for the flush at the start of the next update, so the stack changes
        // behind the cover.
        mFlushMethod = 0;
        mAwaitingCover = false;
    } else if (phase == Transition::Phase_Finished) {
        // Taken off the list before the deletes, so isTransitioning no longer counts them. A
        // transition committed meanwhile moves to the front and sets the phase from the next
        // update on.
        std::vector<Transition*> finished(mTransitions.begin(),
                                          mTransitions.begin() + static_cast<long>(running));
        mTransitions.erase(mTransitions.begin(), mTransitions.begin() + static_cast<long>(running));
        for (size_t i = finished.size(); i > 0; --i) {
            delete finished[i - 1];
        }
        _releaseUncovered();
    }
}

void ScreenManager::draw(int mode) {
    if (mode & DrawMode_Screens) {
        // Layers are the outer loop, so layer 1 of the bottom screen lies over layer 0 of the top
        // one. Two screens with two layers are drawn as bottom 0, top 0, bottom 1, top 1.
        for (int layer = 0; layer < mLayerCount; ++layer) {
            for (size_t i = 0; i < mScreenStack.size(); ++i) {
                mScreenStack[i]->draw(layer);
            }
            if (mLoadingOverlay) {
                mLoadingOverlay->draw(layer);
            }
        }
    }
    if (mode & DrawMode_Transitions) {
        // Last to first, which leaves the first transition, the one that sets the phase, on top.
        // Counting from the size down to 1 keeps the unsigned index from wrapping below 0.
        for (size_t i = mTransitions.size(); i > 0; --i) {
            mTransitions[i - 1]->draw();
        }
    }
    if ((mode & DrawMode_PostDrawCallback) && mPostDrawCallback) {
        SharedPtr<Callback> callback = mPostDrawCallback;
        callback->invoke(nullptr);
    }
    // Over everything, notices included, in one widget pass.
    if ((mode & DrawMode_PostDrawCallback) && mDebugInfoOverlay) {
        mDebugInfoOverlay->draw(1);
    }
}

// ---------------------------------------------------------------------------------------
// Input

Vector2 ScreenManager::_toPixels(Vector2 const& fraction) {
    // Each axis is scaled by itself: (0.5, 0.25) on a 1920 by 1080 screen gives (960, 270).
    return fraction * ScreenCoord::getScreenResolution();
}

bool ScreenManager::_firstResponderConsumes(int event, Vector2 const& position,
                                            Vector2 const& previousPosition, int finger) {
    if (!mTouchFirstResponderCallback) {
        return false;
    }
    // The last field is the answer: it starts as false, so a callback that leaves it alone lets
    // the event through to the screens.
    TouchFirstResponderEvent record = {event, position, previousPosition, finger, false};
    SharedPtr<Callback> callback = mTouchFirstResponderCallback;
    callback->invoke(&record);
    return record.consumed;
}

// Common path of touches and wheel steps. The first responder is asked before the transition test,
// so it also gets the events that the screens are denied during a transition. consumesInput is
// asked after the delivery, so a consuming screen still receives the event itself.
template <typename Deliver>
void ScreenManager::_deliverTopDown(int event, Vector2 const& position, Vector2 const& previousPosition,
                                    int finger, Deliver deliver) {
    if (_firstResponderConsumes(event, position, previousPosition, finger)) {
        return;
    }
    if (isTransitioning()) {
        return;
    }
    // Top screen first; a screen that consumes input hides it from the screens under it.
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        GameScreen* screen = mScreenStack[i];
        deliver(screen);
        if (screen->consumesInput()) {
            break;
        }
    }
}

void ScreenManager::touchDown(int finger, Vector2 position) {
    Vector2 const pixels = _toPixels(position);
    // A new touch has no earlier position, so the first responder gets zero for it.
    _deliverTopDown(TouchFirstResponderEvent::TouchDown, pixels, Vector2::Zero, finger,
                    [&](GameScreen* screen) { screen->touchDown(finger, pixels); });
}

void ScreenManager::touchMoved(int finger, Vector2 position, Vector2 previousPosition) {
    Vector2 const pixels = _toPixels(position);
    Vector2 const previousPixels = _toPixels(previousPosition);
    _deliverTopDown(TouchFirstResponderEvent::TouchMoved, pixels, previousPixels, finger,
                    [&](GameScreen* screen) { screen->touchMoved(finger, pixels, previousPixels); });
}

void ScreenManager::touchUp(int finger, Vector2 position) {
    Vector2 const pixels = _toPixels(position);
    _deliverTopDown(TouchFirstResponderEvent::TouchUp, pixels, Vector2::Zero, finger,
                    [&](GameScreen* screen) { screen->touchUp(finger, pixels); });
}

// Goes to the whole stack whatever consumesInput says, and past the first responder, so that a
// lower screen does not hold on to a finger that is gone.
void ScreenManager::touchLost(int finger) {
    if (isTransitioning()) {
        return;
    }
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        mScreenStack[i]->touchLost(finger);
    }
}

void ScreenManager::scrollWheelUp() {
    _deliverTopDown(TouchFirstResponderEvent::WheelUp, Vector2::Zero, Vector2::Zero, 0,
                    [](GameScreen* screen) { screen->scrollWheelUp(); });
}

void ScreenManager::scrollWheelDown() {
    _deliverTopDown(TouchFirstResponderEvent::WheelDown, Vector2::Zero, Vector2::Zero, 0,
                    [](GameScreen* screen) { screen->scrollWheelDown(); });
}

// Unlike touches, these readings are not offered to the first responder and go on during a
// transition.
void ScreenManager::accelerometerChanged(float x, float y, float z) {
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        GameScreen* screen = mScreenStack[i];
        screen->accelerometerChanged(x, y, z);
        if (screen->consumesInput()) {
            break;
        }
    }
}

void ScreenManager::backButtonOnRemotePressed() {
    if (isTransitioning()) {
        Logger::printf("Vostrel", 4, "ScreenManager - back key ignored during a transition\n");
        return;
    }
    // Only noted here and delivered by update; several presses before that count as one.
    mBackKeyPressed = true;
}

// ---------------------------------------------------------------------------------------
// Queries

GameScreen* ScreenManager::peekTop() {
    return mScreenStack.empty() ? nullptr : mScreenStack.back();
}

int ScreenManager::getScreenCount() {
    return static_cast<int>(mScreenStack.size());
}

// Index 0 is the bottom screen and getScreenCount() - 1 the top one.
GameScreen* ScreenManager::getScreenAt(int index) {
    if (index < 0 || index >= static_cast<int>(mScreenStack.size())) {
        Logger::printf("Vostrel", 5, "ScreenManager::getScreenAt - index %d outside the stack\n", index);
        return nullptr;
    }
    return mScreenStack[index];
}

GameScreen* ScreenManager::getScreenWithName(unsigned int name) {
    // Screens kept apart win over the stack, and of two stacked screens with the same name the
    // lower one is found. The two overlays are not searched.
    GameScreen* const apart[] = {mGraphicsContextRestoreScreen, mResumeScreens[0], mResumeScreens[1]};
    for (GameScreen* screen : apart) {
        if (screen && screen->getName() == name) {
            return screen;
        }
    }
    for (GameScreen* screen : mScreenStack) {
        if (screen->getName() == name) {
            return screen;
        }
    }
    return nullptr;
}

bool ScreenManager::isTransitioning() {
    return !mTransitions.empty();
}

// Ends the transitions without telling the screens: the phase is set, but _notifyTransitionPhase
// is not called. The list is emptied before the deletes, and changes that waited for the cover are
// let go for the next update.
void ScreenManager::discardTransitions() {
    std::vector<Transition*> running;
    running.swap(mTransitions);
    for (size_t i = running.size(); i > 0; --i) {
        delete running[i - 1];
    }
    mCurrentTransitionPhase = Transition::Phase_Finished;
    _releaseUncovered();
}

// To be called after transitions have left the list. While another one is still in it, the queue
// stays held, as that one can still reach its covered phase.
void ScreenManager::_releaseUncovered() {
    // Changes committed with a transition that went before covering the screen (one
    // committed while another uncovered ends with it) are applied at the next update
    // rather than never.
    if (mAwaitingCover && mTransitions.empty()) {
        mAwaitingCover = false;
        mFlushMethod = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Screens apart from the stack

void ScreenManager::initLoadingOverlay(unsigned int name) {
    // Withdraws a destroy request that update has not carried out yet, so an overlay already up
    // stays instead of vanishing in the next frame.
    mShouldDestroyLoadingOverlay = false;
    if (mLoadingOverlay) {
        return;
    }
    GameScreen* overlay = _makeScreen(name);
    if (!overlay) {
        Logger::printf("Vostrel", 5, "ERROR loading loading overlay, loader returned NULL.");
        return;
    }
    mLoadingOverlay = overlay;
    overlay->enter();
}

void ScreenManager::requestDestroyLoadingOverlay() {
    // The work is left to update, which gets to it only when the loader thread is not running.
    mShouldDestroyLoadingOverlay = true;
}

// Does not look at the loader thread flag, so a separate call still steps the overlay while update
// returns early.
void ScreenManager::loadingOverlayUpdate(float dt) {
    if (!mLoadingOverlay) {
        return;
    }
    if (mLoadingOverlay->isLoading()) {
        mLoadingOverlay->loading(dt);
    } else {
        mLoadingOverlay->update(dt, true);
    }
}

// Here the overlay lies over the transitions. In draw it goes with the screens, and the
// transitions cover it.
void ScreenManager::loadingOverlayDraw() {
    for (size_t i = mTransitions.size(); i > 0; --i) {
        mTransitions[i - 1]->draw();
    }
    if (mLoadingOverlay) {
        for (int layer = 0; layer < mLayerCount; ++layer) {
            mLoadingOverlay->draw(layer);
        }
    }
}

void ScreenManager::initDebugInfoOverlay(unsigned int name) {
    if (mDebugInfoOverlay) {
        // A second call keeps the overlay already there, whatever name it asks for.
        return;
    }
    GameScreen* overlay = _makeScreen(name);
    if (!overlay) {
        Logger::printf("Vostrel", 5, "ERROR loading debug info overlay, loader returned NULL.");
        return;
    }
    mDebugInfoOverlay = overlay;
    overlay->enter();
}

void ScreenManager::destroyDebugInfoOverlay() {
    if (GameScreen* overlay = mDebugInfoOverlay) {
        mDebugInfoOverlay = nullptr;
        overlay->exit();
        delete overlay;
    }
}

// Replaces a pair that is already present. Each slot is filled by itself, so a name that no loader
// makes leaves its slot null and the other screen is still entered.
void ScreenManager::pushResumeScreen(unsigned int first, unsigned int second,
                                     PropertyList const& properties) {
    if (isResumeScreenPresent()) {
        popResumeScreen();
    }
    unsigned int const names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        GameScreen* screen = _makeScreen(names[i]);
        mResumeScreens[i] = screen;
        if (screen) {
            screen->loadPropertyList(properties);
            screen->enter();
        }
    }
}

// These screens get no exit call, unlike those on the stack, so their cleanup belongs in the
// destructor.
void ScreenManager::popResumeScreen() {
    for (int i = 0; i < 2; ++i) {
        GameScreen* screen = mResumeScreens[i];
        mResumeScreens[i] = nullptr;
        delete screen;
    }
}

bool ScreenManager::isResumeScreen() {
    return isResumeScreenPresent();
}

bool ScreenManager::isResumeScreenPresent() {
    return mResumeScreens[0] != nullptr || mResumeScreens[1] != nullptr;
}

void ScreenManager::pushGraphicsContextRestoreScreen(unsigned int name, PropertyList const& properties) {
    // Removes the previous screen before the new one is made. With none there it does nothing, as
    // delete accepts null.
    popGraphicsContextRestoreScreen();
    GameScreen* screen = _makeScreen(name);
    mGraphicsContextRestoreScreen = screen;
    if (screen) {
        screen->loadPropertyList(properties);
        screen->enter();
    }
}

void ScreenManager::popGraphicsContextRestoreScreen() {
    GameScreen* screen = mGraphicsContextRestoreScreen;
    mGraphicsContextRestoreScreen = nullptr;
    delete screen;
}

bool ScreenManager::isRestoreScreenPresent() {
    return mGraphicsContextRestoreScreen != nullptr;
}

// Screens kept apart come first, then the stack from the bottom up, and the developer overlay
// last.
void ScreenManager::recreateGraphicsContext() {
    GameScreen* const apart[] = {mGraphicsContextRestoreScreen, mResumeScreens[0], mResumeScreens[1]};
    for (GameScreen* screen : apart) {
        if (screen) {
            screen->recreateGraphicsContext();
        }
    }
    for (size_t i = 0; i < mScreenStack.size(); ++i) {
        mScreenStack[i]->recreateGraphicsContext();
    }
    if (mDebugInfoOverlay) {
        mDebugInfoOverlay->recreateGraphicsContext();
    }
}

// Reaches the screens kept apart and then the stack from the top down, without asking
// consumesInput, so that lower screens drop their fingers too.
void ScreenManager::resetFingers() {
    if (mGraphicsContextRestoreScreen) {
        mGraphicsContextRestoreScreen->resetFingers();
    }
    if (isResumeScreenPresent()) {
        for (int i = 1; i >= 0; --i) {
            if (mResumeScreens[i]) {
                mResumeScreens[i]->resetFingers();
            }
        }
    }
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        mScreenStack[i]->resetFingers();
    }
}

} // namespace Vostrel
