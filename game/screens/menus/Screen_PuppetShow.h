#ifndef TUMBEL_SCREENS_MENUS_SCREEN_PUPPETSHOW_H
#define TUMBEL_SCREENS_MENUS_SCREEN_PUPPETSHOW_H

#include "Vostrel/core/SharedPtr.h"
#include "game/screens/TQScreen.h"
#include "game/screens/story/ParallaxPuppetShow.h"

#include <string>

namespace Vostrel {
class SoundEffectInstance;
}

namespace Tumbel {

// Plays a puppet show full screen with an optional title and soundtrack. A first tap shows
// the skip hint for two seconds, a tap while it shows skips; the replay button starts the
// intro show again. When the show ends or is skipped the screen goes on to the level it
// introduces (a level intro) or to the episode select; a missing or broken show file goes
// to the episode select at once.
//
// Properties: "PuppetShowFile" (the show), "SoundtrackID" (a sound group), "TitleText" and
// "TitleDuration" (3 s by default).
class Screen_PuppetShow : public TQScreen {
public:
    static char const* const kLayoutPath;
    static char const* const kIntroShow;
    static int const kCanvasId = 0;
    static int const kReplayButtonId = 1;
    static int const kTitleLabelId = 2;
    static int const kSkipHintId = 3;
    // Seconds the skip hint stays after the first tap.
    static constexpr float kSkipHintSeconds = 2.0f;
    static constexpr float kDefaultTitleSeconds = 3.0f;
    // While a screen transition runs the show creeps on at this fraction of the time.
    static constexpr float kTransitionTimeFactor = 0.01f;

    Screen_PuppetShow();
    ~Screen_PuppetShow() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Acts once: the pack's level select.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    // The file manager's answer for the show file.
    void _fileExists(void* data);
    // The sound manager's answer for the soundtrack.
    void _gotSoundtrack(void* data);

    ParallaxPuppetShow& getShow() { return mShow; }
    float getSkipHintTimer() const { return mSkipHintTimer; }
    bool isShowEnded() const { return mShowEnded; }
    bool playsLevelAfter() const { return mPlayLevelAfter; }
    std::string const& getLevelAfter() const { return mLevelAfter; }

private:
    // Acts once: the level the show introduces, or the episode select.
    void _leave();
    void _updateTitle();

    ParallaxPuppetShow mShow;
    float mSkipHintTimer;
    bool mShowEnded;
    int mSoundtrackGroup;
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mSoundtrack;
    std::string mTitleText;
    float mTitleDuration;
    bool mPlayLevelAfter;
    std::string mLevelAfter;
    // The show file is not there: the first update leaves.
    bool mShowMissing;
};

} // namespace Tumbel

#endif
