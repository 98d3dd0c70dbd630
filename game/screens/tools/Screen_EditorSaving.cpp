// The level editor's writers and the flows built on them: the level file in the form the
// level world reads, the group file beside it, play-testing in the gameplay screen, saving
// into the user folder (with a request to copy the files into the content tree) and
// reloading.
#include "game/screens/tools/Screen_Editor.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/Spout.h"
#include "game/objects/WindGenerator.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/tools/EditorGroupFile.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

// Each play-test writes to this one name in the user folder, so a new run replaces the file of the
// run before. The leading slash is needed because the path is joined to UserStoreBasePath without
// a separator.
char const* const kTag = "Screen_Editor";
char const* const kPlayTestFile = "/metaTemp.xml";
char const* const kLevelsFolder = "/Tumbel/Levels/";
// Unlike kLevelsFolder this path starts without a slash: it opens the destination of the copy
// request and is not joined to the user folder.
char const* const kContentLevels = "Content/Tumbel/Levels/";

// Objects the level world makes itself when it loads a level (portal doors, the tracks of
// moving objects) and objects of other games' content are not written.
bool isWrittenObject(Screen_Editor::ObjectData const& record) {
    // Tested first, so that callers may use record.object freely once this function has answered
    // true. Both passes of saveLevel ask it, which keeps the door numbering in step with the
    // objects really written.
    if (!record.object) {
        return false;
    }
    std::string const name = record.object->getName();
    if (record.file.find("grubel_shower_head.hs") != std::string::npos ||
        record.file.find("shower_head_snorle.hs") != std::string::npos) {
        return false;
    }
    if (name == "SNORLE_FOOD" || name == "ZELK_EVIL_OBJ") {
        return false;
    }
    // The marks are looked for anywhere in the name, not just at its start: "PORTAL_DOOR_3" and
    // "Crate_autotrack" are both left out. An object of the designer's own whose name holds one of
    // them would not be saved either.
    for (char const* made : {"PORTAL_DOOR_", "PORTAL_BOTTOM_", "_autotrack"}) {
        if (name.find(made) != std::string::npos) {
            return false;
        }
    }
    return true;
}

// Keys written whatever their defaults say.
bool alwaysWritten(std::string const& key) {
    // Type and StarType must match whole, while the other two match as part of a key, so
    // "FluidType0" is written as well as "FluidType".
    return key == "Type" || key == "StarType" || key.find("FluidType") != std::string::npos ||
           key.find("NumberParticles") != std::string::npos;
}

// The new node belongs to the parent's document and is freed with it, so callers keep no
// ownership. The name is given without a namespace or text content.
xmlNodePtr newChild(xmlNodePtr parent, char const* name) {
    return xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
}

// Cell 3, 7 becomes "3,7", without a space.
std::string cellText(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

// ---- the level file

bool Screen_Editor::saveLevel(std::string const& path, bool& groupFileWritten) {
    // Cleared before anything can fail, so that each early return leaves the caller with false and
    // no stale answer.
    groupFileWritten = false;
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::newDoc("Objects", doc);
    if (!root) {
        return false;
    }
    // Portal doors take their names from the world as the level loads, numbered across the
    // portals in file order: a link is written under the name its door will have then, so
    // moving or deleting a portal keeps each generator on the door it feeds.
    std::map<Door const*, std::string> portalDoorNames;
    // The count runs on from portal to portal: two written portals with two doors each give
    // PORTAL_DOOR_0 and 1, then 2 and 3. The order of mObjectData decides the numbers, and the
    // writing loop below must walk it in the same order.
    int doorNumber = 0;
    for (ObjectData const& record : mObjectData) {
        // isWrittenObject stands first because it also rules out a null object, which the type
        // test would dereference.
        if (isWrittenObject(record) && record.object->mType == IO_TYPE_PORTAL) {
            for (Door const* door : static_cast<Portal*>(record.object)->mDoors) {
                portalDoorNames[door] = "PORTAL_DOOR_" + std::to_string(doorNumber++);
            }
        }
    }
    // Not a const loop, since the current angle is stored back into each record's properties
    // before they are written.
    for (ObjectData& record : mObjectData) {
        if (!isWrittenObject(record)) {
            continue;
        }
        InteractiveObject* object = record.object;
        xmlNodePtr element = newChild(root, "Object");
        Vostrel::XML::newString(element, "name", object->getName());
        Vostrel::XML::newVector2(newChild(element, "AbsoluteLocation"), "value", object->getWorldPosition2D());
        float const degrees = object->getWorldAngleZ() * kDegreesPerRadian;
        // The angle is taken from the object as it stands now and replaces what the record held. A
        // NaN or infinite angle is written as 0, so that the file holds a plain number.
        record.properties.setValueForKey("Angle", Property(std::isfinite(degrees) ? degrees : 0.0f));

        PropertyList out;
        for (auto const& entry : record.properties) {
            // A property goes out only when it has no default, differs from it or is on the forced
            // list. The comparison is made on the text form: a value that prints the same as its
            // default is left out and comes from the defaults again on loading.
            Property const* fallback = record.defaults.getValueForKey(entry.first);
            if (alwaysWritten(entry.first) || !fallback || fallback->asString() != entry.second.asString()) {
                out.setValueForKey(entry.first, entry.second);
            }
        }
        // Name and probability share one index, so ConnectedSpout0 belongs with
        // ConnectedSpoutProbability0. These keys are set after the plain properties and so replace
        // entries of the same name.
        for (size_t i = 0; i < record.spoutConnections.size(); ++i) {
            out.setValueForKey("ConnectedSpout" + std::to_string(i), Property(record.spoutConnections[i].name));
            out.setValueForKey("ConnectedSpoutProbability" + std::to_string(i),
                               Property(record.spoutConnections[i].probability));
        }
        int i = 0;
        for (std::string const& name : record.connectedObjects) {
            out.setValueForKey("ConnectedObject" + std::to_string(i++), Property(name));
        }
        if (object->mType == IO_TYPE_SPOUT) {
            // The cast rests on mType alone; an object marked IO_TYPE_SPOUT has to be a Spout. The
            // links are read from the live object, not from the record.
            std::vector<Generator*> const& generators = static_cast<Spout*>(object)->mGenerators;
            for (size_t g = 0; g < generators.size(); ++g) {
                out.setValueForKey("ConnectedGenerator" + std::to_string(g),
                                   Property(std::string(generators[g]->getName())));
            }
        }
        if (object->mType == IO_TYPE_GENERATOR) {
            // Counts the links kept, not the doors visited, so the keys have no gap: when the
            // second of three doors is skipped, the other two become ConnectedDoor0 and
            // ConnectedDoor1.
            int written = 0;
            for (Door const* door : static_cast<Generator*>(object)->mDoors) {
                std::string name = door->getName();
                // rfind with position 0 can match only at the start, which makes this a prefix
                // test. Other doors keep the name they have.
                if (name.rfind("PORTAL_DOOR_", 0) == 0) {
                    // Looked up by pointer, because the present name may be out of date. If the
                    // portal owning doors 0 and 1 was deleted, the door now called PORTAL_DOOR_2
                    // is written as PORTAL_DOOR_0, the name it gets on the next load.
                    auto const renamed = portalDoorNames.find(door);
                    if (renamed == portalDoorNames.end()) {
                        Logger::printf(kTag, 3, "%s: its link to %s, a door of a deleted portal, is not saved\n",
                                       object->getName(), name.c_str());
                        continue;
                    }
                    name = renamed->second;
                }
                out.setValueForKey("ConnectedDoor" + std::to_string(written++), Property(name));
            }
        }
        if (object->mType == IO_TYPE_WINDGENERATOR) {
            auto* wind = static_cast<WindGenerator*>(object);
            // A link is written only while the partner can still be found among the editor's
            // records, so the file does not name an object that has left the level.
            if (wind->isVacuum() && wind->mLinkedFan && _getObjectDataPtr(wind->mLinkedFan)) {
                out.setValueForKey("ConnectedVacuum", Property(std::string(wind->mLinkedFan->getName())));
            } else if (!wind->isVacuum() && wind->mLinkedVacuum && _getObjectDataPtr(wind->mLinkedVacuum)) {
                out.setValueForKey("ConnectedFan", Property(std::string(wind->mLinkedVacuum->getName())));
            }
        }
        // A curve is stored as one PathPoints text with all its points joined by commas; a path of
        // single positions gets one property per point, PathPos0, PathPos1 and so on. Only one of
        // the two forms is written for an object.
        if (record.pathIsCurve) {
            std::string points;
            for (Vector2 const& point : record.pathPoints) {
                points += (points.empty() ? "" : ",") + Vostrel::StringHelper::vector2ToStr(point);
            }
            // A curve without points leaves the key out instead of writing an empty text.
            if (!points.empty()) {
                out.setValueForKey("PathPoints", Property(points));
            }
        } else {
            for (size_t p = 0; p < record.pathPoints.size(); ++p) {
                out.setValueForKey("PathPos" + std::to_string(p), Property(record.pathPoints[p]));
            }
        }
        // Kept, so that the object still opens in path mode after a save.
        if (record.pathEditorDefault) {
            out.setValueForKey("PathEditorDefault", Property(1));
        }
        Vostrel::XML::newPropertyList(element, out, "Properties");
    }
    // The level's own properties hang directly under the root, beside the Object elements, and are
    // left out when there are none.
    if (mWorld && !mWorld->mLevelProperties.empty()) {
        Vostrel::XML::newPropertyList(root, mWorld->mLevelProperties, "Properties");
    }
    if (mWorld) {
        // Each region is stored by its top-left and bottom-right cells, with its properties in a
        // child element of its own.
        for (World::RegionInfo const& region : mWorld->mRegions) {
            xmlNodePtr element = newChild(root, "Region");
            Vostrel::XML::newString(element, "tlCell", cellText(region.tlX, region.tlY));
            Vostrel::XML::newString(element, "brCell", cellText(region.brX, region.brY));
            Vostrel::XML::newPropertyList(element, region.properties, "Properties");
        }
    }
    // The result is held in a variable so that the document can be freed before either return;
    // returning straight from a failed save would leak it.
    bool const written = Vostrel::XML::saveDoc(path, doc);
    Vostrel::XML::cleanupDoc(doc);
    if (!written) {
        Logger::printf(kTag, 4, "Screen_Editor - the level file [%s] could not be written; the old one is kept\n",
                       path.c_str());
        return false;
    }
    // The group file is written only after the level file has succeeded, under the same name with
    // another extension: "one.xml" gets "one.editordata" beside it. Its failure does not fail the
    // save; it only shows in groupFileWritten.
    groupFileWritten = saveEditorMetafile(Vostrel::StringHelper::changeExtension(path, ".editordata"));
    return true;
}

// ---- the group file

bool Screen_Editor::saveEditorMetafile(std::string const& path) {
    // Without groups no file is written, and the false answer keeps _save from asking for a copy
    // of one.
    if (mGroups.empty()) {
        return false;
    }
    // Members in record order: the order of pointers changes from run to run.
    EditorGroupFile::Groups groups;
    for (std::set<InteractiveObject*> const& group : mGroups) {
        std::vector<std::string> names;
        // Each group walks all the records and picks its members from them. A member that no
        // longer has a record is thereby left out, and the same level gives the same file each
        // time.
        for (ObjectData const& record : mObjectData) {
            if (record.object && group.count(record.object)) {
                names.push_back(record.object->getName());
            }
        }
        groups.push_back(names);
    }
    if (!EditorGroupFile::write(path, groups)) {
        Logger::printf(kTag, 4, "Screen_Editor - the group file [%s] could not be written; the old one is kept\n",
                       path.c_str());
        return false;
    }
    return true;
}

// Receives the answer to a file read. An unread file ends it quietly, since a level need not have
// groups, while a file that cannot be understood is logged and adds nothing.
void Screen_Editor::_loadedEditorData(void* parameters) {
    Vostrel::FileReadAnswer read(parameters, "Screen_Editor");
    if (!read.isRead()) {
        return;
    }
    EditorGroupFile::Groups groups;
    std::string dropped;
    bool const ok = EditorGroupFile::read(read.data(), read.length(), groups, &dropped);
    if (!ok) {
        Logger::printf(kTag, 4, "Screen_Editor - group file [%s] is no group file; no groups read\n",
                       read.path().c_str());
        return;
    }
    // Reached only when the file as a whole was accepted: the parts that were dropped are logged
    // and the remaining groups are still used.
    if (!dropped.empty()) {
        Logger::printf(kTag, 4, "Screen_Editor - group file [%s]: %s dropped\n", read.path().c_str(),
                       dropped.c_str());
    }
    for (std::vector<std::string> const& names : groups) {
        // A set, so a name listed twice gives one member. Names are looked up among the objects
        // present now, so the level's objects must exist before this runs; a name that finds none
        // is skipped.
        std::set<InteractiveObject*> group;
        for (std::string const& name : names) {
            if (InteractiveObject* object = _getObject(name)) {
                group.insert(object);
            }
        }
        mGroups.push_back(group);
    }
}

// ---- flows

bool Screen_Editor::_canWrite() const {
    // Asked by _playTest and _save before they touch the disk. A world must exist as well as a
    // finished load, since saveLevel would otherwise leave out the level properties and the
    // regions.
    if (!mLevelLoaded || mLevelLoadFailed || !mWorld) {
        Logger::printf(kTag, 4, "Screen_Editor - no level is open; nothing written\n");
        return false;
    }
    // With an empty base the play-test path would become "/metaTemp.xml", at the root of the file
    // system.
    if (GameSettings::UserStoreBasePath.empty()) {
        Logger::printf(kTag, 4, "Screen_Editor - no user folder to write into; nothing written\n");
        return false;
    }
    return true;
}

void Screen_Editor::_playTest() {
    // Asked before anything is written, so a build without the gameplay screen leaves the user
    // folder as it was.
    if (!ScreenLoader::canBuild(SCREEN_GAME)) {
        Logger::printf(kTag, 3, "Screen_Editor - no gameplay screen to play the level on; staying\n");
        return;
    }
    if (!_canWrite()) {
        return;
    }
    std::string const path = GameSettings::UserStoreBasePath + kPlayTestFile;
    // The answer is not looked at here; saveLevel's own result decides whether the play-test goes
    // on.
    Vostrel::FileHelper::makeFolders(GameSettings::UserStoreBasePath);
    bool groupFileWritten = false;
    if (!saveLevel(path, groupFileWritten)) {
        // The old play-test file would play an older level: no play-test.
        return;
    }
    // Level stays the path of the level being edited, while MetaFile points to the file just
    // written, so the play-test gets the unsaved edits without a regular save.
    PropertyList list;
    list.setValueForKey("Level", Property(mLevelPath));
    list.setValueForKey("CameraSize", Property(Vector2(64.0f, 96.0f)));
    list.setValueForKey("CameraPos", Property(Vector2(0.0f, 0.0f)));
    list.setValueForKey("PackName", Property(std::string()));
    list.setValueForKey("Name", Property("WIP"));
    list.setValueForKey("CameFromEditor", Property(1));
    list.setValueForKey("MetaFile", Property(path));
    // Set before the push, since the gameplay screen then covers this one.
    mHideWhenCovered = true;
    Vostrel::ScreenManager::pushScreen(SCREEN_GAME, list);
    Vostrel::ScreenManager::commitScreenChanges();
    selectObject(nullptr, true);
}

void Screen_Editor::_save() {
    if (!_canWrite()) {
        return;
    }
    // The extension is changed first and the folders are cut off after: "Levels/Pack/one.png" ends
    // as "one.xml".
    std::string const fileName =
        Vostrel::StringHelper::removePath(Vostrel::StringHelper::changeExtension(mLevelPath, ".xml"));
    std::string const folder = GameSettings::UserStoreBasePath + kLevelsFolder;
    // Checked before saveLevel so that a missing folder is reported as such, and no copy is
    // requested.
    if (!Vostrel::FileHelper::makeFolders(folder)) {
        Logger::printf(kTag, 4, "Screen_Editor - the folder [%s] cannot be made; nothing saved\n", folder.c_str());
        return;
    }
    std::string const src = folder + fileName;
    bool groupFileWritten = false;
    if (!saveLevel(src, groupFileWritten)) {
        // Copying the old file would put a stale level into the content tree.
        return;
    }
    // The user folder holds the file directly, while the content path gets the level's subfolders
    // back: with mFolders "A" and "B" the request names "Content/Tumbel/Levels/A/B/one.xml".
    std::string dest = kContentLevels;
    for (std::string const& name : mFolders) {
        dest += name + "/";
    }
    dest += fileName;
    PropertyList payload;
    payload.setValueForKey("src", Property(src));
    payload.setValueForKey("dest", Property(dest));
    Vostrel::BroadcastManager* broadcast = Vostrel::BroadcastManager::getInstancePtr();
    // This is a request only. The copying is left to whoever handles the message, and no answer is
    // waited for, which is why the log line says "asked".
    broadcast->messageTx(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_CopyFile, payload));
    // The same payload serves again with both paths replaced. It is sent only for a group file
    // written by this save, so an older one lying in the folder is not copied.
    if (groupFileWritten) {
        payload.setValueForKey("src", Property(Vostrel::StringHelper::changeExtension(src, ".editordata")));
        payload.setValueForKey("dest", Property(Vostrel::StringHelper::changeExtension(dest, ".editordata")));
        broadcast->messageTx(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_CopyFile, payload));
    }
    Logger::printf(kTag, 4, "Screen_Editor - saved [%s], copy asked to [%s]\n", src.c_str(), dest.c_str());
}

// Starts the editor anew on the same level, with the camera and folders carried over. Nothing is
// saved here, so edits not yet written are not kept by this call.
void Screen_Editor::_reload() {
    // Dropped first, so that the new editor screen does not get the cached picture of the level.
    Vostrel::TextureManager::getManager()->clearTexture(mLevelPath);
    PropertyList list;
    list.setValueForKey("Level", Property(mLevelPath));
    list.setValueForKey("CameraSize", Property(mCameraSize));
    list.setValueForKey("CameraPos", Property(mCameraPos));
    // The folders go over as Folder0, Folder1 and so on, with FolderSize telling the reader how
    // many to expect.
    for (size_t i = 0; i < mFolders.size(); ++i) {
        list.setValueForKey("Folder" + std::to_string(i), Property(mFolders[i]));
    }
    list.setValueForKey("FolderSize", Property(static_cast<int>(mFolders.size())));
    // The list is complete before this call, because popping takes this screen off as well. From
    // here on only the local list and constants are used; keep member access above this line.
    Vostrel::ScreenManager::popAllScreens();
    Vostrel::ScreenManager::pushScreen(SCREEN_EDITOR, list);
    Vostrel::ScreenManager::commitScreenChanges();
}

} // namespace Tumbel
