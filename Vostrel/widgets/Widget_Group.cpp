/*
 * Fans changes of position, scale, visibility and colour out to a set of member widgets. The set
 * is ordered by pointer and keeps with each member the offset measured in addWidget. Scaling
 * places the members from that stored offset, while moving uses the distances found at the time of
 * the call. getWidgets is no plain getter: it swaps the members for fresh copies first.
 */
#include "Vostrel/widgets/Widget_Group.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"

#include <cstring>

namespace Vostrel {

Widget_Group::Widget_Group(int id, Vector2 pos, Vector2 size) : Widget(id, WT_GROUP, pos, size, PortraitUp, 1) {}

Widget_Group::~Widget_Group() {}

void Widget_Group::addWidget(Widget* widget) {
    // The group must not hold itself, because setVisible and the other forwarding methods would
    // then call themselves without end.
    if (!widget || widget == this) {
        Logger::printf("Vostrel", 3, "Widget_Group [%s]: cannot hold %s\n", getName(),
                       widget ? "itself" : "a null widget");
        return;
    }
    mWidgets.insert(WidgetInfo{widget, widget->getLocalPosition2D() - getLocalPosition2D()});
}

// Names are compared as text, so only a widget named with the plain decimal form of the id can
// match.
Widget* Widget_Group::getWidget(int id) const {
    std::string const name = StringHelper::intToStr(id);
    for (WidgetInfo const& info : mWidgets) {
        if (name == info.widget->getName()) {
            return info.widget;
        }
    }
    return nullptr;
}

std::list<Widget*> Widget_Group::getWidgets() {
    _duplicateWidgets();
    std::list<Widget*> out;
    for (WidgetInfo const& info : mWidgets) {
        out.push_back(info.widget);
    }
    return out;
}

// Set elements are const, so the copies go into a second set that is swapped in at the end. Each
// copy keeps the offset of its source; the source widgets are neither changed nor deleted.
void Widget_Group::_duplicateWidgets() {
    std::set<WidgetInfo> copies;
    for (WidgetInfo const& info : mWidgets) {
        Widget* copy = nullptr;
        if (info.widget->getType() == WT_PUSH_BUTTON) {
            copy = new Widget_PushButton(*static_cast<Widget_PushButton*>(info.widget));
        } else if (info.widget->getType() == WT_LABEL) {
            copy = new Widget_Label(*static_cast<Widget_Label*>(info.widget));
        } else {
            copy = new Widget(*info.widget);
        }
        copies.insert(WidgetInfo{copy, info.offset});
    }
    mWidgets.swap(copies);
}

void Widget_Group::setColor(Color const& color) {
    for (WidgetInfo const& info : mWidgets) {
        setWidgetColor(info.widget, color);
    }
}

void Widget_Group::setWidgetColor(Widget* widget, Color const& color) {
    if (!widget) {
        return;
    }
    switch (widget->getType()) {
    case WT_LABEL: {
        Widget_Label* label = static_cast<Widget_Label*>(widget);
        label->mTextColor = color;
        if (label->getTexture(0)) {
            label->mBackgroundColor = color;
        }
        break;
    }
    case WT_PUSH_BUTTON: {
        Widget_PushButton* button = static_cast<Widget_PushButton*>(widget);
        button->mNormalTint = color;
        button->mTextColor = color;
        break;
    }
    case WT_GROUP:
        static_cast<Widget_Group*>(widget)->setColor(color);
        break;
    default:
        break;
    }
}

// The distances are taken before anything moves, and the group itself moves last. With the group
// at (10, 10) and a member at (15, 12), d is (5, 2), so moving the group to (100, 50) puts the
// member at (105, 52).
void Widget_Group::setLocalPosition2D(Vector2 const& position) {
    Vector2 const own = getWorldPosition2D();
    for (WidgetInfo const& info : mWidgets) {
        Vector2 const d = info.widget->getWorldPosition2D() - own;
        info.widget->setLocalPosition2D(position + d);
    }
    Widget::setLocalPosition2D(position);
}

void Widget_Group::applyPositionOffset2D(Vector2 const& offset) {
    for (WidgetInfo const& info : mWidgets) {
        info.widget->applyPositionOffset2D(offset);
    }
    Widget::applyPositionOffset2D(offset);
}

// Multiplies the stored offset by the group's scale: a group at (100, 50) with scale (2, 2) puts a
// member of offset (5, 2) at (110, 54). Callers must update the group's own scale first, since it
// is read here.
void Widget_Group::_placeMember(Widget* member, Vector2 const& offset) {
    Vector2 const p = getLocalPosition2D();
    Vector2 const s = getLocalScale2D();
    member->setLocalPosition2D(Vector2(p.x + s.x * offset.x, p.y + s.y * offset.y));
}

void Widget_Group::setLocalScale2D(Vector2 const& scale) {
    Widget::setLocalScale2D(scale);
    for (WidgetInfo const& info : mWidgets) {
        _placeMember(info.widget, info.offset);
        info.widget->setLocalScale2D(scale);
    }
}

void Widget_Group::applyScaleOffset2D(Vector2 const& offset) {
    Node::applyScaleOffset2D(offset);
    for (WidgetInfo const& info : mWidgets) {
        _placeMember(info.widget, info.offset);
        info.widget->applyScaleOffset2D(offset);
    }
}

void Widget_Group::setVisible(bool visible) {
    for (WidgetInfo const& info : mWidgets) {
        info.widget->setVisible(visible);
    }
    Widget::setVisible(visible);
}

void Widget_Group::draw(SpriteBatch* batch) {
    (void)batch;
}

bool Widget_Group::update(float dt, WidgetActionRet& record) {
    (void)dt;
    (void)record;
    return false;
}

} // namespace Vostrel
