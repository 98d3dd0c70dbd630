// The level browser of the editor tools: one folder of the content's level tree, asked
// for as a listing and shown as text rows (folders first, then levels) or as an icon view
// of the level images. A folder row or the back key replaces the browser by the browser of
// the new folder; a level row opens the level in the level editor, or with the play toggle
// on in the gameplay screen.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "game/screens/TQScreen.h"

#include <string>
#include <vector>

namespace Tumbel {

class Screen_EditorLevelSelect : public TQScreen, public Vostrel::MessageReceiver {
public:
    enum WidgetId : int {
        kBackButton = 100,
        kPathLabel = 200,
        kIconList = 210,
        kRowGroup = 220,
        kPlayToggle = 300,
        kViewButton = 310,
        kScroller = 400,
        kFirstRow = 401,
        kLastRow = 1401,
    };

    Screen_EditorLevelSelect();
    ~Screen_EditorLevelSelect() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once per browser: up one folder, or to the episode select from the root.
    void backKeyPressed() override;
    void _buildUI() override;
    bool messageRx(Vostrel::Message const& message) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;

    void _finishedLoadingWidgets(void* parameters);

    // "/Content/Tumbel/Levels" and "/" + folder for each folder of the chain.
    std::string folderAskedFor() const;
    // "folder/" for each folder of the chain.
    std::string pathLabelText() const;
    // "/Tumbel/Levels/" + "folder/" for each folder + the file name.
    std::string levelPath(std::string const& fileName) const;

    std::vector<std::string> mFolders;
    std::vector<std::string> mSubFolders;
    bool mEditMode;
    bool mShowingList;
    bool mLevelChosen;
    Vostrel::SharedPtr<Vostrel::ProgrammaticTexture2D> mFolderTexture;
    Vostrel::SharedPtr<Vostrel::ProgrammaticTexture2D> mFileTexture;

private:
    void _takeListing(Vostrel::PropertyList const& listing);
    void _showList(bool list);
    void _openChosenLevel();
    bool _playToggleOn() const;
    // The chain's "Folder<i>" keys for the first count folders, "FolderSize" and, while the
    // play toggle is off, "EditMode".
    Vostrel::PropertyList _chainProperties(size_t count) const;
    Vostrel::Widget* _widget(int id) const;
};

} // namespace Tumbel
