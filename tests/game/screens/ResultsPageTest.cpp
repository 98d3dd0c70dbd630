// The results page: its content from a level's results (a bonus level's stars from its
// times, the time texts, the notification line), the timed reveal with its sounds and
// music, the buttons and the back key with the real gameplay screen under the page, and
// the sharing conversations with a test receiver playing the platform's side.
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/StarSeed.h"
#include "game/screens/FloatingPortal.h"
#include "game/screens/PortalSettings.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/settings/GameSettings.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace GameplayTest;
using Tumbel::GameSettings;
using Tumbel::Screen_ResultsPortal;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

// The using-declarations lift these members to public access, so a test can reach single widgets
// and the bob phase while the page itself runs unchanged.
class OpenResults : public Screen_ResultsPortal {
public:
    using Screen_ResultsPortal::mBobPhase;
    using Screen_ResultsPortal::mTimeline;
    using Screen_ResultsPortal::mWidgetManager;
};

// One sound group together with the fixture's clock at the moment the group was played. The clock
// counts stepped frames, not real time, so the stamps do not depend on how fast the test runs.
struct Played {
    int group;
    float seconds;
};

class ResultsPageTest : public GameplayGLTest {
protected:
    // The base fixture goes first. The observer captures this fixture by pointer and is stored in
    // a static, so it has to be cleared again in TearDown. The requested music group starts at -1,
    // so that a later 2 can only come from a call made during the test.
    void SetUp() override {
        GameplayGLTest::SetUp();
        Tumbel::PortalSettings::createInstance();
        selectLevel("lemons_01");
        Vostrel::SoundManager::groupPlayObserver = [this](int group) { played.push_back(Played{group, clock}); };
        Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup = -1;
    }
    // These settings are static and outlive the fixture: a language or music switch left behind
    // would change what the next test reads. The observer is dropped before the base class takes
    // the rest down, since it points into this object.
    void TearDown() override {
        Vostrel::SoundManager::groupPlayObserver = nullptr;
        GameSettings::musicOn = false;
        GameSettings::setAllowFacebookPublishing(-1);
        Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
        GameplayGLTest::TearDown();
    }

    // A results page off the stack, entered as the gameplay screen's push (or a bonus
    // level's end) would.
    std::unique_ptr<OpenResults> page(PropertyList properties = PropertyList()) {
        // The caller owns the page and the screen stack does not know it, so ScreenManager updates
        // do not move it: time passes only through step(). Because of that, the stack in such
        // tests holds just the screens the page itself pushed.
        std::unique_ptr<OpenResults> screen(new OpenResults());
        // The properties come before enter(), so that entering already knows whether this is a
        // bonus page and which times it has.
        screen->loadPropertyList(properties);
        screen->enter();
        return screen;
    }

    // Stars is fixed at 3 whatever the times are. A test that expects another count, such as 0 for
    // 61 seconds used of 30, thereby shows that the page judges by the times and not by this
    // value.
    static PropertyList bonus(int used, int required) {
        PropertyList list;
        list["IsBonus"] = 1;
        list["Stars"] = 3;
        list["TimeUsed"] = used;
        list["TimeRequired"] = required;
        return list;
    }

    // Runs whole frames and moves the clock before each update, so a sound played inside an update
    // is stamped with the end of its frame. The small margin absorbs float error in the running
    // sum: step(screen, kFrame) makes exactly one update instead of sometimes two.
    void step(Screen_ResultsPortal& screen, float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame) {
            clock += kFrame;
            screen.update(kFrame, true);
        }
    }

    // Gives null when the id is absent or belongs to a widget of another type. Most callers use
    // the result directly, so pass ids that are labels on the kind of page under test.
    static Vostrel::Widget_Label* label(Screen_ResultsPortal& screen, int id) {
        return dynamic_cast<Vostrel::Widget_Label*>(screen.getWidgetManager()->getWidget(id));
    }
    // A widget that does not exist counts as not visible. An expectation of false therefore holds
    // both for a hidden widget and for one the page never had.
    static bool visible(Screen_ResultsPortal& screen, int id) {
        Vostrel::Widget* widget = screen.getWidgetManager()->getWidget(id);
        return widget && widget->isVisible();
    }

    // Filled by the observer set in SetUp, in the order of playing. Tests that check times clear
    // this list and zero the clock together, so that the stamps count from that moment.
    std::vector<Played> played;
    float clock = 0.0f;
};

// Reads one integer column of a level's row. Without a matching row the answer is -999, which no
// counter reaches, so a mistyped level name fails the comparison instead of passing as 0.
int levelInt(std::string const& level, std::string const& column) {
    Vostrel::DatabaseIterator it("SELECT " + column + " FROM LevelInfo WHERE Filename = '" + level + "'");
    return it.next() ? it.getIntAtIndex(0) : -999;
}

} // namespace

// ---- Content ---------------------------------------------------------------------------------

TEST_F(ResultsPageTest, ABonusPageJudgesItsStarsFromTheTimesAndShowsTheNextStarsTime) {
    struct Case {
        int used;
        float stars;
        char const* needed; // empty: no requirement shown
        int marker;
    };
    // All cases require 30 seconds. Using exactly 30 still earns three stars, so the limit is
    // inclusive, and no further time is shown. 45 earns two and shows 0:30, the time for the
    // third. 61 is past twice the requirement, earns none and shows 1:00.
    Case const cases[] = {{30, 3.0f, "", 0}, {45, 2.0f, "0:30", 1004}, {61, 0.0f, "1:00", 1002}};
    for (Case const& c : cases) {
        auto screen = page(bonus(c.used, 30));
        EXPECT_EQ(screen->getStars(), c.stars) << c.used;
        EXPECT_EQ(label(*screen, 1001)->getText(), Screen_ResultsPortal::_getTime(c.used));
        // Nothing asks for the reveal here: a bonus page starts it by itself, and one second is
        // enough for its time labels and all three stars to appear.
        step(*screen, 1.0f);
        EXPECT_TRUE(visible(*screen, 1001)) << c.used;
        EXPECT_EQ(visible(*screen, 1005), *c.needed != 0) << c.used;
        if (*c.needed) {
            EXPECT_EQ(label(*screen, 1005)->getText(), c.needed);
            EXPECT_TRUE(visible(*screen, c.marker));
        }
        // Every star object shows once its turn came, each with its place.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(screen->getStarObject(i));
            EXPECT_EQ(screen->getStarObject(i)->mColor.a, 255) << c.used << " star " << i;
        }
    }
}

TEST_F(ResultsPageTest, TheNotificationLineIsClearOfEveryButtonOnEveryKindOfPage) {
    struct Case {
        char const* kind;
        bool bonus, secret, levelOfTheWeek;
    };
    Case const cases[] = {{"level", false, false, false},
                          {"bonus", true, false, false},
                          {"hidden level", false, true, false},
                          {"level of the week", false, false, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.kind);
        // The page reads these flags while it is being built. They go back to false right after,
        // before the first assertion that could leave the test early and carry them into another
        // one.
        GameSettings::currentLevelIsSecret = c.secret;
        GameSettings::currentLevelIsLOTW = c.levelOfTheWeek;
        auto screen = page(c.bonus ? bonus(45, 30) : PropertyList());
        GameSettings::currentLevelIsSecret = false;
        GameSettings::currentLevelIsLOTW = false;
        Vostrel::Widget* line = screen->getWidgetManager()->getWidget(170);
        ASSERT_NE(line, nullptr);
        // Not every kind of page has every button, so an absent id is skipped and only the buttons
        // that exist are measured.
        for (int id : {200, 201, 202, 203, 204, 206, 1500}) {
            Vostrel::Widget* button = screen->getWidgetManager()->getWidget(id);
            if (!button) {
                continue;
            }
            // Centred boxes: apart when the centres are at least half the sizes apart on an axis.
            Vector2 const gap = line->getLocalPosition2D() - button->getLocalPosition2D();
            Vector2 const reach = (line->getSize() + button->getSize()) * 0.5f;
            EXPECT_TRUE(std::fabs(gap.x) >= reach.x || std::fabs(gap.y) >= reach.y) << "button " << id;
        }
    }
}

TEST_F(ResultsPageTest, TimesReadAsMinutesAndSecondsWithTheFrenchSeparator) {
    struct Case {
        int seconds;
        Vostrel::Language language;
        char const* text;
    };
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hours appear only when there are some, and
    // the minutes get their leading zero only behind hours: 1:02:05, but 0:05 and 1:15. French
    // puts a space on each side of the colon.
    Case const cases[] = {{75, Vostrel::ENGLISH_NTSC, "1:15"},
                          {5, Vostrel::ENGLISH_NTSC, "0:05"},
                          {3725, Vostrel::ENGLISH_NTSC, "1:02:05"},
                          {75, Vostrel::FRENCH_PAL, "1 : 15"},
                          {0, Vostrel::ENGLISH_NTSC, "0:00"}};
    for (Case const& c : cases) {
        Vostrel::TextManager::mCurrentLanguage = c.language;
        EXPECT_EQ(Screen_ResultsPortal::_getTime(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(ResultsPageTest, TheNotificationLineShowsHighScoreThenCollectibleWhichStays) {
    auto screen = page();
    PropertyList results;
    // A bonus time of zero adds no entry, so the high score is the first text, although the key is
    // present in the results.
    results["BonusTime"] = 0;
    results["IsHighScore"] = 1;
    results["CollectibleID"] = "lemons_03";
    screen->updateUI(results);
    Vostrel::Widget_Label* line = label(*screen, 170);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getText(), Vostrel::TextManager::getString("HI_SCORE"));
    // The steps add up to 1.4, 1.9, 3.9, 4.9, 5.1 and 11.1 seconds after updateUI(). The fade in
    // runs from 1.5 to 2.2, so 1.9 falls inside it and 3.9 is fully visible. By 5.1 the
    // collectible's text has replaced the high score. The line runs without the reveal being asked
    // for.
    step(*screen, 1.4f);
    EXPECT_EQ(line->mTextColor.a, 0); // 1.5 s invisible
    step(*screen, 0.5f);
    EXPECT_GT(line->mTextColor.a, 0);
    EXPECT_LT(line->mTextColor.a, 255); // fading in over 0.7 s
    step(*screen, 2.0f);
    EXPECT_EQ(line->mTextColor.a, 255);
    step(*screen, 1.0f); // fading out before the next
    EXPECT_LT(line->mTextColor.a, 255);
    step(*screen, 0.2f);
    EXPECT_EQ(line->getText(), Vostrel::TextManager::getString("FIRST_COLLECTIBLE"));
    step(*screen, 6.0f);
    EXPECT_EQ(line->mTextColor.a, 255); // the last one stays

    // A bonus time leads; a bonus page's high score adds nothing.
    auto other = page();
    PropertyList timed;
    timed["BonusTime"] = 7;
    timed["IsHighScore"] = 0;
    other->updateUI(timed);
    EXPECT_EQ(label(*other, 170)->getText(), Vostrel::TextManager::getString("BONUS_TIME") + " 0:07");
    auto bonusPage = page(bonus(30, 30));
    PropertyList high;
    high["IsHighScore"] = 1;
    bonusPage->updateUI(high);
    EXPECT_EQ(label(*bonusPage, 170)->getText(), "");
}

TEST_F(ResultsPageTest, TitlesMoveForLongAndTallLanguages) {
    struct Case {
        Vostrel::Language language;
        bool sideBySide;
        bool squeezed;
    };
    // The two adjustments are independent and multiply on the subtitle. Japanese has both: 1.8 *
    // 1.1 = 1.98 wide and 0.8 high. German has only the first (1.8 by 1), Simplified Chinese only
    // the second (1.1 by 0.8).
    Case const cases[] = {{Vostrel::JAPANESE, true, true},
                          {Vostrel::GERMAN, true, false},
                          {Vostrel::CHINESE_SIMPLIFIED, false, true},
                          {Vostrel::ENGLISH_NTSC, false, false}};
    for (Case const& c : cases) {
        Vostrel::TextManager::mCurrentLanguage = c.language;
        auto screen = page();
        screen->updateUI(PropertyList());
        Vostrel::Widget* anchor = screen->mWidgetManager->getWidget(100);
        Vostrel::Widget* title = screen->mWidgetManager->getWidget(180);
        Vostrel::Widget* subtitle = screen->mWidgetManager->getWidget(181);
        float const a = anchor->getLocalPosition2D().x;
        float const w = anchor->getSize().x;
        if (c.sideBySide) {
            // The offsets are fractions of the anchor's width. With an anchor at x 500 and 200
            // wide, the title would sit at 460 and the subtitle at 545.
            EXPECT_FLOAT_EQ(title->getLocalPosition2D().x, a - 0.2f * w) << c.language;
            EXPECT_FLOAT_EQ(subtitle->getLocalPosition2D().x, a + 0.225f * w);
            EXPECT_FLOAT_EQ(title->getLocalScale2D().x, 1.8f);
        } else {
            EXPECT_FLOAT_EQ(title->getLocalPosition2D().x, a) << c.language;
        }
        Vector2 const expected = c.squeezed ? Vector2((c.sideBySide ? 1.8f : 1.0f) * 1.1f, 0.8f)
                                            : Vector2(c.sideBySide ? 1.8f : 1.0f, 1.0f);
        EXPECT_NEAR(subtitle->getLocalScale2D().x, expected.x, 1e-5f) << c.language;
        EXPECT_NEAR(subtitle->getLocalScale2D().y, expected.y, 1e-5f) << c.language;
    }
}

TEST_F(ResultsPageTest, AStarWithoutItsPlaceHasNoObjectAndAnUnknownCollectibleKeepsTheIcon) {
    auto screen = page();
    Vostrel::Widget* place = screen->mWidgetManager->getWidget(121);
    // Widget 121 is the place of the second star. It goes after the page was entered and before
    // updateUI(), so the results arrive with the place already gone, and only star index 1 may end
    // up without an object.
    screen->mWidgetManager->removeAndDestroyWidget(place);
    Vostrel::Widget* icon = screen->mWidgetManager->getWidget(310);
    // Holding the texture handle keeps the old texture alive, so the pointer comparison below
    // cannot match a new texture that happens to reuse its address.
    auto const before = icon->getTexture(0);
    // The capture has to exist before updateUI(), which is where the unknown collectible is
    // logged.
    TestSupport::LogCapture log;
    PropertyList results;
    results["Stars"] = 2;
    results["CollectibleID"] = "no_such_thing";
    screen->updateUI(results);
    EXPECT_TRUE(screen->getStarObject(0));
    EXPECT_FALSE(screen->getStarObject(1));
    EXPECT_TRUE(screen->getStarObject(2));
    EXPECT_EQ(icon->getTexture(0).get(), before.get());
    bool logged = false;
    for (std::string const& line : log.lines) {
        logged = logged || line.find("no picture for collectible") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    screen->_showScoreUI(nullptr);
    step(*screen, 2.0f); // the reveal skips the missing star
    EXPECT_EQ(screen->getStarObject(2)->mColor.a, 255);
}

// ---- Reveal ----------------------------------------------------------------------------------

TEST_F(ResultsPageTest, TheRevealPlaysStarsRowsAndTotalOnTimeAndTheLaterMusicCallSwitches) {
    GameSettings::musicOn = true;
    struct Case {
        bool armedFirst; // the gag's call came before the reveal (no skip)
        int total;
        int totalGroup;
    };
    // The total's sound depends on whether the music call already came. Unarmed it is group 112.
    // Armed, it follows the score: 2000 plays 20, 4000 plays 21 and 6000 plays 22.
    Case const cases[] = {{false, 4000, 112}, {true, 2000, 20}, {true, 4000, 21}, {true, 6000, 22}};
    for (Case const& c : cases) {
        auto screen = page();
        PropertyList results;
        results["Stars"] = 1;
        results["ScoreTime"] = 300;
        results["ScoreStars"] = 1000;
        results["ScoreOverflow"] = 0;
        results["ScoreTotal"] = c.total;
        screen->updateUI(results);
        // The sound manager is shared between the cases, so the 2 requested by an earlier case has
        // to be wiped before this one can be judged.
        Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup = -1;
        if (c.armedFirst) {
            screen->_playLevelResultsMusic(nullptr);
        }
        // Cleared after the set-up calls, so that neither their sounds nor their time enter the
        // measurement, which starts with the reveal.
        played.clear();
        clock = 0.0f;
        screen->_showScoreUI(nullptr);
        screen->_showScoreUI(nullptr); // adds nothing
        float rowShown = -1.0f;
        float totalShown = -1.0f;
        // One frame at a time, to catch the frame in which a row or the total first shows. The
        // loop runs for about five seconds because the music call follows the total by 3 s, at
        // about 4.30.
        for (int f = 0; f < 60 * 5; ++f) {
            step(*screen, kFrame);
            if (rowShown < 0.0f && visible(*screen, 150)) {
                rowShown = clock;
            }
            if (totalShown < 0.0f && visible(*screen, 153)) {
                totalShown = clock;
            }
        }
        // Stars at 0, 0.15, 0.30 (one earned, two missed), rows at 0.70, 0.80, 0.90, the
        // total at 1.30; each within a frame.
        std::vector<Played> const expected{{10, 0.0f}, {23, 0.15f}, {23, 0.30f}, {51, 0.70f},
                                           {51, 0.80f}, {51, 0.90f}, {c.totalGroup, 1.30f}};
        ASSERT_EQ(played.size(), expected.size()) << c.total;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(played[i].group, expected[i].group) << c.total << " #" << i;
            // Two frames of tolerance, because an event can fall between frames and its stamp is
            // the end of the frame that noticed it.
            EXPECT_NEAR(played[i].seconds, expected[i].seconds, 2.0f * kFrame) << c.total << " #" << i;
        }
        EXPECT_NEAR(rowShown, 0.70f, 2.0f * kFrame);
        EXPECT_NEAR(totalShown, 1.30f, 2.0f * kFrame);
        EXPECT_EQ(label(*screen, 153)->getText(), std::to_string(c.total));
        EXPECT_FALSE(visible(*screen, 186)); // not every row at its maximum
        EXPECT_FALSE(visible(*screen, 1));
        // Earned white, missed grey.
        EXPECT_EQ(screen->getStarObject(0)->mColor.r, 255);
        EXPECT_EQ(screen->getStarObject(1)->mColor.r, 200);
        // The call 3 s after the total arms or switches: the later of the two switches.
        int const music = Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup;
        // Two calls are needed to switch the music: one from the gag and one from the reveal. With
        // the gag's call made first, the reveal's completes the pair and requests group 2.
        // Otherwise the request is still -1 here and the gag's late call makes the switch.
        EXPECT_EQ(music, c.armedFirst ? 2 : -1) << c.total;
        if (!c.armedFirst) {
            screen->_playLevelResultsMusic(nullptr); // the gag's call, after the skip
            EXPECT_EQ(Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup, 2);
        }
        EXPECT_FLOAT_EQ(Vostrel::SoundManager::getInstancePtr()->getMusicVolume(), 0.7f);
    }
}

TEST_F(ResultsPageTest, AGagShorterThanTheGrowthRevealsThePageOnceItsResultsArrive) {
    GameSettings::musicOn = true;
    auto screen = page();
    // The gag's sequence: the music armed, the reveal asked for, both before the results.
    screen->_playLevelResultsMusic(nullptr);
    // The page has no results yet, so the request has to be remembered. The half second that
    // follows makes sure it survives several updates before updateUI() arrives, and no second
    // request is made afterwards.
    screen->_showScoreUI(nullptr);
    step(*screen, 0.5f);
    played.clear();
    clock = 0.0f;
    PropertyList results;
    results["Stars"] = 3;
    results["ScoreTime"] = 500;
    results["ScoreTotal"] = 4500;
    screen->updateUI(results);
    // Long enough for the total at 1.30 s after the results, but shorter than the music call that
    // follows 3 s later, so the total's sound is still the last one played.
    step(*screen, 1.5f);
    // Icons 182, 183 and 184 pair with the numbers 150, 151 and 152; 153 is the total.
    for (int id : {182, 150, 183, 151, 184, 152, 153}) {
        EXPECT_TRUE(visible(*screen, id)) << id;
    }
    EXPECT_EQ(label(*screen, 150)->getText(), "500");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(screen->getStarObject(i)->mColor.a, 255) << i;
    }
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().group, 21); // the music was armed: the total's own sound
}

TEST_F(ResultsPageTest, AllRowsAtTheirMaximumShowTheBurstAndTheRowsBobOnTheCurve) {
    // The storyline decides which overflow icon shows: 185 for 1001 in place of 184. TearDown does
    // not restore this value, so the test puts 1000 back at its end.
    GameSettings::currentStoryline = 1001;
    auto screen = page();
    PropertyList results;
    // Three stars, a time score of 1000 and ten overflow drops bring all three rows to their
    // maximum, which is the condition for widget 186.
    results["Stars"] = 3;
    results["ScoreTime"] = 1000;
    results["OverflowDropCount"] = 10;
    results["ScoreTotal"] = 7000;
    screen->updateUI(results);
    screen->_showScoreUI(nullptr);
    step(*screen, 1.5f);
    EXPECT_TRUE(visible(*screen, 186));
    EXPECT_TRUE(visible(*screen, 185)); // the second storyline's overflow icon
    EXPECT_FALSE(visible(*screen, 184));
    // Group 10 is the earned star's sound on a page with missed stars, and 23 that of a missed
    // one. With all three earned neither may be heard.
    for (Played const& p : played) {
        EXPECT_NE(p.group, 23); // every star earned
        EXPECT_NE(p.group, 10);
    }
    // Rows 0 to 3 sit on the bob curve at phases 0.1, 0.3, 0.5, 0.7 (15 px).
    Vostrel::SharedPtr<Vostrel::Curve> curve;
    Vostrel::CurveManager::getManager()->getCurve(curve, Screen_ResultsPortal::kBobCurve);
    ASSERT_TRUE(curve);
    int const icons[] = {182, 183, 185, 186};
    float const layoutY[] = {270.0f, 330.0f, 390.0f, 460.0f};
    float const phases[] = {0.1f, 0.3f, 0.5f, 0.7f};
    for (int r = 0; r < 4; ++r) {
        float const y = screen->mWidgetManager->getWidget(icons[r])->getLocalPosition2D().y;
        // The phase is read after the last update, so it is the one the widgets were placed with.
        // If the curve gave 0.4 for row 1, for example, the icon would sit at 330 + 0.4 * 15 =
        // 336. The fixed offsets between the rows make them move one after another.
        EXPECT_NEAR(y, layoutY[r] + curve->evaluate(screen->mBobPhase + phases[r]) * 15.0f, 0.01f) << r;
    }
    GameSettings::currentStoryline = 1000;
}

// ---- Buttons ---------------------------------------------------------------------------------

TEST_F(ResultsPageTest, LeavingButtonsGoWhereTheyLeadTheCollectionToo) {
    // Recorded ids are answered with a simple recording screen, so the targets can be checked by
    // name without running the real sandbox or collection screens.
    mRecorder.recorded.insert(Tumbel::SCREEN_GAME_SANDBOX);
    mRecorder.recorded.insert(Tumbel::SCREEN_COLLECTION);
    struct Case {
        int button;
        unsigned int target;
    };
    // The level select is asked from ScreenSettings rather than written as an id, because which
    // screen serves as level select is decided there.
    Case const cases[] = {{201, Tumbel::ScreenSettings::levelSelectScreen()},
                          {206, Tumbel::SCREEN_MAIN_MENU_V2},
                          {204, Tumbel::SCREEN_MAIN_MENU_V2},
                          {202, Tumbel::SCREEN_COLLECTION}};
    for (Case const& c : cases) {
        auto screen = page();
        Vostrel::Widget::WidgetActionRet record;
        screen->handleEvent(c.button, record, nullptr);
        flush();
        ASSERT_FALSE(stackNames().empty()) << c.button;
        EXPECT_EQ(stackNames().back(), c.target) << c.button;
        // Emptied after each button, so that back() in the next case cannot read a screen left by
        // the previous one.
        Vostrel::ScreenManager::popAllScreens();
        flush();
    }
    // Without the recorder the factory's own collection screen opens over the page.
    mRecorder.recorded.erase(Tumbel::SCREEN_COLLECTION);
    auto screen = page();
    screen->_onEnableWidgetMgr(nullptr);
    Vostrel::Widget::WidgetActionRet record;
    screen->handleEvent(202, record, nullptr);
    flush();
    ASSERT_FALSE(stackNames().empty());
    EXPECT_EQ(stackNames().back(), unsigned(Tumbel::SCREEN_COLLECTION));
}

// The page stops its updates while the collection covers it; the collection's back hands
// them (and with them the page's buttons) back.
TEST_F(ResultsPageTest, BackFromTheCollectionGivesThePageItsButtonsAgain) {
    // Here the page goes onto the real stack, unlike in the tests using page(), because being
    // covered and uncovered again is something only the stack can do to it.
    Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_RESULTS_PORTAL);
    Vostrel::ScreenManager::commitScreenChanges();
    flush();
    auto* results = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(results);
    Vostrel::Widget::WidgetActionRet record;
    results->handleEvent(202, record, nullptr);
    flush();
    ASSERT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_RESULTS_PORTAL, Tumbel::SCREEN_COLLECTION}));
    EXPECT_FALSE(results->isActive());
    Vostrel::ScreenManager::peekTop()->backKeyPressed();
    flush();
    // Comparing pointers shows that the same page came back, with its contents, and that no new
    // one was made in its place.
    ASSERT_EQ(Vostrel::ScreenManager::peekTop(), results);
    EXPECT_TRUE(results->isActive());
}

TEST_F(ResultsPageTest, TheSkipAreaCompletesOnlyAStoryPageOnItsOwnEvent) {
    struct Case {
        bool bonusPage;
        bool lotw;
        int valInt2;
        bool completes;
    };
    // The skip area reacts to valInt2 of 3 only; 1 on the same page does nothing. Bonus pages and
    // the level of the week ignore even the right event.
    Case const cases[] = {{false, false, 3, true}, {false, false, 1, false}, {true, false, 3, false},
                          {false, true, 3, false}};
    for (Case const& c : cases) {
        GameSettings::currentLevelIsLOTW = c.lotw;
        auto screen = page(c.bonusPage ? bonus(30, 30) : PropertyList());
        if (!c.bonusPage) {
            screen->updateUI(PropertyList());
        }
        played.clear();
        Vostrel::Widget::WidgetActionRet record;
        record.valInt2 = c.valInt2;
        screen->handleEvent(1, record, nullptr);
        // The total shows 1.30 s into a reveal, so after 1.5 s widget 153 tells whether the tap
        // started one.
        step(*screen, 1.5f);
        EXPECT_EQ(visible(*screen, 153), c.completes) << c.bonusPage << c.lotw << c.valInt2;
    }
    GameSettings::currentLevelIsLOTW = false;
}

TEST_F(ResultsPageTest, TheCharacterTapAndTheMusicVolumeFollowTheMusicSwitch) {
    auto screen = page();
    Vostrel::Widget_Animation* character = screen->getPortalAnimation();
    ASSERT_TRUE(character);
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    for (bool music : {false, true}) {
        GameSettings::musicOn = music;
        // A volume different from the page's 0.7 makes it visible whether an event raised it.
        sound->setMusicVolume(0.2f);
        screen->enableRewindButton(nullptr);
        Vostrel::Widget::WidgetActionRet record;
        screen->handleEvent(1501, record, nullptr);
        // The tap on the character is exempt: it leaves the volume alone even with music on. Any
        // other event raises it to 0.7, but only while music is on.
        EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.2f) << music;
        screen->handleEvent(999, record, nullptr); // any other id
        EXPECT_FLOAT_EQ(sound->getMusicVolume(), music ? 0.7f : 0.2f) << music;
    }
    // Rewind: the button stays off while the gag plays and comes back at its end.
    analytics.clear();
    Vostrel::Widget::WidgetActionRet record;
    screen->handleEvent(1500, record, nullptr);
    EXPECT_FALSE(screen->mWidgetManager->getWidget(1500)->isEnabled());
    EXPECT_EQ(analytics, std::vector<std::string>{"game_action"});
    // A tap while it is off does nothing to the character.
    std::string const gag = character->getActor().getCurrentAnimationName();
    screen->handleEvent(1501, record, nullptr);
    EXPECT_EQ(character->getActor().getCurrentAnimationName(), gag);
    step(*screen, 20.0f);
    EXPECT_TRUE(screen->mWidgetManager->getWidget(1500)->isEnabled());
}

TEST_F(ResultsPageTest, ReplayAndNextKeepBothScreensAndNextPlaysTheFollowingLevel) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    auto* screen = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(screen);
    // Plays the stored solution until the level ends, then waits at most 1200 frames for the page
    // to take input and show its total. Running out of frames is no failure by itself, which is
    // why the callers assert consumesInput() afterwards.
    auto win = [&] {
        playPointer(solution("lemons_01"), 90.0f, [&] { return game->isLevelEnded(); });
        for (int i = 0; i < 60 * 20 && !(screen->consumesInput() && visible(*screen, 153)); ++i) {
            frames(1);
        }
    };
    analytics.clear();
    win();
    ASSERT_TRUE(screen->consumesInput());
    EXPECT_TRUE(visible(*screen, 153));
    EXPECT_NE(label(*screen, 151)->getText(), "0");
    EXPECT_EQ(screen->getStars(), 3.0f);
    EXPECT_EQ(screen->getStarObject(2)->mColor.r, 255);
    // The level's own analytics, then the gag's start and end.
    EXPECT_GE(std::count(analytics.begin(), analytics.end(), std::string("game_action")), 3);

    // Replay: the same two screens, the page reset, the intro back into the world.
    Vostrel::Widget::WidgetActionRet record;
    // The page gives up input and hides its total within this call, before another frame runs. The
    // level is reloaded only some frames later.
    screen->handleEvent(200, record, nullptr);
    EXPECT_FALSE(screen->consumesInput());
    EXPECT_FALSE(visible(*screen, 153));
    frames(2); // the progress sequence starts the reload
    EXPECT_FALSE(game->finishedLoading());
    bool intro = false;
    for (int i = 0; i < 60 * 10 && !intro; ++i) {
        frames(1);
        // The animation is polled on every frame, because it passes and a single look at a fixed
        // time could miss it.
        intro = screen->getPortalAnimation()->getActor().getCurrentAnimationName() == "Portal_ReplayIntro";
    }
    EXPECT_TRUE(intro);
    EXPECT_TRUE(game->finishedLoading());
    frames(60 * 4);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESULTS_PORTAL}));
    // The pointers are the ones from the start of the test: a replay reloads the level inside the
    // existing screens and makes no new ones.
    EXPECT_EQ(Vostrel::ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME), game);
    EXPECT_EQ(Vostrel::ScreenManager::peekTop(), screen);
    EXPECT_FALSE(game->isLevelEnded());
    EXPECT_TRUE(game->mWidgetManager->getWidget(Tumbel::Screen_Game::W_PAUSE)->isEnabled());

    // Win again; next: lemons_02 in the same gameplay screen, challenge and collectible cleared.
    win();
    ASSERT_TRUE(screen->consumesInput());
    // Challenge flags and a collectible are set by hand so that there is something to clear: the
    // next level must start without them, and icon 310 has to be hidden again.
    GameSettings::currentLevelIsChallenge = true;
    GameSettings::currentLevelChallengeID = 4;
    screen->gotCollectibleAfterLevelComplete("lemons_01");
    screen->handleEvent(203, record, nullptr);
    EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    // These frames have to come before the wait. Until the reload starts, finishedLoading() still
    // answers true for the old level, and the loop below would end at once.
    frames(2);
    for (int i = 0; i < 60 * 10 && !game->finishedLoading(); ++i) {
        frames(1);
    }
    frames(60 * 4);
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    EXPECT_GE(levelInt("lemons_02", "TimesPlayed"), 1);
    EXPECT_EQ(Vostrel::ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME), game);
    EXPECT_EQ(Vostrel::ScreenManager::peekTop(), screen);
    EXPECT_FALSE(visible(*screen, 310));
    // Loading may replace the game's world, so the portal has to show the one the game holds now
    // and not the one of the level before.
    EXPECT_EQ(screen->getPortal()->getWorld(), game->getWorld());
    // Two wins, one before and one after the replay, each count once.
    EXPECT_EQ(levelInt("lemons_01", "TimesFinished"), 2);
    Vostrel::ScreenManager::popAllScreens();
    flush();
}

TEST_F(ResultsPageTest, TheBackKeyPlaysOnWhilePlayingAndLeavesFromAWonOrBonusPage) {
    mRecorder.recorded.insert(Tumbel::SCREEN_GAME_SANDBOX);
    mRecorder.recorded.insert(Tumbel::SCREEN_COLLECTION);
    // A bonus page leaves for the collection.
    {
        auto screen = page(bonus(30, 30));
        // The page is off the stack, so the collection is the only screen there after the key.
        screen->backKeyPressed();
        flush();
        EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_COLLECTION});
        Vostrel::ScreenManager::popAllScreens();
        flush();
    }
    // Won: the level select.
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    auto* screen = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(screen);
    playPointer(solution("lemons_01"), 90.0f, [&] { return game->isLevelEnded(); });
    frames(2);
    // Until the portal's snapshot writes the results the key waits; then it leaves.
    screen->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames().back(), unsigned(Tumbel::SCREEN_RESULTS_PORTAL));
    // The results reach the database some frames after the level has ended, so the row is polled
    // for up to 600 frames. A missing row (-999) would also end the loop, and the check after it
    // would then fail.
    for (int i = 0; i < 60 * 10 && levelInt("lemons_01", "TimesFinished") == 0; ++i) {
        frames(1);
    }
    EXPECT_EQ(levelInt("lemons_01", "TimesFinished"), 1);
    screen->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames().back(), Tumbel::ScreenSettings::levelSelectScreen());
    Vostrel::ScreenManager::popAllScreens();
    flush();
}

// ---- Sharing ---------------------------------------------------------------------------------

namespace {

// Builds a message as the platform's side would send it. Without a key the payload stays empty,
// for notices that carry no value, such as a published action.
Vostrel::Message answer(int id, char const* key = nullptr, int value = 0) {
    PropertyList payload;
    if (key) {
        payload[key] = value;
    }
    return Vostrel::Message(Vostrel::MC_Game, id, payload);
}

} // namespace

TEST_F(ResultsPageTest, ResultsArePublishedOnlyWhenAllowedCollectibleFirstAndOneByOne) {
    PropertyList results;
    results["Stars"] = 3;
    results["CollectibleID"] = "lemons_01";
    // Neither -1 (no decision yet) nor 0 (refused) queues anything or even tests the connection.
    // The notice that the results were shown is sent regardless.
    for (int setting : {-1, 0}) {
        GameSettings::setAllowFacebookPublishing(setting);
        MenuTest::SentMessages sent;
        auto screen = page();
        screen->updateUI(results);
        EXPECT_TRUE(screen->getFacebookActions().empty()) << setting;
        EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 0) << setting;
        EXPECT_EQ(sent.count(Vostrel::MID_LevelResultsShown), 1);
    }
    GameSettings::setAllowFacebookPublishing(1);
    // Completed achievements waiting to be published would be queued as well and spoil the count
    // of two.
    Vostrel::AchievementManager::getInstancePtr()->clearCompletedAchievementsToPublishToFacebook();
    MenuTest::SentMessages sent;
    auto screen = page();
    screen->updateUI(results);
    // One action comes from the collectible and one from the three stars. Both wait behind a
    // single connection test.
    ASSERT_EQ(screen->getFacebookActions().size(), 2u);
    EXPECT_EQ(screen->getFacebookActions()[0]["ActionType"].asString(), "find");
    EXPECT_EQ(screen->getFacebookActions()[0]["ObjectId"].asString(), "HEADER_lemons_01");
    EXPECT_EQ(screen->getFacebookActions()[1]["ActionType"].asString(), "tri_star");
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 1);
    // Connected while logged out: a login request; logged in: published one by one.
    EXPECT_FALSE(screen->messageRx(answer(Vostrel::MID_NotifyNetworkConnection, "IsConnected", 1)));
    EXPECT_EQ(sent.count(Vostrel::MID_FacebookLogin), 1);
    EXPECT_FALSE(screen->messageRx(answer(Vostrel::MID_NotifyFacebookLoggedIn, "isLoggedIn", 1)));
    EXPECT_FALSE(visible(*screen, 175));
    // The login alone hides the button; publishing is driven by the answer about the connection.
    // The same answer that led to a login request before now sends the first action.
    screen->messageRx(answer(Vostrel::MID_NotifyNetworkConnection, "IsConnected", 1));
    EXPECT_EQ(sent.count(Vostrel::MID_PublishFacebookAction), 1);
    // Each notice of a published action releases the next one, so the sent count goes from 1 to 2
    // and then stays, as the second notice empties the queue.
    screen->messageRx(answer(Vostrel::MID_NotifyFacebookActionPublished));
    EXPECT_EQ(sent.count(Vostrel::MID_PublishFacebookAction), 2);
    screen->messageRx(answer(Vostrel::MID_NotifyFacebookActionPublished));
    EXPECT_TRUE(screen->getFacebookActions().empty());
    // Not connected drops what was queued.
    screen->updateUI(results);
    EXPECT_TRUE(screen->messageRx(answer(Vostrel::MID_NotifyNetworkConnection, "IsConnected", 0)));
    EXPECT_TRUE(screen->getFacebookActions().empty());
}

TEST_F(ResultsPageTest, TheLoginButtonAsksOnceAndADeclineIsStoredAsRefused) {
    mRecorder.recorded.insert(Tumbel::SCREEN_DIALOGUE);
    GameSettings::setAllowFacebookPublishing(-1);
    MenuTest::SentMessages sent;
    auto screen = page();
    Vostrel::Widget::WidgetActionRet record;
    screen->handleEvent(175, record, nullptr);
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 1);
    screen->messageRx(answer(Vostrel::MID_NotifyNetworkConnection, "IsConnected", 1));
    EXPECT_EQ(sent.count(Vostrel::MID_FacebookLogin), 1);
    screen->messageRx(answer(Vostrel::MID_NotifyFacebookLoggedIn, "isLoggedIn", 1));
    flush();
    // Logging in already stores the permission as 1, before the prompt is answered. Declining the
    // prompt below has to turn that 1 into 0.
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 1);
    ASSERT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_DIALOGUE});
    auto* prompt = dynamic_cast<MenuTest::RecordedScreen*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->properties["ID"].asInt(), 19);
    // Another dialogue's answer passes on; the prompt's is this page's.
    EXPECT_FALSE(screen->messageRx(answer(Vostrel::MID_DialogueAccepted, "ID", 7)));
    EXPECT_TRUE(screen->messageRx(answer(Vostrel::MID_DialogueAccepted, "ID", 19)));
    EXPECT_EQ(sent.count(Vostrel::MID_RequestFacebookPublishPermissions), 1);
    Vostrel::ScreenManager::popAllScreens();
    flush();
    // Declining stores the refusal and opens the settings.
    EXPECT_TRUE(screen->messageRx(answer(Vostrel::MID_DialogueDeclined, "ID", 19)));
    flush();
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 0);
    EXPECT_EQ(stackNames().back(), Tumbel::SCREEN_SETTINGS);
    Vostrel::ScreenManager::popAllScreens();
    flush();
}

TEST_F(ResultsPageTest, WithNobodyAnsweringTheShareButtonLeavesPageAndSettingsAsTheyWere) {
    GameSettings::setAllowFacebookPublishing(-1);
    auto screen = page();
    screen->updateUI(PropertyList());
    screen->_onEnableWidgetMgr(nullptr);
    // Read before the press, so that the check after it proves the button stayed and was not
    // missing from the start.
    bool const shown = visible(*screen, 175);
    Vostrel::Widget::WidgetActionRet record;
    screen->handleEvent(175, record, nullptr);
    step(*screen, 1.0f);
    flush();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(visible(*screen, 175));
    EXPECT_TRUE(screen->consumesInput());
    // No dialogue was pushed, and the setting is still -1. An unanswered request thus counts as
    // neither consent nor refusal, and the button can be pressed again.
    EXPECT_TRUE(stackNames().empty());
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    EXPECT_TRUE(screen->getFacebookActions().empty());
}
