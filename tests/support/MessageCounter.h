// Counts the broadcast messages of one category by id while it lives, and keeps each one's
// id and payload in the order they came.
#pragma once

#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"

#include <map>
#include <utility>
#include <vector>

namespace TestSupport {

class MessageCounter : public Vostrel::MessageReceiver {
public:
    explicit MessageCounter(int category = 16) : Vostrel::MessageReceiver(category) {}
    bool messageRx(Vostrel::Message const& message) override {
        ++seen[message.mID];
        received.emplace_back(message.mID, message.mProperties);
        return false;
    }
    // The payload of the last message with the id (an empty list when none came).
    Vostrel::PropertyList last(int id) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->first == id) {
                return it->second;
            }
        }
        return Vostrel::PropertyList();
    }
    std::map<int, int> seen;
    std::vector<std::pair<int, Vostrel::PropertyList>> received;
};

} // namespace TestSupport
