#ifndef VOSTREL_CORE_BROADCASTMANAGER_H
#define VOSTREL_CORE_BROADCASTMANAGER_H

#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"

#include <vector>

namespace Vostrel {

// Hands messages synchronously to the receivers in registration order, to those whose
// mask shares a bit with the message category, until one consumes it. Created on first
// use and kept until exit.
//
// Receivers may send further messages from messageRx. A receiver destroyed while a
// delivery runs is not called any more; one registered while a delivery runs takes part
// only in the deliveries that start after it.
class BroadcastManager {
public:
    static BroadcastManager* getInstancePtr();

    // True when a receiver consumed the message.
    bool messageTx(Message const& message);

    int getReceiverCount() const;

private:
    friend class MessageReceiver;

    BroadcastManager();
    BroadcastManager(BroadcastManager const&) = delete;
    BroadcastManager& operator=(BroadcastManager const&) = delete;

    void _addReceiver(MessageReceiver* receiver);
    void _removeReceiver(MessageReceiver* receiver);
    // Drops the slots of receivers removed during deliveries.
    void _compact();

    static BroadcastManager* mInstancePtr;

    // Registration order; a slot is set to null when its receiver goes during a delivery.
    std::vector<MessageReceiver*> mReceivers;
    int mReceiverCount;
    int mDeliveryDepth;
    bool mHasEmptySlots;
};

} // namespace Vostrel

#endif
