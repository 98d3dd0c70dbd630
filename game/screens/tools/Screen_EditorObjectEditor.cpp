/*
 * Edits the point lists of one object: either the shapes of an object description that this screen
 * loads and owns, or, in path mode, a path for an object of the level editor. The properties pick
 * the mode, entering the screen builds the widgets, and button events then change whichever list
 * the mode makes current. The selection holds indexes into that list, so the steps that switch,
 * shorten or reverse it also clear the selection and refresh the buttons. Saving writes the owned
 * object back as a description, while a path is handed to the level editor when the back key
 * leaves the screen.
 */
#include "game/screens/tools/Screen_EditorObjectEditor.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/core/XMLDocument_Vostrel.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/tools/Screen_Editor.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "TOBBS";
char const* const kLayout = "/Tumbel/Data/SN_EditorObjectEditor.xml";
// The closing slash matters for the prefix test in isPlainDescriptionPath: without it a sibling
// folder whose name merely starts the same way would match too.
char const* const kObjectsFolder = "/Tumbel/Objects/";
char const* const kSnapOn = "/Tumbel/Textures/editor_snap_on.webp";
char const* const kSnapOff = "/Tumbel/Textures/editor_snap_off.webp";
char const* const kLockOn = "/Tumbel/Textures/editor_rotationlock_on.webp";
char const* const kLockOff = "/Tumbel/Textures/editor_rotationlock_off.webp";

bool finite(Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Twice the signed area: below zero for a shape that runs clockwise (y up).
float signedArea2(std::vector<Vector2> const& points) {
    float sum = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        Vector2 const& a = points[i];
        Vector2 const& b = points[(i + 1) % points.size()];
        // The index wraps, so the closing edge counts as well. For (0,2), (2,-2), (-2,-2) the
        // terms are -4, -8 and -4, which sum to -16: a clockwise triangle of area 8.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

} // namespace

Screen_EditorObjectEditor::Screen_EditorObjectEditor()
    : TQScreen(SCREEN_EDITOR_OBJECT_EDITOR), Vostrel::MessageReceiver(Vostrel::MC_Game), mObject(nullptr),
      mCurrentShape(-1), mCameraGiven(false), mSnap(false), mRotationLock(false), mGesture(0), mGestureAngle(0.0f),
      mGestureScale(1.0f), mBackdropColor(0, 0, 0, 64), mPathMode(false), mDrawObject(true),
      mRecalculateCenter(false), mDrawObjectGhostsAtPoints(false), mPositionOnlyPath(false), mSavedAngle(0.0f),
      mPathIsCurve(false), mSnapGrid(0.1f, 0.1f) {
    mWidgetManager->mMultipleFingers = true;
}

Screen_EditorObjectEditor::~Screen_EditorObjectEditor() {
    // Outside path mode the object was created here and is deleted here; in path mode it is the
    // level editor's. After exit the pointer is already null, so the delete then does nothing.
    if (!mPathMode) {
        delete mObject;
    }
    mObject = nullptr;
}

bool Screen_EditorObjectEditor::isPlainDescriptionPath(std::string const& path) {
    std::string const folder = kObjectsFolder;
    // The folder alone is refused as well, since something must be left after the prefix for the
    // name check. The accepted path is used again as the tail of the file name that _saveButton
    // writes to.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return Screen_Editor::isPlainFolderName(path.substr(folder.size()));
}

// Gives the list that the point buttons work on, or null when there is no current shape. The
// pointer goes into the object's shape vector, so it must be fetched again after a shape is added
// or deleted.
std::vector<Vector2>* Screen_EditorObjectEditor::mPoints() {
    if (mPathMode) {
        return &mPathPoints;
    }
    if (mObject && mCurrentShape >= 0 && size_t(mCurrentShape) < mObject->mLocalShapes.size()) {
        return &mObject->mLocalShapes[size_t(mCurrentShape)];
    }
    return nullptr;
}

// ---- properties

void Screen_EditorObjectEditor::loadPropertyList(PropertyList const& properties) {
    if (properties.keyExists("CamPos")) {
        mCameraPos = properties["CamPos"].asVector2();
        mCameraGiven = true;
    }
    if (properties.keyExists("CamSize")) {
        mCameraSize = properties["CamSize"].asVector2();
        mCameraGiven = true;
    }
    // Needs the finite test besides the comparisons, because a NaN size compares false with <= 0
    // and would pass. One bad value drops the whole given view, and enter then sets the default
    // one.
    if (!finite(mCameraPos) || !finite(mCameraSize) || mCameraSize.x <= 0.0f || mCameraSize.y <= 0.0f) {
        mCameraGiven = false;
    }
    // Only the first description is taken: once an object is held, a further "Object" key is
    // ignored, so the held one is not leaked.
    if (properties.keyExists("Object") && !mObject) {
        std::string const path = properties["Object"].asString();
        if (isPlainDescriptionPath(path)) {
            _loadDescription(path);
        } else {
            Logger::printf(kTag, 4, "ObjectEditor: [%s] is no object description of %s; no object\n", path.c_str(),
                           kObjectsFolder);
        }
    }
    // Has to be read before the path mode block, which looks the object up by this name.
    if (properties.keyExists("ObjectName")) {
        mObjectName = properties["ObjectName"].asString();
    }
    if (properties.keyExists("PathMode") && properties["PathMode"].asInt() == 1) {
        if (mObject) {
            delete mObject; // a path is edited for the level editor's object, never an own one
            mObject = nullptr;
            mCurrentShape = -1;
        }
        mPathMode = true;
        mBackdropColor = Vostrel::Color(50, 50, 50, 225);
        mPathPoints.clear();
        if (!mObjectName.empty()) {
            if (auto* editor = dynamic_cast<Screen_Editor*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_EDITOR))) {
                // Borrowed from the level editor. It stays null when the name is empty or the
                // editor screen is not found; the points can still be edited then, but
                // backKeyPressed hands nothing over.
                mObject = editor->getObjectByName(mObjectName);
            }
        }
        // Reads the keys from "PathPoint0" upwards and stops at the first gap: with 0, 1 and 3
        // present, only two points are taken.
        for (int i = 0;; ++i) {
            Property const* point = properties.getValueForKey("PathPoint" + std::to_string(i));
            if (!point) {
                break;
            }
            mPathPoints.push_back(point->asVector2());
        }
        mSnapGrid = Vector2(1.0f, 1.0f);
        mPathIsCurve = properties.keyExists("PathIsCurve") && properties["PathIsCurve"].asInt() == 1;
    }
    if (properties.keyExists("DrawObject")) {
        mDrawObject = properties["DrawObject"].asInt() == 1;
    }
    if (properties.keyExists("RecalculateCenter")) {
        mRecalculateCenter = properties["RecalculateCenter"].asInt() == 1;
    }
    if (properties.keyExists("DrawObjectGhostsAtPoints")) {
        mDrawObjectGhostsAtPoints = properties["DrawObjectGhostsAtPoints"].asInt() == 1;
    }
    // Comes after the path mode block so that mObject is already the level editor's object. Its
    // angle is set aside and zeroed while the path is edited, and backKeyPressed puts it back.
    if (properties.keyExists("PositionOnlyPath")) {
        mPositionOnlyPath = properties["PositionOnlyPath"].asInt() == 1;
        if (mObject) {
            mSavedAngle = mObject->getLocalAngleZ();
            mObject->setAngle(0.0f);
        }
    }
}

void Screen_EditorObjectEditor::_loadDescription(std::string const& path) {
    Logger::printf(kTag, 1, "ObjectEditor got object: %s\n", path.c_str());
    mDescriptionPath = path;
    mObject = new InteractiveObject(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), -1, true, false);
    mObject->init(path, PropertyList(), Vostrel::SharedPtr<Vostrel::Callback>());
    mCurrentShape = mObject->mLocalShapes.empty() ? -1 : 0;
    // Reads the file a second time, apart from the object's own init, just to learn whether it
    // parses; _gotObjectFile takes over the sprite attributes only if it does.
    Vostrel::FileManager::getInstancePtr()->readFile(
        path, Vostrel::CreateMemberCallbackPtr(*this, &Screen_EditorObjectEditor::_gotObjectFile), PropertyList());
}

void Screen_EditorObjectEditor::_gotObjectFile(void* parameters) {
    Vostrel::FileReadAnswer read(parameters, "Screen_EditorObjectEditor");
    // Cleared before any check, so that each early way out leaves no attributes of an earlier read
    // behind.
    mSpriteAttributes.clear();
    if (!read.hasRecord()) {
        return;
    }
    bool parsed = false;
    if (read.isRead()) {
        Vostrel::XMLDocument_Vostrel document(read.data(), read.length(), "InteractiveObject");
        parsed = document.isLoaded();
    }
    // The object recorded every sprite element's attributes in document order as it read
    // the same file: a file that did not parse leaves the list empty.
    if (parsed && mObject) {
        mSpriteAttributes = mObject->mSpriteAttributes;
    }
}

// ---- life cycle

void Screen_EditorObjectEditor::enter() {
    if (!mCameraGiven) {
        mCameraPos = Vector2(0.0f, 0.0f);
        // The height follows from the screen's shape so that both axes have the same scale: at an
        // aspect ratio of 1.5 the view is 12 wide and 8 high.
        mCameraSize = Vector2(12.0f, 12.0f / Vostrel::ScreenCoord::getScreenAspectRatio());
        mCameraGiven = true;
    }
    _buildUI();
}

void Screen_EditorObjectEditor::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_EditorObjectEditor::_finishedLoadingWidgets));
}

// Sets the first state of the buttons. This has to wait for the layout, because _enable and _show
// do nothing for a widget that does not exist yet.
void Screen_EditorObjectEditor::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "ObjectEditor: the layout [%s] did not load\n", kLayout);
        return;
    }
    if (mPathMode) {
        for (int id : {kAddShapeButton, kDeleteShapeButton, kNextShapeButton, kSaveButton}) {
            _show(id, false);
        }
    }
    // With a single shape there is nothing to step to, and the button must not remove the last
    // one. _addShape turns both on again.
    if (mObject && mObject->mLocalShapes.size() == 1) {
        _enable(kDeleteShapeButton, false);
        _enable(kNextShapeButton, false);
    }
    if (mSelectedPoints.empty()) {
        _enable(kAddPointButton, false);
        _enable(kDeletePointsButton, false);
    }
}

void Screen_EditorObjectEditor::exit() {
    if (!mPathMode) {
        delete mObject;
    }
    // Nulled in both modes, so that the destructor does not delete an owned object a second time.
    mObject = nullptr;
}

void Screen_EditorObjectEditor::update(float dt, bool) {
    mWidgetManager->update(dt);
    // In path mode the level editor underneath shows the level through this view.
    if (mPathMode) {
        if (auto* editor = dynamic_cast<Screen_Editor*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_EDITOR))) {
            editor->followView(mCameraPos, mCameraSize);
        }
    }
}

// ---- spaces

Vector2 Screen_EditorObjectEditor::_screenToWorld(Vector2 const& s) const {
    return Screen_Editor::_screenToWorld(s, mCameraPos, mCameraSize, Vostrel::ScreenCoord::getScreenResolution());
}

Vector2 Screen_EditorObjectEditor::_worldToScreen(Vector2 const& w) const {
    return Screen_Editor::_worldToScreen(w, mCameraPos, mCameraSize, Vostrel::ScreenCoord::getScreenResolution());
}

// Points are kept in the object's local space and converted only through this pair. Without an
// object the two spaces are taken as one, and both directions return the point unchanged.
Vector2 Screen_EditorObjectEditor::_toWorld(Vector2 const& local) const {
    return mObject ? mObject->transformPoint(local) : local;
}

Vector2 Screen_EditorObjectEditor::_toLocal(Vector2 const& world) const {
    return mObject ? mObject->inverseTransformPoint(world) : world;
}

void Screen_EditorObjectEditor::_pointsChanged() {
    // Only an owned object's shapes have data to rebuild after an edit; path points reach their
    // object when the screen is left.
    if (!mPathMode && mObject) {
        mObject->updateShapes();
    }
}

// ---- buttons

void Screen_EditorObjectEditor::_selectionUpdated() {
    std::vector<Vector2>* points = mPoints();
    size_t const total = points ? points->size() : 0;
    size_t const n = mSelectedPoints.size();
    if (n == 1) {
        _enable(kAddPointButton, true);
        if (n != total) {
            _enable(kDeletePointsButton, true);
        }
    } else {
        _enable(kDeletePointsButton, n > 0 && n < total);
        _enable(kAddPointButton, false);
    }
    if (mPathIsCurve) {
        // A curve grows only at its ends, which overrides the choice made above: of 4 points,
        // index 0 or 3 allows adding, 1 or 2 does not.
        bool const end = n == 1 && (*mSelectedPoints.begin() == 0 || size_t(*mSelectedPoints.begin()) + 1 == total);
        _enable(kAddPointButton, end);
    }
}

void Screen_EditorObjectEditor::_addShape() {
    if (!mObject || mPathMode) {
        return;
    }
    // The starting triangle runs clockwise, the direction _save wants, so it is not reversed on
    // saving unless it is dragged over.
    mObject->mLocalShapes.push_back({Vector2(0.0f, 2.0f), Vector2(2.0f, -2.0f), Vector2(-2.0f, -2.0f)});
    mCurrentShape = static_cast<int>(mObject->mLocalShapes.size()) - 1;
    // The indexes belonged to the shape that was current before and would point at unrelated
    // points of the new one.
    mSelectedPoints.clear();
    _selectionUpdated();
    mObject->updateShapes();
    if (mObject->mLocalShapes.size() > 1) {
        _enable(kDeleteShapeButton, true);
        _enable(kNextShapeButton, true);
    }
}

void Screen_EditorObjectEditor::_deleteShape() {
    if (!mObject || mPathMode || mCurrentShape < 0 || size_t(mCurrentShape) >= mObject->mLocalShapes.size()) {
        return;
    }
    mObject->mLocalShapes.erase(mObject->mLocalShapes.begin() + mCurrentShape);
    // Saving leaves out the shape at the vacuum index (loading builds it again from the
    // properties): the index follows the shapes before it, or a drawn shape would be left out.
    int& vacuum = mObject->mVacuumShapeIndex;
    if (vacuum >= 0 && vacuum != InteractiveObject::kVacuumPending) {
        // With the index at 2, deleting shape 0 gives 1, deleting shape 2 gives -1, and deleting
        // shape 3 leaves 2. The pending value is kept out by the test above, since it is a marker
        // and not a position.
        vacuum = vacuum == mCurrentShape ? -1 : (vacuum > mCurrentShape ? vacuum - 1 : vacuum);
    }
    mCurrentShape = mObject->mLocalShapes.empty() ? -1 : 0;
    mSelectedPoints.clear();
    _selectionUpdated();
    mObject->updateShapes();
    if (mObject->mLocalShapes.size() == 1) {
        _enable(kDeleteShapeButton, false);
        _enable(kNextShapeButton, false);
    }
}

void Screen_EditorObjectEditor::_nextShape() {
    if (!mObject || mPathMode || mObject->mLocalShapes.empty()) {
        return;
    }
    // Wraps after the last shape: of 3 shapes, 2 goes to 0. A current shape of -1 also comes out
    // at 0.
    mCurrentShape = (mCurrentShape + 1) % static_cast<int>(mObject->mLocalShapes.size());
    mSelectedPoints.clear();
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_addPoint() {
    std::vector<Vector2>* points = mPoints();
    if (!points) {
        return;
    }
    // A curve is filled up to a count of one more than a multiple of three: 4 points get 3 runs, 5
    // get 2 and 6 get 1, each ending at 7. Other lists get one point per press.
    int const runs = mPathIsCurve ? 3 - ((static_cast<int>(points->size()) + 2) % 3) : 1;
    for (int run = 0; run < runs; ++run) {
        if (mSelectedPoints.size() != 1) {
            break;
        }
        // Read again in each run, because the previous run made the list longer and moved the
        // selection.
        int const n = static_cast<int>(points->size());
        int const s = *mSelectedPoints.begin();
        if (s < 0 || s >= n) {
            break;
        }
        // Copies, not references: the insertions below may move the vector's storage. After the
        // last point the neighbour is the first, so the new point lands on the closing edge.
        Vector2 const a = (*points)[size_t(s)];
        Vector2 const b = (*points)[size_t(s + 1 == n ? 0 : s + 1)];
        Vector2 m = (a + b) * 0.5f;
        // A lone point is its own neighbour, and from the second of two points the middle lies on
        // the line between them. The offset moves the new point away: (0,0) and (4,0) with the
        // second selected give (7,5).
        if (n == 1 || (n == 2 && s == 1)) {
            m = m + Vector2(5.0f, 5.0f);
        }
        int selected = s + 1;
        if (!mPathIsCurve) {
            points->insert(points->begin() + s + 1, m);
        } else {
            // Replaces the midpoint for curves. As each new end becomes the selection, the runs
            // step onward: from an end at (0,0) they add (5,2), (10,4) and (15,6).
            m = a + Vector2(5.0f, 2.0f);
            if (s == n - 1) {
                points->push_back(m);
            } else if (s == 0) {
                // Inserting in front shifts the others up, so the new point is index 0 and the
                // next run continues from there.
                points->insert(points->begin(), m);
                selected = 0;
            }
        }
        _pointsChanged();
        mSelectedPoints.clear();
        mSelectedPoints.insert(selected);
    }
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_deletePoints() {
    std::vector<Vector2>* points = mPoints();
    // Refuses to empty the list: at least one point has to stay for _addPoint to build on.
    if (!points || mSelectedPoints.size() >= points->size()) {
        return;
    }
    // Goes from the highest index down, since erasing shifts the points behind it. With 1 and 3
    // selected, erasing 1 first would make index 3 mean the former point 4.
    for (auto it = mSelectedPoints.rbegin(); it != mSelectedPoints.rend(); ++it) {
        if (*it >= 0 && size_t(*it) < points->size()) {
            points->erase(points->begin() + *it);
        }
    }
    _pointsChanged();
    mSelectedPoints.clear();
    _selectionUpdated();
    _enable(kAddPointButton, false);
    _enable(kDeletePointsButton, false);
}

void Screen_EditorObjectEditor::_selectAll() {
    std::vector<Vector2>* points = mPoints();
    if (!points) {
        return;
    }
    // Works as a toggle: a partial selection is completed, a full one is cleared.
    if (mSelectedPoints.size() < points->size()) {
        for (int i = 0; i < static_cast<int>(points->size()); ++i) {
            mSelectedPoints.insert(i);
        }
    } else {
        mSelectedPoints.clear();
    }
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_toggleSnap() {
    mSnap = !mSnap;
    _setTexture(kSnapButton, mSnap ? kSnapOn : kSnapOff);
}

void Screen_EditorObjectEditor::_toggleRotationLock() {
    mRotationLock = !mRotationLock;
    _setTexture(kRotationLockButton, mRotationLock ? kLockOn : kLockOff);
}

void Screen_EditorObjectEditor::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                            Vostrel::Widget* widget) {
    switch (widgetId) {
    case kCanvas:
        _handleCanvas(record, widget);
        break;
    case kBackButton:
        backKeyPressed();
        break;
    case kAddShapeButton:
        _addShape();
        break;
    case kDeleteShapeButton:
        _deleteShape();
        break;
    case kNextShapeButton:
        _nextShape();
        break;
    case kAddPointButton:
        _addPoint();
        break;
    case kDeletePointsButton:
        _deletePoints();
        break;
    case kSelectAllButton:
        _selectAll();
        break;
    case kSnapButton:
        _toggleSnap();
        break;
    case kRotationLockButton:
        _toggleRotationLock();
        break;
    case kCurveButton:
        mPathIsCurve = !mPathIsCurve;
        // The flag changes which points allow adding, so the buttons are set again though the
        // selection stayed the same.
        _selectionUpdated();
        break;
    case kSaveButton:
        _saveButton();
        break;
    default:
        break;
    }
}

// ---- saving

void Screen_EditorObjectEditor::_saveButton() {
    if (!mObject || mPathMode || mDescriptionPath.empty()) {
        return;
    }
    // Checked before the path is joined, because without a base folder the file name would not
    // lead into the user folder.
    if (GameSettings::UserStoreBasePath.empty()) {
        Logger::printf(kTag, 4, "ObjectEditor: no user folder to write into; nothing saved\n");
        return;
    }
    std::string const file = Vostrel::StringHelper::appendPath(GameSettings::UserStoreBasePath, mDescriptionPath);
    // The copy message names the written file as its source, so it is sent only after the save
    // succeeded.
    if (!_save(file)) {
        return;
    }
    PropertyList payload;
    payload.setValueForKey("src", Property(file));
    payload.setValueForKey("dest", Property(Vostrel::StringHelper::appendPath("Content/", mDescriptionPath)));
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_CopyFile, payload));
}

bool Screen_EditorObjectEditor::_save(std::string const& file) {
    if (!mObject) {
        return false;
    }
    // The objects' edge normals need clockwise shapes: one dragged the other way round is
    // written reversed.
    for (size_t s = 0; s < mObject->mLocalShapes.size(); ++s) {
        std::vector<Vector2>& shape = mObject->mLocalShapes[s];
        // Fewer than three points enclose no area and have no direction, so such a shape is only
        // reported. A shape whose area is exactly zero is also left in its order.
        if (shape.size() < 3) {
            Logger::printf(kTag, 4, "ObjectEditor: shape %zu of [%s] has %zu points; it is written, and read empty\n",
                           s, mDescriptionPath.c_str(), shape.size());
        } else if (signedArea2(shape) > 0.0f) {
            Logger::printf(kTag, 3, "ObjectEditor: shape %zu of [%s] ran anticlockwise; written clockwise\n", s,
                           mDescriptionPath.c_str());
            std::reverse(shape.begin(), shape.end());
            // Reversing renumbers the points: in a shape of 4, index 0 becomes 3. Only the current
            // shape has selected points, so the selection survives when another shape is turned.
            if (int(s) == mCurrentShape) {
                mSelectedPoints.clear();
                _selectionUpdated();
            }
        }
    }
    // Follows the loop so that the object's derived shape data matches the reversed points before
    // the description is written.
    mObject->updateShapes();
    // The list written is the copy taken in _gotObjectFile, in place of the one the object holds.
    mObject->mSpriteAttributes = mSpriteAttributes;
    xmlDocPtr doc = mObject->writeDescription(mObject->mProperties);
    if (!doc) {
        Logger::printf(kTag, 4, "ObjectEditor: [%s] could not be written\n", file.c_str());
        return false;
    }
    std::string const folder = Vostrel::StringHelper::getPath(file);
    // A file name without a folder part needs no folder made. If making one fails, saveDoc is
    // skipped.
    bool const made = folder.empty() || Vostrel::FileHelper::makeFolders(folder);
    bool const saved = made && Vostrel::XML::saveDoc(file, doc);
    // The document belongs to this method once writeDescription returns it, so it is released
    // whether or not the file was written.
    Vostrel::XML::cleanupDoc(doc);
    if (!saved) {
        Logger::printf(kTag, 4, "ObjectEditor: [%s] could not be written; the old file is kept\n", file.c_str());
    }
    return saved;
}

// ---- leaving

void Screen_EditorObjectEditor::backKeyPressed() {
    // A second press before the screen is gone would pop another screen and hand the path over
    // again.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    if (mPathMode && mObject) {
        // Moves the object's origin to the mean of the path points without moving the path in the
        // world. For an unrotated, unscaled object at (10,5) with points (2,0) and (4,0), the mean
        // is (3,0): the points become (-1,0) and (1,0), the object goes to (13,5), and the first
        // point stays at (12,5). An empty path is skipped, as it would divide by zero.
        if (mRecalculateCenter && !mPathPoints.empty()) {
            Vector2 c(0.0f, 0.0f);
            for (Vector2 const& p : mPathPoints) {
                c += p;
            }
            c = c / float(mPathPoints.size());
            for (Vector2& p : mPathPoints) {
                p -= c;
            }
            mObject->applyPositionOffset2D(mObject->transformPoint(c) - mObject->getWorldPosition2D());
        }
        // Comes after the recentring, which has to convert the mean with the angle the path was
        // edited under.
        if (mPositionOnlyPath) {
            mObject->setAngle(mSavedAngle);
        }
        if (auto* editor = dynamic_cast<Screen_Editor*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_EDITOR))) {
            // Has to happen before the pop below, because exit drops the object pointer.
            editor->overridePointListForObject(mObject, mPathPoints);
        }
    }
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
}

// ---- widgets

void Screen_EditorObjectEditor::_enable(int id, bool enabled) {
    // An id without a widget is ignored, so callers need not know whether the layout has loaded or
    // contains that button.
    if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
        widget->setEnabled(enabled);
    }
}

void Screen_EditorObjectEditor::_show(int id, bool visible) {
    if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
        widget->setVisible(visible);
    }
}

void Screen_EditorObjectEditor::_setTexture(int id, char const* texture) {
    // The cast gives null both for a missing widget and for one that is not a push button, and the
    // texture is then not fetched.
    if (auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(mWidgetManager->getWidget(id))) {
        button->setTexture(Vostrel::TextureManager::getManager()->getTexture(texture));
    }
}

} // namespace Tumbel
