/*
 * Checks how the broadcast manager hands a message to its receivers: order, mask filter,
 * consumption, and receivers that come or go during a delivery. A Listener joins the process-wide
 * manager when constructed and leaves it when destroyed, so scopes and unique_ptr resets decide
 * who is registered. Every call appends "name:id" to a log shared by the listeners of a test, and
 * the tests compare that log with the exact expected sequence. The manager is a singleton, so
 * receiver counts are compared with one taken before the test's own listeners exist.
 */
#include "Vostrel/core/BroadcastManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

class Listener : public MessageReceiver {
public:
    Listener(std::string name, int mask, std::vector<std::string>& log, bool consumes = false)
        : MessageReceiver(mask), mName(std::move(name)), mLog(log), mConsumes(consumes) {}

    bool messageRx(Message const& message) override {
        mLog.push_back(mName + ":" + std::to_string(message.mID));
        // Runs after the log entry, so whatever a nested broadcast logs comes behind the entry of
        // the message that caused it.
        if (onMessage) {
            onMessage(message);
        }
        return mConsumes;
    }

    std::function<void(Message const&)> onMessage;

private:
    std::string mName;
    std::vector<std::string>& mLog;
    bool mConsumes;
};

typedef std::vector<std::string> Log;

} // namespace

TEST(BroadcastManagerTest, DeliversInRegistrationOrderByMaskUntilConsumed) {
    Log log;
    int const before = BroadcastManager::getInstancePtr()->getReceiverCount();
    {
        Listener a("a", MC_Game, log);
        Listener other("other", 0x20, log);
        Listener all("all", MC_All, log);
        std::unique_ptr<Listener> consumer(new Listener("consumer", MC_Game, log, true));
        Listener late("late", MC_Game, log);
        EXPECT_EQ(before + 5, BroadcastManager::getInstancePtr()->getReceiverCount());

        PropertyList payload;
        payload.setValueForKey("version", Property("1.0"));
        Message message(MC_Game, MID_NotifyVersion, payload);
        // The consumer's true result ends the delivery before "late" is reached and becomes the
        // result of messageTx.
        EXPECT_TRUE(BroadcastManager::getInstancePtr()->messageTx(message));
        EXPECT_EQ(Log({"a:1019", "all:1019", "consumer:1019"}), log);
        EXPECT_EQ("1.0", message.mProperties["version"].asString());

        // Without the consumer, nobody consumes: every matching receiver sees it once.
        consumer.reset();
        log.clear();
        EXPECT_FALSE(BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_ResetProgress)));
        EXPECT_EQ(Log({"a:1158", "all:1158", "late:1158"}), log);

        log.clear();
        EXPECT_FALSE(BroadcastManager::getInstancePtr()->messageTx(Message(0x20, MID_OpenURL)));
        EXPECT_EQ(Log({"other:1028", "all:1028"}), log);
    }
    EXPECT_EQ(before, BroadcastManager::getInstancePtr()->getReceiverCount());
}

TEST(BroadcastManagerTest, ReceiversChangingDuringADeliveryAreHandledSafely) {
    Log log;
    int const before = BroadcastManager::getInstancePtr()->getReceiverCount();
    Listener first("first", MC_Game, log);
    std::unique_ptr<Listener> doomed(new Listener("doomed", MC_Game, log));
    std::unique_ptr<Listener> added;
    first.onMessage = [&](Message const& message) {
        // The id check also ends the recursion: the nested message comes back to "first" with
        // another id.
        if (message.mID == MID_PlayMovie) {
            // Destroyed mid-delivery: not called any more. Registered mid-delivery: only
            // in later deliveries.
            doomed.reset();
            added.reset(new Listener("added", MC_Game, log));
            // A receiver may broadcast from its handler.
            BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_NotifyMovieStopped));
        }
    };
    Listener last("last", MC_Game, log);

    EXPECT_FALSE(BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_PlayMovie)));
    // The nested 1106 runs to its end inside the first handler and already reaches "added". Then
    // 1102 goes on to "last" alone, as "doomed" is gone and "added" joined after that delivery
    // began.
    EXPECT_EQ(Log({"first:1102", "first:1106", "last:1106", "added:1106", "last:1102"}), log);

    log.clear();
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_DefaultLanguageInUse));
    EXPECT_EQ(Log({"first:1126", "last:1126", "added:1126"}), log);
    added.reset();
    EXPECT_EQ(before + 2, BroadcastManager::getInstancePtr()->getReceiverCount());
}

TEST(BroadcastManagerTest, CopiedReceiverIsRegisteredOnItsOwn) {
    Log log;
    Listener original("original", MC_Game, log);
    {
        // The copy takes over name, mask and log reference, so one message leaves two equal
        // entries.
        Listener copy(original);
        BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_LevelStarted));
        EXPECT_EQ(Log({"original:1095", "original:1095"}), log);
    }
    log.clear();
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_LevelStarted));
    EXPECT_EQ(Log({"original:1095"}), log);
}
