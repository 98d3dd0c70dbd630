// A level source's solution block as a touch script for WorldTouchScript: taps, drags
// and waits in material cells, as written.
#pragma once

#include "game/world/WorldStepper.h"
#include "tools/levelmake/LevelSource.h"

#include <vector>

namespace TestSupport {

inline std::vector<Tumbel::WorldTouchScript::Step> solutionScript(LevelMake::LevelSource const& level) {
    std::vector<Tumbel::WorldTouchScript::Step> steps;
    for (LevelMake::SolutionStep const& source : level.solution) {
        Tumbel::WorldTouchScript::Step step;
        step.kind = source.kind == LevelMake::SolutionStep::Tap    ? Tumbel::WorldTouchScript::Step::Tap
                    : source.kind == LevelMake::SolutionStep::Drag ? Tumbel::WorldTouchScript::Step::Drag
                                                                   : Tumbel::WorldTouchScript::Step::Wait;
        for (LevelMake::Cell const& cell : source.cells) {
            step.cells.push_back(Tumbel::GridCell(cell.x, cell.y));
        }
        step.seconds = static_cast<float>(source.seconds);
        steps.push_back(step);
    }
    return steps;
}

} // namespace TestSupport
