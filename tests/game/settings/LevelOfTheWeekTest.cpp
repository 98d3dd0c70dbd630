// The level of the week: the current entry, and starting it through the screen stack.
#include "SettingsTestSupport.h"

#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/TransitionLoader.h"

using Tumbel::GameSettings;
using namespace SettingsTest;

namespace {

const unsigned int kScreenGame = 516;

// Stands in for the gameplay screen: keeps the parameters it was pushed with.
class GameplayStandIn : public Vostrel::GameScreen {
public:
    GameplayStandIn() : GameScreen(kScreenGame) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    // Keeps the list beyond the call, so a test can read it once settle() has brought the screen
    // up.
    void loadPropertyList(Vostrel::PropertyList const& properties) override { mProperties = properties; }
    Vostrel::PropertyList mProperties;
};

// Fills in the request only for the gameplay id and leaves it untouched for others. The new screen
// is handed over through the request; nothing here deletes it.
void makeGameplayStandIn(void* data) {
    auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
    if (request->name == kScreenGame) {
        request->screen = new GameplayStandIn();
    }
}

// A fade that covers, holds and uncovers over three updates; used while the engine
// makes no transition of its own for the id.
class QuickFade : public Vostrel::Transition {
public:
    // Returns 1, 2 and 3 on the first three updates and 4 on every later one, whatever time is
    // passed in.
    unsigned int update(float) override { return mStep < 3 ? ++mStep : 4u; }

private:
    unsigned int mStep = 0;
};

void makeQuickFade(void* data) {
    auto* request = static_cast<Vostrel::TransitionLoaderRequest*>(data);
    if (request->id == 1) {
        request->transition = new QuickFade();
    }
}

class LevelOfTheWeekTest : public GameDatabaseTest {
protected:
    // Runs once for the suite because both loaders are registered in static engine classes; doing
    // it in SetUp would register them again for each test.
    static void SetUpTestSuite() {
        Vostrel::ScreenManager::addScreenLoader(Vostrel::CreateCallbackPtr(&makeGameplayStandIn), 0);
        Vostrel::TransitionLoader::addTransitionLoader(Vostrel::CreateCallbackPtr(&makeQuickFade));
    }
    void SetUp() override {
        GameDatabaseTest::SetUp();
        // The callback captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        GameSettings::mAnalyticsSink = [this](char const* name, Vostrel::PropertyList const& properties) {
            // An event is kept as its name, a blank and its level, for example "LevelEvent
            // O'NEIL", or "-" when it carries no level.
            mEvents.push_back(std::string(name) + " " +
                              (properties.keyExists("Level") ? properties["Level"].asString() : "-"));
        };
    }
    // The order matters: the sink goes first so nothing more is recorded, then the popped screens
    // are settled away, and the base class clears up last, when no screen of this test is left to
    // use its data.
    void TearDown() override {
        GameSettings::mAnalyticsSink = nullptr;
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::commitScreenChanges();
        settle();
        GameDatabaseTest::TearDown();
    }
    // Updates the screen stack until its queue and transitions are done.
    static void settle() {
        // At least two updates run even if no transition is reported yet, which gives a queued
        // change time to start. The cap of 200 steps, 10 seconds of screen time, ends the loop if
        // a transition never finishes.
        for (int i = 0; i < 200 && (Vostrel::ScreenManager::isTransitioning() || i < 2); ++i) {
            Vostrel::ScreenManager::update(0.05f);
        }
    }
    static GameplayStandIn* gameplay() {
        return dynamic_cast<GameplayStandIn*>(Vostrel::ScreenManager::getScreenWithName(kScreenGame));
    }

    std::vector<std::string> mEvents;
};

TEST_F(LevelOfTheWeekTest, CurrentEntryIsTheLowestIdOfStorylineZero) {
    GameSettings::updateLOTWParameters(TumbelConstants::LOWSTORYLINE_0);
    EXPECT_EQ(GameSettings::mLOTWQuibLevelName, "O'NEIL");
    EXPECT_EQ(GameSettings::mLOTWQuibFileName, "o'neil");

    // Other level-of-the-week storylines are not served.
    GameSettings::mLOTWQuibLevelName = "kept";
    // Marker values show that the second call leaves both names alone; empty ones could not tell
    // "untouched" from "cleared".
    GameSettings::mLOTWQuibFileName = "kept";
    GameSettings::updateLOTWParameters(TumbelConstants::LOWSTORYLINE_1);
    EXPECT_EQ(GameSettings::mLOTWQuibLevelName, "kept");
    EXPECT_EQ(GameSettings::mLOTWQuibFileName, "kept");
}

TEST_F(LevelOfTheWeekTest, StartingTheLevelKeepsPackIdApartFromPosition) {
    GameSettings::updateLOTWParameters(TumbelConstants::LOWSTORYLINE_0);
    // Left over from an earlier level on purpose: starting the weekly level has to clear the bonus
    // flag and put the challenge back to -1.
    GameSettings::currentLevelIsBonus = true;
    GameSettings::currentLevelChallengeID = 4;
    GameSettings::goPlayLOTWLevel(TumbelConstants::LOWSTORYLINE_0);

    EXPECT_TRUE(GameSettings::currentLevelIsLOTW);
    EXPECT_FALSE(GameSettings::currentLevelIsBonus);
    EXPECT_FALSE(GameSettings::currentLevelIsSecret);
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    // The level is known by name only and has no position in its pack. The shorthand, analytics
    // name and next path checked below all follow from this -1.
    EXPECT_EQ(GameSettings::currentLevelIndex, -1);
    EXPECT_EQ(GameSettings::currentLevelName, "O'NEIL");
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_O'HARA");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 1); // the pack's position...
    EXPECT_EQ(GameSettings::mLOTWPackID, 2);           // ...and its ID, apart
    EXPECT_EQ(mEvents, std::vector<std::string>{"LevelEvent O'NEIL"});

    // Names, analytics and "next" read the position.
    EXPECT_EQ(GameSettings::levelShorthand(false), "");
    // Both numbers are positions plus one: level -1 gives 0 and pack 1 gives 2. Had the pack's ID
    // of 2 been used, this would end in Episode3.
    EXPECT_EQ(GameSettings::levelPackNameForAnalytics(), "Tumbel0_Episode2");
    std::string next;
    GameSettings::getNextLevelPath(next);
    // One past position -1 is position 0, so "next" is the first level of the pack.
    EXPECT_EQ(next, "ohara_1");

    settle();
    GameplayStandIn* screen = gameplay();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mProperties["Level"].asString(), "o'neil.png");
    EXPECT_EQ(screen->mProperties["CameraSize"].asVector2().x, 64.0f);
    EXPECT_EQ(screen->mProperties["CameraSize"].asVector2().y, 96.0f);
    EXPECT_EQ(screen->mProperties["ChallengeAvailable"].asInt(), -1);
}

TEST_F(LevelOfTheWeekTest, FadeCarriesTheLoadingCaption) {
    Vostrel::PropertyList fade = GameSettings::_lotwTransitionProperties();
    EXPECT_EQ(fade[Vostrel::Transition::tk_fontText].asString(), "Loading");
    EXPECT_EQ(fade[Vostrel::Transition::tk_fontName].asString(), "outlined");
    EXPECT_FLOAT_EQ(fade[Vostrel::Transition::tk_pauseLength].asFloat(), 0.1f);
    EXPECT_FLOAT_EQ(fade[Vostrel::Transition::tk_fontScale].asFloat(), 0.5f);
    EXPECT_FLOAT_EQ(fade[Vostrel::Transition::tk_fontPos].asVector2().y, 0.9f);
}

TEST_F(LevelOfTheWeekTest, OtherStorylinesStartNothing) {
    // A weekly entry is in place before the call, so only the storyline argument can be the reason
    // that nothing starts.
    GameSettings::updateLOTWParameters(TumbelConstants::LOWSTORYLINE_0);
    playing("LP_LEMONS", 0, 3);
    GameSettings::goPlayLOTWLevel(TumbelConstants::LOWSTORYLINE_1);
    EXPECT_FALSE(GameSettings::currentLevelIsLOTW);
    EXPECT_EQ(GameSettings::currentLevelIndex, 3);
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_LEMONS");
    EXPECT_TRUE(mEvents.empty());
    // Gives a wrongly queued screen the time to appear; without it the null check would pass even
    // if one had been pushed.
    settle();
    EXPECT_EQ(gameplay(), nullptr);
}

} // namespace
