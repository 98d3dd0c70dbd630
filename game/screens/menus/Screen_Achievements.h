// The achievement shelves: every achievement as a picture on a wooden shelf, three to a
// shelf, in a vertically scrolling cabinet between the side curtains. Earned pictures show
// lit, the others darkened; a pressed picture jiggles and opens a dialogue with its title,
// picture and how-to text. A hidden button starts a hidden level.
#pragma once

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>

namespace Vostrel {
class Widget_Group;
} // namespace Vostrel

namespace Tumbel {

class Screen_Achievements : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Ids of "/Tumbel/Data/SN_Achievements.xml" and of the widgets the screen makes.
    enum WidgetName {
        W_BACK = 0,
        W_CABINET = 1,
        W_SCROLL = 2,
        W_BACKDROP = 3,
        W_BACK_WALL = 7,
        W_HEADER = 8,
        W_PLANK = 9,
        W_SHADOW_TOP = 10,
        W_SHADOW_MIDDLE = 11,
        W_SHADOW_BOTTOM = 12,
        W_DECORATION = 13,
        W_FIRST_LEFT_END = 98,
        W_LEFT_SIDE = 99,
        W_FIRST_RIGHT_END = 198,
        W_RIGHT_SIDE = 199,
        W_LEFT_BOTTOM = 300,
        W_RIGHT_BOTTOM = 301,
        W_FLOOR = 302,
        W_BUTTON_TEMPLATE = 397, // 397, 398, 399: left, middle and right place
        W_FIRST_BUTTON = 400,    // Rowid + 399
        W_LAST_BUTTON = 499,
        W_HIDDEN_LEVEL = 9999,
    };

    struct ButtonInfo {
        bool earned = false;
        bool viewed = false;
        std::string pictureFile;
        std::string titleKey;
        std::string lockedBodyKey;
        std::string earnedBodyKey;
        float jiggleTime = 0.0f;
    };

    static char const* const kLayout;
    static char const* const kDialogueLayout;
    static char const* const kHiddenLevel;
    static constexpr int kPerShelf = 3;
    static constexpr int kMusicGroup = 7;

    Screen_Achievements();
    ~Screen_Achievements() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    void scrollWheelUp() override;
    void scrollWheelDown() override;
    // Once: to the episode select.
    void backKeyPressed() override;
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const&) override { return false; }

    void _finishedLoadingWidgets(void* data);
    void _curveLoadCallback(void*) {}

    // ---- read access for tests ----------------------------------------------------------
    std::map<int, ButtonInfo> const& getButtons() const { return mButtons; }
    int getShelfCount() const { return mShelfCount; }

private:
    void _buildShelves(int count);
    // The steps of _buildShelves, in its order.
    void _joinCabinet(Vostrel::Widget_Group& cabinet, int id);
    void _stretchCabinet(Vostrel::Widget_Group& cabinet, Vostrel::Widget& header, Vostrel::Widget& firstEnd,
                         Vostrel::Widget& floor, int shelves, float pitch);
    void _placeShadow(Vostrel::Widget const& floor);
    void _addPlanks(Vostrel::Widget_Group& cabinet, int shelves, float pitch);
    void _placeBottomEnds(Vostrel::Widget const& firstEnd, int shelves, float pitch);
    void _placeBackWall(Vostrel::Widget_Group& cabinet, Vostrel::Widget const& floor,
                        Vostrel::Widget const& header);
    void _placeSides(Vostrel::Widget_Group& cabinet);
    void _addButtons(float pitch);
    void _openDialogue(ButtonInfo const& info);

    std::map<int, ButtonInfo> mButtons;
    Vostrel::SharedPtr<Vostrel::Curve> mJiggleCurve;
    int mShelfCount = 0;
};

} // namespace Tumbel
