/*
 * Draws a circle that samples the results screen's render texture, and moves it by queueing
 * actions that write straight into the position, radius, zoom and offset members that draw reads.
 * One helper turns a placement's settings into those actions; the transitions differ in their
 * targets, their grouping and the calls they queue around the moves. Actions on one track run in
 * order, while plain calls inside a transition take effect at once, even when earlier moves are
 * still waiting. World and payoff positions have to be set before a transition reads them, and the
 * portal has to outlive its queued actions.
 */
#include "game/screens/FloatingPortal.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/animation/Action_NodeLerpTo.h"
#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/animation/Action_VectorLerpTo.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "game/objects/Action_FadeMusic.h"
#include "game/objects/Action_PlayAnimationOnWidget.h"
#include "game/objects/Action_PlayAnimationOnWidgetAndWaitForCompletion.h"
#include "game/screens/PortalSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/World.h"

#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// Gives null when no screen has that name or the screen is of another type, so callers test the
// result. It is looked up at each use because queued callbacks may run long after they were built.
Screen_Game* liveGame() {
    return dynamic_cast<Screen_Game*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_GAME));
}

PortalSettings const& settings() {
    // A portal made before the main menu ran (tests, a resumed stack) still reads a file.
    PortalSettings::createInstance();
    return *PortalSettings::mInstance;
}

// Binds a member function for use in a queued action. The callback points at the owner, so the
// owner must live until the action has run.
template <class Owner> Vostrel::SharedPtr<Vostrel::Callback> call(Owner& owner, void (Owner::*member)(void*)) {
    return Vostrel::CreateMemberCallbackPtr(owner, member);
}

} // namespace

// Until a placement is made the circle has radius 0 and its centre lies ten screen widths to the
// left, so draw skips it.
FloatingPortal::FloatingPortal(Screen_ResultsPortal* owner)
    : mResetToWorld(true), mScale(0.0f), mUVScale(1.0f), mUVPosition(), mWorldPosition(0.5f, 0.5f),
      mWorldScale(1.0f), mAnimationScale(1.0f), mPixelPosition(0.0f, 0.0f), mScreenPosition(-10.0f, 0.0f),
      mPayoffPosition(0.5f, 0.5f), mResultsScreen(owner), mWaterMeter(this), mWorld(nullptr) {
    mUVPosition = _position("world", "uv_pos");
}

// The pack name is read at the time of the call. Values already handed to queued moves therefore
// come from the pack that was current when the transition was built.
float FloatingPortal::_number(char const* transition, char const* property) const {
    return settings().getTransitionScale(GameSettings::currentLevelPackName, transition, property);
}

Vector2 FloatingPortal::_position(char const* transition, char const* property) const {
    return settings().getTransitionPosition(GameSettings::currentLevelPackName, transition, property);
}

std::string FloatingPortal::_animation(char const* id) const {
    return settings().getAnimation(GameSettings::currentLevelPackName, GameSettings::currentLevelIndex, id);
}

// Without a world this is false, so the settings' zoom is used undivided.
bool FloatingPortal::_xlSpace() const {
    return mWorld && mWorld->mSpaceEnvironment;
}

void FloatingPortal::update(float dt) {
    mWaterMeter.update(dt);
}

void FloatingPortal::draw(Vostrel::SpriteBatch& batch) {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // The pixel centre is refreshed only here, so getPosition answers with the centre of the last
    // draw, not with a position changed since then.
    mPixelPosition = Vector2(mScreenPosition.x * screen.x, mScreenPosition.y * screen.y);
    float const r = _pixelRadius();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> page = mResultsScreen->getRenderTexture();
    // A zoom that is not a positive finite number would sample nowhere: no circle then.
    if (page && std::isfinite(mUVScale) && mUVScale > 0.0f && r > 0.0f && screen.x > 0.0f && screen.y > 0.0f) {
        Vostrel::Rect const rect = page->getTextureRect();
        Vector2 const at = rect.mPosition;
        Vector2 const size = rect.mSize;
        // This rectangle carries a centre and two radii, not a corner and a size. An offset of (0,
        // 0) samples round the middle of the page, and a larger zoom samples a smaller part of it.
        // With r = 100 on a screen 1000 wide, a page width of 0.8 and zoom 2, the horizontal
        // radius is 0.8 x 100 / 2000 = 0.04.
        Vostrel::Rect const uv(at.x + size.x * (mUVPosition.x + 0.5f), at.y + size.y * (mUVPosition.y + 0.5f),
                               size.x * r / (mUVScale * screen.x), size.y * r / (mUVScale * screen.y));
        Vostrel::SharedPtr<Vostrel::Texture> texture = page;
        batch.drawCircle(texture, mPixelPosition, r, uv, Vostrel::Color::White, 16);
    }
    mWaterMeter.draw(batch);
    batch.flush();
}

float FloatingPortal::_pixelRadius() const {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vector2 const design = Vostrel::ScreenCoord::getDesignResolution();
    // The scale is a fraction of the design width, stretched by the height ratio so that the
    // circle follows the screen's height. Scale 0.25 with a 768 x 1024 design on a screen 2048
    // high gives 0.25 x 768 x 2 = 384 pixels. A design height of 0 gives radius 0, which draw
    // treats as no circle.
    return design.y > 0.0f ? mScale * design.x * screen.y / design.y : 0.0f;
}

// The portal and its meter must refer to the same world, so both are set together. The portal
// tests its own pointer before each use, and null stands for no world there.
void FloatingPortal::setWorld(World* world) {
    mWorld = world;
    mWaterMeter.setWorld(world);
}

void FloatingPortal::addFluidToMeter(bool right) {
    mWaterMeter.addDrop(right);
}

void FloatingPortal::resetWaterMeter() {
    mWaterMeter.reset();
}

// Only stores the placements; the circle stays where it is until setPortalToWorld or a transition
// reads them.
void FloatingPortal::setPortalScreenPositions(Vector2 const& worldPosition, float worldScale,
                                              Vector2 const& payoffPosition) {
    mWorldPosition = worldPosition;
    mWorldScale = worldScale;
    mPayoffPosition = payoffPosition;
}

float FloatingPortal::getPayoffScale() const {
    return _number("payoff", "screen_scale");
}

// With a margin of 0.1, a coordinate of 0.03 becomes 0.1, 0.97 becomes 0.9 and 0.5 stays as it is.
Vector2 FloatingPortal::screenClampWorldPosition(Vector2 const& position, float margin) {
    auto clamp = [margin](float v) {
        if (v <= margin) {
            return margin;
        }
        if (v >= 1.0f - margin) {
            return 1.0f - margin;
        }
        return v;
    };
    return Vector2(clamp(position.x), clamp(position.y));
}

// Places the portal at once, without the timeline. The flag is cleared by a forced call too, so a
// later unforced call does nothing until setResetToWorld is called again.
void FloatingPortal::setPortalToWorld(bool force) {
    if (!mResetToWorld && !force) {
        return;
    }
    mResetToWorld = false;
    mScreenPosition = mWorldPosition;
    mScale = mWorldScale;
    mUVPosition = _position("world", "uv_pos");
    mUVScale = _number("world", "uv_scale");
    mAnimationScale = _number("world", "widget_scale");
    if (Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation()) {
        Vostrel::SkeletonActor& actor = character->getActor();
        // The old props go first, so those of an earlier level do not stay beside the new ones. A
        // level without an entry in the settings ends up with no props from here.
        actor.clearSceneProps();
        if (PortalSettings::PropMap const* props =
                settings().getInitialSceneProps(GameSettings::currentLevelPackName, GameSettings::currentLevelIndex)) {
            for (auto const& prop : *props) {
                actor.makePropSceneProp(prop.first, prop.second.scenes, prop.second.animation, true);
            }
        }
        character->setLocalPosition2D(Vostrel::ScreenCoord::getScreenResolution() * _position("world", "widget_pos"));
    }
    // A third of the zoom shows three times as much of the page in each direction. The division
    // applies to the value just read from the settings, so repeated calls do not shrink it
    // further. transitionPortalToWorld divides in the same way, and the two must agree for the
    // portal to rest at the same zoom by either route.
    if (_xlSpace()) {
        mUVScale /= 3.0f;
    }
    mResultsScreen->_onDisableWidgetMgr(nullptr);
    mResultsScreen->setPortalPositionForGame(mScreenPosition);
    mResultsScreen->showPortal(nullptr);
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vostrel::Logger::printf("KPTumbel", 2, "FloatingPortal - in the world at (%.1f, %.1f) px, radius %.1f px\n",
                            mScreenPosition.x * screen.x, mScreenPosition.y * screen.y, _pixelRadius());
}

// Each letter of the order string appends one action, so the string picks both which moves are
// made and the order they are added in; a letter without a case is skipped. Centre, radius, zoom
// and widget position are passed in because callers may adjust them, as with the divided world
// zoom, while the texture offset and widget scale targets come straight from the settings. The
// actions write through pointers to members, so draw sees each step without further calls.
void FloatingPortal::_addMoves(Vostrel::ActionList& list, char const* transition, Vector2 const& centre, float radius,
                               float zoom, Vector2 const& widgetPosition, char const* order) {
    Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation();
    for (char const* move = order; *move; ++move) {
        switch (*move) {
        case 'c':
            list.addAction(new Vostrel::Action_VectorSlerpTo(&mScreenPosition, centre, _number(transition, "to_pos")));
            break;
        case 'r':
            list.addAction(new Vostrel::Action_FloatSlerpTo(&mScale, radius, _number(transition, "to_scale")));
            break;
        case 'o':
            list.addAction(new Vostrel::Action_VectorSlerpTo(&mUVPosition, _position(transition, "uv_pos"),
                                                             _number(transition, "to_uv_pos")));
            break;
        case 'z':
            list.addAction(new Vostrel::Action_FloatSlerpTo(&mUVScale, zoom, _number(transition, "to_uv_scale")));
            break;
        case 'p':
            // Without a character there is no node to move, and the other moves still go in.
            if (character) {
                list.addAction(
                    new Vostrel::Action_NodeLerpTo(character, widgetPosition, _number(transition, "to_widget_pos")));
            }
            break;
        case 's':
            list.addAction(new Vostrel::Action_FloatSlerpTo(&mAnimationScale, _number(transition, "widget_scale"),
                                                            _number(transition, "to_widget_scale")));
            break;
        default:
            break;
        }
    }
}

// Has to be called before the action it should hold back, since the delay only postpones what is
// added to the same track after it.
void FloatingPortal::_queueDelay(char const* transition, int track) {
    float const delay = _number(transition, "to_delay");
    if (delay > 0.0f) {
        mResultsScreen->getTimeline().addActionToTrack(track, new Vostrel::Action_Delay(delay));
    }
}

// Queues a one second hold, the optional delay, the moves and then the playable callback.
// Disabling the widget manager is not queued: it happens during this call, even when an intro is
// still ahead on the track.
void FloatingPortal::transitionPortalToWorld() {
    Vostrel::ActionTimeline& timeline = mResultsScreen->getTimeline();
    timeline.addActionToTrack(TRACK_MOVE, new Vostrel::Action_Delay(1.0f));
    mResultsScreen->_onDisableWidgetMgr(nullptr);
    auto* group = new Vostrel::ActionConcurrent();
    if (Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation()) {
        group->addAction(new Action_PlayAnimationOnWidget(*character, _animation("idle"), Vostrel::APM_ONCE, 0, false));
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // Uses the same divisor as setPortalToWorld, so a settings zoom of 1.5 ends at 0.5 in the
    // large space environment.
    float const zoom = _number("world", "uv_scale") / (_xlSpace() ? 3.0f : 1.0f);
    _addMoves(*group, "world", mWorldPosition, mWorldScale, zoom, screen * _position("world", "widget_pos"), "crozps");
    _queueDelay("world", TRACK_MOVE);
    timeline.addActionToTrack(TRACK_MOVE, group);
    // Queued behind the group, so the results screen is told that play can begin only once every
    // move has ended.
    timeline.addActionToTrack(TRACK_MOVE,
                              new Vostrel::Action_Callback(call(*mResultsScreen, &Screen_ResultsPortal::_onPlayable),
                                                           nullptr));
    // The button gets the final world position right away, not the moving screen position.
    if (Screen_Game* game = liveGame()) {
        game->setPortalButtonPosition(mWorldPosition);
    }
}

void FloatingPortal::transitionPortalToIntro(void* propertyList) {
    // A null parameter counts as an empty list, which selects the ordinary intro.
    Vostrel::PropertyList const list =
        propertyList ? *static_cast<Vostrel::PropertyList*>(propertyList) : Vostrel::PropertyList();
    mWaterMeter.reset();
    mResultsScreen->setAnimationsForPortal();
    std::string animation = _animation("intro");
    // Only the presence of the key matters, not its value. A replay animation equal to the
    // settings' missing-animation name is passed over, so the ordinary intro stays in use.
    if (list.keyExists("Replay")) {
        std::string const replay = _animation("replayIntro");
        if (replay != settings().getDefaultMissingAnimation()) {
            animation = replay;
        }
    }
    auto* group = new Vostrel::ActionConcurrent();
    if (GameSettings::musicOn) {
        group->addAction(new Action_FadeMusic(1.0f, 1.0f, false));
    }
    if (Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation()) {
        group->addAction(new Action_PlayAnimationOnWidget(*character, animation, Vostrel::APM_ONCE, 0, false));
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    _addMoves(*group, "intro", _position("intro", "screen_pos"), _number("intro", "screen_scale"),
              _number("intro", "uv_scale"), screen * _position("intro", "widget_pos"), "pcrsoz");
    _queueDelay("intro", TRACK_MOVE);
    mResultsScreen->getTimeline().addActionToTrack(TRACK_MOVE, group);
    // Uses the same track, so the full order is intro delay, intro moves, one second hold, world
    // delay, world moves, playable callback.
    transitionPortalToWorld();
}

void FloatingPortal::gameEnded(int state) {
    // Checked before the cast because the state later indexes a table of three names. A value such
    // as 7 counts as running out of liquid, while 2 passes through.
    if (state < GES_SUCCESS || state > GES_FAILED_WRONG_LIQUID) {
        state = GES_FAILED_NO_LIQUID;
    }
    transitionPortalToPayoff(GameEndState(state));
}

void FloatingPortal::transitionPortalToPayoff(GameEndState state) {
    bool const success = state == GES_SUCCESS;
    if (mWorld) {
        mWorld->stopSounds();
    }
    // Only a win switches to the results animations; after a failure the portal's own set stays in
    // place for the idle that follows.
    if (success) {
        mResultsScreen->setAnimationsForResults();
    }
    int const group = GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP ? 702 : 701;
    Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);

    Vostrel::ActionTimeline& timeline = mResultsScreen->getTimeline();
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    auto* moves = new Vostrel::ActionConcurrent();
    _addMoves(*moves, "payoff", mPayoffPosition, _number("payoff", "screen_scale"), _number("payoff", "uv_scale"),
              screen * _position("payoff", "widget_pos"), "crozps");
    // Runs beside the moves and so sets a least length for the group: moves of 0.5 seconds with a
    // wait of 2 hold back the next action on the track for 2 seconds.
    moves->addAction(new Vostrel::Action_Delay(_number("payoff", "minimum_to_wait")));

    auto* ending = new Vostrel::ActionSequence();
    if (Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation()) {
        // Indexed by the end state, so the order must match GameEndState: 0 success, 1 no liquid,
        // 2 wrong liquid.
        char const* const names[] = {"success", "failNoLiquid", "failWrongLiquid"};
        ending->addAction(new Action_PlayAnimationOnWidgetAndWaitForCompletion(*character, _animation(names[state]),
                                                                              Vostrel::APM_ONCE, 0));
        // A failure returns to idle. A win needs no idle here, because the full screen transition
        // queues the results animation next on this track.
        if (!success) {
            ending->addAction(
                new Action_PlayAnimationOnWidget(*character, _animation("idle"), Vostrel::APM_ONCE, 0, false));
        }
    }
    // Only the animation track is held back; the moves start without this delay.
    _queueDelay("payoff", TRACK_ANIMATION);
    // The shared pointer keeps the group alive while the raw pointer is still needed for the music
    // fade added further down.
    Vostrel::SharedPtr<Vostrel::IAction> movesAction = Vostrel::CreateActionPtr(moves);
    timeline.addActionToTrack(TRACK_MOVE, movesAction);
    timeline.addActionToTrack(TRACK_ANIMATION, ending);
    // The callback follows the moves on their track, so its one second starts after they and the
    // minimum wait are over. The return keeps a failed level from growing to the full screen.
    if (!success) {
        timeline.addActionToTrack(
            TRACK_MOVE,
            new Vostrel::Action_TimedCallback(
                1.0f, call(*mResultsScreen, &Screen_ResultsPortal::_onProgressToFailedReplayLevel), nullptr));
        return;
    }
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    int const music = sound->getCurrentMusicGroup();
    // The fade joins the payoff group that is already queued, so it runs along with the moves and
    // not after them.
    if ((music == 4 || music == 5) && sound->isMusicPlaying()) {
        moves->addAction(new Action_FadeMusic(0.0f, 2.0f, false));
    }
    transitionPortalToFullscreen();
}

// Queues the growth on the move track and the results animation on the animation track. Pause and
// reset are disabled and the collectible widgets hidden during the call itself, so after a win
// this happens before the payoff has played.
void FloatingPortal::transitionPortalToFullscreen() {
    if (Screen_Game* game = liveGame()) {
        game->setEnabledPauseAndReset(false);
    }
    mResultsScreen->setWidgetVisible(Screen_ResultsPortal::W_COLLECTIBLE_ICON, false);
    mResultsScreen->setWidgetVisible(Screen_ResultsPortal::W_COLLECTION, false);

    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // The ratio is 1 when the screen has the design's shape; any other shape changes the widget's
    // target position.
    float const pull = Vostrel::ScreenCoord::getDesignAspectRatio() / Vostrel::ScreenCoord::getScreenAspectRatio();
    Vector2 const widget = Vostrel::WidgetHelper::pullTowardsCenter(screen * _position("fullscreen", "widget_pos"), pull);
    Vector2 const centre = _position("fullscreen", "screen_pos");
    float const radius = _number("fullscreen", "screen_scale");
    float const zoom = _number("fullscreen", "uv_scale");

    // The widget's own position and scale run alongside the whole sequence below, not as one of
    // its stages.
    auto* m = new Vostrel::ActionConcurrent();
    _addMoves(*m, "fullscreen", centre, radius, zoom, widget, "ps");
    auto* p = new Vostrel::ActionConcurrent();
    p->addAction(new Vostrel::Action_Callback(call(*mResultsScreen, &Screen_ResultsPortal::disableRewindButton),
                                              nullptr));
    // Centre and offset come before radius and zoom, so the circle reaches its place before it
    // starts to grow. If those two moves take 0.5 and 0.3 seconds, growth starts after 0.5.
    _addMoves(*p, "fullscreen", centre, radius, zoom, widget, "co");
    auto* z = new Vostrel::ActionConcurrent();
    _addMoves(*z, "fullscreen", centre, radius, zoom, widget, "rz");
    auto* u = new Vostrel::ActionSequence();
    // Timed from the end of the growth, as the stages run one after another; a growth time of 1
    // second gives 0.6. It must stay ahead of unloadLevel, so that the score is passed on while
    // the level is still loaded.
    u->addAction(new Vostrel::Action_TimedCallback(0.6f * _number("fullscreen", "to_scale"),
                                                   call(*this, &FloatingPortal::_onSendScoreSnapshotToResultsScreen),
                                                   nullptr));
    u->addAction(new Vostrel::Action_Callback(call(*mResultsScreen, &Screen_ResultsPortal::unloadLevel), nullptr));
    auto* q = new Vostrel::ActionSequence();
    q->addAction(p);
    q->addAction(z);
    q->addAction(u);
    // Comes last, so widgets respond again only after the growth is over and the level is
    // unloaded.
    q->addAction(new Vostrel::Action_Callback(call(*mResultsScreen, &Screen_ResultsPortal::_onEnableWidgetMgr),
                                              nullptr));
    auto* mq = new Vostrel::ActionConcurrent();
    mq->addAction(m);
    mq->addAction(q);

    // The gag is waited for, so the end report, the rewind button, the music and the score page
    // all come after it. Without a character there is no gag and these follow the start report
    // directly.
    auto* r = new Vostrel::ActionSequence();
    r->addAction(new Vostrel::Action_Callback(
        call(*mResultsScreen, &Screen_ResultsPortal::_onSendGagStartAnalytics), nullptr));
    if (Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation()) {
        r->addAction(new Action_PlayAnimationOnWidgetAndWaitForCompletion(*character, _animation("resultsGag"),
                                                                         Vostrel::APM_ONCE, 0));
    }
    r->addAction(new Vostrel::Action_Callback(
        call(*mResultsScreen, &Screen_ResultsPortal::_onSendGagEndAnalytics), nullptr));
    r->addAction(new Vostrel::Action_Callback(call(*mResultsScreen, &Screen_ResultsPortal::enableRewindButton),
                                              nullptr));
    r->addAction(new Vostrel::Action_Callback(
        call(*mResultsScreen, &Screen_ResultsPortal::_playLevelResultsMusic), nullptr));
    r->addAction(
        new Vostrel::Action_Callback(call(*mResultsScreen, &Screen_ResultsPortal::_showScoreUI), nullptr));
    if (Vostrel::Widget_Animation* character = mResultsScreen->getPortalAnimation()) {
        r->addAction(
            new Action_PlayAnimationOnWidget(*character, _animation("resultsIdle"), Vostrel::APM_ONCE, 0, false));
    }

    // The two tracks do not wait for each other, so each needs its own delay: growth follows the
    // payoff moves, and the gag follows the payoff animation.
    _queueDelay("fullscreen", TRACK_MOVE);
    _queueDelay("fullscreen", TRACK_ANIMATION);
    Vostrel::ActionTimeline& timeline = mResultsScreen->getTimeline();
    timeline.addActionToTrack(TRACK_MOVE, mq);
    timeline.addActionToTrack(TRACK_ANIMATION, r);
}

// Runs from the queued sequence, by which time the game screen may be gone; then only the log line
// is written.
void FloatingPortal::_onSendScoreSnapshotToResultsScreen(void*) {
    Vostrel::Logger::printf("KPTumbel", 4, "FloatingPortal - score snapshot of level [%s]\n",
                            GameSettings::currentLevelName.c_str());
    if (Screen_Game* game = liveGame()) {
        game->updateLevelResultsScreen();
    }
}

} // namespace Tumbel
