/*
 * Checks how decoded pixels become texture memory and how that memory is stored in a small
 * container file. Pixels pass through grey, tint, alpha and colourspace steps and are padded to
 * power-of-two sides; the tests compare the resulting bytes with values worked out by hand. The
 * container tests write such a padded block with a 16-byte header, read it back, and then damage
 * the header or the length one way at a time. No GL context is created, as all of this works on
 * plain memory.
 */
#include "Vostrel/graphics/TextureImage.h"
#include "Vostrel/graphics/TextureContainer.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace Vostrel;

namespace {

// A copy of the output, together with whether the conversion returned its input buffer instead of
// a new one.
struct Converted {
    std::vector<uint8_t> bytes;
    bool sameBuffer = false;
};

// The defaults ask for no change at all, so each test sets just the option it is about.
struct Options {
    TextureInMemoryColorspace colorspace = TIMC_RGBA8888;
    ProcessImageOptions image = PIO_NONE;
    ProcessImageAlpha alpha = PIA_STRAIGHT;
    float alphaClip = 0.0f;
    Color clipColor = Color::Black;
    float tolerance = 0.0f;
    float tint[4] = {1, 1, 1, 1};
    float brightness = 1.0f;
    ProcessImageBufferOptions buffer = PIBO_MAY_REUSE;
};

// The pixels are taken by value because the conversion may work in place; the caller's vector
// stays as it was.
Converted convert(std::vector<uint8_t> pixels, int width, int height, Options const& o) {
    TextureBuffer in;
    in.pixels = pixels.data();
    in.width = width;
    in.height = height;
    unsigned char* out =
        processImageBufferAndMakePOT(in, o.colorspace, o.buffer, o.image, o.alpha, o.alphaClip, o.clipColor,
                                     o.tolerance, o.tint[0], o.tint[1], o.tint[2], o.tint[3], o.brightness);
    Converted c;
    size_t const bpp = textureInMemoryColorspaceBytesPerPixel(o.colorspace);
    // The output has padded sides, so its size follows from the rounded-up width and height, not
    // from the ones passed in.
    size_t const size = size_t(nextPOT(unsigned(width))) * nextPOT(unsigned(height)) * bpp;
    c.sameBuffer = out == pixels.data();
    // Copied before the buffer is released. Only a new buffer is deleted, since otherwise out
    // points into the vector, which frees its own memory.
    c.bytes.assign(out, out + size);
    if (!c.sameBuffer)
        delete[] out;
    return c;
}

// One pixel through the 8-bit path.
std::vector<uint8_t> onePixel(std::vector<uint8_t> rgba, Options const& o) {
    return convert(rgba, 1, 1, o).bytes;
}

// The index counts 16-bit pixels, not bytes. memcpy reads the value without assuming alignment and
// in the machine's own byte order.
uint16_t word(Converted const& c, size_t index) {
    uint16_t w = 0;
    std::memcpy(&w, &c.bytes[index * 2], 2);
    return w;
}

} // namespace

// Powers of two map to themselves, and 0 stays 0 instead of becoming 1.
TEST(NextPOT, RoundsUpToPowersOfTwo) {
    struct Case {
        unsigned in, out;
    } const cases[] = {{0, 0},   {1, 1},    {2, 2},     {3, 4},      {60, 64},
                       {64, 64}, {65, 128}, {100, 128}, {1025, 2048}};
    for (Case const& c : cases)
        EXPECT_EQ(nextPOT(c.in), c.out) << c.in;
}

TEST(ProcessImage, PadsToPowerOfTwoWithTransparentBlackAndReusesPOTBuffers) {
    std::vector<uint8_t> px(100 * 60 * 4, 200);
    Converted c = convert(px, 100, 60, Options());
    ASSERT_EQ(c.bytes.size(), size_t(128 * 64 * 4));
    EXPECT_FALSE(c.sameBuffer);
    // Rows are 128 pixels apart after padding, so the last source pixel (99, 59) sits at 59 * 128
    // + 99. The indices below are the first and last padding columns of row 0, the first padding
    // row, and the very last pixel.
    EXPECT_EQ(c.bytes[(59 * 128 + 99) * 4], 200);
    for (size_t i : {size_t(100), size_t(127), size_t(60 * 128), size_t(63 * 128 + 127)})
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(c.bytes[i * 4 + size_t(ch)], 0) << i;

    // A power-of-two image with nothing to do is used as it is, without a copy.
    std::vector<uint8_t> pot(64 * 32 * 4, 9);
    EXPECT_TRUE(convert(pot, 64, 32, Options()).sameBuffer);
    Options fresh;
    fresh.buffer = PIBO_FORCE_NEW;
    EXPECT_FALSE(convert(pot, 64, 32, fresh).sameBuffer);
}

TEST(ProcessImage, PremultipliesAndClipsAlpha) {
    Options premultiply;
    premultiply.alpha = PIA_PREMULTIPLY;
    // 200 * 128 / 255 is 100.4 and is cut to 100; alpha itself is not changed.
    EXPECT_EQ(onePixel({200, 100, 50, 128}, premultiply), (std::vector<uint8_t>{100, 50, 25, 128}));
    EXPECT_EQ(onePixel({200, 100, 50, 255}, premultiply), (std::vector<uint8_t>{200, 100, 50, 255}));

    Options clip = premultiply;
    clip.alphaClip = 0.5f;
    clip.clipColor = Color::Black;
    // A pixel is cleared when its alpha is under the limit and its colour is near the clip colour.
    // (5, 5, 5) has squared distance 75, within 300, and alpha 64 is 0.25, under 0.5. Alpha 200 is
    // 0.78, so that pixel is only premultiplied: 5 * 200 / 255 = 3.9, cut to 3.
    clip.tolerance = 10.0f; // tolSq 300
    EXPECT_EQ(onePixel({5, 5, 5, 64}, clip), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(onePixel({5, 5, 5, 200}, clip), (std::vector<uint8_t>{3, 3, 3, 200}));
    EXPECT_EQ(onePixel({200, 5, 5, 64}, clip),
              (std::vector<uint8_t>{50, 1, 1, 64})); // far from the clip colour

    // With premultiplication, grey and tint all off, an 8-bit target ignores the clip.
    Options plain;
    plain.alphaClip = 0.5f;
    plain.tolerance = 10.0f;
    EXPECT_EQ(onePixel({5, 5, 5, 64}, plain), (std::vector<uint8_t>{5, 5, 5, 64}));
}

TEST(ProcessImage, GreyAndTintClampInsteadOfWrapping) {
    Options tint;
    tint.image = PIO_TINT;
    // 200 * 2 = 400 would wrap to 144 in a byte; it has to stop at 255, and a negative product at
    // 0.
    tint.tint[0] = 2.0f;
    EXPECT_EQ(onePixel({200, 100, 50, 255}, tint), (std::vector<uint8_t>{255, 100, 50, 255}));
    tint.tint[0] = -1.0f;
    EXPECT_EQ(onePixel({200, 100, 50, 255}, tint)[0], 0);

    Options grey;
    grey.image = PIO_GREY;
    // 153 agrees with the usual luma weights: 0.299 * 100 + 0.587 * 200 + 0.114 * 50. A brightness
    // of 3 brings it to 459, held at 255.
    EXPECT_EQ(onePixel({100, 200, 50, 255}, grey), (std::vector<uint8_t>{153, 153, 153, 255}));
    grey.brightness = 3.0f;
    EXPECT_EQ(onePixel({100, 200, 50, 255}, grey), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(ProcessImage, PacksSixteenBitColourspaces) {
    Options o;
    o.colorspace = TIMC_RGBA5551;
    // The single alpha bit is set for 129 and clear for 128, so the switch lies just above the
    // middle.
    Converted c = convert({255, 0, 255, 129, 255, 0, 255, 128}, 2, 1, o);
    ASSERT_EQ(c.bytes.size(), 4u);
    EXPECT_EQ(word(c, 0), uint16_t((31 << 11) | (31 << 1) | 1));
    EXPECT_EQ(word(c, 1), uint16_t((31 << 11) | (31 << 1)));

    o.colorspace = TIMC_RGB565;
    // 565 has no alpha, so the 10 has no effect. 8, 4 and 8 are the smallest values that reach the
    // lowest bit of their fields: 8 >> 3, 4 >> 2 and 8 >> 3 are all 1.
    c = convert({255, 255, 0, 10, 8, 4, 8, 255}, 2, 1, o);
    EXPECT_EQ(word(c, 0), uint16_t(0xFFE0));
    EXPECT_EQ(word(c, 1), uint16_t((1 << 11) | (1 << 5) | 1));

    // The 16-bit targets run the alpha step only when premultiplying.
    o.colorspace = TIMC_RGBA4444;
    c = convert({0xF0, 0x80, 0x40, 0x80}, 1, 1, o);
    EXPECT_EQ(word(c, 0), uint16_t(0xF848));
    o.alpha = PIA_PREMULTIPLY;
    c = convert({0xF0, 0x80, 0x40, 0x80}, 1, 1, o);
    // 0xF0 * 128 / 255 is 120, or 0x78, whose upper four bits are 7. The other channels give 0x40
    // and 0x20, so 4 and 2, and alpha keeps its 8.
    EXPECT_EQ(word(c, 0), uint16_t(0x7428));
}

TEST(ProcessImage, GreyWinsOverTintInTheSettingsForm) {
    TextureSettings s(6);
    s.mGrey = true;
    s.mTint = true;
    // A red tint of 0 would leave no red, so the 153 below can only come from the grey step.
    s.mTintR = 0.0f;
    std::vector<uint8_t> px = {100, 200, 50, 255};
    TextureBuffer in;
    in.pixels = px.data();
    in.width = 1;
    in.height = 1;
    unsigned char* out = processImageBufferAndMakePOT(in, s, PIBO_FORCE_NEW);
    EXPECT_EQ(out[0], 153);
    // With PIBO_FORCE_NEW the result is always a separate array that the caller has to delete.
    delete[] out;
}

namespace {
std::string scratchFile(char const* name) {
    return (std::filesystem::path(TestSupport::artefactDir()) / name).string();
}
std::vector<uint8_t> fileBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(TextureContainer, WritesAndReadsThePaddedBlock) {
    std::vector<uint8_t> block(128 * 64 * 2, 0x5A);
    std::string path = scratchFile("container565.vostex");
    // The caller passes the real size, 100 by 60, but the block must already be padded to 128 by
    // 64. At two bytes a pixel that is 16384 bytes, plus 16 of header.
    ASSERT_TRUE(saveVOST(block.data(), 100, 60, TIMC_RGB565, path));
    std::vector<uint8_t> file = fileBytes(path);
    ASSERT_EQ(file.size(), 16400u);
    EXPECT_EQ(std::memcmp(file.data(), "VOST\x01\x01", 6), 0);
    EXPECT_EQ(std::memcmp(file.data() + 10, "PADING", 6), 0);

    int w = 0, h = 0;
    TextureInMemoryColorspace cs = TIMC_RGBA8888;
    unsigned char* pixels = loadVOST(file.data(), unsigned(file.size()), w, h, cs);
    // The pixels are not copied: the result points just past the header, so the file buffer has to
    // live as long as they are used.
    ASSERT_EQ(pixels, file.data() + 16);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
    EXPECT_EQ(cs, TIMC_RGB565);

    std::vector<uint8_t> square(64 * 64 * 4, 1);
    ASSERT_TRUE(saveVOST(square.data(), 64, 64, TIMC_RGBA8888, scratchFile("square.vostex")));
    EXPECT_EQ(fileBytes(scratchFile("square.vostex")).size(), 16u + 16384u);
}

TEST(TextureContainer, RefusesLyingOrDamagedHeaders) {
    std::vector<uint8_t> block(4 * 4 * 4, 7);
    // 3 by 4 is stored as a padded 4 by 4 block, 64 bytes after the header. Each case below starts
    // from this good file.
    ASSERT_TRUE(saveVOST(block.data(), 3, 4, TIMC_RGBA8888, scratchFile("good.vostex")));
    std::vector<uint8_t> const good = fileBytes(scratchFile("good.vostex"));

    struct Case {
        char const* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto with = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[offset] = value;
        return b;
    };
    cases.push_back({"wrong tag", with(0, 'X')});
    cases.push_back({"version 2", with(4, 2)});
    cases.push_back({"colourspace 4", with(5, 4)});
    // The width 3 has its low byte at offset 6, so clearing that byte makes the whole width 0.
    cases.push_back({"zero width", with(6, 0)});
    cases.push_back({"cut inside the pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)});
    cases.push_back({"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    // The length has to match exactly: one byte too many is refused just like one too few.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"trailing bytes", longer});
    // A huge size claimed by a small file.
    std::vector<uint8_t> huge = with(6, 0xFF);
    huge[7] = 0xFF;
    huge[8] = 0xFF;
    huge[9] = 0xFF;
    cases.push_back({"65535 x 65535", huge});

    for (Case& c : cases) {
        int w = -1, h = -1;
        TextureInMemoryColorspace cs = TIMC_RGBA4444;
        EXPECT_EQ(loadVOST(c.bytes.data(), unsigned(c.bytes.size()), w, h, cs), nullptr) << c.what;
        // A refused file leaves the outputs as they were, so callers must go by the returned
        // pointer and not by the size.
        EXPECT_EQ(w, -1) << c.what;
        EXPECT_EQ(cs, TIMC_RGBA4444) << c.what;
    }
    int w = 0, h = 0;
    TextureInMemoryColorspace cs = TIMC_RGB565;
    // The unchanged file still loads, which shows that the refusals come from the changes made
    // above.
    std::vector<uint8_t> ok = good;
    EXPECT_NE(loadVOST(ok.data(), unsigned(ok.size()), w, h, cs), nullptr);
}

TEST(TextureSettings, FlagsAndColourspaceNames) {
    // With the value 6 the texture clamps at its edges; without those bits, as in the second set,
    // it repeats.
    TextureSettings six(6);
    EXPECT_FALSE(six.mPremultiplyAlpha);
    EXPECT_FALSE(six.mGrey);
    EXPECT_FALSE(six.mTint);
    EXPECT_EQ(six.mWrapU, GLenum(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(six.mMinFilter, GLenum(GL_LINEAR));
    EXPECT_EQ(six.mColorspace, TIMC_RGBA8888);
    TextureSettings all(1 | 8 | 16);
    EXPECT_TRUE(all.mPremultiplyAlpha && all.mGrey && all.mTint);
    EXPECT_EQ(all.mWrapV, GLenum(GL_REPEAT));

    EXPECT_EQ(strToTextureInMemoryColorspace("RGB565"), TIMC_RGB565);
    EXPECT_EQ(strToTextureInMemoryColorspace("rgba4444"), TIMC_RGBA4444);
    // An unknown name and an out-of-range value both fall back to RGBA8888.
    EXPECT_EQ(strToTextureInMemoryColorspace("bogus"), TIMC_RGBA8888);
    EXPECT_EQ(textureInMemoryColorspaceToStr(TextureInMemoryColorspace(9)), "rgba8888");
    EXPECT_EQ(textureInMemoryColorspaceBytesPerPixel(TIMC_RGBA5551), 2u);
}
