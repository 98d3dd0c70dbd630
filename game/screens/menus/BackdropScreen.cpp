/*
 * Gives backdrop screens their inert behaviour: they register for game-category messages, exit and
 * widget events do nothing, and the back key only raises mLeaving, without changing screens
 * itself.
 */
#include "game/screens/menus/BackdropScreen.h"

#include "Vostrel/core/MessageIds.h"

namespace Tumbel {

BackdropScreen::BackdropScreen(unsigned int name)
    : TQScreen(name), Vostrel::MessageReceiver(Vostrel::MC_Game) {}

BackdropScreen::~BackdropScreen() {}

void BackdropScreen::exit() {}

void BackdropScreen::backKeyPressed() {
    mLeaving = true;
}

void BackdropScreen::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                 Vostrel::Widget* widget) {
    (void)widgetId;
    (void)record;
    (void)widget;
}

} // namespace Tumbel
