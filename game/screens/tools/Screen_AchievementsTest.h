#ifndef TUMBEL_SCREENS_TOOLS_SCREEN_ACHIEVEMENTSTEST_H
#define TUMBEL_SCREENS_TOOLS_SCREEN_ACHIEVEMENTSTEST_H

#include "Vostrel/core/AchievementManager.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>

namespace Vostrel {
class Widget_Label;
}

namespace Tumbel {

// The developer's achievement pager: every achievement of the manager in id order, with
// its title, picture and both descriptions, paged circularly (0 next, 1 previous), and
// unlocked on the spot (3) to see its notice, which stays 10 s while the screen is open.
// Leaving (2 or the back key) sets every achievement's progress back to 0.
class Screen_AchievementsTest : public TQScreen {
public:
    static char const* const kLayoutPath;
    // The notice duration while the screen is open, and the manager's own.
    static constexpr float kOpenNoticeDuration = 10.0f;
    static constexpr float kNoticeDuration = 3.0f;
    // The descriptions are wrapped at this text scale.
    static constexpr float kDescriptionScale = 0.7f;

    Screen_AchievementsTest();
    ~Screen_AchievementsTest() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    // Once: pops itself without a transition.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    void _finishedLoadingWidgets(void* data);
    void _updateUIForCurrentAchievement();

    // The id shown; empty while the manager holds none.
    std::string getCurrentId() const;

private:
    typedef std::map<std::string, Vostrel::Achievement*>::const_iterator Cursor;

    void _next();
    void _previous();
    void _unlock();
    void _showDescription(Vostrel::Widget_Label* label, std::string const& key);

    Vostrel::AchievementManager* mAchievementManager;
    Cursor mCurrent;
    bool mAtFirst;
    Vostrel::Widget_Label* mTitle;
    Vostrel::Widget* mPicture;
    Vostrel::Widget_Label* mPreEarned;
    Vostrel::Widget_Label* mEarned;
};

} // namespace Tumbel

#endif
