// The port's services for the level editor:
//  - MID_CopyFile: a level or group file the editor wrote into the user folder is copied
//    into the user folder's content overlay ("<user>/Content/Tumbel/Levels/..."), never
//    anywhere else;
//  - the overlay: a file handler asked before the content folder that reads
//    "/Tumbel/Levels/*" and "/Tumbel/Objects/*" from "<user>/Content/" when a copy is there,
//    so a reload, a new run and the gameplay screen see saved edits (deleting the folder
//    brings the shipped files back);
//  - the "--editor[=<level image>]" start: the loading screen hands over to the editor on
//    that level (or to the level browser) instead of the main menu.
#pragma once

#include "Vostrel/core/FileManager.h"

#include <string>
#include <vector>

namespace Vostrel {
class PropertyList;
} // namespace Vostrel

namespace Port {

// The overlay folder below the user folder, and the content subfolders it may hold.
constexpr char const* kEditorContentFolder = "Content";

// A destination the editor may ask for: "Content/Tumbel/Levels/..." or
// "Content/Tumbel/Objects/...", relative, of plain components (no empty, "." or ".."
// component, no backslash or NUL), its file name ending in ".xml", ".editordata" or ".hs".
bool isAllowedEditorDestination(std::string const& dest);

// Copies src to userFolder/dest: src must be a regular file lying below userFolder once
// symbolic links are resolved, dest an allowed destination whose folder (made when missing)
// also resolves below userFolder. The copy replaces the old file atomically. False (with a
// diagnostic) when refused or failed; the old destination is then left as it was.
bool copyEditedFile(std::string const& src, std::string const& dest, std::string const& userFolder);

// The MID_CopyFile answer: "src" and "dest" of the payload into the game's user folder
// (GameSettings::UserStoreBasePath).
void answerCopyFile(Vostrel::PropertyList const& payload);

// Answers names below "/Tumbel/Levels/" and "/Tumbel/Objects/" from its folder when the
// file is there; everything else goes on to the next handler.
class EditorContentHandler : public Vostrel::FileManager::FileHandler {
public:
    // Files larger than this are not read from the overlay.
    static constexpr size_t kMaxFileBytes = size_t(16) << 20;

    explicit EditorContentHandler(std::string const& folder) : mFolder(folder) {}

    void fileExists(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                    Vostrel::PropertyList const& userData) override;
    void readFile(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                  Vostrel::PropertyList const& userData) override;
    std::string getName() const override { return "EDITOR_CONTENT"; }

    // The overlay file for a name, or "" when the name is not one the overlay holds.
    std::string overlayPath(std::string const& name) const;

private:
    std::string mFolder;
};

// Registers the overlay of the user folder ahead of the content folder (once per process).
void installEditorContent(std::string const& userFolder);

// The "--editor" option: whether it was given and the level image it names ("" for the
// level browser).
struct EditorStart {
    bool requested = false;
    std::string level;
};
EditorStart parseEditorOption(int argc, char** argv);
// Kept by runProcess for start-up, which installs the loading screen's hook from it.
EditorStart& editorStart();
// Sets ScreenSettings::hooks().openEditorAtStart for the requested start (nothing when
// none was requested).
void installEditorStart(EditorStart const& start);

} // namespace Port

namespace Port {

// At most this many entries answer one folder listing.
constexpr size_t kMaxListingEntries = 1001;

// The folder listing the editor's browser and palette ask for: "dir" is "/Content" or a
// folder below it of plain components, mapped onto contentFolder (and read-only); the
// answer holds the subfolders (names without "."; hidden and dotted ones skipped), then the
// files ending in "." + extension, each part sorted byte-wise, at most kMaxListingEntries.
// A file of the same name in userFolder's content overlay stands for the shipped one, so
// each name is listed once. False (with a diagnostic) when the request is refused.
bool listEditorFolder(std::string const& dir, std::string const& extension, std::string const& contentFolder,
                      std::string const& userFolder, std::vector<std::string>& entries);

// The MID_RequestDirectoryListing answer: MID_NotifyDirectoryListing broadcast within the
// call with "count" and the entries under "0", "1", ...; a refused request is not answered.
void answerDirectoryListing(Vostrel::PropertyList const& payload);

} // namespace Port
