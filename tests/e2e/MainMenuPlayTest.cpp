// A new player's first minutes, for real: the game in a fresh copy of the content folder
// opens its main menu, a click on play fades to the tutorial (forward shown, back not), the
// remote's exit key ends the program, and the player's database holds the first daily visit.
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

namespace {

double const kDeadlineSeconds = 90.0;

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::vector<int> at(int x, int y) const {
        size_t const i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Shot readShot(std::string const& path) {
    Shot shot;
    EXPECT_TRUE(TestSupport::readPNG(path, shot.width, shot.height, shot.rgb)) << path;
    return shot;
}

std::string today(char const* format) {
    char text[16];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The daily visit's day as the game writes it, today.
std::string visitDay() {
    return today("%D") + ":" + today("%j");
}

} // namespace

TEST(MainMenuPlayE2E, ANewPlayerOpensTheMenuPlaysIntoTheTutorialAndQuitsWithTheExitKey) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    // Counted in frames, each at least 1/60 s of game time: the loading screen opens the
    // menu within about 80 frames; it is saved at frame 120, its play button at (910, 470)
    // clicked at 130, and the tutorial, after a fade of about a second, saved at 280.
    content.write("play.txt", "f130 click 910 470\nf290 key Escape\n");
    // The game records its visit on the day it starts; a run across midnight ends a day later.
    std::string const dayAtStart = visitDay();
    E2E::GameProcess game(E2E::gameBinary(),
                          {"--tvkit-input-script", "play.txt", "--tvkit-screenshot-frame", "120:menu.png",
                           "--tvkit-screenshot-frame", "280:tutorial.png", "--tvkit-exit-after", "60"},
                          content.path(),
                          {{"DISPLAY", server.display()},
                           {"SDL_AUDIODRIVER", "dummy"},
                           {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_FALSE(result.timedOut) << result.out << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("This application will be terminated soon"), std::string::npos);

    // The menu: the logo's blue sign, the orange play button, a white cloud, the character.
    Shot const menu = readShot(content.file("menu.png"));
    ASSERT_EQ(menu.width, 1280);
    std::vector<int> const sign = menu.at(420, 60);
    EXPECT_GT(sign[2], 180);
    EXPECT_LT(sign[0], 80);
    std::vector<int> const play = menu.at(870, 470);
    EXPECT_GT(play[0], 200);
    EXPECT_LT(play[2], 80);
    std::vector<int> const cloud = menu.at(190, 220);
    EXPECT_GT(cloud[0] + cloud[1] + cloud[2], 3 * 225);
    // The character idles (bobs, blinks, may wave) while the shot is taken: its yellow head
    // shows somewhere above its feet (the star prop stands further left).
    int facePixels = 0;
    for (int y = 470; y <= 640; y += 2) {
        for (int x = 580; x <= 670; x += 2) {
            std::vector<int> const face = menu.at(x, y);
            facePixels += face[0] > 200 && face[1] > 180 && face[2] < 120 ? 1 : 0;
        }
    }
    EXPECT_GE(facePixels, 20);

    // The tutorial after the fade: its pictures, the forward button, no back button.
    Shot const tutorial = readShot(content.file("tutorial.png"));
    std::vector<int> const dirt = tutorial.at(100, 400);
    EXPECT_NEAR(dirt[0], 120, 15);
    std::vector<int> const forward = tutorial.at(1168, 600);
    EXPECT_GT(forward[1], 120);
    EXPECT_LT(forward[0], 120);
    std::vector<int> const back = tutorial.at(112, 628);
    std::vector<int> const ground = tutorial.at(300, 628);
    EXPECT_NEAR(back[0], ground[0], 10);
    EXPECT_NEAR(back[2], ground[2], 10);

    // The first daily visit is recorded for today.
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    int visits = 0;
    std::string day;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        database, "SELECT EventValue FROM UserData WHERE EventName = ?", Vostrel::SqlValues{"DailyDose"},
        visits));
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(Vostrel::DatabaseManager::openDatabase(database));
    {
        Vostrel::DatabaseIterator it("SELECT EventStringValue FROM UserData WHERE EventName = 'DailyDose'");
        ASSERT_TRUE(it.next());
        day = it.getStringAtIndex(0);
    }
    Vostrel::DatabaseManager::closeDatabase();
    std::string const dayAtEnd = visitDay();
    EXPECT_TRUE(day == dayAtStart || day == dayAtEnd)
        << day << " is neither " << dayAtStart << " nor " << dayAtEnd;

    // Nothing severe and no content missing along the way.
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
    }
    for (char const* marker : {"complete fail", "could not be read", "not found", "no screen class"}) {
        EXPECT_EQ(result.err.find(marker), std::string::npos) << marker << "\n" << result.err;
    }
}
