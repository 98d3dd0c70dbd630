#ifndef TUMBEL_SCREENS_MENUS_BACKDROPSCREEN_H
#define TUMBEL_SCREENS_MENUS_BACKDROPSCREEN_H

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Tumbel {

// What the two backdrops share: screens kept under others that react to nothing. They hear
// game messages (consuming none), leave nothing on exit, ignore widget events, and the back
// key only sets their back latch (the screen above decides where to go).
class BackdropScreen : public TQScreen, public Vostrel::MessageReceiver {
public:
    explicit BackdropScreen(unsigned int name);
    ~BackdropScreen() override;

    void exit() override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
};

} // namespace Tumbel

#endif
