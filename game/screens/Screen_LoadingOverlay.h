// The overlay the screen stack shows over the frozen picture while a screen loads on the
// loader thread: the home character looping its loading animation. The stack makes it,
// updates and draws it from the frame loop while the loader runs, and deletes it after;
// it never stands on the stack.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Tumbel {

class Screen_LoadingOverlay : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Widget ids: 100 in "/Tumbel/Data/SN_LoadingOverlay.xml" marks where the character
    // stands and on which layer; 101 is the character, made here.
    enum WidgetName {
        WN_Place = 100,
        WN_Character = 101,
    };

    static char const* const kLayout;

    Screen_LoadingOverlay();
    ~Screen_LoadingOverlay() override;

    void enter() override;
    void exit() override {}
    // The widgets, only while the loader thread runs.
    void update(float dt, bool isTop) override;
    // Every widget in passes other than 0, only while the loader thread runs.
    void draw(int layer) override;
    void _buildUI() override;
    // Consumes nothing.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);
};

} // namespace Tumbel
