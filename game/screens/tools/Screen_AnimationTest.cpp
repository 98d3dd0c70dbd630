/*
 * Shows one skeleton actor among the widgets of a layout and turns button events into animation
 * steps, pauses and actor changes. The enter method builds and places the actor before it loads
 * the layout, because the load callback starts the first animation on that actor. Afterwards
 * update steps the actor and the widgets, draw puts the actor between the widget layers, and
 * handleEvent leads to _playAnimation or _reloadCurrentActor. Camera properties have to arrive
 * through loadPropertyList before enter to count in the first placement. The exit method frees the
 * actor while the camera lives on until destruction, so later steps test the actor for null.
 */
#include "game/screens/tools/Screen_AnimationTest.h"

#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/tools/ToolWidgets.h"
#include "game/settings/TumbelConstants.h"

#include <string>

namespace Tumbel {

namespace {

char const* const kTag = "Screen_AnimationTest";

// These numbers must match the ids in the layout: handleEvent switches on them and the widget
// manager looks widgets up by them.
enum WidgetIds {
    kNext = 0,
    kPrevious = 1,
    kBack = 2,
    kLoopToggle = 3,
    kCrossFadeToggle = 4,
    kNameLabel = 5,
    kReplay = 6,
    kPause = 7,
    kPreviousActor = 8,
    kNextActor = 9,
    kLinesLabel = 501,
    kFirstRigOnly = 502,
    kLastRigOnly = 505,
};

// The actor's world size (one unit drawn this large on the camera's scale).
Vostrel::Vector2 const kActorWorldScale(0.18f, 0.18f);
// Skeletons of the rig these widgets (502 to 505) belong to; others hide them.
char const* const kRigMark = "tobbs-skel";
// Where the first placement stands, as a fraction of the screen.
Vostrel::Vector2 const kAnchor(0.5f, 0.425f);
// Set on a reloaded skeleton; 9 is also the last widget layer that draw puts in the batch before
// the upper widgets.
int const kActorLayer = 9;
unsigned const kDrawFlags = Vostrel::SkeletonActor::DF_SKELETON | Vostrel::SkeletonActor::DF_PROPS |
                            Vostrel::SkeletonActor::DF_EMITTERS;

} // namespace

// Raise NUMBER_SKELETON_ACTORS together with a new pair: it bounds the stepping in handleEvent,
// and a count larger than the list would leave null file names at its end.
std::pair<char const*, char const*> const Screen_AnimationTest::SKELETON_ACTORS[NUMBER_SKELETON_ACTORS] = {
    {"/Tumbel/Skeletons/BRPVanBram01_Bramp_bind-P_1.skeleton", "/Tumbel/Animations/BRPVanBram01_BRPVanBram01.xml"},
};
char const* const Screen_AnimationTest::kLayoutPath = "/Tumbel/Data/SN_AnimationTest.xml";

// The actor stays null until enter makes it, while the camera exists from here on, so
// loadPropertyList can change it before enter.
Screen_AnimationTest::Screen_AnimationTest()
    : TQScreen(SCREEN_ANIMATION_TEST),
      mCamera(new Vostrel::Camera(Vostrel::Vector2(32.0f, 48.0f), Vostrel::Vector2(16.0f, 24.0f))),
      mCameraController(new Vostrel::CameraController()), mNameLabel(nullptr), mLoopToggle(nullptr),
      mCrossFadeToggle(nullptr), mActor(nullptr), mActorIndex(0) {}

Screen_AnimationTest::~Screen_AnimationTest() {
    delete mActor;
    delete mCamera;
    delete mCameraController;
}

// A missing key keeps the constructor's value. The width is the aspect ratio times the height: a
// ratio of 2/3 and a height of 48 give a width of 32, whatever width was passed.
void Screen_AnimationTest::loadPropertyList(Vostrel::PropertyList const& properties) {
    if (Vostrel::Property const* size = properties.getValueForKey("CameraSize")) {
        // Only the height counts; the width follows the screen.
        float const height = size->asVector2().y;
        mCamera->setSize(Vostrel::Vector2(Vostrel::ScreenCoord::getScreenAspectRatio() * height, height));
    }
    if (Vostrel::Property const* position = properties.getValueForKey("CameraPos")) {
        mCamera->setPosition(position->asVector2());
    }
    // Comes last, so the controller gets the camera with its final size and position, and it runs
    // even when neither property was given.
    mCameraController->initCamera(mCamera);
}

void Screen_AnimationTest::enter() {
    _makeActor();
    // This first placement takes its position offset and its scale from the camera;
    // _reloadCurrentActor uses a scale of 1 instead.
    mActor->init(_anchoredPosition(), std::string(), _cameraScale(), true);
    _prepareActor();
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup = kMusicGroup;
    _buildUI();
}

void Screen_AnimationTest::exit() {
    delete mActor;
    // Null makes update, draw and the buttons skip the actor, and keeps the destructor from
    // deleting it twice.
    mActor = nullptr;
}

// Frees the old actor first, so a pointer taken from getActor earlier is stale afterwards. The
// caller still has to run init and then _prepareActor on the new one.
void Screen_AnimationTest::_makeActor() {
    delete mActor;
    mActor = new Vostrel::SkeletonActor();
    std::pair<char const*, char const*> const& files = SKELETON_ACTORS[mActorIndex];
    mActor->loadSkeletonWithAnimationDescriptions("Actor" + std::to_string(mActorIndex), files.first, files.second);
}

// The offset's y is negated because world y grows upward and screen y downward, as _worldToScreen
// shows.
Vostrel::Vector2 Screen_AnimationTest::_anchoredPosition() const {
    Vostrel::Vector2 const offset = mCamera->worldSizeToScreenSize(
        Vostrel::Vector2(TumbelConstants::GRUBEL_OFFSET.x, -TumbelConstants::GRUBEL_OFFSET.y));
    return Vostrel::ScreenCoord(kAnchor.x, kAnchor.y).toScreen() + offset;
}

Vostrel::Vector2 Screen_AnimationTest::_cameraScale() const {
    return mCamera->worldSizeToScreenSize(kActorWorldScale);
}

// Needed again after each _makeActor, since the cursor, the props and the callback are set on the
// actor object that was just replaced.
void Screen_AnimationTest::_prepareActor() {
    mActor->setViewerCursor(-1);
    mActor->clearAllProps(false);
    mActor->registerEventCallback(this, Vostrel::CreateMemberCallbackPtr(*this, &Screen_AnimationTest::_eventCallback));
}

// The skeleton's file name decides the placement: with the rig mark in it the actor stands at the
// anchored position, without it in the middle of the screen with widgets 502 to 505 hidden. The
// one listed skeleton has no mark and takes the second way.
void Screen_AnimationTest::_reloadCurrentActor() {
    _makeActor();
    std::string const skeleton = SKELETON_ACTORS[mActorIndex].first;
    if (skeleton.find(kRigMark) != std::string::npos) {
        mActor->init(_anchoredPosition(), std::string(), Vostrel::Vector2(1.0f, 1.0f), true);
    } else {
        for (int id = kFirstRigOnly; id <= kLastRigOnly; ++id) {
            if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
                widget->setVisible(false);
            }
        }
        mActor->init(Vostrel::ScreenCoord(0.5f, 0.5f).toScreen(), std::string(), Vostrel::Vector2(1.0f, 1.0f), true);
    }
    _prepareActor();
    if (Vostrel::Skeleton* skeleton = mActor->getSkeleton()) {
        skeleton->setLayer(kActorLayer);
    }
}

void Screen_AnimationTest::_eventCallback(void*) {}

void Screen_AnimationTest::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_AnimationTest::_finishedLoadingWidgets));
}

// If the load fails, the label and toggle pointers stay null, which _playAnimation accepts.
void Screen_AnimationTest::_finishedLoadingWidgets(void* data) {
    if (!ToolWidgets::loaded(data)) {
        Vostrel::Logger::printf(kTag, 4, "Screen_AnimationTest - layout [%s] did not load\n", kLayoutPath);
        return;
    }
    mNameLabel = ToolWidgets::requireLabel(mWidgetManager, kNameLabel, kTag);
    mLoopToggle = ToolWidgets::requireToggle(mWidgetManager, kLoopToggle, kTag);
    mCrossFadeToggle = ToolWidgets::requireToggle(mWidgetManager, kCrossFadeToggle, kTag);
    // The label and toggles must be fetched before this call, which reads the modes from them and
    // writes the first animation's name.
    _playAnimation(kNext);
    if (Vostrel::Widget_Label* lines = ToolWidgets::requireLabel(mWidgetManager, kLinesLabel, kTag)) {
        lines->setTileAnimation(TumbelConstants::LINES_TILE_SPEED);
    }
}

// Reads both toggles at each call, and a missing one counts as off. Flipping a toggle has no case
// in handleEvent, so it takes effect with the next play.
void Screen_AnimationTest::_playAnimation(int button) {
    if (!mActor) {
        return;
    }
    Vostrel::AnimationPlaybackMode const mode =
        mLoopToggle && mLoopToggle->mState ? Vostrel::APM_LOOP : Vostrel::APM_ONCE;
    bool const crossFade = mCrossFadeToggle && mCrossFadeToggle->mState;
    // Replay returns early because the animation, and so the name on the label, stays the same.
    if (button == kReplay) {
        mActor->playCurrentAnimation(mode, crossFade);
        return;
    }
    std::string const name = mActor->playNextAnimation(button == kNext, mode, crossFade);
    Vostrel::Logger::printf(kTag, 2, "Screen_AnimationTest - playing [%s]\n", name.c_str());
    if (mNameLabel) {
        mNameLabel->setText(name);
    }
}

void Screen_AnimationTest::update(float dt, bool) {
    if (mActor) {
        mActor->update(dt);
    }
    mWidgetManager->update(dt);
}

void Screen_AnimationTest::draw(int layer) {
    if (layer == 0) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setPixelProjection();
    // The actor draws (and flushes) at once: the background lines of layer 0 go first.
    mWidgetManager->drawLayerRange(mSpriteBatch, -1, 0);
    if (mActor) {
        mActor->draw(&mSpriteBatch, kDrawFlags);
    }
    // Layers 1 to 9 go over the actor; those from 10 up follow in a batch of their own after the
    // flush, so they cover everything before them.
    mWidgetManager->drawLayerRange(mSpriteBatch, 1, 9);
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, 10, -1);
    mSpriteBatch.flush();
}

void Screen_AnimationTest::backKeyPressed() {
    // The back button and the back key both end here, and the flag lets just the first of them ask
    // for the main menu.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goMainMenu(false);
}

void Screen_AnimationTest::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const&, Vostrel::Widget*) {
    switch (widgetId) {
    case kNext:
    case kPrevious:
    case kReplay:
        _playAnimation(widgetId);
        return;
    case kPause:
        if (mActor && mActor->getSkeleton()) {
            Vostrel::SkeletonAnimationManager& animations = mActor->getSkeleton()->getAnimationManager();
            if (animations.isCurrentAnimationPlaying()) {
                animations.pauseCurrentAnimation();
            } else {
                animations.playCurrentAnimation();
            }
        }
        return;
    case kPreviousActor:
        // The index is unsigned, so it is tested before the decrement; 0 would wrap to a huge
        // number. At either end of the list the index stays and the same actor is loaded afresh.
        if (mActorIndex > 0) {
            --mActorIndex;
        }
        _reloadCurrentActor();
        return;
    case kNextActor:
        if (mActorIndex + 1 < NUMBER_SKELETON_ACTORS) {
            ++mActorIndex;
        }
        _reloadCurrentActor();
        return;
    case kBack:
        backKeyPressed();
        return;
    default:
        return;
    }
}

// Measures from the camera's left and top edges and flips y. With size (32, 48), position (16, 24)
// and a 320 by 480 screen, the point (8, 36) gives x = 8 / 32 * 320 = 80 and y = 12 / 48 * 480 =
// 120. Neither camera dimension may be 0.
Vostrel::Vector2 Screen_AnimationTest::_worldToScreen(Vostrel::Vector2 p) const {
    Vostrel::Vector2 const c = mCamera->getPosition();
    Vostrel::Vector2 const size = mCamera->getSize();
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vostrel::Vector2((p.x - (c.x - size.x / 2)) / size.x * screen.x,
                            -(p.y - (c.y + size.y / 2)) / size.y * screen.y);
}

// The inverse of _worldToScreen: with the same numbers (80, 120) leads back to (8, 36). Here the
// screen resolution is the divisor and must not be 0.
Vostrel::Vector2 Screen_AnimationTest::_screenToWorld(Vostrel::Vector2 s) const {
    Vostrel::Vector2 const c = mCamera->getPosition();
    Vostrel::Vector2 const size = mCamera->getSize();
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vostrel::Vector2(c.x - size.x / 2 + s.x / screen.x * size.x, c.y + size.y / 2 - s.y / screen.y * size.y);
}

} // namespace Tumbel
