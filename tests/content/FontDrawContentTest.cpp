// The baked fonts as the game uses them: registered through the font manager from the
// built content folder, measured, and drawn by the sprite batch on the GL fixture.
#include "ContentGLTest.h"
#include "ContentTestHelpers.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vostrel;

// Registers baked font files with the font manager and checks glyphs, measurements, pages and
// rendered pixels on a GL context. The fixture prepares the content before a test body and empties
// the font manager after it. One test takes six fonts through load, measure, draw and pixel
// read-back, another loads a whole table of font families, and a third checks texture settings by
// name. The font manager is shared state, so the font tests also empty it between rounds before
// reusing the same registration names.
class BakedFontDrawing : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        if (setUpContent()) {
            FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
        }
    }
    // Runs even when a failed ASSERT leaves a test early, so fonts registered at that point do not
    // reach the next test.
    void TearDown() override { FontManager::getInstancePtr()->removeAllFonts(); }
};

TEST_F(BakedFontDrawing, EveryFontLoadsMeasuresAndDrawsItsLanguage) {
    struct Case {
        const char* file;
        const char* text; // drawn in the font; every character must be a glyph of its own
    };
    const Case cases[] = {
        {"/Tumbel/Fonts/Headline.fnt", "Tumbel: 1234 \xC3\xA9t\xC3\xA9 \xE2\x80\x9Cno\xC3\xABl\xE2\x80\x9D?"},
        {"/Tumbel/Fonts/Headline-outline.fnt", "Level 2-5 \xE2\x80\x94 Gr\xC3\xBC\xC3\x9F"
                                               "e!"},
        {"/Tumbel/Fonts/Headline-outline-huge.fnt", "12 340"},
        {"/Tumbel/Fonts/russian.fnt",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD1\x91\xD0\xB6! 42"},
        {"/Tumbel/Fonts/russian-outline.fnt", "\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C 3"},
        {"/Tumbel/Fonts/russian-outline-huge.fnt", "\xD0\xA1\xD0\xA7\xD0\x81\xD0\xA2 99"},
    };

    // Screen size, viewport and the read-back below all use 1280 by 720, so one text unit is
    // treated as one pixel.
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    GraphicsGL::setViewport(0, 0, 1280, 720);
    glClearColor(0.1f, 0.2f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch::setDefaultProjectionMatrix();
    glTranslatef(0.0f, 0.0f, -0.5f);
    // These factors are for premultiplied alpha: the source colour is added as it is, not
    // multiplied by its alpha again.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    float y = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FontManager::getInstancePtr()->addFont("normal", c.file);
        BitmapFont* font = FontManager::getInstancePtr()->getFont("normal");
        ASSERT_NE(nullptr, font);
        ASSERT_TRUE(font->isLoaded());
        EXPECT_EQ(font->getNumTextureFilenames(), font->getNumPages());
        for (size_t p = 0; p < font->getNumPages(); ++p) {
            // GL never hands out 0 as a texture name, so 0 here means the page has no texture.
            EXPECT_NE(0u, font->getPageTextureName(int(p)));
        }

        std::vector<uint32_t> codes;
        // Glyphs are looked up by code point, not by byte: the two bytes C3 A9 become the single
        // code U+00E9. Spaces are decoded too, so the font needs a glyph for them.
        ASSERT_TRUE(ContentTest::decodeUTF8(c.text, codes));
        for (uint32_t code : codes) {
            EXPECT_NE(nullptr, font->findGlyph(code)) << "U+" << std::hex << code;
        }
        const float scale = 0.5f;
        const Vector2 size = font->measureString(c.text, scale);
        // A loose lower bound of 2.5 pixels per character: the six characters of "12 340" must
        // measure wider than 15.
        EXPECT_GT(size.x, 10.0f * scale * float(codes.size()) * 0.5f);
        EXPECT_FLOAT_EQ(font->getLineHeight() * scale, size.y);

        // Drawn: ink inside the measured box and none far outside it.
        const Vector2 origin(20.0f, y);
        SpriteBatch batch;
        batch.start();
        batch.drawString(font, c.text, origin, 0.0f, scale, Color::White, SpriteBatch::JUSTIFY_LEFT);
        batch.flush();
        // A full-width strip from 4 pixels above the text to about 4 below, so stray ink to the
        // left or right is caught as well. With y at 10 it starts at row 6.
        const int x0 = 0, w = 1280, y0 = int(y) - 4, h = int(size.y) + 8;
        // glReadPixels counts rows from the bottom, while the text's y grows downwards, hence the
        // subtraction from 720.
        const std::vector<uint8_t> px = gl->readPixels(x0, 720 - (y0 + h), w, h);
        int inside = 0, outside = 0;
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                // Flips the row back to top-down and tests the red byte of the RGBA pixel. The
                // clear colour's red is about 26 and white text reaches 255, so 200 also drops
                // faint glyph edges.
                if (px[(size_t(h - 1 - row) * size_t(w) + size_t(col)) * 4] < 200) {
                    continue; // background or outline
                }
                const float sx = float(x0 + col), sy = float(y0 + row);
                const bool in = sx >= origin.x - 2 && sx <= origin.x + size.x + 2 && sy >= origin.y - 2 &&
                                sy <= origin.y + size.y + 2;
                (in ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 50);
        EXPECT_EQ(0, outside);
        // Nothing is cleared between cases. The gap of 12 less the strip's 4 keeps the previous
        // line's box out of the next strip.
        y += size.y + 12.0f;
        FontManager::getInstancePtr()->removeAllFonts();
    }
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/content-fonts.png");
}

TEST_F(BakedFontDrawing, TextureSettingsApplyToTheirTextures) {
    TextureManager* textures = TextureManager::getManager();
    textures->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
    for (const char* name : {"/Tumbel/Textures/water_cloud.webp", "/Tumbel/Textures/water_alpha.webp",
                             "/Tumbel/Fonts/Headline_0.png", "/Tumbel/Fonts/russian_0.png"}) {
        EXPECT_TRUE(textures->getTextureSettings(name).mAlwaysInMemory) << name;
    }
    // The counter-example: without it, a flag that was set for all names would pass.
    EXPECT_FALSE(textures->getTextureSettings("/Tumbel/Textures/loading_logo.png").mAlwaysInMemory);
}

// File names are relative to the fonts folder, and their order matters: the test pairs them by
// index with the registration names.
struct Family {
    const char* normal;
    const char* outlined;
    const char* huge;
    const char* face;
};

// The three files of each language's fonts and the face name written into them.
const Family kFamilies[] = {
    {"japanese.fnt", "japanese-outline.fnt", "japanese-outline-huge.fnt", "GothicJP"},
    {"KoreanFont.fnt", "KoreanFont-outline.fnt", "KoreanFont-outline-huge.fnt", "KoreanFont"},
    {"ChineseSimple-26.fnt", "ChineseSimple-26-outline.fnt", "ChineseSimple-50-outline.fnt", "RoundSC"},
    {"ChineseTrad-26.fnt", "ChineseTrad-26-outline.fnt", "ChineseTrad-50-outline.fnt", "RoundTC"},
    {"russian.fnt", "russian-outline.fnt", "russian-outline-huge.fnt", "BlockRU"},
    {"Headline.fnt", "Headline-outline.fnt", "Headline-outline-huge.fnt", "Headline"},
};

// All eighteen load through the font manager, with their face names and their pages on
// the GL context; the text fonts are tall enough that no picture glyph of the game has
// to be scaled down into their line.
TEST_F(BakedFontDrawing, EveryFamilyLoadsThroughTheFontManager) {
    FontManager* fonts = FontManager::getInstancePtr();
    int loaded = 0;
    for (const Family& family : kFamilies) {
        const char* files[] = {family.normal, family.outlined, family.huge};
        const char* names[] = {"normal", "outlined", "outlined-huge-numbers"};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(files[i]);
            fonts->addFont(names[i], std::string("/Tumbel/Fonts/") + files[i]);
            BitmapFont* font = fonts->getFont(names[i]);
            ASSERT_NE(nullptr, font);
            ASSERT_TRUE(font->isLoaded());
            EXPECT_EQ(family.face, font->getName());
            // With no pages the loop below would check nothing and still pass.
            ASSERT_GT(font->getNumPages(), 0u);
            for (size_t p = 0; p < font->getNumPages(); ++p) {
                EXPECT_NE(0u, font->getPageTextureName(int(p))) << "page " << p;
            }
            for (unsigned code : {unsigned('?'), unsigned('0'), unsigned('9'), unsigned('O')}) {
                EXPECT_NE(nullptr, font->findGlyph(code)) << code;
            }
            // Index 2 is the huge font, which is exempt from the line height minimum.
            if (i < 2) {
                EXPECT_GE(font->getLineHeight(), 42.0f);
            }
            ++loaded;
        }
        fonts->removeAllFonts();
    }
    // Six families of three files. A failed ASSERT returns earlier, so this guards the table's
    // size and must change when a family is added.
    EXPECT_EQ(18, loaded);
}

} // namespace
