/*
 * Loads a bitmap font from an XML description, then measures, wraps and draws UTF-8 text with it.
 * Loading stores glyph metrics and kerning already multiplied by the font's draw scale, and
 * texture rectangles as fractions of the page size. Measuring and drawing look up the same tables
 * and add up advances alike. Fitting text to a box wraps it at trial scales until its height comes
 * close to the box. Drawing gathers quads in one buffer per page and submits them with the texture
 * of the same index. Changes to the glyph map must be followed by _rebuildAsciiTable, which caches
 * pointers into it.
 */
#include "Vostrel/graphics/BitmapFont.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/UTF8Helper.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Texture.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vostrel {

namespace {

char const* const kTag = "Vostrel";
// More pages than any real font has; a larger count in a file is treated as damage.
constexpr int kMaxPages = 256;

// Checked before the detailed messages in the loops, so that their arguments are not prepared for
// nothing.
inline bool logWanted(Logger::Severity severity) {
    return severity >= Logger::mMinimalSeverityToLog;
}

// Appends a word of width w and its space, first starting a new line when the word does not
// fit in what is left of the current one. True when it started a line.
bool placeWord(std::string& out, std::string const& word, float w, float width, float spaceWidth,
               float& remaining) {
    // With a width of 100 and a space of 5, a word of 30 leaves 65. A following word of 70 does
    // not fit, starts a line and leaves 25. The space may push the remainder below 0, which makes
    // the next word wrap. A word wider than the line is not split.
    bool wrapped = w > remaining;
    if (wrapped) {
        out += '\n';
        remaining = width - (w + spaceWidth);
    } else {
        remaining -= w + spaceWidth;
    }
    out += word;
    out += ' ';
    return wrapped;
}

// Line feed, carriage return and the Unicode line separator.
inline bool isLineBreak(unsigned code) {
    return code == 10 || code == 13 || code == 0x2028;
}

bool isElement(xmlNodePtr n, char const* name) {
    // The node type is tested first, because text and comment nodes carry names of their own in
    // libxml2.
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<char const*>(n->name), name) == 0;
}

// A space after every hyphen, so that word wrapping may break there.
std::string spaceHyphens(std::string const& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
        // "well-known" becomes "well- known", two words to a split on spaces.
        out += ch;
        if (ch == '-') {
            out += ' ';
        }
    }
    return out;
}

// Undoes spaceHyphens on wrapped text: drops '\r' and the one space after each
// hyphen; a hyphen that ends a line stays there.
std::string joinHyphens(std::string const& text) {
    std::string out;
    out.reserve(text.size());
    bool afterHyphen = false;
    for (char ch : text) {
        if (ch == '\r') {
            continue;
        }
        // Clearing the flag limits the removal to one space, so a space that followed the hyphen
        // in the original text survives: "a -  b" becomes "a - b" again.
        if (ch == ' ' && afterHyphen) {
            afterHyphen = false;
            continue;
        }
        afterHyphen = ch == '-';
        out += ch;
    }
    return out;
}

} // namespace

// The height difference, in the units of the box, below which _recursiveBinaryMeasure accepts a
// scale.
const float BitmapFont::SCALING_EPSILON = 5.0f;
// Scratch space for the quad being built in _drawText. It is static and so shared by all fonts,
// which rules out drawing text on two threads at once.
PositionTextureColorVert2D BitmapFont::mVerts[4];

BitmapFont::BitmapFont()
    : mDrawScale(1.0f), mLineHeight(0.0f), mBase(0.0f), mWrapMode(WRAP_WORDS), mLoaded(false),
      mReportedUnusable(false) {
    _rebuildAsciiTable();
}

BitmapFont::~BitmapFont() {}

// Returns the font to its unloaded state but keeps the wrap mode and the load callback. Page
// textures go too, so they have to be added again after a reload.
void BitmapFont::_clear() {
    mName.clear();
    mPageVertexBuffers.clear();
    mGlyphs.clear();
    mKerning.clear();
    mPageFileNames.clear();
    mPageTextures.clear();
    mDrawScale = 1.0f;
    mLineHeight = 0.0f;
    mBase = 0.0f;
    mLoaded = false;
    mReportedUnusable = false;
    // The table still points at glyphs that were just removed; rebuilding it over the empty map
    // sets the entries to null.
    _rebuildAsciiTable();
}

// Must run after any change to the set of glyphs: findGlyph answers codes below 128 from this
// table alone and does not consult the map for them.
void BitmapFont::_rebuildAsciiTable() {
    for (unsigned c = 0; c < 128; ++c) {
        auto it = mGlyphs.find(c);
        mAscii[c] = it == mGlyphs.end() ? nullptr : &it->second;
    }
}

// ---- Loading ---------------------------------------------------------------------------

void BitmapFont::load(std::string const& file, SharedPtr<Callback> loaded) {
    // Stored before the read is requested, so that _fileLoaded finds it even if it runs inside the
    // readFile call.
    mLoadCallback = loaded;
    FileManager::getInstancePtr()->readFile(file, CreateMemberCallbackPtr(*this, &BitmapFont::_fileLoaded),
                                            PropertyList(), FileManager::PP_TryPlatformTags);
}

// Both outcomes are reported through the callback. A failed read also clears the font, so glyphs
// from an earlier load do not stay in use. The answer lives on the stack and is valid only during
// the call.
void BitmapFont::_fileLoaded(void* data) {
    FileReadAnswer read(data, "BitmapFont");
    FontLoadedCallbackParameters answer;
    answer.font = this;
    if (!read.isRead()) {
        Logger::printf(kTag, 4, "BitmapFont: font file '%s' could not be read\n", read.path().c_str());
        _clear();
        answer.result = FontLoadedCallbackParameters::kFailed;
    } else {
        bool ok = _loadFromBuffer(read.data(), read.length());
        if (!ok) {
            Logger::printf(kTag, 4, "BitmapFont: font file '%s' is not a usable font\n", read.path().c_str());
        }
        answer.result = ok ? FontLoadedCallbackParameters::kLoaded : FontLoadedCallbackParameters::kFailed;
    }
    // The local copy keeps the callback alive while it runs, even if it calls load() on this font
    // and so replaces mLoadCallback.
    SharedPtr<Callback> callback = mLoadCallback;
    if (callback) {
        callback->invoke(&answer);
    }
}

void BitmapFont::_readCommon(xmlNodePtr n, float& scaleW, float& scaleH) {
    scaleW = XML::parseFloat(n, "scaleW");
    scaleH = XML::parseFloat(n, "scaleH");
    // Written as a negated comparison so that NaN is caught along with 0 and negative sizes; each
    // dimension is then replaced only if it is itself unusable.
    if (!(scaleW > 0.0f) || !(scaleH > 0.0f)) {
        Logger::printf(kTag, 4, "BitmapFont: font '%s' has no page size; glyph rectangles use 1 x 1\n",
                       mName.c_str());
        scaleW = scaleW > 0.0f ? scaleW : 1.0f;
        scaleH = scaleH > 0.0f ? scaleH : 1.0f;
    }
    // Without the attribute the draw scale stays at the 1 that _clear set.
    if (XML::attrExists(n, "drawScale")) {
        mDrawScale = XML::parseFloat(n, "drawScale");
        if (!(mDrawScale > 0.0f) || !std::isfinite(mDrawScale)) {
            Logger::printf(kTag, 4, "BitmapFont: font '%s' has an unusable draw scale; 1 is used\n",
                           mName.c_str());
            mDrawScale = 1.0f;
        }
    }
    int pages = XML::parseInt(n, "pages");
    if (pages < 0 || pages > kMaxPages) {
        Logger::printf(kTag, 4, "BitmapFont: font '%s' declares %d pages\n", mName.c_str(), pages);
        // The declared count only sizes the vertex buffers: -1 becomes 0 and 1000 becomes 256.
        // _loadFromBuffer enlarges the list later if the file names more pages than that.
        pages = std::max(0, std::min(pages, kMaxPages));
    }
    mPageVertexBuffers.resize(size_t(pages));
    // Needs the final draw scale, so it comes after the check above. A lineHeight of 40 with a
    // draw scale of 0.5 is stored as 20.
    mLineHeight = XML::parseFloat(n, "lineHeight") * mDrawScale;
    mBase = XML::parseFloat(n, "base") * mDrawScale;
}

// Uses the page size and draw scale that _readCommon has set, so the common element has to come
// before chars in the file; otherwise the defaults of 1 apply to the glyphs.
void BitmapFont::_readChars(xmlNodePtr n, float scaleW, float scaleH) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (!isElement(c, "char")) {
            continue;
        }
        int id = XML::parseInt(c, "id");
        if (id < 0) {
            Logger::printf(kTag, 4, "BitmapFont: font '%s' has a glyph with id %d; skipped\n", mName.c_str(),
                           id);
            continue;
        }
        GlyphInfo g;
        g.id = unsigned(id);
        float x = XML::parseFloat(c, "x");
        float y = XML::parseFloat(c, "y");
        float w = XML::parseFloat(c, "width");
        float h = XML::parseFloat(c, "height");
        // Position and size as fractions of the page: x 64 on a page 256 wide gives 0.25. The draw
        // scale is left out, since it changes the drawn size and not the place in the texture.
        g.textureRect = Rect(x / scaleW, y / scaleH, w / scaleW, h / scaleH);
        g.width = w * mDrawScale;
        g.height = h * mDrawScale;
        g.xOffset = XML::parseFloat(c, "xoffset") * mDrawScale;
        g.yOffset = XML::parseFloat(c, "yoffset") * mDrawScale;
        g.xAdvance = XML::parseFloat(c, "xadvance") * mDrawScale;
        // Not checked yet, because the pages element may come later in the file; _loadFromBuffer
        // drops glyphs whose page is missing.
        g.page = XML::parseInt(c, "page");
        // When an id is repeated, the later glyph replaces the earlier one.
        mGlyphs[g.id] = g;
        if (logWanted(1)) {
            Logger::printf(kTag, 1,
                           " -> Glyph added: [%d]  size:[%f x %f]  texcoords:[%f,%f] -> [%f,%f]  "
                           "offset:[x: %f, y: %f] xadvance:[%f] page:[%d]\n",
                           id, double(g.width), double(g.height), double(g.textureRect.mPosition.x),
                           double(g.textureRect.mPosition.y),
                           double(g.textureRect.mPosition.x + g.textureRect.mSize.x),
                           double(g.textureRect.mPosition.y + g.textureRect.mSize.y), double(g.xOffset),
                           double(g.yOffset), double(g.xAdvance), g.page);
        }
    }
}

void BitmapFont::_readKernings(xmlNodePtr n) {
    for (xmlNodePtr k = n->children; k; k = k->next) {
        if (!isElement(k, "kerning")) {
            continue;
        }
        int first = XML::parseInt(k, "first");
        int second = XML::parseInt(k, "second");
        int amount = XML::parseInt(k, "amount");
        // Negative codes would turn into large unsigned ones in the key.
        if (first < 0 || second < 0) {
            continue;
        }
        // The pair is ordered, first then second. An amount of -2 with a draw scale of 0.5 is
        // stored as -1, which pulls the second glyph closer.
        mKerning[_kerningKey(unsigned(first), unsigned(second))] = float(amount) * mDrawScale;
        if (logWanted(1)) {
            Logger::printf(kTag, 1, "got kerning first(%d) second(%d) amt(%d) key(%d_%d)\n", first, second,
                           amount, first, second);
        }
    }
}

// Replaces the whole content of the font. The children of the root are handled in file order, then
// the glyphs are checked against the pages found. Returns false, with the font cleared, when there
// is no data or no usable document with a font root.
bool BitmapFont::_loadFromBuffer(char const* buffer, unsigned length) {
    _clear();
    if (!buffer || length == 0) {
        return false;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(buffer, length, "font", doc);
    if (!root) {
        return false;
    }
    float scaleW = 1.0f;
    float scaleH = 1.0f;
    bool sawCommon = false;
    bool sawChars = false;
    for (xmlNodePtr n = root->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (isElement(n, "info")) {
            if (!sawCommon) {
                mName = XML::parseString(n, "face");
            }
        } else if (isElement(n, "common")) {
            // Only the first common element counts: a second could change the draw scale after
            // glyphs have been scaled with the first.
            if (sawCommon) {
                continue;
            }
            sawCommon = true;
            _readCommon(n, scaleW, scaleH);
        } else if (isElement(n, "pages")) {
            for (xmlNodePtr p = n->children; p; p = p->next) {
                if (isElement(p, "page")) {
                    // A page's index is its place in this list, so the order of the page elements
                    // decides which glyphs belong to which file.
                    mPageFileNames.push_back(XML::parseString(p, "file"));
                    if (logWanted(1)) {
                        Logger::printf(kTag, 1, "BitmapFont texture Filename: [%s]\n",
                                       mPageFileNames.back().c_str());
                    }
                }
            }
        } else if (isElement(n, "chars")) {
            if (sawChars) {
                continue;
            }
            sawChars = true;
            _readChars(n, scaleW, scaleH);
        } else if (isElement(n, "kernings")) {
            _readKernings(n);
        }
    }
    // The tree is released before the checks below, which work on the members alone.
    XML::cleanupDoc(doc);

    // A glyph on a page the file does not name cannot be drawn.
    int droppedGlyphs = 0;
    for (auto it = mGlyphs.begin(); it != mGlyphs.end();) {
        if (it->second.page < 0 || size_t(it->second.page) >= mPageFileNames.size()) {
            // erase returns the next element, so the loop advances by itself only when it keeps a
            // glyph.
            it = mGlyphs.erase(it);
            ++droppedGlyphs;
        } else {
            ++it;
        }
    }
    if (droppedGlyphs > 0) {
        Logger::printf(kTag, 4,
                       "BitmapFont: font '%s': %d glyphs name a page the file does not list; skipped\n",
                       mName.c_str(), droppedGlyphs);
    }

    // Text ends, and line breaks, as empty glyphs.
    unsigned const sentinels[] = {0u, 10u, 13u, 0x2028u};
    // Added after the page check, so they exist even in a font without pages, and they replace
    // whatever glyphs the file gave these codes.
    for (unsigned code : sentinels) {
        GlyphInfo g;
        g.id = code;
        mGlyphs[code] = g;
    }
    if (mPageVertexBuffers.size() < mPageFileNames.size()) {
        mPageVertexBuffers.resize(mPageFileNames.size());
    }
    mLoaded = true;
    // Comes last because three of the glyphs added above have codes below 128.
    _rebuildAsciiTable();
    return true;
}

// The position in the list becomes the page number, so textures must arrive in the order of the
// page files. An empty pointer still takes a place, which keeps later pages aligned; drawing skips
// it.
void BitmapFont::_addPageTexture(SharedPtr<Texture> const& texture) {
    mPageTextures.push_back(texture);
    if (mPageVertexBuffers.size() < mPageTextures.size()) {
        mPageVertexBuffers.resize(mPageTextures.size());
    }
}

std::string BitmapFont::getTextureFilename(int index) const {
    if (index < 0 || size_t(index) >= mPageFileNames.size()) {
        return std::string();
    }
    return mPageFileNames[size_t(index)];
}

SharedPtr<Texture> BitmapFont::getPageTexture(int page) const {
    if (page < 0 || size_t(page) >= mPageTextures.size()) {
        return SharedPtr<Texture>();
    }
    return mPageTextures[size_t(page)];
}

unsigned BitmapFont::getPageTextureName(int page) const {
    // 0 is the OpenGL name for no texture, returned for an unknown page as well as for one without
    // a texture.
    if (page < 0 || size_t(page) >= mPageTextures.size() || !mPageTextures[size_t(page)]) {
        return 0u;
    }
    return mPageTextures[size_t(page)]->getTextureName();
}

// ---- Glyphs ---------------------------------------------------------------------------------

unsigned BitmapFont::_decode(char const* text, size_t length, size_t& i) {
    // 0 stands for the end of the text. The loops over text stop at it, so a zero byte inside a
    // string ends the string for them too.
    if (i >= length) {
        return 0;
    }
    unsigned count = UTF8Helper::getNumCodeBytes(static_cast<unsigned char>(text[i]));
    // Counting an unrecognized lead byte as one byte makes the position move on, without which the
    // loops would not end.
    if (count == 0) {
        count = 1;
    }
    unsigned char bytes[4] = {0, 0, 0, 0};
    // A character cut off at the end is read with zeros for its missing bytes: with 3 bytes
    // expected and 2 left, 2 are copied and the position moves by 2.
    size_t available = std::min(size_t(count), length - i);
    std::memcpy(bytes, text + i, available);
    i += available;
    return UTF8Helper::decimalForUTF8Bytes(bytes, count);
}

// Returns null for a code without a glyph. The pointer leads into the font's own map, so it must
// not be kept across a reload.
BitmapFont::GlyphInfo const* BitmapFont::findGlyph(unsigned code) const {
    if (code < 128) {
        return mAscii[code];
    }
    auto it = mGlyphs.find(code);
    return it == mGlyphs.end() ? nullptr : &it->second;
}

// Always yields a glyph, falling back to '?', then to another real glyph and finally to a blank
// one. Past the end it returns the end-of-text glyph and leaves index alone.
BitmapFont::GlyphInfo const& BitmapFont::getGlyph(unsigned int& index, std::string const& text) const {
    size_t i = index;
    if (i >= text.size()) {
        GlyphInfo const* end = findGlyph(0);
        return end ? *end : mEmptyGlyph;
    }
    unsigned code = _decode(text.data(), text.size(), i);
    // Leaves index on the last byte of the character, so that the caller's own increment reaches
    // the next one: a two-byte character at 3 moves i to 5 and index to 4.
    index = unsigned(i - 1);
    if (GlyphInfo const* g = findGlyph(code)) {
        return *g;
    }
    if (code == 0) {
        return mEmptyGlyph;
    }
    if (logWanted(1)) {
        Logger::printf(kTag, 1, "Glyph with key: [%d] does not exist!\n", int(code));
    }
    if (GlyphInfo const* q = findGlyph('?')) {
        return *q;
    }
    // Without '?', the lowest real glyph; never the end-of-text or line-break
    // glyphs, which would cut the text short or break the line.
    for (auto const& entry : mGlyphs) {
        if (entry.first != 0 && !isLineBreak(entry.first)) {
            return entry.second;
        }
    }
    static const GlyphInfo blank = [] {
        GlyphInfo g;
        // A code other than 0 keeps this blank distinguishable from the end-of-text glyph.
        g.id = 0xFFFDu;
        return g;
    }();
    return blank;
}

float BitmapFont::getKerning(unsigned first, unsigned second) const {
    // Fonts without kerning skip building the key and the lookup; a pair that is not listed also
    // gives 0.
    if (mKerning.empty()) {
        return 0.0f;
    }
    auto it = mKerning.find(_kerningKey(first, second));
    return it == mKerning.end() ? 0.0f : it->second;
}

// ---- Measuring ------------------------------------------------------------------------------

Vector2 BitmapFont::measureCharacter(unsigned int code, float scale) const {
    if (isLineBreak(code)) {
        return Vector2(0.0f, mLineHeight);
    }
    if (GlyphInfo const* g = findGlyph(code)) {
        return Vector2(g->xAdvance * scale, mLineHeight * scale);
    }
    return Vector2(0.0f, 0.0f);
}

Vector2 BitmapFont::measureString(std::string const& text, float scale) const {
    return _measure(text.data(), text.size(), scale);
}

// Adds up advances and kerning per line and returns the widest line by the number of lines.
// Advances of 10 and 12 with a kerning of -1 give 21, or 42 at scale 2. The scale is applied once
// at the end. Empty text measures 0 by 0, not one line high.
Vector2 BitmapFont::_measure(char const* text, size_t length, float scale) const {
    if (length == 0) {
        return Vector2(0.0f, 0.0f);
    }
    float width = 0.0f;
    float widest = 0.0f;
    // Each break adds a line, even at the end: "a\n" counts as two.
    int lines = 1;
    size_t i = 0;
    unsigned code = _decode(text, length, i);
    while (code != 0) {
        unsigned next = _decode(text, length, i);
        if (isLineBreak(code)) {
            widest = std::max(widest, width);
            width = 0.0f;
            // A code without a glyph adds no width, and _drawText likewise does not move the pen
            // for it.
            ++lines;
        } else if (GlyphInfo const* g = findGlyph(code)) {
            width += g->xAdvance;
            if (next != 0 && !mKerning.empty() && findGlyph(next)) {
                width += getKerning(code, next);
            }
        }
        code = next;
    }
    return Vector2(std::max(widest, width) * scale, float(lines) * mLineHeight * scale);
}

// ---- Wrapping -------------------------------------------------------------------------------

std::string BitmapFont::wrapString(std::string const& text, float scale, float width) const {
    int lines = 1;
    return wrapString(lines, text, scale, width);
}

// The wrapping methods add to lines and do not reset it, so callers pass 1 for the first line.
std::string BitmapFont::wrapString(int& lines, std::string const& text, float scale, float width) const {
    if (mWrapMode == WRAP_WORDS) {
        return _wrapWords(lines, text, scale, width);
    }
    return _wrapCharacters(lines, text, scale, width);
}

std::string BitmapFont::_wrapWords(int& lines, std::string const& text, float scale, float width) const {
    // Text that fits is returned unchanged, without the trailing space that placeWord leaves after
    // each word.
    if (measureString(text, scale).x <= width) {
        lines += int(std::count(text.begin(), text.end(), '\n'));
        return text;
    }
    float spaceWidth = measureString(" ", scale).x;
    std::vector<std::string> words;
    StringHelper::split(text, ' ', words);
    std::string out;
    out.reserve(text.size() + 16);
    float remaining = width;
    for (std::string const& word : words) {
        // Splitting on spaces alone leaves breaks inside words: "one two\nthree" gives "one" and
        // "two\nthree", and the second needs the piecewise treatment below.
        size_t newline = word.find('\n');
        if (newline == std::string::npos) {
            if (placeWord(out, word, measureString(word, scale).x, width, spaceWidth, remaining)) {
                ++lines;
            }
            continue;
        }
        // Pieces that each end with their line break.
        size_t start = 0;
        bool first = true;
        while (newline != std::string::npos) {
            size_t pieceLength = newline + 1 - start;
            float w = _measure(word.data() + start, pieceLength, scale).x;
            // The first piece continues the current line and must fit in what is left of it; later
            // pieces follow a break and have the whole width.
            if (w > (first ? remaining : width)) {
                ++lines;
                out += '\n';
            }
            out.append(word, start, pieceLength);
            // Counts the break the piece carries itself, in addition to one inserted before it.
            ++lines;
            first = false;
            start = newline + 1;
            newline = word.find('\n', start);
        }
        // The word ended with its break, so the next word starts on an empty line and no space is
        // added.
        if (start >= word.size()) {
            remaining = width;
        } else {
            out.append(word, start, std::string::npos);
            out += ' ';
            remaining = width - _measure(word.data() + start, word.size() - start, scale).x;
        }
    }
    return out;
}

// Breaks between any two characters without regard to words, for text written without spaces.
// Widths are single advances, so kerning between neighbours is not counted.
std::string BitmapFont::_wrapCharacters(int& lines, std::string const& text, float scale, float width) const {
    if (measureString(text, scale).x <= width) {
        lines += int(std::count(text.begin(), text.end(), '\n'));
        return text;
    }
    std::string out;
    out.reserve(text.size() + 16);
    float remaining = width;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        unsigned code = _decode(text.data(), text.size(), i);
        if (code == 0) {
            break;
        }
        if (code == 10 || code == 13) {
            out += '\n';
            ++lines;
            remaining = width;
            continue;
        }
        float w = measureCharacter(code, scale).x;
        if (w > remaining) {
            ++lines;
            out += '\n';
            remaining = width - w;
        } else {
            remaining -= w;
        }
        // Copies the original bytes from start to i, so a multi-byte character is never divided.
        out.append(text, start, i - start);
    }
    return out;
}

std::string BitmapFont::wrapStringInSize(int& unused, float& scale, std::string const& text, float maxScale,
                                         Vector2 const& box) const {
    (void)unused;
    return wrapStringInSize(scale, text, maxScale, box);
}

// Sets scale to the value the returned text was wrapped for; the caller must draw with it. Hyphens
// get a space while wrapping, so that lines may break after them, and lose it again at the end.
std::string BitmapFont::wrapStringInSize(float& scale, std::string const& text, float maxScale,
                                         Vector2 const& box) const {
    scale = maxScale;
    std::string spaced = spaceHyphens(text);
    Vector2 whole = measureString(spaced, maxScale);
    // The original text is returned, not the spaced copy. The copy is what gets measured, so text
    // with hyphens counts as slightly wider here than it is drawn.
    if (whole.x <= box.x && whole.y <= box.y) {
        return text;
    }
    if (logWanted(1)) {
        Logger::printf(kTag, 1, "[wrapStringInSize]: box -> %f, %f", double(box.x), double(box.y));
    }
    int lines = 1;
    std::string wrapped = wrapString(lines, spaced, maxScale, box.x);
    if (logWanted(1)) {
        Logger::printf(kTag, 1, "[wrapStringInSize]: lines -> %i", lines);
    }
    float height = float(lines) * mLineHeight * maxScale;
    if (height > box.y) {
        wrapped = _recursiveBinaryMeasure(spaced, maxScale, maxScale * box.y / height, box, scale);
    }
    if (wrapped.find('-') != std::string::npos) {
        wrapped = joinHyphens(wrapped);
    }
    return wrapped;
}

// Wraps the text at the middle of the interval, compares the height with the box and keeps the
// half where a better scale must lie. Only the height is compared; the width is respected through
// wrapping at box.x.
std::string BitmapFont::_recursiveBinaryMeasure(std::string const& text, float upper, float lower,
                                                Vector2 const& box, float& scale) const {
    // Halves the interval each step; the step limit only guards against unusable
    // numbers (NaN sizes), a real search ends long before it.
    std::string wrapped;
    for (int step = 0; step < 64; ++step) {
        float mid = (upper + lower) * 0.5f;
        // Set before each wrap, so scale matches the returned text whichever way the loop ends.
        scale = mid;
        int lines = 1;
        wrapped = wrapString(lines, text, mid, box.x);
        float height = float(lines) * mLineHeight * mid;
        if (logWanted(1)) {
            Logger::printf(kTag, 1, "[_recursiveBinaryMeasure]: y_height -> %f", double(height));
        }
        // The height may end up to just under 5 units above or below the box. When the interval
        // has closed, the last attempt is returned whether or not it is that near.
        if (std::fabs(std::trunc(height - box.y)) < SCALING_EPSILON || lower >= upper) {
            if (logWanted(1)) {
                Logger::printf(kTag, 1, "[_recursiveBinaryMeasure]: GOOD!");
            }
            return wrapped;
        }
        if (height > box.y) {
            if (logWanted(1)) {
                Logger::printf(kTag, 1, "[_recursiveBinaryMeasure]: TOO BIG!");
            }
            // Going 0.01 past the middle makes the bounds meet after a few steps. From 0.5 to 1
            // the middle is 0.75; if that is too high, the next interval is 0.5 to 0.74.
            upper = mid - 0.01f;
        } else {
            if (logWanted(1)) {
                Logger::printf(kTag, 1, "[_recursiveBinaryMeasure]: TOO SMALL!");
            }
            lower = mid + 0.01f;
        }
    }
    return wrapped;
}

// ---- Image glyphs ---------------------------------------------------------------------------

void BitmapFont::addGlyphKey(unsigned code, Rect const& pixelRect, Vector2 const& size, Vector2 const& offset,
                             float xAdvance, SharedPtr<Texture> const& texture) {
    if (!texture) {
        Logger::printf(kTag, 4, "BitmapFont: image glyph %u without a texture; skipped\n", code);
        return;
    }
    // An image taller than the line is shrunk in proportion, a smaller one is not enlarged. With a
    // line height of 20, a size of 30 x 40 gives 0.5 and so 15 x 20, before the draw scale.
    float fit = size.y > mLineHeight ? mLineHeight / size.y : 1.0f;
    Vector2 textureSize = texture->getTextureSize();
    GlyphInfo g;
    g.id = code;
    // Skipped for a texture that reports no size, which would mean dividing by zero.
    if (textureSize.x > 0.0f && textureSize.y > 0.0f) {
        g.textureRect = Rect(pixelRect.mPosition.x / textureSize.x, pixelRect.mPosition.y / textureSize.y,
                             pixelRect.mSize.x / textureSize.x, pixelRect.mSize.y / textureSize.y);
    }
    g.width = size.x * fit * mDrawScale;
    g.height = size.y * fit * mDrawScale;
    g.xOffset = offset.x * mDrawScale;
    g.yOffset = offset.y * mDrawScale;
    g.xAdvance = xAdvance * fit * mDrawScale;
    int page = -1;
    for (size_t i = 0; i < mPageTextures.size(); ++i) {
        // Textures are compared by identity, so several glyphs cut from one image share a page and
        // are drawn in one call.
        if (mPageTextures[i].get() == texture.get()) {
            page = int(i);
            break;
        }
    }
    if (page < 0) {
        // Takes the next free page number. The font's own page textures must therefore be added
        // before image glyphs, or their numbers no longer match the pages of the loaded glyphs.
        _addPageTexture(texture);
        page = int(mPageTextures.size()) - 1;
    }
    g.page = page;
    // Replaces a glyph the font already had for this code.
    mGlyphs[code] = g;
    _rebuildAsciiTable();
}

void BitmapFont::addGlyph(std::string const& character, Rect const& pixelRect, Vector2 const& size,
                          Vector2 const& offset, float xAdvance, SharedPtr<Texture> const& texture) {
    size_t i = 0;
    // Only the first character of the string is used.
    unsigned code = _decode(character.data(), character.size(), i);
    addGlyphKey(code, pixelRect, size, offset, xAdvance, texture);
}

// ---- The font's own drawing -------------------------------------------------------------------

std::string BitmapFont::_wrapPlain(std::string const& text, float scale, float width) const {
    // Word wrapping that treats a line break as an ordinary character.
    if (measureString(text, scale).x <= width) {
        return text;
    }
    float spaceWidth = measureString(" ", scale).x;
    std::vector<std::string> words;
    StringHelper::split(text, ' ', words);
    std::string out;
    float remaining = width;
    for (std::string const& word : words) {
        // A word is not divided at a break inside it; its width is that of its widest line.
        placeWord(out, word, measureString(word, scale).x, width, spaceWidth, remaining);
    }
    return out;
}

void BitmapFont::drawString(char const* text, Vector2 const& position, float angleDegrees, float scale,
                            Color const& color, Justification justification) {
    if (!text) {
        return;
    }
    _drawText(text, position, angleDegrees, scale, color, justification);
}

void BitmapFont::drawStringWrap(char const* text, Vector2 const& position, float angleDegrees, float scale,
                                float width, Color const& color, Justification justification) {
    if (!text) {
        return;
    }
    _drawText(_wrapPlain(text, scale, width), position, angleDegrees, scale, color, justification);
}

void BitmapFont::drawStringWrapScale(char const* text, Vector2 const& position, float angleDegrees,
                                     float maxScale, Vector2 const& box, Color const& color,
                                     Justification justification) {
    if (!text) {
        return;
    }
    std::string s = text;
    float scale = maxScale;
    Vector2 whole = measureString(s, maxScale);
    // Text that fits at maxScale is drawn as it is, with no wrapping and no search.
    if (whole.x > box.x || whole.y > box.y) {
        s = _wrapPlain(s, maxScale, box.x);
        int lines = 1 + int(std::count(s.begin(), s.end(), '\n'));
        float height = float(lines) * mLineHeight * maxScale;
        if (height > box.y && mLineHeight > 0.0f) {
            float upper = lines >= 2 ? box.y * 0.5f / mLineHeight : maxScale;
            float lower = upper * box.y / height;
            s = _recursiveBinaryMeasure(std::string(text), upper, lower, box, scale);
        }
    }
    _drawText(s, position, angleDegrees, scale, color, justification);
}

// Runs in two passes: the first turns the text into vertices sorted by page, the second draws each
// page with its texture. The whole text is thus one draw call per page in use, not one per glyph.
void BitmapFont::_drawText(std::string const& text, Vector2 const& position, float angleDegrees, float scale,
                           Color const& color, Justification justification) {
    if (!mLoaded) {
        if (_firstUnusableReport()) {
            Logger::printf(kTag, 4, "BitmapFont: font '%s' is not loaded; its text is not shown\n",
                           mName.c_str());
        }
        return;
    }
    // The buffers are members, so quads from the previous string have to go first; clearing a
    // vector keeps its memory for reuse.
    for (auto& buffer : mPageVertexBuffers) {
        buffer.clear();
    }
    float startX = position.x;
    // The shift comes from the widest line and is the same for the whole text, so shorter lines
    // start at the same x as the widest one.
    if (justification == JUSTIFY_CENTER) {
        startX -= measureString(text, scale).x * 0.5f;
    } else if (justification == JUSTIFY_RIGHT) {
        startX -= measureString(text, scale).x;
    }
    float c = std::cos(angleDegrees * kDegToRad);
    float s = std::sin(angleDegrees * kDegToRad);
    for (auto& v : mVerts) {
        v.color = color;
    }
    Vector2 pen(startX, position.y);
    size_t i = 0;
    unsigned code = _decode(text.data(), text.size(), i);
    while (code != 0) {
        unsigned next = _decode(text.data(), text.size(), i);
        if (isLineBreak(code)) {
            pen.x = startX;
            pen.y += scale * mBase;
            code = next;
            continue;
        }
        GlyphInfo const* g = findGlyph(code);
        // Unlike getGlyph, drawing puts no substitute in place of a missing glyph.
        if (!g) {
            if (logWanted(1)) {
                Logger::printf(kTag, 1, "Glyph with key: [%d] does not exist!\n", int(code));
            }
            code = next;
            continue;
        }
        // A glyph on an unknown page adds no quad but still moves the pen below.
        if (g->page >= 0 && size_t(g->page) < mPageVertexBuffers.size()) {
            float x0 = g->xOffset * scale, x1 = (g->xOffset + g->width) * scale;
            float y0 = g->yOffset * scale, y1 = (g->yOffset + g->height) * scale;
            float const cx[4] = {x0, x1, x0, x1};
            float const cy[4] = {y1, y1, y0, y0};
            Rect const& r = g->textureRect;
            float const tu[4] = {r.mPosition.x, r.mPosition.x + r.mSize.x, r.mPosition.x,
                                 r.mPosition.x + r.mSize.x};
            float const tv[4] = {r.mPosition.y + r.mSize.y, r.mPosition.y + r.mSize.y, r.mPosition.y,
                                 r.mPosition.y};
            for (int k = 0; k < 4; ++k) {
                // Rotates the corner about the pen and not about the glyph's middle: at 90 degrees
                // a corner at (10, 0) lands at (0, 10) from the pen.
                mVerts[k].position = Vector2(pen.x + c * cx[k] - s * cy[k], pen.y + s * cx[k] + c * cy[k]);
                mVerts[k].texCoord = Vector2(tu[k], tv[k]);
            }
            auto& buffer = mPageVertexBuffers[size_t(g->page)];
            // The first and last corners are stored twice, so that the triangles joining one glyph
            // to the next in the strip have no area and stay invisible. Each glyph takes six
            // vertices.
            buffer.push_back(mVerts[0]);
            buffer.push_back(mVerts[0]);
            buffer.push_back(mVerts[1]);
            buffer.push_back(mVerts[2]);
            buffer.push_back(mVerts[3]);
            buffer.push_back(mVerts[3]);
        }
        float advance = g->xAdvance;
        // Applies kerning under the same condition as _measure, which keeps the drawn width equal
        // to the one used for justification.
        if (next != 0 && findGlyph(next)) {
            advance += getKerning(code, next);
        }
        // The pen follows the rotated baseline, so both coordinates change when the angle is not
        // 0.
        pen.x += advance * scale * c;
        pen.y += advance * scale * s;
        code = next;
    }

    // These states are left switched on when the method returns.
    GraphicsGL::setBlending(true);
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableTextureClientState();
    GraphicsGL::enableColorClientState();
    // Bounded by both lists, because buffers can exist for pages whose textures have not been
    // added.
    for (size_t page = 0; page < mPageVertexBuffers.size() && page < mPageTextures.size(); ++page) {
        auto const& buffer = mPageVertexBuffers[page];
        if (buffer.empty() || !mPageTextures[page]) {
            continue;
        }
        GraphicsGL::bindTexture(mPageTextures[page]->getTextureName());
        // The arrays stay in client memory and are read during glDrawArrays, so the buffer must
        // not change before that call. The addresses count as such only while no buffer object is
        // bound to GL_ARRAY_BUFFER.
        char const* base = reinterpret_cast<char const*>(buffer.data());
        glVertexPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert2D),
                        base + offsetof(PositionTextureColorVert2D, position));
        glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert2D),
                          base + offsetof(PositionTextureColorVert2D, texCoord));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionTextureColorVert2D),
                       base + offsetof(PositionTextureColorVert2D, color));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(buffer.size()));
    }
}

} // namespace Vostrel
