// The main menu opened directly on the real screen stack over the built content: the pages,
// the new and the returning player, navigation through a recording loader (and without
// it), the pager's snap, the back key and the quit, the localised title, and the scenery.
#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/settings/s3eDevice.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryFileHandler.h"

#include <sqlite3.h>

#include <cmath>

using namespace Vostrel;
using MenuTest::OpenMenu;
using Tumbel::GameSettings;

namespace {

// Opens the menu through the base fixture and steps it by hand.
class MainMenuTest : public MenuTest::MenuGLTest {
protected:
    Widget* widget(OpenMenu* menu, int id) { return menu->getWidgetManager()->getWidget(id); }
    // False for a hidden widget and for a missing one alike. Where absence itself matters, a test
    // has to check widget() instead.
    bool shown(OpenMenu* menu, int id) {
        Widget* w = widget(menu, id);
        return w && w->isVisible();
    }
    // Calls the menu's own update and not the screen manager's, so screens pushed meanwhile need a
    // flush. At the default step, 40 frames are about 0.67 seconds, longer than the pager's 0.425
    // second pull-back.
    void frames(OpenMenu* menu, int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            menu->update(dt, true);
        }
    }
};

// Answers the file-exists questions as the file manager would, and records them.
class AskedFiles : public FileManager::FileHandler {
public:
    // The file manager is given this object's bare address, so the destructor has to withdraw it.
    // The object's scope therefore decides which questions are recorded.
    AskedFiles() { FileManager::getInstancePtr()->addFileHandler(0, this); }
    ~AskedFiles() override { FileManager::getInstancePtr()->removeFileHandler(this); }
    void fileExists(std::string const& name, SharedPtr<Callback> callback,
                    PropertyList const& userData) override {
        asked.push_back(name);
        // Each question is recorded and then failed in this handler's name, so the handler never
        // claims to have a file.
        FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }
    void readFile(std::string const& name, SharedPtr<Callback> callback,
                  PropertyList const& userData) override {
        // Reads fail too but are not recorded: the list holds existence questions only.
        FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
    }
    std::vector<std::string> asked;
};

} // namespace

// With no star given, the menu should offer a single way on and leave the pager locked.
TEST_F(MainMenuTest, ANewPlayerSeesOnlyTheFirstPlayButtonWhichOpensTheTutorial) {
    OpenMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isNewPlayer());
    EXPECT_EQ(menu->getScreenState(), 0);
    ASSERT_TRUE(menu->getPager());
    // A disabled pager keeps a new player from swiping to pages that are not open yet.
    EXPECT_FALSE(menu->getPager()->isEnabled());
    // Two updates run before visibility is read.
    frames(menu, 2);
    EXPECT_FALSE(shown(menu, 30));
    EXPECT_FALSE(shown(menu, 31));
    EXPECT_FALSE(shown(menu, 11));
    EXPECT_TRUE(shown(menu, 302));
    for (int id : {303, 501, 1016}) {
        EXPECT_FALSE(shown(menu, id)) << id;
    }
    // The 1199 page's buttons lie outside the event ranges: inert.
    menu->handleEvent(501, Widget::WidgetActionRet(), nullptr);
    menu->handleEvent(1351, Widget::WidgetActionRet(), nullptr);
    flush();
    // Neither event may have changed the stack, so the menu is still the only screen.
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});

    menu->handleEvent(302, Widget::WidgetActionRet(), nullptr);
    flush();
    ASSERT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_TUTORIAL});
    // The property tells the tutorial where it was opened from.
    EXPECT_TRUE(recordedTop()->properties["FromMainMenu"].asBool());
    // exit kept the stored page for a new player.
    EXPECT_EQ(GameSettings::currentScreenIndex, 0);
}

TEST_F(MainMenuTest, AReturningPlayersPagesLieAtTheirSpacingAndTheSecondStorylineOpensTheEpisodeSelect) {
    // The star is given before the menu opens, since the menu is already expected to know a
    // returning player once open.
    giveStar();
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isNewPlayer());
    EXPECT_EQ(menu->getPageSubscreens(), (std::vector<int>{1000, 1001, 1199, 1002, 1003}));
    // Five subscreens are laid out, but the pager has only three stops.
    EXPECT_EQ(menu->getPager()->mGroupCount, 3);
    // f is (2/3) / (16/9) = 0.375. The first page therefore lies at 0.8 * 0.375 * 1280 = 384, and
    // each further page 1.6 * 0.375 * 1280 = 768 to the right: 1152, 1920, 2688, 3456.
    float const f = (320.0f / 480.0f) / (1280.0f / 720.0f);
    int k = 0;
    for (int s : {1000, 1001, 1199, 1002, 1003}) {
        // A page's widget id is its subscreen number plus 902, so 1000 gives 1902 and 1199 gives
        // 2101.
        Widget* page = widget(menu, s + 902);
        ASSERT_TRUE(page) << s;
        EXPECT_NEAR(page->getLocalPosition2D().x, (0.8f + 1.6f * float(k++)) * f * 1280.0f, 0.01f) << s;
    }
    for (int id : {302, 303, 501, 1152, 1153, 1351}) {
        EXPECT_TRUE(shown(menu, id)) << id;
    }
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_WORLD_SELECT_V2));
    menu->handleEvent(303, Widget::WidgetActionRet(), nullptr);
    flush();
    ASSERT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
    // The chosen storyline travels in the new screen's properties and is also kept in the
    // settings.
    EXPECT_EQ(recordedTop()->properties["StorylineToDisplay"].asInt(), 1001);
    EXPECT_EQ(GameSettings::currentStoryline, 1001);
}

TEST_F(MainMenuTest, TheHiddenDeveloperButtonsAndTheQuitQuestionOpenTheirScreens) {
    giveStar();
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    // Takes the recording loader away, so the real factory has to make the screens opened below.
    Vostrel::ScreenManager::removeScreenLoader(mRecorderLoader);
    // Must exist before the first event, or the messages searched for further down would be
    // missed.
    TestSupport::LogCapture log;
    // The debug menu opens over the menu.
    menu->handleEvent(7, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2, Tumbel::SCREEN_DEBUG_MENU}));
    // Returns to the bare menu, so that the back key acts on the top screen and the next stack
    // holds just two entries.
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
    flush();
    // Neither message may appear: both would mean that the factory could not supply the debug
    // screen.
    for (std::string const& line : log.lines) {
        EXPECT_EQ(line.find("cannot be made yet"), std::string::npos) << line;
        EXPECT_EQ(line.find("no screen class"), std::string::npos) << line;
    }
    // The settings page and the quit question have their screens: the factory makes them.
    menu->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2, Tumbel::SCREEN_DIALOGUE}));
    // The animation viewer replaces every screen.
    menu->handleEvent(99999, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_ANIMATION_TEST});
}

// Covers the database note for the second page, then the pull-back at the end of the row.
TEST_F(MainMenuTest, TheSecondPageIsRecordedOnceAndASwipePastTheSnapOffsetIsPulledBack) {
    giveStar();
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    Widget_ScrollableCamera* pager = menu->getPager();
    std::string const seen = "SELECT EventValue FROM UserData WHERE EventName = 'Player_Seen_Bramp'";
    EXPECT_EQ(readInt(seen), 0);
    pager->setIndex(1, 0.0f);
    // A duration of 0 puts the pager on the page at once, but the menu notices the page and writes
    // the note in its update.
    frames(menu, 2);
    EXPECT_EQ(menu->getCurrentPage(), 1);
    EXPECT_EQ(readInt(seen), 1);
    EXPECT_TRUE(shown(menu, 30));
    EXPECT_TRUE(shown(menu, 31));
    // Written only the first time.
    sql("UPDATE UserData SET EventValue = 0 WHERE EventName = 'Player_Seen_Bramp';");
    pager->setIndex(0, 0.0f);
    frames(menu, 2);
    pager->setIndex(1, 0.0f);
    frames(menu, 2);
    EXPECT_EQ(readInt(seen), 0);

    // The last page, reached from the one before, dragged 0.6 of a page further.
    pager->setIndex(2, 0.0f);
    frames(menu, 2);
    ASSERT_EQ(menu->getCurrentPage(), 2);
    EXPECT_FALSE(shown(menu, 31));
    // Makes the menu treat the drag as begun on page 1, although the pager already stands on page
    // 2.
    menu->mSwipeStartPage = 1;
    float const halfScreen = 640.0f;
    // The scroll position is the negated x of the point in view. Page 2101 lies at 1920 and 0.6 *
    // 640 is 384, so the pager is put at -2304.
    pager->mPosition = -(widget(menu, 2101)->getLocalPosition2D().x + 0.6f * halfScreen);
    // A step of zero runs the menu's snap check without letting time move the pager.
    frames(menu, 1, 0.0f);
    // State 3 together with a move target marks the pull-back under way.
    EXPECT_EQ(pager->mState, 3);
    EXPECT_EQ(pager->mMoveTargetIndex, 2);
    EXPECT_FLOAT_EQ(pager->mMoveDuration, 0.425f);
    // The page pulled back to becomes the start of the next swipe.
    EXPECT_EQ(menu->mSwipeStartPage, 2);
}

TEST_F(MainMenuTest, ASwipeMovesOnePageAtMostWhereverItStarts) {
    giveStar();
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    Widget_ScrollableCamera* pager = menu->getPager();
    ASSERT_EQ(pager->mGroupCount, 3);
    // The x of the pager's three stops: 384, 1152 and 1920.
    std::vector<float> x;
    for (int page : {1902, 1903, 2101}) {
        x.push_back(widget(menu, page)->getLocalPosition2D().x);
    }
    // Puts the pager's scroll position where its own fraction of pages reads `pages`.
    auto dragTo = [&](float pages) {
        // Limited to 1 because two segments join three stops; 2.0 would otherwise read past the
        // end of x. For 1.5, i is 1 and the point is 1152 + 0.5 * 768 = 1536, stored as -1536.
        int const i = std::min(int(pages), 1);
        pager->mPosition = -(x[size_t(i)] + (pages - float(i)) * (x[size_t(i) + 1] - x[size_t(i)]));
        frames(menu, 1);
        // Checks the helper itself: the pager must read the same fraction that was asked for.
        EXPECT_NEAR(pager->getCurrentIndexPercentage(), pages, 1e-3f);
    };
    // Starts a fresh swipe from the given page. The 40 frames let a pull-back still under way run
    // out, the jump follows, and the start page is set last so that no update in between can
    // replace it.
    auto settle = [&](int page) {
        frames(menu, 40);
        pager->setIndex(page, 0.0f);
        frames(menu, 2);
        ASSERT_EQ(menu->getCurrentPage(), page);
        menu->mSwipeStartPage = page;
    };

    // From the first page: 1.5 pages on, the pager already names the third page, and the
    // drag goes on; past 1.55 it is pulled back to the second page.
    settle(0);
    dragTo(1.5f);
    EXPECT_EQ(menu->getCurrentPage(), 2);
    // State 0 means that no pull-back has begun, although the current page is already two from the
    // start.
    EXPECT_EQ(pager->mState, 0);
    dragTo(1.6f);
    EXPECT_EQ(pager->mState, 3);
    EXPECT_EQ(pager->mMoveTargetIndex, 1);
    EXPECT_FLOAT_EQ(pager->mMoveDuration, 0.425f);
    EXPECT_EQ(menu->mSwipeStartPage, 1);
    // Long enough for the 0.425 second move to finish, so the page can be read at rest.
    frames(menu, 40);
    EXPECT_EQ(menu->getCurrentPage(), 1);

    // Backwards from the last page: past 0.45 it is pulled back to the middle page.
    settle(2);
    // The backward limit mirrors the forward one: 2 - 1.55 = 0.45. So 0.5 is still allowed and 0.4
    // is pulled back.
    dragTo(0.5f);
    EXPECT_EQ(pager->mState, 0);
    dragTo(0.4f);
    EXPECT_EQ(pager->mState, 3);
    EXPECT_EQ(pager->mMoveTargetIndex, 1);
    EXPECT_EQ(menu->mSwipeStartPage, 1);

    // A finger that lets go at rest: past half a page it moves one page, short of it the
    // page pulls back.
    for (float pages : {0.6f, 0.4f}) {
        settle(0);
        dragTo(pages);
        pager->mState = 1;
        // With no velocity the position alone decides: 0.6 goes on to page 1 and 0.4 returns to
        // page 0.
        pager->mVelocity = 0.0f;
        pager->releaseFingerUp(0, nullptr);
        EXPECT_EQ(pager->mTargetIndex, pages > 0.5f ? 1 : 0) << pages;
    }
}

TEST_F(MainMenuTest, TheBackKeyAsksOnlyFromThePagesOnTopAndAcceptingEndsTheProgram) {
    OpenMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    // Any state but 0 would do for this half of the test only if the menu treats them alike; 5 is
    // the one tried, and the key must then push nothing.
    menu->mScreenState = 5;
    menu->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames().size(), 1u);
    menu->mScreenState = 0;
    menu->backKeyPressed();
    flush();
    ASSERT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2, Tumbel::SCREEN_DIALOGUE}));
    // 7 identifies the quit question, and the accepted message below must carry the same id to end
    // the program.
    EXPECT_EQ(recordedTop()->properties["ID"].asInt(), 7);
    EXPECT_EQ(recordedTop()->properties["Body"].asString(), TextManager::getString("QUIT_APP"));
    // Covered: the key does nothing.
    menu->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames().size(), 2u);

    // Raised first, so that the later 0 can only come from the accepted answer.
    _gIsRunning = 1;
    PropertyList other;
    // An accepted dialogue with another id must leave the program running.
    other["ID"] = 3;
    Message declinedOther(MC_Game, MID_DialogueAccepted, other);
    EXPECT_FALSE(menu->messageRx(declinedOther));
    EXPECT_EQ(_gIsRunning.load(), 1);
    PropertyList quit;
    quit["ID"] = 7;
    Message accepted(MC_Game, MID_DialogueAccepted, quit);
    // The menu acts on the answer but does not consume the message, unlike the declined rating
    // prompt.
    EXPECT_FALSE(menu->messageRx(accepted));
    EXPECT_TRUE(GameSettings::mTerminatingApp);
    EXPECT_EQ(_gIsRunning.load(), 0);
    // The run flag is global, so it is put back for the tests that follow.
    _gIsRunning = 1;
}

TEST_F(MainMenuTest, TheTitleIsLookedUpInTheCurrentLanguageOnlyAndOnlyAsAPlainName) {
    {
        // The inner scope removes this recorder before the second half registers its own. In the
        // starting language no title file may be asked for at all.
        AskedFiles files;
        openMenu(false);
        EXPECT_TRUE(files.asked.empty());
    }
    // The first menu has to go, because the title is looked up while a menu is being opened.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // A name with a path in it, given to one storyline only. The other titles must still be looked
    // up while this one is skipped.
    sql("UPDATE HubInfo SET TitleTexture = '../Title.png' WHERE Storyline = 1001;");
    // Set before the menu opens. It accounts for the "_fr" in both expected names.
    TextManager::mCurrentLanguage = FRENCH_NTSC;
    AskedFiles files;
    TestSupport::LogCapture log;
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    // The platform's tagged forms ("-HD") are asked too; the name climbing out never is.
    std::vector<std::string> plain;
    for (std::string const& name : files.asked) {
        if (name.find("-HD") == std::string::npos) {
            plain.push_back(name);
        }
    }
    // The whole list is compared, so an additional question, such as one for the name without a
    // language, would fail the test.
    EXPECT_EQ(plain,
              (std::vector<std::string>{"/Tumbel/Textures/Title_fr.png", "/Tumbel/Textures/Title_C_fr.png"}));
    EXPECT_EQ(SoundManager::getInstancePtr()->mRequestedMusicGroup, 0);
}

TEST_F(MainMenuTest, LogoScaleAndTiltFollowTheScrollDistance) {
    OpenMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    Widget* logo = widget(menu, 101);
    ASSERT_TRUE(logo);
    // Taken before the camera moves, because the expected scales are multiples of it.
    Vector2 const base = menu->getLogoBaseScale();
    ASSERT_GT(base.x, 0.0f);
    struct Case {
        // Distance from logo to camera in screen widths of 1280. At 0.55 one fraction, about
        // 0.293, gives both values: 1 - 0.9 * 0.293 = 0.736 and -20 * 0.293 = -5.86.
        float d;
        float scale;
        float rotation;
    } const cases[] = {
        {-10.0f, 1.0f, 0.0f}, {0.3f, 1.0f, 0.0f}, {0.55f, 0.736f, -5.86f}, {0.8f, 0.1f, -20.0f}};
    for (Case const& c : cases) {
        Camera* camera = menu->mCamera;
        // Moves the camera sideways only, keeping its y, to stand d screens to the right of the
        // logo.
        camera->setPosition(Vector2(logo->getWorldPosition2D().x + c.d * 1280.0f, camera->getPosition().y));
        menu->_updateLogoScroll();
        EXPECT_NEAR(logo->getLocalScale2D().x, base.x * c.scale, 0.002f) << c.d;
        // Rotation is checked only to the right of the logo, so the case at -10 tests the scale
        // alone.
        if (c.d > 0.0f) {
            EXPECT_NEAR(logo->getRotation(), c.rotation, 0.01f) << c.d;
        }
    }
    // Spanish, Japanese and Portuguese share the English sign. The two Chinese signs are .png
    // files, the others .webp.
    struct Code {
        char const* code;
        char const* path;
    } const codes[] = {{"en", "/Tumbel/Textures/KPZ_Logo_en.webp"},
                       {"es", "/Tumbel/Textures/KPZ_Logo_en.webp"},
                       {"ja", "/Tumbel/Textures/KPZ_Logo_en.webp"},
                       {"pt", "/Tumbel/Textures/KPZ_Logo_en.webp"},
                       {"ru", "/Tumbel/Textures/KPZ_Logo_ru.webp"},
                       {"fr", "/Tumbel/Textures/KPZ_Logo_fr.webp"},
                       {"it", "/Tumbel/Textures/KPZ_Logo_it.webp"},
                       {"de", "/Tumbel/Textures/KPZ_Logo_de.webp"},
                       {"ko", "/Tumbel/Textures/KPZ_Logo_ko.webp"},
                       {"zh-Hans", "/Tumbel/Textures/KPZ_Logo_zh-Hans.png"},
                       {"zh-Hant", "/Tumbel/Textures/KPZ_Logo_zh-Hant.png"}};
    // Every language's logo is in the content: a missing one draws as the error texture.
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    for (Code const& c : codes) {
        EXPECT_EQ(Tumbel::Screen_MainMenu_v2::_logoPathForLanguage(c.code), c.path);
        Vostrel::SharedPtr<Vostrel::Texture> logoTexture = textures->getTexture(c.path);
        // The error texture is a valid texture as well, so the GL names have to be compared to
        // tell that a logo really loaded.
        EXPECT_TRUE(logoTexture && logoTexture->hasGLTexture() &&
                    logoTexture->getTextureName() != textures->getErrorTexture()->getTextureName())
            << c.code;
    }
}

TEST_F(MainMenuTest, CloudsWrapPropsSquashAndSoundByTheTableAndBubblesPopInTurn) {
    // Written before the menu opens, so that LP_LEMONS counts as complete when the scenery is set
    // up.
    sql("UPDATE LevelInfo SET Stars = 3 WHERE PackName = 'LP_LEMONS';");
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    // The first pack complete at three stars shows its prop.
    EXPECT_TRUE(shown(menu, 4401));
    EXPECT_FALSE(shown(menu, 4405));
    ASSERT_EQ(menu->getCloudSpeeds().size(), 15u);
    for (float speed : menu->getCloudSpeeds()) {
        EXPECT_GE(speed, 2.8f);
        EXPECT_LE(speed, 8.0f);
    }
    Widget* cloud = widget(menu, 4451);
    ASSERT_TRUE(cloud);
    // One screen to the left of the origin, far enough out to wrap.
    cloud->setLocalPosition2D(Vector2(-1280.0f, 77.0f));
    menu->_updateClouds(0.1f);
    // The wrap sets x to 3.5 * 1280 = 4480 exactly and leaves y alone. The cloud does not also
    // drift in that step, or the equality would fail.
    EXPECT_EQ(cloud->getLocalPosition2D(), Vector2(3.5f * 1280.0f, 77.0f));
    menu->_updateClouds(1.0f);
    // One second later it has moved left by its own speed. Cloud 4451 takes the first entry of the
    // speed list.
    EXPECT_FLOAT_EQ(cloud->getLocalPosition2D().x, 3.5f * 1280.0f - menu->getCloudSpeeds()[0]);

    struct Case {
        int id;
        bool on;
        // 4409 squashes only when its toggle is on, while 4400 does so when off, which shows that
        // the rule differs from prop to prop.
        int squashes; // actions on track 5 afterwards
    } const cases[] = {{4409, false, 0}, {4409, true, 1}, {4400, false, 1}, {4402, true, 1}};
    for (Case const& c : cases) {
        // Actions stay on the track until they have run, so an uncleared squash would be counted
        // again.
        menu->mTimeline.clearTrack(5);
        auto* prop = dynamic_cast<Widget_Toggle*>(widget(menu, c.id));
        ASSERT_TRUE(prop) << c.id;
        // Sets the toggle directly, without a tap, because the handler is called by hand on the
        // next line.
        prop->mState = c.on;
        menu->_handlePropTapped(c.id);
        EXPECT_EQ(menu->mTimeline.getActionUnitsForTrack(5), c.squashes) << c.id << " " << c.on;
    }

    auto* shell = dynamic_cast<Widget_Toggle*>(widget(menu, 4401));
    // Switched on before the tap is handled; the bubbles are then queued on track 6, apart from
    // the squashes on 5.
    shell->mState = true;
    menu->_handlePropTapped(4401);
    EXPECT_GT(menu->mTimeline.getActionUnitsForTrack(6), 0);
    // The time at which each bubble first shows, with -1 meaning not yet. Two bubbles that never
    // show would differ by 0 and fail the spacing check.
    std::vector<float> popped(11, -1.0f);
    // 100 steps of 0.005 make half a second, enough for eleven bubbles whose starts span 10 * 0.04
    // = 0.4 seconds.
    for (int step = 1; step <= 100; ++step) {
        menu->mTimeline.performExecute(0.005f);
        for (int i = 0; i < 11; ++i) {
            if (popped[size_t(i)] < 0.0f && widget(menu, 4500 + i)->getLocalScale2D().x > 0.0f) {
                popped[size_t(i)] = float(step) * 0.005f;
            }
        }
    }
    for (int i = 1; i < 11; ++i) {
        // Times are caught only on whole steps, so a gap can be off by one step of 0.005. The
        // extra 0.0001 covers float rounding.
        EXPECT_NEAR(popped[size_t(i)] - popped[size_t(i - 1)], 0.04f, 0.0051f) << i;
    }
}

TEST_F(MainMenuTest, TheIdleHintNudgesThePagerEvery10_75SecondsUntilTheSecondPageIsSeen) {
    giveStar();
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    // 1/64 is exact in binary, so the summed time does not drift over two thousand frames.
    float const dt = 1.0f / 64.0f;
    std::vector<float> starts;
    float last = menu->getIdleHintTimer();
    // 33 seconds of frames, which leaves room for three nudges: 3 * 10.75 is 32.25.
    for (int i = 1; i <= 64 * 33; ++i) {
        menu->update(dt, true);
        float const now = menu->getIdleHintTimer();
        // The timer reads -1 while a nudge runs. Only the change to -1 is taken, so a nudge
        // lasting many frames counts once.
        if (now == -1.0f && last != -1.0f) {
            starts.push_back(float(i) * dt);
        }
        last = now;
    }
    ASSERT_EQ(starts.size(), 3u);
    // Starts are seen on whole frames, so the gap may be off by up to two of them.
    EXPECT_NEAR(starts[1] - starts[0], 10.75f, 2.5f * dt);
    EXPECT_NEAR(starts[2] - starts[1], 10.75f, 2.5f * dt);
    // The nudges moved the pager but never turned the page.
    EXPECT_EQ(menu->getCurrentPage(), 0);
}

TEST_F(MainMenuTest, TheBuiltMenuDrawsItsLogoPlayButtonCloudsAndCharacter) {
    OpenMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    // One second of updates through the screen manager gives the scenery time to settle before the
    // picture is taken.
    for (int i = 0; i < 30; ++i) {
        ScreenManager::update(1.0f / 30.0f);
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenManager::draw(ScreenManager::DrawMode_All);
    ASSERT_TRUE(TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/main-menu.png"));

    // A widget's centre (its position) on screen, in GL's lower-left origin; the camera
    // moves only sideways.
    auto centre = [&](int id) {
        Vector2 const p = widget(menu, id)->getWorldPosition2D();
        // The camera's position is the middle of the 1280 wide view, so its left edge is 640 less.
        // GL counts rows from the bottom, hence 720 - y.
        return std::pair<int, int>(int(p.x - (menu->mCamera->getPosition().x - 640.0f)), 720 - int(p.y));
    };
    auto rgb = [&](std::pair<int, int> at) {
        uint32_t const c = gl->pixel(at.first, at.second);
        // Red sits in the lowest byte, then green, then blue.
        return std::vector<int>{int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)};
    };
    std::vector<int> const play = rgb(centre(302));
    EXPECT_GT(play[0], 200); // the orange disc's white triangle or its orange
    // 200 pixels left of the logo's centre, to sample the sign's ground.
    std::vector<int> const logoEdge = rgb({centre(101).first - 200, centre(101).second});
    EXPECT_LT(logoEdge[0], logoEdge[2]); // the blue sign
    EXPECT_GT(logoEdge[2], 150);
    // Some cloud pixel: near-white above the ground.
    int whites = 0;
    // The upper 320 rows, since rows count from the bottom.
    std::vector<uint8_t> const top = gl->readPixels(0, 400, 1280, 320);
    for (size_t i = 0; i + 3 < top.size(); i += 4) {
        // Each comparison adds 1 for a near-white pixel and 0 otherwise.
        whites += top[i] > 235 && top[i + 1] > 235 && top[i + 2] > 235;
    }
    EXPECT_GT(whites, 2000);
    // The character: pixels around its place differ from the sky's gradient.
    std::pair<int, int> const character = centre(1152);
    int notSky = 0;
    // A box 120 wide and 160 high around the character's centre.
    std::vector<uint8_t> const body = gl->readPixels(character.first - 60, character.second - 80, 120, 160);
    for (size_t i = 0; i + 3 < body.size(); i += 4) {
        notSky += body[i] > body[i + 2]; // sky and ground are bluer or greener than red
    }
    EXPECT_GT(notSky, 200);
}

// A user database from before the first menu page row: the menu says so and still lays
// out one page, so the logo stays centred and the screen is filled.
TEST_F(MainMenuTest, WithoutPageRowsTheMenuSaysSoAndShowsOneEmptyPageInPlace) {
    // Emptied before the menu opens, because the pages are read then. The table itself stays and
    // can be read.
    sql("DELETE FROM HubInfo;");
    TestSupport::LogCapture log;
    OpenMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    for (int i = 0; i < 30; ++i) {
        ScreenManager::update(1.0f / 30.0f);
    }
    EXPECT_EQ(menu->getPageSubscreens(), std::vector<int>{0});
    bool said = false;
    for (std::string const& line : log.lines) {
        said = said || line.find("no HubInfo rows") != std::string::npos;
    }
    EXPECT_TRUE(said);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenManager::draw(ScreenManager::DrawMode_All);
    ASSERT_TRUE(TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/main-menu-no-pages.png"));
    // The logo's blue sign at the top centre, and no black half.
    uint32_t const logo = gl->pixel(640, 720 - 60);
    EXPECT_GT(int((logo >> 16) & 255), int(logo & 255));
    int black = 0;
    // The right quarter of the screen. Fewer than a tenth of its 230400 pixels may be left at the
    // black the screen was cleared to.
    std::vector<uint8_t> const right = gl->readPixels(960, 0, 320, 720);
    for (size_t i = 0; i + 3 < right.size(); i += 4) {
        black += right[i] < 8 && right[i + 1] < 8 && right[i + 2] < 8;
    }
    EXPECT_LT(black, 320 * 720 / 10);
}

TEST_F(MainMenuTest, MissingWidgetsAreLoggedAndSkippedAndABrokenLayoutStillLetsTheBackKeyAsk) {
    giveStar();
    TestSupport::MemoryFileHandler layouts;
    // Registered before the menu opens, so that the test's layout is the one it loads.
    FileManager::getInstancePtr()->addFileHandler(0, &layouts);
    // Only the pager and the play template: every other widget the menu needs is missing.
    layouts.put("/Tumbel/Data/SN_MainMenu_v2.xml",
                "<Widgets><Widget type=\"WT_SCROLLABLE_CAMERA\" id=\"16\" size=\"1 1\"/>"
                "<Widget type=\"WT_PUSH_BUTTON\" id=\"1016\" size=\"0 0 50 50\"/></Widgets>");
    {
        TestSupport::LogCapture log;
        OpenMenu* menu = openMenu(false);
        ASSERT_TRUE(menu);
        frames(menu, 3);
        // The play button is made from the template 1016, so it appears although the layout itself
        // has no 302.
        EXPECT_TRUE(shown(menu, 302));
        EXPECT_FALSE(widget(menu, 1101)); // no place for a character
        bool logo = false;
        for (std::string const& line : log.lines) {
            logo = logo || line.find("the layout has no widget [101]") != std::string::npos;
        }
        EXPECT_TRUE(logo);
        // Events for a prop and a character that do not exist, then a draw: all three must pass
        // over the missing widgets.
        menu->handleEvent(4400, Widget::WidgetActionRet(), nullptr);
        menu->handleEvent(1152, Widget::WidgetActionRet(), nullptr);
        menu->draw(1);
    }
    // The first menu is removed before the layout is swapped, so the next one has to load the
    // broken text.
    ScreenManager::popAllScreens();
    flush();
    layouts.put("/Tumbel/Data/SN_MainMenu_v2.xml", "<Widgets><Widget");
    OpenMenu* broken = nullptr;
    {
        PropertyList none;
        ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2, none);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        broken = dynamic_cast<OpenMenu*>(ScreenManager::peekTop());
    }
    ASSERT_TRUE(broken);
    // The menu stays on the stack although its layout could not be parsed; updating and drawing it
    // must still work.
    EXPECT_FALSE(broken->isLoaded());
    frames(broken, 2);
    broken->draw(1);
    broken->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2, Tumbel::SCREEN_DIALOGUE}));
    // The handler is a local object, so the file manager must let go of it before the test ends.
    FileManager::getInstancePtr()->removeFileHandler(&layouts);
}

// Made while another program holds the player database, the menu cannot read its pages; a play
// and a quit button stand in rather than an empty page with no way on.
TEST_F(MainMenuTest, PagesThatCannotBeReadGiveAPlayAndAQuitButton) {
    sqlite3* other = nullptr;
    // A second connection to the same database file stands for the other program.
    ASSERT_EQ(sqlite3_open(sqlite3_db_filename(Vostrel::DatabaseManager::Database, "main"), &other), SQLITE_OK);
    // The exclusive transaction keeps the menu's own connection from reading for as long as it is
    // open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    TestSupport::LogCapture log;
    // The push, the commit and the update must all come before the rollback, because the pages are
    // read while the menu is being made.
    ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2, PropertyList());
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // Releases the lock before the checks, so that only the opening is affected.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    OpenMenu* menu = dynamic_cast<OpenMenu*>(ScreenManager::peekTop());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isFallback());
    EXPECT_TRUE(log.has("its pages cannot be read just now"));
    // A database that cannot be read must not be taken for one without page rows, which has a
    // message of its own.
    EXPECT_FALSE(log.has("showing one empty page"));
    EXPECT_TRUE(shown(menu, 302));
    EXPECT_TRUE(shown(menu, Tumbel::Screen_MainMenu_v2::kFallbackQuitButton));
    // It stands on as any stand-in menu does.
    frames(menu, 3);
    menu->draw(1);
    ScreenManager::popAllScreens();
    flush();
}

TEST_F(MainMenuTest, WithoutAUsableLayoutAPlayAndAQuitButtonStandIn) {
    TestSupport::MemoryFileHandler layouts;
    FileManager::getInstancePtr()->addFileHandler(0, &layouts);
    // Broken XML, and a layout that loads but holds nothing the menu needs.
    for (char const* layout : {"<Widgets><Widget", "<Widgets/>"}) {
        SCOPED_TRACE(layout);
        layouts.put("/Tumbel/Data/SN_MainMenu_v2.xml", layout);
        // Made anew for each layout, so a message from the first round cannot satisfy the second.
        TestSupport::LogCapture log;
        ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2, PropertyList());
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        OpenMenu* menu = dynamic_cast<OpenMenu*>(ScreenManager::peekTop());
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isFallback());
        bool logged = false;
        for (std::string const& line : log.lines) {
            logged = logged || line.find("a play and a quit button stand in") != std::string::npos;
        }
        EXPECT_TRUE(logged);
        EXPECT_TRUE(shown(menu, 302));
        EXPECT_TRUE(shown(menu, Tumbel::Screen_MainMenu_v2::kFallbackQuitButton));

        // Both show where a player looks for them.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::draw(ScreenManager::DrawMode_All);
        // The two buttons' centres: 0.35 and 0.65 of the 1280 wide screen, at half its height.
        for (int x : {448, 832}) {
            uint32_t const c = gl->pixel(x, 360);
            // The screen was cleared to black, so a brighter sum means that something was drawn
            // there.
            EXPECT_GT((c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255), 60u) << x;
        }

        // Play leads on (a new player to the tutorial); quit, tapped, ends the program.
        menu->handleEvent(302, Widget::WidgetActionRet(), nullptr);
        flush();
        EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_TUTORIAL});
        ScreenManager::popAllScreens();
        flush();
        // Play has replaced the first menu with the tutorial, so quitting needs a new one, built
        // from the same layout.
        ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2, PropertyList());
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        OpenMenu* again = dynamic_cast<OpenMenu*>(ScreenManager::peekTop());
        ASSERT_TRUE(again);
        _gIsRunning = 1;
        // Touches are given as fractions of the screen: 0.65 * 1280 is 832, the point sampled
        // above.
        ScreenManager::touchDown(0, Vector2(0.65f, 0.5f));
        // A frame between the press and the release lets the menu handle them one after the other.
        frames(again, 1);
        ScreenManager::touchUp(0, Vector2(0.65f, 0.5f));
        frames(again, 2);
        EXPECT_EQ(_gIsRunning.load(), 0);
        EXPECT_TRUE(GameSettings::mTerminatingApp);
        // Both flags are global. Left as they are, they would already hold the expected values in
        // the second round.
        _gIsRunning = 1;
        GameSettings::mTerminatingApp = false;
        ScreenManager::popAllScreens();
        flush();
    }
    // Withdrawn before the local handler goes out of scope, as the file manager holds its address.
    FileManager::getInstancePtr()->removeFileHandler(&layouts);
}
