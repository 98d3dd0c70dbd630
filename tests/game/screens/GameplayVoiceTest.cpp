// The story gameplay screen's voice lines, over the built content (the shipped voice-line
// table, voice files and subtitles): the level's own intro once it is ready, a generic
// line when it is won or lost, each shown as a subtitle, and silence when the screen goes.
#include "Vostrel/core/TextManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/VoiceController.h"
#include "game/world/GameState.h"
#include "tests/game/screens/GameplayTestSupport.h"

#include <string>
#include <vector>

using namespace Vostrel;
using GameplayTest::OpenGame;
using Tumbel::VoiceController;

namespace {

// The subtitle keys the sound manager hands on, in order.
struct SubtitleLog {
    std::vector<std::string> keys;
    void show(void* data) {
        keys.push_back(static_cast<SoundManager::SubtitleDisplayParameters*>(data)->mSubtitleKey);
    }
};

class GameplayVoiceTest : public GameplayTest::GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        VoiceController::teardown();
        TextManager::loadSubtitlesFromTSV("/Tumbel/Script/VO.txt", {});
        SoundManager::getInstancePtr()->setSubtitleDisplayCallback(
            CreateMemberCallbackPtr(mSubtitles, &SubtitleLog::show));
    }
    void TearDown() override {
        SoundManager::getInstancePtr()->setSubtitleDisplayCallback(SharedPtr<Callback>());
        TextManager::clearAllSubtitleStrings();
        VoiceController::teardown();
        GameplayGLTest::TearDown();
    }

    // lemons_01 opened and ready, then ended in one step through the game state's hooks.
    void playAndEnd(bool win) {
        OpenGame* game = play("lemons_01");
        ASSERT_TRUE(game);
        frames(2);
        ASSERT_EQ(game->finalSteps, 1);
        Tumbel::GameStateHooks const saved = Tumbel::GameState::hooks();
        if (win) {
            Tumbel::GameState::hooks().portalFull = [](Tumbel::Portal*) { return true; };
        } else {
            Tumbel::GameState::hooks().generatorKilled = [](Tumbel::World*) { return true; };
        }
        frames(2);
        Tumbel::GameState::hooks() = saved;
        EXPECT_EQ(game->wins, win ? 1 : 0);
        EXPECT_EQ(game->losses, win ? 0 : 1);
    }

    SubtitleLog mSubtitles;
};

} // namespace

TEST_F(GameplayVoiceTest, TheLevelSpeaksItsOwnIntroWhenReadyAGenericLineAtItsEndAndNothingOnceLeft) {
    struct Case {
        bool win;
        char const* endLine;
    };
    for (Case const& c : {Case{true, "VO_WIN_GENERIC_01"}, Case{false, "VO_FAIL_GENERIC_01"}}) {
        VoiceController::teardown();
        mSubtitles.keys.clear();
        playAndEnd(c.win);
        // The intro of lemons_01 itself (a generic intro exists too), then the end's line.
        EXPECT_EQ(mSubtitles.keys, (std::vector<std::string>{"VO_INTRO_LEMONS_01", c.endLine})) << c.win;
        VoiceController* voices = VoiceController::getInstancePtr();
        EXPECT_TRUE(voices->voiceIsPlaying()) << c.win;
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        flush();
        ASSERT_EQ(ScreenManager::peekTop(), nullptr);
        EXPECT_FALSE(voices->voiceIsPlaying()) << "silent once the level has gone";
    }
}
