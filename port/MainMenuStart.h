// Opening the main menu as the first screen, for whole-program runs of the menu while the
// start-up loading screen that normally leads to it is not part of the program.
#pragma once

namespace Port {

// The environment variable that asks for it ("1").
constexpr char const* kOpenMainMenuFirstVariable = "TUMBEL_OPEN_MAIN_MENU";

// When the variable is "1": loads the shared content the menu and the tutorial draw with
// (the interface atlases, the sound list, the text fonts), queues the main menu as on a
// first load and answers true. Otherwise does nothing and answers false.
bool openMainMenuFirst();

} // namespace Port
