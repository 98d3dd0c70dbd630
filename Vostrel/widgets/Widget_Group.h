// A set of widgets moved, scaled, shown, hidden and recoloured as one. The members stay
// ordinary widgets of their manager: the group neither owns them nor links them under
// itself. It draws nothing, takes no finger and reports no event.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/widgets/Widget.h"

#include <list>
#include <set>

namespace Vostrel {

class Widget_Group : public Widget {
public:
    struct WidgetInfo {
        Widget* widget;
        // The member's local position minus the group's when it was added.
        Vector2 offset;
        bool operator<(WidgetInfo const& o) const { return widget < o.widget; }
    };

    Widget_Group(int id, Vector2 pos, Vector2 size);
    // The same members (pointers and offsets).
    Widget_Group(Widget_Group const& other) = default;
    Widget_Group& operator=(Widget_Group const& other) = default;
    // Forgets the members without destroying them.
    ~Widget_Group() override;

    using Widget::draw;
    void setLocalPosition2D(Vector2 const& position) override;
    void setLocalScale2D(Vector2 const& scale) override;
    void applyPositionOffset2D(Vector2 const& offset) override;
    void applyScaleOffset2D(Vector2 const& offset) override;
    void setVisible(bool visible) override;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& record) override;

    // A widget already a member keeps its first offset.
    void addWidget(Widget* widget);
    // The first member whose name is the id, or null.
    Widget* getWidget(int id) const;
    // Replaces every member by a copy, then hands the copies out; they belong to the caller.
    std::list<Widget*> getWidgets();
    void _duplicateWidgets();
    // Labels get it as text colour (and background colour over a texture), push buttons
    // as normal tint and text colour, groups pass it on.
    void setColor(Color const& color);
    // The same for one widget of any kind (nothing for null and for other kinds).
    static void setWidgetColor(Widget* widget, Color const& color);

    std::set<WidgetInfo> const& getMembers() const { return mWidgets; }

private:
    // Places a member from the group's position and scale and the member's offset.
    void _placeMember(Widget* member, Vector2 const& offset);

    std::set<WidgetInfo> mWidgets;
};

} // namespace Vostrel
