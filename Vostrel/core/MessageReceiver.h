#ifndef VOSTREL_CORE_MESSAGERECEIVER_H
#define VOSTREL_CORE_MESSAGERECEIVER_H

namespace Vostrel {

class Message;

// Base of every object that listens to broadcasts: registers with the broadcast manager
// on construction (at the end of the list) and unregisters on destruction.
class MessageReceiver {
public:
    // mask: MessageCategory bits; the receiver gets the messages whose category shares a bit.
    explicit MessageReceiver(int mask);
    // A copy is a receiver of its own, registered at the end of the list.
    MessageReceiver(MessageReceiver const& other);
    MessageReceiver& operator=(MessageReceiver const& other);
    virtual ~MessageReceiver();

    // True consumes the message: no later receiver sees it.
    virtual bool messageRx(Message const& message);

    int getCategoryMask() const { return mCategoryMask; }

protected:
    int mCategoryMask;
};

} // namespace Vostrel

#endif
