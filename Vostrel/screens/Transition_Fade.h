#ifndef VOSTREL_SCREENS_TRANSITION_FADE_H
#define VOSTREL_SCREENS_TRANSITION_FADE_H

#include "Vostrel/screens/Transition.h"

namespace Vostrel {

// A screen-sized quad fades from transparent black to opaque black and back.
class Transition_Fade : public Transition {
public:
    Transition_Fade();
    ~Transition_Fade() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    Color const& getCurrentColor() const { return mCurrentColor; }

private:
    float mAngle;
    Vector2 mCoverSize;
    Vector2 mCoverCentre;
    Color mCurrentColor;
    Color mStartColor;
    Color mEndColor;
};

} // namespace Vostrel

#endif
