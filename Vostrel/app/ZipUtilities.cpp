/*
 * Installs the content named by an XML archive description. LoadArchiveDescription sets the store
 * folder and hands the description to the file manager, whose callback _xmlFileRead passes each
 * known group under "Files" to its handler and then works through "DeleteFiles". Handlers for
 * sounds, textures and atlases check a content name and call a hook in mRefreshHooks, while those
 * for tracks, scripts and deletes first turn the path into one under mUserStoreBasePath. Scripts
 * and deletes that carry a version are finished in a further callback, _sqlScriptRead or
 * _fileReadCallback.
 */
#include "Vostrel/app/ZipUtilities.h"

#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

#include <vector>

namespace Vostrel {

// A reference, not a copy: the assignment in LoadArchiveDescription also changes the folder held
// by the file manager, and that change outlasts the install.
std::string& ZipUtilities::mUserStoreBasePath = FileManager::mUserStoreBasePath;
ZipUtilities::ContentRefreshHooks ZipUtilities::mRefreshHooks;

namespace {

char const* const kTag = "Vostrel";
char const* const kDeleteFileKey = "delete_file";
char const* const kFilePathKey = "file_path";
char const* const kVersionKey = "version";

// Writes out only on success, so callers must test the result before they use the text.
bool _attribute(XMLDocument_Vostrel::Iterator const& it, char const* name, std::string& out) {
    Property p;
    if (!it.getAttribute(name, p)) {
        return false;
    }
    out = p.asString();
    return true;
}

// "reload" present and not 0.
bool _reloadSet(XMLDocument_Vostrel::Iterator const& it) {
    std::string text;
    return _attribute(it, "reload", text) && StringHelper::strToInt(text) != 0;
}

} // namespace

void ZipUtilities::LoadArchiveDescription(std::string const& description, std::string const& userStoreFolder,
                                          bool deleteDescription) {
    // Has to come before readFile, because the handlers run inside that call and resolve their
    // paths against this folder.
    mUserStoreBasePath = userStoreFolder;
    PropertyList userData;
    // The callback is a static function that receives one pointer, so the flag travels with the
    // request as 1 or 0 and is read back at the end of _xmlFileRead.
    userData.setValueForKey(kDeleteFileKey, Property(deleteDescription ? 1 : 0));
    FileManager::getInstancePtr()->readFile(description, CreateCallbackPtr(&ZipUtilities::_xmlFileRead),
                                            userData, FileManager::PP_TryPlatformTags);
}

bool ZipUtilities::_resolveInStore(std::string const& path, bool storeRelative, std::string& out) {
    if (path.empty() || mUserStoreBasePath.empty()) {
        Logger::printf(kTag, 4, "archive path '%s' refused: nothing to resolve\n", path.c_str());
        return false;
    }
    // Reading path[0] relies on the empty check above. For example, "/music/a.ogg" is refused for
    // a script, which passes storeRelative as false, but goes on to the join for a streamed track,
    // which passes true.
    if (!storeRelative && path[0] == '/') {
        Logger::printf(kTag, 4, "archive path '%s' refused: absolute paths are not installed\n",
                       path.c_str());
        return false;
    }
    // Applies to both kinds of path, and looks at the text as given, before the store folder is
    // put in front of it.
    if (StringHelper::climbsOut(path)) {
        Logger::printf(kTag, 4, "archive path '%s' refused: it leaves the store folder\n", path.c_str());
        return false;
    }
    // Exactly one separator: a plain join could name a sibling of the folder.
    out = StringHelper::addPathComponent(mUserStoreBasePath, path);
    return true;
}

bool ZipUtilities::_checkContentName(std::string const& path, std::string& out) {
    if (!FileManager::normalizeName(path, out)) {
        Logger::printf(kTag, 4, "archive content name '%s' refused\n", path.c_str());
        return false;
    }
    // Keep the name as content lists write it (one leading '/').
    if (!path.empty() && path[0] == '/' && (out.empty() || out[0] != '/')) {
        // Reached only when the input began with '/' and the normalized name does not: if
        // "/ui/a.png" came back as "ui/a.png", it becomes "/ui/a.png" again.
        out = "/" + out;
    }
    return true;
}

// The folder is split off first so that a dot in a folder name is left alone:
// "packs/v1.2/level.dat" gives "packs/v1.2/level.ver". The parts are joined without adding a
// separator, so this relies on getPath keeping the trailing one.
std::string ZipUtilities::_versionFilePath(std::string const& path) {
    std::string folder = StringHelper::getPath(path);
    std::string name = StringHelper::removePath(path);
    return folder + StringHelper::changeExtension(name, ".ver");
}

void ZipUtilities::_xmlFileRead(void* data) {
    FileReadAnswer read(data, "ZipUtilities");
    if (!read.isRead()) {
        Logger::printf(kTag, 4, "archive description not found: %s\n", read.path().c_str());
        return;
    }
    {
        // The inner block ends the life of the parsed document before the description file may be
        // deleted below.
        XMLDocument_Vostrel document(read.data(), read.length(), "ArchiveDescription");
        if (document.isLoaded()) {
            // May be null when the description has no "Files" node. The loop condition tests for
            // that, so a description that lists only deletes still gets to them.
            xmlNodePtr files = XML::getNode(document.getRootNode(), "Files");
            for (XMLDocument_Vostrel::Iterator group =
                     XMLDocument_Vostrel::Iterator(files).getChildIterator();
                 files && group.isValid(); ++group) {
                // Groups are handled in the order the description lists them; one with an unknown
                // name is passed over without a log line.
                std::string name = group.getNodeName();
                if (name == "Sounds") {
                    _handleSounds(group.getChildNamedIterator("Sound"));
                } else if (name == "Textures") {
                    _handleTextures(group.getChildNamedIterator("Texture"));
                } else if (name == "Atlases") {
                    _handleAtlases(group.getChildNamedIterator("Atlas"));
                } else if (name == "StreamedTracks") {
                    _handleStreamedTracks(group.getChildNamedIterator("Track"));
                } else if (name == "SQLScripts") {
                    _handleSQLFile(group.getChildNamedIterator("Script"));
                }
            }
            // Runs after all groups under "Files", wherever the node stands in the XML.
            xmlNodePtr deletes = XML::getNode(document.getRootNode(), "DeleteFiles");
            if (deletes) {
                _handleDeleteFiles(
                    XMLDocument_Vostrel::Iterator(deletes).getChildNamedIterator("DeleteFile"));
            }
        } else {
            Logger::printf(kTag, 4,
                           "archive description %s is not an ArchiveDescription; nothing installed\n",
                           read.path().c_str());
        }
    }

    // Also reached when the document did not load, so with the flag set a description with the
    // wrong content is removed too. One that could not be read has already returned above.
    if (read.userData().keyExists(kDeleteFileKey) && read.userData()[kDeleteFileKey].asInt() != 0) {
        FileHelper::deleteFile(read.actualPath());
    }
}

void ZipUtilities::_handleSounds(XMLDocument_Vostrel::NamedIterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        std::string name;
        // The order of the tests matters: the name is checked only once path has been filled. A
        // refused entry is skipped and the rest of the group still runs.
        if (!_attribute(it, "path", path) || !_checkContentName(path, name)) {
            continue;
        }
        if (mRefreshHooks.refreshSound) {
            // A sound is refreshed whether or not "reload" is set; the flag is only passed on to
            // the hook.
            mRefreshHooks.refreshSound(name, _reloadSet(it), -1);
        }
    }
}

void ZipUtilities::_handleTextures(XMLDocument_Vostrel::NamedIterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        std::string name;
        // A texture without "reload" is left alone, unlike an atlas, where a missing attribute
        // means reload.
        if (!_reloadSet(it) || !_attribute(it, "path", path) || !_checkContentName(path, name)) {
            continue;
        }
        if (mRefreshHooks.reloadTextureFromDisk) {
            mRefreshHooks.reloadTextureFromDisk(name);
        }
    }
}

void ZipUtilities::_handleAtlases(XMLDocument_Vostrel::NamedIterator it) {
    for (; it.isValid(); ++it) {
        std::string reload;
        // Only a "reload" that is present and converts to 0 skips the atlas, so _reloadSet, which
        // treats a missing attribute as not set, cannot be used here.
        if (_attribute(it, "reload", reload) && StringHelper::strToInt(reload) == 0) {
            continue;
        }
        std::string path;
        std::string name;
        if (!_attribute(it, "path", path) || !_checkContentName(path, name)) {
            continue;
        }
        if (mRefreshHooks.reloadTextureAtlas) {
            mRefreshHooks.reloadTextureAtlas(name);
        }
    }
}

void ZipUtilities::_handleStreamedTracks(XMLDocument_Vostrel::NamedIterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        std::string resolved;
        // Passes true, so a leading '/' is accepted. The hook then gets the path inside the store
        // folder, not a content name as the sound hook does.
        if (!_attribute(it, "path", path) || !_resolveInStore(path, true, resolved)) {
            continue;
        }
        if (mRefreshHooks.refreshStreamedTrack) {
            mRefreshHooks.refreshStreamedTrack(resolved, -1);
        }
    }
}

void ZipUtilities::_handleSQLFile(XMLDocument_Vostrel::NamedIterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        std::string resolved;
        if (!_attribute(it, "path", path) || !_resolveInStore(path, false, resolved)) {
            continue;
        }
        // Removing the script is left to _sqlScriptRead, because the error count is known only
        // when the run has completed. The last argument is an empty callback.
        DatabaseManager::runSQL(resolved, CreateCallbackPtr(&ZipUtilities::_sqlScriptRead),
                                SharedPtr<Callback>());
    }
}

void ZipUtilities::_handleDeleteFiles(XMLDocument_Vostrel::NamedIterator it) {
    for (; it.isValid(); ++it) {
        std::string path;
        if (!_attribute(it, "path", path)) {
            continue;
        }
        std::string ignored;
        // Only the presence of the attribute counts: relative="0" also makes the path relative to
        // the store.
        bool relative = _attribute(it, "relative", ignored);
        std::string resolved;
        if (!_resolveInStore(path, relative, resolved)) {
            continue;
        }
        std::string version;
        // Without a version the delete has no condition and happens at once; with one, the
        // decision waits for the version file.
        if (!_attribute(it, kVersionKey, version)) {
            FileHelper::deleteFile(resolved);
            continue;
        }
        // _fileReadCallback sees only the version file it was given, so the file to delete and the
        // version required have to travel with the request.
        PropertyList userData;
        userData.setValueForKey(kFilePathKey, Property(resolved));
        userData.setValueForKey(kVersionKey, Property(version));
        userData.setValueForKey(kDeleteFileKey, Property(1));
        FileManager::getInstancePtr()->readFile(_versionFilePath(resolved),
                                                CreateCallbackPtr(&ZipUtilities::_fileReadCallback), userData,
                                                FileManager::PP_ExactName);
    }
}

void ZipUtilities::_fileReadCallback(void* data) {
    FileReadAnswer read(data, "ZipUtilities");
    // Without a record there is no user data, so neither the file nor the required version is
    // known.
    if (!read.hasRecord()) {
        return;
    }
    PropertyList const* userData = read.record()->mUserData;
    // A file is deleted only when its version is known to be older than the one
    // required; a version that cannot be read keeps the file.
    bool remove = false;
    if (read.isRead() && userData && userData->keyExists(kVersionKey)) {
        XMLDocument_Vostrel document(read.data(), read.length(), "Version");
        if (document.isLoaded() && XML::attrExists(document.getRootNode(), "number")) {
            int number = XML::parseInt(document.getRootNode(), "number");
            int required = StringHelper::strToInt((*userData)[kVersionKey].asString());
            // Strictly older: with 5 required, a file at version 4 is deleted and one at version 5
            // is kept.
            remove = number < required;
        }
    }
    if (!remove && userData && userData->keyExists(kFilePathKey)) {
        Logger::printf(kTag, 2, "kept %s: its version is not older than required or cannot be read\n",
                       (*userData)[kFilePathKey].asString().c_str());
    }
    // The presence of the delete key is tested, not its value; _handleDeleteFiles sets it on each
    // request it makes.
    if (remove && userData && userData->keyExists(kDeleteFileKey) && userData->keyExists(kFilePathKey)) {
        FileHelper::deleteFile((*userData)[kFilePathKey].asString());
    }
}

void ZipUtilities::_sqlScriptRead(void* data) {
    // The cast is unchecked, so this function may be registered only as the completion callback of
    // runSQL.
    auto* params = static_cast<DatabaseManager::RunSqlScriptCompletedCallbackParameters*>(data);
    if (!params) {
        return;
    }
    if (params->mErrorCount == 0) {
        // The path the installer asked for: it lies inside the store folder.
        FileHelper::deleteFile(params->mPath);
    } else {
        Logger::printf(kTag, 4, "script %s had %d error(s); kept for another try\n", params->mPath.c_str(),
                       params->mErrorCount);
    }
}

} // namespace Vostrel
