// Counts the broadcast messages of one category by id while it lives.
#pragma once

#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"

#include <map>

namespace TestSupport {

class MessageCounter : public Vostrel::MessageReceiver {
public:
    explicit MessageCounter(int category = 16) : Vostrel::MessageReceiver(category) {}
    bool messageRx(Vostrel::Message const& message) override {
        ++seen[message.mID];
        return false;
    }
    std::map<int, int> seen;
};

} // namespace TestSupport
