#pragma once

#include "Vostrel/core/XMLDocument_Vostrel.h"

#include <functional>
#include <string>

namespace Vostrel {

// Installs a set of new or changed content files already placed in the user's
// content folder, as an archive description ("ArchiveDescription") lists them:
// sounds, music tracks, textures and atlases to reload, SQL scripts to run and
// old files to delete.
//
// Every file the installer touches itself (files to delete, their version files,
// scripts, music tracks) is resolved inside the user store folder; a path that is
// absolute or climbs out with ".." is refused with a log line. Sounds, textures
// and atlases are refreshed by logical content name through their managers.
class ZipUtilities {
public:
    // How the installer reaches the sound and texture managers. The owners of
    // those managers set them at start-up; an unset hook is skipped.
    struct ContentRefreshHooks {
        std::function<void(std::string const& path, bool reload, int group)> refreshSound;
        std::function<void(std::string const& path, int group)> refreshStreamedTrack;
        std::function<void(std::string const& path)> reloadTextureFromDisk;
        std::function<void(std::string const& path)> reloadTextureAtlas;
    };

    // The file manager's store folder (FileManager::mUserStoreBasePath).
    static std::string& mUserStoreBasePath;
    static ContentRefreshHooks mRefreshHooks;

    // Reads the description through the file manager and installs what it lists,
    // inside the call. With deleteDescription the description file is removed
    // afterwards.
    static void LoadArchiveDescription(std::string const& description, std::string const& userStoreFolder,
                                       bool deleteDescription);

    static void _xmlFileRead(void* data);
    static void _fileReadCallback(void* data);
    static void _sqlScriptRead(void* data);

    static void _handleSounds(XMLDocument_Vostrel::NamedIterator it);
    static void _handleStreamedTracks(XMLDocument_Vostrel::NamedIterator it);
    static void _handleTextures(XMLDocument_Vostrel::NamedIterator it);
    static void _handleAtlases(XMLDocument_Vostrel::NamedIterator it);
    static void _handleSQLFile(XMLDocument_Vostrel::NamedIterator it);
    static void _handleDeleteFiles(XMLDocument_Vostrel::NamedIterator it);

    // The path inside the store folder that a description path names; false
    // (with a log line) when it would leave the folder. With storeRelative the
    // text is below the folder by definition (a leading '/' only separates);
    // otherwise a leading '/' makes it absolute and refused.
    static bool _resolveInStore(std::string const& path, bool storeRelative, std::string& out);
    // A logical content name for a manager refresh; false when it is unusable.
    static bool _checkContentName(std::string const& path, std::string& out);
    // The version file of a path: the last component's extension changed to ".ver".
    static std::string _versionFilePath(std::string const& path);
};

} // namespace Vostrel
