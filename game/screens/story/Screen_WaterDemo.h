// Offers the download of the sibling title's demo package, "Water-Demo-Content" (screen
// 539, pushed by ScreenSettings::goWaterUpsell). The download button asks for a network
// connection, reports the analytics event and starts the download with the bar and the
// turning gear; a progress of exactly 1 switches the game's content through the
// content-switch screen. Closing cancels the download and leads to the hub over the menu
// backdrop.
#pragma once

#include "game/screens/story/DownloadOfferScreen.h"

namespace Tumbel {

// The demo download runs: the gear turns (one flag for the whole game).
extern bool downloading;

class Screen_WaterDemo : public DownloadOfferScreen {
public:
    static char const* const kLayout;
    static char const* const kAssetName;

    Screen_WaterDemo();
    ~Screen_WaterDemo() override;

    void _downloadButtonPressed() override;
    void _closeButtonPressed() override;

protected:
    bool _gearTurning() const override { return downloading; }
    void _widgetsLoaded() override;
    bool _downloadMessage(Vostrel::Message const& message) override;
};

} // namespace Tumbel
