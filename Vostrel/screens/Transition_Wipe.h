#ifndef VOSTREL_SCREENS_TRANSITION_WIPE_H
#define VOSTREL_SCREENS_TRANSITION_WIPE_H

#include "Vostrel/screens/Transition.h"

namespace Vostrel {

// A screen-sized rectangle of the cover colour slides over the screen and off again.
// Directions ("wipeDirection", "wipeDirectionIn", "wipeDirectionOut"): 0 towards the left,
// 1 towards the right, 2 upwards, 3 downwards.
class Transition_Wipe : public Transition {
public:
    Transition_Wipe();
    ~Transition_Wipe() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    Vector2 const& getStartPosition() const { return mStartPosition; }
    Vector2 const& getEndPosition() const { return mEndPosition; }
    Vector2 const& getCurrentPosition() const { return mCurrentPosition; }

private:
    Vector2 mStartPosition;
    Vector2 mMiddlePosition;
    Vector2 mEndPosition;
    Vector2 mCurrentPosition;
    float mAngle;
    Vector2 mCoverSize;
    Color mCoverColor;
};

} // namespace Vostrel

#endif
