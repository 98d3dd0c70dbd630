#pragma once

namespace Vostrel {

class VostrelGame;

// Receives the answers of one upgrade script run: errors an upgrade may meet
// again (an ALTER or CREATE that was already applied) are marked handled, every
// other error is logged and sent as an analytics event, and the run always goes
// on to its end; the completion stores the count of unhandled errors.
class DatabaseCallbackClass {
public:
    explicit DatabaseCallbackClass(VostrelGame& game) : mErrorCount(0), mGame(game) {}

    void databaseErrorCallback(void* data);
    void databaseCompletedCallback(void* data);

    int mErrorCount;
    VostrelGame& mGame;
};

} // namespace Vostrel
