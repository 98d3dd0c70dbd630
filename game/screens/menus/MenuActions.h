// What the front-end menus do alike: broadcast a game message, report a navigation to the
// analytics, turn a touch on the screen into a position in a pager camera's world, and open
// the developer tools' animation test.
#pragma once

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {
class Camera;
}

namespace Tumbel {

class MenuActions {
public:
    // A message of category MC_Game to every receiver.
    static void send(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList());
    // "navigation_action" with the button, the screen left and the screen reached.
    static void navigation(char const* button, char const* from, char const* to);
    // What to add to a screen position to reach the camera's world: the camera's offset
    // from the middle of the screen (none without a camera).
    static Vostrel::Vector2 cameraShift(Vostrel::Camera const* camera);
    // Pushes the animation test (502) on its camera (above the screens there, or alone) and
    // fades to it. The caller checks first that the screen can be made.
    static void openAnimationTest(bool popAll);
};

} // namespace Tumbel
