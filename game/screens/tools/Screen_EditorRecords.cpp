// The level editor's records: one per placed object, built when the level has loaded; the
// selection with its group rules, hiding, deleting and reordering, links between objects,
// groups, and the overlay that draws the selection and its links.
#include "game/screens/tools/Screen_Editor.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Spout.h"
#include "game/objects/Switch.h"
#include "game/objects/WindGenerator.h"
#include "game/world/LevelFile.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Screen_Editor";

// The turn of each arrow barb from the line's direction (155 degrees) and its length.
float const kBarbTurn = 2.7052603f;
// Length and width are in world units, like the positions the overlay draws between. With
// direction (1, 0) the barb turn gives about (-0.91, 0.42), so a barb reaches from the target to
// about (-3.6, 1.7) beside the line; the negative turn mirrors it to the other side.
float const kBarbLength = 4.0f;
float const kLineWidth = 0.4f;
// The layer the path of the selected object is drawn on, above everything of the level.
int const kPathLayer = 1000;

// What a link treats an object as.
struct LinkClasses {
    // Each pointer keeps the object of its kind that was added last; a kind that never came up
    // stays null. The casts in add() go by mType alone, so an object's mType has to match its real
    // class.
    InteractiveObject* drain = nullptr;
    InteractiveObject* source = nullptr;
    WindGenerator* fan = nullptr;
    WindGenerator* vacuum = nullptr;
    Switch* sw = nullptr;
    Door* door = nullptr;
    Generator* generator = nullptr;
    // The counts let a caller tell one object of a kind from several, which the pointers cannot.
    // Two drains leave one drain pointer but drains == 2.
    int drains = 0, sources = 0, fans = 0, vacuums = 0, switches = 0, doors = 0, generators = 0;

    void add(InteractiveObject* object) {
        switch (object->mType) {
        case IO_TYPE_SPOUT: {
            int const type = static_cast<Spout*>(object)->mSpoutType;
            // A splitter counts as a drain here, the side whose record holds the list of connected
            // spouts. Spouts of other types count as sources, the side that is named in such a
            // list.
            if (type == Spout::SPOUT_DRAIN || type == Spout::SPOUT_SPLITTER) {
                drain = object;
                ++drains;
            } else {
                source = object;
                ++sources;
            }
            break;
        }
        case IO_TYPE_WINDGENERATOR: {
            auto* wind = static_cast<WindGenerator*>(object);
            if (wind->isVacuum()) {
                vacuum = wind;
                ++vacuums;
            } else {
                fan = wind;
                ++fans;
            }
            break;
        }
        case IO_TYPE_SWITCH:
            sw = static_cast<Switch*>(object);
            ++switches;
            break;
        case IO_TYPE_DOOR:
            door = static_cast<Door*>(object);
            ++doors;
            break;
        case IO_TYPE_GENERATOR:
            generator = static_cast<Generator*>(object);
            ++generators;
            break;
        default:
            break;
        }
    }
};

// The box a pick tests and the overlay outlines: the shapes' box, or for an object without
// shapes the box around its sprites (so that such objects can be picked at all).
Vostrel::AABB objectBox(InteractiveObject const* object) {
    // A valid shape box wins and the sprites are not looked at. When there is neither a shape box
    // nor a sprite, the box returned is still invalid, so callers have to ask isValid() before
    // they use it.
    if (object->mAABB.isValid()) {
        return object->mAABB;
    }
    Vostrel::AABB box;
    for (auto const* list : {&object->mMainSprites, &object->mBackgroundSprites}) {
        for (InteractiveObject::SpriteRecord const& record : *list) {
            if (!record.mSprite) {
                continue;
            }
            // A mirrored sprite has a negative scale, so the half size is made positive before the
            // corners are taken. A 10 by 6 sprite with scale (-1, 1) at (20, 20) gives the corners
            // (15, 17) and (25, 23). The sprite's turn is not taken into account.
            Vector2 const half = record.mSprite->getCurrentSize() * record.mSprite->getWorldScale2D() * 0.5f;
            Vector2 const centre = record.mSprite->getWorldPosition2D();
            box.expandToInclude(centre - Vector2(std::abs(half.x), std::abs(half.y)));
            box.expandToInclude(centre + Vector2(std::abs(half.x), std::abs(half.y)));
        }
    }
    return box;
}

// With shapes, the shapes themselves decide, so a point inside the box but beside every shape is a
// miss. Only an object without shapes is tested by its box. The shape index that contains() fills
// in is not needed here.
bool hitsObject(InteractiveObject const* object, Vector2 const& point) {
    if (!object->mWorldShapes.empty()) {
        int shape = -1;
        return object->contains(point, shape);
    }
    Vostrel::AABB const box = objectBox(object);
    return box.isValid() && box.contains(point);
}

// Gives every connection the same part, so that the parts add up to 1: two get 0.5 each, four get
// 0.25. Probabilities set before, including those read from the level, are overwritten. An empty
// list is left alone, and nothing is divided by zero because the loop body never runs.
void shareEqually(std::vector<Screen_Editor::SpoutConnection>& connections) {
    for (Screen_Editor::SpoutConnection& connection : connections) {
        connection.probability = 1.0f / static_cast<float>(connections.size());
    }
}

} // namespace

// ---- building the records

void Screen_Editor::_loadLevelPart2(void*) {
    // Without a world there is nothing to make records of, and mLevelLoaded keeps its value. A
    // level that failed to load goes on through the rest all the same: the failure is kept in
    // mLevelLoadFailed, and the editor still counts as loaded.
    if (!mWorld) {
        return;
    }
    mLevelLoadFailed = mWorld->levelLoadFailed();
    if (mLevelLoadFailed) {
        Logger::printf(kTag, 4, "Screen_Editor - level [%s] gave no level; nothing can be saved from it\n",
                       mLevelPath.c_str());
    }
    _buildRecords();
    // Numbers for new objects go on after the count of loaded ones: with 12 records the next
    // number is 13. It has to come after _buildRecords(), which fills mObjectData.
    mNextObjectNumber = static_cast<int>(mObjectData.size()) + 1;
    mLevelLoaded = true;
    Logger::printf(kTag, 4, "Screen_Editor - level [%s] open with %d objects\n", mLevelPath.c_str(),
                   static_cast<int>(mObjectData.size()));
    // The editor's own data sits beside the level under the same name with another extension. It
    // is asked for last, so the records already exist when _loadedEditorData is called.
    Vostrel::FileManager::getInstancePtr()->readFile(
        Vostrel::StringHelper::changeExtension(mLevelPath, ".editordata"),
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Editor::_loadedEditorData), PropertyList(),
        Vostrel::FileManager::PP_ExactName);
}

// Rebuilds mObjectData in the order of the world's object list. Links and path points are moved
// out of each record's copy of the properties into fields of their own, and the keys are removed
// so that the same fact is not held twice. The object's own mProperties stay as they were. Links
// to other objects are kept by name; wind pairs are resolved only after the loop, when every
// record can be found.
void Screen_Editor::_buildRecords() {
    mObjectData.clear();
    std::vector<std::string> files;
    for (InteractiveObject* object : mWorld->mObjects) {
        ObjectData record;
        record.file = object->getFilename();
        record.object = object;
        record.properties = object->mProperties;
        object->mConstraintKind = InteractiveObject::CONSTRAINT_NONE;
        PropertyList& p = record.properties;

        // Numbered keys are read from 0 up to the first gap: with ConnectedSpout0, 1 and 3
        // present, two connections are taken and number 3 stays among the properties. The same
        // holds for the other numbered keys below.
        for (int i = 0;; ++i) {
            std::string const key = "ConnectedSpout" + std::to_string(i);
            if (!p.keyExists(key)) {
                break;
            }
            std::string const probabilityKey = "ConnectedSpoutProbability" + std::to_string(i);
            SpoutConnection connection;
            connection.name = p[key].asString();
            // A connection without a stored probability gets 1. Both values are read before their
            // keys are removed.
            connection.probability = p.keyExists(probabilityKey) ? p[probabilityKey].asFloat() : 1.0f;
            record.spoutConnections.push_back(connection);
            p.removeValueForKey(key);
            p.removeValueForKey(probabilityKey);
        }
        for (int i = 0;; ++i) {
            std::string const key = "ConnectedObject" + std::to_string(i);
            if (!p.keyExists(key)) {
                break;
            }
            record.connectedObjects.insert(p[key].asString());
            p.removeValueForKey(key);
        }
        // The key without a number is dropped unread; only the numbered ones become connections.
        p.removeValueForKey("ConnectedSpout");
        // Generator and door links live in the objects themselves.
        for (char const* base : {"ConnectedGenerator", "ConnectedDoor"}) {
            for (int i = 0; p.keyExists(base + std::to_string(i)); ++i) {
                p.removeValueForKey(base + std::to_string(i));
            }
        }
        // Points can come as one comma-separated string or as numbered PathPos keys. The string
        // marks the path as a curve and each PathPos marks it as not one, so if a level has both,
        // the points are joined in this order and the path counts as no curve.
        if (p.keyExists("PathPoints")) {
            for (std::string const& piece : Vostrel::StringHelper::split(p["PathPoints"].asString(), ',')) {
                record.pathPoints.push_back(Vostrel::StringHelper::strToVector2(piece));
            }
            p.removeValueForKey("PathPoints");
            record.pathIsCurve = true;
        }
        for (int i = 0;; ++i) {
            std::string const key = "PathPos" + std::to_string(i);
            if (!p.keyExists(key)) {
                break;
            }
            record.pathPoints.push_back(p[key].asVector2());
            p.removeValueForKey(key);
            record.pathIsCurve = false;
        }
        // Only a stored value of exactly 1 sets the flag; a missing key or another number leaves
        // it false. The key is removed either way.
        record.pathEditorDefault = p.keyExists("PathEditorDefault") && p["PathEditorDefault"].asInt() == 1;
        p.removeValueForKey("PathEditorDefault");

        // Collects each description file once, however many objects share it, so that the requests
        // after the loop are not repeated.
        if (std::find(files.begin(), files.end(), record.file) == files.end()) {
            files.push_back(record.file);
        }
        mObjectData.push_back(record);

        // Objects that hang below a parent are cut loose, so that each can be moved on its own.
        // The world values have to be read before removeChild(), because without the parent they
        // would come out differently. They then become the local values: a child at (5, 0) below
        // an unturned, unscaled parent at (100, 0) ends up with local position (105, 0) and stays
        // where it was seen.
        if (Vostrel::PCSNode* parent = object->getParent()) {
            Vector2 const position = object->getWorldPosition2D();
            float const angle = object->getWorldAngleZ();
            Vector2 const scale = object->getWorldScale2D();
            parent->removeChild(object);
            // Naming Node in the call goes straight to its version of the setter, past any
            // override in the object's class. The dirty flags are therefore set by hand, and the
            // shapes are updated last so that they follow the new placement.
            object->Vostrel::Node::setLocalPosition2D(position);
            object->Vostrel::Node::setLocalAngleZ(angle);
            object->Vostrel::Node::setLocalScale2D(scale);
            object->setWorldPosDirty(true);
            object->setWorldScaleDirty(true);
            object->setWorldAngleDirty(true);
            object->updateShapes();
        }
    }
    // One request per description: the answer fills every record of that file.
    for (std::string const& file : files) {
        InteractiveObject::getDefaultProperties(file,
                                                Vostrel::CreateMemberCallbackPtr(*this, &Screen_Editor::_gotDefaultProperties));
        InteractiveObject::mPropertiesCallbacks.erase(file);
    }
    _linkWindPairsFromRecords();
    _logObjectsNotMade();
}

// Needs the complete record list, since the partner is looked up by name and may come later in the
// level than the object that names it.
void Screen_Editor::_linkWindPairsFromRecords() {
    // The level world links no fan to a vacuum: the pair is taken from the names the level
    // file gives, so that it survives a save and can be undone.
    for (ObjectData& record : mObjectData) {
        for (char const* key : {"ConnectedFan", "ConnectedVacuum"}) {
            if (!record.properties.keyExists(key)) {
                continue;
            }
            std::string const name = record.properties[key].asString();
            // The key goes even when the link turns out to be unusable; from here on the pair
            // lives only in the two objects' pointers. The name is copied first because the log
            // line below still needs it.
            record.properties.removeValueForKey(key);
            auto* self = dynamic_cast<WindGenerator*>(record.object);
            auto* other = dynamic_cast<WindGenerator*>(_getObject(name));
            // Refused are an object that is no wind generator, a name that finds no wind
            // generator, and two of the same kind. An object naming itself falls under the last
            // case.
            if (!self || !other || self->isVacuum() == other->isVacuum()) {
                Logger::printf(kTag, 3, "Screen_Editor - %s of %s names no wind generator of the other kind [%s]\n",
                               key, record.object->getName(), name.c_str());
                continue;
            }
            // Either end may hold the name, so the two are sorted by kind before linking. Both
            // pointers are set from one key; if both ends name each other, the second pass just
            // sets the same pair again.
            WindGenerator* fan = self->isVacuum() ? other : self;
            WindGenerator* vacuum = self->isVacuum() ? self : other;
            fan->mLinkedVacuum = vacuum;
            vacuum->mLinkedFan = fan;
        }
    }
}

// Reads the level file a second time and compares its named elements with the records, to tell
// which ones gave no object. Elements without a name cannot be compared and are passed over.
void Screen_Editor::_logObjectsNotMade() {
    struct Read {
        LevelFile::Contents contents;
        void onRead(void* data) {
            Vostrel::FileReadAnswer read(data, "Screen_Editor");
            std::string reason;
            if (read.isRead()) {
                LevelFile::readContents(read.data(), read.length(), contents, reason);
            }
        }
    } read;
    // The reader is a local object and its contents are used right after this call, so this
    // depends on readFile calling back before it returns. If the file cannot be read, the contents
    // stay empty and nothing is logged.
    Vostrel::FileManager::getInstancePtr()->readFile(mWorld->mLoading.mLevelFilePath,
                                                     Vostrel::CreateMemberCallbackPtr(read, &Read::onRead),
                                                     PropertyList(), Vostrel::FileManager::PP_ExactName);
    for (LevelFile::ObjectElement const& element : read.contents.objects) {
        if (element.named && !_getObject(element.name)) {
            Logger::printf(kTag, 4, "Screen_Editor - level object [%s] was not made; a save leaves it out\n",
                           element.name.c_str());
        }
    }
}

// Answer to the requests made in _buildRecords(). The file name is matched against each record,
// since many objects can share one description.
void Screen_Editor::_gotDefaultProperties(void* parameters) {
    auto* got = static_cast<InteractiveObject::GotPropertyListCallbackParameters*>(parameters);
    if (!got) {
        return;
    }
    for (ObjectData& record : mObjectData) {
        if (record.file == got->mFileName) {
            record.defaults = got->mProperties;
        }
    }
}

// The pointer leads into mObjectData and is good only until a record is added, removed or moved.
// An object without a record, or a null that no record holds, gives null.
Screen_Editor::ObjectData* Screen_Editor::_getObjectDataPtr(InteractiveObject* object) {
    for (ObjectData& record : mObjectData) {
        if (record.object == object) {
            return &record;
        }
    }
    return nullptr;
}

// Unlike the pointer version, the copy outlives changes to mObjectData, and edits to it do not
// reach the record. For an unknown object it is a default record.
Screen_Editor::ObjectData Screen_Editor::_getObjectDataCopy(InteractiveObject* object) const {
    for (ObjectData const& record : mObjectData) {
        if (record.object == object) {
            return record;
        }
    }
    return ObjectData();
}

// Links are stored as names, so this is how they find their object again. If two objects share a
// name, the one that comes first in the level is returned.
InteractiveObject* Screen_Editor::_getObject(std::string const& name) const {
    for (ObjectData const& record : mObjectData) {
        if (record.object && name == record.object->getName()) {
            return record.object;
        }
    }
    return nullptr;
}

InteractiveObject* Screen_Editor::getObjectByName(std::string const& name) const {
    return _getObject(name);
}

// ---- selection

void Screen_Editor::selectObject(InteractiveObject* object, bool withGroup) {
    // Null clears the whole selection; an object is added to what is already selected rather than
    // replacing it. Hidden objects and objects without a record are not added.
    if (!object) {
        mSelection.clear();
    } else {
        if (withGroup) {
            // Whether the object was selected beforehand decides the direction. If not, the other
            // members of its groups join it; if so, they are dropped and the object stays alone of
            // its group. With a group of A, B and C, the first tap on A selects all three and a
            // second leaves just A.
            bool const selected = mSelection.count(object) != 0;
            for (std::set<InteractiveObject*> const& group : mGroups) {
                if (!group.count(object)) {
                    continue;
                }
                for (InteractiveObject* member : group) {
                    if (member == object) {
                        continue;
                    }
                    if (!selected) {
                        if (!mSelection.count(member)) {
                            // Members are added without their groups; otherwise two members would
                            // keep selecting each other without end.
                            selectObject(member, false);
                        }
                    } else {
                        mSelection.erase(member);
                    }
                }
            }
        }
        ObjectData const* record = _getObjectDataPtr(object);
        if (record && record->visible) {
            SelectedObjData entry;
            entry.startAngle = object->getWorldAngleZ();
            mSelection[object] = entry;
        }
    }
    mRotation = 0.0f;
    _refreshSelectionButtons();
    _refreshSelectionLabel();
}

void Screen_Editor::_refreshSelectionButtons() {
    size_t const n = mSelection.size();
    // The pair is examined only when exactly two objects are selected, which is the case
    // _isLinkablePair() is written for.
    _enableWidget(kLinkButton, n == 2 && _isLinkablePair());
    _enableWidget(kTrackButton, n == 2);
    _enableWidget(kPasteButton, n >= 1);
    _enableWidget(kGroupButton, n >= 2);
    _enableWidget(kEditPathButton, n == 1);
}

void Screen_Editor::_refreshSelectionLabel() {
    auto* label = dynamic_cast<Vostrel::Widget_Label*>(_widget(kSelectionLabel));
    if (!label) {
        return;
    }
    if (mSelection.empty()) {
        label->setText("No Selection [" + std::to_string(mObjectData.size()) + "]");
    } else {
        // Named after the selected object that comes first in the level, not the one that
        // happens to sit lowest in memory, so the label is the same from run to run.
        InteractiveObject const* named = mSelection.begin()->first;
        for (ObjectData const& record : mObjectData) {
            if (record.object && mSelection.count(record.object) != 0) {
                named = record.object;
                break;
            }
        }
        label->setText(std::string(named->getName()) + " [" + std::to_string(mSelection.size()) + "]");
    }
}

// Tests from the end of the list to its start, so of overlapping objects the one latest in the
// level is hit first. Passing the last hit as after goes on below it, which lets repeated taps
// step through a stack. A hit is added to the selection with its group; a miss clears the
// selection.
void Screen_Editor::selectObject(Vector2 const& point, InteractiveObject* after) {
    int const count = static_cast<int>(mObjectData.size());
    int start = count - 1;
    bool again = false;
    if (after) {
        for (int i = 0; i < count; ++i) {
            if (mObjectData[size_t(i)].object == after) {
                // With 5 records and after at index 3, the scan runs over 2, 1, 0 and, if that
                // finds nothing, once more from 4, where it may come back to the same object. With
                // after at index 0 it starts at 4 and covers everything at once, so no second scan
                // is needed.
                start = i > 0 ? i - 1 : count - 1;
                again = start < count - 1;
                break;
            }
        }
    }
    auto scan = [&](int from) -> InteractiveObject* {
        for (int i = from; i >= 0; --i) {
            ObjectData const& record = mObjectData[size_t(i)];
            if (record.visible && record.object && hitsObject(record.object, point)) {
                return record.object;
            }
        }
        return nullptr;
    };
    InteractiveObject* hit = scan(start);
    if (!hit && again) {
        hit = scan(count - 1);
    }
    if (hit) {
        selectObject(hit, true);
    } else {
        selectObject(nullptr, true);
    }
    // Comes after the selection has changed, because the buttons depend on its new size.
    _pickButtons(hit != nullptr);
}

void Screen_Editor::_pickButtons(bool hit) {
    _enableWidget(kDeleteButton, hit);
    _enableWidget(kHideButton, hit);
    // Reordering handles a single object, so these two buttons stay off when the hit brought its
    // group along or joined others.
    bool const one = hit && mSelection.size() == 1;
    _enableWidget(kToFrontButton, one);
    _enableWidget(kToBackButton, one);
}

void Screen_Editor::_selectAll() {
    mSelection.clear();
    for (ObjectData const& record : mObjectData) {
        if (record.visible && record.object) {
            SelectedObjData entry;
            entry.startAngle = record.object->getWorldAngleZ();
            mSelection[record.object] = entry;
        }
    }
    _refreshSelectionLabel();
}

// Selecting notes only the angle; the start position is filled in here. It has to run before a
// change that is measured from these values.
void Screen_Editor::_updateSelectionOriginalValues() {
    for (auto& entry : mSelection) {
        entry.second.startPosition = entry.first->getWorldPosition2D();
        entry.second.startAngle = entry.first->getWorldAngleZ();
    }
}

// With a selection, hides it and clears the selection, since hidden objects cannot be selected.
// With nothing selected, shows every object again, not just those hidden last.
void Screen_Editor::_toggleGhost() {
    if (!mSelection.empty()) {
        for (auto const& entry : mSelection) {
            if (ObjectData* record = _getObjectDataPtr(entry.first)) {
                record->visible = false;
            }
        }
        selectObject(nullptr, true);
        return;
    }
    for (ObjectData& record : mObjectData) {
        record.visible = true;
    }
}

// ---- deleting and reordering

void Screen_Editor::_deleteSelection() {
    // The objects are copied out first because removeObject() erases from mSelection, which would
    // break a loop running over it.
    std::vector<InteractiveObject*> selected;
    for (auto const& entry : mSelection) {
        selected.push_back(entry.first);
    }
    for (InteractiveObject* object : selected) {
        removeObject(object);
    }
    // Also refreshes the buttons and the label, which then shows the new object count.
    selectObject(nullptr, true);
}

// Removes every trace of the object from the editor before the world deletes it: the links by name
// in other records, then groups, selection, paste sources and its own record. The deletion has to
// come last, since the steps before it still use the object or would leave pointers to freed
// memory. Without a record or a world nothing is done.
void Screen_Editor::removeObject(InteractiveObject* object) {
    auto found = std::find_if(mObjectData.begin(), mObjectData.end(),
                              [object](ObjectData const& record) { return record.object == object; });
    if (found == mObjectData.end() || !mWorld) {
        return;
    }
    // Copied because the links are matched by name. The loop below changes only the inside of
    // records, so the iterator found stays valid until the record itself is erased.
    std::string const name = object->getName();
    for (ObjectData& record : mObjectData) {
        if (record.object == object) {
            continue;
        }
        auto connection = std::find_if(record.spoutConnections.begin(), record.spoutConnections.end(),
                                       [&name](SpoutConnection const& c) { return c.name == name; });
        if (connection != record.spoutConnections.end()) {
            record.spoutConnections.erase(connection);
            // The rest take over the lost part: of three connections at a third each, two at a
            // half remain.
            shareEqually(record.spoutConnections);
        }
        record.connectedObjects.erase(name);
    }
    for (auto group = mGroups.begin(); group != mGroups.end();) {
        group->erase(object);
        // A group that has run empty must go, because _toggleGroup() counts a group without
        // members as fully selected and would dissolve it instead of making a new one.
        group = group->empty() ? mGroups.erase(group) : std::next(group);
    }
    mSelection.erase(object);
    mPasteSources.erase(std::remove(mPasteSources.begin(), mPasteSources.end(), object), mPasteSources.end());
    mObjectData.erase(found);
    // The world lets every other object drop its pointers to it (spouts, doors, generators,
    // switches, linked fans and vacuums), takes it out of its lists and deletes it.
    mWorld->_removeFlaggedObjects({object});
}

void Screen_Editor::_moveSelectedToEnd(bool toFront) {
    if (mSelection.size() != 1 || !mWorld) {
        return;
    }
    InteractiveObject* object = mSelection.begin()->first;
    auto found = std::find_if(mObjectData.begin(), mObjectData.end(),
                              [object](ObjectData const& record) { return record.object == object; });
    if (found == mObjectData.end()) {
        return;
    }
    // Copied, as the erase on the next line destroys the record in the list.
    ObjectData const record = *found;
    mObjectData.erase(found);
    // The world's list is changed in step with the records, so both keep the same order. The end
    // is the front: picking starts there, so an object moved to the front is hit before those it
    // overlaps.
    std::vector<InteractiveObject*>& objects = mWorld->mObjects;
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
    if (toFront) {
        mObjectData.push_back(record);
        objects.push_back(object);
    } else {
        mObjectData.insert(mObjectData.begin(), record);
        objects.insert(objects.begin(), object);
    }
}

// ---- links

bool Screen_Editor::_isLinkablePair() const {
    // Accepts drain with source, one switch with an object of any other kind, drain with
    // generator, generator with door, and vacuum with fan. Two switches are refused, and so are
    // two drains, because a connection needs one side to hold the list and the other to be named
    // in it.
    LinkClasses classes;
    for (auto const& entry : mSelection) {
        classes.add(entry.first);
    }
    if (classes.drains >= 1 && classes.sources >= 1) {
        return true;
    }
    if (classes.switches == 1) {
        return true;
    }
    if (classes.drains >= 1) {
        return classes.generators >= 1;
    }
    if (classes.generators >= 1 && classes.doors >= 1) {
        return true;
    }
    return classes.vacuums >= 1 && classes.fans >= 1;
}

void Screen_Editor::_toggleLink() {
    LinkClasses classes;
    for (auto const& entry : mSelection) {
        classes.add(entry.first);
    }
    // The drain's links are kept in two places: connected spouts by name in its record, generators
    // in the spout itself. Linking a pair that is already linked takes the link away.
    if (classes.drain) {
        ObjectData* drainRecord = _getObjectDataPtr(classes.drain);
        auto* drain = static_cast<Spout*>(classes.drain);
        for (auto const& entry : mSelection) {
            InteractiveObject* other = entry.first;
            if (other == classes.drain) {
                continue;
            }
            if (other->mType == IO_TYPE_SPOUT && drainRecord) {
                int const type = static_cast<Spout*>(other)->mSpoutType;
                if (type == Spout::SPOUT_DRAIN || type == Spout::SPOUT_SPLITTER) {
                    continue;
                }
                std::string const name = other->getName();
                std::vector<SpoutConnection>& connections = drainRecord->spoutConnections;
                auto found = std::find_if(connections.begin(), connections.end(),
                                          [&name](SpoutConnection const& c) { return c.name == name; });
                if (found != connections.end()) {
                    connections.erase(found);
                } else {
                    // The 1 is only a placeholder, replaced at once by the equal share. Adding a
                    // second source brings both to 0.5.
                    connections.push_back(SpoutConnection{name, 1.0f});
                }
                shareEqually(connections);
            } else if (other == classes.generator) {
                if (drain->hasGenerator(classes.generator)) {
                    drain->removeGenerator(classes.generator);
                } else {
                    drain->addGenerator(classes.generator, true);
                }
            }
        }
    }
    // Tested apart from the drain, so a switch can also be linked to a drain. A switch takes any
    // selected object by name, and erase() returning 0 shows that the name was not there yet and
    // has to be added.
    if (classes.sw) {
        if (ObjectData* switchRecord = _getObjectDataPtr(classes.sw)) {
            for (auto const& entry : mSelection) {
                if (entry.first == classes.sw) {
                    continue;
                }
                std::string const name = entry.first->getName();
                if (!switchRecord->connectedObjects.erase(name)) {
                    switchRecord->connectedObjects.insert(name);
                }
            }
        }
    } else if (classes.door && classes.generator) {
        if (classes.door->hasGenerator(classes.generator)) {
            classes.door->removeGenerator(classes.generator);
        } else {
            classes.door->addGenerator(classes.generator);
        }
    } else if (classes.vacuum && classes.fan) {
        classes.fan->mLinkedVacuum = classes.fan->mLinkedVacuum ? nullptr : classes.vacuum;
        classes.vacuum->mLinkedFan = classes.vacuum->mLinkedFan ? nullptr : classes.fan;
    }
}

// ---- groups

void Screen_Editor::_toggleGroup() {
    // If any group is fully selected, all such groups are dissolved and nothing else happens.
    // Otherwise the selection becomes a new group. With a group of A and B, selecting both
    // dissolves it, while selecting A, B and C dissolves it too and needs a second call to group
    // all three.
    auto allSelected = [this](std::set<InteractiveObject*> const& group) {
        return std::all_of(group.begin(), group.end(),
                           [this](InteractiveObject* member) { return mSelection.count(member) != 0; });
    };
    bool dissolved = false;
    for (auto group = mGroups.begin(); group != mGroups.end();) {
        if (allSelected(*group)) {
            mGroups.erase(group);
            dissolved = true;
            // Erasing invalidates the iterator, so the search starts over from the first group.
            group = mGroups.begin();
        } else {
            ++group;
        }
    }
    if (dissolved) {
        return;
    }
    std::set<InteractiveObject*> grouped;
    for (auto const& entry : mSelection) {
        grouped.insert(entry.first);
        for (std::set<InteractiveObject*>& group : mGroups) {
            // An object belongs to one group at a time, so it leaves its old one. No group runs
            // empty here, because one with all its members selected was dissolved above.
            group.erase(entry.first);
        }
    }
    mGroups.push_back(grouped);
}

Vostrel::Color Screen_Editor::_getObjectHilightColor(InteractiveObject* object) const {
    for (size_t g = 0; g < mGroups.size(); ++g) {
        if (mGroups[g].count(object)) {
            // The colour follows the group's place in the list and starts over when the colours
            // run out: with 4 colours, group 5 has the colour of group 1. It also changes when an
            // earlier group is dissolved. mGroupColors must hold at least one colour, or the
            // remainder would divide by zero.
            return mGroupColors[g % mGroupColors.size()];
        }
    }
    return Vostrel::Color::Green;
}

// ---- overlay

void Screen_Editor::_drawLine(Vector2 const& from, Vector2 const& to, Vostrel::Color const& color) {
    // A line is a quad laid around its middle and turned to its direction. From (0, 0) to (30, 40)
    // that is a quad 50 long, centred on (15, 20) and turned by about 53 degrees.
    Vector2 const d = to - from;
    mSpriteBatch.drawQuad(mLineTexture, (from + to) * 0.5f, std::atan2(d.y, d.x), Vector2(d.length(), kLineWidth),
                          color);
}

// Draws for each selected object its box in the group's colour and its links, read afresh on each
// call. Links kept by name are looked up and skipped when the name finds nothing; generator and
// wind links are read from the objects.
void Screen_Editor::_drawSelectionOverlay() {
    for (auto const& entry : mSelection) {
        InteractiveObject* object = entry.first;
        Vector2 const p = object->getWorldPosition2D();
        Vostrel::Color const hilight = _getObjectHilightColor(object);
        if (object->mAABB.isValid()) {
            object->debugDrawAABB(&mSpriteBatch, hilight, 0.2f);
        } else {
            Vostrel::AABB const box = objectBox(object);
            if (box.isValid()) {
                Vector2 const lo = box.mMin, hi = box.mMax;
                _drawLine(lo, Vector2(hi.x, lo.y), hilight);
                _drawLine(Vector2(hi.x, lo.y), hi, hilight);
                _drawLine(hi, Vector2(lo.x, hi.y), hilight);
                _drawLine(Vector2(lo.x, hi.y), lo, hilight);
            }
        }
        ObjectData const* record = _getObjectDataPtr(object);
        if (!record) {
            continue;
        }
        for (SpoutConnection const& connection : record->spoutConnections) {
            InteractiveObject* target = _getObject(connection.name);
            if (!target) {
                continue;
            }
            Vector2 const q = target->getWorldPosition2D();
            _drawLine(p, q, Vostrel::Color::Red);
            Vector2 direction = q - p;
            // Two objects on the same spot give no direction to normalise, so the arrow head is
            // left out.
            if (direction.length() <= 0.0f) {
                continue;
            }
            direction.normalise();
            // Turns the direction by the barb angle to either side, and starts both barbs at the
            // target, so the arrow points from the holder of the connection to the connected
            // spout.
            for (float turn : {kBarbTurn, -kBarbTurn}) {
                Vector2 const barb(direction.x * std::cos(turn) - direction.y * std::sin(turn),
                                   direction.x * std::sin(turn) + direction.y * std::cos(turn));
                Vector2 const b = barb * kBarbLength;
                mSpriteBatch.drawQuad(mLineTexture, q + b * 0.5f, std::atan2(b.y, b.x), Vector2(kBarbLength, kLineWidth),
                                      Vostrel::Color::Red);
            }
        }
        for (std::string const& name : record->connectedObjects) {
            if (InteractiveObject* target = _getObject(name)) {
                _drawLine(p, target->getWorldPosition2D(), Vostrel::Color::Green);
            }
        }
        if (object->mType == IO_TYPE_SPOUT) {
            for (Generator* generator : static_cast<Spout*>(object)->mGenerators) {
                _drawLine(p, generator->getWorldPosition2D(), Vostrel::Color::Yellow);
            }
        }
        if (object->mType == IO_TYPE_WINDGENERATOR) {
            auto* wind = static_cast<WindGenerator*>(object);
            // The pair is drawn from the vacuum's side only; selecting just the fan shows no line.
            if (wind->isVacuum() && wind->mLinkedFan) {
                _drawLine(p, wind->mLinkedFan->getWorldPosition2D(), Vostrel::Color::Purple);
            }
        }
        // A generator does not list what it feeds here, so spouts and doors are searched for those
        // that hold it. That way the link shows whichever end is selected, in the same colour as
        // from the other end.
        if (object->mType == IO_TYPE_GENERATOR && mWorld) {
            auto* generator = static_cast<Generator*>(object);
            for (Spout* spout : mWorld->mSpouts) {
                if (spout->hasGenerator(generator)) {
                    _drawLine(spout->getWorldPosition2D(), p, Vostrel::Color::Yellow);
                }
            }
            for (ObjectData const& other : mObjectData) {
                if (other.object && other.object->mType == IO_TYPE_DOOR &&
                    static_cast<Door*>(other.object)->hasGenerator(generator)) {
                    _drawLine(other.object->getWorldPosition2D(), p, Vostrel::Color::Cyan);
                }
            }
        }
        if (object->mType == IO_TYPE_DOOR) {
            for (Generator* generator : static_cast<Door*>(object)->getGenerators()) {
                _drawLine(p, generator->getWorldPosition2D(), Vostrel::Color::Cyan);
            }
        }
    }
    if (mSelection.size() == 1) {
        InteractiveObject* object = mSelection.begin()->first;
        if (ObjectData const* record = _getObjectDataPtr(object)) {
            _drawPath(record->pathPoints, object);
        }
    }
}

void Screen_Editor::_drawPath(std::vector<Vector2> const& points, InteractiveObject* object) {
    // The points are relative to the object, so transformPoint() lets the path follow its
    // placement. Four points give three segments and the path is not closed; fewer than two points
    // draw nothing.
    for (size_t i = 1; i < points.size(); ++i) {
        mSpriteBatch.drawLineColored(kPathLayer, object->transformPoint(points[i - 1]), object->transformPoint(points[i]),
                                     0.2f, Vostrel::Color::Green);
    }
}

} // namespace Tumbel
