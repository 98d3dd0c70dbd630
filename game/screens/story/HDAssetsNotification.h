// The panel that offers a download of higher-resolution assets ("hd_assets"), follows the
// download inside itself and hands over to a rebuild of the top screen when it has
// finished. The download is the platform's: the panel asks for it with
// MID_StartContentDownload and follows MID_NotifyContentDownloadStarted, ...Progress and
// ...Finished, whether it is shown or not. Without an answer the offer stays until the
// player dismisses it.
//
// Phases: 0 offer, 1 the buttons fade out, 2 the bar fades in, 3 downloading, 4 finished
// (everything fades), 5 done.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/story/Notification.h"

#include <string>

namespace Tumbel {

class HDAssetsNotification : public Notification, public Vostrel::MessageReceiver {
public:
    // Length of the fade phases 1 and 2.
    static constexpr float TRANSITION_TIME = 0.5f;
    // The finished fade ends the note after this long.
    static constexpr float FINISH_TIME = 0.6f;
    // The disclaimer is cut to this many bytes (on a character boundary).
    static constexpr size_t kMaxDisclaimerBytes = 511;

    enum WidgetName {
        kOfferText = 1,
        kAcceptButton = 3,
        kDismissButton = 4,
        kProgressBar = 5,
        kCancelButton = 7,
        kStayingLine = 8,
        kDisclaimer = 9,
        kGroup = 10,
    };

    HDAssetsNotification();
    ~HDAssetsNotification() override;

    // The offer: every widget back to its offer look, the text unchanged into label 1, the
    // disclaimer with the size (megabytes, one decimal) into label 9, and the entry started.
    void goNotify(std::string const& text, float duration, std::string const& sizeText);
    using Notification::goNotify;
    // The phase step, then the panel's own step.
    NotificationState update(float dt) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // Keeps the layout's colours of button 3 and label 1, and gathers the panel's widgets
    // into group 10 so that the entry's scale acts on the whole panel.
    void widgetsLoaded() override;
    bool messageRx(Vostrel::Message const& message) override;

    // The disclaimer text for a size text: the table's text with "%f" the size in megabytes
    // to one decimal (0 for a text that is no finite number), cut to kMaxDisclaimerBytes.
    static std::string disclaimerText(std::string const& sizeText);

    int getPhase() const { return mPhase; }
    float getPhaseTimer() const { return mPhaseTimer; }

private:
    void _stepPhase(float dt);

    Vostrel::Color mButtonTextColor;
    Vostrel::Color mLabelTextColor;
    int mPhase;
    float mPhaseTimer;
};

} // namespace Tumbel
