// The content tools as the build runs them: a failed write must fail the tool, and
// drawing must stay sound for shapes far outside the image.
#include "ContentTestHelpers.h"
#include "Vostrel/graphics/ImageDecoders.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

std::string tool(const std::string& folder, const std::string& name) {
    const char* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/tools/" + folder + "/" + name;
}

// Runs a shell command line; the exit status, or -1 when it did not exit normally.
int run(const std::string& commandLine) {
    const int status = std::system(commandLine.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ContentTools, AWriteThatFailsFailsTheToolAndLeavesNoOutput) {
    TestSupport::ScratchFolder scratch("content_tools");
    TestSupport::writeFile("shape.tex", "size 64 64\nclear 10 20 30 255\n");
    TestSupport::writeFile("data.sql", "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);\n");
    TestSupport::writeFile("entry.bin", std::string(4096, 'x'));
    std::filesystem::create_directory("Sprites");

    struct Case {
        const char* output;
        std::string command;
    };
    const Case cases[] = {
        {"out.png", tool("texpack", "texdraw") + " shape.tex out.png"},
        {"out.webp", tool("texpack", "texdraw") + " shape.tex out.webp"},
        {"out.db", tool("dbbuild", "dbbuild") + " data.sql out.db"},
        {"out.zip", tool("texpack", "texpack") + " out.zip Tumbel/entry.bin=entry.bin"},
        {"out.sprites", tool("spritepack", "spritepack") + " out.sprites Sprites"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Any write past zero bytes fails (EFBIG) instead of raising a signal.
        EXPECT_NE(0, run("trap '' XFSZ; ulimit -f 0; exec " + c.command + " 2>/dev/null"));
        EXPECT_FALSE(std::filesystem::exists(c.output));
        EXPECT_FALSE(std::filesystem::exists(std::string(c.output) + ".tmp"));
        // Without the limit the same command works.
        EXPECT_EQ(0, run(c.command));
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
        ASSERT_EQ(0, run(tool("texpack", "texdraw") + " shape.tex out.png"));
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
