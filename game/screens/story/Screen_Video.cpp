/*
 * Runs a movie screen from the request to the hand-over. enter() builds the widgets, which also
 * asks the platform for the movie, and then queues a wait on the movie track that ends in
 * progressToNextScreen(). Taps arrive in handleEvent() and drive a second track that shows and
 * hides the skip prompt; both tracks advance in update(). The end of the movie and a skip share
 * one way out, guarded by mProgressed. loadPropertyList() has to run before enter(), because the
 * movie is requested there.
 */
#include "game/screens/story/Screen_Video.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/Action_WaitForMovieToComplete.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/settings/s3eDevice.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Screen_Video";
unsigned int const kFadeTransition = 1;

void broadcast(int id, PropertyList const& properties = PropertyList()) {
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, id, properties));
}

Vostrel::SharedPtr<Vostrel::Texture> texture(char const* name) {
    return Vostrel::TextureManager::getManager()->getTexture(std::string("/Tumbel/Textures/") + name);
}

} // namespace

Screen_Video::Screen_Video()
    : TQScreen(SCREEN_VIDEO), Vostrel::MessageReceiver(Vostrel::MC_Game), mPackIndex(0), mSkipShown(false),
      mProgressed(false) {}

Screen_Video::~Screen_Video() {}

// A key that is absent leaves its member as it was, so on a new screen the pack index stays 0 and
// both names stay empty. An empty mNextLevelName is what later selects the episode select.
void Screen_Video::loadPropertyList(PropertyList const& properties) {
    if (properties.keyExists("MovieURL")) {
        mMovieURL = properties["MovieURL"].asString();
    }
    if (properties.keyExists("NextLevelName")) {
        mNextLevelName = properties["NextLevelName"].asString();
    }
    if (properties.keyExists("PackIndex")) {
        mPackIndex = properties["PackIndex"].asInt();
    }
}

void Screen_Video::enter() {
    PropertyList analytics;
    analytics["location"] = "screen_video";
    GameSettings::sendAnalyticsEvent("page_view", analytics);
    _buildUI();
    // The screen moves on by itself once the movie has ended.
    mTimeline.reserve(kMovieTrack + 1);
    // The actions of a track run one after another, so the callback queued next fires only when
    // this wait has completed.
    mTimeline.addActionToTrack(kMovieTrack, new Action_WaitForMovieToComplete());
    mTimeline.addActionToTrack(
        kMovieTrack,
        new Vostrel::Action_Callback(
            Vostrel::CreateMemberCallbackPtr(*this, &Screen_Video::_progressToNextScreen), nullptr));
}

void Screen_Video::_buildUI() {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vector2 const centre = screen * 0.5f;

    // Covers the whole screen at zero opacity: it is there to catch a tap anywhere, not to be
    // seen.
    auto* canvas = new Vostrel::Widget_Canvas(kCanvasId, centre, screen);
    canvas->setLayer(5);
    canvas->mOpacityFactor = 0.0f;

    auto* backdrop = new Vostrel::Widget_Label(kBackdropId, centre, screen, texture("clear.webp"));
    backdrop->setLayer(1);
    backdrop->mOpacityFactor = 0.0f;

    // Position and size scale with the resolution: on a screen 1000 units high the prompt is
    // placed at 960 and is 100 high.
    auto* prompt = new Vostrel::Widget_Label(
        kSkipPromptId, Vector2(0.5f * screen.x, 0.96f * screen.y), Vector2(0.95f * screen.x, 0.1f * screen.y),
        texture("transparent_black.webp"), Vostrel::TextManager::getString("CINEMATIC_SKIP_PROMPT"), "normal",
        0.05f, 0.05f, 0.2f, 0.2f, Vostrel::Widget_Label::VALIGN_CENTER, Vostrel::Widget_Label::HALIGN_CENTER);
    prompt->mTextColor = Vostrel::Color(255, 255, 255, 255);
    prompt->setLayer(6);
    // Taken from the flag instead of a plain false, so that widgets rebuilt while the prompt is up
    // come back with it visible.
    prompt->setVisible(mSkipShown);

    mWidgetManager->addWidget(canvas, 5);
    mWidgetManager->addWidget(backdrop, 0);
    mWidgetManager->addWidget(prompt, 6);
    // A reload rebuilds the widgets only; without this check it would raise the volume again and
    // send a second play request.
    if (!IsReloading()) {
        playMovie(mMovieURL);
    }
}

std::string Screen_Video::moviePath(std::string const& url, bool musicOn) {
    if (musicOn) {
        return url;
    }
    // The file name is kept unchanged, so a silent copy has to carry exactly the movie's name,
    // extension included.
    return Vostrel::StringHelper::getPath(url) + "/Mute/" + Vostrel::StringHelper::removePath(url);
}

void Screen_Video::playMovie(std::string const& url) {
    // Paired with restoreVideoVolume() in exit().
    raiseVideoVolume();
    PropertyList request;
    request["MovieURL"] = moviePath(url, GameSettings::musicOn);
    request["Rect"] = Vostrel::ScreenCoord::toRectangle(Vostrel::ScreenCoord(0.0f, 0.0f),
                                                        Vostrel::ScreenCoord(1.0f, 0.45f));
    request["Loop"] = 0;
    broadcast(Vostrel::MID_PlayMovie, request);
}

// isTop is ignored: the prompt's timing and the wait for the movie go on in each update, whether
// or not this screen is on top.
void Screen_Video::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
    mTimeline.execute(dt);
}

void Screen_Video::draw(int layer) {
    // The movie shows through behind: the platform plays it under the game's drawing.
    _drawWidgetPass(layer);
}

void Screen_Video::handleFocus(Vostrel::Widget*, Vostrel::FocusEvent) {}

void Screen_Video::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                               Vostrel::Widget*) {
    (void)widgetId;
    // The kind of event is in valInt2. The widget id is not looked at, so a tap record counts
    // whichever widget reports it.
    if (record.valInt2 != Vostrel::Widget_Canvas::EVENT_TAP) {
        return;
    }
    // The flag turns true in _showSkip(), which the timeline runs, so two taps before the next
    // update() do not skip yet: the second just restarts the prompt track.
    if (mSkipShown) {
        progressToNextScreen();
        return;
    }
    mTimeline.reserve(kPromptTrack + 1);
    // Drops what an earlier tap has queued; otherwise a second show, wait and hide would follow
    // the first and the prompt would come up again.
    mTimeline.clearTrack(kPromptTrack);
    mTimeline.addActionToTrack(
        kPromptTrack, new Vostrel::Action_Callback(
                          Vostrel::CreateMemberCallbackPtr(*this, &Screen_Video::_showSkip), nullptr));
    // The two delays add up to 0.3 + 2.0 = 2.3 seconds, the time in which another tap skips the
    // movie.
    mTimeline.addActionToTrack(kPromptTrack, new Vostrel::Action_Delay(kPromptStepSeconds));
    mTimeline.addActionToTrack(kPromptTrack, new Vostrel::Action_Delay(kPromptHoldSeconds));
    mTimeline.addActionToTrack(
        kPromptTrack, new Vostrel::Action_Callback(
                          Vostrel::CreateMemberCallbackPtr(*this, &Screen_Video::_hideSkip), nullptr));
}

void Screen_Video::_showSkip(void*) {
    // Set even when the prompt widget is not found, so that a second tap still skips.
    mSkipShown = true;
    if (Vostrel::Widget* prompt = mWidgetManager->getWidget(kSkipPromptId)) {
        prompt->setVisible(true);
    }
}

void Screen_Video::_hideSkip(void*) {
    mSkipShown = false;
    if (Vostrel::Widget* prompt = mWidgetManager->getWidget(kSkipPromptId)) {
        prompt->setVisible(false);
    }
}

void Screen_Video::_progressToNextScreen(void*) {
    progressToNextScreen();
}

void Screen_Video::progressToNextScreen() {
    // Once: the end of the movie and taps during the fade that follows lead here too.
    if (mProgressed) {
        return;
    }
    // Serves the check and the log only; the destination itself is requested at the end, through
    // ScreenSettings or GameSettings.
    unsigned int const next = mNextLevelName.empty() ? SCREEN_WORLD_SELECT_V2 : SCREEN_GAME;
    if (!ScreenLoader::canBuild(next)) {
        Vostrel::Logger::printf(kTag, 4,
                                "Screen_Video - no screen [%u] to go on to after the movie; staying\n", next);
        return;
    }
    // Set only after the check above, so a refused attempt leaves the screen as it was and a later
    // tap can try again.
    mProgressed = true;
    // After a skip the wait for the movie is still queued; it has no more work to do.
    mTimeline.clearTrack(kMovieTrack);
    _hideSkip(nullptr);
    Vostrel::Logger::printf(kTag, 4, "Screen_Video - the movie [%s] is over; on to [%s]\n", mMovieURL.c_str(),
                            mNextLevelName.empty() ? "the episode select" : mNextLevelName.c_str());
    // Whatever the movie introduced has been shown.
    GameSettings::mAtPreoff = false;
    GameSettings::mLevelAfterPreoff.clear();

    Vostrel::ScreenManager::popAllScreens();
    PropertyList fade;
    fade[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
    Vostrel::ScreenManager::commitScreenChanges(kFadeTransition,
                                                TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, fade);
    if (mNextLevelName.empty()) {
        PropertyList properties;
        // A movie of pack 2 makes the episode select move to index 3.
        properties["DollyToPackIndex"] = mPackIndex + 1;
        ScreenSettings::goChapterSelect(false, properties);
    } else {
        GameSettings::goPlayLevel(mNextLevelName, true, -1, false);
    }
}

void Screen_Video::_stopMovie() {
    // Both the start of a transition and exit() lead here; the check keeps the later call from
    // sending another stop once the movie has ended.
    if (isVideoPlaying()) {
        broadcast(Vostrel::MID_StopMovie);
    }
}

// Ends the movie as a transition begins instead of letting it run on behind the fade until exit().
void Screen_Video::notifyTransitionPhaseChange(unsigned int phase) {
    if (phase == Vostrel::Transition::Phase_Started) {
        _stopMovie();
    }
}

void Screen_Video::exit() {
    _stopMovie();
    restoreVideoVolume(true);
}

} // namespace Tumbel
