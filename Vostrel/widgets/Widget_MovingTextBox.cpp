/*
 * Runs a list of strings through a box one at a time. mTextOffset is the state that moves:
 * _startCurrentString puts it just outside the box, update shifts it by speed times elapsed time,
 * and draw adds it to the world position. Once the line has passed the far edge of mTextArea,
 * update calls advanceToNextString, which starts the next line. mTextArea is in world coordinates,
 * so changes of position, size or padding have to compute it again.
 */
#include "Vostrel/widgets/Widget_MovingTextBox.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/widgets/LayoutReader.h"

#include <cmath>
#include <cstdlib>

namespace Vostrel {

float const Widget_MovingTextBox::DEFAULT_SPEED = 30.0f;

Widget_MovingTextBox::Widget_MovingTextBox(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_MOVING_TEXT_BOX, pos, size, PortraitUp, 1), mCurrentString(-1), mDirection(Left) {
    // An inherited member, so it cannot stand in the initialiser list.
    mSpeed = DEFAULT_SPEED;
    computeTextArea(*this);
}

Widget_MovingTextBox::Widget_MovingTextBox(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture,
                                           std::string const& font, MovementDirection direction, float left,
                                           float right, float top, float bottom, float speed)
    : Widget_MovingTextBox(id, pos, size) {
    mPaddingL = left;
    mPaddingR = right;
    mPaddingT = top;
    mPaddingB = bottom;
    mDirection = direction;
    mSpeed = speed;
    setFont(font);
    setTexture(0, texture);
    // The delegated constructor computed the area before these paddings were set, so it is
    // computed again.
    computeTextArea(*this);
}

Widget_MovingTextBox::~Widget_MovingTextBox() {}

TextLineInfo const* Widget_MovingTextBox::getCurrentString() const {
    // The test for -1 comes before the cast, which would turn it into a huge index. The pointer
    // goes into mStrings, so do not keep it across addString, which may reallocate the vector.
    return mCurrentString >= 0 && size_t(mCurrentString) < mStrings.size() ? &mStrings[size_t(mCurrentString)]
                                                                              : nullptr;
}

void Widget_MovingTextBox::_startCurrentString() {
    TextLineInfo const* line = getCurrentString();
    if (!line) {
        return;
    }
    Vector2 const s = getSize();
    float const w = line->size.x;
    float const h = line->size.y;
    switch (mDirection) {
    case Right:
        mTextOffset = Vector2(-(s.x + w) / 2.0f, -h / 2.0f);
        break;
    case Up:
        mTextOffset = Vector2(-w / 2.0f, (s.y + h) / 2.0f);
        break;
    case Down:
        mTextOffset = Vector2(-w / 2.0f, -(s.y + h) / 2.0f);
        break;
    default:
        mTextOffset = Vector2((s.x + w) / 2.0f, -h / 2.0f);
        break;
    }
}

void Widget_MovingTextBox::addString(std::string const& text) {
    mStrings.push_back(measure(*this, text));
    // Only the first string starts at once; later ones wait for their turn, so adding them does
    // not disturb the line on its way.
    if (mStrings.size() == 1) {
        mCurrentString = 0;
        _startCurrentString();
    }
}

void Widget_MovingTextBox::advanceToNextString() {
    if (mStrings.empty()) {
        return;
    }
    // Wraps round: with three strings, index 2 is followed by 0. A single string follows itself
    // and starts over.
    mCurrentString = (mCurrentString + 1) % int(mStrings.size());
    _startCurrentString();
}

void Widget_MovingTextBox::setPadding(float left, float right, float top, float bottom) {
    mPaddingL = left;
    mPaddingR = right;
    mPaddingT = top;
    mPaddingB = bottom;
    computeTextArea(*this);
}

void Widget_MovingTextBox::setLocalPosition2D(Vector2 const& position) {
    Widget::setLocalPosition2D(position);
    // update compares this area with world positions, so it has to move along with the box.
    computeTextArea(*this);
}

void Widget_MovingTextBox::setBaseSize(Vector2 size) {
    Widget::setBaseSize(size);
    computeTextArea(*this);
}

bool Widget_MovingTextBox::update(float dt, WidgetActionRet& record) {
    if (TextLineInfo const* line = getCurrentString()) {
        Vector2 const w = getWorldPosition2D();
        Rect const& a = mTextArea;
        // Speed is in units per unit of dt: 30 with a dt of 0.5 moves the line by 15.
        float const step = dt * mSpeed;
        bool gone = false;
        switch (mDirection) {
        case Right:
            mTextOffset.x += step;
            gone = w.x + mTextOffset.x - line->size.x / 2.0f > a.mPosition.x + a.mSize.x;
            break;
        case Up:
            mTextOffset.y -= step;
            gone = w.y + mTextOffset.y + line->size.y / 2.0f < a.mPosition.y;
            break;
        case Down:
            mTextOffset.y += step;
            gone = w.y + mTextOffset.y - line->size.y / 2.0f > a.mPosition.y + a.mSize.y;
            break;
        default:
            mTextOffset.x -= step;
            gone = w.x + mTextOffset.x + line->size.x / 2.0f < a.mPosition.x;
            break;
        }
        if (gone) {
            advanceToNextString();
        }
    }
    // Taps are reported whether or not there is a string to move.
    return reportTap(record);
}

void Widget_MovingTextBox::draw(SpriteBatch* batch) {
    if (batch) {
        drawBackground(*this, batch, getTexture(0));
        TextLineInfo const* line = getCurrentString();
        if (line && getFont()) {
            drawText(*this, batch, line->text, getWorldPosition2D() + mTextOffset);
        }
    }
    Widget::draw(batch);
}

void Widget_MovingTextBox::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    if (Property const* p = properties.getValueForKey("TextDisplayColor")) {
        mTextColor = p->asColor();
    }
    if (Property const* p = properties.getValueForKey("BGColorBlend")) {
        mBGColor = p->asColor();
    }
    if (Property const* p = properties.getValueForKey("TextScale")) {
        mTextScale = p->asFloat();
    }
    if (Property const* p = properties.getValueForKey("Text")) {
        mStrings.clear();
        // Replaces the whole list. addString then finds a single string and starts it from index
        // 0.
        mCurrentString = -1;
        addString(p->asString());
    }
    if (Property const* p = properties.getValueForKey("MovementDirection")) {
        mDirection = stringToMovementDirection(p->asString());
    }
    if (Property const* p = properties.getValueForKey("Speed")) {
        mSpeed = p->asFloat();
    }
    if (Property const* p = properties.getValueForKey("Padding")) {
        std::vector<std::string> const parts = StringHelper::split(p->asString(), ' ');
        // Expects left, right, top and bottom in that order; any other number of parts leaves the
        // paddings unchanged. The values go in as they are, not as fractions of the size, and atof
        // makes 0 of a part that is not a number.
        if (parts.size() == 4) {
            setPadding(float(std::atof(parts[0].c_str())), float(std::atof(parts[1].c_str())),
                       float(std::atof(parts[2].c_str())), float(std::atof(parts[3].c_str())));
        }
    }
}

std::string Widget_MovingTextBox::movementDirectionToString(MovementDirection direction) {
    switch (direction) {
    case Right:
        return "Right";
    case Up:
        return "Up";
    case Down:
        return "Down";
    default:
        return "Left";
    }
}

Widget_MovingTextBox::MovementDirection Widget_MovingTextBox::stringToMovementDirection(std::string const& text) {
    std::string const lower = StringHelper::toLower(text);
    if (lower == "right") {
        return Right;
    }
    if (lower == "up") {
        return Up;
    }
    if (lower == "down") {
        return Down;
    }
    // Unknown words mean Left, the same fallback as in movementDirectionToString.
    return Left;
}

void Widget_MovingTextBox::readLayout(LayoutReader const& layout) {
    setTexture(0, layout.texture("texBGName"));
    std::string const font = layout.text("font");
    // A layout that names no font gets the one called "normal".
    setFont(font.empty() ? std::string("normal") : font);
    std::string const direction = layout.lowerText("textMoveDirection");
    mDirection = direction == "right" ? Right : direction == "up" ? Up : direction == "down" ? Down : Left;
    LayoutEdges const padding = layout.readEdges("textPadding", "textPadding");
    setPadding(padding.left, padding.right, padding.top, padding.bottom);
    float value = 0.0f;
    // A speed of practically 0 is ignored and the current one kept, since a line that stands still
    // would never leave the area and the next could not follow. fabs lets negative speeds through.
    if (layout.readFloat("speed", value) && std::fabs(value) > 0.000001f)
        mSpeed = value;
    // The text colour is assigned in any case, black unless the layout gives one, while the
    // background colour below changes only if it is present.
    Color color(0, 0, 0, 255);
    layout.readColor("textColorRGB", false, color);
    mTextColor = color;
    if (layout.readColor("bgBlendColorRGB", false, color))
        mBGColor = color;
    // As with the speed, 0 counts as not given.
    if (layout.readFloat("textScale", value) && value != 0.0f)
        mTextScale = value;
}

} // namespace Vostrel
