// The base of the timeline actions that take one 2D value of a level object (its position,
// its scale) from what it is at the action's first step to a target over a duration,
// linearly or eased (cosine). A duration of 0 or less sets the target at the first step
// and finishes.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Vector2.h"

namespace Tumbel {

class InteractiveObject;

class Action_InteractiveObjectVector : public Vostrel::IAction {
public:
    ~Action_InteractiveObjectVector() override;

    // Takes the object's value as the start.
    void executeSetup(float dt) override;
    bool execute(float dt) override;
    // The value at the time run so far, without touching the object.
    Vostrel::Vector2 _interpolate() const;

protected:
    // The object is not owned and must outlive the action.
    Action_InteractiveObjectVector(InteractiveObject* object, Vostrel::Vector2 const& target, float duration,
                                   bool eased);
    virtual Vostrel::Vector2 _read(InteractiveObject const& object) const = 0;
    virtual void _write(InteractiveObject& object, Vostrel::Vector2 const& value) const = 0;

private:
    InteractiveObject* mObject;
    Vostrel::Vector2 mTarget;
    float mDuration;
    float mElapsed;
    Vostrel::Vector2 mStart;
    bool mEased;
};

} // namespace Tumbel
