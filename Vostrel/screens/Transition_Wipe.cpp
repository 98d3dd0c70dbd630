/*
 * Slides an opaque, screen-sized rectangle from outside the screen to its middle and out again.
 * The setup methods fix the three points of its path, and update turns the stage and fraction from
 * _advanceCover into a position and a caption colour for draw. Each position is worked out afresh
 * from the fixed points, so no rounding error builds up over the frames.
 */
#include "Vostrel/screens/Transition_Wipe.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/SpriteBatch.h"

namespace Vostrel {

namespace {

// Where the cover enters from (the start) and leaves to (the end) for each direction, as
// fractions of the screen.
Vector2 const kStartFractions[4] = {Vector2(1.5f, 0.5f), Vector2(-0.5f, 0.5f), Vector2(0.5f, 1.5f),
                                    Vector2(0.5f, -0.5f)};
Vector2 const kEndFractions[4] = {Vector2(-0.5f, 0.5f), Vector2(1.5f, 0.5f), Vector2(0.5f, -0.5f),
                                  Vector2(0.5f, 1.5f)};

// A missing key and a number outside 0 to 3 both give false, which keeps the table lookups in
// range. The bad number may already be in direction by then, so callers may use it only after
// true.
bool readDirection(PropertyList const& parameters, char const* key, int& direction) {
    Property const* value = parameters.getValueForKey(key);
    if (!value) {
        return false;
    }
    direction = value->asInt();
    return direction >= 0 && direction <= 3;
}

} // namespace

Transition_Wipe::Transition_Wipe() : mAngle(0.0f), mCoverColor(0, 0, 0, 255) {}

Transition_Wipe::~Transition_Wipe() {}

void Transition_Wipe::setup(float duration) {
    _restartCover(duration);
    mAngle = 0.0f;
    Vector2 const screen = ScreenCoord::getScreenResolution();
    mCoverSize = screen;
    mCoverColor = Color(0, 0, 0, 255);
    mStartPosition = Vector2(0.5f, 1.5f) * screen;
    mMiddlePosition = Vector2(0.5f, 0.5f) * screen;
    mEndPosition = Vector2(0.5f, -1.5f) * screen;
    mCurrentPosition = mStartPosition;
}

void Transition_Wipe::setup(float duration, PropertyList const& parameters) {
    Transition::setup(duration, parameters);

    Vector2 const screen = ScreenCoord::getScreenResolution();
    int direction = 0;
    if (readDirection(parameters, tk_wipeDirection, direction)) {
        mStartPosition = kStartFractions[direction] * screen;
        mEndPosition = kEndFractions[direction] * screen;
    }
    // The one-sided keys are read after the common one and each replace one end: direction 0 with
    // an out direction of 2 enters from 1.5 screen widths and leaves to -0.5 screen heights.
    if (readDirection(parameters, tk_wipeDirectionIn, direction)) {
        mStartPosition = kStartFractions[direction] * screen;
    }
    if (readDirection(parameters, tk_wipeDirectionOut, direction)) {
        mEndPosition = kEndFractions[direction] * screen;
    }
    mCurrentPosition = mStartPosition;
    mIn = _readFlag(parameters, tk_wipeIn, mIn);
    mOut = _readFlag(parameters, tk_wipeOut, mOut);
}

unsigned int Transition_Wipe::update(float dt) {
    CoverStep const step = _advanceCover(dt);
    switch (step.stage) {
    case CS_Covering:
        mCurrentPosition = mStartPosition.slerp(mMiddlePosition, step.fraction);
        mCaptionColor = mCaptionColorStart.lerp(mCaptionColorEnd, step.fraction);
        break;
    case CS_Covered:
        mCurrentPosition = mMiddlePosition;
        mCaptionColor = mCaptionColorEnd;
        break;
    case CS_Uncovering:
        mCurrentPosition = mMiddlePosition.slerp(mEndPosition, step.fraction);
        mCaptionColor = mCaptionColorEnd.lerp(mCaptionColorStart, step.fraction);
        break;
    case CS_Finished:
        // The last uncovering step may have stopped short of the full fraction, so the final
        // values are set outright.
        mCurrentPosition = mEndPosition;
        mCaptionColor = mCaptionColorStart;
        break;
    }
    return step.phase;
}

void Transition_Wipe::draw() {
    // The cover is opaque: the blend state is left as the screens set it.
    mSpriteBatch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setScreenProjection();
    // The position is the centre of the quad: on an 800x600 screen the cover fits exactly at (400,
    // 300), and at (1200, 300) its left edge lies at x = 800, just outside.
    mSpriteBatch->drawQuadColored(mCurrentPosition, mAngle, mCoverSize, mCoverColor);
    _drawFont();
    mSpriteBatch->flush();
}

} // namespace Vostrel
