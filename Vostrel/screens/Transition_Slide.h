#ifndef VOSTREL_SCREENS_TRANSITION_SLIDE_H
#define VOSTREL_SCREENS_TRANSITION_SLIDE_H

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/screens/Transition.h"

namespace Vostrel {

class Texture;

// An image of the screens and a mask slide across the screen: the mask (a texture, or a
// rectangle of "color") pushes the old screens out and the new screens follow it in.
// The screens are drawn into a render target of the screen's size when the transition is
// set up and again once the queued screen changes have been applied.
// "slideDirection": 0 towards the left, 1 towards the right, 2 upwards (the default),
// 3 downwards.
class Transition_Slide : public Transition {
public:
    Transition_Slide();
    ~Transition_Slide() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    unsigned getFramebuffer() const { return mFramebuffer; }
    unsigned getTexture() const { return mTexture; }
    int getTargetWidth() const { return mTargetWidth; }
    int getTargetHeight() const { return mTargetHeight; }
    float getU() const { return mU; }
    float getV() const { return mV; }
    // GL_UNSIGNED_SHORT_4_4_4_4, or GL_UNSIGNED_BYTE where the driver refused the former.
    unsigned getTargetPixelType() const { return mTargetPixelType; }
    int getStage() const { return mStage; }

private:
    void _createRenderTarget();
    // Makes the texture with the pixel type and attaches it; returns the framebuffer status.
    unsigned _attachTexture(unsigned width, unsigned height, unsigned pixelType);
    void _deleteTexture();
    void _offsets(Vector2& centre, Vector2& offset) const;
    // The state of a fresh slide, without rendering the screens.
    void _reset(float duration);
    void _intro();
    void _outro();
    void _renderScreens();

    unsigned mFramebuffer;
    unsigned mTexture;
    int mTargetWidth;
    int mTargetHeight;
    unsigned mTargetPixelType;
    // The part of the texture the screen image fills.
    float mU;
    float mV;
    int mDirection;
    bool mRendering;
    Vector2 mImageStart;
    Vector2 mImageEnd;
    Vector2 mMaskStart;
    Vector2 mMaskEnd;
    SharedPtr<Texture> mMaskTexture;
    Vector2 mMaskSize;
    Color mMaskColor;
    // 0 covering, 1 covered (reported), 2 uncovering.
    int mStage;
};

} // namespace Vostrel

#endif
