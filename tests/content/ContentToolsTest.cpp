// The content tools as the build runs them: a failed write must fail the tool, and
// drawing must stay sound for shapes far outside the image.
#include "ContentTestHelpers.h"
#include "Vostrel/graphics/ImageDecoders.h"
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using TestSupport::runCommand;
using TestSupport::toolPath;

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
        std::string png, reason;
        ASSERT_TRUE(ContentTest::readFile("out.png", png));
        int width = 0, height = 0;
        unsigned char* pixels = Vostrel::ImageDecoders::decodeImage(
            reinterpret_cast<const unsigned char*>(png.data()), unsigned(png.size()), width, height, reason);
        ASSERT_NE(nullptr, pixels) << reason;
        EXPECT_EQ(16, width * height);
        for (int i = 0; i < width * height; ++i) {
            EXPECT_EQ(255, pixels[i * 4 + 3]) << "pixel " << i;
        }
        Vostrel::ImageDecoders::freeImage(pixels);
    }
}

} // namespace
