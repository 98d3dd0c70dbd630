// A timeline action that moves a level object's local 2D position from where it is at the
// action's first step to a target over a duration, linearly or eased.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Vector2.h"

namespace Tumbel {

class InteractiveObject;

class Action_MoveInteractiveObject : public Vostrel::IAction {
public:
    // The object is not owned and must outlive the action. A duration of 0 or less puts
    // the object on the target at the first step and finishes.
    Action_MoveInteractiveObject(InteractiveObject* object, Vostrel::Vector2 const& target, float duration,
                                 bool eased);
    ~Action_MoveInteractiveObject() override;

    // Takes the object's position as the start.
    void executeSetup(float dt) override;
    bool execute(float dt) override;
    // The position at the time run so far, without touching the object.
    Vostrel::Vector2 _interpolate() const;

private:
    InteractiveObject* mObject;
    Vostrel::Vector2 mTarget;
    float mDuration;
    float mElapsed;
    Vostrel::Vector2 mStart;
    bool mEased;
};

} // namespace Tumbel
