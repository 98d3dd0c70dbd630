// The start-up loading screen over the built content and a copy of the template database,
// on the real screen stack: the step queue frame by frame, the bar, the language kept in
// the old place, the promotion suffix and the hand-over to the main menu.
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_Loading.h"
#include "game/screens/story/NotificationSingleton.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/settings/VoiceController.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/content/ContentGLTest.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/MessageCounter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Loading;

namespace {

using TestSupport::MessageCounter;

// Updates are counted from 1, and the first one runs inside start(). Updates 1 to 18 fill the bar,
// 19 to 26 fade it out, and update 27 finishes the screen.
int const kHandOverUpdate = 27;
// The atlas step takes updates 1 to 12 and each later step takes one, so update 15 runs step index
// 3 and update 16 runs index 4. Adding an atlas or a step before them shifts all three constants.
int const kLanguageStepUpdate = 15;
int const kFontStepUpdate = 16;

// The main menu is another screen's business: a stand-in keeps the properties it got.
class MenuStandIn : public Tumbel::TQScreen {
public:
    MenuStandIn() : TQScreen(Tumbel::SCREEN_MAIN_MENU_V2) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    // Keeps a copy, so the hand-over test can read "FirstLoad" after the switch is done.
    void loadPropertyList(PropertyList const& p) override { properties = p; }
    PropertyList properties;
};

// Fills in the request for the main menu alone. Other names are left untouched, so that the game's
// factory can still make the real loading screen.
struct MenuLoader {
    void screenFromName(void* data) {
        auto* request = static_cast<ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_MAIN_MENU_V2) {
            request->screen = new MenuStandIn();
        }
    }
};

// Runs the real loading screen against a scratch database. Much of what the steps change is static
// or held by singletons (language, suffixes, fonts, atlases, notification centre), so SetUp sets
// the starting state and TearDown undoes what the steps installed. The tests then advance the
// screen one update at a time and look at the state between steps.
class LoadingScreenTest : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        // Without content nothing below is prepared; the tests themselves return at once when gl
        // is null.
        if (!setUpContent()) {
            return;
        }
        mountTextureArchive();
        // Must agree with the 1280 x 720 block that the drawing test reads back from the
        // framebuffer.
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        GameSettings::ContentBasePath = ContentTest::contentDir();
        resetDatabase();
        ScreenManager::addScreenLoader(mMenu, 10);
        ScreenManager::addScreenLoader(mFactory, 50);
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        GameSettings::promotionSuffix.clear();
        GameSettings::themeSuffix.clear();
        // A static flag that outlives the screen. The language step sets it when it has loaded the
        // fonts itself, and the font step then skips its work, so a value left from an earlier
        // test would leave this one without fonts.
        Screen_Loading::mFontsReloaded = false;
        // With no fonts registered, normalFont() is null until a step loads them; the tests use
        // that to tell which step did it.
        FontManager::getInstancePtr()->removeAllFonts();
    }
    void TearDown() override {
        // The screens go first, while the loaders, the database and the sound manager they were
        // built on still exist.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // The steps installed the notification centre over the stack; the next tests start
        // without it (it holds fonts that they replace).
        ScreenManager::setPostUpdateCallback(SharedPtr<Callback>());
        ScreenManager::setPostDrawCallback(SharedPtr<Callback>());
        ScreenManager::setTouchFirstResponderCallback(SharedPtr<Callback>());
        AchievementManager::getInstancePtr()->setAchievementNotificationEvent(SharedPtr<Callback>());
        // Destroyed only after the callbacks above are replaced by empty ones, so the stack has no
        // hook left into the deleted instance.
        Tumbel::NotificationSingleton::_destroyInstance();
        Tumbel::VoiceController::teardown();
        // Both callbacks are bound to members of this fixture, so the screen manager must let go
        // of them before the fixture is destroyed.
        ScreenManager::removeScreenLoader(mMenu);
        ScreenManager::removeScreenLoader(mFactory);
        DatabaseManager::closeDatabase();
        SoundManager::teardown();
        TextureManager::getManager()->unloadAllTextureAtlases();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        GameSettings::promotionSuffix.clear();
        // The fluid descriptions start without textures in every other test.
        for (TumbelConstants::FluidDescription& fluid : TumbelConstants::FluidDescriptions) {
            // The table is static and its shared pointers would keep the textures alive past this
            // test, so they are dropped before the base class tears down.
            fluid.texture1 = fluid.texture2 = fluid.texture3 = SharedPtr<Texture>();
        }
        GameSettings::themeSuffix.clear();
        ContentGLTest::TearDown();
    }

    // A fresh copy of the template database, open as the game database.
    void resetDatabase() {
        // Closed first because the copy overwrites the same file that an earlier call opened.
        // Tests call this once per case, so rows changed by one case do not reach the next.
        DatabaseManager::closeDatabase();
        std::string const copy = mFolder.path() + "/tobbs.db";
        std::filesystem::copy_file(ContentTest::contentPath("/Tumbel/Data/tobbs.db"), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(DatabaseManager::openDatabase(copy));
    }

    // Pushes the loading screen as the start-up does; the stack's update that enters it is
    // also its first update.
    Screen_Loading* start() {
        Tumbel::ScreenSettings::goLoadingScreen();
        ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_Loading*>(ScreenManager::peekTop());
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. Callers therefore check the pointer themselves before using it.
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    static std::string userData(char const* column) {
        DatabaseIterator it(std::string("SELECT ") + column + " FROM UserData WHERE EventName = ?",
                            SqlValues{"PreferredLanguage"});
        return it.next() ? it.getStringAtIndex(0) : "<none>";
    }
    static int settingsRows() {
        return DatabaseManager::numResults("Name", "Settings", "Name = ?", SqlValues{"PreferredLanguage"});
    }
    static BitmapFont* normalFont() { return FontManager::getInstancePtr()->getFont("normal"); }

    tvkit::testing::FakePlatform mFake;
    TestSupport::ScratchFolder mFolder{"loading_screen"};
    // The two loader objects must stay declared above the callbacks that are bound to them:
    // members are initialised in this order and destroyed in reverse.
    MenuLoader mMenuLoader;
    Tumbel::ScreenLoader mLoader;
    SharedPtr<Callback> mMenu = CreateMemberCallbackPtr(mMenuLoader, &MenuLoader::screenFromName);
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace

TEST_F(LoadingScreenTest, StepsFillTheBarFadeItAndHandOverToTheMainMenuAtUpdate27) {
    if (!gl) {
        return;
    }
    MessageCounter messages;
    Screen_Loading* screen = start();
    ASSERT_NE(screen, nullptr);
    // Twelve updates for the atlas step plus one for each of the six steps after it.
    ASSERT_EQ(screen->getProgressTotal(), 18);
    Widget_ProgressBar* bar = screen->getProgressBar();
    ASSERT_NE(bar, nullptr) << "SN_Loading.xml has the bar as widget 1";

    // A marker that is neither null nor a real font, never dereferenced. If the loop did not reach
    // the language step, the null check after it would fail instead of passing by accident.
    BitmapFont* fontAfterLanguageStep = reinterpret_cast<BitmapFont*>(1);
    for (int update = 1; update <= kHandOverUpdate; ++update) {
        // start() has already run update 1, so calling update here as well would put every later
        // expectation one off.
        if (update > 1) {
            screen->update(0.016f, true);
        }
        EXPECT_EQ(screen->isFinished(), update == kHandOverUpdate) << update;
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FLOAT_EQ(bar->getValue(), std::min(update, 18) / 18.0f) << update;
        // The fade takes 32 off per update: 223 at update 19, 31 at update 25, and 255 - 256 = -1,
        // held at 0, at update 26. The bar is thus fully gone one update before the hand-over.
        int const alpha = update <= 18 ? 255 : std::max(0, 255 - 32 * (update - 18));
        EXPECT_EQ(bar->mColor.r, alpha) << update;
        EXPECT_EQ(bar->mColor.a, alpha) << update;
        if (update == kLanguageStepUpdate) {
            fontAfterLanguageStep = normalFont();
        }
        // Halfway through the fill, with the bar at 9/18. The buffer is cleared to black first, so
        // pixels that neither draw pass covers count as dark below.
        if (update == 9) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            screen->draw(0);
            screen->draw(1);
            EXPECT_TRUE(TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/loading_screen.png"));
            std::vector<uint8_t> rgba(1280 * 720 * 4);
            glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            size_t dark = 0;
            for (size_t i = 0; i < rgba.size(); i += 4) {
                // The OR of the three channels is below 8 only when each of them is: (4, 2, 1)
                // gives 7 and counts as dark, (8, 0, 0) does not. Alpha is ignored.
                dark += (rgba[i] | rgba[i + 1] | rgba[i + 2]) < 8 ? 1 : 0;
            }
            // The limit is one pixel in a hundred: 921600 / 100 = 9216.
            EXPECT_LT(dark, 1280u * 720u / 100u) << "the watercolour covers the screen";
        }
    }
    // No language stored: the language step leaves the fonts to the font step.
    EXPECT_EQ(fontAfterLanguageStep, nullptr);
    ASSERT_NE(normalFont(), nullptr);
    EXPECT_EQ(normalFont()->getName(), "Headline");
    EXPECT_EQ(messages.seen[MID_ReloadLocalization], 0);
    EXPECT_EQ(messages.seen[MID_SoundsLoaded], 1);

    // What the steps brought in.
    TextureManager* textures = TextureManager::getManager();
    for (int i = 0; i < Screen_Loading::mAtlasesToLoadCount; ++i) {
        EXPECT_TRUE(textures->isAtlasLoaded(Screen_Loading::mAtlasesToLoad[i].first))
            << Screen_Loading::mAtlasesToLoad[i].first;
    }
    EXPECT_TRUE(textures->isCached("/Tumbel/Textures/Bubble_0.png"));
    for (char const* curve : {"/Tumbel/Curves/zero_to_one_with_bounce.xml", "/Tumbel/Curves/ease_in_out.xml",
                              "/Tumbel/Curves/one_to_one_bounce_fade.xml", "/Tumbel/Curves/brick_bounce.xml"}) {
        EXPECT_TRUE(CurveManager::getManager()->hasCurve(curve)) << curve;
    }
    EXPECT_TRUE(TumbelConstants::FluidDescriptions[TumbelConstants::FLUID_WATER].texture1);
    SoundManager* sound = SoundManager::getInstancePtr();
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sound->getVoiceVolume(), 1.0f);
    EXPECT_FLOAT_EQ(sound->getSoundVolume(), 1.0f);
    EXPECT_EQ(sound->getSoundGroups().count(140), 1u);
    EXPECT_EQ(sound->getMusicGroups().count(0), 1u);
    // The notification centre with its three panels, and the voice lines' settings.
    EXPECT_EQ(Tumbel::NotificationSingleton::getInstancePtr()->getNotificationCount(), 3u);
    Tumbel::VoiceController* voices = Tumbel::VoiceController::getInstancePtr();
    EXPECT_EQ(voices->getTableName(), "VoiceInfo");
    // One row per location, 0 to 6, as minimum and maximum. From location 3 on both are 1, which
    // leaves no spread.
    int const ranges[][2] = {{3, 6}, {2, 4}, {4, 8}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    for (int location = 0; location < 7; ++location) {
        EXPECT_EQ(voices->getEventThresholdMin(location), ranges[location][0]) << location;
        EXPECT_EQ(voices->getEventThresholdMax(location), ranges[location][1]) << location;
    }

    // The hand-over: everything popped, the main menu with "FirstLoad" 1, no transition.
    EXPECT_FALSE(ScreenManager::isTransitioning());
    // The loop drove the screen directly, so the switch it asked for at update 27 is still
    // waiting; the stack's own update carries it out.
    ScreenManager::update(0.0f);
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    auto* menu = dynamic_cast<MenuStandIn*>(ScreenManager::peekTop());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->properties["FirstLoad"].asInt(), 1);
}

TEST_F(LoadingScreenTest, TheLanguageKeptInTheOldPlaceMovesToThePlayersEventsAndApplies) {
    if (!gl) {
        return;
    }
    // Has to outlive the table, which keeps only the pointer from c_str().
    std::string const english = TextManager::languageToString(ENGLISH_NTSC);
    // One stored state and what the language step must make of it. An old index is turned into a
    // name in UserData: 8 becomes "RUSSIAN" with event value 0, one reload message and the BlockRU
    // face. Out-of-range 11 and -3 are dropped with a log line, -1 without one. An unknown stored
    // name stays in the database but leaves the language at English.
    struct Case {
        char const* what;
        int settingsValue; // kNoRow: no Settings row
        char const* storedName;   // UserData before (null: as the template has it, -1 '')
        char const* expectedName; // UserData after
        int expectedEventValue;
        Language expectedLanguage;
        int reloads; // MID_ReloadLocalization
        char const* face;
        bool fontStepSkips;
    };
    // Stands for no insert at all, so it must differ from each index tried in the table.
    int const kNoRow = -100;
    Case const cases[] = {
        {"no row anywhere", kNoRow, nullptr, "", -1, ENGLISH_NTSC, 0, "Headline", false},
        {"old row -1", -1, nullptr, "", -1, ENGLISH_NTSC, 0, "Headline", false},
        {"old row 8", 8, nullptr, "RUSSIAN", 0, RUSSIAN, 1, "BlockRU", true},
        {"old row 11", 11, nullptr, "", -1, ENGLISH_NTSC, 0, "Headline", false},
        {"old row -3", -3, nullptr, "", -1, ENGLISH_NTSC, 0, "Headline", false},
        {"stored = current", kNoRow, english.c_str(), english.c_str(), 0, ENGLISH_NTSC, 0, "Headline", false},
        {"unknown stored name", kNoRow, "KLINGON", "KLINGON", 0, ENGLISH_NTSC, 0, "Headline", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        resetDatabase();
        FontManager::getInstancePtr()->removeAllFonts();
        Screen_Loading::mFontsReloaded = false;
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        if (c.settingsValue != kNoRow) {
            ASSERT_TRUE(DatabaseManager::insertEntry("Settings", "Name, Value",
                                                     SqlValues{"PreferredLanguage", c.settingsValue}));
        }
        // An update, not an insert: it relies on the template already having a PreferredLanguage
        // row. A null name leaves that row as it is.
        if (c.storedName) {
            ASSERT_TRUE(DatabaseManager::updateEntry("UserData", "EventValue = 0, EventStringValue = ?",
                                                     "EventName = ?", SqlValues{c.storedName, "PreferredLanguage"}));
        }
        // Both listeners are made before start(), so they also catch what the first update does,
        // and anew for each case, so counts begin at zero.
        MessageCounter messages;
        TestSupport::LogCapture log;
        Screen_Loading* screen = start();
        ASSERT_NE(screen, nullptr);
        // Runs updates 2 to 14. The two calls after it are the language step and the font step,
        // made separately so the font can be sampled between them.
        for (int update = 2; update < kLanguageStepUpdate; ++update) {
            screen->update(0.016f, true);
        }
        screen->update(0.016f, true);
        BitmapFont* afterLanguage = normalFont();
        screen->update(0.016f, true);
        // Step 0 ends at update 12 and updates 13 to 16 end steps 1 to 4, so index 5 is next.
        ASSERT_EQ(screen->getCurrentStep(), 5);

        // The old row is gone in every case, including those whose value was not usable.
        EXPECT_EQ(settingsRows(), 0);
        EXPECT_EQ(userData("EventStringValue"), c.expectedName);
        EXPECT_EQ(userData("EventValue"), std::to_string(c.expectedEventValue));
        EXPECT_EQ(TextManager::mCurrentLanguage, c.expectedLanguage);
        EXPECT_EQ(messages.seen[MID_ReloadLocalization], c.reloads);
        ASSERT_NE(normalFont(), nullptr);
        EXPECT_EQ(normalFont()->getName(), c.face);
        EXPECT_EQ(Screen_Loading::mFontsReloaded, c.fontStepSkips);
        // The font step loads the fonts unless the language step did.
        if (c.fontStepSkips) {
            // The same pointer shows that the font step did not load the fonts a second time.
            EXPECT_EQ(afterLanguage, normalFont());
        } else {
            EXPECT_EQ(afterLanguage, nullptr);
        }
        bool const outOfRange = c.settingsValue == 11 || c.settingsValue == -3;
        bool warned = false;
        for (std::string const& line : log.lines) {
            warned = warned || line.find("stored language index") != std::string::npos;
        }
        EXPECT_EQ(warned, outOfRange);

        // The old screen must be gone before the next case closes the database and pushes a new
        // one.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(LoadingScreenTest, APromotionSuffixMakesThePromotionalCollectiblesTheLastAtlasAsked) {
    if (!gl) {
        return;
    }
    struct Case {
        char const* stored;
        char const* suffix;
        char const* lastAtlas;
    } const cases[] = {
        {"", "", "collectibles.imagelist"},
        {"xmas", "xmas", "collectibles_promo.imagelist"},
        {"../up", "", "collectibles.imagelist"}, // no plain name: ignored
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.stored);
        resetDatabase();
        // Static, so "xmas" from the second case would otherwise still be set when "../up" has to
        // come out as empty.
        GameSettings::promotionSuffix.clear();
        ASSERT_TRUE(DatabaseManager::updateEntry("UserData", "EventStringValue = ?", "EventName = ?",
                                                 SqlValues{c.stored, "PromotionSuffix"}));
        // Otherwise the promotional atlas loaded by the "xmas" case would still be there when the
        // next case expects it absent.
        TextureManager::getManager()->unloadAllTextureAtlases();
        Screen_Loading* screen = start();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(GameSettings::promotionSuffix, c.suffix);
        // The atlas step: ten requests, the extra one, then done.
        for (int update = 1; update <= 11; ++update) {
            if (update > 1) {
                screen->update(0.016f, true);
            }
            // The counter goes up by one request per update. After the eleventh the step is still
            // current; it takes a twelfth update, with nothing left to ask, to move on, hence
            // progress 12.
            EXPECT_EQ(Screen_Loading::mCurrentAtlas, update) << update;
        }
        EXPECT_EQ(screen->getCurrentStep(), 0);
        screen->update(0.016f, true);
        EXPECT_EQ(screen->getCurrentStep(), 1);
        EXPECT_EQ(screen->getProgress(), 12);
        bool const promo = std::string(c.lastAtlas) == "collectibles_promo.imagelist";
        EXPECT_EQ(TextureManager::getManager()->isAtlasLoaded("/Tumbel/Textures/collectibles_promo.imagelist"),
                  promo);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(LoadingScreenTest, TheBackKeyDoesNothingARebuildFindsTheNewBarAndAMissingLayoutLeavesNone) {
    if (!gl) {
        return;
    }
    Screen_Loading* screen = start();
    ASSERT_NE(screen, nullptr);
    screen->backKeyPressed();
    ScreenManager::backButtonOnRemotePressed();
    // Gives the stack a chance to carry out a screen change, had either key press queued one.
    ScreenManager::update(0.0f);
    EXPECT_EQ(ScreenManager::peekTop(), screen);
    // Rebuilt after a lost context, the screen fills the new bar.
    screen->recreateGraphicsContext();
    ASSERT_NE(screen->getProgressBar(), nullptr);
    // Compared with the widget manager's current widget 1, since a pointer kept from before the
    // rebuild would refer to the old bar.
    EXPECT_EQ(static_cast<Widget*>(screen->getProgressBar()), screen->getWidgetManager()->getWidget(1));

    // Never pushed on the stack, so it has no widgets. The loaded callback is called by hand, with
    // null data and then with a status value, and the bar must stay null both times.
    Screen_Loading bare;
    bare._finishedLoadingWidgets(nullptr);
    int32_t unreadable = 3;
    bare._finishedLoadingWidgets(&unreadable);
    EXPECT_EQ(bare.getProgressBar(), nullptr);
}
