#ifndef TESTS_VOSTREL_SCREENS_SCREENSWAPDRAWING_H
#define TESTS_VOSTREL_SCREENS_SCREENSWAPDRAWING_H

// A red screen swapped for a blue one on the real screen stack under a transition, drawn
// on the headless GL context frame by frame as the game runs it, with pixel probes and
// PNG artefacts of chosen frames.

#include "RecordingScreens.h"

#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace TestScreens {

// A screen filled with one colour, drawn the way the game's screens draw.
class ColourScreen : public RecordingScreen {
public:
    ColourScreen(unsigned int name, Vostrel::Color colour) : RecordingScreen(name), mColour(colour) {}
    void draw(int) override {
        Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        Vostrel::SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.11f);
        mBatch.drawQuadColored(screen * 0.5f, 0.0f, screen, mColour);
        mBatch.flush();
    }

private:
    Vostrel::Color mColour;
    Vostrel::SpriteBatch mBatch;
};

Vostrel::Color const kRed(255, 0, 0, 255);
Vostrel::Color const kBlue(0, 0, 255, 255);
Vostrel::Color const kBlack(0, 0, 0, 255);
// What shows where nothing is drawn at all.
Vostrel::Color const kGreen(0, 255, 0, 255);

struct Probe {
    // Screen pixels, y down.
    int x, y;
    std::function<bool(Vostrel::Color const&)> accepts;
    char const* what;
};

inline bool near(Vostrel::Color const& a, Vostrel::Color const& b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::function<bool(Vostrel::Color const&)> is(Vostrel::Color const& expected, int tolerance = 6) {
    return [expected, tolerance](Vostrel::Color const& c) { return near(c, expected, tolerance); };
}

inline std::string describe(Vostrel::Color const& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class ScreenSwapDrawingTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (!gl) {
            return;
        }
        Vostrel::GLExtensions::fetchOESFunctions();
        Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280.0f, 720.0f);
        std::srand(11);
        loader.makers[SCREEN_A] = [] { return new ColourScreen(SCREEN_A, kRed); };
        loader.makers[SCREEN_B] = [] { return new ColourScreen(SCREEN_B, kBlue); };
        loaderCallback = Vostrel::CreateMemberCallbackPtr(loader, &TestScreenLoader::screenFromName);
        Vostrel::ScreenManager::addScreenLoader(loaderCallback, 50);
    }
    void TearDown() override {
        if (gl) {
            // A transition left running would hold the next test's screen changes.
            for (int i = 0; i < 1000 && Vostrel::ScreenManager::isTransitioning(); ++i) {
                Vostrel::ScreenManager::update(1.0f / 64.0f);
            }
            resetScreenManager(loaderCallback);
            Vostrel::FontManager::getInstancePtr()->removeAllFonts();
        }
    }

    // The red screen on the stack, then a swap to the blue one under the transition.
    void startSwap(unsigned int id, float duration, Vostrel::PropertyList const& parameters) {
        Vostrel::ScreenManager::pushScreen(SCREEN_A);
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        Vostrel::ScreenManager::swapScreen(SCREEN_B);
        Vostrel::ScreenManager::commitScreenChanges(id, duration, parameters);
        ASSERT_TRUE(Vostrel::ScreenManager::isTransitioning());
    }

    // Clears the window to green, as before every frame.
    void clearWindow() {
        Vostrel::GraphicsGL::bindFramebuffer(0);
        Vostrel::GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth,
                                         TestSupport::GLTestContext::kHeight);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // One frame as the game runs it: update, then draw everything onto the window.
    void frame(float dt) {
        Vostrel::ScreenManager::update(dt);
        clearWindow();
        Vostrel::ScreenManager::draw(Vostrel::ScreenManager::DrawMode_All);
        glFinish();
    }

    Vostrel::Color at(int x, int y) const {
        uint32_t const p = gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y);
        return Vostrel::Color(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24));
    }

    // Saves the frame as <name>.png among the artefacts and checks the probes.
    void check(std::string const& name, std::vector<Probe> const& probes) {
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + name + ".png");
        for (Probe const& probe : probes) {
            Vostrel::Color const c = at(probe.x, probe.y);
            EXPECT_TRUE(probe.accepts(c)) << name << ": at (" << probe.x << ", " << probe.y << ") expected "
                                          << probe.what << ", found " << describe(c);
        }
    }

    TestScreenLoader loader;
    Vostrel::SharedPtr<Vostrel::Callback> loaderCallback;
};

} // namespace TestScreens

#endif
