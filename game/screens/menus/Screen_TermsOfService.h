// The terms of service (screen 547): the legal text screen with its own layout.
#pragma once

#include "game/screens/menus/Screen_LegalText.h"

namespace Tumbel {

class Screen_TermsOfService : public Screen_LegalText {
public:
    Screen_TermsOfService() : Screen_LegalText(kTermsOfService) {}
};

} // namespace Tumbel
