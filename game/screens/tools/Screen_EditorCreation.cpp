// New objects in the level editor: one object from a description (the object palette),
// copies of the selection (paste), a track of pieces laid between two objects, and the
// hand-over of an object's path, or the object itself, to the object shape editor.
#include "game/screens/tools/Screen_Editor.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Pipe.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/tools/Screen_EditorObjectSelect.h"
#include "game/world/LevelFile.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Screen_Editor";
char const* const kObjectsFolder = "/Tumbel/Objects/";
float const kPi = 3.1415927f;
// A track piece overlaps the next by this much.
float const kTrackOverlap = 0.1f;
// Where a copy lands from its original.
Vector2 const kPasteOffset(4.0f, -4.0f);

// The name base of new objects by kind (LevelFile::ObjectKind).
char const* const kNameBases[LevelFile::KIND_COUNT] = {
    "Object", "Collectible", "Door", "Generator", "Portal",        "Spout",     "Star",
    "Switch", "Pipe",        "WindGenerator",     "WindDecayZone", "Toadstool", "Plant"};

// NaN and infinity both fail, so one such coordinate makes the point unusable;
// overridePointListForObject and followView test with this before they change anything.
bool finite(Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The cast gives null for an object that is no Pipe, so such an object counts as not smooth.
bool isSmoothPipe(InteractiveObject* object) {
    auto* pipe = dynamic_cast<Pipe*>(object);
    return pipe && pipe->getPipeType() == Pipe::PIPE_SMOOTH;
}

} // namespace

// The counter is shared by all name bases and moves on with each try, taken or not: at 7, with
// "Pipe7" in use, the result is "Pipe8" and the next search starts at 9, whatever its base. The
// const_cast is there because this const method advances the counter.
std::string Screen_Editor::_getOpenObjectName(std::string const& base) const {
    auto* self = const_cast<Screen_Editor*>(this);
    for (;;) {
        std::string const candidate = base + std::to_string(self->mNextObjectNumber++);
        if (!_getObject(candidate)) {
            return candidate;
        }
    }
}

// The work happens in _gotDefaultPropertiesNewObject, the callback handed over here. The record
// count is compared right after the request, so a callback that has not run by then counts as a
// failure. While a paste runs, the callback calls addObject again for the next copy, so these
// calls nest.
void Screen_Editor::addObject(std::string const& descriptionPath) {
    size_t const before = mObjectData.size();
    InteractiveObject::getDefaultProperties(
        descriptionPath, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Editor::_gotDefaultPropertiesNewObject));
    // Takes the entry for this description out of the callback table, so no callback to this
    // editor stays there under that path.
    InteractiveObject::mPropertiesCallbacks.erase(descriptionPath);
    if (mObjectData.size() == before) {
        Logger::printf(kTag, 4, "Screen_Editor - the description [%s] gave no object\n", descriptionPath.c_str());
    }
}

// Makes the object from the description just read, records it, and then does what the sequence
// mode asks for: selects it alone, places it as a track piece, or places it as a pasted copy and
// starts the next one. Without a loaded level nothing is made.
void Screen_Editor::_gotDefaultPropertiesNewObject(void* parameters) {
    auto* got = static_cast<InteractiveObject::GotPropertyListCallbackParameters*>(parameters);
    if (!got || !mWorld || !mLevelLoaded || mLevelLoadFailed) {
        return;
    }
    std::string const path = got->mFileName;
    PropertyList const defaults = got->mProperties;
    int const kind =
        LevelFile::objectKindOfType(Vostrel::StringHelper::toLower(LevelFile::propertyText(defaults, "Type")));
    World::ObjectCreator const create = World::objectCreator(kind);
    World::LevelObjectOps const& ops = World::levelObjectOps();
    if (!create || !ops.start) {
        Logger::printf(kTag, 4, "Screen_Editor - objects of kind \"%s\" cannot be made\n",
                       LevelFile::objectKindName(kind));
        return;
    }
    LevelFile::ObjectElement element;
    element.kind = kind;
    element.descriptionPath = path;
    element.angle = 0.0f;
    // The object starts at the view's centre with angle 0; the track and paste branches below move
    // and turn it afterwards.
    InteractiveObject* object = create(*mWorld, element, path, mCameraPos, mWorld->getMaterialCellSize());
    if (!object) {
        return;
    }
    std::string const name = _getOpenObjectName(kNameBases[kind]);
    mWorld->mObjects.push_back(object);
    ops.start(*mWorld, object, name, path, PropertyList(), Vostrel::SharedPtr<Vostrel::Callback>());
    object->mConstraintKind = InteractiveObject::CONSTRAINT_NONE;

    ObjectData record;
    record.file = path;
    record.object = object;
    record.properties.setValueForKey("Filename",
                                     Property(kObjectsFolder + Vostrel::StringHelper::removePath(path)));
    mObjectData.push_back(record);
    // An index is kept instead of a reference, because mObjectData may move its records when it
    // grows.
    size_t const index = mObjectData.size() - 1;

    // In a track the selection must still hold just the two end objects when _pressTrack reads
    // them; selecting the first piece here would make three and have the track refused. In a paste
    // each copy is selected further down.
    if (mSequenceMode != SEQUENCE_TRACK && mSequenceMode != SEQUENCE_PASTE) {
        selectObject(nullptr, true);
        selectObject(object, true);
    }
    // Each record of the same description gets the defaults just read, not only the new one.
    // Values a record already has stay; only missing keys are filled in. The new record has just
    // "Filename" so far, so it takes over all the other defaults.
    for (ObjectData& other : mObjectData) {
        if (other.file != path) {
            continue;
        }
        other.defaults = defaults;
        for (auto const& entry : defaults) {
            if (!other.properties.keyExists(entry.first)) {
                other.properties.setValueForKey(entry.first, entry.second);
            }
        }
    }

    if (mSequenceMode == SEQUENCE_TRACK) {
        // Index -1 marks the first piece, whose size _pressTrack needs to work out the track. The
        // later pieces come back through here from addObject calls inside _pressTrack and take the
        // position at the current index.
        if (mSequenceIndex == -1) {
            _pressTrack(mObjectData[index]);
        } else if (mSequenceIndex >= 0 && size_t(mSequenceIndex) < mSequencePositions.size()) {
            selectObject(object, true);
            object->setPosition(mSequencePositions[size_t(mSequenceIndex)]);
            object->setAngle(mTrackAngle);
            ++mSequenceIndex;
        }
    } else if (mSequenceMode == SEQUENCE_PASTE && mSequenceIndex >= 0 &&
               size_t(mSequenceIndex) < mSequencePositions.size()) {
        size_t const i = size_t(mSequenceIndex);
        selectObject(object, true);
        object->setPosition(mSequencePositions[i]);
        object->setAngle(mPasteAngles[i]);
        // The copy takes over the source's whole property list, which replaces the defaults filled
        // in above, so values edited on the original carry over.
        if (i < mPasteSources.size()) {
            if (ObjectData const* source = _getObjectDataPtr(mPasteSources[i])) {
                PropertyList const copied = source->properties;
                if (ObjectData* made = _getObjectDataPtr(object)) {
                    made->properties = copied;
                }
            }
        }
        ++mSequenceIndex;
        // Each copy starts the next from inside its own callback. Only the last one sets
        // mSequenceDone, which is how _paste learns, once addObject returns, that none of the
        // chain failed.
        if (size_t(mSequenceIndex) < mSequencePositions.size()) {
            addObject(mPasteFiles[size_t(mSequenceIndex)]);
        } else {
            mSequenceDone = true;
        }
    }
    mHideWhenCovered = true;
    if (!_getObjectDataPtr(object)) {
        return; // a refused track took its first piece away again
    }

    // A new pipe is laid at once: its path opens in the shape editor over the palette.
    if (object->mType == IO_TYPE_PIPE && Vostrel::ScreenManager::getScreenWithName(SCREEN_EDITOR_OBJECT_SELECT) &&
        ScreenLoader::canBuild(SCREEN_EDITOR_OBJECT_EDITOR)) {
        mHideWhenCovered = false;
        Vector2 const p = object->getWorldPosition2D();
        // Starting points for the path, laid from the object's position p: four for a smooth pipe,
        // so with p at (0, 0) they are (0, 0), (3, 0), (5, 3) and (5, 5); for another pipe, a
        // straight piece 3 units long with p in its middle.
        std::vector<Vector2> const points =
            isSmoothPipe(object)
                ? std::vector<Vector2>{p, p + Vector2(3.0f, 0.0f), p + Vector2(5.0f, 3.0f), p + Vector2(5.0f, 5.0f)}
                : std::vector<Vector2>{p + Vector2(-1.5f, 0.0f), p + Vector2(1.5f, 0.0f)};
        PropertyList const list = _pathModeProperties(object, points);
        // The palette leaves through this hand-over, not through its own pop.
        if (auto* palette = dynamic_cast<Screen_EditorObjectSelect*>(
                Vostrel::ScreenManager::getScreenWithName(SCREEN_EDITOR_OBJECT_SELECT))) {
            palette->mCloseAfterPick = false;
        }
        Vostrel::ScreenManager::popScreen(false);
        Vostrel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_EDITOR, list);
        Vostrel::ScreenManager::commitScreenChanges();
    }
}

// ---- paste

void Screen_Editor::_startPaste() {
    if (mSelection.empty() || mSequenceMode != SEQUENCE_NONE) {
        return;
    }
    // The mode must be set before _paste runs, since the object callback looks at it to tell a
    // copy from a single new object. A finished paste leaves the mode set and mSequenceDone true;
    // only a stopped one calls _endSequence here.
    mSequenceMode = SEQUENCE_PASTE;
    mSequencePositions.clear();
    mPasteAngles.clear();
    mPasteFiles.clear();
    mPasteSources.clear();
    mSequenceIndex = -1;
    _paste();
}

// Needs a selection that is not empty, which _startPaste has checked. The four lists run in
// parallel, entry i describing copy i. Their order is that of the selection map, which sorts by
// object pointer, not the drawing order.
void Screen_Editor::_paste() {
    for (auto const& entry : mSelection) {
        InteractiveObject* object = entry.first;
        // With the paste offset of (4, -4), an original at (10, 20) gets its copy at (14, 16).
        mSequencePositions.push_back(object->getWorldPosition2D() + kPasteOffset);
        mPasteAngles.push_back(object->getLocalAngleZ());
        mPasteFiles.push_back(_getObjectDataCopy(object).file);
        mPasteSources.push_back(object);
    }
    // Emptied only after the lists are filled, so that the copies, which are selected one by one
    // as they are made, become the new selection.
    mSelection.clear();
    mSequenceDone = false;
    mSequenceIndex = 0;
    addObject(mPasteFiles.front());
    if (!mSequenceDone) {
        // A description that gave no object ends the paste where it stands.
        Logger::printf(kTag, 4, "Screen_Editor - the paste stopped after %d of %zu copies\n", mSequenceIndex,
                       mPasteFiles.size());
        _endSequence();
    }
    // These are bare pointers to objects the world owns; they are dropped here so that none
    // outlives an original deleted later.
    mPasteSources.clear();
}

// ---- tracks

void Screen_Editor::_startTrack() {
    if (mSelection.size() != 2 || mSequenceMode != SEQUENCE_NONE) {
        return;
    }
    Vector2 const a = mSelection.begin()->first->getWorldPosition2D();
    Vector2 const b = std::next(mSelection.begin())->first->getWorldPosition2D();
    float const length = (a - b).length();
    // Written as a negated comparison so that a NaN length is refused too, not only zero.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        Logger::printf(kTag, 4, "Screen_Editor - the two objects stand on one point; no track\n");
        return;
    }
    mSequenceMode = SEQUENCE_TRACK;
    mSequencePositions.clear();
    mSequenceIndex = -1;
    mTrackKind = "locking";
    // One end object with "smooth" in its file name is enough for smooth pieces; otherwise the
    // locking kind is used. The piece asked for is then "path_smooth_mid.hs" or
    // "path_locking_mid.hs" in the objects folder.
    for (auto const& entry : mSelection) {
        if (_getObjectDataCopy(entry.first).file.find("smooth") != std::string::npos) {
            mTrackKind = "smooth";
        }
    }
    addObject(kObjectsFolder + std::string("path_") + mTrackKind + "_mid.hs");
    if (!mSequenceDone) {
        _endSequence();
    }
}

// Works out the whole track from the first piece's width, places that piece and adds the others.
// The record comes by value because addObject in the loop grows mObjectData, which could leave a
// reference into it dangling while record.file is still needed.
void Screen_Editor::_pressTrack(ObjectData record) {
    InteractiveObject* piece = record.object;
    // A refused track takes its first piece away again and ends the sequence, so the two end
    // objects stay where they were.
    auto refuse = [this, piece](char const* why) {
        Logger::printf(kTag, 4, "Screen_Editor - no track: %s\n", why);
        removeObject(piece);
        _endSequence();
    };
    if (mSelection.size() != 2) {
        refuse("two objects must be selected");
        return;
    }
    InteractiveObject* a = mSelection.begin()->first;
    InteractiveObject* b = std::next(mSelection.begin())->first;
    // Puts the left object first, so the slope below is measured from left to right.
    if (b->getWorldPosition2D().x < a->getWorldPosition2D().x) {
        std::swap(a, b);
    }
    Vector2 const d = a->getWorldPosition2D() - b->getWorldPosition2D();
    mTrackAngle = std::atan(d.y / d.x);
    // The distance between two neighbouring centres: the piece's width less the overlap, so each
    // piece reaches 0.1 into the next.
    float const m = piece->getSpriteWorldSizeAt(0).x - kTrackOverlap;
    float const length = d.length();
    if (!(m > 0.0f) || !std::isfinite(m)) {
        refuse("the track piece is not wider than its overlap");
        return;
    }
    if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(mTrackAngle)) {
        refuse("the two objects stand on one point");
        return;
    }
    float const steps = length / m + 1.0f;
    // Compared as a float before the cast below, since a value too large for an int must not be
    // converted.
    if (steps > static_cast<float>(kMaxTrackPieces)) {
        refuse("it would take more pieces than a track may have");
        return;
    }
    int count = static_cast<int>(steps);
    // Together with the +1 above this rounds length / m to the nearest whole number, halves
    // upwards and at least 1. With m = 2, a length of 9 gives 5.5, so 5, and the rest of 1 is not
    // below 1: 5 stays. A length of 8.5 gives 5.25, so 5, but the rest of 0.5 takes one off: 4.
    float const r = std::fmod(length, m);
    if (r < m / 2.0f && count > 1) {
        count -= 1;
    }
    // A steep track that falls to the right is turned by half a circle and laid from its other
    // end. With a at (0, 0) and b at (1, -5) the angle is about -1.37; it becomes about 1.77, and
    // the pieces then run from (1, -5) up towards (0, 0).
    if (std::abs(d.x) < std::abs(d.y) && mTrackAngle < 0.0f) {
        mTrackAngle += kPi;
        std::swap(a, b);
    }
    a->setAngle(mTrackAngle);
    b->setAngle(mTrackAngle);
    mSequenceDone = false;
    mSequenceIndex = 0;
    Vector2 const start = a->getWorldPosition2D();
    Vector2 const step(std::cos(mTrackAngle), std::sin(mTrackAngle));
    // Each position is appended before its addObject call, because the callback reads it at
    // mSequenceIndex. Of several positions the last gets no piece: the far object b is moved
    // there, so the track closes on it without a gap. With a count of 4 there are three pieces,
    // and b stands at 4 * m from the start.
    for (int i = 1; i <= count; ++i) {
        mSequencePositions.push_back(start + step * (static_cast<float>(i) * m));
        if (i == 1) {
            selectObject(piece, true);
            piece->setPosition(mSequencePositions[size_t(mSequenceIndex)]);
            piece->setAngle(mTrackAngle);
            ++mSequenceIndex;
        } else if (i < count) {
            addObject(record.file);
        } else {
            b->setPosition(mSequencePositions.back());
        }
    }
    mSequenceDone = true;
}

// ---- paths and the shape editor

void Screen_Editor::_editObject(InteractiveObject* object) {
    ObjectData const* record = _getObjectDataPtr(object);
    if (!record) {
        return;
    }
    if (!ScreenLoader::canBuild(SCREEN_EDITOR_OBJECT_EDITOR)) {
        Logger::printf(kTag, 3, "Screen_Editor - no object shape editor to open; staying\n");
        return;
    }
    bool const pipe = object->mType == IO_TYPE_PIPE;
    PropertyList list;
    if (pipe || record->pathEditorDefault || !record->pathPoints.empty()) {
        mHideWhenCovered = false;
        std::vector<Vector2> points = record->pathPoints;
        // An object without stored points starts from the view's centre: a pipe with a straight
        // piece 3 units long, another object with a single point.
        if (points.empty()) {
            points = pipe ? std::vector<Vector2>{mCameraPos + Vector2(-1.5f, 0.0f), mCameraPos + Vector2(1.5f, 0.0f)}
                          : std::vector<Vector2>{mCameraPos};
        }
        list = _pathModeProperties(object, points);
        if (pipe) {
            list.setValueForKey("RecalculateCenter", Property(1));
        } else {
            list.setValueForKey("DrawObjectGhostsAtPoints", Property(1));
            list.setValueForKey("PositionOnlyPath", Property(1));
        }
    } else {
        list.setValueForKey("Object", Property(record->file));
        mHideWhenCovered = true;
    }
    Vostrel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_EDITOR, list);
    Vostrel::ScreenManager::commitScreenChanges();
}

PropertyList Screen_Editor::_pathModeProperties(InteractiveObject* object, std::vector<Vector2> const& points) const {
    PropertyList list;
    list.setValueForKey("ObjectName", Property(std::string(object->getName())));
    list.setValueForKey("CamPos", Property(mCameraPos));
    list.setValueForKey("CamSize", Property(mCameraSize));
    list.setValueForKey("PathMode", Property(1));
    list.setValueForKey("DrawObject", Property(0));
    if (isSmoothPipe(object)) {
        list.setValueForKey("PathIsCurve", Property(1));
    }
    // The points go in as "PathPoint0", "PathPoint1" and so on, without gaps; no count is added to
    // the list.
    for (size_t i = 0; i < points.size(); ++i) {
        list.setValueForKey("PathPoint" + std::to_string(i), Property(points[i]));
    }
    return list;
}

void Screen_Editor::overridePointListForObject(InteractiveObject* object, std::vector<Vector2> const& points) {
    ObjectData* record = _getObjectDataPtr(object);
    if (!record) {
        return;
    }
    // The whole list is tested before anything is stored, so a refused path leaves the old one as
    // it was. An empty list passes and clears the stored points.
    if (!std::all_of(points.begin(), points.end(), finite)) {
        Logger::printf(kTag, 4, "Screen_Editor - a path with a point that is not a number was not taken\n");
        return;
    }
    record->pathPoints = points;
    record->pathIsCurve = false;
    // A pipe's points are stored as curve points whatever its type, and its collision and visuals
    // are rebuilt at once so that both match the new path.
    if (auto* pipe = dynamic_cast<Pipe*>(object)) {
        record->pathIsCurve = true;
        pipe->updateCollisionByPath(points);
        pipe->updateVisualsByPath(points);
    }
}

// A view with a coordinate that is not finite, or with a size of zero or below, is ignored and the
// old view stays.
void Screen_Editor::followView(Vector2 const& cameraPos, Vector2 const& cameraSize) {
    if (finite(cameraPos) && finite(cameraSize) && cameraSize.x > 0.0f && cameraSize.y > 0.0f) {
        mCameraPos = cameraPos;
        mCameraSize = cameraSize;
    }
}

} // namespace Tumbel
