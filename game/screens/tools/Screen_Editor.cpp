// The level editor's life cycle: entering with a level, the free view and its gestures,
// the shelved button panel, drawing, messages and the back key.
#include "game/screens/tools/Screen_Editor.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenProjection.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Screen_Editor";
char const* const kLayout = "/Tumbel/Data/SN_Editor.xml";
char const* const kBackground = "/Tumbel/Textures/bg.png";
char const* const kTarget = "/Tumbel/Textures/editor_target.webp";
char const* const kLine = "/Tumbel/Textures/editor_line.webp";
char const* const kSnapOn = "/Tumbel/Textures/editor_snap_on.webp";
char const* const kSnapOff = "/Tumbel/Textures/editor_snap_off.webp";
char const* const kDefaultLevel = "/Tumbel/Levels/test.png";
// Stands in when the CameraSize property is absent, not finite or without a positive height. Its
// width counts for little, since enter() works the width out again from the height.
Vector2 const kDefaultCameraSize(64.0f, 96.0f);

// Radians per 5 degrees, as the angle snap computes them.
float const kFiveDegrees = 0.0872664600610733f;

// False for NaN as well as for infinity in either coordinate. The gesture and rotation code asks
// this before it stores a position, because one bad value in the camera or an object would spoil
// each later calculation built on it.
bool finite(Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// f(t) of the shelf animation: 0 at or below 0, 1 at or above the duration.
float shelfFraction(float t) {
    // The shelf timer counts down, so over one animation this fraction runs from 1 to 0; with half
    // of the duration left it is 0.5.
    if (t <= 0.0f) {
        return 0.0f;
    }
    if (t >= Screen_Editor::SHELF_ANIMATE_DURATION) {
        return 1.0f;
    }
    return t / Screen_Editor::SHELF_ANIMATE_DURATION;
}

} // namespace

// The shelves start at index 1, so the layout must place its widgets with that shelf in view.
// mOnTop starts true, which lets draw() show the screen before the first update() has reported the
// real state.
Screen_Editor::Screen_Editor()
    : TQScreen(SCREEN_EDITOR), Vostrel::MessageReceiver(Vostrel::MC_All), mWorld(nullptr), mSequenceMode(0),
      mTrackAngle(0.0f), mSequenceIndex(0), mSequenceDone(false), mOnTop(true), mRotation(0.0f), mRotating(false),
      mLevelLoaded(false), mLevelLoadFailed(false), mNextObjectNumber(0), mShelfTimer(0.0f), mShelfIndex(1),
      mShelfStep(0.0f), mShelfDirection(1.0f), mSnap(false),
      mGroupColors{Vostrel::Color::Cyan, Vostrel::Color::Magenta, Vostrel::Color(188, 69, 238, 255),
                   Vostrel::Color(225, 155, 64, 255)},
      mHideWhenCovered(true) {
    // Two-finger gestures on the canvas need a second finger while one is down.
    mWidgetManager->mMultipleFingers = true;
}

Screen_Editor::~Screen_Editor() {
    // The world deletes the level objects; nothing here keeps pointers past it.
    mSelection.clear();
    mGroups.clear();
    mObjectData.clear();
    mPasteSources.clear();
    delete mWorld;
    mWorld = nullptr;
}

// ---- paths of the properties

bool Screen_Editor::isPlainLevelPath(std::string const& path) {
    // An embedded zero character is refused because C file functions stop reading there and would
    // open a shorter path than the one checked. The eight compared characters include the closing
    // slash: "/Tumbel/Levels/a.png" passes, "/Tumbel2/a.png" does not, and the relative
    // "Levels/a.png" passes.
    if (path.empty() || path.find('\0') != std::string::npos || Vostrel::StringHelper::climbsOut(path)) {
        return false;
    }
    // A rooted path is a content path; anything else lies below the working folder.
    return path[0] != '/' || path.compare(0, 8, "/Tumbel/") == 0;
}

// Accepts a single path component. Both kinds of slash are refused, but dots matter only when they
// are the whole name: ".." fails while "a..b" passes.
bool Screen_Editor::isPlainFolderName(std::string const& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Reads a listing made of "count" and the entries "0", "1" and so on, and keeps the last path
// component of each. "/Tumbel/Levels/a" gives "a"; an entry ending in a slash gives an empty name
// and is skipped. Order and duplicates are kept.
std::vector<std::string> Screen_Editor::listingNames(PropertyList const& listing) {
    std::vector<std::string> names;
    Vostrel::Property const* count = listing.getValueForKey("count");
    // Without a count the loop does not run and the result is empty. A count larger than the
    // number of entries does no harm, because the first missing key ends the loop.
    for (int i = 0; count && i < count->asInt(); ++i) {
        Vostrel::Property const* entry = listing.getValueForKey(std::to_string(i));
        if (!entry) {
            break;
        }
        std::string const text = entry->asString();
        size_t const slash = text.rfind('/');
        std::string const name = slash == std::string::npos ? text : text.substr(slash + 1);
        if (isPlainFolderName(name)) {
            names.push_back(name);
        } else {
            Logger::printf(kTag, 3, "Screen_Editor - listing entry [%s] is no plain name; skipped\n", text.c_str());
        }
    }
    return names;
}

// ---- entering

void Screen_Editor::loadPropertyList(PropertyList const& properties) {
    // Emptied first, so a second call replaces the folder chain instead of adding to it.
    mFolders.clear();
    int folderCount = 0;
    if (Vostrel::Property const* size = properties.getValueForKey("FolderSize")) {
        folderCount = std::max(0, size->asInt());
    }
    for (int i = 0; i < folderCount; ++i) {
        Vostrel::Property const* folder = properties.getValueForKey("Folder" + std::to_string(i));
        // A missing entry becomes an empty name, which isPlainFolderName() refuses, so a gap in
        // the numbering drops the chain just as a bad name does.
        std::string const name = folder ? folder->asString() : std::string();
        if (!isPlainFolderName(name)) {
            // The save's destination is built from these names: a chain with one that is
            // not a plain folder name is dropped whole.
            Logger::printf(kTag, 4, "Screen_Editor - folder %d [%s] is no plain folder name; no folders kept\n", i,
                           name.c_str());
            mFolders.clear();
            break;
        }
        mFolders.push_back(name);
    }
    mCameraSize = properties.keyExists("CameraSize") ? properties["CameraSize"].asVector2() : kDefaultCameraSize;
    // The height alone is tested for being positive, because enter() derives the width from it.
    if (!finite(mCameraSize) || mCameraSize.y <= 0.0f) {
        mCameraSize = kDefaultCameraSize;
    }
    mCameraPos = properties.keyExists("CameraPos") ? properties["CameraPos"].asVector2() : Vector2(0.0f, 0.0f);

    mMetaFilePath.clear();
    if (properties.keyExists("MetaFile")) {
        std::string const meta = properties["MetaFile"].asString();
        // An empty or one-character value means that no meta file is named. It passes unchecked
        // because _loadLevel() uses the path only when it is longer than one character; the two
        // limits must stay in step.
        if (meta.size() <= 1 || isPlainLevelPath(meta)) {
            mMetaFilePath = meta;
        } else {
            Logger::printf(kTag, 4, "Screen_Editor - meta file [%s] refused; the level's own file is read\n",
                           meta.c_str());
        }
    }
    // Set before the property is looked at, so that an absent or refused "Level" still leaves
    // something to open.
    mLevelPath = GameSettings::ContentBasePath + kDefaultLevel;
    if (properties.keyExists("Level")) {
        std::string const level = properties["Level"].asString();
        if (isPlainLevelPath(level)) {
            mLevelPath = level;
        } else {
            Logger::printf(kTag, 4, "Screen_Editor - level [%s] refused; opening [%s]\n", level.c_str(),
                           mLevelPath.c_str());
        }
    }
    _loadLevel(mLevelPath, mMetaFilePath);
}

void Screen_Editor::_loadLevel(std::string const& imagePath, std::string const& metaFilePath) {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // Measures the screen width in units of a 120th of its height, rounded to the nearest whole
    // number. 1280 x 720 gives 1280 / 6 = 213.3, so 213; 640 x 960 gives 80, which the minimum
    // below raises to 90. A height of zero also ends at 90.
    int const n = screen.y > 0.0f ? static_cast<int>(screen.x / (screen.y / 120.0f) + 0.5f) : 0;
    // The level objects go with the old world, so pointers into it must not be used after this
    // line. On the first load the pointer is null and the delete does nothing.
    delete mWorld;
    mWorld = new World(0.8f, std::max(n, 90));
    // Set before loadLevel() is called, so the flag already holds while the level is being read.
    mWorld->mEditorMode = true;
    mWorld->setupLevelTextures();
    // The load reports back through this callback, which is bound to this screen. Until
    // mLevelLoaded is set, draw() shows nothing.
    Vostrel::SharedPtr<Vostrel::Callback> done = Vostrel::CreateMemberCallbackPtr(*this, &Screen_Editor::_loadLevelPart2);
    if (metaFilePath.size() > 1) {
        mWorld->loadLevel(imagePath, metaFilePath, done);
    } else {
        mWorld->loadLevel(imagePath, done);
    }
}

void Screen_Editor::enter() {
    mCameraPos = Vector2(0.0f, 0.0f);
    // Fits the width to the screen and keeps the height: a height of 96 on a screen with an aspect
    // ratio of 0.5 gives a width of 48. _zoomView() keeps the same ratio afterwards.
    mCameraSize.x = Vostrel::ScreenCoord::getScreenAspectRatio() * mCameraSize.y;
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    mBackgroundTexture = textures->getTexture(kBackground);
    mTargetTexture = textures->getTexture(kTarget);
    mLineTexture = textures->getTexture(kLine);
    _buildUI();
}

void Screen_Editor::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Editor::_finishedLoadingWidgets));
}

// The argument points to the loader's status code. A null pointer counts as a failure too, and
// then the shelf distance stays 0 and no button state is touched.
void Screen_Editor::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_Editor - the layout [%s] did not load\n", kLayout);
        return;
    }
    Vostrel::Widget* first = _widget(kPaletteButton);
    Vostrel::Widget* second = _widget(kLinkButton);
    // The height difference between these two buttons is taken as the distance of one shelf. If
    // either is missing the step stays 0: the shelf index still changes, but the widgets do not
    // move.
    if (first && second) {
        mShelfStep = first->getWorldPosition2D().y - second->getWorldPosition2D().y;
    }
    // These buttons act on selected objects, so they start disabled. The refresh calls come
    // afterwards and therefore have the last word on the button states.
    for (int id : {kDeleteButton, kToFrontButton, kToBackButton, kHideButton}) {
        _enableWidget(id, false);
    }
    _refreshSelectionButtons();
    _refreshSelectionLabel();
}

// Callers must expect null for an id that the layout does not contain, and they test for it.
Vostrel::Widget* Screen_Editor::_widget(int id) const {
    return mWidgetManager->getWidget(id);
}

void Screen_Editor::_enableWidget(int id, bool enabled) {
    if (Vostrel::Widget* widget = _widget(id)) {
        widget->setEnabled(enabled);
    }
}

// ---- frame

void Screen_Editor::beingStacked() {
    TQScreen::beingStacked();
    mOnTop = false;
}

void Screen_Editor::regainedTop() {
    mOnTop = true;
}

void Screen_Editor::update(float dt, bool isTop) {
    // A finished sequence ends once its index stands on the last position. With three positions,
    // index 1 gives 2 >= 3 and goes on, while index 2 gives 3 >= 3 and ends. An empty list ends at
    // index 0.
    if (mSequenceDone && size_t(static_cast<unsigned>(mSequenceIndex)) + 1 >= mSequencePositions.size()) {
        _endSequence();
    }
    mOnTop = isTop;
    if (isTop) {
        mWidgetManager->update(dt);
    }
    // Runs whether or not the editor is on top, so a shelf change that was under way when another
    // screen opened still comes to its end.
    _updateShelves(dt);
    // While the shape editor covers the editor in path mode, the view follows the shape
    // editor's; that screen hands its view over itself when it is built.
}

// Going back to SEQUENCE_NONE is what gives the canvas and the wheel rotation back to the user;
// both ignore input in the other modes.
void Screen_Editor::_endSequence() {
    mSequenceDone = false;
    mSequenceMode = SEQUENCE_NONE;
}

void Screen_Editor::_updateShelves(float dt) {
    if (mShelfTimer <= 0.0f) {
        return;
    }
    float const before = shelfFraction(mShelfTimer);
    // The timer equals the full duration only before its first step, so this marks the frame on
    // which an arrow that fades in has to become visible.
    bool const firstFrame = mShelfTimer >= SHELF_ANIMATE_DURATION;
    // Stopping at exactly 0 matters: _changeShelf() accepts a new step only when the timer equals
    // 0.
    mShelfTimer = mShelfTimer - dt > 0.0f ? mShelfTimer - dt : 0.0f;
    float const now = shelfFraction(mShelfTimer);
    // Moves by the share of the animation that passed in this frame. The shares add up to 1
    // whatever the frame rate: fractions 1, 0.5 and 0 give two moves of half a step, and a single
    // long frame gives one whole step.
    Vector2 const offset(0.0f, mShelfStep * (before - now) * mShelfDirection);
    // The shelved widgets must have consecutive ids. An id without a widget is passed over, and a
    // widget outside the range stays where it is.
    for (int id = kFirstShelvedWidget; id <= kLastShelvedWidget; ++id) {
        if (Vostrel::Widget* widget = _widget(id)) {
            widget->applyPositionOffset2D(offset);
        }
    }

    // The arrow that reaches the end of the shelves fades out; the one leaving it fades in.
    int arrow = -1;
    bool fadeOut = false;
    // mShelfIndex already holds the shelf being moved to. Index 1 with a positive direction
    // therefore means that shelf 0 was just left, and its arrow returns. The direction test keeps
    // a move arriving at 1 from the other side from fading that arrow again. A move that touches
    // neither end picks no arrow.
    if (mShelfIndex == 0) {
        arrow = kPreviousShelfButton;
        fadeOut = true;
    } else if (mShelfIndex == 1 && mShelfDirection > 0.0f) {
        arrow = kPreviousShelfButton;
    } else if (mShelfIndex == NUM_SHELVES - 1) {
        arrow = kNextShelfButton;
        fadeOut = true;
    } else if (mShelfIndex == NUM_SHELVES - 2 && mShelfDirection < 0.0f) {
        arrow = kNextShelfButton;
    }
    auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(_widget(arrow));
    if (!button) {
        return;
    }
    // Zero in the colour channels as well as in alpha: draw() blends with GL_ONE as the source
    // factor, which adds the colour without scaling it by alpha.
    Vostrel::Color const clear(0, 0, 0, 0);
    Vostrel::Color const a = fadeOut ? clear : Vostrel::Color::White;
    Vostrel::Color const b = fadeOut ? Vostrel::Color::White : clear;
    // The fraction falls from 1 to 0, so the blend starts at b and ends at a. That is why a holds
    // the final colour: clear for a fade-out, white for a fade-in.
    Vostrel::Color const c = a.lerp(b, now);
    button->mNormalTint = c;
    button->mTextColor = c;
    // A fading-out button is hidden only after its last step, or the fade would not be seen. A
    // fading-in one is shown on the first frame, already with its new tint.
    if (fadeOut && mShelfTimer <= 0.0f) {
        button->setVisible(false);
    } else if (!fadeOut && firstFrame) {
        button->setVisible(true);
    }
}

void Screen_Editor::_changeShelf(int step) {
    // A press during the animation is dropped, not queued. Changing the direction halfway would
    // leave the widgets between two shelves for good, since they are moved by offsets and not to
    // fixed places.
    if (mShelfTimer != 0.0f) {
        return;
    }
    // Steps beyond either end are ignored; the shelves do not wrap around.
    int const next = mShelfIndex + step;
    if (next < 0 || next >= NUM_SHELVES) {
        return;
    }
    mShelfIndex = next;
    mShelfDirection = step > 0 ? 1.0f : -1.0f;
    mShelfTimer = SHELF_ANIMATE_DURATION;
}

// ---- view

Vector2 Screen_Editor::_screenToWorld(Vector2 const& s, Vector2 const& cameraPos, Vector2 const& cameraSize,
                                      Vector2 const& resolution) {
    // Screen y grows downward and world y upward, hence the minus sign. With the camera at the
    // origin, a view of 64 x 96 and a screen of 640 x 960, pixel (0, 0) is world (-32, 48) and
    // pixel (320, 480) is (0, 0). A resolution of zero gives a result that is not finite.
    return Vector2(cameraPos.x - cameraSize.x / 2.0f + s.x / resolution.x * cameraSize.x,
                   cameraPos.y + cameraSize.y / 2.0f - s.y / resolution.y * cameraSize.y);
}

Vector2 Screen_Editor::_worldToScreen(Vector2 const& w, Vector2 const& cameraPos, Vector2 const& cameraSize,
                                      Vector2 const& resolution) {
    // The inverse of _screenToWorld() for the same view. With that 64 x 96 view on 640 x 960
    // pixels, world (16, 24) lands on pixel (480, 240). The camera size must not be zero.
    return Vector2((w.x - (cameraPos.x - cameraSize.x / 2.0f)) / cameraSize.x * resolution.x,
                   -(w.y - (cameraPos.y + cameraSize.y / 2.0f)) / cameraSize.y * resolution.y);
}

Vector2 Screen_Editor::_screenToWorld(Vector2 const& screen) const {
    return _screenToWorld(screen, mCameraPos, mCameraSize, Vostrel::ScreenCoord::getScreenResolution());
}

Vector2 Screen_Editor::_worldToScreen(Vector2 const& world) const {
    return _worldToScreen(world, mCameraPos, mCameraSize, Vostrel::ScreenCoord::getScreenResolution());
}

float Screen_Editor::_snapAngle(float angle) {
    float const x = angle * kDegreesPerRadian / 5.0f;
    // The cast cuts toward zero, so the half that is added must carry the sign of x to round both
    // ways alike. 0.2 radians is 11.5 degrees, x is 2.29 and n is 2, giving 10 degrees; -13.2
    // degrees gives -2.64, then -3, giving -15.
    int const n = static_cast<int>(x + static_cast<float>(Vostrel::signf(x)) * 0.5f);
    return static_cast<float>(n) * kFiveDegrees;
}

Vector2 Screen_Editor::_snapPosition(Vector2 const& v) const {
    if (!mSnap || !mWorld) {
        return v;
    }
    // Positions snap to half a material cell, on each axis separately. With a cell of 1 the grid
    // is 0.5, so 1.3 becomes 2.6 grid steps, rounds to 3 and ends at 1.5.
    Vector2 const h = mWorld->getMaterialCellSize() * 0.5f;
    auto snap = [](float value, float half) {
        // An axis without a usable grid size keeps its value; dividing by zero would otherwise
        // feed the integer cast a number it cannot hold.
        if (half == 0.0f || !std::isfinite(half)) {
            return value;
        }
        float const q = value / half;
        int const n = static_cast<int>(q + static_cast<float>(Vostrel::signf(q)) * 0.5f);
        return static_cast<float>(n) * half;
    };
    return Vector2(snap(v.x, std::abs(h.x)), snap(v.y, std::abs(h.y)));
}

void Screen_Editor::_clipCameraToWorld() {
    if (!mWorld) {
        return;
    }
    Vostrel::AABB const& world = mWorld->mWorldBounds;
    // Only the middle half of the view is held inside the world, so the outer quarter on each side
    // may show what lies beyond the edge.
    Vector2 const quarter = mCameraSize * 0.25f;
    Vector2 const low = mCameraPos - quarter;
    Vector2 const high = mCameraPos + quarter;
    // Each call takes back a tenth of the overshoot, so repeated calls pull the view in gently. An
    // overshoot of 26 moves the camera by 2.6 and leaves 23.4. Both sides are measured before
    // either correction, so a view too wide for the world drifts toward the world's centre.
    if (low.x < world.mMin.x) {
        mCameraPos.x += 0.1f * (world.mMin.x - low.x);
    }
    if (high.x > world.mMax.x) {
        mCameraPos.x -= 0.1f * (high.x - world.mMax.x);
    }
    if (low.y < world.mMin.y) {
        mCameraPos.y += 0.1f * (world.mMin.y - low.y);
    }
    if (high.y > world.mMax.y) {
        mCameraPos.y -= 0.1f * (high.y - world.mMax.y);
    }
}

void Screen_Editor::_zoomView(float zoom) {
    // The zoom is relative to the present width: 0.1 widens a view of 64 to 70.4, and -0.1 narrows
    // it to 57.6. At -1 or below no width would remain.
    float const width = mCameraSize.x * (1.0f + zoom);
    float const aspect = Vostrel::ScreenCoord::getScreenAspectRatio();
    // Written as negated comparisons so that NaN is refused too. The old view stays as it was.
    if (!(width > 0.0f) || !std::isfinite(width) || !(aspect > 0.0f)) {
        Logger::printf(kTag, 3, "Screen_Editor - a zoom of %f would leave no view; ignored\n", zoom);
        return;
    }
    mCameraSize = Vector2(width, width / aspect);
}

// ---- input

void Screen_Editor::touchDown(int finger, Vector2 position) {
    TQScreen::touchDown(finger, position);
}

void Screen_Editor::touchMoved(int finger, Vector2 position, Vector2 previousPosition) {
    TQScreen::touchMoved(finger, position, previousPosition);
}

void Screen_Editor::touchUp(int finger, Vector2 position) {
    TQScreen::touchUp(finger, position);
}

void Screen_Editor::scrollWheelUp() {
    // With nothing selected the wheel zooms, otherwise it turns the selection. The zoom goes out
    // as a broadcast and reaches the view through messageRx(), so a zoom sent from elsewhere takes
    // the same path.
    if (mSelection.empty()) {
        PropertyList zoom;
        zoom.setValueForKey("zoom", Vostrel::Property(-kWheelZoom));
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(
            Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_SetEditorZoom, zoom));
    } else {
        _turnSelectionByWheel(kWheelTurnDegrees);
    }
}

void Screen_Editor::scrollWheelDown() {
    if (mSelection.empty()) {
        PropertyList zoom;
        zoom.setValueForKey("zoom", Vostrel::Property(kWheelZoom));
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(
            Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_SetEditorZoom, zoom));
    } else {
        _turnSelectionByWheel(-kWheelTurnDegrees);
    }
}

void Screen_Editor::_turnSelectionByWheel(float degrees) {
    // While a sequence mode is active the wheel leaves the selected objects alone, as
    // _handleCanvas() does with touches.
    if (mSequenceMode != SEQUENCE_NONE) {
        return;
    }
    // Each step turns from where the selection stands now.
    _updateSelectionOriginalValues();
    _applyRotation(degrees / kDegreesPerRadian);
    // A finger resting on the canvas takes its hold again from the turned places, as after a
    // two-finger turn; else its next drag would put them back.
    mRotating = true;
}

// The angle counts from the stored start values, not from where the objects stand now, so calling
// this twice with the same angle gives the same result. The start values must be taken before the
// first call.
void Screen_Editor::_applyRotation(float r) {
    if (!std::isfinite(r) || mSelection.empty()) {
        return;
    }
    // A single object turns in place and the snap applies to its final angle: from 12 degrees, a
    // turn of 5 gives 17 and snaps to 15.
    if (mSelection.size() == 1) {
        auto const& entry = *mSelection.begin();
        float angle = entry.second.startAngle + r;
        if (mSnap) {
            angle = _snapAngle(angle);
        }
        if (std::isfinite(angle)) {
            entry.first->setAngleForce(angle);
        }
        return;
    }
    // For several objects the turn itself is snapped, which keeps their angles relative to each
    // other: objects at 12 and 40 degrees, turned by 7, both turn by 5 and end at 17 and 45.
    if (mSnap) {
        r = _snapAngle(r);
    }
    // The pivot is the mean of the start positions. Taking the current positions would let
    // rounding move it a little with each step of a gesture.
    Vector2 centre(0.0f, 0.0f);
    for (auto const& entry : mSelection) {
        centre += entry.second.startPosition;
    }
    centre = centre / static_cast<float>(mSelection.size());
    float const c = std::cos(r);
    float const s = std::sin(r);
    for (auto const& entry : mSelection) {
        Vector2 const arm = entry.second.startPosition - centre;
        // A positive angle turns counter-clockwise in the world: the arm (1, 0) turned by 90
        // degrees becomes (0, 1).
        Vector2 const turned(arm.x * c - arm.y * s, arm.x * s + arm.y * c);
        float const angle = entry.second.startAngle + r;
        if (!std::isfinite(angle) || !finite(centre + turned)) {
            continue;
        }
        entry.first->setAngleForce(angle);
        entry.first->setPositionForce(centre + turned);
    }
}

void Screen_Editor::accelerometerChanged(float x, float, float) {
    if (mWorld) {
        // Only the sideways value comes from the device; the vertical part is fixed at -1.
        mWorld->setAccelerometer(Vector2(x, -1.0f));
    }
}

void Screen_Editor::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    // Asked before mLeaving is set, so a refused attempt leaves the back key working. Once the
    // flag is set, further presses are ignored.
    if (!ScreenLoader::canBuild(SCREEN_EDITOR_LEVEL_SELECT)) {
        Logger::printf(kTag, 3, "Screen_Editor - no level browser to go back to; staying\n");
        return;
    }
    mLeaving = true;
    PropertyList list;
    // Writes the same keys that loadPropertyList() reads: the folders "a" and "b" become Folder0,
    // Folder1 and a FolderSize of 2.
    for (size_t i = 0; i < mFolders.size(); ++i) {
        list.setValueForKey("Folder" + std::to_string(i), Vostrel::Property(mFolders[i]));
    }
    list.setValueForKey("FolderSize", Vostrel::Property(static_cast<int>(mFolders.size())));
    list.setValueForKey("EditMode", Vostrel::Property(true));
    ScreenSettings::goEditorLevelSelect(list);
}

bool Screen_Editor::messageRx(Vostrel::Message const& message) {
    // The constructor registers for MC_All, so unrelated messages arrive here as well and must be
    // left unconsumed. A zoom message without a "zoom" value is still consumed, but changes
    // nothing.
    if (message.mID != Vostrel::MID_SetEditorZoom) {
        return false;
    }
    Vostrel::Property const* zoom = message.mProperties.getValueForKey("zoom");
    if (zoom) {
        _zoomView(zoom->asFloat());
    }
    return true;
}

void Screen_Editor::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                Vostrel::Widget* widget) {
    switch (widgetId) {
    case kCanvas:
        _handleCanvas(record, widget);
        break;
    case kBackButton:
        backKeyPressed();
        break;
    case kPlayTestButton:
        _playTest();
        break;
    case kNextShelfButton:
        _changeShelf(1);
        break;
    case kPreviousShelfButton:
        _changeShelf(-1);
        break;
    case kPaletteButton:
        if (!ScreenLoader::canBuild(SCREEN_EDITOR_OBJECT_SELECT)) {
            Logger::printf(kTag, 3, "Screen_Editor - no object palette to open; staying\n");
            break;
        }
        // Makes draw() leave out the level while the palette lies on top of the editor.
        mHideWhenCovered = true;
        Vostrel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_SELECT);
        Vostrel::ScreenManager::commitScreenChanges();
        break;
    case kDeleteButton:
        _deleteSelection();
        break;
    case kToFrontButton:
        _moveSelectedToEnd(true);
        break;
    case kToBackButton:
        _moveSelectedToEnd(false);
        break;
    case kSaveButton:
        _save();
        break;
    case kReloadButton:
        _reload();
        break;
    case kLinkButton:
        _toggleLink();
        break;
    case kPasteButton:
        _startPaste();
        break;
    case kSnapButton:
        _toggleSnap();
        break;
    case kHideButton:
        _toggleGhost();
        break;
    case kGroupButton:
        _toggleGroup();
        break;
    case kSelectAllButton:
        _selectAll();
        break;
    case kTrackButton:
        _startTrack();
        break;
    case kEditPathButton:
        // A path can be edited for exactly one object; with none or several selected the button
        // does nothing.
        if (mSelection.size() == 1) {
            _editObject(mSelection.begin()->first);
        }
        break;
    case kRandomSeedButton:
        _setRandomSeed();
        break;
    default:
        break;
    }
}

void Screen_Editor::_toggleSnap() {
    // The setting changes even when the layout has no snap button; only the picture depends on it.
    mSnap = !mSnap;
    if (auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(_widget(kSnapButton))) {
        button->setTexture(Vostrel::TextureManager::getManager()->getTexture(mSnap ? kSnapOn : kSnapOff));
    }
}

void Screen_Editor::_setRandomSeed() {
    if (mWorld) {
        // The current time, cut to an int, becomes the seed, and a further press replaces the one
        // stored before.
        int const now = static_cast<int>(Vostrel::DateTime::now());
        mWorld->mLevelProperties.setValueForKey("RandomSeed", Vostrel::Property(now));
    }
}

void Screen_Editor::_handleCanvas(Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) {
    if (mSequenceMode != SEQUENCE_NONE) {
        return;
    }
    auto* canvas = dynamic_cast<Vostrel::Widget_Canvas*>(widget ? widget : _widget(kCanvas));
    switch (record.valInt2) {
    case Vostrel::Widget_Canvas::EVENT_PRESS: {
        if (!canvas || !canvas->mFirstFinger) {
            break;
        }
        Vector2 const t = _screenToWorld(canvas->mFirstFinger->curPos);
        Vector2 sum(0.0f, 0.0f);
        // Records where each object stands relative to the finger, so that a drag can move the
        // objects without a jump to the fingertip. The start position and angle serve a later
        // turn.
        for (auto& entry : mSelection) {
            Vector2 const at = entry.first->getWorldPosition2D();
            entry.second.offset = at - t;
            entry.second.startPosition = at;
            entry.second.startAngle = entry.first->getWorldAngleZ();
            sum += at;
        }
        mRotation = 0.0f;
        // A turn before this finger came down is part of the places just taken.
        mRotating = false;
        // The grab offset leads from the finger to the centre of the selection. The test also
        // keeps the mean from dividing by zero.
        if (!mSelection.empty()) {
            mGrabOffset = sum / static_cast<float>(mSelection.size()) - t;
        }
        break;
    }
    case Vostrel::Widget_Canvas::EVENT_DRAG: {
        if (!canvas || !canvas->mFirstFinger) {
            break;
        }
        Vector2 const cur = _screenToWorld(canvas->mFirstFinger->curPos);
        if (mSelection.empty()) {
            Vector2 const last = _screenToWorld(canvas->mFirstFinger->lastPos);
            // The camera moves against the finger, which keeps the grabbed world point under it.
            // In a view 64 wide on 640 pixels, a drag of 64 pixels to the right lowers the
            // camera's x by 6.4.
            Vector2 const moved = mCameraPos - (cur - last);
            if (finite(moved)) {
                mCameraPos = moved;
            }
            break;
        }
        if (mRotating) {
            mRotating = false;
            _updateSelectionOriginalValues();
            for (auto& entry : mSelection) {
                entry.second.offset = entry.first->getWorldPosition2D() - cur;
            }
        }
        // Snaps the centre of the selection, not each object, so the arrangement keeps its shape.
        // With the finger at 10.3, a grab offset of 2 and a grid of 0.5, the centre 12.3 snaps to
        // 12.5 and p becomes 10.5. Without snapping p is simply the finger's position.
        Vector2 const p = _snapPosition(cur + mGrabOffset) - mGrabOffset;
        for (auto const& entry : mSelection) {
            Vector2 const to = p + entry.second.offset;
            if (finite(to)) {
                entry.first->setPositionForce(to);
            }
        }
        break;
    }
    case Vostrel::Widget_Canvas::EVENT_TAP:
        selectObject(_screenToWorld(Vector2(record.valFloat1, record.valFloat2)), nullptr);
        break;
    case Vostrel::Widget_Canvas::EVENT_PINCH: {
        if (!canvas || !canvas->mFirstFinger || !canvas->mSecondFinger) {
            break;
        }
        Vostrel::FingerInfo const& one = *canvas->mFirstFinger;
        Vostrel::FingerInfo const& two = *canvas->mSecondFinger;
        Vector2 dLast = two.lastPos - one.lastPos;
        Vector2 dCur = two.curPos - one.curPos;
        if (mSelection.empty()) {
            Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
            // Both midpoints are converted before _zoomView() changes the camera size, so the pan
            // is measured in one and the same view.
            Vector2 const mLast = _screenToWorld((one.lastPos + two.lastPos) * 0.5f);
            Vector2 const mCur = _screenToWorld((one.curPos + two.curPos) * 0.5f);
            if (screen.x > 0.0f) {
                // Fingers moving apart give a negative zoom and a narrower view: from 200 to 264
                // pixels apart on a 640 pixel screen is -0.1, so a width of 64 becomes 57.6.
                _zoomView((dLast.length() - dCur.length()) / screen.x);
            }
            Vector2 const moved = mCameraPos - (mCur - mLast);
            if (finite(moved)) {
                mCameraPos = moved;
            }
            break;
        }
        if (!mRotating) {
            mRotating = true;
            _updateSelectionOriginalValues();
        }
        // Two fingers on the same spot have no direction, and a vector of length zero cannot be
        // normalised.
        if (dLast.length() <= 0.0f || dCur.length() <= 0.0f) {
            break;
        }
        dLast.normalise();
        dCur.normalise();
        // Rounding can lift the dot product of two unit vectors just above 1, where acos gives
        // NaN. The lower limit of 0 caps a single step at 90 degrees.
        float const d = std::min(1.0f, std::max(0.0f, dLast.dotProduct(dCur)));
        float a = std::acos(d);
        // The vectors are in screen coordinates, whose y axis points the opposite way from the
        // world's, so the sense of the turn has to be reversed.
        if (Vostrel::VectorTools::isCCW(dLast, dCur)) {
            a = -a;
        }
        // The steps are summed and the sum is applied. With snapping on, single steps of 1 degree
        // would each round to nothing, while a sum of 3 degrees snaps to 5.
        mRotation += a;
        _applyRotation(mRotation);
        break;
    }
    default:
        break;
    }
}

// ---- drawing

void Screen_Editor::draw(int layer) {
    // A covered editor keeps drawing its level only when mHideWhenCovered is false. Its widgets
    // are left out in either case by the test further down.
    if (!mLevelLoaded || (!mOnTop && mHideWhenCovered)) {
        return;
    }
    if (layer == 0) {
        _drawLevel();
        return;
    }
    if (!mOnTop) {
        return;
    }
    setScreenProjection();
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Editor::_drawLevel() {
    Vostrel::SpriteBatch::setCameraProjectionMatrix(mCameraPos, mCameraSize);
    glTranslatef(0.0f, 0.0f, -0.11f);
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The background takes its size from the world bounds, so it needs the world as well as the
    // texture.
    if (mWorld && mBackgroundTexture) {
        Vector2 const size = mWorld->mWorldBounds.getSize();
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mSpriteBatch.drawQuad(0, mBackgroundTexture, Vector2(0.0f, 0.0f), 0.0f, Vector2(size.x, -size.y),
                              Vostrel::Color::White);
        mSpriteBatch.flush();
    }
    if (!mWorld) {
        return;
    }
    mWorld->draw(&mSpriteBatch, mCameraPos, Vector2(0.0f, 0.0f), mCameraSize, 3);
    // Sends out what the world has queued before the matrices change; sprites still in the batch
    // would otherwise be drawn with the new ones.
    mSpriteBatch.flush();
    // The world's first frame renders its rock target and leaves the matrices at its own
    // view with no depth offset: the objects would fall in front of the near plane.
    Vostrel::SpriteBatch::setCameraProjectionMatrix(mCameraPos, mCameraSize);
    glTranslatef(0.0f, 0.0f, -0.11f);
    for (int drawLayer = InteractiveObject::DL_BACK; drawLayer <= InteractiveObject::DL_FRONT; ++drawLayer) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        // Within a layer the backgrounds of the visible objects are submitted before the first
        // object itself, so that one object's background does not come after its neighbour.
        for (ObjectData const& record : mObjectData) {
            if (record.visible && record.object) {
                record.object->drawBackground(&mSpriteBatch, drawLayer);
            }
        }
        for (ObjectData const& record : mObjectData) {
            if (record.visible && record.object) {
                record.object->draw(&mSpriteBatch, drawLayer);
            }
        }
        mSpriteBatch.flush();
    }
    // The selection overlay gets its own batch after the last object layer, which puts it over the
    // objects.
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _drawSelectionOverlay();
    mSpriteBatch.flush();
}

} // namespace Tumbel
