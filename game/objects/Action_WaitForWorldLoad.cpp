/*
 * Polls the supplied query on every step; the emptiness test comes first because calling an empty
 * std::function throws.
 */
#include "game/objects/Action_WaitForWorldLoad.h"

#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"

#include <utility>

namespace Tumbel {

Action_WaitForWorldLoad::Action_WaitForWorldLoad(FinishedLoadingQuery finishedLoading)
    : mFinishedLoading(std::move(finishedLoading)) {}

bool Action_WaitForWorldLoad::execute(float) {
    return mFinishedLoading && mFinishedLoading();
}

} // namespace Tumbel
