// The fixture of the gameplay screen tests: the menus' fixture (shared GL context, built
// content, a scratch copy of the template database, English texts, the real stack with
// the game's factory) with the gameplay screen made as a test subclass that counts its
// steps and opens its members, the achievements loaded, and helpers to open a level the
// way a level start does and to play a level's recorded solution through the stack.
#pragma once

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/Screen_Game_TumbelStory.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/SolutionPointer.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace GameplayTest {

// The story gameplay screen with its members open and its steps counted.
class OpenGame : public Tumbel::Screen_Game_TumbelStory {
public:
    using Screen_Game::_canOpen;
    using Screen_Game::_collectibleCallback;
    using Screen_Game::_setEmptyHeads;
    using Screen_Game::mCameraController;
    using Screen_Game::mCameraSlider;
    using Screen_Game::mCameraTopMargin;
    using Screen_Game::mEmptyHeadTextures;
    using Screen_Game::mFullHeadTextures;
    using Screen_Game::mHomeCameraPos;
    using Screen_Game::mHomeCameraSize;
    using Screen_Game::mIsPlaying;
    using Screen_Game::mLevelDataLoaded;
    using Screen_Game::mLevelReady;
    using Screen_Game::mPhysicsTimeAccumulator;
    using Screen_Game::mReloadTransition;
    using Screen_Game::mRestarts;
    using Screen_Game::mStars;
    using Screen_Game::mTimeline;
    using Screen_Game::mWidgetManager;

    int part2s = 0;
    int finalSteps = 0;
    int wins = 0;
    int losses = 0;

protected:
    void _loadLevelPart2() override {
        ++part2s;
        Screen_Game_TumbelStory::_loadLevelPart2();
    }
    void _finalLoadStep() override {
        ++finalSteps;
        Screen_Game_TumbelStory::_finalLoadStep();
    }
    void _gameWon() override {
        ++wins;
        Screen_Game_TumbelStory::_gameWon();
    }
    void _gameLost() override {
        ++losses;
        Screen_Game_TumbelStory::_gameLost();
    }
};

// Makes the open gameplay screen for 516 before the game's factory is asked.
struct OpenGameLoader {
    void screenFromName(void* data) {
        auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_GAME) {
            request->screen = new OpenGame();
        }
    }
};

float const kFrame = 1.0f / 60.0f;

class GameplayGLTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        // The gameplay screen is the open one; the dialogue has no screen yet.
        mRecorder.recorded.erase(Tumbel::SCREEN_GAME);
        mRecorder.recorded.erase(Tumbel::SCREEN_DIALOGUE);
        Vostrel::ScreenManager::addScreenLoader(mGameLoader, 20);
        Vostrel::TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
        Vostrel::FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
        Tumbel::GameSettings::reloadGameFonts();
        Tumbel::GameSettings::loadFluidTextures();
        Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
        achievements->loadAchievements("Achievements");
        achievements->resetAchievementProgress();
        Tumbel::GameSettings::musicOn = false;
        Tumbel::GameSettings::currentLevelIsBonus = false;
        Tumbel::GameSettings::currentLevelIsChallenge = false;
        Tumbel::GameSettings::currentLevelChallengeID = -1;
        Tumbel::GameSettings::currentLevelIsSecret = false;
        std::srand(1);
    }
    void TearDown() override {
        MenuGLTest::TearDown();
        Vostrel::ScreenManager::removeScreenLoader(mGameLoader);
        // The gameplay screen's construction set it for the game's whole run.
        Vostrel::Texture::keepInVram = true;
    }

    // Makes the level file current as a level start does and opens the gameplay screen
    // on it with a level start's properties (more may be given).
    OpenGame* play(std::string const& level, Vostrel::PropertyList properties = Vostrel::PropertyList()) {
        selectLevel(level);
        properties["Level"] = level + ".png";
        if (!properties.keyExists("CameraSize")) {
            properties["CameraSize"] = Vostrel::Vector2(64.0f, 96.0f);
        }
        properties["CameraPos"] = Vostrel::Vector2(0.0f, 0.0f);
        Vostrel::ScreenManager::pushScreen(Tumbel::SCREEN_GAME, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        // The results screen it pushes comes with the next update; it is in place before the
        // test goes on (a test that leaves at once must not leave that push queued).
        OpenGame* game = dynamic_cast<OpenGame*>(Vostrel::ScreenManager::peekTop());
        Vostrel::ScreenManager::update(0.0f);
        EXPECT_TRUE(game);
        return game;
    }

    static void selectLevel(std::string const& level) {
        using Tumbel::GameSettings;
        int storyline = 0;
        bool unlocked = false;
        GameSettings::currentLevelName = "NULL";
        GameSettings::currentLevelIndex = -1;
        GameSettings::packAndLevelInfoFromLevelFilename(
            level, GameSettings::currentLevelPackName, GameSettings::currentLevelPackIndex,
            GameSettings::currentLevelPackFacebookName, GameSettings::currentLevelName,
            GameSettings::currentLevelIndex, storyline, GameSettings::currentLevelIsBonus,
            GameSettings::currentLevelIsSecret, unlocked);
        GameSettings::currentStoryline = storyline ? storyline : 1000;
    }

    static void frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) {
            Vostrel::ScreenManager::update(dt);
        }
    }

    // The pointer events of a shipped level's solution.
    static std::vector<TestSupport::PointerEvent> solution(std::string const& level) {
        LevelMake::LevelSource source;
        std::string error;
        char const* root = std::getenv("TUMBEL_SOURCE_DIR");
        EXPECT_TRUE(LevelMake::readLevelFile(
            std::string(root ? root : ".") + "/content/levels/" + level + ".level", source, error))
            << error;
        return TestSupport::SolutionPointer::events(source);
    }

    // Feeds the events to the stack at their times, one update of a frame each, then goes
    // on until done() or maxSeconds of frames; the frames run.
    template <class Done>
    static int playPointer(std::vector<TestSupport::PointerEvent> const& events, float maxSeconds,
                           Done done) {
        Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        size_t next = 0;
        Vostrel::Vector2 last;
        int frame = 0;
        for (; frame * kFrame < maxSeconds && !done(); ++frame) {
            double const now = frame * double(kFrame);
            while (next < events.size() && events[next].seconds <= now) {
                TestSupport::PointerEvent const& e = events[next++];
                Vostrel::Vector2 const at(e.position.x / screen.x, e.position.y / screen.y);
                if (e.kind == TestSupport::PointerEvent::Press) {
                    Vostrel::ScreenManager::touchDown(0, at);
                } else if (e.kind == TestSupport::PointerEvent::Move) {
                    Vostrel::ScreenManager::touchMoved(0, at, last);
                } else {
                    Vostrel::ScreenManager::touchUp(0, at);
                }
                last = at;
            }
            Vostrel::ScreenManager::update(kFrame);
        }
        return frame;
    }

    // The media calls go to the platform stand-in's fake.
    tvkit::testing::FakePlatform mPlatform;
    OpenGameLoader mGameMaker;
    Vostrel::SharedPtr<Vostrel::Callback> mGameLoader =
        Vostrel::CreateMemberCallbackPtr(mGameMaker, &OpenGameLoader::screenFromName);
};

} // namespace GameplayTest
