// The ordinary button: a textured face (a second texture while pressed), an optional
// caption fitted into it, tints and caption colours for the normal, pressed and disabled
// looks, and attached labels that move and recolour with it. It clicks when the finger
// that pressed it is lifted over it, or at the press when it reacts on down.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/widgets/Widget.h"

#include <string>
#include <vector>

namespace Vostrel {

class Widget_Group;
class Widget_Label;

class Widget_PushButton : public Widget {
public:
    // No textures; the font registered as "normal" (the font name stays empty).
    Widget_PushButton(int id, Vector2 pos, Vector2 size);
    Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> normal, bool reactOnDown);
    Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> normal, bool reactOnDown,
                      std::string const& displayText, std::string const& font);
    Widget_PushButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> normal, SharedPtr<Texture> hilight,
                      bool reactOnDown, std::string const& displayText, std::string const& font);
    // Every setting but the attached labels and the label group: the copy starts with none.
    Widget_PushButton(Widget_PushButton const& other);
    // The same; this button keeps its own labels and label group, name and tree place.
    Widget_PushButton& operator=(Widget_PushButton const& other);
    // Deletes the label group (not the labels).
    ~Widget_PushButton() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    using Widget::draw;
    using Widget::getTexture;
    using Widget::setTexture;

    void setLocalPosition2D(Vector2 const& position) override;
    void setLocalScale2D(Vector2 const& scale) override;
    void applyPositionOffset2D(Vector2 const& offset) override;
    void draw(SpriteBatch* batch) override;
    // Ends a press in progress without an event.
    void reset() override;
    void reloadFont() override;
    // One event at most: valInt1 1 for a click, 0 for the end of a press that did not click.
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    void setTexture(SharedPtr<Texture> texture);
    SharedPtr<Texture> getTexture() const { return mNormalTexture; }
    void setHilightTexture(SharedPtr<Texture> texture);
    SharedPtr<Texture> getHilightTexture() const { return mHilightTexture; }
    void _applyTile();
    void setTile(Vector2 tiles);
    void setTile(Vector2 tiles, float aspect);
    void setTileOffset(Vector2 offset);
    void setTileAnimation(Vector2 step);
    // Mirrors the normal rectangle; a second call mirrors back.
    void setTextureFlipped(bool horizontally, bool vertically);

    void setDisplayText(std::string const& text);
    std::string const& getDisplayText() const { return mDisplayText; }
    // Fits the caption into the size less the text paddings, never above scale 1.
    void _resizeFont();

    // Attaches a label that then moves and recolours with the button (not owned).
    void addLabel(Widget_Label* label);
    std::vector<Widget_Label*> const& getAttachedLabels() const { return mAttachedLabels; }
    Widget_Group* getLabelGroup() const { return mLabelGroup; }
    bool isPressed() const { return mPressed; }
    int getPressingFinger() const { return mPressingFinger; }

    SharedPtr<Texture> mNormalTexture;
    SharedPtr<Texture> mHilightTexture;
    Rect mNormalRect;
    Rect mHilightRect;
    Vector2 mTiles;
    Vector2 mTileAnimation;
    // Click at the press instead of at the lift.
    bool mReactOnDown;
    Color mNormalTint;
    Vector2 mTextOffset;
    Vector2 mTextHilightOffset;
    float mHorizontalTextPadding;
    float mVerticalTextPadding;
    float mTextScale;
    Color mTextColor;
    Color mPressedTextColor;
    Color mDisabledTint;
    Color mDisabledTextColor;
    Color mPressedTint;
    // Takes a finger that slides onto it, as a press; off by default.
    bool mAcceptsEntered;

private:
    void _init(SharedPtr<Texture> const& normal, SharedPtr<Texture> const& hilight, bool reactOnDown);
    void _copySettings(Widget_PushButton const& other);

    int mPressingFinger;
    bool mClickPending;
    bool mReleasePending;
    bool mPressed;
    std::string mDisplayText;
    std::vector<Widget_Label*> mAttachedLabels;
    Widget_Group* mLabelGroup;
};

} // namespace Vostrel
