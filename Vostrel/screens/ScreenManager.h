#ifndef VOSTREL_SCREENS_SCREENMANAGER_H
#define VOSTREL_SCREENS_SCREENMANAGER_H

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace Vostrel {

class GameScreen;
class Transition;

// 0: the queue is applied at the next update; any other value: the queue is held.
typedef int ScreenChangeMethod;

// One queued screen operation.
struct ScreenOperationDetails {
    enum Operation { Push = 0, Swap = 1, Pop = 2, PopFlagged = 3 };

    int operation;
    // Pops: how many screens; push and swap: 1.
    int count;
    // Screen name for push and swap.
    unsigned int name;
    // Parameters for the new screen; empty when none were given.
    PropertyList properties;
};

// The record a screen loader's invoke receives: it stores the new screen there when it
// makes that name, and leaves it null otherwise.
struct ScreenLoaderRequest {
    unsigned int name;
    GameScreen* screen;
};

// The record the touch first responder's invoke receives. Setting consumed stops the
// delivery to the screens.
struct TouchFirstResponderEvent {
    enum Event { TouchDown = 0, TouchMoved = 1, TouchUp = 2, WheelUp = 3, WheelDown = 4 };

    int event;
    // Screen pixels.
    Vector2 position;
    // Screen pixels; zero except for moves.
    Vector2 previousPosition;
    int finger;
    bool consumed;
};

// Calls from the screen stack into other subsystems after a screen is popped or swapped
// out, installed by those subsystems: the texture manager and the sound manager drop data
// that nobody holds any more. An empty hook is skipped.
struct ScreenManagerHooks {
    // TextureManager::memoryWarning
    std::function<void(bool)> textureMemoryWarning;
    // SoundManager::optimize
    std::function<void(bool)> soundOptimize;
};

// The engine's screen stack (static members only). Screens are made by registered screen
// loaders from a numeric name. Push, swap and pop requests are queued and applied together
// at the start of an update: after a plain commitScreenChanges() at the next update, after
// a commit with transitions at the update that follows the first transition's covered
// phase. The stack updates screens from the top down, draws them from the bottom up per
// layer and routes input to the top screens.
//
// Operations queued while the queue is being applied (by a screen's enter or exit) wait
// for a flush of their own, which their own commit releases.
class ScreenManager {
public:
    enum DrawMode {
        DrawMode_Screens = 1,
        DrawMode_PostDrawCallback = 4,
        DrawMode_Transitions = 8,
        DrawMode_All = 15
    };

    // Registration
    static void addScreenLoader(SharedPtr<Callback> loader, unsigned int priority);
    // Removes the first entry holding the same callback object.
    static void removeScreenLoader(SharedPtr<Callback> loader);
    static void setPostUpdateCallback(SharedPtr<Callback> callback);
    static void setPostDrawCallback(SharedPtr<Callback> callback);
    static void setTouchFirstResponderCallback(SharedPtr<Callback> callback);
    static void setLayerCount(int layerCount);
    static int getLayerCount() { return mLayerCount; }

    // Queued operations: nothing changes on the stack until the flush. Push and swap are
    // ignored while no loader is registered; pops are always queued.
    static void pushScreen(unsigned int name);
    static void pushScreen(unsigned int name, PropertyList const& properties);
    // Replaces the top screen.
    static void swapScreen(unsigned int name);
    static void swapScreen(unsigned int name, PropertyList const& properties);
    // One pop; the flag only marks the queued entry, both pop the same way.
    static void popScreen(bool flag);
    // As many pops as there are screens on the stack at the time of the call.
    static void popAllScreens();

    // Commit
    static void beginScreenChanges(ScreenChangeMethod method);
    // The queue is applied at the next update.
    static void commitScreenChanges();
    // Starts the transitions; the queue is applied at the update after the first one
    // reports the covered phase. Ids that no factory knows are skipped.
    static void commitScreenChanges(std::vector<unsigned int> const& transitionIds, float duration,
                                    PropertyList const& properties);
    static void commitScreenChanges(std::vector<unsigned int> const& transitionIds, float duration);
    static void commitScreenChanges(unsigned int transitionId, float duration,
                                    PropertyList const& properties);
    static void commitScreenChanges(unsigned int transitionId, float duration);

    // Per frame
    static void update(float dt);
    // DrawMode bits.
    static void draw(int mode);

    // Input. Touch positions are fractions of the screen; screens get pixels.
    static void touchDown(int finger, Vector2 position);
    static void touchMoved(int finger, Vector2 position, Vector2 previousPosition);
    static void touchUp(int finger, Vector2 position);
    static void touchLost(int finger);
    static void scrollWheelUp();
    static void scrollWheelDown();
    static void accelerometerChanged(float x, float y, float z);
    // Dropped during a transition; otherwise the next update hands it to the top screen.
    static void backButtonOnRemotePressed();

    // Queries
    static GameScreen* peekTop();
    static int getScreenCount();
    // The index must be valid (0 is the bottom).
    static GameScreen* getScreenAt(int index);
    // The restore screen, the resume screens, then the stack from the bottom up.
    static GameScreen* getScreenWithName(unsigned int name);
    template <class T> static T* getSpecificScreenWithName(unsigned int name);
    static bool isTransitioning();
    // Deletes the transitions still running, without telling the screens: for the game's
    // end, which may come in the middle of one.
    static void discardTransitions();
    // Asks the registered loaders for a screen of that name as a push would, and deletes
    // the screen made (never entered): true when one of them makes it.
    static bool canMakeScreen(unsigned int name);
    // 0 while committed changes wait for the next update; 1 once the queue was applied.
    static ScreenChangeMethod getFlushMethod() { return mFlushMethod; }
    static unsigned int getCurrentTransitionPhase() { return mCurrentTransitionPhase; }

    // Screens apart from the stack
    static void initLoadingOverlay(unsigned int name);
    static void requestDestroyLoadingOverlay();
    static void loadingOverlayUpdate(float dt);
    static void loadingOverlayDraw();
    // The developer overlay: made once by the loaders and entered; updated after the
    // screens each frame, drawn (layer 1) after the post-draw callback, rebuilt with them.
    static void initDebugInfoOverlay(unsigned int name);
    static void destroyDebugInfoOverlay();
    static GameScreen* getDebugInfoOverlay() { return mDebugInfoOverlay; }
    static void pushResumeScreen(unsigned int first, unsigned int second, PropertyList const& properties);
    static void popResumeScreen();
    static bool isResumeScreen();
    static bool isResumeScreenPresent();
    static void pushGraphicsContextRestoreScreen(unsigned int name, PropertyList const& properties);
    static void popGraphicsContextRestoreScreen();
    static bool isRestoreScreenPresent();
    static void recreateGraphicsContext();
    static void resetFingers();

    static ScreenManagerHooks& hooks();

    // Set while the game's loader thread enters a screen (VostrelGame::mLoadingThreadIsRunning
    // names the same flag); the stack and the frame loop leave the screens alone meanwhile.
    static std::atomic<bool> mLoadingThreadIsRunning;

private:
    static GameScreen* _makeScreen(unsigned int name);
    static void _queue(int operation, int count, unsigned int name, PropertyList const& properties);
    static void _applyScreenChanges();
    static void _popScreen();
    static void _removeTopScreen();
    static void _swapScreen(unsigned int name, PropertyList const& properties);
    // True when the screen started the loader thread: the rest of the queue waits.
    static bool _pushScreen(unsigned int name, PropertyList& properties);
    static void _stackScreen(GameScreen* screen);
    static void _trimMemory();
    static void _updateTransitions(float dt);
    static void _notifyTransitionPhase(unsigned int phase);
    static bool _firstResponderConsumes(int event, Vector2 const& position, Vector2 const& previousPosition,
                                        int finger);
    static Vector2 _toPixels(Vector2 const& fraction);
    // Lets waiting changes through once no transition is left to cover them.
    static void _releaseUncovered();
    // Offers an input event to the first responder, then to the stack from the top down.
    template <typename Deliver>
    static void _deliverTopDown(int event, Vector2 const& position, Vector2 const& previousPosition, int finger,
                                Deliver deliver);

    static std::vector<GameScreen*> mScreenStack;
    static std::vector<ScreenOperationDetails> mPrepList;
    static ScreenChangeMethod mFlushMethod;
    // Changes committed with a transition wait for a covered phase that has not come yet.
    static bool mAwaitingCover;
    static std::multimap<unsigned int, SharedPtr<Callback>> mLoaderFunctions;
    static std::vector<Transition*> mTransitions;
    static unsigned int mCurrentTransitionPhase;
    static int mLayerCount;
    static bool mBackKeyPressed;
    static GameScreen* mLoadingOverlay;
    static bool mShouldDestroyLoadingOverlay;
    static GameScreen* mDebugInfoOverlay;
    static GameScreen* mResumeScreens[2];
    static GameScreen* mGraphicsContextRestoreScreen;
    static SharedPtr<Callback> mPostUpdateCallback;
    static SharedPtr<Callback> mPostDrawCallback;
    static SharedPtr<Callback> mTouchFirstResponderCallback;
};

template <class T> T* ScreenManager::getSpecificScreenWithName(unsigned int name) {
    GameScreen* screen = getScreenWithName(name);
    if (!screen) {
        std::printf("\n\nscreen should not be NULL\n");
        return nullptr;
    }
    return dynamic_cast<T*>(screen);
}

} // namespace Vostrel

#endif
