/*
 * Two flags link the step and the message handler: the first step sets mStarted, which opens the
 * message filter, and a matching message then sets mMovieDone, which execute() returns.
 */
#include "game/objects/Action_WaitForMovieToComplete.h"

#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"

#include <utility>

namespace Tumbel {

Action_WaitForMovieToComplete::Action_WaitForMovieToComplete()
    : Vostrel::MessageReceiver(Vostrel::MC_Game), mStarted(false), mMovieDone(false) {}

bool Action_WaitForMovieToComplete::execute(float) {
    mStarted = true;
    return mMovieDone;
}

bool Action_WaitForMovieToComplete::messageRx(Vostrel::Message const& message) {
    if (!mStarted || message.mID != Vostrel::MID_NotifyMovieStopped) {
        return false;
    }
    mMovieDone = true;
    return true;
}

} // namespace Tumbel
