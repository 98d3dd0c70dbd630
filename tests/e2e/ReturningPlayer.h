// What the e2e runs of a returning player share: a player database seeded from the
// template with the player's progress, and the episode select recognised on a screenshot.
#pragma once

#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace E2E {

// The template database copied to the player's folder of the content copy, then the
// statements run on it.
inline void seedPlayerDatabase(ContentCopy const& content, std::initializer_list<char const*> statements) {
    std::filesystem::create_directories(content.file(".oskaapp_user_data"));
    std::string const db = content.file(".oskaapp_user_data/tobbs.db");
    std::filesystem::copy_file(content.file("Tumbel/Data/tobbs.db"), db);
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(db));
    for (char const* sql : statements) {
        EXPECT_TRUE(Vostrel::DatabaseManager::queryDatabase(sql)) << sql;
    }
    Vostrel::DatabaseManager::closeDatabase();
}

// The star counter's text on an episode card: white letters in a black outline, right of
// the card's top.
inline int episodeCounterPixels(Image const& shot) {
    int count = 0;
    for (int y = 20; y < 70; ++y) {
        for (int x = 880; x < 1080; ++x) {
            uint8_t const* p = shot.at(x, y);
            count += p[0] > 230 && p[1] > 230 && p[2] > 230 ? 1 : 0;
        }
    }
    return count;
}

// The episode select: a card's counter, no menu logo.
inline bool showsEpisodeSelect(Image const& shot) {
    return shot.ok() && !showsMainMenu(shot) && episodeCounterPixels(shot) > 30;
}

} // namespace E2E
