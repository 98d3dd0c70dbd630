// The gameplay screen as the level editor's play-test: the level file comes from the user
// folder where the editor wrote it, the level is played to its end without a row of the
// player's progress written or a later level unlocked, and the back key returns.
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/InteractiveObject.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/LogCapture.h"

#include <filesystem>
#include <fstream>

using namespace Vostrel;
using GameplayTest::OpenGame;
using Tumbel::GameSettings;
using Tumbel::Screen_Game;

namespace {

class GameplayEditorPlayTest : public GameplayTest::GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        mUserFolder = GameSettings::UserStoreBasePath;
        GameSettings::UserStoreBasePath = "user";
        std::filesystem::create_directories("user");
    }
    void TearDown() override {
        GameplayGLTest::TearDown();
        GameSettings::UserStoreBasePath = mUserFolder;
    }

    // Every row of the tables a level's progress goes to, as text.
    static std::string progressRows() {
        std::string out;
        for (char const* table : {"LevelInfo", "UserData", "Achievements"}) {
            int columns = 0;
            {
                DatabaseIterator count("SELECT count(*) FROM pragma_table_info(?)", SqlValues{table});
                columns = count.next() ? count.getIntAtIndex(0) : 0;
            }
            EXPECT_GT(columns, 0) << table;
            DatabaseIterator it(std::string("SELECT * FROM ") + table + " ORDER BY rowid", SqlValues{});
            while (it.next()) {
                for (int c = 0; c < columns; ++c) {
                    out += it.getStringAtIndex(c) + "|";
                }
                out += "\n";
            }
        }
        return out;
    }

    // Pushes the gameplay screen with the editor's play-test properties.
    OpenGame* playTest(std::string const& metaFile) {
        PropertyList properties;
        properties["Level"] = std::string("/Tumbel/Levels/lemons_01.png");
        properties["CameraSize"] = Vector2(64.0f, 96.0f);
        properties["CameraPos"] = Vector2(0.0f, 0.0f);
        properties["PackName"] = std::string();
        properties["Name"] = std::string("WIP");
        properties["CameFromEditor"] = 1;
        properties["MetaFile"] = metaFile;
        ScreenManager::pushScreen(Tumbel::SCREEN_GAME, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<OpenGame*>(ScreenManager::peekTop());
    }

    std::string mUserFolder;
};

} // namespace

TEST_F(GameplayEditorPlayTest, APlayTestReadsTheUserFoldersLevelFileWinsAndRecordsNoProgress) {
    // The editor's file: the shipped level with the collectible one cell to the right.
    std::ifstream in(MenuTest::builtContent() + "/Tumbel/Levels/lemons_01.xml");
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string const shipped = "<GridLocation value=\"60,45\"/>";
    size_t const at = xml.find(shipped);
    ASSERT_NE(std::string::npos, at);
    xml.replace(at, shipped.size(), "<GridLocation value=\"61,45\"/>");
    std::ofstream("user/metaTemp.xml") << xml;

    // An earlier level left its pack behind; the play-test must not name rows with it.
    selectLevel("lemons_01");
    ASSERT_FALSE(GameSettings::currentLevelPackName.empty());
    std::string const before = progressRows();

    OpenGame* game = playTest("user/metaTemp.xml");
    ASSERT_TRUE(game);
    EXPECT_TRUE(GameSettings::currentLevelPackName.empty());
    ASSERT_TRUE(game->getWorld());
    Tumbel::InteractiveObject* collectible = nullptr;
    for (Tumbel::InteractiveObject* object : game->getWorld()->mObjects) {
        if (std::string(object->getName()) == "collectible") {
            collectible = object;
        }
    }
    ASSERT_TRUE(collectible);
    EXPECT_NEAR(game->getWorld()->_cellCentre(61, 45).x, collectible->getWorldPosition2D().x, 1e-4f);

    frames(2);
    playPointer(solution("lemons_01"), 90.0f, [&] { return game->isLevelEnded(); });
    ASSERT_TRUE(game->isLevelEnded());
    // The results come once the results screen's portal has played its payoff.
    auto* title = dynamic_cast<Widget_Label*>(game->mWidgetManager->getWidget(Screen_Game::W_TITLE));
    ASSERT_TRUE(title);
    for (int i = 0; i < 900 && title->getText().find("LEVEL WON! (") != 0; ++i) {
        frames(1);
    }
    EXPECT_EQ(game->wins, 1);
    EXPECT_EQ(0u, title->getText().find("LEVEL WON! ("));
    EXPECT_EQ(before, progressRows());

    // Back leaves the play-test (with its results screen) for whatever opened it; leaving
    // writes nothing either.
    game->backKeyPressed();
    flush();
    EXPECT_FALSE(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME));
    EXPECT_EQ(before, progressRows());
}

TEST_F(GameplayEditorPlayTest, OnlyALevelFileBelowTheUserFolderOrAContentPathIsRead) {
    struct Case {
        std::string path;
        bool read;
    };
    Case const cases[] = {
        {"user/metaTemp.xml", true},
        {"/Tumbel/Levels/lemons_01.xml", true},
        {"user/../../lemons_01.xml", false},
        {"../user/metaTemp.xml", false},
        {"/etc/lemons_01.xml", false},
        {"elsewhere/metaTemp.xml", false},
        {"user/", false},
        {std::string("user/meta\0.xml", 14), false},
    };
    for (Case const& c : cases) {
        std::string out;
        EXPECT_EQ(c.read, Screen_Game::_levelFilePath(c.path, out)) << c.path;
        if (c.read) {
            EXPECT_EQ(c.path, out);
        }
    }
}
