#ifndef TUMBEL_SCREENS_STORY_SCREEN_VIDEO_H
#define TUMBEL_SCREENS_STORY_SCREEN_VIDEO_H

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

#include <string>

namespace Tumbel {

// A level pack's intro or outro movie, full screen. The platform plays the movie behind
// the game's drawing (asked for with MID_PlayMovie); the screen raises the television
// volume meanwhile, shows a skip prompt on a tap and skips on a second tap while the
// prompt shows, and moves on when the movie ends (MID_NotifyMovieStopped) or is skipped:
// to "NextLevelName", or without one to the episode select one pack further. Its three
// widgets are built in code.
//
// Properties: "MovieURL", "PackIndex", "NextLevelName".
class Screen_Video : public TQScreen, public Vostrel::MessageReceiver {
public:
    static int const kCanvasId = 0;
    static int const kBackdropId = 1;
    static int const kSkipPromptId = 2;
    // Seconds the prompt stays after a tap: a short step, then the wait.
    static constexpr float kPromptStepSeconds = 0.3f;
    static constexpr float kPromptHoldSeconds = 2.0f;
    // The timeline tracks: the prompt, the wait for the movie.
    static int const kPromptTrack = 0;
    static int const kMovieTrack = 1;

    Screen_Video();
    ~Screen_Video() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void notifyTransitionPhaseChange(unsigned int phase) override;
    // No focus sounds.
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    // Raises the volume and asks the platform for the movie (its silent copy with the
    // music off).
    void playMovie(std::string const& url);
    // Acts once: stops waiting, pops every screen and goes to the next level or the
    // episode select.
    void progressToNextScreen();

    // The path the platform is asked for: the movie, or with the music off the silent
    // copy of the same name in the "Mute" folder beside it.
    static std::string moviePath(std::string const& url, bool musicOn);

    bool isSkipShown() const { return mSkipShown; }
    std::string const& getMovieURL() const { return mMovieURL; }
    std::string const& getNextLevelName() const { return mNextLevelName; }
    int getPackIndex() const { return mPackIndex; }

private:
    void _showSkip(void*);
    void _hideSkip(void*);
    void _progressToNextScreen(void*);
    // MID_StopMovie, only while a movie plays (the port logs a stop without one).
    static void _stopMovie();

    std::string mNextLevelName;
    int mPackIndex;
    std::string mMovieURL;
    bool mSkipShown;
    bool mProgressed;
};

} // namespace Tumbel

#endif
