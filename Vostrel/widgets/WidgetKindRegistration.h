// The widget kinds a layout can build: how each is made and how it takes a prototype's
// settings. What a kind reads of its layout element is its own (Widget::readLayout).
#pragma once

#include "Vostrel/core/Vector2.h"
#include "Vostrel/widgets/Widget.h"

#include <vector>

namespace Vostrel {

struct WidgetKindEntry {
    WidgetType type;
    // A new widget of the kind, in no tree.
    Widget* (*create)(int id, Vector2 const& position, Vector2 const& size);
    // Gives to every setting of from (a widget of the same kind), as the kind's assignment does.
    void (*copy)(Widget& to, Widget const& from);
};

// The table, filled on first use; one entry per kind, in WidgetType order. The manipulator
// is not in it: a layout only updates one that a screen made.
std::vector<WidgetKindEntry> const& widgetKinds();
// The kind's entry, or null when the table does not hold it.
WidgetKindEntry const* findWidgetKind(unsigned int type);

} // namespace Vostrel
