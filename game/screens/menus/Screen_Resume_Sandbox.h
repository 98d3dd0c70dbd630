// The level under the resume overlay: the sandbox gameplay screen as a resume screen. It
// plays its level without win or lose checks, results or HUD, pushes no calendar, and
// draws the level in the last screen layer (the sandbox gameplay screen's code).
#pragma once

#include "game/screens/Screen_Game_Sandbox.h"

namespace Tumbel {

class Screen_Resume_Sandbox : public Screen_Game_Sandbox {
public:
    Screen_Resume_Sandbox() { mResumeScreen = true; }
};

} // namespace Tumbel
