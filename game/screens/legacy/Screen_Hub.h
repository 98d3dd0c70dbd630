#ifndef TUMBEL_SCREENS_LEGACY_SCREEN_HUB_H
#define TUMBEL_SCREENS_LEGACY_SCREEN_HUB_H

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/screens/TQScreen.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class ParticleSet;
class Texture;
} // namespace Vostrel

namespace Tumbel {

// The first-generation storyline hub (519): a vertically scrolling column of tiles, one per
// HubInfo row. A storyline tile records its storyline and opens its chapters (or the first
// level while the title storyline has no star); the gift and the demo tiles make their
// offers. The hub also asks for ratings and shows the tiles' news notes. The tiles are
// built in Screen_HubTiles.cpp.
class Screen_Hub : public TQScreen, public Vostrel::MessageReceiver {
public:
    enum HubAction { HUB_ACTION_TILE = 1000, HUB_ACTION_PLAY = 2000, HUB_ACTION_ALERT = 2300 };
    enum WidgetNameHub { WIDGET_TILE = 1000, WIDGET_PLAY = 2000, WIDGET_ALERT = 2300 };

    // One tile: its storyline (-1 for an offer) and the text key of its news note.
    struct ButtonInfo {
        ButtonInfo() : storyline(-1) {}
        ButtonInfo(int storyline_, std::string const& alertText_) : storyline(storyline_), alertText(alertText_) {}
        ButtonInfo(ButtonInfo const&) = default;
        ButtonInfo& operator=(ButtonInfo const&) = default;
        int storyline;
        std::string alertText;
    };

    static int const MAX_PARTICLES = 50;
    static std::map<HubAction, WidgetNameHub> const HUB_ACTION_TO_WIDGET_REF_MAP;

    Screen_Hub();
    ~Screen_Hub() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int id, Vostrel::Widget::WidgetActionRet const& action, Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    // The layout's completion: the tiles (Screen_HubTiles.cpp).
    void _finishedLoadingWidgets(void* params);
    void _nextScreen();

protected:
    // One tile row of the builder (Screen_HubTiles.cpp).
    struct TileRow;
    void _buildTile(TileRow const& row, int index, Vostrel::Vector2 const& step, bool titleLocked);
    // The steps of _buildTile, in its order.
    struct TileWidgets;
    void _addTilePictures(TileRow const& row, int index, Vostrel::Vector2 const& step);
    void _addTileLines(TileRow const& row, int index, Vostrel::Vector2 const& step, TileWidgets& tile);
    static std::string _countTileItems(TileRow const& row, int& count, int& total);
    void _addTileCounters(TileRow const& row, int index, Vostrel::Vector2 const& step,
                          std::string const& itemCharacter, TileWidgets& tile);
    void _placeSecondLine(TileWidgets const& tile);
    static void _fillTileLines(int storyline, TileWidgets const& tile);
    void _centreLoneCounter(TileWidgets const& tile);
    static void _fillTileCounters(TileRow const& row, int count, int total, TileWidgets const& tile);
    void _addTileButtons(TileRow const& row, int index, Vostrel::Vector2 const& step, bool titleLocked);
    void _finishColumn(int rowCount);
    void _openTile(int n, ButtonInfo const& tile);
    void _ratePromptCheck(Vostrel::PropertyList const& payload);

    std::map<int, ButtonInfo> mButtonInfo;
    int mGiftButtonID;
    bool mNetworkTestSent;
    Vostrel::ParticleSet* mParticleSet;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mParticleTextures;
};

} // namespace Tumbel

#endif
