// One line of text in a bitmap font inside a box, scaled down to fit the box minus its
// paddings and placed by two alignments, over an optional background: a texture (tiled
// and scrolled) or a plain colour. Labels take no fingers and report no events.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/widgets/Widget.h"

#include <string>

namespace Vostrel {

class Widget_Label : public Widget {
public:
    enum VAlign : int { VALIGN_TOP = 0, VALIGN_CENTER = 1, VALIGN_BOTTOM = 2 };
    enum HAlign : int { HALIGN_LEFT = 0, HALIGN_CENTER = 1, HALIGN_RIGHT = 2 };

    static std::string VAlignToString(VAlign align);
    static std::string HAlignToString(HAlign align);
    // Case-insensitive "top"/"bottom" and "left"/"right"; anything else is the centre.
    static VAlign stringToVAlign(std::string const& text);
    static HAlign stringToHAlign(std::string const& text);

    // The font registered as "normal" (the font name stays empty).
    Widget_Label(int id, Vector2 const& pos, Vector2 const& size);
    Widget_Label(int id, Vector2 const& pos, Vector2 const& size, SharedPtr<Texture> background);
    // Paddings as fractions: right and left of the width, top and bottom of the height.
    Widget_Label(int id, Vector2 const& pos, Vector2 const& size, SharedPtr<Texture> background,
                 std::string const& text, std::string const& font, float paddingRight, float paddingLeft,
                 float paddingTop, float paddingBottom, VAlign vAlign, HAlign hAlign);
    // One fraction for all four paddings.
    Widget_Label(int id, Vector2 const& pos, Vector2 const& size, SharedPtr<Texture> background,
                 std::string const& text, std::string const& font, float padding, VAlign vAlign, HAlign hAlign);
    Widget_Label(Widget_Label const& other) = default;
    // Every setting of other; this label keeps its name and place in the tree.
    Widget_Label& operator=(Widget_Label const& other) = default;
    ~Widget_Label() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    // Puts every field of the label back to its default (the texture rectangle to the
    // background's own when slot 0 holds one).
    void init();

    using Widget::draw;
    void setLocalPosition2D(Vector2 const& position) override;
    void draw(SpriteBatch* batch) override;
    void setBaseSize(Vector2 size) override;
    void reloadFont() override;
    // Scrolls the tiles; never reports an event.
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;

    // Stores the text; with a font and a non-empty text measures, fits from the maximum
    // scale and places it.
    void setText(std::string const& text);
    void addText(std::string const& text);
    std::string const& getText() const { return mText; }

    // Paddings from fractions of the size; this one refits and places the text.
    void setPadding(float left, float right, float top, float bottom);
    // These three do not refit.
    void setTextEdgePaddingPercentSize(float fraction);
    void setTextEdgeLRPaddingPercentSize(float left, float right);
    void setTextEdgeTBPaddingPercentSize(float top, float bottom);

    void setTile(Vector2 const& tiles);
    // Tiles down follow from the tile aspect.
    void setTile(Vector2 const& tiles, float aspect);
    void setTileOffset(Vector2 const& offset);
    void setTileAnimation(Vector2 const& step);
    Vector2 const& getTextureTile() const { return mTiles; }
    Vector2 getTileOffsetBySize() const { return mTextureRect.mSize; }
    void _applyTile();

    // Fits the text scale into the box minus the paddings (never below 0, never NaN).
    void _setTextScale();
    // The offset from the label's position back to where the text is drawn.
    void _setTextTopLeft();

    Rect mTextureRect;
    Vector2 mTextOffset;
    // The text measured at scale 1.
    Vector2 mTextSize;
    Vector2 mTiles;
    Vector2 mTileAnimation;
    Color mBackgroundColor;
    Color mTextColor;
    float mPaddingLeft;
    float mPaddingRight;
    float mPaddingTop;
    float mPaddingBottom;
    float mMaxTextScale;
    float mTextScale;
    VAlign mVAlign;
    HAlign mHAlign;
    std::string mText;
    // While set, the height step of fitting applies at every fit.
    bool mAlwaysFitHeight;

protected:
    void _textureWasSet(int slot, SharedPtr<Texture> texture) override;

private:
    void _measureText();
    void _setBackground(SharedPtr<Texture> const& background);
};

} // namespace Vostrel
