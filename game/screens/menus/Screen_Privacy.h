// The privacy policy (screen 548): the legal text screen with its own layout.
#pragma once

#include "game/screens/menus/Screen_LegalText.h"

namespace Tumbel {

class Screen_Privacy : public Screen_LegalText {
public:
    Screen_Privacy() : Screen_LegalText(kPrivacy) {}
};

} // namespace Tumbel
