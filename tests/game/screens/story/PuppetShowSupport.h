// What the puppet-show tests share: the built content mounted on the shared GL context
// (the screens' fixture), show files served from memory under their logical names, and a
// reader of the story pictures' colours at screen pixels.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "game/screens/story/ParallaxPuppetShow.h"
#include "tests/game/screens/PictureColours.h"
#include "tests/game/screens/ScreenContent.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/MemoryFileHandler.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ShowTest {

// A show file's text around its sections.
inline std::string show(std::string const& sections) {
    return "<?xml version=\"1.0\"?>\n<PuppetShow>\n" + sections + "\n</PuppetShow>\n";
}

// A main camera looking at (0, 0) with the given view height (16:9), for shows that draw.
inline std::string mainCamera(float height = 9.0f) {
    return "<Scene><Camera name=\"MAIN\" pos=\"0 0\" height=\"" + std::to_string(height) +
           "\" aspect=\"16:9\" isMainCamera=\"1\"/></Scene>";
}

// Three pictures at depths -0.5, 0 and 0.5 (red above, yellow in the middle, green below
// the centre) before a main camera of 16 by 9 units at (0, 0), 80 pixels a unit; a camera
// quad at the top left showing what a second camera sees of the four-coloured picture
// (cyan, magenta, orange, grey quadrants); the same picture drawn directly, lower right.
inline std::string parallaxShow() {
    return show(R"(
      <Scene><Camera name="MAIN" pos="0 0" height="9" aspect="16:9" isMainCamera="1"/>
        <Camera name="SIDE" pos="40 0" height="9" aspect="16:9"/>
        <RenderBuffer sizeByScreenWidthPercent="0.4" aspect="16:9"/></Scene>
      <Elements>
        <Element type="sprite" name="a_far" spriteImage="/Tumbel/Textures/Cutscene-1.png" pos="0 2.5" size="2 -2" depth="-0.5"/>
        <Element type="sprite" name="b_stage" spriteImage="/Tumbel/Textures/Cutscene-3.png" pos="0 0" size="2 -2"/>
        <Element type="sprite" name="c_near" spriteImage="/Tumbel/Textures/Cutscene-2.png" pos="0 -2.5" size="2 -2" depth="0.5"/>
        <Element type="sprite" name="d_side" spriteImage="/Tumbel/Textures/Cutscene-5.png" pos="40 0" size="16 -9"/>
        <Element type="camera_quad" name="e_quad" camera="SIDE" quadPoints="-7.5 4; -2.5 4; -7.5 1.1875; -2.5 1.1875"/>
        <Element type="sprite" name="f_direct" spriteImage="/Tumbel/Textures/Cutscene-5.png" pos="5 -2" size="4 -2.25"/>
      </Elements>)");
}

// Screen pixels and the colours the parallax show has there: with the camera at (0, 0)...
inline std::vector<std::pair<int, int>> const& stillProbes() {
    static std::vector<std::pair<int, int>> const probes = {
        {640, 260}, {640, 360},  {640, 660},               // far, stage, near
        {140, 95},  {340, 95},   {140, 215}, {340, 215},   // the quad's picture
        {960, 475}, {1120, 475}, {960, 565}, {1120, 565}}; // the direct picture
    return probes;
}
inline std::vector<std::string> const& stillColours() {
    static std::vector<std::string> const colours = {
        "red", "yellow", "green", "cyan", "magenta", "orange", "grey", "cyan", "magenta", "orange", "grey"};
    return colours;
}
// ...and once it has panned 4 units right: the far picture moved 160 pixels left, the stage
// 320, the near one 480, and where they were is black.
inline Vostrel::Vector2 panned() {
    return Vostrel::Vector2(4.0f, 0.0f);
}
inline std::vector<std::pair<int, int>> const& pannedProbes() {
    static std::vector<std::pair<int, int>> const probes = {{480, 260}, {320, 360}, {160, 660},
                                                            {640, 260}, {640, 360}, {640, 660}};
    return probes;
}
inline std::vector<std::string> const& pannedColours() {
    static std::vector<std::string> const colours = {"red", "yellow", "green", "black", "black", "black"};
    return colours;
}

class ShowFixture : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gl);
        TestScreens::useScreenContent();
        Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &files);
    }
    void TearDown() override { Vostrel::FileManager::getInstancePtr()->removeFileHandler(&files); }

    // Serves the text as "/PuppetShows/<name>.ps" and starts reading it.
    void init(Tumbel::ParallaxPuppetShow& target, std::string const& text, std::string const& name = "test") {
        std::string const path = "/PuppetShows/" + name + ".ps";
        files.put(path, text);
        target.init(path);
    }
    // Reads the whole file: loader steps until completion (bounded); false when it never
    // completes.
    bool load(Tumbel::ParallaxPuppetShow& target, std::string const& text) {
        init(target, text);
        for (int i = 0; i < 10000 && !target.isLoaded() && !target.hasLoadFailed(); ++i) {
            target.update(0.0f);
        }
        return target.isLoaded();
    }

    // The story-picture colour nearest to a screen pixel (y down) of the current framebuffer.
    std::string colourAt(int x, int y) const {
        return TestScreens::nearestColour(gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y));
    }

    // Names the colours at the probes of what was drawn last, and keeps the frame as a PNG.
    std::vector<std::string> probe(std::string const& name, std::vector<std::pair<int, int>> const& probes) {
        glFinish();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + name + ".png");
        std::vector<std::string> colours;
        for (auto const& p : probes) {
            colours.push_back(colourAt(p.first, p.second));
        }
        return colours;
    }

    TestSupport::MemoryFileHandler files;
};

} // namespace ShowTest
