#ifndef TUMBEL_SCREENS_MENUS_SCREEN_SETTINGSBACKGROUND_H
#define TUMBEL_SCREENS_MENUS_SCREEN_SETTINGSBACKGROUND_H

#include "game/screens/menus/BackdropScreen.h"

namespace Tumbel {

// The still backdrop under the settings pages, drawn in the layer-1 pass before the page
// above it: widget layer 0 as it is, layer 1 multiplied onto what lies below (a shade that
// darkens it), layers 2 and up over both. Reacts to no input.
class Screen_SettingsBackground : public BackdropScreen {
public:
    Screen_SettingsBackground();
    ~Screen_SettingsBackground() override;

    void enter() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void _buildUI() override;

    // The layout callback; the backdrop needs nothing from it.
    void _finishedLoadingWidgets(void* result);
};

} // namespace Tumbel

#endif
