// The level maker: a level source becomes an opaque image of exact palette colours that
// reads back as the same map, its XML block becomes the level file, its solution is kept
// for tests, and a fault in a source names its line and writes nothing.
#include "Vostrel/graphics/ImageDecoders.h"
#include "game/settings/TumbelConstants.h"
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"
#include "tools/levelmake/LevelImage.h"
#include "tools/levelmake/LevelSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using LevelMake::LevelSource;
using LevelMake::SolutionStep;

std::string fixture(const std::string& name) {
    const char* dir = std::getenv("TUMBEL_FIXTURES");
    return std::string(dir ? dir : "tests/fixtures") + "/" + name;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string levelmake() {
    return TestSupport::toolPath("levelmake", "levelmake");
}

TEST(LevelMake, MapToImageAndBackGivesTheSameMap) {
    LevelSource level;
    std::string error;
    ASSERT_TRUE(LevelMake::readLevelFile(fixture("levels/tiny.level"), level, error)) << error;
    const std::vector<std::string> expected = {
        "RRRRRRRRRRRR", //
        "R..wwww....R", //
        "R..wwww.sc.R", //
        "R#########WR", //
        "R##AA#CC#.aR", // the disc clears (9, 4) to (9, 6) and (8, 5) to (10, 5)
        "R##IIIOO...R", //
        "RRRR#####.#R", // the rect puts rock over (1..3, 6)
        "RRRRRRRRRRRR",
    };
    EXPECT_EQ(expected, level.rows());

    TestSupport::ScratchFolder scratch("levelmake");
    ASSERT_EQ(0, TestSupport::runCommand(levelmake() + " " + fixture("levels/tiny.level") + " tiny.png tiny.xml"));
    EXPECT_EQ(level.xml, fileBytes("tiny.xml"));
    EXPECT_EQ(0u, level.xml.find("<Objects>\n  <Object name=\"spout\">"));

    // Opaque pixels in exactly the palette colour of each cell.
    const std::string png = fileBytes("tiny.png");
    int width = 0, height = 0;
    std::string reason;
    unsigned char* pixels = Vostrel::ImageDecoders::decodeImage(
        reinterpret_cast<const unsigned char*>(png.data()), unsigned(png.size()), width, height, reason);
    ASSERT_NE(nullptr, pixels) << reason;
    ASSERT_EQ(12, width);
    ASSERT_EQ(8, height);
    for (int i = 0; i < width * height; ++i) {
        const Vostrel::Color& c = TumbelConstants::LevelEditorPalette[level.cells[size_t(i)]];
        ASSERT_EQ(c.r, pixels[i * 4]) << i;
        ASSERT_EQ(c.g, pixels[i * 4 + 1]) << i;
        ASSERT_EQ(c.b, pixels[i * 4 + 2]) << i;
        ASSERT_EQ(255, pixels[i * 4 + 3]) << i;
    }
    Vostrel::ImageDecoders::freeImage(pixels);

    // --dump prints a level source of the same map.
    std::string dumped;
    ASSERT_EQ(0, TestSupport::runCommandOutput(levelmake() + " --dump tiny.png", dumped));
    LevelSource back;
    ASSERT_TRUE(LevelMake::parseLevel(dumped, "dump", back, error)) << error << "\n" << dumped;
    EXPECT_EQ(level.rows(), back.rows());
}

TEST(LevelMake, EveryShippedLevelComesBackFromItsImage) {
    // map -> PNG -> --dump gives each shipped level's map back, cell for cell.
    const char* source = std::getenv("TUMBEL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    TestSupport::ScratchFolder scratch("levelmake_shipped");
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(source) + "/content/levels")) {
        if (entry.path().extension() != ".level") {
            continue;
        }
        ++levels;
        const std::string path = entry.path().string();
        LevelSource level;
        std::string error;
        ASSERT_TRUE(LevelMake::readLevelFile(path, level, error)) << error;
        ASSERT_EQ(0, TestSupport::runCommand(levelmake() + " " + path + " level.png level.xml 2>/dev/null")) << path;
        std::string dumped;
        ASSERT_EQ(0, TestSupport::runCommandOutput(levelmake() + " --dump level.png", dumped)) << path;
        LevelSource back;
        ASSERT_TRUE(LevelMake::parseLevel(dumped, "dump", back, error)) << error;
        EXPECT_EQ(level.rows(), back.rows()) << path;
    }
    EXPECT_GE(levels, 8);
}

TEST(LevelMake, EveryMaterialSurvivesTheImageAndNearColoursReadAsTheGameReadsThem) {
    LevelSource level;
    std::string error;
    ASSERT_TRUE(LevelMake::parseLevel("size 12 1\nmap\n.#RIACOwscWa\nend\n", "all", level, error)) << error;
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(m, level.material(m, 0));
    }
    std::vector<uint8_t> pixels = LevelMake::levelImagePixels(level);
    EXPECT_EQ(std::vector<std::string>{".#RIACOwscWa"}, LevelMake::mapOfPixels(pixels.data(), 12, 1));
    // Off-palette colours take the nearest palette colour.
    const uint8_t near[] = {254, 254, 254, 255, 110, 90, 50, 255, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::string>{".#s"}, LevelMake::mapOfPixels(near, 3, 1));
}

TEST(LevelMake, TheSolutionIsKeptInCells) {
    LevelSource level;
    std::string error;
    ASSERT_TRUE(LevelMake::readLevelFile(fixture("levels/tiny.level"), level, error)) << error;
    ASSERT_EQ(3u, level.solution.size());
    const SolutionStep& drag = level.solution[0];
    EXPECT_EQ(SolutionStep::Drag, drag.kind);
    ASSERT_EQ(3u, drag.cells.size());
    EXPECT_EQ(8, drag.cells[2].x);
    EXPECT_EQ(5, drag.cells[2].y);
    EXPECT_EQ(SolutionStep::Wait, level.solution[1].kind);
    EXPECT_DOUBLE_EQ(2.5, level.solution[1].seconds);
    EXPECT_EQ(SolutionStep::Tap, level.solution[2].kind);
    EXPECT_EQ(9, level.solution[2].cells[0].x);
    EXPECT_EQ(29, level.solution[2].line);
}

TEST(LevelMake, AFaultInASourceNamesItsLineAndWritesNothing) {
    struct Case {
        const char* source;
        int line;
    };
    const Case cases[] = {
        {"map\n..\nend\n", 1},                                      // size must come first
        {"size 0 4\n", 1},                                          // no cells
        {"size 2 2000\n", 1},                                       // too high
        {"size 2 2\nmap\n..\n.x\nend\n", 4},                        // not a map cell
        {"size 2 2\nmap\n..\n...\nend\n", 4},                       // row too long
        {"size 2 2\nmap\n..\nend\n", 4},                            // too few rows
        {"size 2 2\nmap\n..\n..\n..\nend\n", 5},                    // too many rows
        {"size 2 2\nmap\n..\n..\n", 2},                             // no end
        {"size 2 2\nrect 0 0 3 1 #\n", 2},                          // outside the map
        {"size 2 2\nrect 0 0 1 1 Q\n", 2},                          // not a map cell
        {"size 2 2\ndisc 5 0 1 R\n", 2},                            // centre outside
        {"size 2 2\nrect 0 0 1 1 R\nmap\n..\n..\nend\n", 3},        // map after a shape
        {"size 2 2\nsolution\ntap 2 0\nend\n", 3},                  // outside the map
        {"size 2 2\nsolution\ndrag 0 0\nend\n", 3},                 // a drag needs a path
        {"size 2 2\nsolution\nwait -1\nend\n", 3},                  // no time
        {"size 2 2\nsolution\njump 1 1\nend\n", 3},                 // unknown step
        {"size 2 2\nxml\n<Objects/>\nend\nxml\n<Objects/>\nend\n", 5}, // a second block
        {"size 2 2\nwater 1 1\n", 2},                               // unknown line
        {"", 0},                                                    // no size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        LevelSource level;
        std::string error;
        EXPECT_FALSE(LevelMake::parseLevel(c.source, "bad.level", level, error));
        EXPECT_EQ(0u, error.find("bad.level:" + std::to_string(c.line) + ": ")) << error;
    }

    // The tool also checks the XML block, naming the line of the fault.
    TestSupport::ScratchFolder scratch("levelmake");
    struct ToolCase {
        const char* source;
        const char* message;
    };
    const ToolCase toolCases[] = {
        {"size 2 2\nmap\n..\n.x\nend\n", "bad.level:4: column 1: 'x' is not a map cell"},
        {"size 2 2\nxml\n<Objects>\n<Object>\n</Objects>\nend\n", "bad.level:5: the level XML does not parse"},
        {"size 2 2\nxml\n<Level/>\nend\n", "bad.level:3: the level XML's root is not <Objects>"},
        {"size 2 2\n", "bad.level: no xml block"},
    };
    for (const ToolCase& c : toolCases) {
        SCOPED_TRACE(c.source);
        TestSupport::writeFile("bad.level", c.source);
        std::string output;
        EXPECT_NE(0, TestSupport::runCommandOutput(levelmake() + " bad.level out.png out.xml 2>&1", output));
        EXPECT_NE(std::string::npos, output.find(c.message)) << output;
        EXPECT_FALSE(std::filesystem::exists("out.png"));
        EXPECT_FALSE(std::filesystem::exists("out.xml"));
    }
}

TEST(LevelMake, CellsTheCleanUpWouldEatAreWarnedAboutWithoutFailing) {
    struct Case {
        const char* map; // 6 x 5
        size_t warnings;
    };
    const Case cases[] = {
        {"RRRRRR\nR....R\nR.##.R\nR.##.R\nRRRRRR\n", 0}, // a rock frame and a margin
        {"......\n......\n..##..\n......\n......\n", 1}, // a margin of two, but one cell thick
        {"RRRRRR\nR.#..R\nR.#..R\nR....R\nRRRRRR\n", 1}, // a one-cell-thick column of dirt
        {"......\n......\n..##..\n..##..\n..##..\n", 1}, // dirt on the bottom border
        {"......\n.####.\n.####.\n......\n......\n", 1}, // one empty cell from the border
        {"RRRRRR\nR....R\nR.A..R\nR...CR\nRRRRRR\n", 1}, // lone algae and coal
        {"RRRRRR\nR....R\nR.AA.R\nR.CC.R\nRRRRRR\n", 0}, // algae and coal in pairs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        LevelSource level;
        std::string error;
        ASSERT_TRUE(LevelMake::parseLevel(std::string("size 6 5\nmap\n") + c.map + "end\n", "w", level, error))
            << error;
        EXPECT_EQ(c.warnings, LevelMake::cleanupWarnings(level).size());
    }

    TestSupport::ScratchFolder scratch("levelmake");
    TestSupport::writeFile("edge.level", std::string("size 6 5\nmap\n") + cases[3].map + "end\nxml\n<Objects/>\nend\n");
    std::string output;
    EXPECT_EQ(0, TestSupport::runCommandOutput(levelmake() + " edge.level out.png out.xml 2>&1", output));
    EXPECT_NE(std::string::npos, output.find("edge.level: warning: solid cells other than rock touch the border"))
        << output;
    EXPECT_TRUE(std::filesystem::exists("out.png"));
}

} // namespace
