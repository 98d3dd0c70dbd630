// A timeline action that turns a level object about z from its angle at the action's first
// step to a target angle (radians), linearly over a duration.
#pragma once

#include "Vostrel/animation/IAction.h"

namespace Tumbel {

class InteractiveObject;

class Action_RotateInteractiveObject : public Vostrel::IAction {
public:
    // The object is not owned and must outlive the action. A duration of 0 or less sets
    // the target angle at the first step and finishes.
    Action_RotateInteractiveObject(InteractiveObject* object, float target, float duration);
    ~Action_RotateInteractiveObject() override;

    // Takes the object's angle as the start.
    void executeSetup(float dt) override;
    bool execute(float dt) override;
    // The angle at the time run so far, without touching the object.
    float _interpolate() const;

private:
    InteractiveObject* mObject;
    float mStart;
    float mTarget;
    float mDuration;
    float mElapsed;
};

} // namespace Tumbel
