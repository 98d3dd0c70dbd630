// A level source's solution block as a touch script for WorldTouchScript: taps, drags,
// holds and waits in material cells, as written (the level maker's replay turns them).
#pragma once

#include "game/world/WorldStepper.h"
#include "tools/levelmake/LevelReplay.h"
#include "tools/levelmake/LevelSource.h"

#include <vector>

namespace TestSupport {

inline std::vector<Tumbel::WorldTouchScript::Step> solutionScript(LevelMake::LevelSource const& level) {
    return LevelMake::touchScript(level.solution);
}

} // namespace TestSupport
