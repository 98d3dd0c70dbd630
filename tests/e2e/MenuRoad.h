// A returning player's road to a level, shared by the whole-program tests that take it: a
// player database seeded in the content copy, the main menu's play into the episode select,
// its arrows between the packs' pages, a pack's play into its calendar and the calendar's
// days (where they stand once the screen has pulled them towards the middle, and whether a
// day shows its open face).
#pragma once

#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"
#include "tests/e2e/ScreenPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace E2E {

// The main menu's play button; the episode select's arrows, play button and the point of
// its card where the first pack's picture has its sun; the calendar's back button and days
// (two rows of five).
int const kMenuPlayX = 910, kMenuPlayY = 470;
int const kNextX = 1220, kPreviousX = 60, kArrowY = 320;
int const kPackPlayX = 640, kPackPlayY = 652;
int const kSunX = 980, kSunY = 170;
int const kBackX = 262, kBackY = 62;
int const kDayX[5] = {360, 500, 640, 780, 920};
int const kDayY = 330, kSecondRowY = 500;

// Day 0 to 9 of a calendar on the screen.
inline int dayX(int day) {
    return kDayX[day % 5];
}
inline int dayY(int day) {
    return day < 5 ? kDayY : kSecondRowY;
}

inline bool near(uint8_t const* c, int r, int g, int b, int tolerance = 30) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

// The counter's text on a card: white letters in a black outline, right of the card's top.
inline int counterPixels(Image const& shot) {
    int count = 0;
    for (int y = 20; y < 70; ++y) {
        for (int x = 880; x < 1080; ++x) {
            uint8_t const* p = shot.at(x, y);
            count += p[0] > 230 && p[1] > 230 && p[2] > 230 ? 1 : 0;
        }
    }
    return count;
}

inline bool episodeSelect(Image const& shot) {
    // The sky around the card and the card's frame, no menu logo.
    return shot.ok() && !showsMainMenu(shot) && counterPixels(shot) > 30;
}
inline bool lemonsCard(Image const& shot) {
    uint8_t const* sun = shot.at(kSunX, kSunY);
    return sun[0] > 220 && sun[1] > 200 && sun[2] < 200;
}
inline bool openDay(Image const& shot, int day) {
    uint8_t const* face = shot.at(dayX(day) - 40, dayY(day) - 20);
    return face[0] > 220 && face[1] > 210 && face[2] > 180;
}
inline bool closedDay(Image const& shot, int day) {
    return near(shot.at(dayX(day) - 40, dayY(day) - 20), 170, 170, 175, 20);
}

// The template database as the copy's player database, changed by the statements.
inline void seedPlayer(ContentCopy const& content, std::vector<std::string> const& statements) {
    std::filesystem::create_directories(content.file(".oskaapp_user_data"));
    std::string const db = content.file(".oskaapp_user_data/tobbs.db");
    std::filesystem::copy_file(content.file("Tumbel/Data/tobbs.db"), db);
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(db));
    for (std::string const& sql : statements) {
        EXPECT_TRUE(Vostrel::DatabaseManager::queryDatabase(sql)) << sql;
    }
    Vostrel::DatabaseManager::closeDatabase();
}

// Pixels of the card's middle whose red differs by more than 60 between two pictures.
inline int cardChange(Image const& a, Image const& b) {
    int differing = 0;
    for (int y = 120; y < 520; y += 4) {
        for (int x = 400; x < 880; x += 4) {
            differing += std::abs(a.at(x, y)[0] - b.at(x, y)[0]) > 60 ? 1 : 0;
        }
    }
    return differing;
}

// From the main menu to the episode select's page of the pack (0 the first), each arrow
// waited out until another card stands still; the page's picture.
inline Image openEpisodePage(ScreenPlayer& player, int page, double seconds) {
    player.waitToSee("menu.png", [](Image const& s) { return showsMainMenu(s); }, seconds);
    player.click(kMenuPlayX, kMenuPlayY);
    Image shown = player.waitToSee(
        "episodes.png", [](Image const& s) { return episodeSelect(s) && lemonsCard(s); }, seconds);
    for (int i = 0; i < page; ++i) {
        Image const before = shown;
        Image last;
        player.click(kNextX, kArrowY);
        shown = player.waitToSee(
            "episodes.png",
            [&](Image const& s) {
                bool const still = last.ok() && cardChange(last, s) < 20;
                last = s;
                return episodeSelect(s) && cardChange(before, s) > 500 && still;
            },
            seconds);
    }
    return shown;
}

} // namespace E2E
