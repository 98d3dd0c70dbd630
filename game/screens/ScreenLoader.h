#ifndef TUMBEL_SCREENS_SCREENLOADER_H
#define TUMBEL_SCREENS_SCREENLOADER_H

#include "game/screens/ScreenTypes.h"

namespace Vostrel {
class GameScreen;
}

namespace Tumbel {

// The game's screen factory. Start-up keeps one object for the whole process and registers
// screenFromName, bound to it, with the screen stack; making the object also connects the
// settings layer's level start to the screens' navigation.
class ScreenLoader {
public:
    ScreenLoader();

    // data is the stack's ScreenLoaderRequest: its screen is set to a new screen of the
    // class the requested id names, or null (logged) for an id that names none.
    void screenFromName(void* data);

    // The new screen for an id, or null.
    static Vostrel::GameScreen* createScreen(unsigned int id);

    // Whether a push of the id would get a screen: this table names a class for it, or
    // another loader registered with the screen stack makes one. Screens ask it before
    // leaving for a screen whose class may not exist yet, so that they stay instead of
    // leaving an empty stack.
    static bool canBuild(unsigned int id);
    // canBuild of the id; when the id has no screen yet, one log line: "<who> - no screen
    // [<id>] for <what> yet; staying".
    static bool canOpen(unsigned int id, char const* who, char const* what);

private:
    // Set while canBuild asks the stack's loaders, so this factory's refusal is not logged.
    static bool sProbing;
};

} // namespace Tumbel

#endif
