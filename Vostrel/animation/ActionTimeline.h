#ifndef VOSTREL_ANIMATION_ACTIONTIMELINE_H
#define VOSTREL_ANIMATION_ACTIONTIMELINE_H

#include "Vostrel/animation/ActionSequence.h"

#include <vector>

namespace Vostrel {

// Numbered tracks, each a sequence, that all advance every step. A timeline never
// finishes; its owner steps it for as long as it lives.
class ActionTimeline : public IAction {
public:
    // trackCount empty tracks (none for 0 or less).
    explicit ActionTimeline(int trackCount = 0);
    // Clears every track first, then releases the tracks.
    ~ActionTimeline() override;

    // Steps every track from 0 upward; always false.
    bool execute(float dt) override;

    void addTrack();
    // Appends empty tracks until there are at least count.
    void reserve(int count);
    int getTrackCount() const { return static_cast<int>(mTracks.size()); }

    // Appends the action to the end of the track. A track number out of range drops
    // the action: the timeline was its only owner, so it is destroyed at once.
    void addActionToTrack(int track, SharedPtr<IAction> action);
    template <class T> void addActionToTrack(int track, T* action) { addActionToTrack(track, CreateActionPtr(action)); }

    // Drops every action of one track; the track stays.
    void clearTrack(int track);
    // Drops every action of every track; the tracks stay.
    void clearActions();

    // Leaf actions still queued on the track; 0 when it is idle (or out of range).
    int getActionUnitsForTrack(int track) const;

private:
    bool _isValidTrack(int track) const { return track >= 0 && track < static_cast<int>(mTracks.size()); }

    std::vector<SharedPtr<ActionSequence>> mTracks;
};

} // namespace Vostrel

#endif
