#ifndef VOSTREL_SCREENS_COMICSTRIP_H
#define VOSTREL_SCREENS_COMICSTRIP_H

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"

#include <vector>

namespace Vostrel {

class Camera;
class CameraController;
class SpriteBatch;
class Texture;
class Transition;

// A cutscene of full-screen panel pictures laid side by side. For each panel the camera
// starts at a start framing, travels (eased) to an end framing with a wait before and a
// hold after, the panel's sounds play at their delays and the camera may shake once; then
// the strip cuts to the next panel or plays a screen transition whose covered phase
// switches to it. A tap skips ahead.
//
// Panel keys ("Size" Vector2; "StartRect", "EndRect" Rect: camera offset from the panel
// centre and visible size; "PrePause", "PostPause", "Duration", "TransitionLength",
// "CameraShakeDelay" seconds; "Transition" engine transition id or -1; "CameraShake" 1 or
// 2 for a shake; "SoundIndex0", "SoundDelay0", "SoundIndex1", ... sound groups and their
// delays from the start of the panel; the sounds play through the sound manager).
class ComicStrip {
public:
    ComicStrip();
    ~ComicStrip();
    ComicStrip(ComicStrip const&) = delete;
    ComicStrip& operator=(ComicStrip const&) = delete;

    void addPanel(SharedPtr<Texture> texture, PropertyList const& properties);
    void addPanel(SharedPtr<Texture> texture);

    // Shows the next panel; false when every panel has been shown.
    bool advancePanel();
    // A tap: skips the move or starts the panel's transition. False when the strip cannot
    // go on (a transition runs, or the last panel is done).
    bool handleTouch();
    // True once the last panel has been shown and its camera work is done.
    bool update(float dt);
    // Draws the panels under the strip's camera and a running transition over them. The
    // batch must be started; the caller flushes it afterwards.
    void draw(SpriteBatch& batch);

    Camera& getCamera() const { return *mCamera; }
    CameraController& getCameraController() const { return *mCameraController; }
    Transition* getTransition() const { return mTransition; }
    int getShownCount() const { return mShownCount; }
    int getPanelCount() const { return mPanelCount; }
    float getPanelTimer() const { return mPanelTimer; }
    Vector2 const& getPanelCentre(int panel) const { return mCentres[static_cast<size_t>(panel)]; }

private:
    // Starts the shown panel's transition; a panel naming no engine transition cuts to the
    // next panel instead.
    void _startTransition();
    bool _controllerFinished() const;

    std::vector<Vector2> mCentres;
    std::vector<Vector2> mSizes;
    std::vector<SharedPtr<Texture>> mTextures;
    std::vector<Rect> mStartRects;
    std::vector<Rect> mEndRects;
    std::vector<float> mPrePauses;
    std::vector<float> mPostPauses;
    std::vector<float> mDurations;
    std::vector<int> mTransitions;
    std::vector<float> mTransitionLengths;
    std::vector<int> mCameraShakes;
    std::vector<float> mCameraShakeDelays;
    std::vector<int> mSoundCounts;
    // The sounds of all panels in panel order.
    std::vector<int> mSoundGroups;
    std::vector<float> mSoundDelays;

    int mShownCount;
    int mPanelCount;
    float mPanelTimer;
    int mSoundCursor;
    int mSoundOffset;
    Camera* mCamera;
    CameraController* mCameraController;
    Transition* mTransition;
};

} // namespace Vostrel

#endif
