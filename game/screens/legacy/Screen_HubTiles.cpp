// The hub's tile builder: once the layout has loaded, every HubInfo row becomes a tile made
// of copies of the layout's templates, one tile step further down per row, and the whole
// column goes into a vertically scrolling group.
#include "game/screens/legacy/Screen_Hub.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::Logger;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_Label;
using Vostrel::Widget_PushButton;

namespace {

// Turns HubInfo rows into widgets in three passes: the load callback reads and filters the rows,
// _buildTile makes a tile from each accepted one, and _finishColumn hides the templates, measures
// the column and moves it into the scroll group. A copy's id is its template's id plus the row's
// id, so the last pass can find the tiles by walking an id range. Within a tile, TileWidgets
// carries the labels from the steps that create them to those that place and fill them, and a null
// pointer there means that part is absent.
char const* const kTag = "Screen_Hub";

// Ids of the layout's widgets. From T_TILE on they are templates, and adding a row's id gives the
// id of that row's copy: the play button of tile 3 is 2003. Offset 0 is the template itself, which
// is why tile numbers start at 1; tile 100 would give 1100, the decoration template.
enum TemplateIds {
    T_CONTAINER = 100,
    T_SCROLL = 101,
    T_TOP = 102,
    T_TILE = 1000,
    T_DECORATION = 1100,
    T_LINE1 = 1200,
    T_LINE2 = 1300,
    T_STAR_COUNTER = 1400,
    T_STAR_SYMBOL = 1500,
    T_ITEM_COUNTER = 1600,
    T_ITEM_SYMBOL = 1700,
    T_FRAME = 1800,
    T_TITLE = 1900,
    T_PLAY = 2000,
    T_ALERT = 2300,
    T_LOCK = 2400,
};
int const kDebugButton = 70;
int const kFirstColumnId = 999;
// The range must cover the highest copy, the lock of tile 99 at 2499. A new template family above
// T_LOCK needs a higher bound here, or _finishColumn would neither measure its copies nor move
// them into the container.
int const kLastColumnId = 2500;
// The families are 100 ids apart: tile numbers must stay inside one.
int const kFirstTileNumber = 1;
int const kLastTileNumber = 99;
// The item counts of the bonus storyline include three items that are no collectibles.
int const kBonusItemAdjustment = 3;

// The index is not checked, so callers must pass a valid HubInfo column number.
std::string const& hub(int column) {
    return TumbelConstants::HubInfoFieldNames[column];
}

// The first column of the first row of a statement kept in the database, run only when it
// is one statement that changes nothing; empty (and false) otherwise.
bool storedQueryText(std::string const& sql, std::string& out) {
    if (sql.empty()) {
        return false;
    }
    Vostrel::DatabaseIterator it;
    // A refused or failed query and one without rows end the same way. out then keeps what it held
    // before, so callers must look at the result before using the text.
    if (!it.queryReadOnly(sql) || !it.next()) {
        return false;
    }
    out = it.getStringAtIndex(0);
    return true;
}

// Gives -1 for an empty statement, a refused one and one without rows, so a caller can't tell
// these apart.
int storedQueryInt(std::string const& sql) {
    std::string text;
    if (!storedQueryText(sql, text)) {
        return -1;
    }
    return Vostrel::StringHelper::strToInt(text);
}

// Both labels take the smaller of their two text scales.
void matchTextScales(Widget_Label* a, Widget_Label* b) {
    // With one label missing there is nothing to match, and the other keeps its scale.
    if (!a || !b) {
        return;
    }
    // Scales of 0.8 and 0.6 both become 0.6. The larger one is reduced, so neither text grows
    // beyond the scale it already had.
    float const smaller = std::min(a->mTextScale, b->mTextScale);
    for (Widget_Label* label : {a, b}) {
        label->mTextScale = smaller;
        // Called after the scale is changed, since the text's top left corner was worked out for
        // the old one.
        label->_setTextTopLeft();
    }
}

// Null when the layout has no widget of this id and also when the widget is not a label, because
// dynamic_cast yields null in both cases.
Widget_Label* templateLabel(Vostrel::WidgetManager& wm, int id) {
    return dynamic_cast<Widget_Label*>(wm.getWidget(id));
}

Widget_PushButton* templateButton(Vostrel::WidgetManager& wm, int id) {
    return dynamic_cast<Widget_PushButton*>(wm.getWidget(id));
}

// Lets the tile steps pass on the result of a copy directly: a copy that was not made is skipped.
void addIfMade(Vostrel::WidgetManager& wm, Widget* widget, int priority) {
    if (widget) {
        wm.addWidget(widget, priority);
    }
}

} // namespace

// One HubInfo row, its fields in the order of columns 0 to 15. Empty strings carry meaning:
// without an itemCharacter the item queries are not run, an empty starSQL1 or starSQL2 falls back
// to the storyline's own count, and an empty alertText means no alert button.
struct Screen_Hub::TileRow {
    int id = -1;
    int storyline = -1;
    std::string titleTexture;
    std::string mainTexture;
    std::string frameTexture;
    Vostrel::Color textColor;
    std::string textLine1;
    std::string textLine2;
    std::string starCharacter;
    std::string itemCharacter;
    std::string starSQL1;
    std::string starSQL2;
    std::string itemSQL1;
    std::string itemSQL2;
    std::string textButton;
    std::string alertText;
};

void Screen_Hub::_finishedLoadingWidgets(void* params) {
    // While the first storyline has no star, the tiles of the other storylines are locked;
    // _addTileButtons applies this to each row.
    bool const titleLocked = GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL) == 0;
    int32_t const code = params ? *static_cast<int32_t*>(params) : 0;
    if (code != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_Hub - the layout did not load (%d); no tiles\n", int(code));
        return;
    }
    if (Widget* debug = mWidgetManager->getWidget(kDebugButton)) {
        debug->setVisible(false);
    }
    // Stays zero when the play or title template is missing, which leaves no distance between the
    // rows.
    Vector2 step(0.0f, 0.0f);
    Widget* play = mWidgetManager->getWidget(T_PLAY);
    Widget* title = mWidgetManager->getWidget(T_TITLE);
    if (play && title) {
        float const dy = play->getWorldPosition2D().y - title->getWorldPosition2D().y;
        // The distance from the title's top edge to the play button's bottom edge, plus 5 percent
        // as a gap. With the title at y 100 and 40 high, and the play button at y 400 and 60 high,
        // it is (300 + 50) * 1.05 = 367.5.
        step = Vector2(0.0f, (dy + (play->getSize().y + title->getSize().y) / 2.0f) * 1.05f);
    }

    // The rows are collected first and the tiles built afterwards, so the HubInfo iterator is gone
    // by the time the tiles run their own stored queries.
    std::vector<TileRow> rows;
    {
        std::vector<std::string> names;
        // The names are selected in this order, so the indices read below are positions in this
        // list. A column added or moved here must be changed there too.
        for (int c = 0; c <= 15; ++c) {
            names.push_back(hub(c));
        }
        std::string columnList;
        for (std::string const& name : names) {
            columnList += (columnList.empty() ? "" : ", ") + name;
        }
        Vostrel::DatabaseIterator it(kKey, columnList, "HubInfo");
        while (it.next()) {
            TileRow row;
            row.id = it.getIntAtIndex(0);
            row.storyline = it.getIntAtIndex(1);
            row.titleTexture = it.getStringAtIndex(2);
            row.mainTexture = it.getStringAtIndex(3);
            row.frameTexture = it.getStringAtIndex(4);
            row.textColor = it.getColorAtIndex(5);
            row.textLine1 = it.getStringAtIndex(6);
            row.textLine2 = it.getStringAtIndex(7);
            row.starCharacter = it.getStringAtIndex(8);
            row.itemCharacter = it.getStringAtIndex(9);
            row.starSQL1 = it.getStringAtIndex(10);
            row.starSQL2 = it.getStringAtIndex(11);
            row.itemSQL1 = it.getStringAtIndex(12);
            row.itemSQL2 = it.getStringAtIndex(13);
            row.textButton = it.getStringAtIndex(14);
            row.alertText = it.getStringAtIndex(15);
            // A number outside the range would give ids belonging to another template family.
            // Skipped rows are not counted in the tile index either, so they leave no gap in the
            // column.
            if (row.id < kFirstTileNumber || row.id > kLastTileNumber) {
                Logger::printf(kTag, 4, "Screen_Hub - HubInfo row %d has no tile number of 1 to 99; skipped\n", row.id);
                continue;
            }
            rows.push_back(row);
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        _buildTile(rows[i], int(i), step, titleLocked);
    }
    _finishColumn(int(rows.size()));
}

// The widgets of one tile that its later steps place and fill.
struct Screen_Hub::TileWidgets {
    Widget_Label* line1 = nullptr;
    Widget_Label* line2 = nullptr;
    Widget_Label* starCounter = nullptr;
    Widget_Label* starSymbol = nullptr;
    Widget_Label* itemCounter = nullptr;
    Widget_Label* itemSymbol = nullptr;
};

// The order matters: the items are counted before the counters are made, because the count decides
// the item character, and the second line is placed once it is known which counters exist. The
// texts are filled in after their labels have been created and, for the lines, moved and
// stretched.
void Screen_Hub::_buildTile(TileRow const& row, int index, Vector2 const& step, bool titleLocked) {
    mButtonInfo[row.id] = ButtonInfo(row.storyline, row.alertText);
    _addTilePictures(row, index, step);
    TileWidgets tile;
    _addTileLines(row, index, step, tile);
    int count = -1;
    int total = -1;
    std::string const itemCharacter = _countTileItems(row, count, total);
    _addTileCounters(row, index, step, itemCharacter, tile);
    _placeSecondLine(tile);
    _fillTileLines(row.storyline, tile);
    _centreLoneCounter(tile);
    _fillTileCounters(row, count, total, tile);
    _addTileButtons(row, index, step, titleLocked);
}

// The title, the tile button, the frame and the decoration; the title picture keeps its
// proportions (only for sizes that can be divided by).
void Screen_Hub::_addTilePictures(TileRow const& row, int index, Vector2 const& step) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    int const n = row.id;
    Widget_Label* title = ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_TITLE), T_TITLE + n, index,
                                                             step, "", row.titleTexture, false, true, true);
    Widget_PushButton* tile = ScreenSettings::copyAndFormatButton(
        templateButton(wm, T_TILE), T_TILE + n, index, step, "", row.mainTexture, "", false, true);
    Widget_Label* frame = ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_FRAME), T_FRAME + n, index,
                                                             step, "", row.frameTexture, false, false, true);
    addIfMade(wm, title, 5);
    addIfMade(wm, tile, 5);
    addIfMade(wm, frame, 5);
    addIfMade(wm,
              ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_DECORATION), T_DECORATION + n, index,
                                                 step, "", "", false, false, true),
              5);
    if (title) {
        Vector2 const size = title->getSize();
        Vostrel::SharedPtr<Vostrel::Texture> texture = title->getTexture(0);
        Vector2 const image = texture ? texture->getContentSize() : Vector2(0.0f, 0.0f);
        // The image sizes are tested along with the divisors because a zero width or height here
        // would also scale the title to nothing.
        if (size.x != 0.0f && size.y != 0.0f && image.x != 0.0f && image.y != 0.0f) {
            Vector2 const scale = title->getLocalScale2D();
            // Keeps the height and fits the width to the picture. A title of 200 by 50 with a 300
            // by 100 picture gets its x scale multiplied by 50 * 3 / 200 = 0.75, which makes it
            // 150 by 50.
            title->setLocalScale2D(Vector2(scale.x * size.y * (image.x / image.y) / size.x, scale.y));
        }
    }
}

// The lines get their raw text here, with any placeholder still in it; _fillTileLines replaces
// that once the second line has its final place.
void Screen_Hub::_addTileLines(TileRow const& row, int index, Vector2 const& step, TileWidgets& tile) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    int const n = row.id;
    tile.line1 = ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_LINE1), T_LINE1 + n, index, step,
                                                    row.textLine1, "", true, false, true);
    tile.line2 = ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_LINE2), T_LINE2 + n, index, step,
                                                    row.textLine2, "", true, false, true);
    for (Widget_Label* line : {tile.line1, tile.line2}) {
        if (line) {
            addIfMade(wm, line, 5);
            line->mTextColor = row.textColor;
        }
    }
}

// The row's item count and total from its stored queries; the item character, or none when
// the count is not above zero.
std::string Screen_Hub::_countTileItems(TileRow const& row, int& count, int& total) {
    std::string itemCharacter = row.itemCharacter;
    // Without an item character neither query runs, and count and total keep the -1 that
    // _buildTile gave them.
    if (!itemCharacter.empty()) {
        count = storedQueryInt(row.itemSQL1);
        total = storedQueryInt(row.itemSQL2);
        if (row.storyline == TumbelConstants::STORYLINE_ZELK) {
            count -= kBonusItemAdjustment;
            total -= kBonusItemAdjustment;
        }
        // A stored count of 3 in the bonus storyline becomes 0 and clears the character. A failed
        // count query arrives here as -1, or as -4 after the adjustment, and does the same.
        if (count <= 0) {
            itemCharacter.clear();
        }
    }
    return itemCharacter;
}

// The counters start with the star or item character as their text, which _fillTileCounters later
// replaces with the numbers, while the symbols keep it. The counters take the row's colour; the
// symbols are left as copied.
void Screen_Hub::_addTileCounters(TileRow const& row, int index, Vector2 const& step,
                                  std::string const& itemCharacter, TileWidgets& tile) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    int const n = row.id;
    tile.starCounter =
        ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_STAR_COUNTER), T_STAR_COUNTER + n, index, step,
                                           row.starCharacter, "", true, false, true);
    tile.starSymbol =
        ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_STAR_SYMBOL), T_STAR_SYMBOL + n, index, step,
                                           row.starCharacter, "", true, false, false);
    tile.itemCounter =
        ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_ITEM_COUNTER), T_ITEM_COUNTER + n, index, step,
                                           itemCharacter, "", true, false, true);
    tile.itemSymbol = ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_ITEM_SYMBOL), T_ITEM_SYMBOL + n,
                                                         index, step, itemCharacter, "", true, false, false);
    for (Widget_Label* counter : {tile.starCounter, tile.itemCounter}) {
        if (counter) {
            addIfMade(wm, counter, 5);
            counter->mTextColor = row.textColor;
        }
    }
    addIfMade(wm, tile.starSymbol, 5);
    addIfMade(wm, tile.itemSymbol, 5);
}

// Where the second line goes depends on which of the first line and the counters exist.
void Screen_Hub::_placeSecondLine(TileWidgets const& tile) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Widget_Label* const line2 = tile.line2;
    // These are the templates, not the tile's copies. Their positions serve as the reference for
    // the offsets below, so a missing one leaves the second line where it was copied.
    Widget* p1200 = wm.getWidget(T_LINE1);
    Widget* p1300 = wm.getWidget(T_LINE2);
    Widget* p1400 = wm.getWidget(T_STAR_COUNTER);
    Widget* p1600 = wm.getWidget(T_ITEM_COUNTER);
    if (line2 && p1200 && p1300 && p1400 && p1600) {
        bool const L1 = tile.line1 != nullptr;
        bool const S = tile.starCounter != nullptr;
        bool const I = tile.itemCounter != nullptr;
        Vector2 const a = p1200->getLocalPosition2D();
        Vector2 const b = p1300->getLocalPosition2D();
        // Midway between the two line templates.
        Vector2 const m = (a + b) * 0.5f;
        auto grow = [line2](float dy) { line2->setLocalScale2D(line2->getLocalScale2D() + Vector2(0.0f, dy)); };
        // The second line stands alone: it stays in place and its y scale rises by 1.5, for
        // example from 1 to 2.5.
        if (!L1 && !S && !I) {
            grow(1.5f);
        } else if (!L1) {
            // Moves the line by half the distance between the two lines. With the first at y 100
            // and the second at 140, the offset is 100 - 120 = -20 and the line ends at 120,
            // midway between them.
            line2->applyPositionOffset2D(a - m);
            grow(0.675f);
        } else if (!S && !I) {
            float const y1400 = p1400->getLocalPosition2D().y;
            // Moves the line down into the space of the absent counters. With the second line at y
            // 140 and the counters at 180 and 220, the offset is 220 - 160 = 60, so it ends at
            // 200, midway between the counter rows.
            line2->applyPositionOffset2D(Vector2(0.0f, p1600->getLocalPosition2D().y - (b.y + y1400) / 2.0f));
            grow(0.675f);
        }
    }
}

// "%d" in a line is the storyline's level count (named, never a printf format).
void Screen_Hub::_fillTileLines(int storyline, TileWidgets const& tile) {
    Vostrel::PropertyList levels;
    levels["d"] = GameSettings::getTotalLevelCount(TumbelConstants::StorylineType(storyline), false);
    for (Widget_Label* line : {tile.line1, tile.line2}) {
        if (line) {
            // The text is replaced before wrapping, so that the wrap works on the real number and
            // not on the placeholder.
            line->setText(Vostrel::StringHelper::formatString(line->getText(), levels));
            ScreenSettings::wrapTextInLabel(line, 1.0f);
        }
    }
    // Comes after both lines are wrapped, so it compares the scales they finally have.
    matchTextScales(tile.line1, tile.line2);
}

// A row with one counter centres it between the two counter rows.
void Screen_Hub::_centreLoneCounter(TileWidgets const& tile) {
    Widget* p1400 = mWidgetManager->getWidget(T_STAR_COUNTER);
    Widget* p1600 = mWidgetManager->getWidget(T_ITEM_COUNTER);
    if ((!tile.starCounter || !tile.itemCounter) && p1400 && p1600) {
        // Half the way from the star row to the item row. With the rows at y 180 and 220, d is 20:
        // a lone star counter moves down to 200, and a lone item counter moves by -d up to the
        // same place. The symbol takes the same offset to stay beside its counter.
        Vector2 const d = (p1400->getLocalPosition2D() + p1600->getLocalPosition2D()) * 0.5f - p1400->getLocalPosition2D();
        if (tile.starCounter) {
            tile.starCounter->applyPositionOffset2D(d);
            if (tile.starSymbol) {
                tile.starSymbol->applyPositionOffset2D(d);
            }
        } else if (tile.itemCounter) {
            tile.itemCounter->applyPositionOffset2D(Vector2(0.0f, 0.0f) - d);
            if (tile.itemSymbol) {
                tile.itemSymbol->applyPositionOffset2D(Vector2(0.0f, 0.0f) - d);
            }
        }
    }
}

// The counters' texts: stars from the row's stored queries or the storyline's counts, items
// as counted.
void Screen_Hub::_fillTileCounters(TileRow const& row, int count, int total, TileWidgets const& tile) {
    if (tile.starCounter) {
        TumbelConstants::StorylineType const storyline = TumbelConstants::StorylineType(row.storyline);
        std::string text;
        std::string part;
        if (!row.starSQL1.empty()) {
            // part is shared by both queries and keeps its old text when one fails, so the result
            // is tested and a failed query adds an empty string. The slash is still written.
            text += storedQueryText(row.starSQL1, part) ? part : std::string();
        } else {
            text += std::to_string(GameSettings::getStarCount(storyline));
        }
        text += "/";
        if (!row.starSQL2.empty()) {
            text += storedQueryText(row.starSQL2, part) ? part : std::string();
        } else {
            text += std::to_string(GameSettings::getTotalStarCount(storyline));
        }
        tile.starCounter->setText(text);
    }
    if (tile.itemCounter) {
        // An item counter normally goes with a count above zero, since _countTileItems clears the
        // character otherwise.
        tile.itemCounter->setText(std::to_string(count) + "/" + std::to_string(total));
    }
    matchTextScales(tile.starCounter, tile.itemCounter);
}

// The play button (disabled on a locked tile), the alert button and the lock.
void Screen_Hub::_addTileButtons(TileRow const& row, int index, Vector2 const& step, bool titleLocked) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    int const n = row.id;
    int const s = row.storyline;
    // Rows with a negative storyline belong to none and stay open, as does the first storyline,
    // whose stars are what unlock the others.
    bool const locked = titleLocked && s >= 0 && s != TumbelConstants::STORYLINE_TUMBEL;
    Widget_PushButton* playButton = ScreenSettings::copyAndFormatButton(
        templateButton(wm, T_PLAY), T_PLAY + n, index, step, row.textButton, "", "", false, true);
    addIfMade(wm, playButton, 1);
    if (playButton && locked) {
        playButton->setEnabled(false);
    }
    // The button carries no text of its own; the alert's text is in mButtonInfo under the tile
    // number.
    if (!row.alertText.empty()) {
        addIfMade(wm,
                  ScreenSettings::copyAndFormatButton(templateButton(wm, T_ALERT), T_ALERT + n, index, step,
                                                      "", "", "", false, false),
                  1);
    }
    if (locked) {
        addIfMade(wm,
                  ScreenSettings::copyAndFormatLabel(templateLabel(wm, T_LOCK), T_LOCK + n, index, step, "",
                                                     "", false, false, false),
                  1);
    }
    // Stores the tile number, not a widget id. If several rows carry this text, the last one built
    // counts.
    if (row.textButton == "GIFT") {
        mGiftButtonID = n;
    }
}

// Runs after the tiles are built, because it hides the templates they were copied from and
// measures the copies. rowCount is the number of accepted rows.
void Screen_Hub::_finishColumn(int rowCount) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    for (int id : {int(T_TILE), int(T_DECORATION), int(T_LINE1), int(T_LINE2), int(T_STAR_COUNTER), int(T_STAR_SYMBOL),
                   int(T_ITEM_COUNTER), int(T_ITEM_SYMBOL), int(T_FRAME), int(T_TITLE), int(T_PLAY), int(T_ALERT),
                   int(T_LOCK)}) {
        if (Widget* templ = wm.getWidget(id)) {
            templ->setVisible(false);
        }
    }
    auto* container = dynamic_cast<Vostrel::Widget_Group*>(wm.getWidget(T_CONTAINER));
    Widget* topAnchor = wm.getWidget(T_TOP);
    Widget* tileTemplate = wm.getWidget(T_TILE);
    // The tiles are already in the widget manager at this point; without these three widgets they
    // stay there outside a scroll group.
    if (!container || !topAnchor || !tileTemplate) {
        Logger::printf(kTag, 4, "Screen_Hub - the layout lacks its container, anchor or tile template\n");
        return;
    }
    float const top = topAnchor->getWorldPosition2D().y;
    float bottom = 0.0f;
    for (int id = kFirstColumnId; id <= kLastColumnId; ++id) {
        if (Widget* widget = wm.getWidget(id)) {
            // The lower edge of the lowest widget, y growing downwards: a centre at 900 with a
            // height of 80 gives 940. Ids without a widget are passed over.
            bottom = std::max(bottom, widget->getWorldPosition2D().y + widget->getSize().y / 2.0f);
        }
    }
    // Adds half the distance from the anchor to the tile template as a margin. With the anchor at
    // y 100 and the tile at 300, the 940 above becomes 1040.
    bottom += (tileTemplate->getLocalPosition2D().y - topAnchor->getLocalPosition2D().y) / 2.0f;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // Centres the container on the measured span: from 100 to 1040 it sits at y 570 with a height
    // of 940. The measuring uses world positions and is finished before the widgets change parent
    // below.
    container->setLocalPosition2D(Vector2(screen.x / 2.0f, (top + bottom) / 2.0f));
    container->setBaseSize(Vector2(container->getBaseSize().x, bottom - top));
    for (int id = kFirstColumnId; id <= kLastColumnId; ++id) {
        if (Widget* widget = wm.getWidget(id)) {
            container->addWidget(widget);
        }
    }
    container->addWidget(topAnchor);

    auto* scroll = new Vostrel::Widget_ScrollableGroup(T_SCROLL, screen * 0.5f, screen);
    scroll->setGroup(container);
    // Zero in x and one in y limits the scrolling to the vertical.
    scroll->setDirectionMask(Vector2(0.0f, 1.0f));
    scroll->snapTo(Vector2(0.5f, -1.0f));
    wm.addWidget(scroll, 0);
    // The hub opens at the tile of the storyline last played, overriding the snap above. For the
    // first storyline the starting position is kept.
    if (GameSettings::currentStoryline != TumbelConstants::STORYLINE_TUMBEL) {
        for (auto const& tile : mButtonInfo) {
            if (tile.second.storyline == GameSettings::currentStoryline) {
                // Here the target is a widget id, so the tile number is added to T_TILE: tile 3 is
                // 1003. The first match ends the search.
                scroll->snapTo(T_TILE + tile.first);
                break;
            }
        }
    }
    // One or two tiles need no scrolling.
    if (rowCount <= 2) {
        scroll->setEnabled(false);
    }
}

} // namespace Tumbel
