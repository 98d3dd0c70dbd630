/*
 * Keeps one string fitted and placed in a box, and draws it over an optional background. setText,
 * addText and reloadFont run three steps in a fixed order, because each reads the result of the
 * one before: _measureText, then _setTextScale, then _setTextTopLeft. draw uses the stored scale
 * and offset as they are, so a changed padding or alignment field moves the text only after one of
 * those steps has run again. The background has its own state, mTextureRect, whose size carries
 * the number of tiles and whose position carries the tile offset and the scrolling.
 */
#include "Vostrel/widgets/Widget_Label.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/LayoutReader.h"

#include <algorithm>

namespace Vostrel {

std::string Widget_Label::VAlignToString(VAlign align) {
    if (align == VALIGN_TOP) {
        return "Top";
    }
    // A value that is neither top nor bottom comes out as "Center".
    return align == VALIGN_BOTTOM ? "Bottom" : "Center";
}

std::string Widget_Label::HAlignToString(HAlign align) {
    if (align == HALIGN_LEFT) {
        return "Left";
    }
    // The fallback here is "Right", not the centre as in VAlignToString.
    return align == HALIGN_CENTER ? "Center" : "Right";
}

Widget_Label::VAlign Widget_Label::stringToVAlign(std::string const& text) {
    std::string const lower = StringHelper::toLower(text);
    if (lower == "top") {
        return VALIGN_TOP;
    }
    return lower == "bottom" ? VALIGN_BOTTOM : VALIGN_CENTER;
}

Widget_Label::HAlign Widget_Label::stringToHAlign(std::string const& text) {
    std::string const lower = StringHelper::toLower(text);
    if (lower == "left") {
        return HALIGN_LEFT;
    }
    return lower == "right" ? HALIGN_RIGHT : HALIGN_CENTER;
}

Widget_Label::Widget_Label(int id, Vector2 const& pos, Vector2 const& size)
    : Widget(id, WT_LABEL, pos, size, PortraitUp, 1) {
    // The members have no initialisers of their own, so init must run before anything reads or
    // overrides them. It does not touch mFont.
    init();
    mFont = FontManager::getInstancePtr()->getFont("normal");
}

Widget_Label::Widget_Label(int id, Vector2 const& pos, Vector2 const& size, SharedPtr<Texture> background)
    : Widget(id, WT_LABEL, pos, size, PortraitUp, 1) {
    init();
    mFont = FontManager::getInstancePtr()->getFont("normal");
    _setBackground(background);
}

Widget_Label::Widget_Label(int id, Vector2 const& pos, Vector2 const& size, SharedPtr<Texture> background,
                           std::string const& text, std::string const& font, float paddingRight,
                           float paddingLeft, float paddingTop, float paddingBottom, VAlign vAlign,
                           HAlign hAlign)
    : Widget(id, WT_LABEL, pos, size, PortraitUp, 1) {
    init();
    // The fractions become box units here: 0.1 on a box of 200 by 50 is stored as 20 for left and
    // right and 5 for top and bottom.
    Vector2 const s = getSize();
    mPaddingRight = paddingRight * s.x;
    mPaddingLeft = paddingLeft * s.x;
    mPaddingTop = paddingTop * s.y;
    mPaddingBottom = paddingBottom * s.y;
    mVAlign = vAlign;
    mHAlign = hAlign;
    // Paddings, alignments and font have to be in place before setText, which fits and places the
    // text with them at once.
    setFont(font);
    // With an empty text or no font, mText stays empty as init left it.
    if (!text.empty() && mFont) {
        setText(text);
    }
    _setBackground(background);
}

Widget_Label::Widget_Label(int id, Vector2 const& pos, Vector2 const& size, SharedPtr<Texture> background,
                           std::string const& text, std::string const& font, float padding, VAlign vAlign,
                           HAlign hAlign)
    : Widget_Label(id, pos, size, background, text, font, padding, padding, padding, padding, vAlign, hAlign) {}

Widget_Label::~Widget_Label() {}

void Widget_Label::init() {
    // The plain rectangle is right here because mTiles also goes back to 1 by 1 below.
    mTextureRect = _hasTexture(0) ? mTextures[0]->getTextureRect() : Rect();
    mTextOffset = Vector2(0.0f, 0.0f);
    mTextSize = Vector2(0.0f, 0.0f);
    mTiles = Vector2(1.0f, 1.0f);
    mTileAnimation = Vector2(0.0f, 0.0f);
    mBackgroundColor = Color::White;
    mTextColor = Color::Black;
    mPaddingLeft = 0.0f;
    mPaddingRight = 0.0f;
    mPaddingTop = 0.0f;
    mPaddingBottom = 0.0f;
    // Each fit in setText and addText starts from this maximum, so 1 means the text is shrunk when
    // needed but not enlarged.
    mMaxTextScale = 1.0f;
    mTextScale = 1.0f;
    mVAlign = VALIGN_CENTER;
    mHAlign = HALIGN_CENTER;
    mText.clear();
    mAlwaysFitHeight = false;
}

// Called from the constructors only, while mTiles is still 1 by 1, so the texture's own rectangle
// can be taken without _applyTile. A null background leaves slot 0 and the rectangle alone.
void Widget_Label::_setBackground(SharedPtr<Texture> const& background) {
    if (!background) {
        return;
    }
    setTexture(0, background);
    if (_hasTexture(0)) {
        mTextureRect = background->getTextureRect();
    }
}

// ---- Text --------------------------------------------------------------------------------

void Widget_Label::_measureText() {
    // Measuring at scale 1 keeps the size independent of mTextScale, so a fit can divide the room
    // by it. Without a font the size is zero, and _setTextScale then skips both of its divisions.
    mTextSize = mFont ? mFont->measureString(mText, 1.0f) : Vector2(0.0f, 0.0f);
}

void Widget_Label::setText(std::string const& text) {
    mText = text;
    // An empty text leaves the old size, scale and offset standing; draw returns before using
    // them.
    if (mFont && !mText.empty()) {
        _measureText();
        // The fit leaves mTextScale alone when the text has room, so without this reset a short
        // text would keep the small scale of a long one before it.
        mTextScale = mMaxTextScale;
        _setTextScale();
        _setTextTopLeft();
    }
}

// Measures and fits the whole joined text again, not just the added part, so a label that grows
// piece by piece may shrink its text with each call.
void Widget_Label::addText(std::string const& text) {
    mText += text;
    if (mFont) {
        _measureText();
        mTextScale = mMaxTextScale;
        _setTextScale();
        _setTextTopLeft();
    }
}

// Compares the size at scale 1 with the room left by the paddings. A box of 200 by 50 with
// paddings of 20 left and right and 5 top and bottom has room for 160 by 40. A text of 320 by 100
// gets 160 / 320 = 0.5 from the width and 40 / 100 = 0.4 from the height, and the smaller, 0.4,
// stays.
void Widget_Label::_setTextScale() {
    Vector2 const size = getSize();
    // A box narrower than its paddings leaves no room rather than negative room.
    float const roomX = std::max(0.0f, size.x - (mPaddingLeft + mPaddingRight));
    float const roomY = std::max(0.0f, size.y - (mPaddingTop + mPaddingBottom));
    // The room is at least 0, so a width that passes this test is above 0 and the division is
    // defined.
    if (mTextSize.x > roomX) {
        mTextScale = roomX / mTextSize.x;
    }
    // mAlwaysFitHeight skips the comparison, hence the separate test against a zero height. The
    // flag matters for scales above 1: at scale 2, a text 20 high in a room of 30 is brought down
    // to 1.5 with it and stays at 2 without it.
    if ((mTextSize.y > roomY || mAlwaysFitHeight) && mTextSize.y > 0.0f) {
        mTextScale = std::min(mTextScale, roomY / mTextSize.y);
    }
    // Written as a negated test so that NaN, which fails every ordered comparison, becomes 0 along
    // with negative scales.
    if (!(mTextScale >= 0.0f)) {
        mTextScale = 0.0f;
    }
}

// Works out what draw subtracts from the label's position, taking that position as the centre of
// the box and y as growing downwards. In a box 50 high with a top padding of 5, the top case gives
// 25 - 5 = 20, so the text starts 20 above the centre, 5 below the upper edge. It needs the final
// mTextScale, because the scaled height enters the bottom and centre cases.
void Widget_Label::_setTextTopLeft() {
    Vector2 const size = getSize();
    float const w = size.x;
    float const h = size.y;
    float const th = mTextSize.y * mTextScale;
    switch (mVAlign) {
    case VALIGN_TOP:
        mTextOffset = Vector2(0.0f, h * 0.5f - mPaddingTop);
        break;
    case VALIGN_BOTTOM:
        // The text hangs down from its offset, so its height is taken off too: with h 50, padding
        // 5 and a text 20 high the result is 0, and the text runs from the centre to 20 below it,
        // 5 short of the lower edge.
        mTextOffset = Vector2(0.0f, -(h * 0.5f - mPaddingBottom - th));
        break;
    default:
        // Top and bottom paddings do not shift centred text; they only reduce the room in
        // _setTextScale.
        mTextOffset = Vector2(0.0f, th * 0.5f);
        break;
    }
    // The text width plays no part here, since draw passes a justification that matches mHAlign
    // and the offset only has to name the anchor.
    switch (mHAlign) {
    case HALIGN_LEFT:
        mTextOffset.x += w * 0.5f - mPaddingLeft;
        break;
    case HALIGN_RIGHT:
        mTextOffset.x -= w * 0.5f - mPaddingRight;
        break;
    default:
        // Moves the anchor to the middle of the padded room: paddings of 20 left and 10 right give
        // an offset of -5, which draws the text 5 to the right of the centre.
        mTextOffset.x -= (mPaddingLeft - mPaddingRight) * 0.5f;
        break;
    }
}

void Widget_Label::setPadding(float left, float right, float top, float bottom) {
    Vector2 const size = getSize();
    mPaddingLeft = left * size.x;
    mPaddingRight = right * size.x;
    mPaddingTop = top * size.y;
    mPaddingBottom = bottom * size.y;
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::setTextEdgePaddingPercentSize(float fraction) {
    setTextEdgeLRPaddingPercentSize(fraction, fraction);
    setTextEdgeTBPaddingPercentSize(fraction, fraction);
}

// Stores box units, so 0.1 of a width of 200 becomes 20. A setText afterwards picks the new
// paddings up.
void Widget_Label::setTextEdgeLRPaddingPercentSize(float left, float right) {
    Vector2 const size = getSize();
    mPaddingLeft = left * size.x;
    mPaddingRight = right * size.x;
}

void Widget_Label::setTextEdgeTBPaddingPercentSize(float top, float bottom) {
    Vector2 const size = getSize();
    mPaddingTop = top * size.y;
    mPaddingBottom = bottom * size.y;
}

// ---- Tiles -------------------------------------------------------------------------------

void Widget_Label::setTile(Vector2 const& tiles) {
    mTiles = tiles;
    _applyTile();
}

void Widget_Label::setTile(Vector2 const& tiles, float aspect) {
    Vector2 const size = getSize();
    mTiles.x = tiles.x;
    // aspect is the width of one tile divided by its height. On a box of 200 by 100, 4 tiles
    // across with aspect 2 give 2 * 4 * 100 / 200 = 4 tiles down, each 50 by 25. A box of zero
    // width would divide by zero, so it takes tiles.y as given.
    mTiles.y = size.x != 0.0f ? aspect * tiles.x * size.y / size.x : tiles.y;
    _applyTile();
}

void Widget_Label::setTileOffset(Vector2 const& offset) {
    // Call this after setTile, because _applyTile reloads the rectangle from the texture and the
    // offset is lost.
    mTextureRect.mPosition = offset;
}

void Widget_Label::setTileAnimation(Vector2 const& step) {
    // The step is added once per update call and is not scaled by the elapsed time.
    mTileAnimation = step;
}

void Widget_Label::_applyTile() {
    if (!_hasTexture(0)) {
        return;
    }
    // Starting from the texture's own rectangle keeps repeated calls from multiplying up: a width
    // of 64 with 3 tiles is 192 each time, not 576 on the second call. It also drops any offset or
    // scrolling so far.
    mTextureRect = mTextures[0]->getTextureRect();
    mTextureRect.mSize.x *= mTiles.x;
    mTextureRect.mSize.y *= mTiles.y;
}

void Widget_Label::_textureWasSet(int slot, SharedPtr<Texture> texture) {
    (void)slot;
    if (!texture) {
        return;
    }
    // This value stands only while slot 0 is empty; otherwise _applyTile replaces it with the
    // rectangle of slot 0 times mTiles, so the tile count outlives a change of texture.
    mTextureRect = texture->getTextureRect();
    _applyTile();
}

// ---- Widget overrides ------------------------------------------------------------------------

void Widget_Label::setLocalPosition2D(Vector2 const& position) {
    Widget::setLocalPosition2D(position);
    _setTextTopLeft();
}

void Widget_Label::setBaseSize(Vector2 size) {
    // The base goes first because fitting and placing read getSize(). The paddings keep the units
    // worked out from the earlier size.
    Widget::setBaseSize(size);
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::reloadFont() {
    Widget::reloadFont();
    // The stored size belongs to the font before the reload, so it is measured again before the
    // fit.
    _measureText();
    _setTextScale();
    _setTextTopLeft();
}

bool Widget_Label::update(float dt, WidgetActionRet& record) {
    (void)dt;
    (void)record;
    if (mTileAnimation != Vector2(0.0f, 0.0f)) {
        mTextureRect.mPosition += mTileAnimation;
    }
    return false;
}

void Widget_Label::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    // -1 stands for "not given". Each side's own key wins over this common value.
    float const all = properties.getFloat("TextPaddingPercent", -1.0f);
    auto read = [&](char const* key) {
        Property const* p = properties.getValueForKey(key);
        return p ? p->asFloat() : all;
    };
    float const l = read("TextPaddingPercentL");
    float const r = read("TextPaddingPercentR");
    float const t = read("TextPaddingPercentT");
    float const b = read("TextPaddingPercentB");
    // A pair is applied only when both sides are known. With just TextPaddingPercentL the right
    // side is -1 and both horizontal paddings stay as they were; adding TextPaddingPercent 0.05
    // supplies the right side.
    if (l >= 0.0f && r >= 0.0f) {
        setTextEdgeLRPaddingPercentSize(l, r);
    }
    if (t >= 0.0f && b >= 0.0f) {
        setTextEdgeTBPaddingPercentSize(t, b);
    }
    // Tiles must come before TileOffset, since setTile resets the position of the rectangle.
    if (Property const* p = properties.getValueForKey("Tiles")) {
        setTile(p->asVector2());
    }
    if (Property const* p = properties.getValueForKey("TileOffset")) {
        setTileOffset(p->asVector2());
    }
    if (Property const* p = properties.getValueForKey("TileAnimation")) {
        setTileAnimation(p->asVector2());
    }
    if (Property const* p = properties.getValueForKey("TextScale")) {
        mTextScale = p->asFloat();
        // The maximum follows too, or the next setText would go back to the old scale.
        mMaxTextScale = mTextScale;
        _setTextTopLeft();
    }
    if (Property const* p = properties.getValueForKey("TextAlignV")) {
        mVAlign = stringToVAlign(p->asString());
    }
    if (Property const* p = properties.getValueForKey("TextAlignH")) {
        mHAlign = stringToHAlign(p->asString());
    }
    if (Property const* p = properties.getValueForKey("Text")) {
        mText = p->asString();
    }
}

void Widget_Label::draw(SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    float const a = _getAngle();
    Vector2 const p = getWorldPosition2D() + mDrawOffset;
    Vector2 const size = getSize();
    int const layer = mLayer;
    bool background = false;
    // A texture wins over the plain colour. Without one, white, which is the default, means no
    // background at all.
    if (_hasTexture(0)) {
        batch->drawQuad(layer, mTextures[0], p, a, size, mTextureRect, mBackgroundColor * mOpacityFactor,
                        VCBM_MODULATE);
        background = true;
    } else if (mBackgroundColor != Color::White) {
        batch->drawQuadColored(layer, p, a, size, mBackgroundColor * mOpacityFactor);
        background = true;
    }
    // Tested after the background, so a label without text still shows its box.
    if (!mFont || mText.empty()) {
        return;
    }
    Vector2 const scale = getLocalScale2D();
    // One factor for both axes keeps the glyphs in proportion: a local scale of 2 by 1 with
    // mTextScale 0.5 draws at 0.5.
    float const s = std::min(scale.x, scale.y) * mTextScale;
    // A disabled label ignores mTextColor and uses translucent black.
    Color const color = (mEnabled ? mTextColor : Color(0, 0, 0, 96)) * mOpacityFactor;
    SpriteBatch::Justification justification = SpriteBatch::JUSTIFY_CENTER;
    if (mHAlign == HALIGN_LEFT) {
        justification = SpriteBatch::JUSTIFY_LEFT;
    } else if (mHAlign == HALIGN_RIGHT) {
        justification = SpriteBatch::JUSTIFY_RIGHT;
    }
    // Over a background the text goes one layer up; with none it stays on the label's own layer.
    batch->drawString(background ? layer + 1 : layer, mFont, mText, p - mTextOffset, a, s, color, justification);
}

void Widget_Label::readLayout(LayoutReader const& layout) {
    std::string text = layout.text("font");
    // The font comes before the caption because setText measures with it.
    if (!text.empty())
        setFont(text);
    if (layout.readCaption(text))
        setText(text);
    SharedPtr<Texture> texture;
    if (layout.readTexture("texBGName", texture))
        setTexture(0, texture);
    text = layout.lowerText("valign");
    // A missing attribute keeps the current alignment, while an unknown word centres the text.
    if (!text.empty())
        mVAlign = text == "top" ? VALIGN_TOP : text == "bottom" ? VALIGN_BOTTOM : VALIGN_CENTER;
    text = layout.lowerText("halign");
    if (!text.empty())
        mHAlign = text == "left" ? HALIGN_LEFT : text == "right" ? HALIGN_RIGHT : HALIGN_CENTER;
    static char const* const paddingNames[] = {"textPadding", "paddingL", "paddingR", "paddingT",
                                               "paddingB",    "paddingV", "paddingH"};
    // setPadding overwrites all four sides, so it is called only if at least one of these
    // attributes is present.
    bool anyPadding = false;
    for (char const* name : paddingNames)
        anyPadding = anyPadding || layout.has(name);
    if (anyPadding) {
        float all = 0.0f;
        layout.readFloat("textPadding", all);
        // From weakest to strongest: textPadding, the single sides, then the V and H pairs. With
        // textPadding 0.1, paddingL 0.2 and paddingV 0.05 the result is left 0.2, right 0.1, top
        // and bottom 0.05. This relies on readFloat leaving its argument alone when the attribute
        // is missing.
        float left = all, right = all, top = all, bottom = all;
        layout.readFloat("paddingL", left);
        layout.readFloat("paddingR", right);
        layout.readFloat("paddingT", top);
        layout.readFloat("paddingB", bottom);
        float both = 0.0f;
        if (layout.readFloat("paddingV", both))
            top = bottom = both;
        if (layout.readFloat("paddingH", both))
            left = right = both;
        setPadding(left, right, top, bottom);
    }
    // The text was placed when it was set, before the alignment was known.
    _setTextTopLeft();
    float value = 0.0f;
    if (layout.readFloat("angleDegrees", value))
        setRotation(value);
    Color color;
    if (layout.readColor("bgBlendColorRGBA", true, color))
        mBackgroundColor = color;
    Vector2 tiles;
    // tileOffset counts only together with numTiles and is set last, because setTile resets the
    // position.
    if (layout.readPair("numTiles", tiles)) {
        float aspect = 0.0f;
        if (layout.readAspect("tileForceAspect", aspect))
            setTile(tiles, aspect);
        else
            setTile(tiles);
        Vector2 offset;
        if (layout.readPair("tileOffset", offset))
            setTileOffset(offset);
    }
    if (layout.readColor("textColorRGB", false, color))
        mTextColor = color;
    // A scale of 0 is taken as not given. Any other value becomes the maximum as well, and the
    // text is fitted again from it.
    if (layout.readFloat("textScale", value) && value != 0.0f) {
        mMaxTextScale = value;
        mTextScale = value;
        _setTextScale();
        _setTextTopLeft();
    }
}

} // namespace Vostrel
