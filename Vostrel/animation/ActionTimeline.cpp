#include "Vostrel/animation/ActionTimeline.h"

namespace Vostrel {

ActionTimeline::ActionTimeline(int trackCount) {
    for (int i = 0; i < trackCount; ++i) {
        addTrack();
    }
}

ActionTimeline::~ActionTimeline() {
    clearActions();
    mTracks.clear();
}

bool ActionTimeline::execute(float dt) {
    // By index with a copy of each track: a step may queue on any track, and an
    // idle track later in the pass starts its new action in this same pass.
    for (size_t i = 0; i < mTracks.size(); ++i) {
        SharedPtr<ActionSequence> track = mTracks[i];
        track->performExecute(dt);
    }
    return false;
}

void ActionTimeline::addTrack() {
    mTracks.push_back(SharedPtr<ActionSequence>(new ActionSequence()));
}

void ActionTimeline::reserve(int count) {
    while (static_cast<int>(mTracks.size()) < count) {
        addTrack();
    }
}

void ActionTimeline::addActionToTrack(int track, SharedPtr<IAction> action) {
    if (!_isValidTrack(track) || !action) {
        return;
    }
    mTracks[track]->addAction(action);
}

void ActionTimeline::clearTrack(int track) {
    if (_isValidTrack(track)) {
        mTracks[track]->clear();
    }
}

void ActionTimeline::clearActions() {
    for (size_t i = 0; i < mTracks.size(); ++i) {
        mTracks[i]->clear();
    }
}

int ActionTimeline::getActionUnitsForTrack(int track) const {
    if (!_isValidTrack(track)) {
        return 0;
    }
    return mTracks[track]->calculateActionUnits();
}

} // namespace Vostrel
