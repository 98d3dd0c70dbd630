#include "port/EditorFiles.h"

#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/tools/Screen_Editor.h"
#include "game/settings/GameSettings.h"
#include "port/PortDiagnostics.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace Port {

namespace {

char const* const kOverlaidFolders[] = {"/Tumbel/Levels/", "/Tumbel/Objects/"};
char const* const kAllowedExtensions[] = {".xml", ".editordata", ".hs"};

bool hasNul(std::string const& text) {
    return text.find('\0') != std::string::npos;
}

// The path with every symbolic link and "."/".." resolved; "" when it does not exist.
std::string resolved(std::string const& path) {
    if (path.empty() || hasNul(path)) {
        return std::string();
    }
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool isBelow(std::string const& path, std::string const& folder) {
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// FileHelper::copyFile reads a source with one leading '/' removed (asset-style names): an
// absolute path is handed over with one more.
std::string copySource(std::string const& path) {
    return !path.empty() && path[0] == '/' ? "/" + path : path;
}

} // namespace

bool isAllowedEditorDestination(std::string const& dest) {
    if (dest.empty() || hasNul(dest) || dest[0] == '/' || dest.find('\\') != std::string::npos) {
        return false;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t const slash = dest.find('/', start);
        parts.push_back(dest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    if (parts.size() < 4 || parts[0] != kEditorContentFolder || parts[1] != "Tumbel" ||
        (parts[2] != "Levels" && parts[2] != "Objects")) {
        return false;
    }
    for (std::string const& part : parts) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    std::string const& file = parts.back();
    for (char const* extension : kAllowedExtensions) {
        size_t const n = std::strlen(extension);
        if (file.size() > n && file.compare(file.size() - n, n, extension) == 0) {
            return true;
        }
    }
    return false;
}

bool copyEditedFile(std::string const& src, std::string const& dest, std::string const& userFolder) {
    std::string const user = resolved(userFolder);
    if (user.empty()) {
        diagnostic("editor copy refused: the user folder \"%s\" does not exist", userFolder.c_str());
        return false;
    }
    std::string const source = resolved(src);
    struct stat status;
    if (source.empty() || !isBelow(source, user) || stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        diagnostic("editor copy refused: \"%s\" is no file of the user folder", src.c_str());
        return false;
    }
    if (!isAllowedEditorDestination(dest)) {
        diagnostic("editor copy refused: \"%s\" is no level, group or object file of the content overlay",
                   dest.c_str());
        return false;
    }
    std::string const target = Vostrel::StringHelper::addPathComponent(userFolder, dest);
    std::string const folder = Vostrel::StringHelper::getPath(target);
    if (!Vostrel::FileHelper::makeFolders(folder)) {
        diagnostic("editor copy failed: the folder \"%s\" cannot be made", folder.c_str());
        return false;
    }
    // A folder of the chain that is a link leading out of the overlay is refused.
    std::string const overlay = resolved(Vostrel::StringHelper::addPathComponent(userFolder, kEditorContentFolder));
    std::string const targetFolder = resolved(folder);
    if (overlay.empty() || !isBelow(targetFolder, overlay)) {
        diagnostic("editor copy refused: \"%s\" leads out of the content overlay", dest.c_str());
        return false;
    }
    if (!Vostrel::FileHelper::copyFile(copySource(source), target)) {
        diagnostic("editor copy failed: \"%s\" to \"%s\"; the old file is kept", src.c_str(), target.c_str());
        return false;
    }
    return true;
}

void answerCopyFile(Vostrel::PropertyList const& payload) {
    Vostrel::Property const* src = payload.getValueForKey("src");
    Vostrel::Property const* dest = payload.getValueForKey("dest");
    if (!src || !dest) {
        diagnostic("editor copy refused: no \"src\" or \"dest\"");
        return;
    }
    if (copyEditedFile(src->asString(), dest->asString(), Tumbel::GameSettings::UserStoreBasePath)) {
        diagnostic("editor copy: %s -> %s", src->asString().c_str(), dest->asString().c_str());
    }
}

// ---- the overlay

std::string EditorContentHandler::overlayPath(std::string const& name) const {
    if (hasNul(name) || Vostrel::StringHelper::climbsOut(name)) {
        return std::string();
    }
    // A content name, rooted or not ("./Tumbel/..." reaches the handlers as "Tumbel/...").
    std::string const rooted = !name.empty() && name[0] == '/' ? name : "/" + name;
    for (char const* folder : kOverlaidFolders) {
        if (rooted.compare(0, std::strlen(folder), folder) == 0 && rooted.size() > std::strlen(folder)) {
            return mFolder + rooted;
        }
    }
    return std::string();
}

void EditorContentHandler::readFile(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                                    Vostrel::PropertyList const& userData) {
    Vostrel::FileManager* files = Vostrel::FileManager::getInstancePtr();
    std::string const path = overlayPath(name);
    if (!path.empty() && Vostrel::FileHelper::regularFileExists(path)) {
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            std::vector<char> bytes;
            bool const whole = Vostrel::FileHelper::readStream(file, bytes, kMaxFileBytes);
            std::fclose(file);
            if (whole) {
                char* buffer = new char[bytes.empty() ? 1 : bytes.size()];
                std::memcpy(buffer, bytes.data(), bytes.size());
                files->_readSuccess(name, this);
                answerRead(callback, name, buffer, static_cast<unsigned>(bytes.size()), path, getName(), userData);
                return;
            }
            diagnostic("editor overlay: \"%s\" is too large or unreadable; the shipped file is read", path.c_str());
        }
    }
    files->_readFail(name, this, callback, userData);
}

void EditorContentHandler::fileExists(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                                      Vostrel::PropertyList const& userData) {
    Vostrel::FileManager* files = Vostrel::FileManager::getInstancePtr();
    std::string const path = overlayPath(name);
    if (!path.empty() && Vostrel::FileHelper::regularFileExists(path)) {
        files->_existSuccess(name, this);
        answerExists(callback, name, path, getName(), userData);
        return;
    }
    files->_existFail(name, this, callback, userData);
}

void installEditorContent(std::string const& userFolder) {
    static EditorContentHandler* installed = nullptr;
    if (installed) {
        return;
    }
    installed = new EditorContentHandler(Vostrel::StringHelper::addPathComponent(userFolder, kEditorContentFolder));
    Vostrel::FileManager::getInstancePtr()->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY - 1,
                                                           installed);
}

// ---- the start

EditorStart parseEditorOption(int argc, char** argv) {
    EditorStart start;
    static char const option[] = "--editor";
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i] || std::strncmp(argv[i], option, sizeof option - 1) != 0) {
            continue;
        }
        char const* rest = argv[i] + sizeof option - 1;
        if (*rest == '\0') {
            start.requested = true;
            start.level.clear();
        } else if (*rest == '=') {
            start.requested = true;
            start.level = rest + 1;
        }
    }
    return start;
}

EditorStart& editorStart() {
    static EditorStart start;
    return start;
}

void installEditorStart(EditorStart const& start) {
    if (!start.requested) {
        return;
    }
    std::string const level = start.level;
    Tumbel::ScreenSettings::hooks().openEditorAtStart = [level]() -> bool {
        if (level.empty()) {
            if (!Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_EDITOR_LEVEL_SELECT)) {
                diagnostic("--editor: there is no level browser; the main menu opens");
                return false;
            }
            Vostrel::PropertyList list;
            list.setValueForKey("FolderSize", Vostrel::Property(0));
            list.setValueForKey("EditMode", Vostrel::Property(true));
            Tumbel::ScreenSettings::goEditorLevelSelect(list);
            return true;
        }
        if (!Tumbel::Screen_Editor::isPlainLevelPath(level)) {
            diagnostic("--editor: \"%s\" is no level image of the content folder; the main menu opens", level.c_str());
            return false;
        }
        Vostrel::PropertyList list;
        list.setValueForKey("Level", Vostrel::Property(level));
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_EDITOR, list);
        Vostrel::ScreenManager::commitScreenChanges();
        return true;
    };
}

} // namespace Port
