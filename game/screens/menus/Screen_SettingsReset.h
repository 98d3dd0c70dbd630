// The page that erases the player's progress. Three star buttons, each under a decorative
// star, and a fourth tap target: tapping them in the reset order opens a confirmation;
// accepting it plays the stars' farewell, replaces the player database with the template
// and shows a notice, after which the page returns to the settings. A second order opens
// the debug menu in version mode.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/RingBuffer.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <vector>

namespace Tumbel {

class StarSeed;

class Screen_SettingsReset : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Button indices (widget id - 110) of the two orders, first tap first.
    static constexpr int RESET_LENGTH = 4;
    static int const RESET_ORDER[RESET_LENGTH];
    static constexpr int VERSION_LENGTH = 3;
    static int const VERSION_ORDER[VERSION_LENGTH];

    // Widget ids of "/Tumbel/Data/SN_SettingsReset.xml".
    enum WidgetName {
        WN_Back = 100,
        WN_FirstStarButton = 110, // 110, 111 and 112 carry the stars
        WN_FourthTarget = 113,
        WN_Explanation = 200,
        WN_Heading = 201,
    };

    static char const* const kLayout;
    static char const* const kStarObject;

    Screen_SettingsReset();
    ~Screen_SettingsReset() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    // The screen's animations, the countdown to leaving after the notice, the widgets, the
    // stars and their fading during the farewell.
    void update(float dt, bool isTop) override;
    // The settings pages' widget pass, then the stars' front layer over it.
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override { (void)properties; }
    // Once, and not while a dialogue of the page is open or the leaving countdown runs:
    // back to the settings page.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);
    // The scale that makes a star of the given sprite size as large as the page wants it.
    Vostrel::Vector2 _calculateStarScale(Vostrel::Vector2 const& size) const;
    // Sends the reset, zeroes the achievements, switches cloud sync off and opens the notice.
    void _resetGame(void* data);

    // ---- read access for tests ------------------------------------------------------------
    int getSequenceMode() const { return mSequenceMode; }
    int getTapCount() const { return mTaps.getCount(); }
    std::vector<StarSeed*> const& getStars() const { return mStars; }
    std::vector<Vostrel::Vector2> const& getStarScales() const { return mStarScales; }
    float getStarColorFactor() const { return mStarColorFactor; }
    bool isDialogueOpen() const { return mDialogueOpen; }
    bool isResetStarted() const { return mResetStarted; }
    int getLeaveCountdown() const { return mLeaveCountdown; }

private:
    void _clearOrder();
    void _bounceStar(int index);
    void _startFarewell();
    void _openDialogue(int type, char const* headerKey, char const* bodyKey, int id);

    int mSequenceMode;
    Vostrel::RingBuffer<int> mTaps;
    std::vector<StarSeed*> mStars;
    std::vector<Vostrel::Vector2> mStarScales;
    float mStarColorFactor;
    bool mDialogueOpen;
    bool mResetStarted;
    int mLeaveCountdown;
};

} // namespace Tumbel
