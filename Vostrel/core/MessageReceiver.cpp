/*
 * Ties each receiver's lifetime to the broadcast manager's list, so that construction, copying and
 * destruction keep the list in step.
 */
#include "Vostrel/core/MessageReceiver.h"

#include "Vostrel/core/BroadcastManager.h"

namespace Vostrel {

MessageReceiver::MessageReceiver(int mask) : mCategoryMask(mask) {
    BroadcastManager::getInstancePtr()->_addReceiver(this);
}

MessageReceiver::MessageReceiver(MessageReceiver const& other) : mCategoryMask(other.mCategoryMask) {
    BroadcastManager::getInstancePtr()->_addReceiver(this);
}

// Takes over only the mask. This object was registered by its own constructor and keeps that
// registration.
MessageReceiver& MessageReceiver::operator=(MessageReceiver const& other) {
    mCategoryMask = other.mCategoryMask;
    return *this;
}

MessageReceiver::~MessageReceiver() {
    BroadcastManager::getInstancePtr()->_removeReceiver(this);
}

bool MessageReceiver::messageRx(Message const& message) {
    (void)message;
    return false;
}

} // namespace Vostrel
