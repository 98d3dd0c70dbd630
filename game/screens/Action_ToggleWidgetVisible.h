#ifndef TUMBEL_SCREENS_ACTION_TOGGLEWIDGETVISIBLE_H
#define TUMBEL_SCREENS_ACTION_TOGGLEWIDGETVISIBLE_H

#include "Vostrel/animation/IAction.h"

namespace Vostrel {
class Widget;
}

namespace Tumbel {

// Shows or hides a widget (not owned) and finishes in the step it first runs.
class Action_ToggleWidgetVisible : public Vostrel::IAction {
public:
    Action_ToggleWidgetVisible(Vostrel::Widget* widget, bool visible);
    ~Action_ToggleWidgetVisible() override;

    bool execute(float dt) override;

private:
    Vostrel::Widget* mWidget;
    bool mVisible;
};

} // namespace Tumbel

#endif
