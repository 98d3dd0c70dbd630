// A person at the game's window on its private X server: the pointer and the keys through
// xdotool, and pictures of the window taken from the server (a copy of each kept among the
// test artefacts). Whole-program tests wait with it for what a player would wait for.
#pragma once

#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RunTool.h"
#include "tests/support/SolutionPointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace E2E {

class ScreenPlayer {
public:
    // Pictures are written into the content copy; their artefact copies get the prefix.
    ScreenPlayer(XServer const& server, ContentCopy const& content, std::string artefactPrefix)
        : mServer(server), mContent(content), mPrefix(std::move(artefactPrefix)) {}

    // An xdotool command line ("key Escape", "mousemove 10 20 click 1", ...).
    void xdo(std::string const& commands) {
        EXPECT_EQ(TestSupport::runCommand("DISPLAY=" + mServer.display() + " xdotool " + commands +
                                          " >/dev/null 2>&1"),
                  0)
            << commands;
    }
    void click(int x, int y) { xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

    // A level's recorded solution (SolutionPointer::events) drawn with the pointer, resting
    // where the path turns so that a game drawing few frames still digs every turn.
    // A rest longer than a few frames is game time the recorded play did not have: the water
    // runs on meanwhile and can miss a star, so the rests grow with the time factor only up
    // to twice their length.
    void dig(std::vector<TestSupport::PointerEvent> const& events) {
        double const rest = kTurnPauseSeconds * std::min(timeFactor(), kLongestRestFactor);
        xdo(TestSupport::SolutionPointer::xdotoolCommands(events, rest));
    }

    // The window as it is now.
    Image shot(std::string const& name) {
        std::string const path = mContent.file(name);
        TestSupport::runCommand("DISPLAY=" + mServer.display() + " import -window root " + path +
                                " >/dev/null 2>&1");
        std::error_code ignored;
        std::filesystem::copy_file(path, TestSupport::artefactDir() + "/" + mPrefix + name,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        return readPNG(path);
    }

    // Takes pictures until one shows what is waited for, at most for the seconds given; the
    // last one taken. A wait that runs out says so on the test's output, so that a later
    // failure can be traced to the picture that never came.
    template <class Shows> Image waitToSee(std::string const& name, Shows shows, double seconds) {
        Clock::time_point const start = Clock::now();
        Image image;
        do {
            image = shot(name);
            if (image.ok() && shows(image)) {
                return image;
            }
        } while (secondsSince(start) < seconds * timeFactor());
        std::cerr << "waited " << secondsSince(start) << " s for " << name << ": not seen\n";
        return image;
    }

private:
    // Six frames of a game drawing 60 a second.
    static constexpr double kTurnPauseSeconds = 0.1;
    static constexpr double kLongestRestFactor = 2.0;

    XServer const& mServer;
    ContentCopy const& mContent;
    std::string mPrefix;
};

// The pixels of a rectangle that differ clearly between two pictures.
inline int changedPixels(Image const& a, Image const& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            uint8_t const* p = a.at(x, y);
            uint8_t const* q = b.at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    }
    return n;
}

// Takes pictures until two in a row show the rectangle alike (an animation there is over).
inline Image settled(ScreenPlayer& player, std::string const& name, int x0, int y0, int x1, int y1) {
    Image last = player.shot(name);
    for (int i = 0; i < 200; ++i) {
        Image next = player.shot(name);
        if (last.ok() && next.ok() && changedPixels(last, next, x0, y0, x1, y1) == 0) {
            return next;
        }
        last = std::move(next);
    }
    return last;
}

} // namespace E2E
