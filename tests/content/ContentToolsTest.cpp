// The content tools as the build runs them: a failed write must fail the tool, drawing
// must stay sound for shapes far outside the image, text is drawn where it is asked for,
// and a font takes the characters of its language's texts.
#include "ContentTestHelpers.h"
#include "Vostrel/graphics/ImageDecoders.h"
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using TestSupport::runCommand;
using TestSupport::runCommandOutput;
using TestSupport::toolPath;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu";

// The RGBA pixels of a PNG the tools wrote; empty (with a failure) when it cannot be read.
std::vector<uint8_t> readPixels(const std::string& path, int& width, int& height) {
    std::string png, reason;
    width = height = 0;
    if (!ContentTest::readFile(path, png)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    unsigned char* pixels = Vostrel::ImageDecoders::decodeImage(
        reinterpret_cast<const unsigned char*>(png.data()), unsigned(png.size()), width, height, reason);
    if (!pixels) {
        ADD_FAILURE() << path << ": " << reason;
        return {};
    }
    std::vector<uint8_t> out(pixels, pixels + size_t(width) * size_t(height) * 4);
    Vostrel::ImageDecoders::freeImage(pixels);
    return out;
}

TEST(ContentTools, AWriteThatFailsFailsTheToolAndLeavesNoOutput) {
    TestSupport::ScratchFolder scratch("content_tools");
    TestSupport::writeFile("shape.tex", "size 64 64\nclear 10 20 30 255\n");
    TestSupport::writeFile("data.sql", "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);\n");
    TestSupport::writeFile("entry.bin", std::string(4096, 'x'));
    std::filesystem::create_directory("Sprites");
    TestSupport::writeFile("beep.snd", "tone 0 0.5 440\n");
    TestSupport::writeFile("tiny.level", "size 2 2\nmap\nRR\n.w\nend\nxml\n<Objects/>\nend\n");

    struct Case {
        const char* output;
        std::string command;
    };
    const Case cases[] = {
        {"out.png", toolPath("texpack", "texdraw") + " shape.tex out.png"},
        {"out.webp", toolPath("texpack", "texdraw") + " shape.tex out.webp"},
        {"out.db", toolPath("dbbuild", "dbbuild") + " data.sql out.db"},
        {"out.zip", toolPath("texpack", "texpack") + " out.zip Tumbel/entry.bin=entry.bin"},
        {"out.sprites", toolPath("spritepack", "spritepack") + " out.sprites Sprites"},
        {"out.wav", toolPath("soundsynth", "soundsynth") + " beep.snd out.wav"},
        {"out.ogg", toolPath("soundsynth", "soundsynth") + " beep.snd out.ogg"},
        {"level.png", toolPath("levelmake", "levelmake") + " tiny.level level.png level.xml"},
        // The page drawn by the first case above, packed as an atlas.
        {"page.png", toolPath("atlaspack", "atlaspack") + " page.png page.imagelist /p.png /t/ out.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Any write past zero bytes fails (EFBIG) instead of raising a signal.
        EXPECT_NE(0, runCommand("trap '' XFSZ; ulimit -f 0; exec " + c.command + " 2>/dev/null"));
        EXPECT_FALSE(std::filesystem::exists(c.output));
        EXPECT_FALSE(std::filesystem::exists(std::string(c.output) + ".tmp"));
        // Without the limit the same command works.
        EXPECT_EQ(0, runCommand(c.command));
        EXPECT_GT(std::filesystem::file_size(c.output), 0u);
    }
}

TEST(ContentTools, ShapesReachingFarOutsideTheImageCoverIt) {
    TestSupport::ScratchFolder scratch("content_tools");
    const char* shapes[] = {
        "circle 2 2 1e12 255 0 0 255",
        "rect -1e12 -1e12 3e12 3e12 0 255 0 0 255",
        "vgradient -1e12 -1e12 3e12 3e12 255 0 0 255 255 0 0 255",
        "polygon 255 0 0 255 -1e12 -1e12 1e12 -1e12 1e12 1e12 -1e12 1e12",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        TestSupport::writeFile("shape.tex", std::string("size 4 4\nalpha straight\n") + shape + "\n");
        std::filesystem::remove("out.png");
        ASSERT_EQ(0, runCommand(toolPath("texpack", "texdraw") + " shape.tex out.png"));
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = readPixels("out.png", width, height);
        ASSERT_EQ(16u * 4u, pixels.size());
        for (int i = 0; i < width * height; ++i) {
            EXPECT_EQ(255, pixels[size_t(i) * 4 + 3]) << "pixel " << i;
        }
    }
}

// The text shape: the inked box of the line is centred on the point, whatever the glyphs;
// a character the face lacks fails the drawing instead of leaving a gap.
TEST(ContentTools, TextIsCentredOnItsPointAndMissingGlyphsFail) {
    TestSupport::ScratchFolder scratch("content_tools");
    const struct {
        const char* text;
        float cx, cy;
    } cases[] = {{"H", 20.0f, 20.0f}, {"$", 14.0f, 24.0f}, {"A b", 24.0f, 18.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestSupport::writeFile("text.tex", "size 48 48\ntext " + std::to_string(c.cx) + " " +
                                               std::to_string(c.cy) + " 24 DejaVuSans-Bold.ttf 255 255 255 255 " +
                                               c.text + "\n");
        ASSERT_EQ(0, runCommand(toolPath("texpack", "texdraw") + " text.tex out.png"));
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = readPixels("out.png", width, height);
        ASSERT_FALSE(pixels.empty());
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[size_t(y * width + x) * 4 + 3] > 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        }
        ASSERT_GE(x1, x0);
        EXPECT_GT(y1 - y0, 12); // drawn at its size, not as a dot
        EXPECT_LE(std::fabs((x0 + x1 + 1) * 0.5f - c.cx), 1.0f);
        EXPECT_LE(std::fabs((y0 + y1 + 1) * 0.5f - c.cy), 1.0f);
    }
    // U+4E2D is not in DejaVu: no image.
    std::filesystem::remove("out.png");
    TestSupport::writeFile("text.tex", "size 48 48\ntext 24 24 24 DejaVuSans-Bold.ttf 255 255 255 255 \xE4\xB8\xAD\n");
    EXPECT_NE(0, runCommand(toolPath("texpack", "texdraw") + " text.tex out.png 2>/dev/null"));
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

// A font's "text" lines take every character of one column of a text table (cells end
// with a TAB and may hold line breaks); the face is found in the first font folder that
// holds it, and the depfile names the table so that a changed text bakes again.
TEST(ContentTools, FontTakesTheCharactersOfItsTextColumn) {
    TestSupport::ScratchFolder scratch("content_tools");
    std::filesystem::create_directory("texts");
    TestSupport::writeFile("texts/table.txt", "TEXT_ID\tenglish\trussian\t\n"
                                              "K1\tHi\t\xD0\x9F\xD0\xB8\t\n"
                                              "K2\tYo\t\xD0\x96\n\xD1\x8F\t\n");
    TestSupport::writeFile("f.font", "face F\nsource DejaVuSans-Bold.ttf\nsize 16\nchars 0x41\n"
                                     "text texts/table.txt russian\n");
    std::filesystem::create_directory("empty");
    const std::string bake = toolPath("fontbake", "fontbake") + " --font-dir empty --font-dir " + kDejaVu +
                             " --depfile f.d f.font f.fnt";
    ASSERT_EQ(0, runCommand(bake));
    std::string fnt, dep;
    ASSERT_TRUE(ContentTest::readFile("f.fnt", fnt));
    std::set<unsigned> ids;
    for (size_t at = fnt.find("<char id=\""); at != std::string::npos; at = fnt.find("<char id=\"", at + 1)) {
        ids.insert(unsigned(std::stoul(fnt.substr(at + 10))));
    }
    EXPECT_EQ((std::set<unsigned>{'?', 'A', 0x41F, 0x438, 0x416, 0x44F}), ids);
    ASSERT_TRUE(ContentTest::readFile("f.d", dep));
    EXPECT_NE(std::string::npos, dep.find(std::string(kDejaVu) + "/DejaVuSans-Bold.ttf"));
    EXPECT_NE(std::string::npos, dep.find("texts/table.txt"));

    // A column the table does not have yet adds nothing and says so; the font is made.
    TestSupport::writeFile("f.font", "face F\nsource DejaVuSans-Bold.ttf\nsize 16\nchars 0x41\n"
                                     "text texts/table.txt japanese\n");
    std::string said;
    ASSERT_EQ(0, runCommandOutput(bake + " 2>&1", said));
    EXPECT_NE(std::string::npos, said.find("no column 'japanese'"));
    ASSERT_TRUE(ContentTest::readFile("f.fnt", fnt));
    EXPECT_EQ(std::string::npos, fnt.find("<char id=\"1055\""));

    // A table that cannot be read stops the bake.
    TestSupport::writeFile("f.font", "face F\nsource DejaVuSans-Bold.ttf\nsize 16\ntext nowhere.txt russian\n");
    EXPECT_NE(0, runCommand(bake + " 2>/dev/null"));
}

} // namespace
