#ifndef VOSTREL_CORE_MESSAGE_H
#define VOSTREL_CORE_MESSAGE_H

#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/PropertyList.h"

namespace Vostrel {

// A broadcast message: category bits, a MID_* id and a payload. Built on the sender's
// stack and passed by const reference; receivers copy what they keep.
class Message {
public:
    Message(int category, int id, PropertyList const& properties = PropertyList())
        : mCategory(category), mID(id), mProperties(properties) {}
    virtual ~Message() {}

    int mCategory;
    int mID;
    PropertyList mProperties;
};

} // namespace Vostrel

#endif
