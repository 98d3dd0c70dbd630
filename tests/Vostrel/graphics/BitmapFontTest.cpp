/*
 * Checks bitmap fonts at two levels. The first group parses the fixture font straight from memory
 * and tests glyph lookup, measuring and wrapping with numbers that follow from its advances. The
 * second group runs on a GL context and loads fonts through FontManager, so page textures, failed
 * loads, added image glyphs and drawn pixels can be checked. FontManager is shared between tests,
 * so its fonts are removed after each one.
 */
#include "Vostrel/graphics/BitmapFont.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"
#include "tests/Vostrel/graphics/TestFont.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Vostrel;

namespace {

// Without the environment variable the path is relative, so the tests must then be started from
// the folder that contains tests/fixtures.
std::string fontFixture(std::string const& name) {
    char const* dir = std::getenv("TUMBEL_FIXTURES");
    return std::string(dir ? dir : "tests/fixtures") + "/fonts/Tumbel/Fonts/" + name;
}

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test font: DejaVu Sans at 20 px, line height 23; advances: space 6, '-' 7,
// '?' 11, 'A' 14, 'V' 14 (kerning A,V -2), 'a' 12, 'b' 13.
class BitmapFontText : public ::testing::Test {
protected:
    void SetUp() override {
        std::string file = readAll(fontFixture("test.fnt"));
        // Checked before parsing, so a missing fixture is reported as such and not as a broken
        // font.
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(font._loadFromBuffer(file.data(), unsigned(file.size())));
    }
    BitmapFont font;
};

} // namespace

TEST_F(BitmapFontText, ReadsTheFontFile) {
    EXPECT_EQ(font.getName(), "Test Sans");
    EXPECT_FLOAT_EQ(font.getLineHeight(), 23.0f);
    EXPECT_FLOAT_EQ(font.getBase(), 19.0f);
    EXPECT_EQ(font.getTextureFilename(0), "test.png");
    // The font has one page; an index past it answers with an empty name.
    EXPECT_EQ(font.getTextureFilename(1), "");
    BitmapFont::GlyphInfo const* a = font.findGlyph('A');
    ASSERT_NE(a, nullptr);
    // Texture rectangles are fractions of the 256 by 128 page: x is 93 pixels of 256, the height
    // 15 of 128. Offsets and advances stay in pixels.
    EXPECT_FLOAT_EQ(a->textureRect.mPosition.x, 93.0f / 256.0f);
    EXPECT_FLOAT_EQ(a->textureRect.mSize.y, 15.0f / 128.0f);
    EXPECT_FLOAT_EQ(a->yOffset, 4.0f);
    EXPECT_FLOAT_EQ(font.getKerning('A', 'V'), -2.0f);
    // The terminator and the line breaks have glyphs of their own with no advance, so looking them
    // up succeeds and adds no width.
    for (unsigned code : {0u, 10u, 13u, 0x2028u}) {
        ASSERT_NE(font.findGlyph(code), nullptr);
        EXPECT_FLOAT_EQ(font.findGlyph(code)->xAdvance, 0.0f);
    }
}

TEST_F(BitmapFontText, DecodesUTF8AndFallsBackToTheQuestionMark) {
    // Byte positions: U+00E9 at 0 and 1, 'x' at 2, the euro sign at 3 to 5. The text ends at 6.
    std::string const text = "\xC3\xA9x\xE2\x82\xAC";
    unsigned i = 0;
    EXPECT_EQ(font.getGlyph(i, text).id, 0xE9u);
    // A loop over the text can then use a plain ++i to reach the next character, whatever the
    // length of this one.
    EXPECT_EQ(i, 1u) << "left on the last byte of the character";
    i = 2;
    EXPECT_EQ(font.getGlyph(i, text).id, unsigned('x'));
    i = 3;
    EXPECT_EQ(font.getGlyph(i, text).id, unsigned('?')) << "the euro sign has no glyph";
    EXPECT_EQ(i, 5u);
    i = 6;
    // At the end of the text the glyph with id 0 is returned, not the question mark.
    EXPECT_EQ(font.getGlyph(i, text).id, 0u);
    // A character cut short by the end of the text is still one character.
    std::string const cut = "a\xE2\x82";
    i = 1;
    font.getGlyph(i, cut);
    // The index stops on the last byte present and never passes the end, so the caller's ++i lands
    // exactly on the size.
    EXPECT_EQ(i, 2u);
}

TEST_F(BitmapFontText, MeasuresLinesAndAdvances) {
    struct Case {
        char const* text;
        float scale;
        float width, height;
    };
    // The width is that of the widest line and the height is lines times 23, both times the scale.
    // "AV" is 14 + 14 - 2 = 26. "a\r\nbb" has the lines "a", "" and "bb", so 2 * 13 = 26 wide and
    // 3 * 23 = 69 high. Two literals are split before 'b' because a hex escape would otherwise
    // swallow it as another digit.
    Case const cases[] = {
        {"", 1, 0, 0},
        {"A", 1, 14, 23},
        {"AV", 1, 26, 23},      // kerning
        {"a\r\nbb", 1, 26, 69}, // "\r\n" ends two lines
        {"a\xE2\x80\xA8"
         "b",
         1, 13, 46}, // U+2028
        {"a\x01"
         "b",
         1, 25, 23}, // a character without a glyph adds nothing
        {"ab", 2, 50, 46},
        {"a\xE2\x82", 1, 12, 23}, // truncated sequence
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Vector2 m = font.measureString(c.text, c.scale);
        EXPECT_FLOAT_EQ(m.x, c.width);
        EXPECT_FLOAT_EQ(m.y, c.height);
    }
    EXPECT_EQ(font.measureCharacter('\n', 2.0f), Vector2(0, 23)) << "line breaks are not scaled";
    EXPECT_EQ(font.measureCharacter('a', 2.0f), Vector2(24, 46));
    // A code without a glyph measures nothing at all, not even the line height.
    EXPECT_EQ(font.measureCharacter(0x1234, 1.0f), Vector2(0, 0));
}

TEST_F(BitmapFontText, WrapsAtWordsAndAtCharacters) {
    struct Case {
        // 1 breaks between words, 2 between characters.
        int wrapMode;
        char const* text;
        float width;
        char const* wrapped;
        int lines; // starting from 1
    };
    // With "aaa bbb" at width 50, "aaa" takes 36 and the space 6, so the 39 of "bbb" no longer
    // fit. Mode 2 at width 30 takes two letters per line, as 24 fits and 36 does not. In the
    // "\r\n" row each 12-wide letter gets a line of its own at width 20, and both break characters
    // come out as '\n'. The line count equals one plus the '\n' in the result, so a trailing break
    // counts an empty last line.
    Case const cases[] = {
        {1, "ab ab\ncd", 1000, "ab ab\ncd", 2},  // fits: unchanged, its breaks counted
        {1, "aaa bbb", 50, "aaa \nbbb ", 2},     // a space after the last word
        {1, "aaaaa", 30, "\naaaaa ", 2},         // a first word too wide is moved down
        {1, "aa\nbb aa", 40, "aa\nbb \naa ", 3}, // pieces ending in their line breaks
        {1, "a\nb\n", 1000, "a\nb\n", 3},        {2, "aaaa", 30, "aa\naa", 2},
        {2, "aa\r\naa", 20, "a\na\n\na\na", 5}, // every '\r' is a break of its own
        {2, "aa\nb", 1000, "aa\nb", 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.wrapMode << " '" << c.text << "'");
        font.setWrapMode(c.wrapMode);
        int lines = 1;
        EXPECT_EQ(font.wrapString(lines, c.text, 1.0f, c.width), c.wrapped);
        EXPECT_EQ(lines, c.lines);
        // The overload without a line count must wrap identically.
        EXPECT_EQ(font.wrapString(c.text, 1.0f, c.width), c.wrapped);
    }
}

TEST_F(BitmapFontText, FitsTextIntoABox) {
    float scale = 0.0f;
    // Fits as it is: returned unchanged, at the largest scale.
    EXPECT_EQ(font.wrapStringInSize(scale, "A - B", 1.0f, Vector2(500, 100)), "A - B");
    EXPECT_FLOAT_EQ(scale, 1.0f);

    // A hyphenated word may break after its hyphen, which stays at the line end.
    EXPECT_EQ(font.wrapStringInSize(scale, "aaaa-bbbb", 1.0f, Vector2(70, 50)), "aaaa-\nbbbb ");
    // No shrinking is needed: "aaaa-" is 4 * 12 + 7 = 55 wide, within 70, and two lines are 46
    // high, within 50.
    EXPECT_FLOAT_EQ(scale, 1.0f);

    // Too tall at the largest scale: bisection down to a height within the tolerance.
    std::string const text = "aaa bbb aaa bbb aaa bbb aaa bbb aaa bbb aaa bbb";
    // At scale 3 "aaa bbb" is 243 wide, so each of the 12 words takes its own line and the text is
    // 12 * 69 = 828 high, far above 80.
    Vector2 const box(200, 80);
    int unused = 7;
    std::string fitted = font.wrapStringInSize(unused, scale, text, 3.0f, box);
    // This overload's leading int must come back untouched.
    EXPECT_EQ(unused, 7);
    EXPECT_LT(scale, 3.0f);
    int lines = 1 + int(std::count(fitted.begin(), fitted.end(), '\n'));
    // The difference is taken without its sign, so the result may be slightly taller than the box
    // as well as slightly shorter.
    EXPECT_LT(std::fabs(float(lines) * 23.0f * scale - box.y), BitmapFont::SCALING_EPSILON);
    int check = 1;
    // The returned text and scale belong together: wrapping again at that scale gives the same
    // breaks.
    EXPECT_EQ(font.wrapString(check, text, scale, box.x), fitted);
}

TEST_F(BitmapFontText, MeasuringDoesNotAllocate) {
    // The glyph and kerning lookups work on integer keys; a long text measured many
    // times must not touch the heap.
    std::string const text(4000, 'a');
    // Read after the 4000-character string is built, because that string itself needs the heap.
    long before = TestSupport::allocationCount();
    float total = 0.0f;
    for (int i = 0; i < 10; ++i) {
        total += font.measureString(text, 1.0f).x + font.measureString("AVAV\xC3\xA9", 1.0f).x;
    }
    EXPECT_EQ(TestSupport::allocationCount(), before);
    // Shows that the loop really measured something, so an unchanged count means more than that
    // nothing ran.
    EXPECT_GT(total, 0.0f);
}

// ---- Loading through the file and texture managers -----------------------------------------

class BitmapFontLoading : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestFont::addFixtureFolder();
    }
    // A font left registered would be visible to the next test, and one of them expects "outlined"
    // to be absent.
    void TearDown() override { FontManager::getInstancePtr()->removeAllFonts(); }

    static void onLoaded(void* data) {
        sResult = static_cast<BitmapFont::FontLoadedCallbackParameters*>(data)->result;
    }
    // Static because the callback has no fixture object to write to.
    static int sResult;
};
int BitmapFontLoading::sResult = 0;

TEST_F(BitmapFontLoading, RegistersFontsWithTheirPages) {
    FontManager* fm = FontManager::getInstancePtr();
    fm->addFont("normal", "/Tumbel/Fonts/test.fnt");
    BitmapFont* font = fm->getFont("normal");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isLoaded());
    ASSERT_EQ(font->getNumPages(), 1u);
    EXPECT_NE(font->getPageTextureName(0), 0u);
    // Both 0 and kNoTexture would mean that the page has no usable texture.
    EXPECT_NE(font->getPageTextureName(0), unsigned(Texture::kNoTexture));
    EXPECT_EQ(font->getPageTexture(0)->getTextureSize(), Vector2(256, 128));
    EXPECT_EQ(fm->getFont("outlined"), nullptr);

    fm->removeAllFonts();
    EXPECT_EQ(fm->getFont("normal"), nullptr);
}

TEST_F(BitmapFontLoading, BrokenFontFilesAnswerAsFailedLoads) {
    struct Case {
        char const* file;
        // 1 when the font file was read, even if its page is unusable; 3 when the font file itself
        // failed.
        int result; // of BitmapFont::load
    };
    Case const cases[] = {
        {"/Tumbel/Fonts/no-such-font.fnt", 3},
        {"/Tumbel/Fonts/broken.fnt", 3},
        {"/Tumbel/Fonts/wrongroot.fnt", 3},
        {"/Tumbel/Fonts/missingpage.fnt", 1}, // the file itself is fine
        {"/Tumbel/Fonts/garbagepage.fnt", 1},
        {"/Tumbel/Fonts/escaping.fnt", 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        BitmapFont direct;
        // 0 is not among the expected results, so a callback that never ran is noticed. The result
        // is checked right after load, which therefore has to answer before it returns.
        sResult = 0;
        direct.load(c.file, CreateCallbackPtr(&BitmapFontLoading::onLoaded));
        EXPECT_EQ(sResult, c.result);

        // Through the manager the font stays registered: a broken file cannot draw, a font
        // whose page cannot be used draws that page as the error texture.
        FontManager::getInstancePtr()->addFont("outlined", c.file);
        // The same name is registered again for each file, so addFont has to replace the previous
        // font. Otherwise the first readable file would still appear as not loaded.
        BitmapFont* font = FontManager::getInstancePtr()->getFont("outlined");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->isLoaded(), c.result == 1);
        if (c.result == 1) {
            ASSERT_EQ(font->getNumPages(), 1u);
            EXPECT_EQ(font->getPageTexture(0), TextureManager::getManager()->getErrorTexture());
        }
    }
}

TEST_F(BitmapFontLoading, ImageGlyphsShrinkToTheLineHeight) {
    FontManager::getInstancePtr()->addFont("normal", "/Tumbel/Fonts/test.fnt");
    BitmapFont* font = FontManager::getInstancePtr()->getFont("normal");
    ASSERT_TRUE(font && font->isLoaded());
    SharedPtr<Texture> icons(
        createProgrammaticSolidColorTexture2D("icons", 64, 64, Color::White, TIMC_RGBA8888));
    // 46 pixels is twice the line height of 23, so width, height and advance are halved: 32 to 16,
    // 46 to 23, 40 to 20. The offset is kept as given.
    font->addGlyphKey(0xE000, Rect(0, 0, 32, 46), Vector2(32, 46), Vector2(1, 2), 40.0f, icons);
    // The three bytes are U+2605. At 16 pixels the image is lower than the line and keeps its size
    // and its advance of 18.
    font->addGlyph("\xE2\x98\x85", Rect(32, 0, 16, 16), Vector2(16, 16), Vector2(0, 0), 18.0f, icons);

    BitmapFont::GlyphInfo const* big = font->findGlyph(0xE000);
    ASSERT_NE(big, nullptr);
    EXPECT_FLOAT_EQ(big->height, 23.0f);
    EXPECT_FLOAT_EQ(big->width, 16.0f);
    EXPECT_FLOAT_EQ(big->xAdvance, 20.0f);
    EXPECT_EQ(big->yOffset, 2.0f);
    // The texture part is not scaled: it still covers 32 by 46 pixels of the 64 by 64 image.
    EXPECT_EQ(big->textureRect, Rect(0, 0, 0.5f, 46.0f / 64.0f));
    EXPECT_EQ(big->page, 1) << "after the font's own page";
    BitmapFont::GlyphInfo const* star = font->findGlyph(0x2605);
    ASSERT_NE(star, nullptr);
    EXPECT_FLOAT_EQ(star->xAdvance, 18.0f);
    EXPECT_EQ(star->page, 1) << "the same texture shares its page";
    EXPECT_EQ(font->getNumPages(), 2u);
}

TEST_F(BitmapFontLoading, DrawsByItselfOneStripPerPage) {
    BitmapFont* font = TestFont::normal();
    ASSERT_TRUE(font && font->isLoaded());
    GraphicsTest::setUpScreen2D(GL_ONE);
    // Centred on x = 400: "HH" is 60 wide at scale 2, so the pen runs from 370 to 430.
    font->drawString("HH", Vector2(400, 200), 0.0f, 2.0f, Color::White, BitmapFont::JUSTIFY_CENTER);
    // GL counts rows from the bottom, so the top-down range 180..259 begins at row 720 - 260 =
    // 460.
    auto px = gl->readPixels(300, 720 - 260, 200, 80); // screen x 300..499, y 180..259
    // Both start values lie outside the window that is read, so a blank picture fails the limits
    // below.
    int left = 500, right = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Four bytes per pixel, of which the red one is tested; above 128 leaves out faint
            // edge pixels.
            if (px[(size_t(y) * 200 + size_t(x)) * 4] > 128) {
                left = std::min(left, 300 + x);
                right = std::max(right, 300 + x);
            }
        }
    }
    // The strokes may begin up to 5 pixels inside the pen's range, as a glyph can have blank
    // margins.
    EXPECT_GE(left, 370);
    EXPECT_LE(left, 375);
    EXPECT_GE(right, 425);
    EXPECT_LE(right, 430);
}
