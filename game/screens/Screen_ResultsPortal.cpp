/*
 * Runs the page shown in a level's floating portal, from the loading of its layout to the reaction
 * to a win or a loss. Properties come first, then a widget layout is chosen from the level's
 * flags, and the load callback sets the page up. After that each frame advances a timeline of
 * queued actions, the character, the bobbing rows, the stars and the portal. In ordinary levels
 * the page is drawn into a texture for the portal, in bonus levels straight to the screen. A
 * level's end is held in one payoff state, which must return to -1 before the next end counts as a
 * first one.
 */
#include "game/screens/Screen_ResultsPortal.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/ValueTweaker.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "game/objects/Action_WaitForWorldLoad.h"
#include "game/objects/StarSeed.h"
#include "game/screens/PortalSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/SideCurtains.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/GameState.h"
#include "game/world/World.h"

#include <cstdlib>

namespace Tumbel {

using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPTumbel";

// Wraps a member as the callback that loaders and timeline actions take. The member must have the
// form void(void*), which is why several hooks below carry a pointer they do not use.
Vostrel::SharedPtr<Vostrel::Callback> call(Screen_ResultsPortal& screen, void (Screen_ResultsPortal::*member)(void*)) {
    return Vostrel::CreateMemberCallbackPtr(screen, member);
}

} // namespace

char const* const Screen_ResultsPortal::kLayoutPath = "/Tumbel/Data/SN_ResultsPortal.xml";
char const* const Screen_ResultsPortal::kBonusLayoutPath = "/Tumbel/Data/SN_ResultsPortal_bonus.xml";
char const* const Screen_ResultsPortal::kLotwLayoutPath = "/Tumbel/Data/SN_ResultsPortal_lotw.xml";
char const* const Screen_ResultsPortal::kHiddenLevelLayoutPath = "/Tumbel/Data/SN_ResultsPortal_HiddenLevel.xml";
char const* const Screen_ResultsPortal::kBounceCurve = "/Tumbel/Curves/zero_to_one_with_bounce.xml";
char const* const Screen_ResultsPortal::kBobCurve = "/Tumbel/Curves/test_curve_1.xml";
char const* const Screen_ResultsPortal::kStarObject = "/Tumbel/Objects/star.hs";
char const* const Screen_ResultsPortal::kBrampStarObject = "/Tumbel/Objects/bramp_star.hs";
float const Screen_ResultsPortal::NOTIFICATION_DURATION = 3.5f;
float const Screen_ResultsPortal::NOTIFICATION_PAUSE = 0.25f;

namespace {
// Phase offsets of the four score rows on the bob curve, and how far they bob.
float const ROW_PHASES[4] = {0.1f, 0.3f, 0.5f, 0.7f};
// The factor on the curve's value: a value of 0.4 moves a row 15 * 0.4 = 6 units from its resting
// y.
float const kRowBob = 15.0f;
Vostrel::Color const BONUS_CLOCK_COLOR(255, 150, 0, 255);
} // namespace

// The -1 in mPayoffState means that no end has been reported; gameEnded treats every value from 0
// up as a payoff already under way.
Screen_ResultsPortal::Screen_ResultsPortal()
    : TQScreen(SCREEN_RESULTS_PORTAL), Vostrel::MessageReceiver(Vostrel::MC_Game), mIsActive(true), mBonusTime(-1),
      mNextStarIndex(0), mScoreStars(0), mScoreTime(0), mScoreOverflow(0), mScoreTotal(0), mShownScoreTime(0),
      mOverflowDropCount(0), mIsHighScore(false), mAllRowsMaxed(false), mTimeUsed(-1), mTimeRequired(-1),
      mIsBonus(false), mTimeRequirementIcon(nullptr), mTimeRequirementLabel(nullptr), mNotificationIndex(0),
      mNotificationTimer(0.0f), mNotificationColor(0, 0, 0, 255), mKeepLastNotification(false),
      mFacebookLoggedOut(true), mFacebookActionIndex(0), mFacebookLoginRequested(false), mShowPortalContent(false),
      mPayoffState(-1), mStars(0.0f), mStarObjects{nullptr, nullptr, nullptr},
      mPortalAnimation(nullptr), mResultsMusicArmed(false), mScoreUIShown(false), mBobPhase(0.0f),
      mBurstTime(0.0f) {
    // The portal is handed a plain pointer to this screen, so it must not be used once the screen
    // is gone.
    mPortal = Vostrel::SharedPtr<FloatingPortal>(new FloatingPortal(this));
    mTimeline.reserve(TRACK_COUNT);
}

Screen_ResultsPortal::~Screen_ResultsPortal() {
    Vostrel::ValueTweaker::removeMappingsForOwner(this);
    // The queued moves hold the character widget and the portal's numbers: they go first.
    mTimeline.clearActions();
    _clearStarObjects();
    // The character is held by a plain pointer and owned here. Its animation queue and the actor's
    // props are emptied before the delete.
    if (mPortalAnimation) {
        mPortalAnimation->clearAnimationQueue();
        mPortalAnimation->getActor().clearAllProps(true);
        delete mPortalAnimation;
        mPortalAnimation = nullptr;
    }
    // Assigning empty pointers gives up the texture and then the portal at this point, instead of
    // leaving it to the order in which the members are destroyed.
    mRenderTexture = Vostrel::SharedPtr<Vostrel::RenderTexture2D>();
    mPortal = Vostrel::SharedPtr<FloatingPortal>();
}

// Null when no gameplay screen exists or the screen under that id has another type, so callers
// test the result at each use and do not store it.
Screen_Game* Screen_ResultsPortal::_game() {
    return dynamic_cast<Screen_Game*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_GAME));
}

// ---- Life cycle --------------------------------------------------------------------------

void Screen_ResultsPortal::loadPropertyList(Vostrel::PropertyList const& params) {
    // Kept because a bonus level fills its page from these properties only when the layout has
    // loaded.
    mProperties = params;
    if (params.keyExists("IsBonus")) {
        // The value 1 sets the flag and other numbers clear it; without the key the flag stays as
        // it was.
        mIsBonus = params["IsBonus"].asInt() == 1;
    }
    mPortal->resetWaterMeter();
    showPortal(nullptr);
    if (params.keyExists("World")) {
        // The gameplay screen's world as it is now, not a pointer carried in the list.
        Screen_Game* game = _game();
        // The "World" key only says that there is a world to attach; its value is not read.
        // Without a gameplay screen the portal gets null.
        mPortal->setWorld(game ? game->getWorld() : nullptr);
    }
}

// The flags must be in place before this runs, since _buildUI picks the layout by mIsBonus.
void Screen_ResultsPortal::enter() {
    Vostrel::CurveManager* curves = Vostrel::CurveManager::getManager();
    curves->getCurve(mBounceCurve, kBounceCurve);
    curves->getCurve(mBobCurve, kBobCurve, call(*this, &Screen_ResultsPortal::_curveLoadCallback));
    // A random start between 0.0 and 1.0 in steps of 0.0001, so the rows do not begin at the same
    // point of the curve each time. A remainder of 2500 gives 0.25.
    mBobPhase = float(std::rand() % 10001) * 0.0001f;
    _buildUI();
    _playMusic();
    _broadcast(Vostrel::MID_RequestFacebookLoginState);
}

// Makes the bob curve repeat. mBobPhase only grows, so without the cycle the rows would soon be
// evaluated past the curve's end. A load that brought no curve is ignored.
void Screen_ResultsPortal::_curveLoadCallback(void* parameters) {
    auto* loaded = static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters*>(parameters);
    if (loaded && loaded->mPath == kBobCurve && loaded->mCurve) {
        loaded->mCurve->setPostLoop(Vostrel::CLT_CYCLE);
    }
}

// Acts in bonus levels only, and only while the player's music switch is on; a missing "MusicOn"
// row counts as off.
void Screen_ResultsPortal::_playMusic() {
    if (!mIsBonus) {
        return;
    }
    using namespace GameDatabase;
    Vostrel::DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), Vostrel::SqlValues{"MusicOn"});
    if (!it.next() || it.getIntAtIndex(0) == 0) {
        return;
    }
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    // Group 0 is requested only when another group is current, so music of that group already
    // playing is left alone. Other storylines keep their music too.
    if (sound->getCurrentMusicGroup() != 0 && GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL) {
        sound->setMusicVolume(TumbelConstants::MUSIC_VOL);
        sound->mRequestedMusicGroup = 0;
    }
}

// The flags are tested in order of rank: secret beats bonus, and bonus beats level of the week. A
// level that is both bonus and level of the week therefore gets the bonus layout.
std::string Screen_ResultsPortal::layoutPath(bool bonus, bool levelOfTheWeek, bool secret) {
    if (secret) {
        return kHiddenLevelLayoutPath;
    }
    if (bonus) {
        return kBonusLayoutPath;
    }
    return levelOfTheWeek ? kLotwLayoutPath : kLayoutPath;
}

void Screen_ResultsPortal::_buildUI() {
    // The path is remembered so that the load callback can name it when the layout fails.
    mLoadedLayout = layoutPath(mIsBonus, GameSettings::currentLevelIsLOTW, GameSettings::currentLevelIsSecret);
    Vostrel::WidgetHelper::loadWidgetsXML(mLoadedLayout, mWidgetManager,
                                          call(*this, &Screen_ResultsPortal::_onFinishedLoadingWidgets));
}

// The result points to a status code. A null pointer or any code but kLoadOK ends the set-up here,
// so no render texture, character or curtains are made for that load.
void Screen_ResultsPortal::_onFinishedLoadingWidgets(void* result) {
    int32_t const* code = static_cast<int32_t const*>(result);
    if (!code || *code != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_ResultsPortal - layout [%s] did not load; no page\n",
                                mLoadedLayout.c_str());
        return;
    }
    // Row labels follow their icons across screen shapes.
    float const stretch = Vostrel::ScreenCoord::getDesignAspectRatio() / Vostrel::ScreenCoord::getScreenAspectRatio();
    // Each pair is an icon and the label that belongs to it; a pair with a widget missing from the
    // layout is skipped.
    int const rows[][2] = {{W_TIME_ICON, W_TIME_LABEL}, {W_STARS_ICON, W_STARS_LABEL}, {W_OVERFLOW_ICON, W_OVERFLOW_LABEL}};
    for (auto const& row : rows) {
        Widget* icon = mWidgetManager->getWidget(row[0]);
        Widget* label = mWidgetManager->getWidget(row[1]);
        if (icon && label) {
            Vector2 const i = icon->getLocalPosition2D();
            Vector2 const l = label->getLocalPosition2D();
            // Only the horizontal gap is scaled, measured from the icon. With a stretch of 1.25,
            // an icon at x 100 and a label at 180, the label moves to 100 + 80 * 1.25 = 200.
            label->setLocalPosition2D(Vector2(i.x + (l.x - i.x) * stretch, l.y));
        }
    }
    if (mIsBonus) {
        if (Widget* background = mWidgetManager->getWidget(W_BACKGROUND)) {
            background->setTexture(0, GameSettings::currentLevelBackgroundTexture);
        }
    }
    // Read before _resetUI, because the reload branch below has to know whether the page was up
    // before this set-up began.
    bool const pageShown = mScoreUIShown;
    _resetUI();
    createRenderableTextures();
    if (mIsBonus) {
        // A bonus level has its results in the properties already, so the page is filled at once;
        // the rewind button and the character's tap area have no use there.
        updateUI(mProperties);
        setWidgetVisible(W_REWIND, false);
        setWidgetVisible(W_CHARACTER_TAP, false);
    } else if (!GameSettings::currentLevelIsLOTW) {
        if (IsReloading()) {
            // Only a page that was shown comes back; in play the page stays hidden.
            if (pageShown) {
                // Set again before the page is restored, since the reset above comes between the
                // old state and this point.
                mScoreUIShown = true;
                _restorePage();
            }
        } else {
            // The character is made on the first load only. It is no part of the layout, so it
            // outlives a reload of the widgets.
            _createCharacter();
        }
    }
    _addCurtains();
}

// Builds the character where the layout's placeholder stands, taking over its position, size and
// layer. Does nothing without a placeholder or when a character exists, so a second call cannot
// leak the first one.
void Screen_ResultsPortal::_createCharacter() {
    Widget* place = mWidgetManager->getWidget(W_CHARACTER_PLACE);
    if (!place || mPortalAnimation) {
        return;
    }
    PortalSettings::createInstance();
    PortalSettings::SkeletonActorData const& actor = PortalSettings::mInstance->getAnimationSkeletonActorData(
        GameSettings::currentLevelPackName, GameSettings::currentLevelIndex);
    mPortalAnimation = new Vostrel::Widget_Animation(W_CHARACTER, place->getLocalPosition2D(), place->getSize());
    mPortalAnimation->setLayer(place->getLayer());
    setAnimationsForPortal();
    mPortalAnimation->loadSkeletonActor(actor.skeleton, actor.animation, actor.scene, actor.groupsToLoad,
                                        actor.scenesToLoad);
    mPortalAnimation->setVisible(true);
    // The negative y turns the skeleton over vertically. The 0.8 is only a starting size: update
    // replaces it with the portal's own animation scale.
    mPortalAnimation->setSkeletonScale(Vector2(0.8f, -0.8f));
}

void Screen_ResultsPortal::_addCurtains() {
    SideCurtains::add(*mWidgetManager, 7, -1, true, W_CURTAIN_LEFT, W_CURTAIN_RIGHT, 1.0f);
}

void Screen_ResultsPortal::createRenderableTextures() {
    if (mRenderTexture) {
        // The set-up runs again after a reload, so an earlier texture may still be held; it is
        // invalidated before its replacement is made.
        mRenderTexture->invalidate();
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // As large as the screen, to match the projection in _drawScreenToTexture, which also spans
    // the screen's resolution.
    mRenderTexture = Vostrel::createRenderTexture2D(unsigned(screen.x), unsigned(screen.y), Vostrel::TextureSettings(6),
                                                    Vostrel::TIMC_RGBA8888);
}

void Screen_ResultsPortal::update(float dt, bool) {
    // While the loading thread runs or the screen is inactive everything here stands still,
    // including the queued actions.
    if (!mIsActive || Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    // Queued actions run first, so what they change is taken up by the widgets and the portal
    // within the same frame.
    mTimeline.execute(dt);
    // A level that finished loading before this screen was pushed could not place the
    // portal: it is asked for its positions now.
    if (mPortal->getResetToWorld() && !mIsBonus) {
        Screen_Game* game = _game();
        // Positions are requested only from a world that exists and is fully loaded; until then
        // the portal keeps its request and is tried again next frame.
        if (game && game->getWorld() && game->finishedLoading()) {
            game->reportPortalPositions();
        }
    }
    // The phase advances by 1 for every 7.5 of dt, so a dt of 0.75 adds 0.1.
    mBobPhase += dt / 7.5f;
    if (mPortalAnimation) {
        Widget::WidgetActionRet record;
        mPortalAnimation->update(dt, record);
        float const s = mPortal->getAnimationScale();
        mPortalAnimation->setSkeletonScale(Vector2(s, -s));
    }
    mWidgetManager->update(dt);
    Vector2 const design = Vostrel::ScreenCoord::getDesignResolution();
    // Screen pixels per design unit, taken from the heights: a screen 1536 high over a design
    // height of 768 gives 2.
    float const k = Vostrel::ScreenCoord::getScreenResolution().y / design.y;
    for (int i = 0; i < 3; ++i) {
        StarSeed* star = mStarObjects[i];
        if (!star) {
            continue;
        }
        // The star places have consecutive ids, so star 2 belongs to W_STAR_PLACE_0 + 2. The order
        // of these ids must be kept.
        Widget* place = mWidgetManager->getWidget(W_STAR_PLACE_0 + i);
        Vector2 const size = mStarSpriteSizes[i];
        // A star whose sprite could not be measured keeps its scale.
        if (place && size.x > 0.0f && size.y > 0.0f) {
            // Sizes the star to a quarter of the design width, times the place's own scale and k.
            // In the y term design.y cancels out, so height is measured by the same width and the
            // star stays square. With a place scale of 0.5, a design width of 1024, a sprite of
            // 128 and k of 2 the result is 0.5 * 256 / 128 * 2 = 2.
            Vector2 const p = place->getLocalScale2D();
            star->setScale(Vector2(p.x * design.x * 0.25f / size.x * k,
                                   p.y * design.y * 0.25f / size.y * (design.x / design.y) * k));
        }
        star->update(dt);
    }
    if (mBobCurve) {
        // Row r owns entries 2r and 2r + 1 of mRows, which move together; row 3 uses entries 6 and
        // 7. The size test stops the loop early when the list is short or has been cleared.
        for (size_t r = 0; r < 4 && 2 * r + 1 < mRows.size(); ++r) {
            float const v = mBobCurve->evaluate(mBobPhase + ROW_PHASES[r]);
            for (size_t w = 2 * r; w <= 2 * r + 1; ++w) {
                if (mRows[w].first) {
                    // The offset is added to the stored resting position, not to the current one,
                    // so the bobbing cannot drift.
                    mRows[w].first->setLocalPosition2D(mRows[w].second + Vector2(0.0f, v * kRowBob));
                }
            }
        }
    }
    // Repeated each frame for as long as an id is held, so these two widgets also come back after
    // a reset or reload hid them.
    if (!mCollectibleID.empty()) {
        setWidgetVisible(W_COLLECTIBLE_ICON, true);
        setWidgetVisible(W_COLLECTION, true);
    }
    mPortal->update(dt);
    mBurstTime += dt;
    if (Widget* burst = mWidgetManager->getWidget(W_BURST)) {
        burst->setRotation(mBurstTime * 10.0f);
    }
    _updateNotifications(dt);
}

void Screen_ResultsPortal::draw(int pass) {
    // Pass 0 draws nothing, and nothing is drawn while widgets may still be loading on the other
    // thread.
    if (pass == 0 || Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    // Pixel coordinates with y growing downward from the top edge.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    // The visible depth runs from 0.1 to 1.0 in front of the eye. Sprites at depth 0 would be cut
    // off by the near plane; the shift to 0.11 brings them just behind it.
    glTranslatef(0.0f, 0.0f, -0.11f);
    if (!mShowPortalContent) {
        return;
    }
    // An ordinary page goes only into the texture here; it reaches the screen when drawPortal lets
    // the portal draw.
    if (!mIsBonus) {
        _drawScreenToTexture();
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawAll(mSpriteBatch);
    for (StarSeed* star : mStarObjects) {
        if (star) {
            star->draw(&mSpriteBatch, 2, false, 0.2f);
        }
    }
    mSpriteBatch.flush();
}

void Screen_ResultsPortal::_drawScreenToTexture() {
    if (mRenderTexture) {
        mRenderTexture->bind();
        mRenderTexture->setViewport();
    }
    // Cleared to zero alpha, so the parts of the texture that the page does not cover stay
    // transparent.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // y grows upward here: the texture's first row holds the page's top line, so the
    // portal samples the page the right way up.
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    glOrthof(0.0f, screen.x, 0.0f, screen.y, 0.1f, 1.0f);
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -0.11f);
    // The page's layers in order: the backdrop below the character's place, the character,
    // then the page's other widgets over it.
    int const characterLayer = mPortalAnimation ? mPortalAnimation->getLayer() : 0;
    // The character is not among the manager's widgets, so it needs a batch of its own, and each
    // batch is flushed before the next starts to keep the order. For a character on layer 5 the
    // widgets are drawn from 0 to 4 and then from 5 to 1000. Without a character the layer is 0,
    // the first range is empty and the second takes all the widgets.
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, 0, characterLayer - 1);
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    if (mPortalAnimation) {
        mPortalAnimation->draw(&mSpriteBatch);
    }
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, characterLayer, 1000);
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    for (StarSeed* star : mStarObjects) {
        if (star) {
            star->draw(&mSpriteBatch, 2, false, 0.2f);
        }
    }
    // Drawn after the widgets so that the sweep lies over the icon, and only if the icon is
    // visible and has a texture to cut the sweep from.
    Widget* clock = mWidgetManager->getWidget(W_TIME_ICON);
    if (clock && clock->isVisible() && clock->getTexture(0)) {
        // The time bonus sweeps round the clock icon.
        float const sweep = float(mShownScoreTime) / float(TumbelConstants::MAX_SCORE_TIME_BONUS);
        // The radius is half the icon's height. The sweep is held between 0 and 1: a shown bonus
        // of half the maximum covers half the circle, and one above the maximum still gives a
        // single full turn.
        mSpriteBatch.drawSweptCircle(clock->getTexture(0), clock->getLocalPosition2D(), clock->getSize().y * 0.5f,
                                     Vostrel::Rect(0.0f, 0.0f, 1.0f, 1.0f), BONUS_CLOCK_COLOR, 16,
                                     std::min(1.0f, std::max(0.0f, sweep)));
    }
    mSpriteBatch.flush();
    if (mRenderTexture) {
        mRenderTexture->unbind();
    }
}

void Screen_ResultsPortal::recreateGraphicsContext() {
    // Everything the page still had to show happens now, before the widgets are rebuilt.
    for (int i = 0; i < 1000; ++i) {
        if (mPortalAnimation) {
            Widget::WidgetActionRet record;
            mPortalAnimation->update(0.1f, record);
        }
        // A thousand steps of 0.1 play 100 time units of the timeline, so pending callbacks still
        // take effect. The character advances in step, for actions that wait on its animation.
        mTimeline.execute(0.1f);
    }
    // What is still queued after that is dropped, and mRows is emptied, because both can hold
    // pointers to widgets that the base class is about to rebuild.
    mTimeline.clearActions();
    mRows.clear();
    TQScreen::recreateGraphicsContext();
    // Only the stars from mNextStarIndex on are put back on their places; those before it keep the
    // position they have.
    for (int i = mNextStarIndex; i < 3; ++i) {
        Widget* place = mWidgetManager->getWidget(W_STAR_PLACE_0 + i);
        if (mStarObjects[i] && place) {
            mStarObjects[i]->setPosition(place->getLocalPosition2D());
        }
    }
    if (!mCollectibleID.empty()) {
        // The icon is a new widget after the rebuild, so the collectible's picture has to be put
        // on it again.
        gotCollectibleAfterLevelComplete(mCollectibleID);
    }
}

void Screen_ResultsPortal::touchDown(int finger, Vector2 position) {
    TQScreen::touchDown(finger, position);
}

void Screen_ResultsPortal::touchMoved(int finger, Vector2 position, Vector2 lastPosition) {
    TQScreen::touchMoved(finger, position, lastPosition);
}

void Screen_ResultsPortal::touchUp(int finger, Vector2 position) {
    TQScreen::touchUp(finger, position);
}

// Follows the widget manager's enabled state, which the two hooks below switch. While it is
// disabled the screen claims no input.
bool Screen_ResultsPortal::consumesInput() {
    return mWidgetManager->isEnabled();
}

void Screen_ResultsPortal::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    // Focus on the character's tap area stops here, so the base class does not answer it as it
    // would a button.
    if (widget && widget->getWidgetNameAsInt() == W_CHARACTER_TAP) {
        return;
    }
    TQScreen::handleFocus(widget, event);
}

// ---- Hooks -------------------------------------------------------------------------------

void Screen_ResultsPortal::setWidgetVisible(int id, bool visible) {
    // Ids absent from the loaded layout are ignored. The layouts differ, so callers need not know
    // which widgets each one has.
    if (Widget* widget = mWidgetManager->getWidget(id)) {
        widget->setVisible(visible);
    }
}

void Screen_ResultsPortal::setPortalPositionForGame(Vector2 const& position) {
    if (Screen_Game* game = _game()) {
        game->setPortalButtonPosition(position);
    }
}

void Screen_ResultsPortal::_onEnableWidgetMgr(void*) {
    Vostrel::Logger::printf(kTag, 4, "Screen_ResultsPortal - the results page is in front\n");
    mWidgetManager->setEnabled(true);
}

void Screen_ResultsPortal::_onDisableWidgetMgr(void*) {
    mWidgetManager->setEnabled(false);
}

void Screen_ResultsPortal::enableRewindButton(void*) {
    if (Widget* rewind = mWidgetManager->getWidget(W_REWIND)) {
        rewind->setEnabled(true);
    }
}

void Screen_ResultsPortal::disableRewindButton(void*) {
    if (Widget* rewind = mWidgetManager->getWidget(W_REWIND)) {
        rewind->setEnabled(false);
    }
}

// Gives the character the tap and idle animations for the time before the results;
// setAnimationsForResults swaps in the other pair. Both look them up by the current pack and
// level, and both do nothing in levels that have no character.
void Screen_ResultsPortal::setAnimationsForPortal() {
    if (!mPortalAnimation) {
        return;
    }
    PortalSettings::createInstance();
    PortalSettings const& settings = *PortalSettings::mInstance;
    std::string const& pack = GameSettings::currentLevelPackName;
    mPortalAnimation->setTappedAnimationOrGroup(settings.getAnimation(pack, GameSettings::currentLevelIndex, "tapped"));
    mPortalAnimation->setIdleAnimationOrGroup(settings.getAnimation(pack, GameSettings::currentLevelIndex, "idle"));
}

void Screen_ResultsPortal::setAnimationsForResults() {
    if (!mPortalAnimation) {
        return;
    }
    PortalSettings::createInstance();
    PortalSettings const& settings = *PortalSettings::mInstance;
    std::string const& pack = GameSettings::currentLevelPackName;
    mPortalAnimation->setTappedAnimationOrGroup(
        settings.getAnimation(pack, GameSettings::currentLevelIndex, "resultsTapped"));
    mPortalAnimation->setIdleAnimationOrGroup(
        settings.getAnimation(pack, GameSettings::currentLevelIndex, "resultsIdle"));
}

void Screen_ResultsPortal::startSkeletonTapAnimation() {
    if (mPortalAnimation) {
        mPortalAnimation->playTapAnimation();
    }
}

// Empties the whole timeline, not one track, and sets the payoff state back so that the next
// gameEnded is accepted. The character, if there is one, plays its idle animation once with no
// callback to follow.
void Screen_ResultsPortal::clearFlowTrack() {
    mTimeline.clearActions();
    mPayoffState = -1;
    if (mPortalAnimation) {
        PortalSettings::createInstance();
        mPortalAnimation->playAnimation(PortalSettings::mInstance->getAnimation(GameSettings::currentLevelPackName,
                                                                                GameSettings::currentLevelIndex, "idle"),
                                        Vostrel::APM_ONCE, 0, Vostrel::SharedPtr<Vostrel::Callback>());
    }
}

void Screen_ResultsPortal::unloadLevel(void*) {
    Screen_Game* game = _game();
    // A bonus level's sounds are left running.
    if (game && !game->isBonusLevel()) {
        game->stopWorldSounds();
    }
}

void Screen_ResultsPortal::gotCollectibleAfterLevelComplete(std::string const& id) {
    // The id is kept beyond this call: update uses it to keep the icon visible, and
    // recreateGraphicsContext uses it to set the picture again.
    mCollectibleID = id;
    Widget* icon = mWidgetManager->getWidget(W_COLLECTIBLE_ICON);
    int const index = GameSettings::getCollectibleTextureIndex(id);
    // An unknown id (-1) would name the icon itself: it keeps its texture.
    Widget* holder = index >= 0 ? mWidgetManager->getWidget(W_COLLECTIBLE_PICTURE_0 + index) : nullptr;
    // The picture is borrowed from a widget in the layout that serves as its holder. Index 3 takes
    // the texture of W_COLLECTIBLE_PICTURE_0 + 3, so the holders must follow the order of the
    // texture indices.
    if (icon && holder) {
        icon->setTexture(0, holder->getTexture(0));
    } else if (icon) {
        Vostrel::Logger::printf(kTag, 3, "Screen_ResultsPortal - no picture for collectible [%s]; the icon stays\n",
                                id.c_str());
    }
}

// ---- The replay after a lost level -------------------------------------------------------

void Screen_ResultsPortal::_onProgressToFailedReplayLevel(void*) {
    Vostrel::Logger::printf(kTag, 4, "Screen_ResultsPortal - replaying the lost level\n");
    // Marks the portal as waiting for the new world's positions; update keeps asking for them
    // until the reloaded level can answer.
    mPortal->setResetToWorld();
    hidePortal(nullptr);
    Screen_Game* game = _game();
    if (!game) {
        return;
    }
    game->replayLevel(false);
    // Three steps go onto one track and run in turn: wait for the world, _onProgressToGame, then
    // _onPlayable. The buttons must come last, because the step before them switches pause and
    // reset off.
    _queueWaitForWorldLoad();
    mTimeline.addActionToTrack(TRACK_PROGRESS,
                               new Vostrel::Action_Callback(call(*this, &Screen_ResultsPortal::_onPlayable), nullptr));
}

void Screen_ResultsPortal::_queueWaitForWorldLoad() {
    // The gameplay screen is looked up again at each step: the wait never holds it.
    mTimeline.addActionToTrack(TRACK_PROGRESS, new Action_WaitForWorldLoad([] {
                                   // A missing gameplay screen counts as not loaded, so the wait
                                   // does not end on it.
                                   Screen_Game* live = _game();
                                   return live && live->finishedLoading();
                               }));
    mTimeline.addActionToTrack(TRACK_PROGRESS,
                               new Vostrel::Action_Callback(call(*this, &Screen_ResultsPortal::_onProgressToGame), nullptr));
}

void Screen_ResultsPortal::_onProgressToGame(void*) {
    // From here on the replayed level can report an end of its own; with the old state kept,
    // gameEnded would turn it away.
    mPayoffState = -1;
    if (Screen_Game* game = _game()) {
        game->setIsDrawPause(false);
        game->setEnabledPauseAndReset(false);
        game->setLevelEnded(false);
    }
    mPortal->resetWaterMeter();
}

void Screen_ResultsPortal::_onPlayable(void*) {
    Screen_Game* game = _game();
    if (!game) {
        return;
    }
    // Turns the level's buttons on again after _onProgressToGame; a button that the gameplay
    // layout lacks is skipped.
    for (int id : {int(Screen_Game::W_RESTART), int(Screen_Game::W_PAUSE), int(Screen_Game::W_INSTANT_WIN)}) {
        if (Widget* widget = game->getWidgetManager()->getWidget(id)) {
            widget->setEnabled(true);
        }
    }
}

// ---- What the gameplay screen asks -------------------------------------------------------

void Screen_ResultsPortal::setPortalWorld(World* world) {
    mPortal->setWorld(world);
}

void Screen_ResultsPortal::setPortalScreenPositions(Vector2 const& fraction, float screenRadius, bool toWorld) {
    // Passes on the position as a fraction of the screen together with a world position clamped
    // for the payoff scale. This comes before setPortalToWorld, which would otherwise work with
    // the previous positions.
    mPortal->setPortalScreenPositions(fraction, screenRadius,
                                      FloatingPortal::screenClampWorldPosition(fraction, mPortal->getPayoffScale()));
    if (toWorld) {
        mPortal->setPortalToWorld(false);
    }
}

void Screen_ResultsPortal::setPortalToWorld(bool force) {
    mPortal->setPortalToWorld(force);
}

void Screen_ResultsPortal::resetWaterMeter() {
    mPortal->resetWaterMeter();
}

void Screen_ResultsPortal::addFluidToMeter(bool accepted) {
    mPortal->addFluidToMeter(accepted);
}

void Screen_ResultsPortal::gameEnded(int endState) {
    // One payoff per level: the goal door and the gameplay screen may both report an end.
    // A loss in the step of a win wins over it, as the gameplay screen decides.
    Screen_Game* game = _game();
    // Null when the screen or its world is missing; the game-over test below is then skipped and
    // the win goes through.
    GameState* state = game && game->getWorld() ? game->getWorld()->mGameState : nullptr;
    if (endState == FloatingPortal::GES_SUCCESS && state && state->isGameOver()) {
        return;
    }
    if (mPayoffState >= 0) {
        // The door's win gives way to the gameplay screen's loss (the only sender of one),
        // which comes a frame after the step that filled the door and broke the goal. The
        // screen decides one end per level, so a loss never follows a win it recorded.
        bool const lossOverWin = mPayoffState == FloatingPortal::GES_SUCCESS &&
                                 endState != FloatingPortal::GES_SUCCESS && !(game && game->winRecorded());
        // A second end is dropped unless it is a loss that replaces an unrecorded win. Win then
        // loss continues if the gameplay screen has not recorded the win; win then win, loss then
        // win and loss then loss all stop here.
        if (!lossOverWin) {
            return;
        }
        // Clears the moves and animations queued for the win, so they do not mix with those of the
        // loss. The other tracks keep their actions.
        mTimeline.clearTrack(TRACK_PORTAL_MOVE);
        mTimeline.clearTrack(TRACK_PORTAL_ANIMATION);
    }
    // Stays set until clearFlowTrack or _onProgressToGame puts it back to -1.
    mPayoffState = endState;
    mPortal->gameEnded(endState);
}

void Screen_ResultsPortal::drawPortal(Vostrel::SpriteBatch& batch) {
    mPortal->draw(batch);
}

} // namespace Tumbel
