// What the two content download screens share (the bonus character's, Screen_ZelkDownload,
// and the sibling title's demo, Screen_WaterDemo): a layout whose widgets fly in from the
// screen edges when the screen opens and fly out when it closes, a download button that
// first asks the platform whether a network connection exists, a close button and the back
// key, the network error dialogue, a progress bar and a gear that turns while the download
// runs. The download itself is whatever platform service answers the screen's messages; on
// this platform none does, so the offer keeps its first state.
//
// Widget ids: 0 fades, 1 the logo, 2 the text (re-wrapped; fades), 4 download, 5 close,
// 6 the progress bar, 7 fades and scales, 8 the gear; every other widget slides in from the
// edge nearest to it.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>
#include <vector>

namespace Tumbel {

class DownloadOfferScreen : public TQScreen, public Vostrel::MessageReceiver {
public:
    // The kinds of a widget's fly-in and fly-out.
    enum TransitionType { TT_FADE = 0, TT_SLIDE = 1, TT_SCALE = 2 };

    // One widget's fly-in or fly-out.
    struct TransitionInfo {
        float remaining = 0.0f;
        float length = 0.0f;
        // True while flying in, false while flying out.
        bool playingIn = true;
        // The widget's local position after layout, and where it flies from.
        Vostrel::Vector2 restPos;
        Vostrel::Vector2 offPos;
        // A label's background colour and text colour as the layout gave them.
        Vostrel::Color firstColor{0, 0, 0, 255};
        Vostrel::Color secondColor{0, 0, 0, 255};
        std::vector<TransitionType> types;
    };

    enum WidgetName {
        kFade = 0,
        kLogo = 1,
        kText = 2,
        kDownloadButton = 4,
        kCloseButton = 5,
        kProgressBar = 6,
        kFadeAndScale = 7,
        kGear = 8,
        // Shown while the bonus download runs.
        kDownloadingLine = 9,
    };

    static constexpr float kFlyLength = 0.5f;
    // The gear's turn per update (2 degrees), whatever the time step.
    static constexpr float GEAR_ROTATION_SPEED = 0.034906585f;
    // Sound group of the network error.
    static constexpr int kErrorSoundGroup = 11;

    DownloadOfferScreen(unsigned int name, std::string const& layout);
    ~DownloadOfferScreen() override;

    void enter() override;
    void exit() override {}
    void loadPropertyList(Vostrel::PropertyList const& properties) override { (void)properties; }
    // While on top: the widgets, the gear, then every fly-in or fly-out; a fly-out that ends
    // while closing removes the screen (unless the close already queued its pop).
    void update(float dt, bool isTop) override;
    // Layers up to 4, then from 4 up, each in a batch of its own (nothing in layer 0).
    void draw(int layer) override;
    void backKeyPressed() override;
    void _buildUI() override;
    // 4 asks for the network, 5 closes.
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // The network answer; the download messages go to _downloadMessage.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);
    // A localised logo that exists goes into widget 1 (user data "loc_texture").
    void _fileExistsCallback(void* data);
    void _checkNetworkConnection();
    virtual void _downloadButtonPressed() = 0;
    virtual void _closeButtonPressed() = 0;

    // ---- read access for tests ---------------------------------------------------------
    bool isDownloadStarted() const { return mDownloadStarted; }
    bool isClosing() const { return mClosing; }
    bool isEntered() const { return mEntered; }
    std::map<Vostrel::Widget*, TransitionInfo> const& getWidgetAnimations() const {
        return mWidgetAnimations;
    }

protected:
    // The gear turns while this is true.
    virtual bool _gearTurning() const = 0;
    // The screen's own part of the set-up once its layout has loaded (before the fly-in is
    // recorded).
    virtual void _widgetsLoaded() = 0;
    // A download message of the screen's service; true consumes it.
    virtual bool _downloadMessage(Vostrel::Message const& message) = 0;

    // Every animation restarted playing out.
    void _startFlyOut();
    // Sets closing, sends the cancel message, flies out.
    bool _beginClosing(int cancelMessage);
    // Commits the queued way out under the fade; the fly-out's end then pops nothing more.
    void _commitUnderFade();
    // The screen's way out is queued already (the fly-out's end pops nothing).
    void _markPopQueued() { mPopQueued = true; }
    void _showNetworkError();
    void _setDownloadWidgets(bool downloading);
    void _setProgress(float value);
    static void _send(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList());

    bool mDownloadStarted;
    bool mClosing;
    std::map<Vostrel::Widget*, TransitionInfo> mWidgetAnimations;
    bool mEntered;

private:
    void _recordAnimations();
    // One step of one record; true when it has run out.
    bool _stepAnimation(Vostrel::Widget* widget, TransitionInfo& info, float dt);

    std::string mLayout;
    // The close queued the pop itself.
    bool mPopQueued;
};

} // namespace Tumbel
