// The earlier chapter select: the packs of the current storyline as a scrolling row of tiles,
// each built from its LevelPackInfo row over the layout's templates. Open packs show their
// picture and titles; locked ones their locked picture and the stars still missing. Packs
// whose stars became enough since the last visit are stored unlocked at once and unlock in
// front of the player: the row scrolls to them, then their locked look fades into the open
// one. Reached only by its id (the factory, the notification centre's rebuild); it leads into
// the live screens.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vostrel {
class Curve;
class Widget_Group;
class Widget_ScrollableSet;
} // namespace Vostrel

namespace Tumbel {

class Screen_WorldSelect : public TQScreen, public Vostrel::MessageReceiver {
public:
    struct ButtonInfo {
        std::string name;
        int index = -1;
        bool unlocked = true;
        int starsRequired = 0;
        bool isLevelPack = true;
    };

    enum WidgetIds {
        W_SCROLLER = 100,
        W_SLIDER = 110,
        W_BACK = 200,
        W_COLLECTIBLES = 210,
        W_ACHIEVEMENTS = 211,
        W_NOTHING = 212,
        W_CHALLENGES = 213,
        W_COLLECTIBLES_2 = 214,
        W_SIDE_LAST = 215,
        W_DEBUG = 220,
        W_TOTAL_STARS = 300,
        // Templates; a pack's copies are the template id + the pack's ID.
        W_TILE_BUTTON = 1000,
        W_TITLE = 2000,
        W_SUBTITLE = 3000,
        W_LOCKED_TEXT = 4000,
        W_MISSING_STARS = 5000,
        W_TAP_AREA = 6000,
        W_ROTATING = 7000,
        W_ACTOR_ANCHOR = 8000,
        W_FRAME = 9000,
        W_LOCKED_BUTTON = 10000,
        W_TILE_GROUP = 11000,
        W_LOCKED_GROUP = 12000,
        W_UNLOCKED_GROUP = 13000,
        W_FURTHER = 14000,
    };

    static float const DOLLY_DURATION;
    static float const WIDGET_UNLOCK_DURATION;
    static float const ROTATION_SPEED_DEGREES;
    static Vostrel::Vector2 const LOCKED_TILE_SPEED;
    static char const* const kLayout;
    static char const* const kZelkLayout;
    // Pack IDs that name tiles: their widgets take the template id + ID, below the next
    // template's range.
    static int const kFirstPackId = 1;
    static int const kLastPackId = 999;

    Screen_WorldSelect();
    ~Screen_WorldSelect() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record, Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const&) override { return false; }
    void _finishedLoadingWidgets(void* parameters);
    void _curveLoadCallback(void* parameters);
    void _nextScreen();

    // ---- Read by tests.
    std::map<int, ButtonInfo> const& getPackTable() const { return mPackTable; }
    // (pack index, ID) of the packs unlocking on this visit.
    std::vector<std::pair<int, int>> const& getUnlockList() const { return mUnlockList; }
    float getSlideTimer() const { return mSlideTimer; }
    float getUnlockFadeTimer() const { return mUnlockFadeTimer; }
    bool isInputBlocked() const { return mInputBlocked; }
    Vostrel::Widget_ScrollableSet* getScroller() const { return mScroller; }
    float getJiggle(int packId) const;
    int getLastPlayedPackIndex() const { return mLastPlayedPackIndex; }

private:
    struct PackRow;
    // The rows of the pack query of every storyline (ID > 0, level packs), as the unlock
    // properties count them: (row number, ID) for each token but the last.
    static std::vector<std::pair<int, int>> _unlockRowsFromTokens(std::string const& text, bool byId);
    void _buildTiles();
    // The steps of _buildTiles, in its order.
    std::vector<PackRow> _readPackRows() const;
    // Adds the pack to this visit's unlocks unless it is there already.
    void _joinUnlockList(int packIndex, int id);
    void _takeRequestedUnlocks(std::vector<PackRow> const& rows);
    void _recordPacks(std::vector<PackRow> const& rows, int earned);
    void _makeTiles(std::vector<PackRow> const& rows, int earned);
    void _hideTemplatesAndMatchTextScales();
    void _makeTile(int packIndex, int id, bool shownUnlocked, bool unlocksNow, std::string const& storylineStars,
                   PackRow const& row);
    void _startDollyAndUnlock();
    void _endUnlock();
    void _clearJiggles();
    void _jiggle(int packId);
    void _addTo(Vostrel::Widget* widget, Vostrel::Widget_Group* parent, int priority);

    Vostrel::Widget_ScrollableSet* mScroller;
    std::map<int, ButtonInfo> mPackTable;
    std::vector<std::pair<int, int>> mUnlockList;
    // Read from the properties: (row number of the every-storyline query, ID); turned into
    // tiles' pack indices when the tiles are built.
    std::vector<std::pair<int, int>> mRequestedUnlocks;
    float mSlideTimer;
    float mUnlockFadeTimer;
    int mDollyTarget;
    int mLastPlayedPackIndex;
    Vostrel::SharedPtr<Vostrel::Curve> mJiggleCurve;
    bool mCurveLoaded;
    // Tile group -> remaining time of its bounce.
    std::map<Vostrel::Widget*, float> mJiggles;
    std::vector<Vostrel::Widget*> mRotatingWidgets;
    bool mInputBlocked;
    bool mGoToChallenges;
    bool mClosing;
    float mSmallestTitleScale;
    float mSmallestSubtitleScale;
};

} // namespace Tumbel
