// A timeline action that changes a level object's local 2D scale from what it is at the
// action's first step to a target, linearly or eased (cosine), over a duration.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Vector2.h"

namespace Tumbel {

class InteractiveObject;

class Action_ScaleInteractiveObject : public Vostrel::IAction {
public:
    // The object is not owned and must outlive the action. A duration of 0 or less sets the
    // target at the first step and finishes.
    Action_ScaleInteractiveObject(InteractiveObject* object, Vostrel::Vector2 const& target, float duration,
                                  bool eased);
    ~Action_ScaleInteractiveObject() override;

    // Takes the object's scale as the start.
    void executeSetup(float dt) override;
    bool execute(float dt) override;
    // The scale at the time run so far, without touching the object.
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
