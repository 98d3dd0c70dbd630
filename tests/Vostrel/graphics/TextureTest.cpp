#include "Vostrel/graphics/ImageDecoders.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Texture2D.h"
#include "Vostrel/graphics/TextureContainer.h"
#include "Vostrel/graphics/TextureImage.h"
#include "Vostrel/graphics/TextureManager.h"
#include "tests/Vostrel/graphics/GraphicsTestHelpers.h"

using namespace Vostrel;
using namespace TestSupport;
using namespace GraphicsTest;

namespace {

class TextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (gl)
            contentDir();
    }
};

// Loads a texture straight from a file (no manager cache) and records its answer.
SharedPtr<Texture2D> load(std::string const& name, LoadRecorder& recorder,
                          FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags) {
    SharedPtr<Texture2D> texture = createTexture2D(name);
    texture->loadFromFile(recorder.callback(), policy);
    return texture;
}

// Checks that a texture shows the 8x8 error texture.
void expectErrorTexture(Texture const& texture) {
    SharedPtr<Texture> error = TextureManager::getManager()->getErrorTexture();
    EXPECT_EQ(texture.getTextureName(), error->getTextureName());
    EXPECT_EQ(texture.getWidth(), 8u);
    EXPECT_EQ(texture.getHeight(), 8u);
    EXPECT_EQ(texture.getFileName(), "__ERR__");
    EXPECT_EQ(texture.getMaxUV().x, 1.0f);
    EXPECT_EQ(texture.getMaxUV().y, 1.0f);
}

struct DataRecorder {
    int calls = 0;
    SharedPtr<std::vector<Color>> pixels;
    void onData(void* data) {
        ++calls;
        pixels = static_cast<TextureDataCallbackParameters*>(data)->pixels;
    }
};

} // namespace

TEST_F(TextureTest, PNGBecomesAPaddedPowerOfTwoTextureThatDrawsTheImage) {
    std::vector<uint8_t> image = patternRGBA(100, 60);
    writeImagePNG("/Tumbel/Textures/pattern.png", 100, 60, image);

    LoadRecorder recorder;
    SharedPtr<Texture2D> texture = load("/Tumbel/Textures/pattern.png", recorder);
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].first, "/Tumbel/Textures/pattern.png");
    EXPECT_EQ(recorder.answers[0].second, 1);
    ASSERT_TRUE(texture->hasGLTexture());
    EXPECT_TRUE(glIsTexture(texture->getTextureName()));
    EXPECT_EQ(texture->getWidth(), 128u);
    EXPECT_EQ(texture->getHeight(), 64u);
    EXPECT_FLOAT_EQ(texture->getMaxUV().x, 0.78125f);
    EXPECT_FLOAT_EQ(texture->getMaxUV().y, 0.9375f);
    EXPECT_EQ(texture->getContentSize().x, 100.0f);
    EXPECT_EQ(texture->getContentSize().y, 60.0f);
    EXPECT_EQ(texture->getTextureRect(), Rect(0, 0, 0.78125f, 0.9375f));
    EXPECT_EQ(texture->getMemoryInBytes(), 128u * 64u * 4u);

    SharedPtr<RenderTexture2D> target = createRenderTexture2D(128, 64, TIMC_RGBA8888);
    std::vector<uint8_t> shown = drawAndGrab(texture->getTextureName(), *target);
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            uint32_t expected = x < 100 && y < 60 ? pixelAt(image, 100, x, y) : rgba(0, 0, 0, 0);
            if (pixelAt(shown, 128, x, y) != expected && mismatches++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(TextureTest, WebPLoadsAtFullAndAtHalfScale) {
    std::vector<uint8_t> image = patternRGBA(200, 100);
    writeImageWebP("/Tumbel/Textures/wide.webp", 200, 100, image);
    LoadRecorder recorder;
    SharedPtr<Texture2D> texture = load("/Tumbel/Textures/wide.webp", recorder);
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].second, 1);
    EXPECT_EQ(texture->getSourceFormat(), Texture2D::SF_WEBP);
    EXPECT_EQ(texture->getWidth(), 256u);
    EXPECT_EQ(texture->getHeight(), 128u);
    EXPECT_EQ(texture->getContentSize().x, 200.0f);

    // Only the high-definition variant exists: the exact-name request retries it at
    // half scale, which the WebP decoder does while decoding.
    writeImageWebP("/Tumbel/Textures/half-HD.webp", 200, 100, image);
    LoadRecorder halfRecorder;
    SharedPtr<Texture2D> half = load("/Tumbel/Textures/half.webp", halfRecorder, FileManager::PP_ExactName);
    ASSERT_EQ(halfRecorder.answers.size(), 1u);
    EXPECT_EQ(halfRecorder.answers[0].second, 1);
    EXPECT_EQ(half->getContentSize().x, 100.0f);
    EXPECT_EQ(half->getContentSize().y, 50.0f);
    EXPECT_EQ(half->getWidth(), 128u);
    EXPECT_EQ(half->getHeight(), 64u);
}

TEST_F(TextureTest, UndecodableFilesShowTheErrorTextureAndAnswerFailure) {
    std::vector<uint8_t> image = patternRGBA(32, 32);
    writeImagePNG("/Tumbel/Textures/whole.png", 32, 32, image);
    writeImageWebP("/Tumbel/Textures/whole.webp", 32, 32, image);
    std::vector<uint8_t> png = readBytes("/Tumbel/Textures/whole.png");
    std::vector<uint8_t> webp = readBytes("/Tumbel/Textures/whole.webp");
    writeBytes("/Tumbel/Textures/cut.png",
               std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    writeBytes("/Tumbel/Textures/cut.webp",
               std::vector<uint8_t>(webp.begin(), webp.begin() + long(webp.size() / 2)));
    // A container whose header claims more pixels than the file holds.
    std::vector<uint8_t> block(64 * 64 * 4, 0x11);
    ASSERT_TRUE(saveVOST(block.data(), 64, 64, TIMC_RGBA8888, realPath("/Tumbel/Textures/lying.vostex")));
    std::vector<uint8_t> lying = readBytes("/Tumbel/Textures/lying.vostex");
    lying[6] = 200; // width 200 -> 256 x 64 pixels claimed
    writeBytes("/Tumbel/Textures/lying.vostex", lying);
    writeText("/Tumbel/Textures/text.png", "not an image at all");

    for (char const* name : {"/Tumbel/Textures/cut.png", "/Tumbel/Textures/cut.webp",
                             "/Tumbel/Textures/lying.vostex", "/Tumbel/Textures/text.png"}) {
        SCOPED_TRACE(name);
        LoadRecorder recorder;
        SharedPtr<Texture2D> texture = load(name, recorder);
        ASSERT_EQ(recorder.answers.size(), 1u);
        EXPECT_EQ(recorder.answers[0].first, name);
        EXPECT_EQ(recorder.answers[0].second, 3);
        expectErrorTexture(*texture);
    }
}

TEST_F(TextureTest, ImagePartsTheDecoderWouldMishandleAreRefusedBeforeDecoding) {
    // Found by fuzzing: a 255-byte file whose image-data chunk claims 2 GB had the decoder
    // reserve that much before it found the bytes missing; an empty first image-data chunk
    // had it copy nothing to a null buffer; a JPEG Huffman table of more than 256 codes had
    // it write past its tables.
    writeImagePNG("/Tumbel/Textures/claim.png", 8, 8, patternRGBA(8, 8));
    std::vector<uint8_t> const whole = readBytes("/Tumbel/Textures/claim.png");
    size_t const data = std::string(whole.begin(), whole.end()).find("IDAT") - 4;
    int width = 0;
    int height = 0;
    std::string reason;
    unsigned char* pixels =
        ImageDecoders::decodeImage(whole.data(), unsigned(whole.size()), width, height, reason);
    ASSERT_TRUE(pixels) << reason;
    ImageDecoders::freeImage(pixels);
    // An empty chunk: length 0 and its check sum, put before the real one.
    static uint8_t const kEmptyChunk[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    std::vector<uint8_t> empty(whole.begin(), whole.begin() + long(data));
    empty.insert(empty.end(), std::begin(kEmptyChunk), std::end(kEmptyChunk));
    empty.insert(empty.end(), whole.begin() + long(data), whole.end());
    struct Case {
        char const* name;
        uint32_t claim; // the image-data chunk's length, 0 to keep it
        std::vector<uint8_t> const* bytes;
        char const* reason;
    } const cases[] = {
        {"2 GB claimed", 0x77000015u, &whole, "a chunk runs past the end of the file (cut short or damaged)"},
        {"one byte too many", 0, &whole, "a chunk runs past the end of the file (cut short or damaged)"},
        {"an empty first chunk", 0, &empty, "an empty image-data chunk before the image data"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> png = *c.bytes;
        if (c.bytes == &whole) {
            uint32_t claim = c.claim;
            if (!claim) {
                uint32_t const real = uint32_t(png[data]) << 24 | uint32_t(png[data + 1]) << 16 |
                                      uint32_t(png[data + 2]) << 8 | png[data + 3];
                // Past the chunk, its check sum and the end chunk.
                claim = real + 12 + 1;
            }
            for (int i = 0; i < 4; ++i) {
                png[data + size_t(i)] = uint8_t(claim >> (24 - 8 * i));
            }
        }
        pixels = ImageDecoders::decodeImage(png.data(), unsigned(png.size()), width, height, reason);
        EXPECT_FALSE(pixels);
        EXPECT_EQ(reason, c.reason);
    }

    // A JPEG start and one Huffman table (the usual one of 12 codes), then its end: the
    // check lets it through and the decoder gives its own reason (no frame).
    std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xc4, 0x00, 0x1f, 0x00};
    for (uint8_t count : {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}) {
        jpeg.push_back(count);
    }
    for (uint8_t value = 0; value < 12; ++value) {
        jpeg.push_back(value);
    }
    jpeg.insert(jpeg.end(), {0xff, 0xd9});
    std::string const tooMany = "a Huffman table with more than 256 codes";
    pixels = ImageDecoders::decodeImage(jpeg.data(), unsigned(jpeg.size()), width, height, reason);
    EXPECT_FALSE(pixels);
    EXPECT_NE(reason, tooMany);
    // Counts of 255 codes of 15 and of 16 bits: refused by the check, by size and by decoding.
    jpeg[7 + 14] = 255;
    jpeg[7 + 15] = 255;
    pixels = ImageDecoders::decodeImage(jpeg.data(), unsigned(jpeg.size()), width, height, reason);
    EXPECT_FALSE(pixels);
    EXPECT_EQ(reason, tooMany);
    EXPECT_FALSE(ImageDecoders::imageInfo(jpeg.data(), unsigned(jpeg.size()), width, height));
    // Fill bytes before the start marker, which the decoder skips; the file cut inside the
    // table's counts (the decoder reads what is missing as 0).
    for (size_t const cut : {jpeg.size(), size_t(7 + 16)}) {
        std::vector<uint8_t> other(jpeg.begin(), jpeg.begin() + long(cut));
        other.insert(other.begin(), 3, uint8_t(0xff));
        pixels = ImageDecoders::decodeImage(other.data(), unsigned(other.size()), width, height, reason);
        EXPECT_FALSE(pixels);
        EXPECT_EQ(reason, tooMany) << cut;
    }

    // An 8 x 8 baseline image of one component whose scan names DC table 3, which no
    // table segment defines (the decoder would read its table from leftover memory).
    std::vector<uint8_t> scan = {0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00};
    scan.insert(scan.end(), 64, uint8_t(1));
    scan.insert(scan.end(), {0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
    // DC table 0: the usual one of 12 codes.
    scan.insert(scan.end(), {0xff, 0xc4, 0x00, 0x1f, 0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    for (uint8_t value = 0; value < 12; ++value) {
        scan.push_back(value);
    }
    scan.insert(scan.end(), {0xff, 0xc4, 0x00, 0x14, 0x10, 0x01});
    scan.insert(scan.end(), 15, uint8_t(0));
    scan.push_back(0x00); // AC table 0: one code, the end of the block
    scan.insert(scan.end(), {0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x30, 0x00, 0x3f, 0x00});
    scan.insert(scan.end(), {0x00, 0x00, 0x00, 0x00, 0xff, 0xd9});
    std::string const undefined = "a scan uses a Huffman table the file never defines";
    pixels = ImageDecoders::decodeImage(scan.data(), unsigned(scan.size()), width, height, reason);
    EXPECT_FALSE(pixels);
    EXPECT_EQ(reason, undefined);
    // Naming DC table 0, which it defines, the scan passes the check.
    scan[scan.size() - 10] = 0x00;
    reason.clear();
    pixels = ImageDecoders::decodeImage(scan.data(), unsigned(scan.size()), width, height, reason);
    EXPECT_NE(reason, undefined);
    ImageDecoders::freeImage(pixels);
}

TEST_F(TextureTest, MissingFileRetriesTheHighDefinitionNameOnceThenShowsTheErrorTexture) {
    LoadRecorder exact;
    SharedPtr<Texture2D> a = load("/Tumbel/Textures/absent.png", exact, FileManager::PP_ExactName);
    ASSERT_EQ(exact.answers.size(), 1u);
    EXPECT_EQ(exact.answers[0].first, "/Tumbel/Textures/absent-HD.png");
    EXPECT_EQ(exact.answers[0].second, 3);
    expectErrorTexture(*a);

    // The file manager has tried absent-HD.png itself, so the retry asks for -HD-HD.
    LoadRecorder tagged;
    SharedPtr<Texture2D> b = load("/Tumbel/Textures/absent.png", tagged);
    ASSERT_EQ(tagged.answers.size(), 1u);
    EXPECT_EQ(tagged.answers[0].first, "/Tumbel/Textures/absent-HD-HD.png");

    // Reloading or dropping a texture that shows the error texture leaves it intact.
    SharedPtr<Texture> error = TextureManager::getManager()->getErrorTexture();
    unsigned const errorName = error->getTextureName();
    a->reload(SharedPtr<Callback>());
    expectErrorTexture(*a);
    a.reset();
    b.reset();
    EXPECT_TRUE(glIsTexture(errorName));
    EXPECT_EQ(error->getTextureName(), errorName);
}

TEST_F(TextureTest, ContainerIsUploadedAsStoredAndSetsTheColourspace) {
    std::vector<uint8_t> image = patternRGBA(100, 60);
    TextureBuffer in;
    in.pixels = image.data();
    in.width = 100;
    in.height = 60;
    unsigned char* block = processImageBufferAndMakePOT(in, TextureSettings(6), PIBO_FORCE_NEW);
    ASSERT_TRUE(saveVOST(block, 100, 60, TIMC_RGBA8888, realPath("/Tumbel/Textures/raw.vostex")));
    delete[] block;

    LoadRecorder recorder;
    SharedPtr<Texture2D> texture = load("/Tumbel/Textures/raw.vostex", recorder);
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].second, 1);
    EXPECT_EQ(texture->getSourceFormat(), Texture2D::SF_CONTAINER);
    EXPECT_EQ(texture->getWidth(), 128u);
    EXPECT_FLOAT_EQ(texture->getMaxUV().y, 0.9375f);
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(128, 64, TIMC_RGBA8888);
    std::vector<uint8_t> shown = drawAndGrab(texture->getTextureName(), *target);
    EXPECT_EQ(pixelAt(shown, 128, 99, 59), pixelAt(image, 100, 99, 59));
    EXPECT_EQ(pixelAt(shown, 128, 100, 0), rgba(0, 0, 0, 0));

    std::vector<uint8_t> block565(4 * 4 * 2, 0xFF);
    ASSERT_TRUE(saveVOST(block565.data(), 4, 4, TIMC_RGB565, realPath("/Tumbel/Textures/white565.vostex")));
    LoadRecorder recorder565;
    SharedPtr<Texture2D> white = load("/Tumbel/Textures/white565.vostex", recorder565);
    EXPECT_EQ(recorder565.answers.at(0).second, 1);
    EXPECT_EQ(white->getSettings().mColorspace, TIMC_RGB565);
    EXPECT_TRUE(white->getSettings().mNeedsReload);
    EXPECT_EQ(white->getMemoryInBytes(), 4u * 4u * 2u);
}

TEST_F(TextureTest, GetDataKeepsThePaddedPixelsAndSetDataUploadsThem) {
    std::vector<uint8_t> image = patternRGBA(20, 10);
    writeImagePNG("/Tumbel/Textures/data.png", 20, 10, image);
    LoadRecorder recorder;
    SharedPtr<Texture2D> texture = load("/Tumbel/Textures/data.png", recorder);

    DataRecorder data;
    texture->getData(CreateMemberCallbackPtr(data, &DataRecorder::onData));
    ASSERT_EQ(data.calls, 1);
    ASSERT_TRUE(data.pixels);
    ASSERT_EQ(data.pixels->size(), size_t(32 * 16));
    Color c = (*data.pixels)[size_t(9 * 32 + 19)];
    EXPECT_EQ(rgba(c.r, c.g, c.b, c.a), pixelAt(image, 20, 19, 9));
    EXPECT_EQ((*data.pixels)[20].a, 0); // padding

    // Kept pixels answer at once; a region write reaches the GL texture.
    texture->getData(CreateMemberCallbackPtr(data, &DataRecorder::onData));
    EXPECT_EQ(data.calls, 2);
    SharedPtr<std::vector<Color>> red(new std::vector<Color>(4, Color::Red));
    texture->setData(red, 0, 0, 30, 14, 2, 2, 2);
    texture->setData(red, 0, 0, 31, 15, 2, 2, 2); // outside: refused
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(32, 16, TIMC_RGBA8888);
    std::vector<uint8_t> shown = drawAndGrab(texture->getTextureName(), *target);
    EXPECT_EQ(pixelAt(shown, 32, 31, 15), rgba(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(shown, 32, 29, 15), rgba(0, 0, 0, 0));

    // A texture whose file is gone answers with no pixels instead of never.
    SharedPtr<Texture2D> gone = createTexture2D("/Tumbel/Textures/never.png");
    DataRecorder none;
    gone->getData(CreateMemberCallbackPtr(none, &DataRecorder::onData));
    EXPECT_EQ(none.calls, 1);
    EXPECT_FALSE(none.pixels);
    EXPECT_EQ(gone->getFileName(), "/Tumbel/Textures/never.png");
}

TEST_F(TextureTest, ProgrammaticTexturesHoldTheirPixels) {
    SharedPtr<ProgrammaticTexture2D> solid =
        createProgrammaticSolidColorTexture2D("FILE_TEX", 8, 8, Color(67, 255, 169, 255), TIMC_RGBA8888);
    EXPECT_EQ(solid->getTextureType(), TT_PROGRAMMATIC);
    EXPECT_EQ(solid->getWidth(), 8u);
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(8, 8, TIMC_RGBA8888);
    EXPECT_EQ(pixelAt(drawAndGrab(solid->getTextureName(), *target), 8, 3, 5), rgba(67, 255, 169, 255));

    // A size mismatch is refused and leaves the pixels.
    solid->setData(SharedPtr<std::vector<Color>>(new std::vector<Color>(3, Color::Black)));
    EXPECT_EQ(pixelAt(drawAndGrab(solid->getTextureName(), *target), 8, 3, 5), rgba(67, 255, 169, 255));

    // A non-power-of-two programmatic texture keeps its size and pads on the GPU.
    SharedPtr<ProgrammaticTexture2D> odd =
        createProgrammaticSolidColorTexture2D("ODD", 5, 3, Color::Blue, TIMC_RGBA8888);
    EXPECT_EQ(odd->getWidth(), 5u);
    EXPECT_FLOAT_EQ(odd->getMaxUV().x, 5.0f / 8.0f);
    std::vector<uint8_t> shown = drawAndGrab(odd->getTextureName(), *target);
    EXPECT_EQ(pixelAt(shown, 8, 4, 2), rgba(0, 0, 255, 255));
    EXPECT_EQ(pixelAt(shown, 8, 5, 2), rgba(0, 0, 0, 0));
}

TEST_F(TextureTest, RenderTargetDrawsRestoresStateAndSurvivesALostContext) {
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(100, 50, TIMC_RGBA8888);
    EXPECT_EQ(target->getWidth(), 128u);
    EXPECT_EQ(target->getHeight(), 64u);
    EXPECT_EQ(target->getFileName(), "Render_To_Texture2D");
    EXPECT_EQ(target->getGLType(), GLenum(GL_UNSIGNED_BYTE));
    EXPECT_NE(target->getFramebuffer(), 0u);

    GraphicsGL::setViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    target->bind();
    EXPECT_EQ(GraphicsGL::getBoundFramebuffer(), int(target->getFramebuffer()));
    target->setViewport();
    int x, y, w, h;
    GraphicsGL::getViewport(x, y, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    target->unbind();
    EXPECT_EQ(GraphicsGL::getBoundFramebuffer(), 0);
    GraphicsGL::getViewport(x, y, w, h);
    EXPECT_EQ(w, GLTestContext::kWidth);

    unsigned gw = 0, gh = 0, type = 0;
    unsigned char* grab = target->createScreenGrab(&gw, &gh, &type);
    EXPECT_EQ(gw, 128u);
    EXPECT_EQ(type, unsigned(GL_UNSIGNED_BYTE));
    EXPECT_EQ(grab[(10 * 128 + 10) * 4 + 1], 255);
    delete[] grab;

    // Lost context: the GL objects are gone and the names forgotten; reload makes a
    // new, empty target of the same size that renders again.
    GLuint oldTexture = target->getTextureName();
    GLuint oldFramebuffer = target->getFramebuffer();
    glDeleteTextures(1, &oldTexture);
    glDeleteFramebuffersOES(1, &oldFramebuffer);
    target->invalidate();
    EXPECT_FALSE(target->hasGLTexture());
    EXPECT_EQ(target->getFramebuffer(), 0u);
    LoadRecorder recorder;
    target->reload(recorder.callback());
    EXPECT_EQ(recorder.answers.size(), 1u);
    ASSERT_TRUE(target->hasGLTexture());
    EXPECT_NE(target->getFramebuffer(), 0u);
    EXPECT_EQ(target->getWidth(), 128u);
    SharedPtr<ProgrammaticTexture2D> solid =
        createProgrammaticSolidColorTexture2D("SOLID", 128, 64, Color(10, 20, 30, 255), TIMC_RGBA8888);
    std::vector<uint8_t> shown = drawAndGrab(solid->getTextureName(), *target);
    EXPECT_EQ(pixelAt(shown, 128, 50, 20), rgba(10, 20, 30, 255));
}
