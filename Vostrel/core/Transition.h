#ifndef VOSTREL_CORE_TRANSITION_H
#define VOSTREL_CORE_TRANSITION_H

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Color.h"

#include <functional>
#include <string>

namespace Vostrel {

class BitmapFont;
class Transition;

// Calls from the transition base into the graphics subsystem, installed by it: the font
// a caption is drawn in, and the drawing of the caption. Without them a caption is kept
// (text, place, scale, colours) but has no font and is not drawn.
struct TransitionHooks {
    // The loaded font of that name (FontManager::getFont), or null.
    std::function<BitmapFont*(std::string const& name)> getFont;
    // Draws the caption of the transition with its font, position, scale, colour and
    // justification.
    std::function<void(Transition const& transition)> drawCaption;
};

// A screen transition: covers the screen, holds it covered while the screen stack applies
// its queued operations, and uncovers it. update reports the phase:
//   1 covering, 2 covered (reported once; the queue applies at the next update),
//   3 uncovering, 4 finished (the screen stack deletes the transition).
// The kinds derive from it; the base itself finishes at once.
class Transition {
public:
    enum Phase : unsigned int {
        Phase_Started = 0,
        Phase_Covering = 1,
        Phase_Covered = 2,
        Phase_Uncovering = 3,
        Phase_Finished = 4,
        Phase_None = 5
    };

    // Caption justification: 0 centre, 1 right, 2 left.
    enum CaptionJustification { Justify_Centre = 0, Justify_Right = 1, Justify_Left = 2 };

    Transition();
    virtual ~Transition();

    virtual void setup(float duration);
    // Calls setup(duration), then reads the pause length, the cover colour and the caption.
    virtual void setup(float duration, PropertyList const& parameters);
    virtual unsigned int update(float dt);
    virtual void draw();

    float getElapsed() const { return mElapsed; }
    float getDuration() const { return mDuration; }
    float getPauseLength() const { return mPauseLength; }
    Color const& getColor() const { return mColor; }
    BitmapFont* getFont() const { return mFont; }
    std::string const& getCaptionText() const { return mCaptionText; }
    Vector2 const& getCaptionPosition() const { return mCaptionPosition; }
    float getCaptionScale() const { return mCaptionScale; }
    int getCaptionJustification() const { return mCaptionJustification; }
    Color const& getCaptionColor() const { return mCaptionColor; }
    Color const& getCaptionColorStart() const { return mCaptionColorStart; }
    Color const& getCaptionColorEnd() const { return mCaptionColorEnd; }

    static TransitionHooks& hooks();

    // Parameter keys.
    static constexpr char const* tk_color = "color";
    static constexpr char const* tk_pauseLength = "pauseLength";
    static constexpr char const* tk_fontName = "fontName";
    static constexpr char const* tk_fontText = "fontText";
    static constexpr char const* tk_fontPos = "fontPosition";
    static constexpr char const* tk_fontScale = "fontScale";
    static constexpr char const* tk_fontColor = "fontColor";
    static constexpr char const* tk_fontJustification = "fontJustification";
    static constexpr char const* tk_blockDimensions = "blockDimensions";
    static constexpr char const* tk_irisBladeCount = "irisBladeCount";
    static constexpr char const* tk_irisTextureName = "irisTextureName";
    static constexpr char const* tk_irisMaxAngle = "irisMaxAngle";
    static constexpr char const* tk_slideMaskTexture = "slideMaskTexture";
    static constexpr char const* tk_slideMaskSize = "slideMaskSize";
    static constexpr char const* tk_slideDirection = "slideDirection";
    static constexpr char const* tk_wipeDirection = "wipeDirection";
    static constexpr char const* tk_wipeDirectionIn = "wipeDirectionIn";
    static constexpr char const* tk_wipeDirectionOut = "wipeDirectionOut";
    static constexpr char const* tk_highestWidgetIndex = "highestWidgetIndex";
    static constexpr char const* tk_numScreensInStack = "numScreensInStack";
    static constexpr char const* tk_slideDirectionIn = "startPos";
    static constexpr char const* tk_slideDirectionOut = "startPos";
    static constexpr char const* tk_slideStagger = "slideStagger";
    static constexpr char const* tk_blockIn = "blockIn";
    static constexpr char const* tk_blockOut = "blockOut";
    static constexpr char const* tk_fadeIn = "fadeIn";
    static constexpr char const* tk_fadeOut = "fadeOut";
    static constexpr char const* tk_irisIn = "irisIn";
    static constexpr char const* tk_irisOut = "irisOut";
    static constexpr char const* tk_slideIn = "slideIn";
    static constexpr char const* tk_slideOut = "slideOut";
    static constexpr char const* tk_wipeIn = "wipeIn";
    static constexpr char const* tk_wipeOut = "wipeOut";
    static constexpr char const* tk_widgetSlideIn = "widgetSlideIn";
    static constexpr char const* tk_widgetSlideOut = "widgetSlideOut";

protected:
    // Draws the caption when a font is set.
    void _drawFont();

    float mElapsed;
    // Covering takes half of it, uncovering the other half.
    float mDuration;
    // Extra seconds the screen stays covered between the halves.
    float mPauseLength;
    // For the kinds that hold the covered state one extra frame before reporting phase 2.
    bool mCoveredOnce;
    Color mColor;
    bool mIn;
    bool mOut;
    Color mCaptionColorStart;
    Color mCaptionColorEnd;
    // Owned by the font manager.
    BitmapFont* mFont;
    std::string mCaptionText;
    // Screen pixels.
    Vector2 mCaptionPosition;
    float mCaptionScale;
    int mCaptionJustification;
    // The caption's current colour, animated by the kinds.
    Color mCaptionColor;
};

} // namespace Vostrel

#endif
