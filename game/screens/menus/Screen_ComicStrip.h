#ifndef TUMBEL_SCREENS_MENUS_SCREEN_COMICSTRIP_H
#define TUMBEL_SCREENS_MENUS_SCREEN_COMICSTRIP_H

#include "game/screens/TQScreen.h"

namespace Vostrel {
class ComicStrip;
}

namespace Tumbel {

// The eight-panel picture story: the presenter pans and zooms over each picture and moves
// on, with or without a transition; a tap moves on early, and the end of the story leads
// to the current pack's level select. Widget 0 of its layout catches the taps, widget 1
// starts the story again.
class Screen_ComicStrip : public TQScreen {
public:
    static char const* const kLayoutPath;
    static int const kFingerCatcherId = 0;
    static int const kRestartButtonId = 1;

    // Builds the presenter with its eight panels, on the first one.
    Screen_ComicStrip();
    ~Screen_ComicStrip() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int pass) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Acts once: pops the screen without a transition.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    // Acts once: goes to the current pack's level select.
    void endStrip();

    Vostrel::ComicStrip* getComicStrip() const { return mComicStrip; }
    bool isStripEnded() const { return mStripEnded; }

private:
    Vostrel::ComicStrip* mComicStrip;
    bool mStripEnded;
};

} // namespace Tumbel

#endif
