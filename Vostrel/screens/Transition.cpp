/*
 * Holds the parts that transition kinds share: reading parameters, timing the cover, drawing the
 * caption and setting a pixel projection. setup stores the look and the pause length, then
 * _advanceCover turns the frame times into a stage, a fraction and a phase. The base class does no
 * timing of its own, and its update reports the finished phase at once.
 */
#include "Vostrel/screens/Transition.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"

namespace Vostrel {

Transition::Transition()
    : mSpriteBatch(new SpriteBatch()), mElapsed(0.0f), mDuration(0.0f), mPauseLength(0.0f),
      mCoveredOnce(false), mColor(0, 0, 0, 255), mIn(true), mOut(true), mCaptionColorStart(0, 0, 0, 255),
      mCaptionColorEnd(0, 0, 0, 255), mFont(nullptr), mCaptionPosition(0.0f, 0.0f), mCaptionScale(1.0f),
      mCaptionJustification(Justify_Centre), mCaptionColor(0, 0, 0, 255), mUncovering(false) {}

Transition::~Transition() {
    delete mSpriteBatch;
}

// The function-local static is built on the first call and shared by every transition, so a
// replacement set here affects them all.
TransitionHooks& Transition::hooks() {
    static TransitionHooks sHooks;
    return sHooks;
}

void Transition::setup(float duration) {
    (void)duration;
}

void Transition::setup(float duration, PropertyList const& parameters) {
    // The order matters for an override that calls _restartCover: that clears the pause length, so
    // the parameters have to be read afterwards.
    setup(duration);
    _readParameters(parameters);
}

void Transition::_readParameters(PropertyList const& parameters) {
    if (Property const* pause = parameters.getValueForKey(tk_pauseLength)) {
        mPauseLength = pause->asFloat();
    }
    if (Property const* color = parameters.getValueForKey(tk_color)) {
        mColor = color->asColor();
    }

    // The font name switches the whole caption on. Without it the caption fields keep their
    // earlier values, and the other caption keys are ignored.
    Property const* fontName = parameters.getValueForKey(tk_fontName);
    if (!fontName) {
        return;
    }
    mFont = hooks().getFont ? hooks().getFont(fontName->asString())
                            : FontManager::getInstancePtr()->getFont(fontName->asString());
    if (!mFont) {
        Logger::printf("Vostrel", 4, "Transition: no font '%s'; the caption is not drawn\n",
                       fontName->asString().c_str());
    }
    // A caption without text shows nothing rather than failing.
    Property const* text = parameters.getValueForKey(tk_fontText);
    mCaptionText = text ? text->asString() : std::string();

    Vector2 const screen = ScreenCoord::getScreenResolution();
    Property const* position = parameters.getValueForKey(tk_fontPos);
    // The parameter is a fraction of the screen, stored as pixels; without one the caption is
    // anchored at the screen centre.
    mCaptionPosition = position ? position->asVector2() * screen : screen * 0.5f;

    Property const* scale = parameters.getValueForKey(tk_fontScale);
    mCaptionScale = scale ? scale->asFloat() : 1.0f;

    mCaptionJustification = Justify_Centre;
    if (Property const* justification = parameters.getValueForKey(tk_fontJustification)) {
        // Case is ignored, and any word other than left or right stays centred.
        std::string const word = StringHelper::toLower(justification->asString());
        if (word == "left") {
            mCaptionJustification = Justify_Left;
        } else if (word == "right") {
            mCaptionJustification = Justify_Right;
        }
    }

    mCaptionColorStart = Color(0, 0, 0, 0);
    Property const* fontColor = parameters.getValueForKey(tk_fontColor);
    mCaptionColorEnd = fontColor ? fontColor->asColor() : Color(255, 255, 255, 255);
    // The caption starts fully transparent.
    mCaptionColor = Color(0, 0, 0, 0);
}

unsigned int Transition::update(float dt) {
    (void)dt;
    return Phase_Finished;
}

void Transition::draw() {}

void Transition::screenRemoved(GameScreen const*) {}

void Transition::_drawFont() {
    if (!mFont) {
        return;
    }
    if (hooks().drawCaption) {
        hooks().drawCaption(*this);
        return;
    }
    mSpriteBatch->drawString(mFont, mCaptionText, mCaptionPosition, 0.0f, mCaptionScale, mCaptionColor,
                             static_cast<SpriteBatch::Justification>(mCaptionJustification));
}

// With duration 2, pause 1 and dt 0.5, successive calls give covering 0.5, covered (phase 1),
// covered (phase 2), uncovering 0, uncovering 0.5, finished. Elapsed time keeps running through
// the covered frames, so these use up part of the pause or of the second half. A zero duration
// reaches neither division as long as dt is not negative.
Transition::CoverStep Transition::_advanceCover(float dt) {
    mElapsed += dt;
    float const half = mDuration * 0.5f;
    if (!mUncovering) {
        if (mElapsed < half) {
            return CoverStep{CS_Covering, mElapsed / half, Phase_Covering};
        }
        // The full cover is shown for one frame before the screen stack hears of it.
        if (!mCoveredOnce) {
            mCoveredOnce = true;
            return CoverStep{CS_Covered, 1.0f, Phase_Covering};
        }
        mUncovering = true;
        return CoverStep{CS_Covered, 1.0f, Phase_Covered};
    }
    if (mElapsed < mDuration + mPauseLength) {
        if (mElapsed < half + mPauseLength) {
            return CoverStep{CS_Uncovering, 0.0f, Phase_Uncovering};
        }
        return CoverStep{CS_Uncovering, (mElapsed - mPauseLength - half) / half, Phase_Uncovering};
    }
    return CoverStep{CS_Finished, 1.0f, Phase_Finished};
}

void Transition::_restartCover(float duration) {
    mDuration = duration;
    mElapsed = 0.0f;
    mPauseLength = 0.0f;
    mCoveredOnce = false;
    mUncovering = false;
}

bool Transition::_readFlag(PropertyList const& parameters, char const* key, bool current) {
    Property const* value = parameters.getValueForKey(key);
    return value ? value->asInt() == 1 : current;
}

void Transition::_setScreenProjection() {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    // Moves geometry at z = 0 to a depth of 0.11, just beyond the near plane at 0.1; without the
    // shift it would be clipped.
    glTranslatef(0.0f, 0.0f, -0.11f);
}

} // namespace Vostrel
