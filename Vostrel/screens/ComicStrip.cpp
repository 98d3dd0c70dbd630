/*
 * Plays a cutscene as a row of panels set one screen width apart on the x axis, with a camera
 * travelling over them. addPanel appends one entry per panel to a set of parallel vectors;
 * advancePanel points the camera controller at the next entry and resets the sound position.
 * update drives the rest: when the camera is idle it advances or starts the panel's transition,
 * then it plays a due sound and the shake. mShownCount counts the shown panels, so the current one
 * is mShownCount - 1, and code that reads it must first rule out 0.
 */
#include "Vostrel/screens/ComicStrip.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/TransitionLoader.h"
#include "Vostrel/sound/SoundManager.h"

#include <string>

namespace Vostrel {

namespace {

char const* const kTag = "Vostrel";

} // namespace

ComicStrip::ComicStrip()
    : mShownCount(0), mPanelCount(0), mPanelTimer(0.0f), mSoundCursor(0), mSoundOffset(0),
      mTransition(nullptr) {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    mCamera = new Camera(screen * 0.5f, screen);
    mCameraController = new CameraController();
    mCameraController->initCamera(mCamera);
}

ComicStrip::~ComicStrip() {
    delete mTransition;
    // The controller works on the camera it got in the constructor, so it goes first.
    delete mCameraController;
    delete mCamera;
}

// ---------------------------------------------------------------------------------------
// Panels

void ComicStrip::addPanel(SharedPtr<Texture> texture) {
    addPanel(texture, PropertyList());
}

// Every per-panel vector gets one push here, defaults included, so that one index fits them all; a
// new key needs its push even for panels that lack it.
void ComicStrip::addPanel(SharedPtr<Texture> texture, PropertyList const& properties) {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    Rect const fullScreen(0.0f, 0.0f, screen.x, screen.y);
    int const index = mPanelCount;

    // On a 1000 pixel wide screen panels 0, 1 and 2 are centred at x 500, 1500 and 2500.
    mCentres.push_back(Vector2((float(index) + 0.5f) * screen.x, 0.0f));
    Property const* size = properties.getValueForKey("Size");
    mSizes.push_back(size ? size->asVector2() : screen);
    mTextures.push_back(texture);
    Property const* startRect = properties.getValueForKey("StartRect");
    mStartRects.push_back(startRect ? startRect->asRect() : fullScreen);
    Property const* endRect = properties.getValueForKey("EndRect");
    mEndRects.push_back(endRect ? endRect->asRect() : fullScreen);
    mPrePauses.push_back(properties.getFloat("PrePause", 0.0f));
    mPostPauses.push_back(properties.getFloat("PostPause", 0.0f));
    mDurations.push_back(properties.getFloat("Duration", 5.0f));
    mTransitions.push_back(properties.getInt("Transition", -1));
    mTransitionLengths.push_back(properties.getFloat("TransitionLength", 1.0f));
    mCameraShakes.push_back(properties.getInt("CameraShake", 0));
    mCameraShakeDelays.push_back(properties.getFloat("CameraShakeDelay", 0.0f));

    int sounds = 0;
    // The numbers must run on from 0 without a gap: SoundIndex0 and SoundIndex2 alone give one
    // sound, as the search ends at the missing SoundIndex1.
    for (;;) {
        std::string const number = std::to_string(sounds);
        Property const* group = properties.getValueForKey("SoundIndex" + number);
        if (!group) {
            break;
        }
        Property const* delay = properties.getValueForKey("SoundDelay" + number);
        if (!delay) {
            // Without a delay the sound plays as the panel starts.
            Logger::printf(kTag, 3, "ComicStrip: panel %d sound %d has no SoundDelay%s; played at once\n",
                           index, sounds, number.c_str());
        }
        mSoundGroups.push_back(group->asInt());
        mSoundDelays.push_back(delay ? delay->asFloat() : 0.0f);
        ++sounds;
    }
    mSoundCounts.push_back(sounds);
    ++mPanelCount;
}

bool ComicStrip::advancePanel() {
    if (mShownCount >= mPanelCount) {
        return false;
    }
    size_t const panel = static_cast<size_t>(mShownCount);
    mSoundCursor = 0;
    mSoundOffset = 0;
    // All panels share one sound list, so this panel's first sound lies behind the sum of the
    // earlier counts: counts 2, 0 and 3 give panel 2 the offset 2.
    for (size_t i = 0; i < panel; ++i) {
        mSoundOffset += mSoundCounts[i];
    }

    Rect const& start = mStartRects[panel];
    Rect const& end = mEndRects[panel];
    // After a tap the previous panel's move may still be queued; it must not run on into this one.
    mCameraController->clearQueue();
    mCameraController->setMovement(mCentres[panel] + start.mPosition, start.mSize);
    mCameraController->queueMovement(mCentres[panel] + end.mPosition, end.mSize, mDurations[panel],
                                     mPrePauses[panel], mPostPauses[panel], false);
    ++mShownCount;
    mPanelTimer = 0.0f;
    return true;
}

bool ComicStrip::_controllerFinished() const {
    return !mCameraController->isAnimating();
}

// Needs a shown panel and no running transition, since mTransition is overwritten without a
// delete. update and handleTouch check both before they call.
void ComicStrip::_startTransition() {
    size_t const panel = static_cast<size_t>(mShownCount - 1);
    int const id = mTransitions[panel];
    TransitionLoaderRequest request = {static_cast<unsigned int>(id), nullptr};
    // A negative id is not looked up; the request keeps its null transition and the strip cuts.
    if (id >= 0) {
        TransitionLoader::transitionFromNameDefault(&request);
    }
    if (!request.transition) {
        Logger::printf(kTag, 4, "ComicStrip: panel %d names no transition (%d); cutting to the next panel\n",
                       mShownCount - 1, id);
        advancePanel();
        return;
    }
    mTransition = request.transition;
    mTransition->setup(mTransitionLengths[panel]);
}

// ---------------------------------------------------------------------------------------
// Frames

bool ComicStrip::update(float dt) {
    if (mShownCount < 1) {
        // Nothing has been shown yet; a strip without panels has nothing to show.
        return mPanelCount == 0;
    }
    mPanelTimer += dt;
    mCamera->update(dt);
    mCameraController->update(dt);

    // Without the transition test a panel whose camera is done would start another transition on
    // each update.
    if (_controllerFinished() && !mTransition) {
        if (mTransitions[static_cast<size_t>(mShownCount - 1)] != -1) {
            _startTransition();
        } else {
            advancePanel();
        }
    }

    // Also reached in the update that created the transition, so its first step comes at once.
    if (mTransition) {
        unsigned int const phase = mTransition->update(dt);
        if (phase == Transition::Phase_Covered) {
            advancePanel();
        } else if (phase == Transition::Phase_Finished) {
            delete mTransition;
            mTransition = nullptr;
        }
    }

    // Worked out afresh, because the steps above may have moved on to another panel.
    size_t const panel = static_cast<size_t>(mShownCount - 1);
    // At most one sound per update, in list order: with delays 2.0 and 0.5 the second sound waits
    // for the first and plays one update after it.
    if (mSoundCursor < mSoundCounts[panel]) {
        size_t const sound = static_cast<size_t>(mSoundOffset + mSoundCursor);
        if (mPanelTimer >= mSoundDelays[sound]) {
            SoundManager::getInstancePtr()->playSoundFromGroup(mSoundGroups[sound], 1.0f, 1.0f);
            ++mSoundCursor;
        }
    }

    if (mCameraShakes[panel] != 0 && mPanelTimer >= mCameraShakeDelays[panel]) {
        if (mCameraShakes[panel] == 1 || mCameraShakes[panel] == 2) {
            mCamera->halfShake(1.5f, 4.0f, 0.5f);
        }
        // Cleared whether or not a shake ran, so the check passes once per panel; nonzero values
        // other than 1 and 2 are dropped.
        mCameraShakes[panel] = 0;
    }

    return _controllerFinished() && mShownCount >= mPanelCount;
}

bool ComicStrip::handleTouch() {
    if (mTransition) {
        return false;
    }
    // With the camera already at rest a tap cuts to the next panel without its transition. The
    // same branch shows the first panel and keeps index -1 out of the code below.
    if (_controllerFinished() || mShownCount < 1) {
        return advancePanel();
    }
    if (mTransitions[static_cast<size_t>(mShownCount - 1)] != -1) {
        _startTransition();
    } else {
        advancePanel();
    }
    return true;
}

void ComicStrip::draw(SpriteBatch& batch) {
    mCamera->updateViewport();
    // The current panel and the two to its right: with one panel shown these are 0, 1 and 2.
    // Before the first panel the loop starts at -1, which is skipped.
    for (int panel = mShownCount - 1; panel <= mShownCount + 1; ++panel) {
        if (panel < 0 || panel >= mPanelCount) {
            continue;
        }
        size_t const i = static_cast<size_t>(panel);
        // The negative height shows the picture upright under the camera's y-up projection.
        batch.drawQuad(1, mTextures[i], Vector2(mCentres[i].x, -mCentres[i].y), 0.0f,
                       Vector2(mSizes[i].x, -mSizes[i].y), Color::White, VCBM_MODULATE);
    }
    if (mTransition) {
        // The panels are flushed while the strip's viewport still applies. The batch is started
        // again because the caller flushes it after this call.
        batch.flush();
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mCamera->restoreViewport();
        mTransition->draw();
    }
}

} // namespace Vostrel
