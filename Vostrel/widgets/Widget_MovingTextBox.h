// A box that moves one line of text through its inner area, like a ticker, in one of four
// directions; when the line has left the area the next string follows, round and round.
// A tap is reported as an event.
#pragma once

#include "Vostrel/widgets/TextBoxState.h"
#include "Vostrel/widgets/Widget.h"

#include <vector>

namespace Vostrel {

class Widget_MovingTextBox : public Widget, public TextBoxState {
public:
    enum MovementDirection { Left = 0, Right = 1, Up = 2, Down = 3 };
    static float const DEFAULT_SPEED;

    // Speed 30, scale 1, paddings 0, direction Left until the layout sets them.
    Widget_MovingTextBox(int id, Vector2 pos, Vector2 size);
    Widget_MovingTextBox(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture, std::string const& font,
                         MovementDirection direction, float left, float right, float top, float bottom, float speed);
    Widget_MovingTextBox(Widget_MovingTextBox const& other) = default;
    Widget_MovingTextBox& operator=(Widget_MovingTextBox const& other) = default;
    ~Widget_MovingTextBox() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init() {}
    void addString(std::string const& text);
    void advanceToNextString();
    void setPadding(float left, float right, float top, float bottom);
    TextLineInfo const* getCurrentString() const;

    static std::string movementDirectionToString(MovementDirection direction);
    static MovementDirection stringToMovementDirection(std::string const& text);

    void setLocalPosition2D(Vector2 const& position) override;
    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    void setBaseSize(Vector2 size) override;
    void reset() override { mFingerID = -1; }
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;
    bool acceptNewFingerDown(int id, FingerInfo*) override { return takeFinger(id); }
    bool releaseFingerMoved(int id, FingerInfo*) override { return letGoUnlessHeld(id); }
    bool releaseFingerStayed(int id, FingerInfo*) override { return letGoUnlessHeld(id); }
    void releaseFingerUp(int id, FingerInfo*) override { fingerUp(id); }
    bool releaseFingerLeft(int id, FingerInfo*) override { return fingerLeft(id); }
    void notifyFingerLost(int id, FingerInfo*) override { fingerLost(id); }

    std::vector<TextLineInfo> mStrings;
    // Index into mStrings; -1 for none.
    int mCurrentString;
    int mDirection;

private:
    void _startCurrentString();
};

} // namespace Vostrel
