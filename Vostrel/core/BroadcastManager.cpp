/*
 * Keeps a single list of receivers and walks it synchronously for every message sent. The list
 * must not shift under a running walk, so a depth counter tells removal whether a walk is active:
 * above zero, a slot is only set to null, and the gaps close once the outermost walk has ended.
 * Nothing here takes a lock, so calls must not overlap between threads.
 */
#include "Vostrel/core/BroadcastManager.h"

#include "Vostrel/core/Logger.h"

#include <algorithm>

namespace Vostrel {

BroadcastManager* BroadcastManager::mInstancePtr = nullptr;

BroadcastManager* BroadcastManager::getInstancePtr() {
    if (!mInstancePtr) {
        mInstancePtr = new BroadcastManager();
    }
    return mInstancePtr;
}

BroadcastManager::BroadcastManager() : mReceiverCount(0), mDeliveryDepth(0), mHasEmptySlots(false) {
    Logger::printf("Vostrel", 1, "BroadcastManager::BroadcastManager()\n");
}

int BroadcastManager::getReceiverCount() const {
    return mReceiverCount;
}

bool BroadcastManager::messageTx(Message const& message) {
    // Receivers registered during this delivery lie beyond this end and are not asked.
    size_t const end = mReceivers.size();
    bool consumed = false;
    ++mDeliveryDepth;
    for (size_t i = 0; i < end && !consumed; ++i) {
        // Read by index on each turn because messageRx may register a receiver, and the vector may
        // then reallocate, which would invalidate an iterator.
        MessageReceiver* receiver = mReceivers[i];
        if (receiver && (receiver->getCategoryMask() & message.mCategory) != 0) {
            consumed = receiver->messageRx(message);
        }
    }
    --mDeliveryDepth;
    // A send made from within messageRx ends with the depth still above zero; compacting there
    // would shift slots under the outer loop.
    if (mDeliveryDepth == 0 && mHasEmptySlots) {
        _compact();
    }
    return consumed;
}

void BroadcastManager::_addReceiver(MessageReceiver* receiver) {
    mReceivers.push_back(receiver);
    ++mReceiverCount;
    Logger::printf("Vostrel", 0, "BroadcastManager::_addReceiver( %p ) count %d\n", static_cast<void*>(receiver),
                   getReceiverCount());
}

void BroadcastManager::_removeReceiver(MessageReceiver* receiver) {
    Logger::printf("Vostrel", 0, "BroadcastManager::_removeReceiver( %p )...", static_cast<void*>(receiver));
    std::vector<MessageReceiver*>::iterator it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
    if (it == mReceivers.end()) {
        Logger::printf("Vostrel", 5, "not found!  new count %d\n", getReceiverCount());
        return;
    }
    if (mDeliveryDepth > 0) {
        // A delivery walks the list by index: keep the slots where they are.
        *it = nullptr;
        mHasEmptySlots = true;
    } else {
        mReceivers.erase(it);
    }
    // Null slots are not counted, so until compaction this can be lower than mReceivers.size().
    --mReceiverCount;
    Logger::printf("Vostrel", 0, "found.  new count %d\n", getReceiverCount());
}

void BroadcastManager::_compact() {
    mReceivers.erase(std::remove(mReceivers.begin(), mReceivers.end(), nullptr), mReceivers.end());
    mHasEmptySlots = false;
}

} // namespace Vostrel
