// The bonus character's challenges, in panels of three inside the scroll-group frame. A
// challenge names a level and what to do in it, and its button starts that level as the
// challenge; a panel whose three challenges are completed opens a level of the bonus pack,
// started from the panel's number button. A fixed button starts a special level and awards
// an achievement. The list is pushed by the transition screen and closes with it.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/menus/Screen_ScrollGroup.h"

#include <map>
#include <string>

namespace Vostrel {
class DatabaseIterator;
class Widget_PushButton;
} // namespace Vostrel

namespace Tumbel {

class Screen_Challenges : public Screen_ScrollGroup, public Vostrel::MessageReceiver {
public:
    static constexpr int NUM_BULLETS_PER_LIST = 3;
    static constexpr int NUM_LINES_PER_LIST = 4;
    // The line ids of a 26th panel would run into the challenge buttons' block.
    static constexpr int kMaxPanels = 25;

    enum WidgetName {
        W_BACK = 150,
        W_SPECIAL_LEVEL = 8011,
        W_PANEL = 8100,
        W_TITLE = 8200,
        W_TEXT = 8300,
        W_FOOTER = 8400,
        W_LINE = 8500,
        W_CHALLENGE_BUTTON = 8600,
        W_NUMBER_BUTTON = 8700,
        W_DONE_LOOK = 9100,
        W_BADGE = 9200,
        W_CONTENT_GROUP = 13000,
        W_SCROLL = 13001,
        W_HEAD = 18000,
        W_HEAD_B = 18001,
    };

    static char const* const kLayout;
    static char const* const kSpecialLevel;
    static char const* const kBonusPack;

    Screen_Challenges();
    ~Screen_Challenges() override;

    void enter() override;
    void exit() override {}
    void regainedTop() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const&) override { return false; }

    void _finishedLoadingWidgets(void* data);

    // ---- read access for tests ----------------------------------------------------------
    std::map<Vostrel::Widget*, int> const& getChallengeButtons() const { return mChallengeButtons; }
    std::map<Vostrel::Widget*, std::string> const& getBonusLevelButtons() const { return mBonusLevelButtons; }
    int getPanelCount() const { return mPanelCount; }

private:
    struct Templates;
    // Builds panel p from the rows the iterator stands on; more turns false when they ran out.
    void _addPanel(int p, float pitch, Templates const& t, Vostrel::DatabaseIterator& rows, bool& more);
    void _unlockBonusLevel(int p, Vostrel::Widget_PushButton* number, Vostrel::Widget* badge);
    void _buildScrolledContent();

    std::string mPanelTexture;
    std::map<Vostrel::Widget*, int> mChallengeButtons;
    std::map<Vostrel::Widget*, std::string> mBonusLevelButtons;
    int mPanelCount = 0;
};

} // namespace Tumbel
