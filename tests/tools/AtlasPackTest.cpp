// The atlas packer: images land on one power-of-two page, apart from each other, the
// same way every time; the image list says where, in the form the texture manager reads.
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"
#include "tools/atlaspack/AtlasPacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using AtlasPack::Placement;

// One axis is enough: rectangles that overlap in x still pass when they are gap pixels clear of
// each other in y. The edges may be exactly gap apart, so with gap 2 an image 32 wide at x 0
// allows a neighbour from x 34 on.
bool apart(const Placement& a, const Placement& b, int gap) {
    return a.x + a.width + gap <= b.x || b.x + b.width + gap <= a.x || a.y + a.height + gap <= b.y ||
           b.y + b.height + gap <= a.y;
}

TEST(AtlasPack, ImagesLieApartOnTheSmallestPowerOfTwoPage) {
    struct Case {
        std::vector<Placement> sizes;
        int width, height;
    };
    // The gap counts between images, not at the page edge, so a lone 32 by 32 image fills a 32 by
    // 32 page. The five images cover 3776 pixels, less than the 4096 of a 64 by 64 page, but the
    // two 32 by 32 ones need 32 + 2 + 32 = 66 along one axis, so a side has to double.
    const Case cases[] = {
        {{{0, 0, 32, 32}}, 32, 32},
        {{{0, 0, 32, 32}, {0, 0, 24, 24}, {0, 0, 16, 24}, {0, 0, 24, 32}, {0, 0, 32, 32}}, 128, 64},
        {{{0, 0, 100, 3}, {0, 0, 3, 100}, {0, 0, 50, 50}, {0, 0, 1, 1}}, 128, 128},
        {{{0, 0, 2048, 2048}}, 2048, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes.size());
        int width = 0, height = 0;
        std::vector<Placement> placed;
        ASSERT_TRUE(AtlasPack::pack(c.sizes, 2, 2048, width, height, placed));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        // Asserted before the loop, because placed[i] is matched with c.sizes[i] by index: the
        // result keeps the input order.
        ASSERT_EQ(c.sizes.size(), placed.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(c.sizes[i].width, placed[i].width);
            EXPECT_EQ(c.sizes[i].height, placed[i].height);
            EXPECT_TRUE(placed[i].x >= 0 && placed[i].y >= 0 && placed[i].x + placed[i].width <= width &&
                        placed[i].y + placed[i].height <= height)
                << i;
            for (size_t j = 0; j < i; ++j) {
                EXPECT_TRUE(apart(placed[i], placed[j], 2)) << i << " and " << j;
            }
        }
        // The same sizes, the same page.
        int width2 = 0, height2 = 0;
        std::vector<Placement> again;
        ASSERT_TRUE(AtlasPack::pack(c.sizes, 2, 2048, width2, height2, again));
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(placed[i].x == again[i].x && placed[i].y == again[i].y);
        }
    }

    int width = 0, height = 0;
    std::vector<Placement> placed;
    // One pixel over the largest side is refused.
    EXPECT_FALSE(AtlasPack::pack({{0, 0, 2049, 1}}, 2, 2048, width, height, placed));
    // The first image fills the largest page by itself, so even a single pixel more finds no
    // place.
    EXPECT_FALSE(AtlasPack::pack({{0, 0, 2048, 2048}, {0, 0, 1, 1}}, 2, 2048, width, height, placed));
    // An image without width is refused too.
    EXPECT_FALSE(AtlasPack::pack({{0, 0, 0, 4}}, 2, 2048, width, height, placed));
}

TEST(AtlasPack, TheImageListNamesThePageAndEveryRectangle) {
    const std::string xml = AtlasPack::imageListXml(64, 32, "/Tumbel/Textures/fx.png", "/Tumbel/Textures/",
                                                    {{"a.png", {0, 0, 16, 8}}, {"b&c.png", {18, 0, 4, 30}}});
    EXPECT_NE(std::string::npos,
              xml.find("<ImageList imgSize=\"64 32\" file=\"/Tumbel/Textures/fx.png\" "
                       "textureBasePath=\"/Tumbel/Textures/\">"));
    EXPECT_NE(std::string::npos, xml.find("<Image name=\"a.png\" rect=\"0 0 16 8\" offset=\"0 0\"/>"));
    // An ampersand in a file name has to be escaped, or the list would not be well-formed XML.
    EXPECT_NE(std::string::npos, xml.find("<Image name=\"b&amp;c.png\" rect=\"18 0 4 30\""));
}

TEST(AtlasPack, AnUnreadableImageWritesNothing) {
    TestSupport::ScratchFolder scratch("atlaspack");
    TestSupport::writeFile("broken.png", "not a picture");
    // The error text is expected here and thrown away; the exit status carries the result.
    EXPECT_NE(0, TestSupport::runCommand(TestSupport::toolPath("atlaspack", "atlaspack") +
                                         " page.png list.imagelist /p.png /t/ broken.png 2>/dev/null"));
    EXPECT_FALSE(std::filesystem::exists("page.png"));
    EXPECT_FALSE(std::filesystem::exists("list.imagelist"));
}

} // namespace
