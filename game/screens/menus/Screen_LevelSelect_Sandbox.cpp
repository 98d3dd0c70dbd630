// The calendar's life cycle: entering, the layout, the days from the database, the gifts'
// idling and opening, and drawing.
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/SideCurtains.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_PushButton;

char const* const Screen_LevelSelect_Sandbox::kDefaultLayout = "/Tumbel/Data/SN_LevelSelect_Sandbox.xml";
char const* const Screen_LevelSelect_Sandbox::mCalendarLevelIconTextures[3] = {
    "/Tumbel/Textures/calendar_01_4.png", "/Tumbel/Textures/calendar_02_4.png",
    "/Tumbel/Textures/calendar_03_4.png"};
char const* const Screen_LevelSelect_Sandbox::mCalendarLevelIconSprites[3] = {
    "/Tumbel/Sprites/calendar_01.sprite", "/Tumbel/Sprites/calendar_02.sprite",
    "/Tumbel/Sprites/calendar_03.sprite"};
float const Screen_LevelSelect_Sandbox::mCalendarSpriteFadeTime = 1.0f;
float const Screen_LevelSelect_Sandbox::mCalendarUnlockWaitTime = 0.25f;
float const Screen_LevelSelect_Sandbox::SCREENSHOT_FADE_TIME = 0.6f;
float const Screen_LevelSelect_Sandbox::mIdleTime = 0.6f;
char const* const Screen_LevelSelect_Sandbox::kSharePrefix = "@TumbelGame ";
char const* const Screen_LevelSelect_Sandbox::kShareSuffix = " #Tumbel";

namespace {

char const* const kTag = "Screen_LevelSelect_Sandbox";
char const* const kBounceCurve = "/Tumbel/Curves/zero_to_one_with_bounce.xml";
char const* const kClearTexture = "/Tumbel/Textures/clear.webp";

Widget_PushButton* dayButton(Vostrel::WidgetManager* manager, int day) {
    return dynamic_cast<Widget_PushButton*>(manager->getWidget(Screen_LevelSelect_Sandbox::W_DAY_0 + day));
}

// The file name of a path: what follows its last '/'.
std::string baseName(std::string const& path) {
    size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

Screen_LevelSelect_Sandbox::Screen_LevelSelect_Sandbox()
    : TQScreen(SCREEN_LEVEL_SELECT_SANDBOX), Vostrel::MessageReceiver(Vostrel::MC_Game), mUnlockWaitTimer(0.0f),
      mNextUnlockIndex(-1), mUnlockScaleEnd(1.0f, 1.0f), mUnlockScaleStart(1.0f, 1.0f), mStartUnlock(false),
      mButtonSize(0.0f, 0.0f), mButtonTextScale(1.0f), mFacebookSharePending(false), mTakingScreenshot(false),
      mShareState(0), mShareTimer(0.0f), mShareTextColor(0, 0, 0, 255), mIdleTickTimer(mIdleTime),
      mToolTip(nullptr), mToolTipAdded(false), mToolTipCount(0), mGameActionSent(false), mStartingLevel(false),
      mHasWorld(false) {
    mTimeline.reserve(1);
    mToolTip = _makeToolTip();
    Vostrel::CurveManager::getManager()->getCurve(mBounceCurve, kBounceCurve);
}

Screen_LevelSelect_Sandbox::~Screen_LevelSelect_Sandbox() {
    // The timeline's callbacks point at this screen: drop them before the members go.
    mTimeline.clearActions();
    _deleteGifts();
    if (!mToolTipAdded) {
        delete mToolTip;
    }
    GameSettings::isTakingScreenShot = mTakingScreenshot ? false : GameSettings::isTakingScreenShot;
}

Widget_ToolTip* Screen_LevelSelect_Sandbox::_makeToolTip() {
    Widget_ToolTip* tip = new Widget_ToolTip(W_TOOL_TIP, "", Vostrel::Color(0, 0, 0, 191));
    tip->setLayer(kToolTipLayer);
    tip->setVisible(false);
    tip->setToolTipOffset(Vector2(0.0f, -18.0f));
    return tip;
}

void Screen_LevelSelect_Sandbox::loadPropertyList(PropertyList const& properties) {
    mHasWorld = properties.keyExists("World");
}

World* Screen_LevelSelect_Sandbox::_world() const {
    if (!mHasWorld) {
        return nullptr;
    }
    Screen_Game* game = Vostrel::ScreenManager::getSpecificScreenWithName<Screen_Game>(SCREEN_GAME);
    return game ? game->getWorld() : nullptr;
}

void Screen_LevelSelect_Sandbox::_send(int id, PropertyList const& payload) {
    MenuActions::send(id, payload);
}

// ---- entering ------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::enter() {
    PropertyList page;
    page["location"] = "screen_levelselect_sandbox";
    GameSettings::sendAnalyticsEvent("page_view", page);

    // The pack's first level is always open.
    std::string const& pack = GameSettings::currentLevelPackName;
    int firstId = -1;
    {
        DatabaseIterator it(kKey, li(LI_ID), kLevelInfo, eq(li(LI_PackName)), byId(), SqlValues{pack});
        if (it.next()) {
            firstId = it.getIntAtIndex(0);
        }
    }
    if (firstId >= 0) {
        Vostrel::DatabaseManager::updateEntry(kLevelInfo, li(LI_Unlocked) + "=1", eq(li(LI_ID)),
                                              SqlValues{firstId});
    }

    _buildUI();

    SideCurtains::add(*mWidgetManager, 7, kCurtainLayer, false);
    mWidgetManager->addWidget(mToolTip, 2);
    mToolTipAdded = true;
}

std::string Screen_LevelSelect_Sandbox::layoutForPack(std::string const& pack) {
    std::string name;
    {
        DatabaseIterator it(kKey, TumbelConstants::LevelPackInfoFieldNames[18], kLevelPackInfo,
                            eq(lp(LP_PackName)), byId(), SqlValues{pack});
        if (it.next()) {
            name = it.getStringAtIndex(0);
        }
    }
    if (name.empty()) {
        return kDefaultLayout;
    }
    // A name from the database: only a plain file name beside the default layout.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.' ||
        Vostrel::StringHelper::climbsOut(name)) {
        Logger::printf(kTag, 3, "Screen_LevelSelect_Sandbox - pack [%s] names layout [%s], not a plain file "
                                "name; the default layout is used\n",
                       pack.c_str(), name.c_str());
        return kDefaultLayout;
    }
    return "/Tumbel/Data/" + name;
}

void Screen_LevelSelect_Sandbox::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        layoutForPack(GameSettings::currentLevelPackName), mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_Sandbox::_finishedLoadingWidgets));
}

void Screen_LevelSelect_Sandbox::_finishedLoadingWidgets(void* parameters) {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    std::string const& pack = GameSettings::currentLevelPackName;
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (result && *result == Vostrel::WidgetHelper::kLoadOK) {
        auto* title = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(W_TITLE_LONG));
        if (title) {
            title->setText(GameSettings::getChapterTitle(pack));
        }
        if (auto* shortTitle = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(W_TITLE_SHORT))) {
            shortTitle->setText(GameSettings::getChapterTitleShort(pack));
        }
        if (title && mToolTip) {
            mToolTip->mTextScale = title->mTextScale;
            mToolTip->mMaxTextScale = title->mTextScale;
            mToolTip->_setTextTopLeft();
        }
        _loadLevelList();
        if (Widget* restart = wm->getWidget(W_RESTART)) {
            restart->setVisible(true);
        }
        for (int id = W_DAY_0; id <= W_DAY_LAST; ++id) {
            Vostrel::WidgetHelper::pullTowardsCenter(wm->getWidget(id));
        }
        for (int id = W_DECORATION_0; id <= W_DECORATION_LAST; ++id) {
            Vostrel::WidgetHelper::pullTowardsCenter(wm->getWidget(id));
        }
        for (int id = W_MARKER_0; id <= W_MARKER_0 + 18; ++id) {
            Vostrel::WidgetHelper::pullTowardsCenter(wm->getWidget(id));
        }
    } else {
        Logger::printf(kTag, 4, "Screen_LevelSelect_Sandbox - the layout of pack [%s] did not load\n",
                       pack.c_str());
    }
    if (Widget* marker = wm->getWidget(W_MARKER_TEMPLATE)) {
        marker->setVisible(false);
    }
    if (GameSettings::getStarCountForChapter(pack) == GameSettings::getTotalStarCountForChapter(pack)) {
        _send(Vostrel::MID_RequestTwitterAvailability);
        _send(Vostrel::MID_RequestFacebookAvailability);
    }
    _updateShareButtons();
}

void Screen_LevelSelect_Sandbox::_updateShareButtons() {
    if (Widget* title = mWidgetManager->getWidget(W_TITLE_LONG)) {
        title->setVisible(false);
    }
    if (Widget* title = mWidgetManager->getWidget(W_TITLE_SHORT)) {
        title->setVisible(true);
    }
}

// ---- the days -------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::_setFace(Widget_PushButton* button, int templateId) {
    auto* face = dynamic_cast<Widget_PushButton*>(mWidgetManager->getWidget(templateId));
    if (!face) {
        Logger::printf(kTag, 4, "Screen_LevelSelect_Sandbox - the layout has no day face [%d]\n", templateId);
        return;
    }
    button->setTexture(face->getTexture());
    button->setHilightTexture(face->getHilightTexture());
    button->mPressedTint = Vostrel::Color(255, 255, 255, 255);
}

void Screen_LevelSelect_Sandbox::_addMarker(int day, Widget_PushButton* button, std::string const& collectible) {
    int const k = GameSettings::getCollectibleTextureIndex(collectible);
    if (k == -1) {
        return;
    }
    Widget* picture = mWidgetManager->getWidget(W_COLLECTIBLE_PICTURE_0 + k);
    auto* templ = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_MARKER_TEMPLATE));
    Widget* firstDay = mWidgetManager->getWidget(W_DAY_0);
    if (!picture || !templ || !firstDay) {
        return;
    }
    Vostrel::SharedPtr<Vostrel::Texture> texture = picture->getTexture(0);
    std::string const file = texture ? baseName(texture->getFileName()) : std::string();
    Vostrel::Widget_Label* marker = ScreenSettings::copyAndFormatLabel(
        templ, W_MARKER_0 + day, 0, Vector2(0.0f, 0.0f), "", file, false, false, true);
    if (!marker) {
        return;
    }
    marker->setLayer(templ->getLayer());
    marker->setVisible(true);
    marker->setLocalPosition2D(button->getLocalPosition2D() +
                               (templ->getLocalPosition2D() - firstDay->getLocalPosition2D()));
    mWidgetManager->addWidget(marker, 5);
}

void Screen_LevelSelect_Sandbox::_loadLevelList() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    std::string const& pack = GameSettings::currentLevelPackName;
    if (Widget_PushButton* first = dayButton(wm, 0)) {
        // Taken before any day is set up: a day that opens on this visit starts from nothing.
        mButtonSize = first->getBaseSize();
        mButtonTextScale = first->mTextScale;
    }
    if (pack.empty()) {
        PropertyList payload;
        payload["extension"] = "png";
        payload["dir"] = "/Content/Levels";
        _send(Vostrel::MID_RequestDirectoryListing, payload);
        return;
    }
    std::string const columnText = li(LI_Name) + ", " + li(LI_Filename) + ", " + li(LI_Stars) + ", " +
                                   li(LI_Unlocked) + ", " + li(LI_CollectibleFound) + ", " + li(LI_Type) +
                                   ", strftime('%s', " + TumbelConstants::LevelInfoFieldNames[15] + ")" +
                                   ", strftime('%s', " + TumbelConstants::LevelInfoFieldNames[16] + "), " +
                                   li(LI_Available) + ", " + li(LI_IsBonus);
    DatabaseIterator it(kKey, columnText, kLevelInfo, eq(li(LI_PackName)),
                        li(LI_ID) + " ASC, " + li(LI_IsBonus) + " ASC", SqlValues{pack});
    int64_t const now = Vostrel::DateTime::getCurrentUnixLocalTime();
    bool const japanese = Vostrel::TextManager::mCurrentLanguage == Vostrel::JAPANESE;
    bool firstUnlock = true;
    for (int day = 0; it.next(); ++day) {
        CalendarDays::Row row;
        row.name = it.getStringAtIndex(0);
        row.fileName = it.getStringAtIndex(1);
        row.stars = std::clamp(it.getIntAtIndex(2), 0, 3);
        row.unlocked = it.getBoolAtIndex(3);
        row.collectible = it.getStringAtIndex(4);
        row.type = it.getIntAtIndex(5);
        row.startDate = it.isNullAtIndex(6) ? 0 : it.getLongAtIndex(6);
        row.endDate = it.isNullAtIndex(7) ? 0 : it.getLongAtIndex(7);
        mButtonInfo[day] = ButtonInfo{row.fileName, row.unlocked};
        mLevelNames.push_back(row.name);

        CalendarDays::State const state = CalendarDays::dayState(row, now);
        Widget_PushButton* button = dayButton(wm, day);
        switch (state) {
        case CalendarDays::DAY_OPENS_NOW: {
            Vostrel::DatabaseManager::updateEntry(kLevelInfo, li(LI_Unlocked) + "=1", eq(li(LI_Name)),
                                                  SqlValues{row.name});
            if (!button) {
                break;
            }
            Vostrel::Sprite* gift = _makeGift(day, button);
            gift->setEventCallback(Vostrel::CreateMemberCallbackPtr(
                *this, &Screen_LevelSelect_Sandbox::_spriteAnimationEventCallback));
            mUnlockSprites.push_back(gift);
            mUnlockTimes.push_back(0.0f);
            mUnlockPlaying.push_back(false);
            mUnlockSpriteButton[gift] = day;
            if (firstUnlock) {
                firstUnlock = false;
                Vostrel::SharedPtr<Vostrel::Texture> icon =
                    Vostrel::TextureManager::getManager()->getTexture(mCalendarLevelIconTextures[day % 3]);
                Vector2 const giftSize = gift->getCurrentSize();
                Vector2 const buttonSize = button->getSize();
                float const tw = icon ? float(icon->getWidth()) : 1.0f;
                float const th = icon ? float(icon->getHeight()) : 1.0f;
                if (giftSize.x > 0.0f && giftSize.y > 0.0f && tw > 0.0f && th > 0.0f) {
                    mUnlockScaleStart =
                        Vector2(buttonSize.x / giftSize.x, (buttonSize.y / giftSize.y) / (tw / th));
                    mUnlockScaleEnd = mUnlockScaleStart * 2.0f;
                }
            }
            break;
        }
        case CalendarDays::DAY_WRAPPED:
            if (button) {
                Vostrel::Sprite* gift = _makeGift(day, button);
                mIdleSprites.push_back(gift);
                mIdleSpriteDelay[gift] = float(std::rand() % 10001) * 0.0002f;
                mIdleSpriteButton[gift] = day;
            }
            break;
        case CalendarDays::DAY_CLOSED:
            if (button) {
                button->setDisplayText("");
                _setFace(button, W_FACE_CLOSED);
            }
            break;
        case CalendarDays::DAY_OPEN:
            if (button && row.type != CalendarDays::kTimedType) {
                button->setDisplayText(std::to_string(day + 1));
                _setFace(button, W_FACE_EVEN_0 + row.stars);
            }
            break;
        case CalendarDays::DAY_EXPIRED:
            break;
        }
        bool const open = CalendarDays::isOpen(state);
        if (button && !open && row.type == CalendarDays::kTimedType) {
            Vostrel::SharedPtr<Vostrel::Texture> clear =
                Vostrel::TextureManager::getManager()->getTexture(kClearTexture);
            button->setTexture(clear);
            button->setHilightTexture(clear);
            float const aspect =
                clear && clear->getHeight() > 0 ? float(clear->getWidth()) / float(clear->getHeight()) : 1.0f;
            float const x = button->getLocalScale2D().x;
            button->setLocalScale2D(Vector2(x, aspect > 0.0f ? x / aspect : x));
        }
        if (button && open) {
            if (japanese) {
                Vector2 const offset(0.0f, -0.11f * button->getBaseSize().y);
                button->mTextOffset = offset;
                button->mTextHilightOffset = offset;
            }
            button->setDisplayText(std::to_string(day + 1));
            _setFace(button, (day % 2 == 0 ? W_FACE_EVEN_0 : W_FACE_ODD_0) + row.stars);
            if (!row.collectible.empty()) {
                _addMarker(day, button, row.collectible);
            }
            if (state == CalendarDays::DAY_OPENS_NOW) {
                button->setBaseSize(Vector2(0.0f, 0.0f));
                button->mTextScale = 0.0f;
            }
        }
        mButtonInfo[day] = ButtonInfo{row.fileName, open};
    }
    Logger::printf(kTag, 4, "Screen_LevelSelect_Sandbox - pack [%s]: %d days, %d opening now, %d wrapped\n",
                   pack.c_str(), int(mButtonInfo.size()), int(mUnlockSprites.size()), int(mIdleSprites.size()));
}

// ---- gifts ----------------------------------------------------------------------------------

Vostrel::Sprite* Screen_LevelSelect_Sandbox::_makeGift(int day, Widget_PushButton* button) {
    Vostrel::Sprite* gift = new Vostrel::Sprite("gift" + std::to_string(day), button->getWorldPosition2D(), 0.0f,
                                                Vector2(1.0f, 1.0f), 0);
    gift->loadFromXML(mCalendarLevelIconSprites[day % 3], Vostrel::SharedPtr<Vostrel::Callback>());
    button->setLocalScale2D(Vector2(1.0f, 1.0f));
    _fitGift(gift, button);
    gift->setLayer(button->getLayer() + 1);
    return gift;
}

void Screen_LevelSelect_Sandbox::_fitGift(Vostrel::Sprite* gift, Widget* button) {
    if (!gift || !button) {
        return;
    }
    Vector2 const s = gift->getCurrentSize();
    Vector2 const b = button->getSize();
    float const side = s.x > s.y ? s.x : s.y;
    if (side <= 0.0f) {
        return;
    }
    gift->setLocalScale2D(Vector2(b.x / side, b.y / side));
}

void Screen_LevelSelect_Sandbox::_deleteGifts() {
    for (Vostrel::Sprite* sprite : mUnlockSprites) {
        delete sprite;
    }
    for (Vostrel::Sprite* sprite : mIdleSprites) {
        delete sprite;
    }
    mUnlockSprites.clear();
    mUnlockTimes.clear();
    mUnlockPlaying.clear();
    mUnlockSpriteButton.clear();
    mIdleSprites.clear();
    mIdleSpriteDelay.clear();
    mIdleSpriteButton.clear();
    mNextUnlockIndex = -1;
}

void Screen_LevelSelect_Sandbox::_playUnlockAnimationForSprite(int index) {
    if (index >= 0 && index < int(mUnlockSprites.size())) {
        mUnlockSprites[size_t(index)]->playAnimation("open", 0.0f);
    }
}

void Screen_LevelSelect_Sandbox::_spriteAnimationEventCallback(void* parameters) {
    auto const* event = static_cast<Vostrel::Sprite::SpriteEventCallbackParameters const*>(parameters);
    if (!event || event->mEvent != Vostrel::AET_STOPPED) {
        return;
    }
    if (mNextUnlockIndex < 0 || mNextUnlockIndex >= int(mUnlockPlaying.size())) {
        return;
    }
    mUnlockPlaying[size_t(mNextUnlockIndex)] = true;
    ++mNextUnlockIndex;
    if (mNextUnlockIndex < int(mUnlockSprites.size())) {
        _playUnlockAnimationForSprite(mNextUnlockIndex);
    }
}

void Screen_LevelSelect_Sandbox::notifyTransitionPhaseChange(unsigned int phase) {
    if (phase == 4) {
        mUnlockWaitTimer = mCalendarUnlockWaitTime;
    }
}

void Screen_LevelSelect_Sandbox::_updateGifts(float dt) {
    // The closed gifts start idling at their own moment, then tick slowly.
    for (Vostrel::Sprite* gift : mIdleSprites) {
        float& delay = mIdleSpriteDelay[gift];
        if (delay >= 0.0f) {
            delay -= dt;
            if (delay <= 0.0f) {
                // Started once: the delay stays below 0.
                delay = -1.0f;
                gift->playAnimation("idle", 0.0f, Vostrel::APM_LOOP, 0);
                _fitGift(gift, dayButton(mWidgetManager, mIdleSpriteButton[gift]));
            }
        }
    }

    if (mUnlockWaitTimer > 0.0f) {
        mUnlockWaitTimer -= dt;
        if (mUnlockWaitTimer < 0.0f) {
            mStartUnlock = true;
        }
    }
    if (mStartUnlock) {
        if (!mUnlockSprites.empty()) {
            mNextUnlockIndex = 0;
            _playUnlockAnimationForSprite(0);
        }
        mStartUnlock = false;
    }

    mIdleTickTimer -= dt;
    if (mIdleTickTimer <= 0.0f) {
        for (Vostrel::Sprite* gift : mIdleSprites) {
            gift->update(dt);
        }
        mIdleTickTimer += mIdleTime;
    }

    bool finished = false;
    for (size_t i = 0; i < mUnlockSprites.size(); ++i) {
        Vostrel::Sprite* gift = mUnlockSprites[i];
        gift->update(dt);
        if (!mUnlockPlaying[i]) {
            continue;
        }
        float& t = mUnlockTimes[i];
        t += dt;
        float const progress = std::min(t, mCalendarSpriteFadeTime);
        gift->setLocalScale2D(mUnlockScaleStart + (mUnlockScaleEnd - mUnlockScaleStart) * progress);
        int const a = 255 - int(progress * 255.0f);
        gift->setTint(Vostrel::Color(a, a, a, a));
        float const h = mBounceCurve ? mBounceCurve->evaluate(progress * 1.5f) : 1.0f;
        if (Widget_PushButton* button = dayButton(mWidgetManager, mUnlockSpriteButton[gift])) {
            button->setBaseSize(mButtonSize * h);
            button->mTextScale = h * mButtonTextScale;
        }
        if (t >= mCalendarSpriteFadeTime) {
            mUnlockPlaying[i] = false;
            finished = finished || i + 1 == mUnlockSprites.size();
        }
    }
    if (finished) {
        for (Vostrel::Sprite* gift : mUnlockSprites) {
            delete gift;
        }
        mUnlockSprites.clear();
        mUnlockTimes.clear();
        mUnlockPlaying.clear();
        mUnlockSpriteButton.clear();
    }
}

// ---- every frame ----------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::update(float dt, bool) {
    if (Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    mTimeline.execute(dt);
    mWidgetManager->update(dt);
    if (!mGameActionSent) {
        World* world = _world();
        if (world && world->mPlayerInteracted) {
            PropertyList action;
            action["context"] = GameSettings::levelPackNameForAnalytics();
            action["action"] = "sandbox";
            GameSettings::sendAnalyticsEvent("game_action", action);
            mGameActionSent = true;
        }
    }
    _updateScreenshotShare(dt);
    _updateGifts(dt);
}

void Screen_LevelSelect_Sandbox::draw(int layer) {
    if (Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    _setPixelProjection();
    Vostrel::SpriteBatch& batch = mSpriteBatch;
    Vostrel::WidgetManager* const wm = mWidgetManager;
    if (layer == 0) {
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        wm->drawLayerRange(batch, -1, 5);
        batch.flush();
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        wm->drawLayerRange(batch, 6, 15);
        batch.flush();
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        wm->drawLayerRange(batch, 16, Vostrel::WidgetHelper::kMaxLayer);
        batch.flush();
        return;
    }
    for (auto const& entry : mUnlockSpriteButton) {
        if (Widget* button = dayButton(wm, entry.second)) {
            entry.first->setLocalPosition2D(button->getWorldPosition2D());
        }
    }
    for (auto const& entry : mIdleSpriteButton) {
        if (Widget* button = dayButton(wm, entry.second)) {
            entry.first->setLocalPosition2D(button->getWorldPosition2D());
        }
    }
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(batch, 2, 3);
    for (Vostrel::Sprite* gift : mUnlockSprites) {
        gift->draw(&batch);
    }
    for (Vostrel::Sprite* gift : mIdleSprites) {
        gift->draw(&batch);
    }
    // The sandbox level beneath clears the frame before this pass: the curtains and the
    // tool tip are drawn here too, or they would never show.
    wm->drawLayerRange(batch, kCurtainLayer, kToolTipLayer);
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    batch.flush();
}

void Screen_LevelSelect_Sandbox::recreateGraphicsContext() {
    // The rebuilt layout sets the days and their gifts up again (the database already
    // holds what this visit opened).
    mTimeline.clearTrack(0);
    _deleteGifts();
    mButtonInfo.clear();
    mLevelNames.clear();
    mToolTipCount = 0;
    mToolTip = _makeToolTip();
    mToolTipAdded = false;
    TQScreen::recreateGraphicsContext();
    SideCurtains::add(*mWidgetManager, 7, kCurtainLayer, false);
    mWidgetManager->addWidget(mToolTip, 2);
    mToolTipAdded = true;
}

} // namespace Tumbel
