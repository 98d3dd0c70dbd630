#ifndef VOSTREL_SCREENS_TRANSITION_H
#define VOSTREL_SCREENS_TRANSITION_H

#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"

#include <functional>
#include <string>

namespace Vostrel {

class BitmapFont;
class GameScreen;
class SpriteBatch;
class Transition;

// Replacements for the caption's font look-up and drawing, for tests that run without
// fonts. An empty entry means the real one: the font comes from the FontManager and the
// caption is drawn through the transition's own sprite batch.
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
    // Destroys the caption text and the sprite batch.
    virtual ~Transition();
    Transition(Transition const&) = delete;
    Transition& operator=(Transition const&) = delete;

    virtual void setup(float duration);
    // Calls setup(duration), then _readParameters.
    virtual void setup(float duration, PropertyList const& parameters);
    virtual unsigned int update(float dt);
    virtual void draw();
    // The screen stack is about to take this screen off and delete it (the transition may
    // still be running): a kind that holds on to anything of the screen lets go of it here.
    virtual void screenRemoved(GameScreen const* screen);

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
    // Reads the pause length, the cover colour and the caption.
    void _readParameters(PropertyList const& parameters);

    // Draws the caption when a font is set, through the sprite batch (the caller starts and
    // flushes it).
    void _drawFont();

    // What the common walk of the kinds shows in a frame.
    enum CoverStage { CS_Covering, CS_Covered, CS_Uncovering, CS_Finished };
    struct CoverStep {
        CoverStage stage;
        // Covering: elapsed / (duration / 2). Uncovering: the time since the pause ended
        // over duration / 2, 0 during the pause. 1 otherwise.
        float fraction;
        unsigned int phase;
    };
    // Adds dt to elapsed and walks the phases the kinds share: covering (1) while elapsed
    // is below half the duration; then the full cover, reported as 1 once more (covered
    // once) and as 2 in the next frame, which starts uncovering; during the pause and
    // the second half 3; then 4.
    CoverStep _advanceCover(float dt);
    // Starts the common walk over: the duration, no time elapsed, no pause, not covered.
    void _restartCover(float duration);

    // An in or out key: 1 sets the flag, any other value clears it, no key keeps it.
    static bool _readFlag(PropertyList const& parameters, char const* key, bool current);

    // Screen pixels, y down, near 0.1 and far 1, with the model-view matrix moved into
    // that depth range as the screens leave it.
    static void _setScreenProjection();

    // Owned; the kinds draw through it.
    SpriteBatch* mSpriteBatch;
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
    // Set when phase 2 has been reported.
    bool mUncovering;
};

} // namespace Vostrel

#endif
