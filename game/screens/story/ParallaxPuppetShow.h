// A puppet show: a cutscene of flat pieces (sprites, skeleton actors and camera quads that
// show what another camera sees) set at depths in front of scene cameras, moved by timed
// camera moves, choreographed animations and cues, with transitions laid over it and a
// soundtrack that starts and stops with it.
//
// The show is read from a puppet-show file (root "PuppetShow"), one child of the root per
// loader step so that a long show does not stall a frame. Sections: "Scene" (Camera,
// CameraCurves, RenderBuffer, Duration), "Elements" (Element), "CameraMoves" (CameraMove),
// "Transitions" (Transition), "Choreography" (ElementAnimation), "AnimationCues",
// "ColorCues" and "VisibilityCues" (Cue). The reader is bounded: a file of at most
// kMaxFileBytes, at most kMaxEntries children per section and entries per table, numbers
// that are not finite or lie beyond kMaxMagnitude read as their default, and an element or
// entry without one of its required attributes is skipped; each is logged with the file
// and line.
//
// The owner calls init once, start when its screen is entered, update every frame (false
// once the show is loaded and no longer playing) and draw. Main thread only.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/graphics/SpriteBatch.h"

#include <libxml/tree.h>

#include <map>
#include <string>

namespace Vostrel {
class AnimationManager;
class DrawableNode;
class RenderTexture2D;
class SkeletonActor;
class SoundEffectInstance;
class Transition;
} // namespace Vostrel

namespace Tumbel {

class ParallaxPuppetShow {
public:
    static constexpr unsigned int kMaxFileBytes = 1024u * 1024u;
    static constexpr int kMaxEntries = 4096;
    static constexpr float kMaxMagnitude = 1.0e6f;
    static constexpr int kMaxRenderBufferSide = 2048;
    // The buffer a camera quad renders into when the context comes back without one.
    static constexpr int kDefaultRenderBufferSide = 512;

    enum ElementType { ET_SPRITE = 0, ET_SKELETON = 1, ET_CAMERA_QUAD = 2 };

    // A camera the show is seen through; the controller runs its timed moves, and camera
    // curves (an animation "CAMERA") drive its centre and view height.
    struct SceneCamera {
        SceneCamera() = default;
        SceneCamera(SceneCamera const&) = delete;
        SceneCamera& operator=(SceneCamera const&) = delete;
        ~SceneCamera();

        Vostrel::Camera mCamera;
        Vostrel::CameraController mController;
        Vostrel::AnimationManager* mAnimationManager = nullptr;
        float mAnimatedX = 0.0f;
        float mAnimatedY = 0.0f;
        float mAnimatedHeight = 100.0f;
    };

    // One piece of the show. Sprites are owned by the show; a skeleton element's drawable
    // is its actor's skeleton, owned by the actor, which the show owns.
    struct ShowElement {
        Vostrel::DrawableNode* mDrawable = nullptr;
        Vostrel::AnimationManager* mAnimationManager = nullptr;
        int mType = ET_SPRITE;
        float mDepth = 0.0f;
        int mLayerBias = 0;
        std::string mCameraName;
        // A camera quad's corners in world units: top left, top right, bottom left, bottom right.
        Vostrel::Vector2 mQuadPoints[4];
        Vostrel::SkeletonActor* mSkeletonActor = nullptr;
        bool mVisible = true;
    };

    struct CameraMove {
        std::string mCameraName;
        Vostrel::Vector2 mStartPosition;
        Vostrel::Vector2 mEndPosition;
        // -1 keeps the camera's current view size.
        float mStartHeight = -1.0f;
        float mEndHeight = -1.0f;
        float mDuration = 1.0f;
    };

    struct TransitionData {
        unsigned int mTransitionId = 1;
        float mDuration = 0.0f;
        Vostrel::PropertyList mProperties;
    };

    struct AnimationCue {
        std::string mElementName;
        std::string mAnimationName;
    };
    struct ColorCue {
        std::string mElementName;
        Vostrel::Color mColor;
    };
    struct VisibilityCue {
        std::string mElementName;
        bool mVisible = true;
    };

    typedef std::map<std::string, SceneCamera> SceneCameras;
    typedef std::multimap<std::string, ShowElement> Elements;

    ParallaxPuppetShow();
    ~ParallaxPuppetShow();
    ParallaxPuppetShow(ParallaxPuppetShow const&) = delete;
    ParallaxPuppetShow& operator=(ParallaxPuppetShow const&) = delete;

    // ---- life cycle (the owner's calls)
    // Reads the file (exact name) and runs the first loader step.
    void init(std::string const& path);
    // Plays from time 0 (the camera curves and the soundtrack too); before loading has
    // completed it only asks for the start, which completion then makes.
    void start();
    // The soundtrack only; the show clock runs on while the owner updates.
    void pause();
    void resume();
    // One loader step while loading (true); then the show's step: true while playing,
    // false once it is loaded and not playing (ended, or never started).
    bool update(float dt);
    // The show through the main camera, camera quads included; nothing until loaded.
    void draw();
    // A new render buffer of the old one's texture size (512 by 512 without one).
    void recreateGraphicsContext();
    void setSoundtrack(Vostrel::SharedPtr<Vostrel::SoundEffectInstance> soundtrack);

    // ---- state
    bool isLoaded() const { return mLoaded; }
    // The file could not be read, was too large, or is no puppet-show document: the show
    // will never load.
    bool hasLoadFailed() const { return mLoadFailed; }
    bool isPlaying() const { return mPlaying; }
    bool isStartPending() const { return mStartPending; }
    float getShowTime() const { return mShowTime; }
    float getDuration() const { return mDuration; }
    int getPendingLoads() const { return mPendingLoads; }
    SceneCameras const& getSceneCameras() const { return mSceneCameras; }
    SceneCamera* getMainCamera() const { return mMainCamera; }
    Elements const& getElements() const { return mElements; }
    // The first element of that name in file order, or null.
    ShowElement* findElement(std::string const& name);
    std::multimap<float, CameraMove> const& getCameraMoves() const { return mCameraMoves; }
    std::multimap<float, TransitionData> const& getTransitions() const { return mTransitions; }
    std::multimap<float, AnimationCue> const& getAnimationCues() const { return mAnimationCues; }
    std::multimap<float, ColorCue> const& getColorCues() const { return mColorCues; }
    std::multimap<float, VisibilityCue> const& getVisibilityCues() const { return mVisibilityCues; }
    Vostrel::Transition* getTransition() const { return mTransition; }
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> const& getRenderBuffer() const { return mRenderBuffer; }
    Vostrel::SpriteBatch& getSpriteBatch() { return mSpriteBatch; }

    // ---- internal steps, public for the loaders' callbacks and the tests
    void _loadFromXml(std::string const& path);
    // The file manager's answer (a ReadFileCallbackParameters): parses the buffer (which
    // it deletes) and runs the first loader step.
    void _gotXmlFile(void* data);
    // Handles the current child of the root and moves to the next one; the last one ends
    // loading.
    void _parseNextNodeFromXml();
    // "skeleton" 1, "camera_quad" 2, any other word 0 (letter case ignored).
    static int _stringToElementType(std::string const& text);
    // "wipe" 0, "fade" 1, "block" 2, any other word 1 (letter case ignored).
    static unsigned int _stringToTransitionType(std::string const& text);
    // A render texture (rgba4444, its texture a power of two each way) replaces the buffer;
    // sides outside 1..kMaxRenderBufferSide are brought inside (logged).
    void _setupRenderBuffer(int width, int height);
    // A skeleton loaded later: the first element named after its node takes it.
    void _skeletonLoaded(void* data);
    // Completion: layers from depths, the loaded flag, a pending start.
    void _doneLoading();
    void _fireCameraMoves(float t0, float t1);
    void _fireTransitions(float t0, float t1);
    void _fireAnimationCues(float t0, float t1);
    void _fireColorCues(float t0, float t1);
    void _fireVisibilityCues(float t0, float t1);
    // The whole show through the camera; camera quads only when allowed (not inside one).
    void _draw(SceneCamera* camera, bool withCameraQuads);
    void _drawVirtualCamera(ShowElement* element);
    // The viewport and texture coordinates a camera quad uses for a buffer of texture size
    // (width, height) and a viewing camera of the given view size; false for a view
    // without height or width (the quad then draws nothing).
    static bool _virtualCameraViewport(Vostrel::Vector2 const& bufferSize, Vostrel::Vector2 const& viewSize,
                                       int& viewportWidth, int& viewportHeight, Vostrel::Vector2 uvs[4]);
    void _clearScene();

private:
    class Reader;
    friend class Reader;

    void _startPlaying();
    // One child of a section each.
    void _readSceneEntry(xmlNodePtr node, Reader& reader);
    void _readCamera(xmlNodePtr node, Reader& reader);
    void _readCameraCurves(xmlNodePtr node, Reader& reader);
    void _readRenderBuffer(xmlNodePtr node, Reader& reader);
    void _readElement(xmlNodePtr node, Reader& reader);
    void _readCameraMove(xmlNodePtr node, Reader& reader);
    void _readTransition(xmlNodePtr node, Reader& reader);
    void _readElementAnimation(xmlNodePtr node, Reader& reader);
    void _readAnimationCue(xmlNodePtr node, Reader& reader);
    void _readColorCue(xmlNodePtr node, Reader& reader);
    void _readVisibilityCue(xmlNodePtr node, Reader& reader);
    void _releaseDocument();

    bool mLoaded;
    bool mStartPending;
    float mShowTime;
    bool mPlaying;
    SceneCameras mSceneCameras;
    SceneCamera* mMainCamera;
    Vostrel::SpriteBatch mSpriteBatch;
    Elements mElements;
    std::multimap<float, CameraMove> mCameraMoves;
    std::multimap<float, TransitionData> mTransitions;
    std::multimap<float, AnimationCue> mAnimationCues;
    std::multimap<float, ColorCue> mColorCues;
    std::multimap<float, VisibilityCue> mVisibilityCues;
    Vostrel::Transition* mTransition;
    float mDuration;
    xmlDocPtr mXmlDocument;
    xmlNodePtr mCurrentNode;
    int mPendingLoads;
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mSoundtrack;
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> mRenderBuffer;
    // For the log lines of the reader.
    std::string mPath;
    bool mLoadFailed;
    // Root children handled so far (a file of countless tiny children ends early).
    int mStepsTaken;
};

} // namespace Tumbel
