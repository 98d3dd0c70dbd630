#ifndef TUMBEL_SCREENS_TOOLS_SCREEN_DEBUGINFOOVERLAY_H
#define TUMBEL_SCREENS_TOOLS_SCREEN_DEBUGINFOOVERLAY_H

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Vostrel {
class Widget_Label;
}

namespace Tumbel {

// The developer's three-line display (free memory, memory used by the game, frame rate).
// It never stands on the screen stack: the stack keeps at most one (initDebugInfoOverlay),
// steps it after the screens and draws it over everything. The lines refresh once a second.
class Screen_DebugInfoOverlay : public TQScreen, public Vostrel::MessageReceiver {
public:
    static char const* const kLayoutPath;
    static constexpr int kFreeLabelId = 1400;
    static constexpr int kUsedLabelId = 1401;
    static constexpr int kFrameRateLabelId = 1402;
    // Seconds between refreshes; a refresh needs strictly more than this accumulated.
    static constexpr float kRefreshPeriod = 1.0f;

    Screen_DebugInfoOverlay();
    ~Screen_DebugInfoOverlay() override;

    void enter() override;
    void exit() override {}
    // The refresh, then the widgets; the on-top flag does not matter.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void _buildUI() override;
    // Consumes nothing.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);
    void reloadFonts();

    float getRefreshTimer() const { return mRefreshTimer; }

private:
    void _refresh();

    Vostrel::Widget_Label* mFreeLabel;
    Vostrel::Widget_Label* mUsedLabel;
    Vostrel::Widget_Label* mFrameRateLabel;
    // Starts high so the first update refreshes at once.
    float mRefreshTimer;
};

} // namespace Tumbel

#endif
