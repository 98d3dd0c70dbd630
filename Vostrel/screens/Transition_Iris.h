#ifndef VOSTREL_SCREENS_TRANSITION_IRIS_H
#define VOSTREL_SCREENS_TRANSITION_IRIS_H

#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/screens/Transition.h"

#include <vector>

namespace Vostrel {

class Texture;

// Blades arranged around the screen centre turn and close in like a camera iris, then
// open again. Each step counts for at most 1/30 s, so a slow frame does not jump.
class Transition_Iris : public Transition {
public:
    struct BladeInfo {
        float anchorX;
        float anchorY;
        // Radians.
        float angle;
    };

    static constexpr float kMaxStep = 0.033333335f;

    Transition_Iris();
    ~Transition_Iris() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    int getBladeCount() const { return mBladeCount; }
    std::vector<BladeInfo> const& getBlades() const { return mBlades; }
    float getCurrentAngle() const { return mCurrentAngle; }
    float getCurrentScale() const { return mCurrentScale; }

private:
    void _initBladeAnchors();

    int mBladeCount;
    // Degrees.
    float mCurrentAngle;
    float mMaxAngle;
    float mScaleStart;
    float mScaleEnd;
    float mCurrentScale;
    std::vector<BladeInfo> mBlades;
    SharedPtr<Texture> mBladeTexture;
    Color mBladeColor;
    Rect mTextureRect;
};

} // namespace Vostrel

#endif
