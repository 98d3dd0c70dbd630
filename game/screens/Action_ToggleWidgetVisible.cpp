/*
 * Sets a widget's visibility to a value fixed at construction; the widget must be non-null and
 * still exist when execute runs.
 */
#include "game/screens/Action_ToggleWidgetVisible.h"

#include "Vostrel/widgets/Widget.h"

namespace Tumbel {

Action_ToggleWidgetVisible::Action_ToggleWidgetVisible(Vostrel::Widget* widget, bool visible)
    : mWidget(widget), mVisible(visible) {}

Action_ToggleWidgetVisible::~Action_ToggleWidgetVisible() {}

bool Action_ToggleWidgetVisible::execute(float dt) {
    (void)dt;
    mWidget->setVisible(mVisible);
    return true;
}

} // namespace Tumbel
