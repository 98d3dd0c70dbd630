// Waits for the movie player's stop message (MID_NotifyMovieStopped). The action listens
// for its whole life but only reacts after its first step: a stop message that comes
// earlier is left for other receivers and does not end the wait. Once started, the stop
// message ends the wait at the next step and is consumed.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/MessageReceiver.h"

namespace Tumbel {

class Action_WaitForMovieToComplete : public Vostrel::IAction, public Vostrel::MessageReceiver {
public:
    Action_WaitForMovieToComplete();

    bool execute(float dt) override;
    bool messageRx(Vostrel::Message const& message) override;

private:
    bool mStarted;
    bool mMovieDone;
};

} // namespace Tumbel
