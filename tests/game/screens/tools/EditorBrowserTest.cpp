// The editor's level browser over a scratch level tree answered by the port's listing
// service: the folder it asks for, its rows and label, the levels it opens and how, and the
// folder chain it hands on.
#include "tests/game/screens/tools/EditorTestSupport.h"

#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/tools/Screen_EditorLevelSelect.h"

using namespace EditorTest;
using Tumbel::Screen_EditorLevelSelect;
using Vostrel::Property;
using Vostrel::PropertyList;

namespace {

// Writes a small level tree, opens the real browser on it and follows what it lists, opens and
// hands on. openBrowser() turns a folder chain into screen properties; the browser then asks for a
// listing, which mService answers, and fills its rows from id 401 on, folders before levels.
// Presses go straight to handleEvent(). The editor, the game and the episode select are replaced
// by recording screens, so their properties can be read. The level list and the current level are
// static in GameSettings and outlast a browser, so tests set the values they rely on.
std::vector<unsigned int> stackNames() {
    std::vector<unsigned int> out;
    for (int i = 0; i < Vostrel::ScreenManager::getScreenCount(); ++i) {
        out.push_back(Vostrel::ScreenManager::getScreenAt(i)->getName());
    }
    return out;
}

// Adds the scratch tree and the recording loader to the editor fixture. A browser pointer is good
// until the next flushScreenChanges() that follows a press or a back; after that the tests fetch
// the top screen again.
class EditorBrowserTest : public EditorGLTest {
protected:
    void SetUp() override {
        EditorGLTest::SetUp();
        // Each file stands for one listing rule: a plain name, a name with an inner dot, a folder
        // named like one in its own chain, a folder named "Levels", a hidden folder and a folder
        // with a dot in its name.
        for (char const* file : {"Tumbel/Levels/A/B/x.png", "Tumbel/Levels/A/B/a.b.png", "Tumbel/Levels/A/B/A/deep.png",
                                 "Tumbel/Levels/A/Levels/l.png", "Tumbel/Levels/.hidden/h.png",
                                 "Tumbel/Levels/v1.2/w.png"}) {
            TestSupport::writeFile(file, "x");
        }
        // The screens the browser opens are recorded, the editor among them.
        Vostrel::ScreenManager::addScreenLoader(mRecording, 5);
        // No level is chosen; an index left by an earlier test would mark a row.
        Tumbel::GameSettings::currentLevelIndex = -1;
    }
    void TearDown() override {
        EditorGLTest::TearDown();
        Vostrel::ScreenManager::removeScreenLoader(mRecording);
    }

    Screen_EditorLevelSelect* openBrowser(std::vector<std::string> const& chain, bool editMode) {
        PropertyList list;
        // {"A", "B"} becomes Folder0 = A, Folder1 = B and FolderSize = 2; an empty chain still
        // sends FolderSize 0.
        for (size_t i = 0; i < chain.size(); ++i) {
            list.setValueForKey("Folder" + std::to_string(i), Property(chain[i]));
        }
        list.setValueForKey("FolderSize", Property(static_cast<int>(chain.size())));
        // The key is left out and not set to false, so the play case also covers a missing
        // "EditMode".
        if (editMode) {
            list.setValueForKey("EditMode", Property(true));
        }
        Tumbel::ScreenSettings::goEditorLevelSelect(list);
        TestScreens::flushScreenChanges();
        return browserOnTop();
    }
    static Screen_EditorLevelSelect* browserOnTop() {
        return dynamic_cast<Screen_EditorLevelSelect*>(Vostrel::ScreenManager::peekTop());
    }
    static std::string rowText(Screen_EditorLevelSelect* browser, int id) {
        auto* row = dynamic_cast<Vostrel::Widget_PushButton*>(browser->getWidgetManager()->getWidget(id));
        // The marker tells a missing row from a row with an empty text.
        return row ? row->getDisplayText() : "<none>";
    }
    static void press(Screen_EditorLevelSelect* browser, int id, int value = 0) {
        Vostrel::Widget::WidgetActionRet click;
        click.valInt1 = 1;
        click.valInt2 = value;
        browser->handleEvent(id, click, browser->getWidgetManager()->getWidget(id));
    }
    static TestScreens::RecordingTQScreen* recordedTop() {
        return dynamic_cast<TestScreens::RecordingTQScreen*>(Vostrel::ScreenManager::peekTop());
    }

    ListingService mService;
    struct Recorder {
        void screenFromName(void* data) {
            auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
            // Other names leave the request untouched, so the browser itself is still made by the
            // game's own loader.
            if (request->name == Tumbel::SCREEN_EDITOR || request->name == Tumbel::SCREEN_GAME ||
                request->name == Tumbel::SCREEN_WORLD_SELECT_V2) {
                request->screen = new TestScreens::RecordingTQScreen(request->name);
            }
        }
    } mRecorder;
    // Built from mRecorder, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    Vostrel::SharedPtr<Vostrel::Callback> mRecording =
        Vostrel::CreateMemberCallbackPtr(mRecorder, &Recorder::screenFromName);
};

} // namespace

TEST_F(EditorBrowserTest, AtTheRootListsFoldersThenLevelsAndBackOpensTheEpisodeSelect) {
    Screen_EditorLevelSelect* browser = openBrowser({}, true);
    ASSERT_NE(nullptr, browser);
    // Exactly one request was made. The path asked for starts with "/Content", which the paths in
    // the level list do not have.
    ASSERT_EQ(std::vector<std::string>{"/Content/Tumbel/Levels"}, mService.asked);
    auto* label = dynamic_cast<Vostrel::Widget_Label*>(browser->getWidgetManager()->getWidget(200));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Levels", label->getText()); // the layout's own text at the root
    // Hidden and dotted folders are not listed; the one level of the root follows "A".
    EXPECT_EQ(std::vector<std::string>{"A"}, browser->mSubFolders);
    EXPECT_EQ(std::vector<std::string>{"/Tumbel/Levels/editor_links.png"}, Tumbel::GameSettings::mLevelList);
    // Folders take the first rows, so the root's level moves to 402; its row drops the path and
    // the ".png".
    EXPECT_EQ("A", rowText(browser, 401));
    EXPECT_EQ("editor_links", rowText(browser, 402));
    EXPECT_TRUE(browser->mShowingList);
    EXPECT_TRUE(browser->getWidgetManager()->getWidget(402)->isVisible());
    // The view button switches to the icons and back.
    press(browser, 310);
    EXPECT_FALSE(browser->mShowingList);
    EXPECT_FALSE(browser->getWidgetManager()->getWidget(402)->isVisible());
    EXPECT_TRUE(browser->getWidgetManager()->getWidget(210)->isVisible());
    // The button names the view it would switch to: "TEXT" while the icons show, "ICONS" while the
    // list does.
    EXPECT_EQ("TEXT", rowText(browser, 310));
    press(browser, 310);
    EXPECT_EQ("ICONS", rowText(browser, 310));

    browser->backKeyPressed();
    browser->backKeyPressed(); // a second press on the same browser does nothing
    TestScreens::flushScreenChanges();
    // The browser is gone from the stack, not covered: at the root there is no parent folder to go
    // back to.
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}, stackNames());
}

TEST_F(EditorBrowserTest, AChainAsksForItsFolderLabelsItAndGoesBackOneFolderKeepingEditMode) {
    Screen_EditorLevelSelect* browser = openBrowser({"A", "B"}, true);
    ASSERT_NE(nullptr, browser);
    EXPECT_EQ("/Content/Tumbel/Levels/A/B", mService.asked.back());
    auto* label = dynamic_cast<Vostrel::Widget_Label*>(browser->getWidgetManager()->getWidget(200));
    // Each folder of the chain is followed by a slash, the last one too.
    EXPECT_EQ("A/B/", label->getText());
    // "A" is a folder of the chain: not shown; "a.b.png" keeps its inner dot.
    EXPECT_TRUE(browser->mSubFolders.empty());
    EXPECT_EQ((std::vector<std::string>{"/Tumbel/Levels/A/B/a.b.png", "/Tumbel/Levels/A/B/x.png"}),
              Tumbel::GameSettings::mLevelList);
    // Just the extension is cut off, so the name does not end at its first dot.
    EXPECT_EQ("a.b", rowText(browser, 401));
    auto* toggle = dynamic_cast<Vostrel::Widget_Toggle*>(browser->getWidgetManager()->getWidget(300));
    ASSERT_NE(nullptr, toggle);
    EXPECT_FALSE(toggle->mState); // "EditMode" turns the play toggle off

    browser->backKeyPressed();
    TestScreens::flushScreenChanges();
    // Going back opens a new browser for the shorter chain, so the old pointer is replaced before
    // it is used again.
    browser = browserOnTop();
    ASSERT_NE(nullptr, browser);
    EXPECT_EQ(std::vector<std::string>{"A"}, browser->mFolders);
    EXPECT_TRUE(browser->mEditMode);
    // "Levels" is never a folder row; B is, and entering it chains on.
    EXPECT_EQ(std::vector<std::string>{"B"}, browser->mSubFolders);
    // B is the first row now that the chain is {"A"}; entering it must carry the edit mode forward
    // just as going back did.
    press(browser, 401);
    TestScreens::flushScreenChanges();
    browser = browserOnTop();
    ASSERT_NE(nullptr, browser);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), browser->mFolders);
    EXPECT_TRUE(browser->mEditMode);
}

TEST_F(EditorBrowserTest, ALevelOpensInTheEditorOrWithThePlayToggleInTheGame) {
    struct Case {
        bool editMode;
        unsigned int opened;
    };
    for (Case const& c : {Case{true, Tumbel::SCREEN_EDITOR}, Case{false, Tumbel::SCREEN_GAME}}) {
        // Values as a level from the episode select would leave them. Opening a file from the
        // browser has to clear them all, as the checks at the end of the loop show.
        Tumbel::GameSettings::currentLevelIsBonus = true;
        Tumbel::GameSettings::currentLevelIsSecret = true;
        Tumbel::GameSettings::currentLevelName = "lemons_03";
        Tumbel::GameSettings::currentLevelPackName = "LP_LEMONS";
        Tumbel::GameSettings::currentLevelIndex = 1; // the chosen row is tinted
        Screen_EditorLevelSelect* browser = openBrowser({"A", "B"}, c.editMode);
        ASSERT_NE(nullptr, browser);
        // This folder has no folder rows, so level index 1 is row 401 + 1.
        auto* chosen = dynamic_cast<Vostrel::Widget_PushButton*>(browser->getWidgetManager()->getWidget(402));
        ASSERT_NE(nullptr, chosen);
        EXPECT_EQ(Vostrel::Color(243, 219, 173, 255), chosen->mNormalTint);
        press(browser, 401);
        // The press notes the choice; the browser acts on it in its next step.
        frame();
        // An iris that holds the covered screen for its pause.
        float irisTime = 0.0f;
        // At most 200 steps of 0.01 s, so a transition that never ended would stop here after 2 s
        // instead of hanging the test.
        for (int i = 0; i < 200 && Vostrel::ScreenManager::isTransitioning(); ++i) {
            Vostrel::ScreenManager::update(0.01f);
            irisTime += 0.01f;
        }
        // The allowance of 0.03 covers three steps of rounding at the ends of the transition.
        EXPECT_GT(irisTime, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH +
                                TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH - 0.03f);
        TestScreens::flushScreenChanges();
        ASSERT_EQ(std::vector<unsigned int>{c.opened}, stackNames());
        ASSERT_NE(nullptr, recordedTop());
        PropertyList const& opened = recordedTop()->properties;
        EXPECT_EQ("/Tumbel/Levels/A/B/a.b.png", opened["Level"].asString());
        EXPECT_EQ(Vostrel::Vector2(64.0f, 96.0f), opened["CameraSize"].asVector2());
        EXPECT_EQ(Vostrel::Vector2(0.0f, 0.0f), opened["CameraPos"].asVector2());
        // The whole chain goes along with the level, so the opened screen knows the folder it came
        // from.
        EXPECT_EQ(2, opened["FolderSize"].asInt());
        EXPECT_EQ("B", opened["Folder1"].asString());
        // Row 401 is index 0, the first entry of the level list, and takes the place of the 1 set
        // above.
        EXPECT_EQ(0, Tumbel::GameSettings::currentLevelIndex);
        EXPECT_EQ("NULL", Tumbel::GameSettings::currentLevelName);
        EXPECT_FALSE(Tumbel::GameSettings::currentLevelIsBonus);
        EXPECT_FALSE(Tumbel::GameSettings::currentLevelIsSecret);
        EXPECT_TRUE(Tumbel::GameSettings::currentLevelPackName.empty());
    }
}

TEST_F(EditorBrowserTest, ListingEntriesThatAreNoPlainNamesAndAShortCountAreSkipped) {
    Screen_EditorLevelSelect* browser = openBrowser({}, true);
    ASSERT_NE(nullptr, browser);
    PropertyList listing;
    // The count claims five entries, but three keys follow. The first ends in "..", the second is
    // the folder name that is never listed, so q.png alone remains.
    listing.setValueForKey("count", Property(5));
    listing.setValueForKey("0", Property(std::string("/somewhere/..")));
    listing.setValueForKey("1", Property(std::string("Levels")));
    listing.setValueForKey("2", Property(std::string("q.png")));
    // "3" and "4" are missing: the count is read only as far as its keys go.
    Tumbel::GameSettings::currentLevelIndex = 7; // names no listed level: opens nothing
    // Handed to the browser directly; the new listing replaces the one it received on opening,
    // which is why editor_links is no longer in the list.
    browser->messageRx(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_NotifyDirectoryListing, listing));
    EXPECT_TRUE(browser->mSubFolders.empty());
    EXPECT_EQ(std::vector<std::string>{"/Tumbel/Levels/q.png"}, Tumbel::GameSettings::mLevelList);
    // Sets the flag a press would leave behind, but with index 7 in a list of one: the step must
    // stay within the list and keep the browser on top.
    browser->mLevelChosen = true;
    frame();
    EXPECT_EQ(browser, browserOnTop());
}
