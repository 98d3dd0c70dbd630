/*
 * Browses the level folders, one folder per visit, and opens a chosen level in the gameplay screen
 * or the editor. The folder chain arrives in the property list; once the layout has loaded, a
 * directory listing is requested by message, and its answer fills the level list and builds the
 * rows. Pressing a folder or going back asks for this browser again with a longer or shorter
 * chain, while a pressed level is only noted and opened by the next update. The level list and the
 * current index live in GameSettings, and rows, icons and index all count levels in that list's
 * order.
 */
#include "game/screens/tools/Screen_EditorLevelSelect.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_IconList.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenProjection.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/tools/Screen_Editor.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <GLES/gl.h>

#include <algorithm>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::ScreenCoord;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Screen_EditorLevelSelect";
char const* const kLayout = "/Tumbel/Data/SN_EditorLevelSelect.xml";
Vostrel::Color const kFolderColor(86, 255, 245, 255);
Vostrel::Color const kFileColor(67, 255, 169, 255);
Vostrel::Color const kFolderRowColor(173, 212, 243, 255);
Vostrel::Color const kChosenRowColor(243, 219, 173, 255);
// Distance between two rows as a share of the screen height; a row is 0.05 high, which leaves
// 0.025 between neighbours.
float const kRowStep = 0.075f;

Vector2 toScreen(float x, float y) {
    return ScreenCoord::toScreen(ScreenCoord(x, y));
}

} // namespace

Screen_EditorLevelSelect::Screen_EditorLevelSelect()
    : TQScreen(SCREEN_EDITOR_LEVEL_SELECT), Vostrel::MessageReceiver(Vostrel::MC_Game), mEditMode(false),
      mShowingList(false), mLevelChosen(false) {}

Screen_EditorLevelSelect::~Screen_EditorLevelSelect() {
    mFolderTexture = Vostrel::SharedPtr<Vostrel::ProgrammaticTexture2D>();
    mFileTexture = Vostrel::SharedPtr<Vostrel::ProgrammaticTexture2D>();
}

// Reads the chain that _chainProperties writes: "FolderSize" and then "Folder0", "Folder1" and so
// on. A missing or negative size means the root folder, and a missing folder entry is tested as an
// empty name.
void Screen_EditorLevelSelect::loadPropertyList(PropertyList const& properties) {
    mFolders.clear();
    int count = 0;
    if (Property const* size = properties.getValueForKey("FolderSize")) {
        count = std::max(0, size->asInt());
    }
    for (int i = 0; i < count; ++i) {
        Property const* folder = properties.getValueForKey("Folder" + std::to_string(i));
        std::string const name = folder ? folder->asString() : std::string();
        // The chain becomes a folder path: a name that is no plain folder name drops it.
        if (!Screen_Editor::isPlainFolderName(name)) {
            Logger::printf(kTag, 4, "Screen_EditorLevelSelect - folder %d [%s] is no plain folder name; at the root\n",
                           i, name.c_str());
            // One refused name drops the folders read before it as well, so the browser opens at
            // the root and not halfway down the chain.
            mFolders.clear();
            break;
        }
        mFolders.push_back(name);
    }
    // Only the key's presence counts, not its value, so play mode is asked for by leaving the key
    // out.
    mEditMode = properties.keyExists("EditMode");
}

// The folder as the directory listing wants it, with "/Content" in front; levelPath builds the
// paths of the levels without that prefix. For the chain A, B this gives
// "/Content/Tumbel/Levels/A/B".
std::string Screen_EditorLevelSelect::folderAskedFor() const {
    std::string dir = "/Content/Tumbel/Levels";
    for (std::string const& folder : mFolders) {
        dir += "/" + folder;
    }
    return dir;
}

// Ends in a slash unless the chain is empty. levelPath relies on that: for the chain A, B and
// "x.png" it gives "/Tumbel/Levels/A/B/x.png", and at the root "/Tumbel/Levels/x.png".
std::string Screen_EditorLevelSelect::pathLabelText() const {
    std::string text;
    for (std::string const& folder : mFolders) {
        text += folder + "/";
    }
    return text;
}

std::string Screen_EditorLevelSelect::levelPath(std::string const& fileName) const {
    return "/Tumbel/Levels/" + pathLabelText() + fileName;
}

void Screen_EditorLevelSelect::enter() {
    PropertyList event;
    event.setValueForKey("location", Property("screen_editor_level_select"));
    GameSettings::sendAnalyticsEvent("page_view", event);
    _buildUI();
}

void Screen_EditorLevelSelect::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_EditorLevelSelect::_finishedLoadingWidgets));
}

// Runs when the layout has loaded or failed to. After a failure no listing is requested, so no
// rows are built.
void Screen_EditorLevelSelect::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_EditorLevelSelect - the layout [%s] did not load\n", kLayout);
        return;
    }
    // Both textures must exist before the listing is requested, because the rows built from the
    // answer use them.
    mFolderTexture = Vostrel::createProgrammaticSolidColorTexture2D("FOLDER_TEX", 8, 8, kFolderColor,
                                                                    Vostrel::TIMC_RGBA8888);
    mFileTexture =
        Vostrel::createProgrammaticSolidColorTexture2D("FILE_TEX", 8, 8, kFileColor, Vostrel::TIMC_RGBA8888);
    PropertyList request;
    request.setValueForKey("dir", Property(folderAskedFor()));
    request.setValueForKey("extension", Property("png"));
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_RequestDirectoryListing, request));
    // From here on the toggle alone holds the mode: _chainProperties and _openChosenLevel read its
    // state, not mEditMode. Switching it by hand is therefore carried along into the next folder.
    if (mEditMode) {
        if (auto* toggle = dynamic_cast<Vostrel::Widget_Toggle*>(_widget(kPlayToggle))) {
            toggle->mState = false;
        }
    }
    std::string const label = pathLabelText();
    if (!label.empty()) {
        if (auto* text = dynamic_cast<Vostrel::Widget_Label*>(_widget(kPathLabel))) {
            text->setText(label);
        }
    }
}

bool Screen_EditorLevelSelect::messageRx(Vostrel::Message const& message) {
    if (message.mID != Vostrel::MID_NotifyDirectoryListing) {
        return false;
    }
    _takeListing(message.mProperties);
    return true;
}

// Sorts the names into folders and levels, then builds the rows and the icons. The lists are
// filled before the row group is looked up, so GameSettings has the levels even when the layout
// has no place for rows.
void Screen_EditorLevelSelect::_takeListing(PropertyList const& listing) {
    GameSettings::mLevelList.clear();
    mSubFolders.clear();
    std::vector<std::string> fileNames;
    for (std::string const& name : Screen_Editor::listingNames(listing)) {
        // A name without a dot is taken for a folder, one with a dot for a level: "Forest" becomes
        // a folder row, "a.png" a level.
        if (name.find('.') == std::string::npos) {
            // Folders already in the chain, and the root's own name, are left out, so the rows do
            // not lead back into a folder the path has passed through.
            bool const inChain = std::find(mFolders.begin(), mFolders.end(), name) != mFolders.end();
            if (!inChain && name != "Levels") {
                mSubFolders.push_back(name);
            }
        } else {
            GameSettings::mLevelList.push_back(levelPath(name));
            fileNames.push_back(name);
        }
    }
    int const folders = static_cast<int>(mSubFolders.size());
    int const files = static_cast<int>(fileNames.size());
    int const n = folders + files;

    auto* group = dynamic_cast<Vostrel::Widget_Group*>(_widget(kRowGroup));
    auto* icons = dynamic_cast<Vostrel::Widget_IconList*>(_widget(kIconList));
    if (!group) {
        Logger::printf(kTag, 4, "Screen_EditorLevelSelect - the layout has no row group; no rows\n");
        return;
    }
    // Centre and height of the group follow the number of rows. With four rows the ends are -0.15
    // and 0.35, so the centre is at 0.1 and the height is 0.6 of the screen, while the rows
    // themselves stand from 0 to 0.225.
    Vector2 const top = toScreen(0.5f, -0.15f);
    Vector2 const bottom = toScreen(0.5f, 0.05f + kRowStep * float(n));
    group->setLocalPosition2D((top + bottom) * 0.5f);
    group->setBaseSize(Vector2(group->getBaseSize().x,
                               (0.3f + kRowStep * float(n)) * ScreenCoord::getScreenResolution().y));

    auto addRow = [&](int id, int index, Vostrel::SharedPtr<Vostrel::ProgrammaticTexture2D> const& texture,
                      std::string const& text) -> Vostrel::Widget_PushButton* {
        auto* row = new Vostrel::Widget_PushButton(id, toScreen(0.5f, kRowStep * float(index)), toScreen(0.8f, 0.05f),
                                                   texture, false);
        row->setFont("normal");
        row->setDisplayText(text);
        row->setLayer(group->getLayer());
        // Rows start hidden; _showList at the end of _takeListing shows them together with the
        // group and the scroller.
        row->setVisible(false);
        mWidgetManager->addWidget(row, 2);
        group->addWidget(row);
        return row;
    };
    // Folder rows take the first ids and level rows follow directly. handleEvent undoes this
    // numbering, so both must change together: with 3 folders, level 2 has the id kFirstRow + 5,
    // and 5 - 3 gives 2 again.
    for (int k = 0; k < folders; ++k) {
        addRow(kFirstRow + k, k, mFolderTexture, mSubFolders[size_t(k)])->mNormalTint = kFolderRowColor;
    }
    for (int j = 0; j < files; ++j) {
        if (icons) {
            icons->addIcon(GameSettings::mLevelList[size_t(j)], j);
        }
        std::string const& file = fileNames[size_t(j)];
        // Cut at the last dot, so "a.b.png" is shown as "a.b". Each name in this list has a dot,
        // so the search cannot fail.
        Vostrel::Widget_PushButton* row =
            addRow(kFirstRow + folders + j, folders + j, mFileTexture, file.substr(0, file.rfind('.')));
        if (j == GameSettings::currentLevelIndex) {
            row->mNormalTint = kChosenRowColor;
        }
    }

    auto* scroller = new Vostrel::Widget_ScrollableGroup(kScroller, toScreen(0.5f, 0.5f), toScreen(1.0f, 1.0f));
    scroller->setGroup(group);
    scroller->setDirectionMask(Vector2(0.0f, 1.0f));
    mWidgetManager->addWidget(scroller, 2);
    scroller->snapTo(Vector2(0.0f, -1.0f));
    scroller->setVisible(false);
    // The index may come from an earlier visit. It is -1 after a change of folder, and the row is
    // looked up first in case this listing has no such level.
    if (GameSettings::currentLevelIndex != -1 && _widget(kFirstRow + folders + GameSettings::currentLevelIndex)) {
        scroller->snapTo(kFirstRow + folders + GameSettings::currentLevelIndex);
    }
    _showList(true);
    // The view button is enabled only now that there are rows and icons to switch between.
    if (Vostrel::Widget* button = _widget(kViewButton)) {
        button->setEnabled(true);
    }
}

void Screen_EditorLevelSelect::_showList(bool list) {
    if (Vostrel::Widget* icons = _widget(kIconList)) {
        icons->setVisible(!list);
    }
    for (int id : {int(kRowGroup), int(kScroller)}) {
        if (Vostrel::Widget* widget = _widget(id)) {
            widget->setVisible(list);
        }
    }
    // Goes through the whole range of row ids instead of counting folders and files; ids without a
    // widget are skipped.
    for (int id = kFirstRow; id <= kLastRow; ++id) {
        if (Vostrel::Widget* row = _widget(id)) {
            row->setVisible(list);
        }
    }
    if (auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(_widget(kViewButton))) {
        // The caption names the view a press would switch to, not the one being shown.
        button->setDisplayText(list ? "ICONS" : "TEXT");
    }
    mShowingList = list;
}

// A missing toggle counts as off, which means edit mode.
bool Screen_EditorLevelSelect::_playToggleOn() const {
    auto* toggle = dynamic_cast<Vostrel::Widget_Toggle*>(_widget(kPlayToggle));
    return toggle && toggle->mState;
}

// The first count folders of the chain, in the form loadPropertyList reads. For the chain A, B, C
// a count of 2 gives A and B with a "FolderSize" of 2; a count beyond the chain's length is cut
// down to it.
PropertyList Screen_EditorLevelSelect::_chainProperties(size_t count) const {
    PropertyList list;
    for (size_t i = 0; i < count && i < mFolders.size(); ++i) {
        list.setValueForKey("Folder" + std::to_string(i), Property(mFolders[i]));
    }
    list.setValueForKey("FolderSize", Property(static_cast<int>(std::min(count, mFolders.size()))));
    if (!_playToggleOn()) {
        list.setValueForKey("EditMode", Property(true));
    }
    return list;
}

void Screen_EditorLevelSelect::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                           Vostrel::Widget*) {
    auto stopMusic = [] {
        Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
        if (sound && sound->isMusicPlaying()) {
            sound->stopMusic();
        }
    };
    int const folders = static_cast<int>(mSubFolders.size());
    switch (widgetId) {
    case kBackButton:
        backKeyPressed();
        return;
    case kIconList:
        stopMusic();
        // The icon's number is used directly as the level index, without a folder offset, since
        // only levels were added to the icon list.
        GameSettings::currentLevelIndex = record.valInt2;
        mLevelChosen = true;
        return;
    case kViewButton:
        _showList(!mShowingList);
        return;
    default:
        break;
    }
    // Once a folder has been pressed or the screen is going back, further row presses are dropped,
    // so the chain does not grow a second time.
    if (widgetId < kFirstRow || widgetId > kLastRow || mLeaving) {
        return;
    }
    int const index = widgetId - kFirstRow;
    if (index < folders) {
        mLeaving = true;
        // An index is only good for the list of one folder, so it must not reach the next one,
        // where it would mark some other level.
        GameSettings::currentLevelIndex = -1;
        mFolders.push_back(mSubFolders[size_t(index)]);
        ScreenSettings::goEditorLevelSelect(_chainProperties(mFolders.size()));
        return;
    }
    stopMusic();
    GameSettings::currentLevelIndex = index - folders;
    mLevelChosen = true;
}

// A chosen level is opened here and not in handleEvent, so the screens are not popped from inside
// the event of one of their own widgets. The flag is cleared first, so one press opens one level,
// even when the index is refused.
void Screen_EditorLevelSelect::update(float dt, bool isTop) {
    if (mLevelChosen) {
        mLevelChosen = false;
        _openChosenLevel();
    }
    (void)isTop;
    mWidgetManager->update(dt);
}

void Screen_EditorLevelSelect::_openChosenLevel() {
    int const index = GameSettings::currentLevelIndex;
    if (index < 0 || size_t(index) >= GameSettings::mLevelList.size()) {
        Logger::printf(kTag, 4, "Screen_EditorLevelSelect - level %d is not in the list; nothing opened\n", index);
        return;
    }
    // The folder chain goes along with the level. "EditMode" is taken out again, because here the
    // choice between playing and editing lies in which screen is pushed.
    PropertyList list = _chainProperties(mFolders.size());
    list.removeValueForKey("EditMode");
    list.setValueForKey("Level", Property(GameSettings::mLevelList[size_t(index)]));
    list.setValueForKey("CameraSize", Property(Vector2(64.0f, 96.0f)));
    list.setValueForKey("CameraPos", Property(Vector2(0.0f, 0.0f)));
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::currentLevelName = "NULL";
    // A level opened from here belongs to no pack: a win must not unlock a level of the
    // pack played before.
    GameSettings::currentLevelPackName.clear();
    // Read before the screens are popped, since the answer comes from a widget of this screen.
    bool const play = _playToggleOn();
    Vostrel::ScreenManager::popAllScreens();
    Vostrel::ScreenManager::pushScreen(play ? SCREEN_GAME : SCREEN_EDITOR, list);
    // An iris with a short covered pause and no loading caption.
    Vostrel::PropertyList transition;
    transition[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
    transition[Vostrel::Transition::tk_irisTextureName] = "/Tumbel/Textures/ui_iris.webp";
    Vostrel::ScreenManager::commitScreenChanges(4u, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

// Goes up one folder, or from the root to the episode select. mLeaving makes a second press do
// nothing while the change is under way.
void Screen_EditorLevelSelect::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    GameSettings::currentLevelIndex = -1;
    if (mFolders.empty()) {
        if (!ScreenLoader::canBuild(SCREEN_WORLD_SELECT_V2)) {
            Logger::printf(kTag, 3, "Screen_EditorLevelSelect - no episode select to go back to; staying\n");
            // The screen stays, so the flag must be cleared again; otherwise the folder rows and
            // the back key would no longer react.
            mLeaving = false;
            return;
        }
        ScreenSettings::goChapterSelect(false, PropertyList());
        return;
    }
    ScreenSettings::goEditorLevelSelect(_chainProperties(mFolders.size() - 1));
}

void Screen_EditorLevelSelect::draw(int layer) {
    // Layer 0 is left empty; the widgets are drawn in the other layers.
    if (layer == 0) {
        return;
    }
    setScreenProjection();
    // This blending expects colours already multiplied by their alpha.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

// Null when the manager or the widget is missing, so callers test the result before use; a
// dynamic_cast of null is null again.
Vostrel::Widget* Screen_EditorLevelSelect::_widget(int id) const {
    return mWidgetManager ? mWidgetManager->getWidget(id) : nullptr;
}

} // namespace Tumbel
