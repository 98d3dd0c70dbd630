// Waits until the level has finished loading. The gameplay screen hands in its own
// "finished loading" query, so the objects layer never needs the screen.
#pragma once

#include "Vostrel/animation/IAction.h"

#include <functional>

namespace Tumbel {

class Action_WaitForWorldLoad : public Vostrel::IAction {
public:
    using FinishedLoadingQuery = std::function<bool()>;

    explicit Action_WaitForWorldLoad(FinishedLoadingQuery finishedLoading);

    // The query's answer; an empty query never finishes.
    bool execute(float dt) override;

private:
    FinishedLoadingQuery mFinishedLoading;
};

} // namespace Tumbel
