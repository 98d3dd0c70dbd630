// The settings page of the player's online accounts, over the settings backdrop: its
// controls are rows stacked down the page. The progress reset row shows from the start;
// the others appear when the platform reports an account (the logouts, the cloud and the
// posting switches) and leave with a fade and a shrink when the player logs out, the rows
// below closing up behind them.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

#include <utility>
#include <vector>

namespace Tumbel {

class Screen_SettingsProfile : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Widget ids of "/Tumbel/Data/SN_SettingsProfile.xml".
    enum WidgetName {
        WN_Back = 100,
        WN_Reset = 110,
        WN_FacebookLogout = 120,
        WN_TwitterLogout = 125,
        WN_CloudGroup = 129,
        WN_CloudToggle = 130,
        WN_CloudCaption = 132,
        WN_CloudText = 133,
        WN_PostingGroup = 139,
        WN_PostingToggle = 140,
        WN_PostingCaption = 142,
        WN_PostingText = 143,
        WN_ProfileButton = 1000,
        WN_AccountButton = 1001,
    };

    // Row timers: shown, hidden, and where a leaving row starts counting down to 0.
    static const float VISIBLE_TIME;
    static const float INVISIBLE_TIME;
    static const float FADE_OUT_TIME;
    // A row that has left: it stays shrunk, and no later report shows it again.
    static const float LEFT_TIME;

    static char const* const kLayout;

    typedef std::pair<Vostrel::Widget*, float> Row;

    Screen_SettingsProfile();
    ~Screen_SettingsProfile() override;

    void enter() override;
    // Asks for a progress synchronisation while cloud sync is on.
    void exit() override;
    // The widgets, then (unless a screen transition runs) the rows.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override { (void)properties; }
    // Once: back to the settings page.
    void backKeyPressed() override;
    // The settings pages' focus sounds.
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // The four account answers, consumed whatever their value.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);
    // Runs the leaving rows' timers by dt, sets each row's look from its timer and stacks
    // the rows down from the first row's place.
    void _updateWidgetsUsingTimer(float dt);
    void _updateCloudButton();
    void _updateFacebookPostsToggle();

    std::vector<Row> const& getRows() const { return mRows; }

private:
    // A hidden row of that widget is shown; any other state is left alone.
    void _showRow(int widgetId);
    // A shown row of that widget starts leaving; any other state is left alone.
    void _hideRow(int widgetId);

    std::vector<Row> mRows;
};

} // namespace Tumbel
