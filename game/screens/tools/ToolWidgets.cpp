/*
 * Finds layout widgets for the tool screens and checks their kind before casting, so a changed
 * layout gives a null and mostly a log line instead of a wrong cast. A null manager is treated
 * like a missing widget.
 */
#include "game/screens/tools/ToolWidgets.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_Toggle.h"

#include <cstdint>

namespace Tumbel {
namespace ToolWidgets {

namespace {

Vostrel::Widget* ofKind(Vostrel::WidgetManager* manager, int id, unsigned int kind, char const* tag) {
    Vostrel::Widget* widget = manager ? manager->getWidget(id) : nullptr;
    // The later static_cast has no check of its own and relies on this one. A missing widget and
    // one of another kind are logged alike.
    if (!widget || widget->getType() != kind) {
        Vostrel::Logger::printf(tag, 4, "%s - layout lacks widget [%d] of kind [%u]; what needs it is skipped\n",
                                tag, id, kind);
        return nullptr;
    }
    return widget;
}

} // namespace

Vostrel::Widget* require(Vostrel::WidgetManager* manager, int id, char const* tag) {
    Vostrel::Widget* widget = manager ? manager->getWidget(id) : nullptr;
    if (!widget) {
        Vostrel::Logger::printf(tag, 4, "%s - layout lacks widget [%d]; what needs it is skipped\n", tag, id);
    }
    return widget;
}

Vostrel::Widget_Label* requireLabel(Vostrel::WidgetManager* manager, int id, char const* tag) {
    return static_cast<Vostrel::Widget_Label*>(ofKind(manager, id, Vostrel::WT_LABEL, tag));
}

Vostrel::Widget_Toggle* requireToggle(Vostrel::WidgetManager* manager, int id, char const* tag) {
    return static_cast<Vostrel::Widget_Toggle*>(ofKind(manager, id, Vostrel::WT_TOGGLE, tag));
}

// Checks the kind as ofKind does, but silently.
Vostrel::Widget_Toggle* findToggle(Vostrel::WidgetManager* manager, int id) {
    Vostrel::Widget* widget = manager ? manager->getWidget(id) : nullptr;
    return widget && widget->getType() == Vostrel::WT_TOGGLE ? static_cast<Vostrel::Widget_Toggle*>(widget)
                                                             : nullptr;
}

bool loaded(void const* record) {
    // The record is read as a 32-bit result code at its start, so only a loader's result may be
    // passed. A null record counts as not loaded.
    int32_t const* result = static_cast<int32_t const*>(record);
    return result && *result == Vostrel::WidgetHelper::kLoadOK;
}

} // namespace ToolWidgets
} // namespace Tumbel
