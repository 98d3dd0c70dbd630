/*
 * Darkens the whole screen with one quad whose alpha rises and then falls again. The stage and
 * fraction from _advanceCover select the blend between the start and end colours in update, and
 * draw paints the result with the caption on top. The quad's size and centre are taken from the
 * screen in setup, so setup has to run before the first draw.
 */
#include "Vostrel/screens/Transition_Fade.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"

namespace Vostrel {

Transition_Fade::Transition_Fade()
    : mAngle(0.0f), mCurrentColor(0, 0, 0, 0), mStartColor(0, 0, 0, 0), mEndColor(0, 0, 0, 255) {}

Transition_Fade::~Transition_Fade() {}

void Transition_Fade::setup(float duration) {
    _restartCover(duration);
    mAngle = 0.0f;
    Vector2 const screen = ScreenCoord::getScreenResolution();
    mCoverSize = screen;
    mCoverCentre = screen * 0.5f;
    mStartColor = Color(0, 0, 0, 0);
    mEndColor = Color(0, 0, 0, 255);
    mCurrentColor = mStartColor;
    mCaptionColor = mStartColor;
}

void Transition_Fade::setup(float duration, PropertyList const& parameters) {
    Transition::setup(duration, parameters);
    // The fade always goes to opaque black; "color" is not used.
    mStartColor = Color(0, 0, 0, 0);
    // The red, green and blue taken over here are zero, since each colour ever stored in
    // mCurrentColor is black and differs only in alpha.
    mEndColor = Color(mCurrentColor.r, mCurrentColor.g, mCurrentColor.b, 255);
    mIn = _readFlag(parameters, tk_fadeIn, mIn);
    mOut = _readFlag(parameters, tk_fadeOut, mOut);
}

unsigned int Transition_Fade::update(float dt) {
    CoverStep const step = _advanceCover(dt);
    switch (step.stage) {
    case CS_Covering:
        mCurrentColor = mStartColor.lerp(mEndColor, step.fraction);
        mCaptionColor = mStartColor.lerp(mCaptionColorEnd, step.fraction);
        break;
    case CS_Covered:
        mCurrentColor = mEndColor;
        mCaptionColor = mCaptionColorEnd;
        break;
    case CS_Uncovering:
        mCurrentColor = mEndColor.lerp(mStartColor, step.fraction);
        mCaptionColor = mCaptionColorEnd.lerp(mStartColor, step.fraction);
        break;
    case CS_Finished:
        mCurrentColor = mStartColor;
        break;
    }
    return step.phase;
}

void Transition_Fade::draw() {
    // The source colour is added unscaled and the screen is multiplied by one minus the source
    // alpha. A black quad with alpha 128 therefore leaves about half of the screen's brightness.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setScreenProjection();
    mSpriteBatch->drawQuadColored(mCoverCentre, mAngle, mCoverSize, mCurrentColor);
    _drawFont();
    mSpriteBatch->flush();
}

} // namespace Vostrel
