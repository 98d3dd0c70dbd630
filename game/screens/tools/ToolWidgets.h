// Lookups the developer screens share: a widget of a layout by id and kind, logged with
// the screen's tag and the id when the layout lacks it, so that what needs it is skipped.
#ifndef TUMBEL_SCREENS_TOOLS_TOOLWIDGETS_H
#define TUMBEL_SCREENS_TOOLS_TOOLWIDGETS_H

#include "Vostrel/widgets/Widget.h"

namespace Vostrel {
class WidgetManager;
class Widget_Label;
class Widget_Toggle;
} // namespace Vostrel

namespace Tumbel {
namespace ToolWidgets {

// The widget of that id, or null (logged) when the manager has none.
Vostrel::Widget* require(Vostrel::WidgetManager* manager, int id, char const* tag);
// The label of that id, or null (logged) when there is none or it is another kind.
Vostrel::Widget_Label* requireLabel(Vostrel::WidgetManager* manager, int id, char const* tag);
// The same for a toggle.
Vostrel::Widget_Toggle* requireToggle(Vostrel::WidgetManager* manager, int id, char const* tag);
// The toggle of that id, or null without a log line (an optional one).
Vostrel::Widget_Toggle* findToggle(Vostrel::WidgetManager* manager, int id);
// Whether the loader's result record reports a loaded layout.
bool loaded(void const* record);

} // namespace ToolWidgets
} // namespace Tumbel

#endif
