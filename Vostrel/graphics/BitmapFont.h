// A font of glyph images on one or more page textures, described by an XML font
// file (root "font"). It measures UTF-8 text, wraps it to a width and fits it into
// a box by shrinking the scale; the sprite batch draws it. Main thread only.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/GraphicsGL.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _xmlNode;

namespace Vostrel {

class Texture;

// The font's own vertex record: 20 bytes, tightly packed.
struct PositionTextureColorVert2D {
    Vector2 position;
    Vector2 texCoord;
    Color color;
};
static_assert(sizeof(PositionTextureColorVert2D) == 20, "the font's own arrays use a stride of 20 bytes");

class BitmapFont {
public:
    struct GlyphInfo {
        unsigned id = 0;  // character code
        Rect textureRect; // fractions of the page texture
        float width = 0.0f, height = 0.0f;
        float xOffset = 0.0f, yOffset = 0.0f;
        float xAdvance = 0.0f;
        int page = 0;
    };

    struct FontLoadedCallbackParameters {
        static int const kLoaded = 1;
        static int const kFailed = 3;
        int result = kFailed;
        BitmapFont* font = nullptr;
    };

    // The font's own drawing: 0 centre, 1 right, other values left.
    typedef int Justification;
    enum : int {
        JUSTIFY_CENTER = 0,
        JUSTIFY_RIGHT = 1,
        JUSTIFY_LEFT = 2,
    };

    // Wrap modes: at words (the default) or, for any other value, at characters.
    static int const WRAP_WORDS = 1;
    static int const WRAP_CHARACTERS = 2;

    // Height tolerance of the box fitting, in font units.
    static const float SCALING_EPSILON;
    // Scratch of the font's own drawing.
    static PositionTextureColorVert2D mVerts[4];

    BitmapFont();
    ~BitmapFont();
    BitmapFont(BitmapFont const&) = delete;
    BitmapFont& operator=(BitmapFont const&) = delete;

    // Reads the font file through the file manager; the callback gets
    // FontLoadedCallbackParameters (1 loaded, 3 missing or unreadable file).
    void load(std::string const& file, SharedPtr<Callback> loaded);
    // The parse step of the loader, for a file already in memory: true when the
    // document is a usable font. Replaces whatever the font held.
    bool _loadFromBuffer(char const* buffer, unsigned length);
    // The parts of the font file: the first "common" element (page size in scaleW x
    // scaleH, draw scale, pages, line height, base), the first "chars" and a "kernings".
    void _readCommon(_xmlNode* common, float& scaleW, float& scaleH);
    void _readChars(_xmlNode* chars, float scaleW, float scaleH);
    void _readKernings(_xmlNode* kernings);

    std::string const& getName() const { return mName; }
    // The page file name, or "" when the index is out of range.
    std::string getTextureFilename(int index) const;
    size_t getNumTextureFilenames() const { return mPageFileNames.size(); }

    // Decodes the character whose lead byte is at index, leaves index on its last
    // byte and returns its glyph: '?' for a character the font lacks, the code-0
    // glyph at the end of the text.
    GlyphInfo const& getGlyph(unsigned int& index, std::string const& text) const;
    // The glyph of a code, or null.
    GlyphInfo const* findGlyph(unsigned code) const;
    float getKerning(unsigned first, unsigned second) const;

    // Line breaks give (0, line height) unscaled; a glyph (advance, line height) x scale.
    Vector2 measureCharacter(unsigned int code, float scale) const;
    // Widest line by lines x line height, scaled. Allocates nothing.
    Vector2 measureString(std::string const& text, float scale) const;
    Vector2 _measure(char const* text, size_t length, float scale) const;

    // Wraps at words (or characters, by wrap mode) to width; the counting form adds
    // the number of line breaks of the result to lines.
    std::string wrapString(std::string const& text, float scale, float width) const;
    std::string wrapString(int& lines, std::string const& text, float scale, float width) const;
    // Fits the text into box, shrinking from maxScale by bisection; scale receives the scale used.
    std::string wrapStringInSize(float& scale, std::string const& text, float maxScale,
                                 Vector2 const& box) const;
    std::string wrapStringInSize(int& unused, float& scale, std::string const& text, float maxScale,
                                 Vector2 const& box) const;

    // Adds an image glyph cut from texture (pixel rectangle), shrunk to the line
    // height when taller; replaces any glyph of that code.
    void addGlyphKey(unsigned code, Rect const& pixelRect, Vector2 const& size, Vector2 const& offset,
                     float xAdvance, SharedPtr<Texture> const& texture);
    // The same, the code taken from the first character of a UTF-8 string.
    void addGlyph(std::string const& character, Rect const& pixelRect, Vector2 const& size,
                  Vector2 const& offset, float xAdvance, SharedPtr<Texture> const& texture);

    // The font's own drawing (angle in degrees), one strip per page.
    void drawString(char const* text, Vector2 const& position, float angleDegrees, float scale,
                    Color const& color, Justification justification);
    void drawStringWrap(char const* text, Vector2 const& position, float angleDegrees, float scale,
                        float width, Color const& color, Justification justification);
    void drawStringWrapScale(char const* text, Vector2 const& position, float angleDegrees, float maxScale,
                             Vector2 const& box, Color const& color, Justification justification);

    float getLineHeight() const { return mLineHeight; }
    float getBase() const { return mBase; }
    float getDrawScale() const { return mDrawScale; }
    int getWrapMode() const { return mWrapMode; }
    void setWrapMode(int mode) { mWrapMode = mode; }
    VertexColorBlendMode getBlendMode() const { return VCBM_MODULATE; }
    // True when the font has glyphs to draw (its file was read and parsed and its pages are usable).
    bool isLoaded() const { return mLoaded; }
    size_t getNumGlyphs() const { return mGlyphs.size(); }

    size_t getNumPages() const { return mPageTextures.size(); }
    SharedPtr<Texture> getPageTexture(int page) const;
    // The GL name of a page texture; 0 for a page the font does not have.
    unsigned getPageTextureName(int page) const;
    // Called by the font manager for each page, in file order.
    void _addPageTexture(SharedPtr<Texture> const& texture);

    // True the first time it is asked: drawing code logs an unusable font once.
    bool _firstUnusableReport() {
        bool first = !mReportedUnusable;
        mReportedUnusable = true;
        return first;
    }

private:
    void _fileLoaded(void* data);
    void _clear();
    // Decodes the character at i (lead byte) of text[0, length) and moves i past it.
    static unsigned _decode(char const* text, size_t length, size_t& i);
    std::string _wrapWords(int& lines, std::string const& text, float scale, float width) const;
    std::string _wrapCharacters(int& lines, std::string const& text, float scale, float width) const;
    std::string _recursiveBinaryMeasure(std::string const& text, float upper, float lower, Vector2 const& box,
                                        float& scale) const;
    std::string _wrapPlain(std::string const& text, float scale, float width) const;
    void _drawText(std::string const& text, Vector2 const& position, float angleDegrees, float scale,
                   Color const& color, Justification justification);

    static uint64_t _kerningKey(unsigned first, unsigned second) { return (uint64_t(first) << 32) | second; }

    std::string mName;
    std::vector<std::vector<PositionTextureColorVert2D>> mPageVertexBuffers;
    std::map<unsigned, GlyphInfo> mGlyphs;
    // Kerning amount x draw scale by pair of glyph codes (first << 32 | second).
    std::map<uint64_t, float> mKerning;
    std::vector<std::string> mPageFileNames;
    std::vector<SharedPtr<Texture>> mPageTextures;
    float mDrawScale;
    float mLineHeight;
    float mBase;
    int mWrapMode;
    bool mLoaded;
    bool mReportedUnusable;
    SharedPtr<Callback> mLoadCallback;
    // Glyphs of the codes below 128, for lookups without a map search.
    GlyphInfo const* mAscii[128];
    GlyphInfo mEmptyGlyph;

    void _rebuildAsciiTable();
};

} // namespace Vostrel
