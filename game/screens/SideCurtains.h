// The two side curtains: labels 1000 and 1001 over the screen's left and right edges, made
// by the screens that frame their content between them (the gameplay screen, the settings
// pages and the screens that share their look).
#pragma once

namespace Vostrel {
class WidgetManager;
}

namespace Tumbel {

class SideCurtains {
public:
    static int const kLeftId = 1000;
    static int const kRightId = 1001;

    // Narrow: "side_left.png" and "side_right.png" centred at (0.075, 0.01) and (0.92, 0.01)
    // of the screen, each 0.18 of its width and twice its height. Full: "side_left_full.png"
    // and "side_right_full.png" at (0.15, 0.01) and (0.85, 0.01), twice the screen's height
    // and as wide as their texture's aspect gives at the screen's height, times 1.05.
    // Both labels go into the manager with the touch priority and, when layer is 0 or more,
    // on that drawing layer; then their positions are applied (setCurtainPositions).
    static void add(Vostrel::WidgetManager& manager, int touchPriority, int layer, bool full);
};

} // namespace Tumbel
