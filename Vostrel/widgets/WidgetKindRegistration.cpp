/*
 * Keeps one constant table that ties a widget type to two functions, one that makes a widget of
 * that kind and one that copies settings between two widgets of it. Both functions are stamped out
 * of templates from the same class, so an entry cannot mix kinds. Callers look a type up with
 * findWidgetKind and call through the entry, which keeps the concrete classes out of their code.
 */
#include "Vostrel/widgets/WidgetKindRegistration.h"

#include "Vostrel/widgets/Widget_Animation.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_ClassicControls.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_IconList.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_MovingTextBox.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScoreCounter.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"
#include "Vostrel/widgets/Widget_SlideWheel.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "Vostrel/widgets/Widget_Spinner.h"
#include "Vostrel/widgets/Widget_TimedButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"

namespace Vostrel {

namespace {

template <class Kind> Widget* create(int id, Vector2 const& position, Vector2 const& size) {
    return new Kind(id, position, size);
}

// The casts are unchecked, so both widgets must really be of this Kind. Passing another kind is
// undefined behaviour.
template <class Kind> void copy(Widget& to, Widget const& from) {
    static_cast<Kind&>(to) = static_cast<Kind const&>(from);
}

template <class Kind> WidgetKindEntry kind(WidgetType type) {
    return WidgetKindEntry{type, &create<Kind>, &copy<Kind>};
}

// Lookup scans the list, so the order does not change what is found, but a kind left out here
// cannot be reached through findWidgetKind.
std::vector<WidgetKindEntry> registerWidgetKinds() {
    return {
        kind<Widget_ClassicControls>(WT_CLASSIC_CONTROLS),
        kind<Widget_PushButton>(WT_PUSH_BUTTON),
        kind<Widget_TimedButton>(WT_TIMED_BUTTON),
        kind<Widget_Spinner>(WT_SPINNER),
        kind<Widget_ColorPicker>(WT_COLOR_PICKER),
        kind<Widget_IconList>(WT_ICON_LIST),
        kind<Widget_Canvas>(WT_CANVAS),
        kind<Widget_Toggle>(WT_TOGGLE),
        kind<Widget_Slider>(WT_SLIDER),
        kind<Widget_Label>(WT_LABEL),
        kind<Widget_ProgressBar>(WT_PROGRESS_BAR),
        kind<Widget_MovingTextBox>(WT_MOVING_TEXT_BOX),
        kind<Widget_SlideWheel>(WT_SLIDEWHEEL),
        kind<Widget_ScrollableSet>(WT_SCROLLABLE_SET),
        kind<Widget_ScrollableGroup>(WT_SCROLLABLE_GROUP),
        kind<Widget_Group>(WT_GROUP),
        kind<Widget_FingerCatcher>(WT_FINGER_CATCHER),
        kind<Widget_ScoreCounter>(WT_SCORE_COUNTER),
        kind<Widget_ScrollableCamera>(WT_SCROLLABLE_CAMERA),
        // The copy makes its own actor with the prototype's requests.
        kind<Widget_Animation>(WT_ANIMATION),
    };
}

} // namespace

std::vector<WidgetKindEntry> const& widgetKinds() {
    // Not changed once built, so pointers to its entries stay valid between calls.
    static std::vector<WidgetKindEntry> const table = registerWidgetKinds();
    return table;
}

// Takes a plain number, so a value outside WidgetType simply matches no entry.
WidgetKindEntry const* findWidgetKind(unsigned int type) {
    for (WidgetKindEntry const& entry : widgetKinds())
        if (entry.type == type)
            return &entry;
    return nullptr;
}

} // namespace Vostrel
