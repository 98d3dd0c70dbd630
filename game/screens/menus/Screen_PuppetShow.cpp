/*
 * Drives one puppet show from its properties to the screen that follows it. loadPropertyList runs
 * before the screen is on the stack: it notes where to go afterwards and asks the managers for the
 * soundtrack and the show file, whose answers arrive in _gotSoundtrack and _fileExists. enter
 * builds the layout and starts the show; update then advances it and watches for its end or a
 * failed load. The end of the show and a skip both go through _leave, and mShowEnded keeps the
 * screen from moving on twice.
 */
#include "game/screens/menus/Screen_PuppetShow.h"

#include "Vostrel/animation/CharacterManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::PropertyList;

namespace {

char const* const kTag = "Screen_PuppetShow";

} // namespace

char const* const Screen_PuppetShow::kLayoutPath = "/Tumbel/Data/SN_PuppetShow.xml";
char const* const Screen_PuppetShow::kIntroShow = "/PuppetShows/intro_01.ps";

// A negative mSkipHintTimer means that no skip hint is showing, so the first tap finds it below 0
// and shows the hint.
Screen_PuppetShow::Screen_PuppetShow()
    : TQScreen(SCREEN_PUPPET_SHOW), mSkipHintTimer(-1.0f), mShowEnded(false), mSoundtrackGroup(-1),
      mTitleDuration(0.0f), mPlayLevelAfter(false), mShowMissing(false) {}

Screen_PuppetShow::~Screen_PuppetShow() {}

void Screen_PuppetShow::loadPropertyList(PropertyList const& properties) {
    // Without a file the show takes the missing-file road below.
    std::string const file =
        properties.keyExists("PuppetShowFile") ? properties["PuppetShowFile"].asString() : "";
    // The level is copied into the screen because _leave clears the settings before it starts that
    // level.
    if (GameSettings::mAtPreoff) {
        mPlayLevelAfter = true;
        mLevelAfter = GameSettings::mLevelAfterPreoff;
    }
    if (properties.keyExists("SoundtrackID")) {
        mSoundtrackGroup = properties["SoundtrackID"].asInt();
        Vostrel::SoundManager::getInstancePtr()->newSoundFromGroup(
            mSoundtrackGroup, Vostrel::CreateMemberCallbackPtr(*this, &Screen_PuppetShow::_gotSoundtrack),
            PropertyList());
    }
    if (properties.keyExists("TitleText")) {
        mTitleText = properties["TitleText"].asString();
        mTitleDuration = properties.keyExists("TitleDuration") ? properties["TitleDuration"].asFloat()
                                                               : kDefaultTitleSeconds;
    }
    Vostrel::FileManager::getInstancePtr()->fileExists(
        file, Vostrel::CreateMemberCallbackPtr(*this, &Screen_PuppetShow::_fileExists), properties);
}

void Screen_PuppetShow::_fileExists(void* data) {
    auto* answer = static_cast<Vostrel::FileManager::FileExistsCallbackParameters*>(data);
    if (!answer) {
        return;
    }
    if (!answer->mExists) {
        // The screen is not on the stack yet while its properties are read: it leaves at its
        // first update, or the stack would keep it under the episode select.
        Vostrel::Logger::printf(kTag, 4, "Screen_PuppetShow - no puppet show [%s]; to the episode select\n",
                                answer->mPath.c_str());
        mShowMissing = true;
        return;
    }
    // The show's actors are the only characters while it plays.
    Vostrel::CharacterManager::getInstancePtr()->removeAllSkeletonActors();
    // The show is set up after the removal, which would otherwise also take away actors made for
    // this show.
    mShow.init(answer->mPath);
}

// The instance is kept here so that exit can stop it, and is handed to the show, which plays with
// it. A null answer leaves the show without a soundtrack.
void Screen_PuppetShow::_gotSoundtrack(void* data) {
    auto* loaded = static_cast<Vostrel::SoundManager::SoundEffectInstanceLoadedParameters*>(data);
    if (!loaded) {
        return;
    }
    mSoundtrack = loaded->mInstance;
    mShow.setSoundtrack(mSoundtrack);
}

void Screen_PuppetShow::enter() {
    _buildUI();
    mShow.start();
    Vostrel::SoundManager* sounds = Vostrel::SoundManager::getInstancePtr();
    sounds->stopMusic();
    // With music switched off the volume is left as it is.
    if (GameSettings::musicOn) {
        sounds->setMusicVolume(TumbelConstants::MUSIC_VOL);
    }
}

// Relies on loadPropertyList having set the title text and duration. With a duration of 0 the
// label stays as the layout made it.
void Screen_PuppetShow::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetManager,
                                          Vostrel::SharedPtr<Vostrel::Callback>());
    auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(kTitleLabelId));
    if (title && mTitleDuration > 0.0f) {
        title->setText(mTitleText);
        title->setVisible(true);
    }
}

// The order matters: the sound is stopped, then the screen's pointer is emptied and the empty
// pointer passed to the show, and only then is the sound group freed. If no soundtrack arrived,
// there is nothing to undo.
void Screen_PuppetShow::exit() {
    if (mSoundtrack) {
        mSoundtrack->stop();
        mSoundtrack = Vostrel::SharedPtr<Vostrel::SoundEffectInstance>();
        mShow.setSoundtrack(mSoundtrack);
        Vostrel::SoundManager::getInstancePtr()->freeGroup(mSoundtrackGroup, true);
    }
}

void Screen_PuppetShow::recreateGraphicsContext() {
    TQScreen::recreateGraphicsContext();
    mShow.recreateGraphicsContext();
}

void Screen_PuppetShow::beingStacked() {
    TQScreen::beingStacked();
    mShow.pause();
}

void Screen_PuppetShow::regainedTop() {
    mShow.resume();
}

void Screen_PuppetShow::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
    // The result of the show's update is ignored here and the rest is skipped, so the screen
    // neither leaves nor runs down the hint during a transition. A frame of 0.02 s moves the show
    // on by 0.0002 s.
    if (Vostrel::ScreenManager::isTransitioning()) {
        mShow.update(dt * kTransitionTimeFactor);
        return;
    }
    if ((mShowMissing || mShow.hasLoadFailed()) && !mShowEnded) {
        // A file that is missing, cannot be read or is no show never loads: nothing would
        // ever play.
        Vostrel::Logger::printf(kTag, 4, "Screen_PuppetShow - the puppet show cannot be played; leaving\n");
        // Set before the change of screen, so that a tap during the fade finds _leave already
        // spent.
        mShowEnded = true;
        ScreenSettings::goChapterSelect(false, PropertyList());
        return;
    }
    // The show is updated before mShowEnded is tested, so it keeps running while the screen fades
    // out after a skip.
    if (!mShow.update(dt) && !mShowEnded) {
        _leave();
    }
    _updateTitle();
    if (mSkipHintTimer > 0.0f) {
        mSkipHintTimer -= dt;
        // The hint ran out without a second tap. The timer is normally left just below 0, so the
        // next tap shows the hint again instead of skipping.
        if (mSkipHintTimer <= 0.0f) {
            if (Vostrel::Widget* hint = mWidgetManager->getWidget(kSkipHintId)) {
                hint->setVisible(false);
            }
        }
    }
}

// Fades the title in over its first half second and out over its last, by the show's own time, so
// the title follows the show and not the frame clock. With a duration of 3 s, t = 0.25 gives 0.5,
// t = 1.5 gives 1 and t = 2.75 gives 0.5 again.
void Screen_PuppetShow::_updateTitle() {
    if (!(mTitleDuration > 0.0f)) {
        return;
    }
    auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(kTitleLabelId));
    if (!title) {
        return;
    }
    float const t = mShow.getShowTime();
    if (t >= mTitleDuration) {
        title->setVisible(false);
        return;
    }
    float a = 1.0f;
    if (t < 0.5f) {
        a = std::min(1.0f, std::max(0.0f, 2.0f * t));
    } else if (t > mTitleDuration - 0.5f) {
        a = std::min(1.0f, std::max(0.0f, 2.0f * (mTitleDuration - t)));
    }
    // All four channels carry the fade because draw blends with GL_ONE, which expects colours
    // already multiplied by their alpha.
    title->mTextColor = Vostrel::Color(a, a, a, a);
}

void Screen_PuppetShow::_leave() {
    // Once: the end of the show, a skip and taps during the fade all lead here.
    if (mShowEnded) {
        return;
    }
    mShowEnded = true;
    if (!mPlayLevelAfter) {
        ScreenSettings::goChapterSelect(false, PropertyList());
        return;
    }
    // The intro is over: nothing waits for it any more.
    GameSettings::mAtPreoff = false;
    GameSettings::mLevelAfterPreoff.clear();
    GameSettings::goPlayLevel(mLevelAfter, false, -1, false);
}

void Screen_PuppetShow::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                    Vostrel::Widget* widget) {
    (void)widget;
    if (widgetId == kReplayButtonId) {
        PropertyList properties;
        // Replay starts the intro show whichever show was playing.
        properties["PuppetShowFile"] = kIntroShow;
        ScreenSettings::refreshStack(properties, 0, true);
        return;
    }
    if (widgetId != kCanvasId || record.valInt2 != Vostrel::Widget_Canvas::EVENT_TAP) {
        return;
    }
    if (mSkipHintTimer < 0.0f) {
        mSkipHintTimer = kSkipHintSeconds;
        if (Vostrel::Widget* hint = mWidgetManager->getWidget(kSkipHintId)) {
            hint->setVisible(true);
        }
        return;
    }
    // The hook is optional, so it is tested before the call.
    if (ScreenSettings::hooks().hideSubtitle) {
        ScreenSettings::hooks().hideSubtitle();
    }
    _leave();
}

void Screen_PuppetShow::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goLevelSelect(true);
}

void Screen_PuppetShow::draw(int layer) {
    if (layer == 0) {
        return;
    }
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The show is drawn before the widgets, so the title, the hint and the buttons lie over it.
    mShow.draw();
    _drawWidgetPass(layer);
}

} // namespace Tumbel
