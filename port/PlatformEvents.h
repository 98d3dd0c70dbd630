// The hand-over from the platform's threads to the main thread. The platform calls the
// port's system, key, pointer and media callbacks on threads of its own; each callback only
// copies its arguments into a record here and returns. The frame loop drains the records at
// the top of every frame, in arrival order, so everything they cause (screen stack, sound
// tables, volumes, flags) happens on the main thread between two frames.
#pragma once

#include "platform/tvkit/tvkit.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace Port {

// One platform callback, copied.
struct PlatformEvent {
    enum Kind { SystemMessage, Key, Pointer, Media };

    Kind kind = SystemMessage;
    unsigned int code = 0;  // the system message type, the key code or the media event
    int condition = 0;      // key and pointer: the key condition
    int x = 0;              // pointer: the pixel position
    int y = 0;
    int channel = 0;        // media: the channel
    bool hasInfo = false;   // key and pointer: an additional-input record came with it
    TVKIT_ADDITIONAL_INPUT_INFO_T info{}; // a copy: the platform's record lives only during the call

    static PlatformEvent systemMessage(int type);
    static PlatformEvent key(unsigned int key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T const* info);
    static PlatformEvent pointer(int x, int y, unsigned int key, int condition,
                                 TVKIT_ADDITIONAL_INPUT_INFO_T const* info);
    static PlatformEvent media(int channel, unsigned int event);

    // A pointer record of a move with a button held (conditions 2 and 6).
    bool isHeldMove() const;
};

// The locked queue between the platform's threads and the main thread. It stays small
// without losing anything that matters: a held-pointer move that follows another one still
// waiting replaces that one's position; presses, releases, keys, system messages and media
// events are always kept.
class PlatformEventQueue {
public:
    void push(PlatformEvent const& event);
    // Forgets the media events of the channel that wait here: they belong to what played on
    // it before a new sound (or video) starts there.
    void dropMediaEvents(int channel);
    // Marks the end of what one drain takes: records pushed later wait for the next drain.
    uint64_t mark() const;
    // The oldest record pushed before the mark; false when none is left.
    bool popBefore(uint64_t mark, PlatformEvent& event);
    size_t size() const;
    void clear();

private:
    struct Entry {
        uint64_t sequence;
        PlatformEvent event;
    };
    mutable std::mutex mLock;
    std::deque<Entry> mEntries;
    uint64_t mNextSequence = 0;
};

// The port's one queue.
PlatformEventQueue& platformEvents();

// Hands every record queued so far to its handler on this (the main) thread, in arrival
// order: system messages, keys and the pointer, media events. Records pushed meanwhile wait
// for the next drain.
void drainPlatformEvents();

// Lets the sound tables tell the queue when a new sound starts on a channel, so that events
// of what played there before are dropped. Start-up calls it once, before media events come.
void connectPlatformEvents();

} // namespace Port
