/*
 * Carries platform callbacks over to the main thread. The static makers copy a callback's
 * arguments into a record, push numbers it under the lock, and drainPlatformEvents takes a mark
 * and hands on what was numbered below it, one record at a time. The queue's lock is held only
 * inside its own methods, not while a handler runs, so a handler may itself push or drop records.
 */
#include "port/PlatformEvents.h"

#include "Vostrel/sound/MediaChannelTable.h"
#include "port/KPZMessageForwarder.h"
#include "port/MediaEvents.h"
#include "port/PortMain.h"
#include "port/RemoteInput.h"

namespace Port {

namespace {

int const kMovedAlso = 6; // the platform's second "moved while held" condition

// Without a record the copy stays zeroed, so readers must test hasInfo to tell that from a record
// of zeros.
void copyInfo(PlatformEvent& event, TVKIT_ADDITIONAL_INPUT_INFO_T const* info) {
    event.hasInfo = info != nullptr;
    if (info) {
        event.info = *info;
    }
}

} // namespace

PlatformEvent PlatformEvent::systemMessage(int type) {
    PlatformEvent event;
    event.kind = SystemMessage;
    event.code = static_cast<unsigned int>(type);
    return event;
}

PlatformEvent PlatformEvent::key(unsigned int key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T const* info) {
    PlatformEvent event;
    event.kind = Key;
    event.code = key;
    event.condition = condition;
    copyInfo(event, info);
    return event;
}

PlatformEvent PlatformEvent::pointer(int x, int y, unsigned int key, int condition,
                                     TVKIT_ADDITIONAL_INPUT_INFO_T const* info) {
    PlatformEvent event;
    event.kind = Pointer;
    event.code = key;
    event.condition = condition;
    event.x = x;
    event.y = y;
    copyInfo(event, info);
    return event;
}

PlatformEvent PlatformEvent::media(int channel, unsigned int mediaEvent) {
    PlatformEvent event;
    event.kind = Media;
    event.channel = channel;
    event.code = mediaEvent;
    return event;
}

bool PlatformEvent::isHeldMove() const {
    return kind == Pointer && (condition == TVKIT_KEY_COND_MOVED || condition == kMovedAlso);
}

// Waiting moves to (10, 10), (12, 11) and (15, 12) with the same button collapse into one record
// at (15, 12); a press or key between them ends the run, so the order of clicks and moves holds.
void PlatformEventQueue::push(PlatformEvent const& event) {
    std::lock_guard<std::mutex> guard(mLock);
    if (event.isHeldMove() && !mEntries.empty()) {
        PlatformEvent& last = mEntries.back().event;
        if (last.isHeldMove() && last.code == event.code && last.hasInfo == event.hasInfo) {
            // Only the newest position of a run of moves matters; the drain keeps the
            // position it handed on last as the previous one.
            last = event;
            // The entry keeps its first sequence number, so a move that arrives during a drain can
            // still go out with that drain.
            return;
        }
    }
    mEntries.push_back(Entry{mNextSequence++, event});
}

void PlatformEventQueue::dropMediaEvents(int channel) {
    std::lock_guard<std::mutex> guard(mLock);
    for (std::deque<Entry>::iterator it = mEntries.begin(); it != mEntries.end();) {
        if (it->event.kind == PlatformEvent::Media && it->event.channel == channel) {
            it = mEntries.erase(it);
        } else {
            ++it;
        }
    }
}

// With 7 and 8 waiting the mark is 9; a new entry made afterwards gets 9 and is not below the
// mark, so a handler that keeps pushing cannot hold the drain forever.
uint64_t PlatformEventQueue::mark() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mNextSequence;
}

bool PlatformEventQueue::popBefore(uint64_t mark, PlatformEvent& event) {
    std::lock_guard<std::mutex> guard(mLock);
    // Numbers ascend from front to back, even after media events were dropped, so testing the
    // front entry is enough.
    if (mEntries.empty() || mEntries.front().sequence >= mark) {
        return false;
    }
    event = mEntries.front().event;
    mEntries.pop_front();
    return true;
}

size_t PlatformEventQueue::size() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mEntries.size();
}

void PlatformEventQueue::clear() {
    std::lock_guard<std::mutex> guard(mLock);
    // The numbering goes on after a clear, so marks taken earlier stay valid.
    mEntries.clear();
}

PlatformEventQueue& platformEvents() {
    static PlatformEventQueue sQueue;
    return sQueue;
}

void drainPlatformEvents() {
    PlatformEventQueue& queue = platformEvents();
    uint64_t const end = queue.mark();
    // One record at a time: what a record starts (a new sound on a channel) may drop media
    // events that still wait behind it.
    PlatformEvent event;
    while (queue.popBefore(end, event)) {
        switch (event.kind) {
        case PlatformEvent::SystemMessage:
            handleSystemMessage(static_cast<int>(event.code));
            break;
        case PlatformEvent::Key:
            handleKeyEvent(event);
            break;
        case PlatformEvent::Pointer:
            handlePointerEvent(event);
            break;
        case PlatformEvent::Media:
            handleMediaEvent(event.channel, event.code);
            break;
        }
    }
    answerRefusedMovie();
}

void connectPlatformEvents() {
    Vostrel::MediaChannelTable::hooks().channelStarting = [](TVKIT_CHANNEL channel) {
        platformEvents().dropMediaEvents(channel);
    };
}

} // namespace Port
