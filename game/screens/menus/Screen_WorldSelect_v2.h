// The episode select: every visible level pack as one page of a horizontal pager (a title
// card with the pack's picture, a title bar with its subtitle, a star counter and a play
// button), arrows and dots to turn the pages, drifting clouds and the back key to the main
// menu. Choosing the pack of the page shown opens its calendar over its sandbox level; a
// card of another page only turns the pager there. Finger drags move nothing.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class Camera;
class Widget_Group;
class Widget_Label;
class Widget_PushButton;
class Widget_ScrollableCamera;
} // namespace Vostrel

namespace Tumbel {

class Screen_WorldSelect_v2 : public TQScreen, public Vostrel::MessageReceiver {
public:
    struct ButtonInfo {
        std::string packName;
        int storyline = 1000;
        int packIndex = -1;
        bool unlocked = true;
        int starsRequired = 0;
        bool isLevelPack = true;
        int pageIndex = -1;
        int shadowWidgetId = -1;
    };

    // Per pack of ID p: the widgets p + these.
    enum PackWidgetOffsets {
        STAR_COUNTER = 592,
        TITLE_CARD = 692,
        DROP_SHADOW = 892,
        TITLE_BAR = 942,
        PLAY_BUTTON = 992,
        PAGE_GROUP = 1892,
    };
    // The ids the screen answers: title cards of packs 10 to 57, play buttons of 10 to 107.
    static int const kFirstCard = 702;
    static int const kLastCard = 749;
    static int const kFirstPlay = 1002;
    static int const kLastPlay = 1099;

    static Vostrel::Vector2 const TITLECARD_PRESSED_OFFSET;
    static Vostrel::Vector2 const TITLE_BAR_UNLOCKED_OFFSET;
    static float const TITLE_CARD_MIN_SCALE;
    static float const TITLE_CARD_MAX_SCALE;
    static float const SUBSCREEN_SPACING;
    static float const TITLECARD_DOLLY_TIME;
    static float const CLOUD_MIN_SPEED;
    static float const CLOUD_MAX_SPEED;
    static float const SCROLL_SNAP_PERCENTAGE_OFFSET;

    Screen_WorldSelect_v2();
    ~Screen_WorldSelect_v2() override;

    void enter() override;
    // Keeps the page shown for the next episode select.
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override {}
    void regainedTop() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Touches become positions in the pager camera's world; none while the pager moves.
    void touchDown(int finger, Vostrel::Vector2 position) override;
    void touchMoved(int, Vostrel::Vector2, Vostrel::Vector2) override {}
    void touchUp(int finger, Vostrel::Vector2 position) override;
    void backKeyPressed() override;
    void notifyTransitionPhaseChange(unsigned int) override {}
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;

    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* parameters);

    // ---- Read by tests.
    bool isLoaded() const { return mLoaded; }
    int getCurrentPage() const { return mCurrentPage; }
    Vostrel::Camera* getCamera() const { return mCamera; }
    Vostrel::Widget_ScrollableCamera* getPager() const { return mScrollCamera; }
    std::map<int, ButtonInfo> const& getButtonInfo() const { return mButtonInfo; }
    std::vector<float> const& getCloudSpeeds() const { return mCloudSpeeds; }
    bool contentUpdateRequested() const { return mContentUpdateRequested; }

protected:
    void _choosePack(int widgetId);
    void _updateCardPlacement();
    void _updateClouds(float dt);
    void _updatePager();
    void _rebuildHubRow();
    // The pack's place among the level packs of its storyline, in ID order; the count of
    // them when it is not one.
    static int _packIndex(std::string const& packName, int storyline);
    // The steps of _finishedLoadingWidgets, in its order.
    struct PageTemplates {
        Vostrel::Widget_PushButton* card = nullptr;
        Vostrel::Widget_Label* shadow = nullptr;
        Vostrel::Widget_Label* bar = nullptr;
        Vostrel::Widget_Label* counter = nullptr;
        Vostrel::Widget_PushButton* play = nullptr;
    };
    void _setUpPager();
    PageTemplates _sizeTemplates();
    void _buildPages(PageTemplates const& templates);
    Vostrel::Widget_Group* _buildPage(PageTemplates const& templates, int p, ButtonInfo const& info,
                                      std::string const& subtitle, std::string const& mainTexture);
    void _buildFixedControls();
    void _showFirstPage();
    // Whether the screen may be left for the screen; logs once and answers false when no
    // class makes it yet.
    static bool _canLeaveFor(unsigned int screen);
    static void _navigationAnalytics(char const* button, char const* to);

    Vostrel::Camera* mCamera;
    Vostrel::Widget_ScrollableCamera* mScrollCamera;
    int mCurrentPage;
    int mLastSnappedPage;
    int mLastReportedPage;
    bool mLoaded;
    bool mContentUpdateRequested;
    int mStorylineToDisplay;
    std::string mEpisodeToDisplay;
    std::vector<float> mCloudSpeeds;
    std::map<int, ButtonInfo> mButtonInfo;
    std::map<int, int> mPageStoryline;
};

} // namespace Tumbel
