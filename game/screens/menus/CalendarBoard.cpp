/*
 * Puts a pack's level rows into shape for a calendar and runs the animated icons that lie over its
 * timed days. Teasers and gifts are sprites this class creates and deletes; two maps tie each one
 * to its day, and the day's button is looked up by widget id whenever it is needed. After
 * armUnlockWait, update counts the wait down and opens gift 0. The stop event of an opening gift
 * starts its fade and opens the next one, so the gifts run as a chain. Once the last has faded,
 * update deletes them all, while the teasers stay until clear.
 */
#include "game/screens/menus/CalendarBoard.h"

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/ButtonJiggle.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::Logger;
using Vostrel::Sprite;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_PushButton;

// Chosen by day % 3, so day 4 takes entry 1. The order must match kIconSprites, as addGift
// measures the texture of the same index to scale the sprite.
char const* const CalendarBoard::kIconTextures[3] = {"/Tumbel/Textures/calendar_01_4.png",
                                                     "/Tumbel/Textures/calendar_02_4.png",
                                                     "/Tumbel/Textures/calendar_03_4.png"};
char const* const CalendarBoard::kIconSprites[3] = {"/Tumbel/Sprites/calendar_01.sprite",
                                                    "/Tumbel/Sprites/calendar_02.sprite",
                                                    "/Tumbel/Sprites/calendar_03.sprite"};
char const* const CalendarBoard::kClearTexture = "/Tumbel/Textures/clear.webp";
char const* const CalendarBoard::kGrowCurve = "/Tumbel/Curves/zero_to_one_with_bounce.xml";
float const CalendarBoard::kFadeTime = 1.0f;
float const CalendarBoard::kUnlockWaitTime = 0.25f;
float const CalendarBoard::kIdleTime = 0.6f;

namespace {

char const* const kTag = "CalendarBoard";

// The file name of a path: what follows its last '/'.
std::string baseName(std::string const& path) {
    size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// SQLite's strftime gives NULL both for a NULL date and for a text it cannot parse, which is why
// readDays also selects the raw columns.
std::string dateColumn(int field) {
    return "strftime('%s', " + TumbelConstants::LevelInfoFieldNames[field] + ")";
}

// These index LevelInfoFieldNames and serve both the converted and the raw date columns, so the
// two views of a date stay on the same field.
int const kStartDateField = 15;
int const kEndDateField = 16;

// A date the database read as seconds (column `converted`), or, when it could not: 0 for a day
// without the date (NULL or empty text), else `unreadable`, with a log line naming the text.
int64_t dateOrWhenUnreadable(Vostrel::DatabaseIterator& it, int converted, int raw, int64_t unreadable,
                             std::string const& level, char const* what) {
    // A converted value is taken as it is, 0 included; the raw text matters only when the
    // conversion gave NULL.
    if (!it.isNullAtIndex(converted)) {
        return it.getLongAtIndex(converted);
    }
    // NULL is tested before the text is read, so a NULL column and an empty one both end as "no
    // date".
    std::string const text = it.isNullAtIndex(raw) ? std::string() : it.getStringAtIndex(raw);
    if (text.empty()) {
        return 0;
    }
    // The wording follows the fallback: readDays passes 0 for an end date and the largest int64
    // for a start date.
    Logger::printf(kTag, 3, "CalendarBoard - level [%s] has an unreadable %s [%s]; %s\n", level.c_str(), what,
                   text.c_str(), unreadable == 0 ? "it is taken as none" : "the day stays wrapped");
    return unreadable;
}

} // namespace

// mManager is a reference to the caller's own pointer, so a manager set or replaced later is seen
// here, and that pointer variable must outlive the board. A mCurrentGift of -1 means that no gift
// is opening.
CalendarBoard::CalendarBoard(Vostrel::WidgetManager*& manager, int firstDayId)
    : mManager(manager), mFirstDayId(firstDayId), mGiftStartScale(1.0f, 1.0f), mGiftEndScale(1.0f, 1.0f),
      mUnlockWaitTime(0.0f), mStartGiftAnimation(false), mCurrentGift(-1), mIdleTimer(kIdleTime) {}

CalendarBoard::~CalendarBoard() {
    clear();
}

// ---- the days --------------------------------------------------------------------------------

std::vector<CalendarDays::Row> CalendarBoard::readDays(std::string const& pack) {
    std::vector<CalendarDays::Row> rows;
    if (pack.empty()) {
        return rows;
    }
    // The dates as written come last, to tell a day without a date from a date the database
    // cannot read (which must not open the day early for good).
    std::string const columnText =
        columns({li(LI_Name), li(LI_Filename), li(LI_Stars), li(LI_Unlocked), li(LI_CollectibleFound),
                 li(LI_Type), dateColumn(kStartDateField), dateColumn(kEndDateField),
                 TumbelConstants::LevelInfoFieldNames[kStartDateField],
                 TumbelConstants::LevelInfoFieldNames[kEndDateField]});
    // The rows are read below by column position, so the indices 0 to 9 must follow the order of
    // the list above: 6 and 7 are the converted dates, 8 and 9 the same dates as written.
    Vostrel::DatabaseIterator it(kKey, columnText, kLevelInfo, eq(li(LI_PackName)),
                                 li(LI_ID) + " ASC, " + li(LI_IsBonus) + " ASC", SqlValues{pack});
    while (it.next()) {
        CalendarDays::Row row;
        row.name = it.getStringAtIndex(0);
        row.fileName = it.getStringAtIndex(1);
        // A stored count outside the range is pulled into it: 5 becomes 3 and -1 becomes 0.
        row.stars = std::clamp(it.getIntAtIndex(2), 0, 3);
        row.unlocked = it.getBoolAtIndex(3);
        row.collectible = it.getStringAtIndex(4);
        row.type = it.getIntAtIndex(5);
        // An unreadable start becomes the largest int64, which no real time reaches, so dayState
        // keeps a locked timed day wrapped. A missing start becomes 0 and lets the day open at
        // once.
        row.startDate =
            dateOrWhenUnreadable(it, 6, 8, std::numeric_limits<int64_t>::max(), row.name, "StartDate");
        // An unreadable end becomes 0, which dayState takes as no end at all, so a bad text cannot
        // expire the day.
        row.endDate = dateOrWhenUnreadable(it, 7, 9, 0, row.name, "EndDate");
        rows.push_back(row);
    }
    return rows;
}

std::string CalendarBoard::packLayout(std::string const& pack, std::string const& column,
                                      std::string const& defaultLayout) {
    std::string name;
    {
        Vostrel::DatabaseIterator it(kKey, column, kLevelPackInfo, eq(lp(LP_PackName)), byId(), SqlValues{pack});
        if (it.next()) {
            name = it.getStringAtIndex(0);
        }
    }
    // No row and an empty column meet here. It also guarantees the name[0] test below a character
    // to look at.
    if (name.empty()) {
        return defaultLayout;
    }
    // A name from the database: only a plain file name beside the default layout.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.' ||
        Vostrel::StringHelper::climbsOut(name)) {
        Logger::printf(kTag, 3, "CalendarBoard - pack [%s] names layout [%s], not a plain file name; the default "
                                "layout is used\n",
                       pack.c_str(), name.c_str());
        return defaultLayout;
    }
    return "/Tumbel/Data/" + name;
}

void CalendarBoard::storeOpened(CalendarDays::Row const& row) {
    Vostrel::DatabaseManager::updateEntry(kLevelInfo, li(LI_Unlocked) + "=1", eq(li(LI_Name)), SqlValues{row.name});
}

// Gives null without a manager, without such a widget, or when the widget is not a push button.
// Callers must allow for that; fit accepts a null button.
Widget_PushButton* CalendarBoard::_button(int day) const {
    return mManager ? dynamic_cast<Widget_PushButton*>(mManager->getWidget(mFirstDayId + day)) : nullptr;
}

void CalendarBoard::setFace(Widget_PushButton* button, int templateId) const {
    auto* face = mManager ? dynamic_cast<Widget_PushButton*>(mManager->getWidget(templateId)) : nullptr;
    if (!face || !button) {
        Logger::printf(kTag, 4, "CalendarBoard - the layout has no day face [%d]\n", templateId);
        return;
    }
    button->setTexture(face->getTexture());
    button->setHilightTexture(face->getHilightTexture());
    button->mPressedTint = Vostrel::Color(255, 255, 255, 255);
}

void CalendarBoard::setClearFace(Widget_PushButton* button) {
    Vostrel::SharedPtr<Vostrel::Texture> clear = Vostrel::TextureManager::getManager()->getTexture(kClearTexture);
    button->setTexture(clear);
    // A missing texture or one of zero height counts as square, which avoids a division by zero.
    float const aspect =
        clear && clear->getHeight() > 0 ? float(clear->getWidth()) / float(clear->getHeight()) : 1.0f;
    float const x = button->getLocalScale2D().x;
    // With a horizontal scale of 0.8 and a 200 x 100 texture the aspect is 2, so the vertical
    // scale becomes 0.4. An aspect of 0 falls back to equal scales.
    button->setLocalScale2D(Vector2(x, aspect > 0.0f ? x / aspect : x));
}

void CalendarBoard::addMarker(int day, Widget_PushButton* button, std::string const& collectible,
                              int markerTemplateId, int markerFirstId, int pictureFirstId) const {
    int const k = GameSettings::getCollectibleTextureIndex(collectible);
    if (k == -1 || !mManager) {
        return;
    }
    auto* templ = dynamic_cast<Vostrel::Widget_Label*>(mManager->getWidget(markerTemplateId));
    // Day 0's button is the origin the template's offset is measured from, so a layout without it
    // gets no markers.
    Widget* firstDay = mManager->getWidget(mFirstDayId);
    if (!templ || !firstDay) {
        return;
    }
    std::string file;
    if (pictureFirstId >= 0) {
        Widget* picture = mManager->getWidget(pictureFirstId + k);
        if (!picture) {
            return;
        }
        Vostrel::SharedPtr<Vostrel::Texture> texture = picture->getTexture(0);
        // Only the last part of the path is handed on: "/Tumbel/Textures/shell.png" would give
        // "shell.png". A picture without a texture leaves the name empty.
        file = texture ? baseName(texture->getFileName()) : std::string();
    }
    Vostrel::Widget_Label* marker = ScreenSettings::copyAndFormatLabel(
        templ, markerFirstId + day, 0, Vector2(0.0f, 0.0f), "", file, false, false, true);
    if (!marker) {
        return;
    }
    marker->setLayer(templ->getLayer());
    marker->setVisible(true);
    // The template is laid out relative to day 0. With the template at (110, 40) and day 0 at
    // (100, 50) the offset is (10, -10), so a button at (300, 200) gets its marker at (310, 190).
    marker->setLocalPosition2D(button->getLocalPosition2D() +
                               (templ->getLocalPosition2D() - firstDay->getLocalPosition2D()));
    mManager->addWidget(marker, 5);
}

// ---- teasers and gifts -------------------------------------------------------------------------

Sprite* CalendarBoard::_makeSprite(int day, Widget_PushButton* button) {
    Sprite* sprite = new Sprite("gift" + std::to_string(day), button->getWorldPosition2D(), 0.0f,
                                Vector2(1.0f, 1.0f), 0);
    sprite->loadFromXML(kIconSprites[day % 3], Vostrel::SharedPtr<Vostrel::Callback>());
    // Drops any scale the button was given before, such as the one from setClearFace, before
    // addTeaser and addGift measure it.
    button->setLocalScale2D(Vector2(1.0f, 1.0f));
    // The two maps mirror each other and must change together: update goes from sprite to day,
    // jiggleTeaser and spriteOfDay from day to sprite.
    mSpriteDay[sprite] = day;
    mDaySprite[day] = sprite;
    return sprite;
}

Sprite* CalendarBoard::addTeaser(int day, Widget_PushButton* button) {
    Sprite* teaser = _makeSprite(day, button);
    fit(teaser, button);
    // One layer above the button, so that the icon covers the day.
    teaser->setLayer(button->getLayer() + 1);
    mTeasers.push_back(teaser);
    // The remainder runs up to 10000 and is scaled to seconds: 2500 gives 0.5 s and 10000 gives 2
    // s.
    mTeaserDelay[teaser] = float(std::rand() % 10001) * 0.0002f;
    return teaser;
}

Sprite* CalendarBoard::addGift(int day, Widget_PushButton* button) {
    Sprite* gift = _makeSprite(day, button);
    // Measured for the first gift alone; the others fade with the same scales, which suits day
    // buttons and icons of one size.
    if (mGifts.empty()) {
        Vostrel::SharedPtr<Vostrel::Texture> icon =
            Vostrel::TextureManager::getManager()->getTexture(kIconTextures[day % 3]);
        Vector2 const s = gift->getCurrentSize();
        Vector2 const w = button->getSize();
        float const tw = icon ? float(icon->getWidth()) : 0.0f;
        float const th = icon ? float(icon->getHeight()) : 0.0f;
        if (s.x > 0.0f && s.y > 0.0f && tw > 0.0f && th > 0.0f) {
            // For a 100 x 100 button, a 200 x 200 sprite and a 128 x 64 icon this gives (0.5,
            // 0.25): the vertical scale is divided by the icon's aspect of 2. mGiftEndScale then
            // becomes (1, 0.5).
            mGiftStartScale = Vector2(w.x / s.x, (w.y / s.y) / (tw / th));
        } else {
            mGiftStartScale = Vector2(1.0f, 1.0f);
        }
        mGiftEndScale = mGiftStartScale * 2.0f;
    }
    fit(gift, button);
    gift->setLayer(button->getLayer() + 1);
    // The callback is bound to this board, so a gift must not outlive it; the destructor deletes
    // the gifts through clear.
    gift->setEventCallback(Vostrel::CreateMemberCallbackPtr(*this, &CalendarBoard::_spriteEvent));
    mGifts.push_back(gift);
    // mGifts, mGiftFadeTime and mGiftFading are parallel lists sharing one index, so an entry must
    // be added to all three or removed from all three.
    mGiftFadeTime.push_back(0.0f);
    mGiftFading.push_back(false);
    return gift;
}

void CalendarBoard::fit(Sprite* sprite, Widget* button) {
    if (!sprite || !button) {
        return;
    }
    Vector2 const s = sprite->getCurrentSize();
    Vector2 const b = button->getSize();
    float const side = s.x > s.y ? s.x : s.y;
    // Written as negated comparisons so that a NaN size also ends here, not only zero and negative
    // ones.
    if (!(side > 0.0f) || !(b.x > 0.0f) || !(b.y > 0.0f)) {
        sprite->setLocalScale2D(Vector2(1.0f, 1.0f));
        return;
    }
    // Both scales divide by the larger side, which keeps the picture's proportions on a square
    // button: a 200 x 100 sprite on a 50 x 50 button gets (0.25, 0.25) and shows as 50 x 25.
    sprite->setLocalScale2D(Vector2(b.x / side, b.y / side));
}

void CalendarBoard::jiggleTeaser(int day, float duration) {
    auto const found = mDaySprite.find(day);
    // mDaySprite holds gifts too, but only teasers have an entry in mTeaserDelay, so this test
    // keeps gifts from being squashed.
    if (found != mDaySprite.end() && mTeaserDelay.count(found->second)) {
        mTeaserJiggle[found->second] = duration;
    }
}

float CalendarBoard::getTeaserDelay(Sprite* teaser) const {
    auto const found = mTeaserDelay.find(teaser);
    return found == mTeaserDelay.end() ? 0.0f : found->second;
}

Sprite* CalendarBoard::spriteOfDay(int day) const {
    auto const found = mDaySprite.find(day);
    return found == mDaySprite.end() ? nullptr : found->second;
}

void CalendarBoard::_openGift(int index) {
    if (index < 0 || index >= int(mGifts.size())) {
        return;
    }
    // The end of this animation comes back through _spriteEvent, which moves the chain on.
    mGifts[size_t(index)]->playAnimation("open", 0.0f);
    if (onGiftOpening) {
        onGiftOpening(index, mSpriteDay[mGifts[size_t(index)]]);
    }
}

void CalendarBoard::_spriteEvent(void* parameters) {
    auto const* event = static_cast<Sprite::SpriteEventCallbackParameters const*>(parameters);
    // Other sprite events arrive through the same callback; only the end of an animation counts.
    if (!event || event->mEvent != Vostrel::AET_STOPPED) {
        return;
    }
    // The gift is told by mCurrentGift and not by the event, which works because gifts open one at
    // a time. Outside the list, before the first opening or after the last, the event is ignored.
    if (mCurrentGift < 0 || mCurrentGift >= int(mGiftFading.size())) {
        return;
    }
    mGiftFading[size_t(mCurrentGift)] = true;
    // The next gift opens while this one fades. After the last gift the index equals the list's
    // size, and no further opening follows.
    ++mCurrentGift;
    if (mCurrentGift < int(mGifts.size())) {
        _openGift(mCurrentGift);
    }
}

void CalendarBoard::update(float dt, Vostrel::Curve const* jiggleCurve, Vostrel::Curve const* growCurve,
                           Vector2 const& buttonSize, float buttonTextScale) {
    // Closed icons start idling at their own moment.
    for (Sprite* teaser : mTeasers) {
        float& delay = mTeaserDelay[teaser];
        if (delay > 0.0f) {
            delay -= dt;
            if (delay <= 0.0f) {
                // A negative delay marks the teaser as started, so the branch is not entered again
                // and the idle loop is not restarted every frame.
                delay = -1.0f; // started once
                teaser->playAnimation("idle", 0.0f, Vostrel::APM_LOOP, 0);
                // fit works from the sprite's current size, so it is applied again now that
                // another animation plays.
                fit(teaser, _button(mSpriteDay[teaser]));
            }
        }
    }
    for (auto& entry : mTeaserJiggle) {
        if (entry.second > 0.0f) {
            float const k = ButtonJiggle::squash(jiggleCurve, entry.second, dt);
            // The scale is set afresh before the squash is added, otherwise k would pile up from
            // frame to frame. A fitted (0.5, 0.5) with k = 0.1 becomes (0.6, 0.4). When the time
            // runs out k is 0 and the plain fit remains.
            fit(entry.first, _button(mSpriteDay[entry.first]));
            entry.first->setLocalScale2D(entry.first->getLocalScale2D() + Vector2(k, -k));
        }
    }

    // At 0 or below the wait is not running, so the step that takes it under 0 raises the flag
    // once.
    if (mUnlockWaitTime > 0.0f) {
        mUnlockWaitTime -= dt;
        if (mUnlockWaitTime < 0.0f) {
            mStartGiftAnimation = true;
        }
    }
    if (mStartGiftAnimation) {
        if (!mGifts.empty()) {
            mCurrentGift = 0;
            _openGift(0);
        }
        // Lowered even when there are no gifts, so a gift added later is not opened by an old
        // wait.
        mStartGiftAnimation = false;
    }

    mIdleTimer -= dt;
    if (mIdleTimer <= 0.0f) {
        for (Sprite* teaser : mTeasers) {
            teaser->update(dt);
        }
        // Adding keeps the overshoot: a timer at -0.01 waits 0.59 s for its next tick, so the
        // ticks do not drift. One call makes one tick at most.
        mIdleTimer += kIdleTime;
    }

    bool finished = false;
    for (size_t i = 0; i < mGifts.size(); ++i) {
        Sprite* gift = mGifts[i];
        // Every gift is updated, fading or not, because the opening animation has to run before
        // its stop event can start the fade.
        gift->update(dt);
        if (!mGiftFading[i]) {
            continue;
        }
        float& t = mGiftFadeTime[i];
        t += dt;
        // The last step lands on the end: the button ends at its full size.
        float const f = std::min(t, kFadeTime);
        // f serves directly as a fraction from 0 to 1 because kFadeTime is 1 second; another fade
        // time would need a division here and below. At f = 0.5, a is 127 and all four channels
        // stand at 128.
        int const a = int(f * 255.0f);
        gift->setTint(Vostrel::Color(255 - a, 255 - a, 255 - a, 255 - a));
        // The gift swells to twice its starting scale as it vanishes; at f = 0.5 it is at 1.5
        // times.
        gift->setLocalScale2D(mGiftStartScale + (mGiftEndScale - mGiftStartScale) * f);
        // The curve is read at one and a half times the pace of the fade, so its input reaches 1
        // at f = 2/3, before the gift is gone. Without a curve the button has its full size from
        // the first step.
        float const g = growCurve ? growCurve->evaluate(1.5f * f) : 1.0f;
        if (Widget_PushButton* button = _button(mSpriteDay[gift])) {
            button->setBaseSize(buttonSize * g);
            button->mTextScale = buttonTextScale * g;
        }
        if (t >= kFadeTime) {
            mGiftFading[i] = false;
            // Fades start in list order and last equally long, so when the last gift is done the
            // earlier ones are too.
            finished = finished || i + 1 == mGifts.size();
        }
    }
    // The deletion waits for the end of the loop, which still walks the lists that _deleteGifts
    // empties.
    if (finished) {
        _deleteGifts();
    }
}

void CalendarBoard::placeSprites() {
    // Teasers and gifts are both in this map. A sprite whose button cannot be found stays where it
    // was.
    for (auto const& entry : mSpriteDay) {
        if (Widget* button = _button(entry.second)) {
            entry.first->setLocalPosition2D(button->getWorldPosition2D());
        }
    }
}

void CalendarBoard::drawGifts(Vostrel::SpriteBatch& batch) const {
    for (Sprite* gift : mGifts) {
        gift->draw(&batch);
    }
}

void CalendarBoard::drawTeasers(Vostrel::SpriteBatch& batch) const {
    for (Sprite* teaser : mTeasers) {
        teaser->draw(&batch);
    }
}

void CalendarBoard::_deleteGifts() {
    for (Sprite* gift : mGifts) {
        auto const day = mSpriteDay.find(gift);
        if (day != mSpriteDay.end()) {
            // The day is read from the entry before the entry is erased, and both maps let go of
            // the sprite before it is deleted.
            mDaySprite.erase(day->second);
            mSpriteDay.erase(day);
        }
        delete gift;
    }
    mGifts.clear();
    mGiftFadeTime.clear();
    mGiftFading.clear();
    // Back to "no gift opening", so _spriteEvent ignores anything until a new chain starts.
    mCurrentGift = -1;
}

void CalendarBoard::clear() {
    // Goes first because it takes the gifts' own entries out of the maps by key; the maps are then
    // emptied of the teasers. Calling clear on an empty board does nothing harmful, as the loops
    // have nothing to visit.
    _deleteGifts();
    for (Sprite* teaser : mTeasers) {
        delete teaser;
    }
    mTeasers.clear();
    mTeaserDelay.clear();
    mTeaserJiggle.clear();
    mSpriteDay.clear();
    mDaySprite.clear();
}

// ---- the opening date ---------------------------------------------------------------------------

bool CalendarBoard::alertOpeningDate(std::string const& levelName, std::string const& pack) {
    Vostrel::DatabaseIterator it(kKey, li(LI_Type) + ", " + dateColumn(kStartDateField), kLevelInfo,
                                 allEq({li(LI_Name), li(LI_PackName)}), "", SqlValues{levelName, pack});
    // Type is column 0 and the converted start date column 1. A level that is not timed gets false
    // before its date is looked at.
    if (!it.next() || it.getIntAtIndex(0) != CalendarDays::kTimedType) {
        return false;
    }
    if (it.isNullAtIndex(1)) {
        // A closed timed day without a readable date (logged when the days were read): there is
        // no date to tell.
        return true;
    }
    std::string const text =
        CalendarDays::openingDateText(Vostrel::TextManager::getString("DO_NOT_OPEN"), it.getLongAtIndex(1));
    if (text.empty()) {
        Logger::printf(kTag, 3, "CalendarBoard - the opening date of [%s] made no text\n", levelName.c_str());
        // True here as well: the answer says that the level is a timed one, not that an alert was
        // shown.
        return true;
    }
    Vostrel::PropertyList properties;
    properties["Text"] = text;
    Vostrel::ScreenManager::pushScreen(SCREEN_FULL_SCREEN_ALERT, properties);
    Vostrel::ScreenManager::commitScreenChanges();
    return true;
}

} // namespace Tumbel
