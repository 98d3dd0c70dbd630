// The credits and the legal texts for real: one run of the game in a fresh copy of the
// content folder (a new player's user folder), driven by the remote's pointer, wheel and
// back key, checked at the screenshots' pixels and in the log:
//   menu -> settings -> credits (the page, a falling star in its column, the version row)
//   -> terms of service -> three wheel-downs (the text stands higher) -> back -> a new
//   credits page -> privacy policy -> back -> back -> the settings page.
// The input script is timed from the start; every step leaves the game well over the time
// it needs (each change of page runs a one-second fade).
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

double const kDeadlineSeconds = 90.0;
int const kMenuUp = 12000;

struct Point {
    int x, y;
};
Point const kMenuSettings{1210, 70};
Point const kCreditsButton{640, 545};
Point const kTermsButton{470, 515};
Point const kPrivacyButton{810, 515};

std::string click(int ms, Point p) {
    return std::to_string(ms) + " click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}
std::string at(int ms, std::string const& action) {
    return std::to_string(ms) + " " + action + "\n";
}

bool near(uint8_t const* c, int r, int g, int b, int tolerance = 14) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}
bool dark(uint8_t const* c) {
    return c[0] + c[1] + c[2] < 200;
}

// The topmost row in the band whose pixels are dark text on the paper.
int firstTextRow(E2E::Image const& image, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        int inked = 0;
        for (int x = x0; x < x1; ++x) {
            inked += dark(image.at(x, y));
        }
        if (inked >= 3) {
            return y;
        }
    }
    return -1;
}

class CreditsFromSettingsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        ASSERT_TRUE(content.ok()) << content.error();
    }
    E2E::Image shot(std::string const& name) {
        std::error_code ignored;
        std::filesystem::copy_file(content.file(name), TestSupport::artefactDir() + "/credits-e2e-" + name,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        E2E::Image image = E2E::readPNG(content.file(name));
        EXPECT_TRUE(image.ok()) << name;
        return image;
    }

    E2E::XServer server;
    E2E::ContentCopy content;
};

} // namespace

TEST_F(CreditsFromSettingsE2E, SettingsCreditsTermsPrivacyAndBackToTheSettings) {
    std::string script = click(kMenuUp, kMenuSettings);
    script += at(kMenuUp + 2000, "screenshot settings.png");
    script += click(kMenuUp + 2500, kCreditsButton);
    // The opening fall starts 0.25 s after the page is built and crosses the screen in 6.5
    // to 8.5 s: pictures two seconds apart see the stars move, however busy the machine.
    for (int i = 0; i < 4; ++i) {
        script += at(kMenuUp + 7000 + 2000 * i, "screenshot credits-" + std::to_string(i) + ".png");
    }
    script += click(kMenuUp + 13500, kTermsButton);
    script += at(kMenuUp + 16000, "screenshot terms-top.png");
    for (int step : {16500, 16700, 16900}) {
        script += at(kMenuUp + step, "wheel down");
    }
    script += at(kMenuUp + 17500, "screenshot terms-scrolled.png");
    script += at(kMenuUp + 18000, "key BackSpace");
    script += click(kMenuUp + 20500, kPrivacyButton);
    script += at(kMenuUp + 23000, "screenshot privacy.png");
    script += at(kMenuUp + 23500, "key BackSpace");
    script += at(kMenuUp + 26000, "key BackSpace");
    script += at(kMenuUp + 28500, "screenshot back-on-settings.png");
    script += at(kMenuUp + 29000, "key Escape");
    content.write("input.txt", script);

    E2E::GameProcess game(E2E::gameBinary(), {"--tvkit-input-script", "input.txt", "--tvkit-exit-after", "60"},
                          content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_FALSE(result.timedOut) << result.out << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
    }
    for (char const* marker : {"complete fail", "could not be read", "not found", "no screen class", "did not load",
                               "cannot be made yet", "lacks text block"}) {
        EXPECT_EQ(result.err.find(marker), std::string::npos) << marker << "\n" << result.err;
        EXPECT_EQ(result.out.find(marker), std::string::npos) << marker;
    }

    E2E::Image const settings = shot("settings.png");
    std::vector<E2E::Image> falls;
    for (int i = 0; i < 4; ++i) {
        falls.push_back(shot("credits-" + std::to_string(i) + ".png"));
        ASSERT_TRUE(falls.back().ok()) << i;
    }
    E2E::Image const& credits = falls.back();
    E2E::Image const top = shot("terms-top.png");
    E2E::Image const scrolled = shot("terms-scrolled.png");
    E2E::Image const privacy = shot("privacy.png");
    E2E::Image const back = shot("back-on-settings.png");
    ASSERT_TRUE(settings.ok() && top.ok() && scrolled.ok() && privacy.ok() && back.ok());

    // The credits page: the title plate's wood, the version row's warm yellow letters, the
    // two legal buttons' orange.
    EXPECT_TRUE(near(credits.at(470, 130), 160, 105, 55, 30));
    int version = 0;
    for (int y = 405; y < 435; ++y) {
        for (int x = 500; x < 780; ++x) {
            version += near(credits.at(x, y), 255, 230, 120, 40);
        }
    }
    EXPECT_GT(version, 100);
    // A star falling in each of its columns: between two pictures of the still page the
    // pixels changed in those columns only (the stars are drawn over everything and nothing
    // else moves).
    int const columns[3] = {371, 640, 909};
    int seen[3] = {0, 0, 0};
    for (size_t k = 1; k < falls.size(); ++k) {
        E2E::Image const& a = falls[k - 1];
        E2E::Image const& b = falls[k];
        int outside = 0;
        int inColumn[3] = {0, 0, 0};
        for (int y = 0; y < 720; y += 2) {
            for (int x = 200; x < 1080; x += 2) {
                if (near(a.at(x, y), b.at(x, y)[0], b.at(x, y)[1], b.at(x, y)[2], 30)) {
                    continue;
                }
                bool counted = false;
                for (int i = 0; i < 3; ++i) {
                    if (std::abs(x - columns[i]) <= 40) {
                        ++inColumn[i];
                        counted = true;
                    }
                }
                outside += !counted;
            }
        }
        // A picture taken while the page still faded in changes everywhere: not counted.
        if (outside < 20) {
            for (int i = 0; i < 3; ++i) {
                seen[i] += inColumn[i] > 20;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(seen[i], 1) << "column " << columns[i];
    }

    // The terms: the heading's first text row stands higher after three wheel-downs (a
    // tenth of its height each).
    int const before = firstTextRow(top, 300, 980, 180, 300);
    int const after = firstTextRow(scrolled, 300, 980, 150, 300);
    ASSERT_GT(before, 0);
    ASSERT_GT(after, 0);
    EXPECT_LT(after, before - 10);
    EXPECT_GT(after, before - 40);
    // The privacy policy differs from the terms in its text.
    int differs = 0;
    for (int y = 180; y < 560; y += 2) {
        for (int x = 200; x < 1080; x += 2) {
            differs += dark(top.at(x, y)) != dark(privacy.at(x, y));
        }
    }
    EXPECT_GT(differs, 200);
    // Back twice from the privacy policy: the settings page again, as it was.
    int same = 0;
    int total = 0;
    for (int y = 200; y < 600; y += 4) {
        for (int x = 200; x < 1080; x += 4) {
            same += near(back.at(x, y), settings.at(x, y)[0], settings.at(x, y)[1], settings.at(x, y)[2], 20);
            ++total;
        }
    }
    EXPECT_GT(same, total * 9 / 10);
}
