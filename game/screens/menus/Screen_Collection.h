// The collectibles gallery: every collectible of the game database in named groups of two
// rows of up to three items; each row ends in a button for a hidden level that opens once
// every item of the row has been found. A found item opens a dialogue with its picture and
// text, a locked one jiggles. The star total of the hidden levels, a small character and
// the side curtains complete the page, which scrolls vertically.
#pragma once

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/screens/TQScreen.h"

#include <list>
#include <map>
#include <string>

namespace Vostrel {
class Widget_Animation;
}

namespace Tumbel {

class Screen_Collection : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Ids of "/Tumbel/Data/SN_Collection.xml" and of the widgets the page makes.
    enum WidgetName {
        W_BACK = 0,
        W_STARS = 1,
        W_PAGE = 2,
        W_SCROLL = 3,
        W_BACKDROP = 4,
        W_TOP = 10,
        W_TOP_B = 11,
        W_GROUP_PANEL = 190,
        W_GROUP_TITLE = 191,
        W_FIRST_GROUP_COPY = 200, // panel 200 + 2i, title 201 + 2i
        W_CLOSING = 300,
        W_SLOT_TEMPLATE = 1900,   // 1900 + 3r + k
        W_ITEM_BUTTON = 1999,     // + CollectibleInfo ID
        W_HIDDEN_TEMPLATE = 2900, // 2900 + r
        W_HIDDEN_BUTTON = 2999,   // + CollectionInfo ID
        W_STAR_TEMPLATE_ROW0 = 3100,
        W_STAR_TEMPLATE_ROW1 = 3104,
        W_DECORATION_TEMPLATE = 3900, // 3900 + 3r + k
        W_ITEM_DECORATION = 3999,     // + CollectibleInfo ID
        W_CHARACTER_PLACE = 5000,
        W_CHARACTER = 5001,
        W_HIDDEN_LEVEL = 9999,
    };

    struct ButtonInfo {
        ButtonInfo() = default;
        // A collectible.
        ButtonInfo(bool unlocked_, bool hasViewed_, bool hasFrame_, std::string texture_, std::string fullImage_,
                   std::string headerKey_, std::string bodyKey_, float jiggleTime_)
            : unlocked(unlocked_), hasViewed(hasViewed_), hasFrame(hasFrame_), texture(std::move(texture_)),
              fullImage(std::move(fullImage_)), headerKey(std::move(headerKey_)), bodyKey(std::move(bodyKey_)),
              jiggleTime(jiggleTime_) {}
        // A hidden level.
        ButtonInfo(bool unlocked_, std::string texture_, std::string levelFile_, float jiggleTime_)
            : unlocked(unlocked_), texture(std::move(texture_)), levelFile(std::move(levelFile_)),
              jiggleTime(jiggleTime_) {}

        bool unlocked = false;
        bool hasViewed = false;
        bool hasFrame = false;
        std::string texture;
        std::string fullImage;
        std::string levelFile;
        std::string headerKey;
        std::string bodyKey;
        float jiggleTime = 0.0f;
    };

    static char const* const kLayout;
    static char const* const kDialogueLayout;
    static char const* const kHiddenLevel;
    static char const* const kSkeleton;
    static char const* const kCharacterDescription;
    static constexpr int kMusicGroup = 7;

    Screen_Collection();
    ~Screen_Collection() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const&) override {}
    void scrollWheelUp() override;
    void scrollWheelDown() override;
    // Once: to the episode select when the gallery is alone, else back to the screen below.
    void backKeyPressed() override;
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // MID_DialogueAlternate opens the page again (consumed); nothing else is taken.
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* params);
    void _curveLoadCallback(void*) {}

    // ---- read access for tests ----------------------------------------------------------
    std::map<int, ButtonInfo> const& getButtons() const { return mButtons; }
    std::list<std::string> const& getGroupTitles() const { return mGroupTitles; }
    bool isDialogueOpen() const { return mDialogueOpen; }

private:
    void _layOutPage();
    void _addCharacter();
    void _addGroup(int index, std::string const& title);
    // True when every collectible of the row is found.
    bool _addItems(int row, std::string const& title, Vostrel::Vector2 const& offset);
    void _addHiddenLevel(int index, int row, std::string const& title, bool complete,
                         Vostrel::Vector2 const& offset);
    void _openDialogue(ButtonInfo const& info);
    void _addToPage(Vostrel::Widget* widget, int layerOf, int priority);

    std::list<std::string> mGroupTitles;
    std::map<int, ButtonInfo> mButtons;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    bool mDialogueOpen = false;
    Vostrel::Widget_Animation* mCharacter = nullptr;
    bool mBackPressed = false;
};

} // namespace Tumbel
