// The game starts for real: on a private X server, in a scratch copy of the content folder,
// it opens its window, presents its first screen, keeps the player's database across runs
// and ends cleanly on a quit request or SIGTERM.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

double const kDeadlineSeconds = 90.0;
char const* const kUserDatabase = ".oskaapp_user_data/tobbs.db";

class BootE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        ASSERT_TRUE(content.ok()) << content.error();
    }

    // Runs the game with the arguments until it ends (or the deadline kills it).
    E2E::RunResult run(std::vector<std::string> arguments, std::function<void(E2E::GameProcess&)> during = {},
                       std::map<std::string, std::string> environment = {}) {
        arguments.push_back("--tvkit-exit-after");
        arguments.push_back("30"); // the backstop: a run that is never asked to end still ends
        environment["DISPLAY"] = server.display();
        environment["SDL_AUDIODRIVER"] = "dummy";
        E2E::GameProcess game(E2E::gameBinary(), arguments, content.path(), environment);
        EXPECT_TRUE(game.start());
        if (during) {
            during(game);
        }
        E2E::RunResult result = game.finish(kDeadlineSeconds);
        EXPECT_FALSE(result.timedOut) << "killed at the deadline\n" << result.out << result.err;
        return result;
    }

    static void expectCleanEnd(E2E::RunResult const& result) {
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        std::vector<std::string> const missing = E2E::missingInOrder(
            result.outLines, {"KPX main", "Selected config: R=8 G=8 B=8 A=8", "initialising the game ",
                              "[*] This application will be terminated soon."});
        EXPECT_TRUE(missing.empty()) << "missing or out of order: " << (missing.empty() ? "" : missing[0])
                                     << "\n"
                                     << result.out << result.err;
    }

    E2E::XServer server;
    E2E::ContentCopy content;
};

TEST_F(BootE2E, BootsShowsItsFirstScreenKeepsTheDatabaseAndEndsCleanly) {
    // First run: the first frame the player sees is the start-up loading screen; the
    // platform's quit comes a few frames later.
    content.write("boot.txt", "f5 quit\n");
    std::string const firstFrame = content.file("first-frame.png");
    E2E::RunResult const first =
        run({"--tvkit-input-script", "boot.txt", "--tvkit-screenshot-frame", "1:" + firstFrame});
    expectCleanEnd(first);
    E2E::expectLoadingLayout(E2E::readPNG(firstFrame), firstFrame);

    // The user database is made from the template: it holds the template's levels (the main
    // menu has since written the day's visit into it).
    std::string const userDatabase = content.file(kUserDatabase);
    int userLevels = -1;
    int templateLevels = -2;
    ASSERT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(userDatabase, "SELECT count(*) FROM LevelInfo",
                                                           Vostrel::SqlValues{}, userLevels));
    ASSERT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(content.file("Tumbel/Data/tobbs.db"),
                                                           "SELECT count(*) FROM LevelInfo", Vostrel::SqlValues{},
                                                           templateLevels));
    EXPECT_GT(templateLevels, 0);
    EXPECT_EQ(userLevels, templateLevels);

    // Progress written between runs survives the next start.
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(userDatabase));
    ASSERT_TRUE(Vostrel::DatabaseManager::insertEntry("Settings", "Name, Value",
                                                      Vostrel::SqlValues{"E2EMarker", 42}));
    Vostrel::DatabaseManager::closeDatabase();
    E2E::RunResult const second = run({}, {}, {{"TUMBEL_EXIT_AFTER_FIRST_FRAME", "1"}});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_TRUE(
        E2E::missingInOrder(second.outLines, {"initialising the game ", "first frame presented"}).empty())
        << second.out;
    int marker = 0;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        userDatabase, "SELECT Value FROM Settings WHERE Name = ?", Vostrel::SqlValues{"E2EMarker"}, marker));
    EXPECT_EQ(marker, 42);

    // SIGTERM to the game ends it the same clean way.
    E2E::RunResult const terminated = run({}, [](E2E::GameProcess& game) {
        ASSERT_TRUE(game.waitForLine("initialising the game ", 30.0));
        game.signal(SIGTERM);
    });
    expectCleanEnd(terminated);
}

TEST_F(BootE2E, TheRemotesExitKeyEndsTheGameLongBeforeTheExitTimer) {
    // Clicks, a held drag and the wheel reach the game through the frame loop's drain; then
    // the remote's exit key ends it. The exit timer (30 s) would send the terminate message.
    content.write("remote.txt", "f30 click 640 360\nf32 press 100 100\nf33 move 200 150\n"
                                "f34 release 200 150\nf35 wheel up\nf36 key Escape\n");
    E2E::RunResult const result = run({"--tvkit-input-script", "remote.txt"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::vector<std::string> const missing = E2E::missingInOrder(
        result.outLines, {"KPX main", "Selected config: R=8 G=8 B=8 A=8", "KPX Game_run", "initialising the game "});
    EXPECT_TRUE(missing.empty()) << "missing or out of order: " << (missing.empty() ? "" : missing[0]) << "\n"
                                 << result.out;
    // Not the platform's terminate message: neither its line nor the exit timer's.
    EXPECT_EQ(result.out.find("This application will be terminated soon"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("exit timer"), std::string::npos) << result.err;
    EXPECT_LT(result.seconds, 25.0);
}

} // namespace
