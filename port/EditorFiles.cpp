/*
 * Lets the level editor save, reload and list content without changing the shipped files. Edited
 * files are copied into a content overlay below the user folder; a file handler registered ahead
 * of the default one then serves them, and passes on whatever the overlay lacks. Folder listings
 * merge the shipped folder with the overlay. Requests arrive as property lists, are checked as
 * text and then against resolved paths, and refusals are reported through diagnostic. The start
 * option is parsed into an EditorStart, from which a hook is installed that opens the editor or
 * the level browser later.
 */
#include "port/EditorFiles.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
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
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace Port {

namespace {

// The closing slash is part of the match, so "/Tumbel/LevelsOld/a.xml" is not taken for a file of
// the levels folder.
char const* const kOverlaidFolders[] = {"/Tumbel/Levels/", "/Tumbel/Objects/"};
char const* const kAllowedExtensions[] = {".xml", ".editordata", ".hs"};

// The C file calls stop at the first NUL, so a path holding one would be checked as one text and
// opened as another.
bool hasNul(std::string const& text) {
    return text.find('\0') != std::string::npos;
}

// The path with every symbolic link and "."/".." resolved; "" when it does not exist.
std::string resolved(std::string const& path) {
    if (path.empty() || hasNul(path)) {
        return std::string();
    }
    // realpath needs room for PATH_MAX bytes when it is given a buffer.
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Compares text only, so both paths must already be resolved. The slash test keeps "/u/ab" from
// counting as below "/u/a", and a folder is not below itself.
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

// Judges the text alone and touches no file: the path is split at each slash, then the leading
// folders, the components and the file extension are checked in turn.
bool isAllowedEditorDestination(std::string const& dest) {
    if (dest.empty() || hasNul(dest) || dest[0] == '/' || dest.find('\\') != std::string::npos) {
        return false;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t const slash = dest.find('/', start);
        // Empty pieces are kept, so a doubled or trailing slash shows up as an empty part and is
        // refused below.
        parts.push_back(dest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // Three fixed folders and a file name make four parts at least: "Content/Tumbel/Levels/a.xml"
    // just passes, "Content/Tumbel/Levels" does not.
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
        // The name must be longer than the extension, so a file called just ".xml" is refused. The
        // comparison is case-sensitive.
        if (file.size() > n && file.compare(file.size() - n, n, extension) == 0) {
            return true;
        }
    }
    return false;
}

// The source and the destination text are checked before makeFolders, so a request refused by them
// creates nothing. The last check has to follow it, because realpath resolves only folders that
// exist.
bool copyEditedFile(std::string const& src, std::string const& dest, std::string const& userFolder) {
    std::string const user = resolved(userFolder);
    if (user.empty()) {
        diagnostic("editor copy refused: the user folder \"%s\" does not exist", userFolder.c_str());
        return false;
    }
    std::string const source = resolved(src);
    struct stat status;
    // The resolved path is tested rather than src, so a link inside the user folder that points
    // elsewhere is refused, as are folders and devices.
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
    // targetFolder is empty when the folder does not resolve, and isBelow then fails too. An
    // allowed destination lies at least two folders below the overlay, so the strict comparison
    // turns away no proper one.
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

// Only success is reported here; copyEditedFile gives its own diagnostic for each refusal or
// failure.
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
    // An empty result means "not ours" to both callers, which then pass the request on.
    if (hasNul(name) || Vostrel::StringHelper::climbsOut(name)) {
        return std::string();
    }
    // A content name, rooted or not ("./Tumbel/..." reaches the handlers as "Tumbel/...").
    std::string const rooted = !name.empty() && name[0] == '/' ? name : "/" + name;
    for (char const* folder : kOverlaidFolders) {
        // The bare folder name does not match; something must follow the slash.
        if (rooted.compare(0, std::strlen(folder), folder) == 0 && rooted.size() > std::strlen(folder)) {
            // With mFolder "/u/Content", the name "Tumbel/Levels/a.xml" gives
            // "/u/Content/Tumbel/Levels/a.xml".
            return mFolder + rooted;
        }
    }
    return std::string();
}

// Each request ends in one of two ways: _readSuccess followed by the answer, or _readFail with the
// callback and user data. A file that is missing, cannot be opened, is too large or fails to read
// takes the second way.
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
                // An empty file gets a one-byte buffer, while the answer still reports size 0.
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

// Uses the same path and file test as readFile but does not open the file, so one that is too
// large still counts as existing here.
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
    // The first call decides the folder; later calls return at once, even with another one. The
    // handler is kept for the life of the process.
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
    // Starts after the program name. When the option is repeated the last one wins, and a bare
    // "--editor" also clears a level named earlier.
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i] || std::strncmp(argv[i], option, sizeof option - 1) != 0) {
            continue;
        }
        // sizeof counts the closing NUL, hence the - 1: rest points just past the eight characters
        // of "--editor". For "--editorial" it begins with 'i', which matches neither branch, so
        // the argument is ignored.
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

// One object shared by all callers; the reference lets one store the parsed option and another
// read it later.
EditorStart& editorStart() {
    static EditorStart start;
    return start;
}

void installEditorStart(EditorStart const& start) {
    if (!start.requested) {
        return;
    }
    // The hook runs after this function has returned, so it captures its own copy of the level
    // instead of a reference to start.
    std::string const level = start.level;
    // The hook returns true once it has asked for an editor screen, and false when the main menu
    // should open instead.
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
        // The editor saves into the folders it is given, as the level browser gives them:
        // they are the ones between the levels folder and the file.
        std::string const root = "/Tumbel/Levels/";
        std::vector<std::string> folders;
        // Tested first because the loop below skips root.size() characters and relies on the level
        // really beginning with root.
        bool plain = Tumbel::Screen_Editor::isPlainLevelPath(level) && level.compare(0, root.size(), root) == 0;
        // Each round takes the text up to the next slash as a folder. In "/Tumbel/Levels/a/b/x"
        // the search starts at 15, collects "a" and "b", and stops at "x", which no slash follows.
        // A folder name that is not plain ends the loop early.
        for (size_t at = root.size(), slash; plain && (slash = level.find('/', at)) != std::string::npos;
             at = slash + 1) {
            folders.push_back(level.substr(at, slash - at));
            plain = Tumbel::Screen_Editor::isPlainFolderName(folders.back());
        }
        if (!plain) {
            diagnostic("--editor: \"%s\" is no level image of the content folder (%s...); the main menu opens",
                       level.c_str(), root.c_str());
            return false;
        }
        Vostrel::PropertyList list;
        list.setValueForKey("Level", Vostrel::Property(level));
        list.setValueForKey("FolderSize", Vostrel::Property(static_cast<int>(folders.size())));
        for (size_t i = 0; i < folders.size(); ++i) {
            // The keys run "Folder0", "Folder1" and so on, outermost folder first, and
            // "FolderSize" tells how many there are.
            list.setValueForKey("Folder" + std::to_string(i), Vostrel::Property(folders[i]));
        }
        // Popping comes before pushing, so the editor is not among the screens removed.
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_EDITOR, list);
        Vostrel::ScreenManager::commitScreenChanges();
        return true;
    };
}

// ---- folder listings

namespace {

bool isPlainComponent(std::string const& part) {
    return !part.empty() && part != "." && part != ".." && part.find('\\') == std::string::npos &&
           !hasNul(part);
}

// Accepts ASCII letters, digits and the underscore. A dot or slash in a requested extension is
// therefore refused.
bool isPlainWord(std::string const& word) {
    if (word.empty()) {
        return false;
    }
    for (char c : word) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// False when the text is only the ending itself, so something must stand before the extension.
bool endsWith(std::string const& text, std::string const& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Adds the folder's subfolders and its files of the extension (when it resolves inside
// root) to the two sets.
void collect(std::string const& folder, std::string const& root, std::string const& suffix,
             std::set<std::string>& folders, std::set<std::string>& files) {
    std::string const rootPath = resolved(root);
    std::string const path = resolved(folder);
    // The root itself may be listed, which isBelow alone would refuse. A folder that does not
    // exist adds nothing, as is normal for an overlay without that subfolder.
    if (rootPath.empty() || path.empty() || (path != rootPath && !isBelow(path, rootPath))) {
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        return;
    }
    while (dirent* entry = readdir(dir)) {
        std::string const name = entry->d_name;
        // Also drops the "." and ".." entries that readdir returns.
        if (name.empty() || name[0] == '.') {
            continue;
        }
        struct stat status;
        // stat follows links, so a link is sorted by what it points to; a dangling one fails here
        // and is skipped.
        if (stat((path + "/" + name).c_str(), &status) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            // A dotted folder name would read as a file to the browser; a link leading out
            // of the root is no folder of it.
            std::string const inside = resolved(path + "/" + name);
            if (name.find('.') == std::string::npos && isBelow(inside, rootPath)) {
                folders.insert(name);
            }
        } else if (S_ISREG(status.st_mode) && endsWith(name, suffix)) {
            files.insert(name);
        }
    }
    closedir(dir);
}

} // namespace

// Checks the request as text, turns it into a path relative to the root, and collects from the
// shipped folder and then the overlay into the same sets. The sets sort the names and drop
// duplicates. An empty or absent folder is an accepted request with no entries.
bool listEditorFolder(std::string const& dir, std::string const& extension, std::string const& contentFolder,
                      std::string const& userFolder, std::vector<std::string>& entries) {
    entries.clear();
    static std::string const kRoot = "/Content";
    // "/Content" and "/Content/..." pass; "/ContentOld" fails because its next character is no
    // slash.
    if (dir.compare(0, kRoot.size(), kRoot) != 0 || (dir.size() > kRoot.size() && dir[kRoot.size()] != '/')) {
        diagnostic("folder listing refused: \"%s\" is not below /Content", dir.c_str());
        return false;
    }
    if (!isPlainWord(extension)) {
        diagnostic("folder listing refused: \"%s\" is no plain extension", extension.c_str());
        return false;
    }
    std::string relative;
    size_t start = kRoot.size() + 1;
    // For "/Content/Tumbel/Levels" the parts "Tumbel" and "Levels" build relative as
    // "/Tumbel/Levels". Plain "/Content" skips the loop and leaves relative empty, while
    // "/Content/" enters it once with an empty part and is refused.
    while (start < dir.size() + 1 && dir.size() > kRoot.size()) {
        size_t const slash = dir.find('/', start);
        std::string const part = dir.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!isPlainComponent(part)) {
            diagnostic("folder listing refused: \"%s\" is no plain folder path", dir.c_str());
            return false;
        }
        relative += "/" + part;
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    std::set<std::string> folders;
    std::set<std::string> files;
    std::string const suffix = "." + extension;
    collect(contentFolder + relative, contentFolder, suffix, folders, files);
    // Without a user folder only the shipped content is listed.
    if (!userFolder.empty()) {
        std::string const overlay = Vostrel::StringHelper::addPathComponent(userFolder, kEditorContentFolder);
        collect(overlay + relative, overlay, suffix, folders, files);
    }
    for (std::set<std::string> const* part : {&folders, &files}) {
        for (std::string const& name : *part) {
            // The limit covers folders and files together. Folders go in first, so files are the
            // first to be cut, and a shortened list still counts as success.
            if (entries.size() == kMaxListingEntries) {
                return true;
            }
            entries.push_back(name);
        }
    }
    return true;
}

// listEditorFolder reports its own refusals, so a false result only ends the call without a
// broadcast. An accepted listing with no entries is still broadcast, with "count" 0.
void answerDirectoryListing(Vostrel::PropertyList const& payload) {
    Vostrel::Property const* dir = payload.getValueForKey("dir");
    Vostrel::Property const* extension = payload.getValueForKey("extension");
    if (!dir || !extension) {
        diagnostic("folder listing refused: no \"dir\" or \"extension\"");
        return;
    }
    std::vector<std::string> entries;
    if (!listEditorFolder(dir->asString(), extension->asString(), Tumbel::GameSettings::ContentBasePath,
                          Tumbel::GameSettings::UserStoreBasePath, entries)) {
        return;
    }
    Vostrel::PropertyList answer;
    answer.setValueForKey("count", Vostrel::Property(static_cast<int>(entries.size())));
    // The keys follow the order of entries, so a receiver reading "0" up to "count" - 1 gets the
    // folders before the files.
    for (size_t i = 0; i < entries.size(); ++i) {
        answer.setValueForKey(std::to_string(i), Vostrel::Property(entries[i]));
    }
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_NotifyDirectoryListing, answer));
}

} // namespace Port
