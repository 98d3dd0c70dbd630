/*
 * Shows the achievements as pictures on the shelves of a cabinet that scrolls vertically. Entering
 * starts the layout load; its callback counts the achievement rows, sizes the cabinet for them and
 * copies planks and pictures from template widgets. Each row leaves an entry in mButtons under its
 * picture's widget id, which touches use to open the dialogue and update uses to run the jiggle.
 * The building steps depend on their order, because later pieces are measured from the floor and
 * shelf ends placed earlier.
 */
#include "game/screens/menus/Screen_Achievements.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/SideCurtains.h"
#include "game/screens/menus/ButtonJiggle.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <cmath>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::PropertyList;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_Achievements";
// Tint of the pictures whose achievement is not earned yet.
Vostrel::Color const kDarkened(0.1f, 0.1f, 0.1f, 1.0f);

// Turns fractions of the screen into a screen position: (0.5, 0.5) is its middle.
Vector2 screenPoint(float x, float y) {
    return Vostrel::ScreenCoord(x, y).toScreen();
}

} // namespace

char const* const Screen_Achievements::kLayout = "/Tumbel/Data/SN_Achievements.xml";
char const* const Screen_Achievements::kDialogueLayout = "/Tumbel/Data/SN_Dialogue_Achievements.xml";
char const* const Screen_Achievements::kHiddenLevel = "/Tumbel/Levels/coo_coo";

Screen_Achievements::Screen_Achievements()
    : TQScreen(SCREEN_ACHIEVEMENTS), Vostrel::MessageReceiver(Vostrel::MC_Game) {}

Screen_Achievements::~Screen_Achievements() {}

void Screen_Achievements::enter() {
    PropertyList view;
    view["location"] = "screen_achievements";
    GameSettings::sendAnalyticsEvent("page_view", view);
    Vostrel::CurveManager::getManager()->getCurve(
        mJiggleCurve, ButtonJiggle::kCurve,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Achievements::_curveLoadCallback));
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup = kMusicGroup;
    _buildUI();
    // The curtains follow _buildUI because they are added to the same widget manager that the
    // layout load is given.
    SideCurtains::add(*mWidgetManager, 7, 20, false);
}

void Screen_Achievements::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Achievements::_finishedLoadingWidgets));
}

void Screen_Achievements::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    // A missing result counts as a failed load. Returning here leaves mButtons empty, so no
    // picture id can lead to a dialogue.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Achievements - layout [%s] did not load; only back works\n",
                                kLayout);
        return;
    }
    int const count = Vostrel::DatabaseManager::numResults(ach(ACH_ID), kAchievements, std::string());
    // A negative count is treated as no rows, which gives a cabinet without shelves.
    _buildShelves(count < 0 ? 0 : count);
}

// The cabinet grows with the number of shelves: the floor, the sides, the back wall and
// the backdrop are stretched to it, and every piece joins the scrolled group.
void Screen_Achievements::_buildShelves(int count) {
    // Everything below works on these four widgets, so they are checked together before anything
    // is moved. The other pieces are optional, and each step skips those the layout does not have.
    Vostrel::WidgetManager& wm = *mWidgetManager;
    auto* cabinet = dynamic_cast<Vostrel::Widget_Group*>(wm.getWidget(W_CABINET));
    Widget* header = wm.getWidget(W_HEADER);
    Widget* firstEnd = wm.getWidget(W_FIRST_LEFT_END);
    Widget* floor = wm.getWidget(W_FLOOR);
    if (!cabinet || !header || !firstEnd || !floor) {
        Vostrel::Logger::printf(kTag, 4,
                                "Screen_Achievements - layout [%s] lacks the cabinet (1), header (8), first "
                                "shelf end (98) or floor (302); no shelves\n",
                                kLayout);
        return;
    }
    // Rounds up so that a partly filled shelf still counts: with three to a shelf, 7 pictures need
    // (7 + 2) / 3 = 3 shelves, and 0 pictures need none.
    int const shelves = (count + kPerShelf - 1) / kPerShelf;
    mShelfCount = shelves;
    // The height of one shelf end is the distance from shelf to shelf, used for planks, pictures,
    // floor and bottom ends alike.
    float const pitch = firstEnd->getSize().y;
    // This comes first because it moves the floor, whose new position the shadow and the back wall
    // are measured from. It also reads world positions while the header and the floor have not yet
    // been joined to the cabinet here.
    _stretchCabinet(*cabinet, *header, *firstEnd, *floor, shelves, pitch);
    // The scroll area covers the whole screen, and the mask lets it move along y only.
    auto* scroll =
        new Vostrel::Widget_ScrollableGroup(W_SCROLL, screenPoint(0.5f, 0.5f), screenPoint(1.0f, 1.0f));
    scroll->setGroup(cabinet);
    scroll->setDirectionMask(Vector2(0.0f, 1.0f));
    wm.addWidget(scroll, 0);
    _placeShadow(*floor);
    for (int id : {int(W_SHADOW_TOP), int(W_SHADOW_MIDDLE), int(W_SHADOW_BOTTOM), int(W_DECORATION),
                   int(W_BACKDROP), int(W_HEADER), int(W_HIDDEN_LEVEL)}) {
        _joinCabinet(*cabinet, id);
    }
    _addPlanks(*cabinet, shelves, pitch);
    // The bottom ends must be in place before _placeSides, which spans the gap between them and
    // the first shelf's ends.
    _placeBottomEnds(*firstEnd, shelves, pitch);
    _joinCabinet(*cabinet, W_LEFT_BOTTOM);
    _joinCabinet(*cabinet, W_RIGHT_BOTTOM);
    _joinCabinet(*cabinet, W_FLOOR);
    _placeBackWall(*cabinet, *floor, *header);
    _placeSides(*cabinet);
    _addButtons(pitch);
    Vostrel::Logger::printf(kTag, 4, "Screen_Achievements - %d shelves, %d pictures\n", shelves,
                            int(mButtons.size()));
    scroll->snapTo(Vector2(0.0f, -0.8f));
    // The templates are hidden once the planks and pictures have been copied from them. The copies
    // for the first shelf have no offset, so a visible template would share its place with its
    // copy.
    for (int id : {int(W_BUTTON_TEMPLATE), W_BUTTON_TEMPLATE + 1, W_BUTTON_TEMPLATE + 2, int(W_PLANK)}) {
        if (Widget* widget = wm.getWidget(id)) {
            widget->setVisible(false);
        }
    }
    Vostrel::WidgetHelper::pullTowardsCenter(wm.getWidget(W_BACK));
}

void Screen_Achievements::_joinCabinet(Vostrel::Widget_Group& cabinet, int id) {
    if (Widget* widget = mWidgetManager->getWidget(id)) {
        cabinet.addWidget(widget);
    }
}

// The floor under the last shelf, the decoration on it, the cabinet and the backdrop sized
// from the header down to the floor.
void Screen_Achievements::_stretchCabinet(Vostrel::Widget_Group& cabinet, Widget& header, Widget& firstEnd,
                                          Widget& floor, int shelves, float pitch) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // With the first end at y 100, a pitch of 200, 3 shelves and a floor 80 high, the y offset is
    // 100 + 600 + 40 = 740. The half height is there because positions are centres.
    floor.applyPositionOffset2D(
        Vector2(header.getLocalPosition2D().x,
                firstEnd.getLocalPosition2D().y + float(shelves) * pitch + floor.getSize().y / 2.0f));
    if (Widget* decoration = wm.getWidget(W_DECORATION)) {
        decoration->setLocalPosition2D(floor.getLocalPosition2D());
        decoration->applyPositionOffset2D(Vector2(0.0f, 0.7f * floor.getBaseSize().y));
    }
    float const headerY = header.getWorldPosition2D().y;
    float const bottom = floor.getWorldPosition2D().y + floor.getSize().y / 2.0f;
    // Centre and height are chosen so that the cabinet reaches from -0.55 * headerY down to the
    // floor's lower edge. With headerY 200 and bottom 1000 the centre is 445 and the height 1110,
    // which spans -110 to 1000.
    cabinet.setLocalPosition2D(Vector2(0.5f * screen.x, (bottom - 0.55f * headerY) / 2.0f));
    cabinet.setBaseSize(Vector2(cabinet.getBaseSize().x, bottom + 0.55f * headerY));
    if (auto* backdrop = dynamic_cast<Vostrel::Widget_Label*>(wm.getWidget(W_BACKDROP))) {
        // The backdrop extends past the cabinet at both ends, from 3.5 header heights above the
        // header's centre to 1.5 times the floor's lower edge. With headerY 200, a header 100 high
        // and bottom 1000 it spans -150 to 1500: centre 675, height 1650.
        float const top = headerY - 3.5f * header.getSize().y;
        backdrop->setLocalPosition2D(Vector2(0.5f * screen.x, (1.5f * bottom + top) / 2.0f));
        backdrop->setBaseSize(Vector2(cabinet.getBaseSize().x, 1.5f * bottom - top));
        backdrop->setTile(Vector2(1.5f, 0.0f), 1.0f);
    }
}

// The shadow runs from the bottom of 10 to the top of 12, which sits at the floor.
void Screen_Achievements::_placeShadow(Widget const& floor) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Widget* shadowTop = wm.getWidget(W_SHADOW_TOP);
    Widget* shadowMiddle = wm.getWidget(W_SHADOW_MIDDLE);
    Widget* shadowBottom = wm.getWidget(W_SHADOW_BOTTOM);
    if (shadowBottom) {
        // The lower piece has to move first, since the middle piece is fitted to its new upper
        // edge.
        shadowBottom->applyPositionOffset2D(floor.getLocalPosition2D());
    }
    if (shadowTop && shadowMiddle && shadowBottom) {
        // Here b is the lower edge of the top piece and t the upper edge of the bottom piece. With
        // b = 300 and t = 900 the middle piece is centred at 600 and is 600 high; b - t is
        // negative in that case, hence the fabs for the size.
        float const b = shadowTop->getLocalPosition2D().y + shadowTop->getBaseSize().y / 2.0f;
        float const t = shadowBottom->getLocalPosition2D().y - shadowBottom->getBaseSize().y / 2.0f;
        shadowMiddle->setLocalPosition2D(Vector2(shadowMiddle->getLocalPosition2D().x, t + (b - t) / 2.0f));
        shadowMiddle->setBaseSize(Vector2(shadowMiddle->getBaseSize().x, std::fabs(b - t)));
    }
}

// A plank per shelf, copied from the template; the first shelf's ends join with it.
void Screen_Achievements::_addPlanks(Vostrel::Widget_Group& cabinet, int shelves, float pitch) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    auto* plank = dynamic_cast<Vostrel::Widget_Label*>(wm.getWidget(W_PLANK));
    for (int s = 0; s < shelves; ++s) {
        // The ends join inside the loop, so a cabinet without shelves does not take them in. The
        // plank is checked only afterwards, so that a layout without one still gets its ends.
        if (s == 0) {
            _joinCabinet(cabinet, W_FIRST_LEFT_END);
            _joinCabinet(cabinet, W_FIRST_RIGHT_END);
        }
        if (!plank) {
            continue;
        }
        Vostrel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(
            plank, W_SHADOW_TOP + s, Vector2(0.0f, float(s) * pitch), std::string(), std::string());
        if (copy) {
            copy->setLayer(plank->getLayer());
            wm.addWidget(copy, 3);
            cabinet.addWidget(copy);
        }
    }
}

// The bottom ends sit under the last shelf, below the first shelf's ends.
void Screen_Achievements::_placeBottomEnds(Widget const& firstEnd, int shelves, float pitch) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    Widget* firstRightEnd = wm.getWidget(W_FIRST_RIGHT_END);
    // Measured from the centre of the first end, this reaches the lower edge of the last shelf.
    // With a pitch of 200 and 3 shelves it is 500: a first end centred at 100 gives an edge at
    // 600, and a bottom end 60 high is then centred at 630.
    float const endOffset = (float(shelves) - 0.5f) * pitch;
    if (Widget* leftBottom = wm.getWidget(W_LEFT_BOTTOM)) {
        leftBottom->setLocalPosition2D(
            Vector2(firstEnd.getLocalPosition2D().x,
                    firstEnd.getLocalPosition2D().y + endOffset + leftBottom->getSize().y / 2.0f));
    }
    // The right side needs its own first end for the position, so without that widget the bottom
    // end stays where the layout put it.
    if (Widget* rightBottom = wm.getWidget(W_RIGHT_BOTTOM); rightBottom && firstRightEnd) {
        rightBottom->setLocalPosition2D(
            Vector2(firstRightEnd->getLocalPosition2D().x,
                    firstRightEnd->getLocalPosition2D().y + endOffset + rightBottom->getSize().y / 2.0f));
    }
}

// The back wall fills the space between the header and the floor.
void Screen_Achievements::_placeBackWall(Vostrel::Widget_Group& cabinet, Widget const& floor,
                                         Widget const& header) {
    if (Widget* wall = mWidgetManager->getWidget(W_BACK_WALL)) {
        // Here top is the edge at the floor and low the edge at the header. A floor at y 740 with
        // height 80 gives 732, and a header at y 50 with height 100 gives 70, so the wall is
        // centred at 401 and is 662 high.
        float const top = floor.getLocalPosition2D().y - 0.1f * floor.getBaseSize().y;
        float const low = header.getLocalPosition2D().y + 0.2f * header.getBaseSize().y;
        wall->setLocalPosition2D(Vector2(
            (floor.getLocalPosition2D().x + header.getLocalPosition2D().x) / 2.0f, (top + low) / 2.0f));
        wall->setBaseSize(Vector2(wall->getBaseSize().x, std::fabs(low - top)));
        cabinet.addWidget(wall);
    }
}

// The sides run from their shelf end down to their bottom end, overlapping both by a
// fiftieth of the screen height.
void Screen_Achievements::_placeSides(Vostrel::Widget_Group& cabinet) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    float const g = 0.02f * Vostrel::ScreenCoord::getScreenResolution().y;
    int const sides[2][3] = {{W_FIRST_LEFT_END, W_LEFT_BOTTOM, W_LEFT_SIDE},
                             {W_FIRST_RIGHT_END, W_RIGHT_BOTTOM, W_RIGHT_SIDE}};
    // Each side is handled by itself, so a missing widget on the left does not stop the right.
    for (auto const& side : sides) {
        Widget* upper = wm.getWidget(side[0]);
        Widget* lower = wm.getWidget(side[1]);
        Widget* piece = wm.getWidget(side[2]);
        if (!upper || !lower || !piece) {
            continue;
        }
        // On a screen 1000 high g is 20. An upper end whose lower edge is at 200 gives a = 180,
        // and a lower end whose upper edge is at 600 gives c = 620, so the piece is centred at 400
        // and is 440 high.
        float const a = upper->getLocalPosition2D().y + (upper->getBaseSize().y / 2.0f - g);
        float const c = lower->getLocalPosition2D().y - (lower->getBaseSize().y / 2.0f - g);
        piece->setLocalPosition2D(Vector2((lower->getLocalPosition2D().x + upper->getLocalPosition2D().x) / 2.0f,
                                          (a + c) / 2.0f));
        piece->setBaseSize(Vector2(piece->getBaseSize().x, std::fabs(a - c)));
        cabinet.addWidget(piece);
    }
}

// One picture per achievement row, in table order: the place cycles left, middle, right
// and the shelf comes from the row's Rowid.
void Screen_Achievements::_addButtons(float pitch) {
    Vostrel::WidgetManager& wm = *mWidgetManager;
    auto* cabinet = dynamic_cast<Vostrel::Widget_Group*>(wm.getWidget(W_CABINET));
    // The indexes read in the loop follow the order of this column list, not the numbering of the
    // field names: 0 is the Rowid, 1 the id, 2 the viewed flag and 3 the progress. Change both
    // together.
    Vostrel::DatabaseIterator rows(kKey,
                                   columns({TumbelConstants::AchievementsFieldNames[0],
                                            TumbelConstants::AchievementsFieldNames[2],
                                            TumbelConstants::AchievementsFieldNames[1],
                                            TumbelConstants::AchievementsFieldNames[4]}),
                                   kAchievements);
    int place = 0;
    while (rows.next()) {
        int const rowid = rows.getIntAtIndex(0);
        std::string const id = rows.getStringAtIndex(1);
        // Rowid 1 becomes widget 400. The id must also lie between W_FIRST_BUTTON and
        // W_LAST_BUTTON, or handleEvent ignores the picture.
        int const widgetId = rowid + 399;
        ButtonInfo info;
        // Only a progress of exactly 100 counts as earned; 99.5 still shows the darkened picture.
        info.earned = rows.getFloatAtIndex(3) == 100.0f;
        info.viewed = rows.getBoolAtIndex(2);
        info.pictureFile = id + ".png";
        info.titleKey = id;
        info.lockedBodyKey = id + "_HOWTO";
        info.earnedBodyKey = id + "_HOWTO";
        mButtons[widgetId] = info;
        auto* templ = dynamic_cast<Vostrel::Widget_PushButton*>(wm.getWidget(W_BUTTON_TEMPLATE + place));
        // With three to a shelf, Rowid 5 gives (5 - 1) / 3 = 1, the second shelf, and as the fifth
        // row it takes place 1, the middle. Shelf and place agree as long as the Rowids run from 1
        // without gaps and the rows arrive in that order.
        Vostrel::Widget_PushButton* copy = ScreenSettings::copyAndFormatButton(
            templ, widgetId, Vector2(0.0f, float((rowid - 1) / kPerShelf) * pitch), info.pictureFile, std::string());
        if (copy) {
            copy->setLayer(templ->getLayer());
            wm.addWidget(copy, 3);
            if (cabinet) {
                cabinet->addWidget(copy);
            }
            if (!info.earned) {
                // Both tints are set so that a locked picture does not light up while it is
                // pressed.
                copy->mNormalTint = kDarkened;
                copy->mPressedTint = kDarkened;
            }
        }
        place = (place + 1) % kPerShelf;
    }
}

// ---- actions ------------------------------------------------------------------------------

void Screen_Achievements::handleEvent(int widgetId, Widget::WidgetActionRet const&, Widget*) {
    if (widgetId == W_BACK) {
        backKeyPressed();
        return;
    }
    if (widgetId == W_HIDDEN_LEVEL) {
        // Set before the level is started, so the value is already there when goPlayLevel runs.
        GameSettings::mHiddenLevelPreviousScreen = SCREEN_ACHIEVEMENTS;
        GameSettings::goPlayLevel(kHiddenLevel, false, -1, false);
        return;
    }
    if (widgetId < W_FIRST_BUTTON || widgetId > W_LAST_BUTTON) {
        return;
    }
    // Uses find rather than the index operator, which would add an empty entry for an id without a
    // row, and update would then step it as well.
    auto const found = mButtons.find(widgetId);
    if (found == mButtons.end()) {
        return;
    }
    // Only the time is set here; update passes it to ButtonJiggle::step on each step.
    found->second.jiggleTime = TumbelConstants::JIGGLE_DURATION;
    _openDialogue(found->second);
}

void Screen_Achievements::_openDialogue(ButtonInfo const& info) {
    PropertyList properties;
    properties["DialogueType"] = 1;
    properties["Header"] = Vostrel::TextManager::getString(info.titleKey);
    properties["Image"] = "/Tumbel/Textures/" + info.pictureFile;
    properties["Layout"] = kDialogueLayout;
    properties["WrapWord"] = 1;
    // LockedImage is set only for a locked achievement; for an earned one the key is left out
    // rather than set to 0.
    if (info.earned) {
        properties["Body"] = Vostrel::TextManager::getString(info.earnedBodyKey);
    } else {
        properties["Body"] = Vostrel::TextManager::getString(info.lockedBodyKey);
        properties["LockedImage"] = 1;
    }
    // The value is used without a null check, which holds because Header is set above on both
    // paths.
    Vostrel::Logger::printf(kTag, 4, "Screen_Achievements - dialogue of [%s]: [%s]\n", info.titleKey.c_str(),
                            properties.getValueForKey("Header")->asString().c_str());
    ScreenSettings::goDialogue(properties);
}

void Screen_Achievements::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    ButtonJiggle::focusSound(widget, event, W_BACK);
}

void Screen_Achievements::scrollWheelUp() {
    // There is no scroll group when the layout failed to load or lacked a required widget; the
    // wheel then does nothing.
    if (auto* scroll = dynamic_cast<Vostrel::Widget_ScrollableGroup*>(mWidgetManager->getWidget(W_SCROLL))) {
        scroll->dollyToFromCurrentPosition(Vector2(0.0f, -0.1f), 0.125f);
    }
}

void Screen_Achievements::scrollWheelDown() {
    if (auto* scroll = dynamic_cast<Vostrel::Widget_ScrollableGroup*>(mWidgetManager->getWidget(W_SCROLL))) {
        scroll->dollyToFromCurrentPosition(Vector2(0.0f, 0.1f), 0.125f);
    }
}

void Screen_Achievements::backKeyPressed() {
    // A second press while the screen is already on its way out must not request the episode
    // select again.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    Vostrel::Logger::printf(kTag, 4, "Screen_Achievements - back to the episode select\n");
    ScreenSettings::goChapterSelect(false, PropertyList());
}

// ---- life cycle ---------------------------------------------------------------------------

void Screen_Achievements::update(float dt, bool isTop) {
    (void)isTop;
    // isTop is not consulted, so the jiggle started by a touch can go on beneath the dialogue that
    // the same touch opened. It is applied before the widgets' own update.
    for (auto& entry : mButtons) {
        ButtonJiggle::step(mWidgetManager->getWidget(entry.first), mJiggleCurve.get(), entry.second.jiggleTime, dt);
    }
    mWidgetManager->update(dt);
}

void Screen_Achievements::draw(int layer) {
    _drawWidgetPass(layer);
}

} // namespace Tumbel
