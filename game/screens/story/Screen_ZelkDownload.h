// Offers the download of the bonus character's content package (screen 541, pushed by
// ScreenSettings::goZelkDownload). The download button asks for a network connection,
// starts the download, shows the bar, the "downloading" line and the turning gear; the
// finished download flies the widgets out and leads to the bonus challenge: back to the
// bonus-challenge list when the level was started from it, else the challenge starts in the
// gameplay screen below. Closing cancels the download and leaves under a fade.
#pragma once

#include "game/screens/story/DownloadOfferScreen.h"

namespace Tumbel {

class Screen_ZelkDownload : public DownloadOfferScreen {
public:
    static char const* const kLayout;
    // The localised logo: kLogoBase + the language's ISO code + the layout logo's extension.
    static char const* const kLogoBase;

    Screen_ZelkDownload();
    ~Screen_ZelkDownload() override;

    void _downloadButtonPressed() override;
    void _closeButtonPressed() override;
    void _finishedDownload();

    bool isGearTurning() const { return mGearTurning; }

protected:
    bool _gearTurning() const override { return mGearTurning; }
    void _widgetsLoaded() override;
    bool _downloadMessage(Vostrel::Message const& message) override;

private:
    // Pops down to the scroll group and pushes the bonus-challenge list (this screen popped
    // on the way); false, nothing queued, while either screen has no class.
    static bool _revealChallenges();
    void _setDownloading(bool downloading);

    bool mGearTurning;
};

} // namespace Tumbel
