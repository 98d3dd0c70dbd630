/*
 * Holds the settings of a screen transition and its optional caption, with neutral behaviour for
 * the rest: update reports the end at once and draw shows nothing. The setup with parameters reads
 * the pause, the colour and the caption. Fonts and caption drawing go through hooks shared by all
 * transitions, so getFont must be installed before setup runs for a caption to get its font.
 */
#include "Vostrel/core/Transition.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/ScreenCoord.h"

namespace Vostrel {

Transition::Transition()
    : mElapsed(0.0f),
      mDuration(0.0f),
      mPauseLength(0.0f),
      mCoveredOnce(false),
      mColor(0, 0, 0, 255),
      mIn(true),
      mOut(true),
      mCaptionColorStart(0, 0, 0, 255),
      mCaptionColorEnd(0, 0, 0, 255),
      mFont(nullptr),
      mCaptionPosition(0.0f, 0.0f),
      mCaptionScale(1.0f),
      mCaptionJustification(Justify_Centre),
      mCaptionColor(0, 0, 0, 255) {}

Transition::~Transition() {}

// Returns a reference to one set of hooks, built on the first call, so whatever a caller assigns
// applies to every transition.
TransitionHooks& Transition::hooks() {
    static TransitionHooks sHooks;
    return sHooks;
}

void Transition::setup(float duration) {
    (void)duration;
}

void Transition::setup(float duration, PropertyList const& parameters) {
    setup(duration);

    if (Property const* pause = parameters.getValueForKey(tk_pauseLength)) {
        mPauseLength = pause->asFloat();
    }
    if (Property const* color = parameters.getValueForKey(tk_color)) {
        mColor = color->asColor();
    }

    Property const* fontName = parameters.getValueForKey(tk_fontName);
    // The font name switches the caption on: without it the caption fields keep their values.
    if (!fontName) {
        return;
    }
    mFont = hooks().getFont ? hooks().getFont(fontName->asString()) : nullptr;
    // A caption without text shows nothing rather than failing.
    Property const* text = parameters.getValueForKey(tk_fontText);
    mCaptionText = text ? text->asString() : std::string();

    Vector2 const screen = ScreenCoord::getScreenResolution();
    Property const* position = parameters.getValueForKey(tk_fontPos);
    // A given position is scaled by the screen resolution; without one the caption sits at half of
    // it, 400, 300 on an 800 by 600 screen.
    mCaptionPosition = position ? position->asVector2() * screen : screen * 0.5f;

    Property const* scale = parameters.getValueForKey(tk_fontScale);
    mCaptionScale = scale ? scale->asFloat() : 1.0f;

    mCaptionJustification = Justify_Centre;
    if (Property const* justification = parameters.getValueForKey(tk_fontJustification)) {
        std::string const word = StringHelper::toLower(justification->asString());
        if (word == "left") {
            mCaptionJustification = Justify_Left;
        } else if (word == "right") {
            mCaptionJustification = Justify_Right;
        }
    }

    // The caption starts fully transparent, and its current colour below matches that start.
    mCaptionColorStart = Color(0, 0, 0, 0);
    Property const* fontColor = parameters.getValueForKey(tk_fontColor);
    mCaptionColorEnd = fontColor ? fontColor->asColor() : Color(255, 255, 255, 255);
    mCaptionColor = Color(0, 0, 0, 0);
}

unsigned int Transition::update(float dt) {
    (void)dt;
    return Phase_Finished;
}

void Transition::draw() {}

void Transition::_drawFont() {
    if (mFont && hooks().drawCaption) {
        hooks().drawCaption(*this);
    }
}

} // namespace Vostrel
