/*
 * Runs the main menu, including the start-up loading that shows on the same layout. On a first
 * load, enter queues the load steps and update works through them, one call per frame, until the
 * last one starts the menu and its slide; on other visits enter builds the menu at once. Slides
 * move widgets relative to positions recorded after the layout loads, so recording must come
 * before any offset. The Christmas title is a copy of the normal title that fades in over it and
 * then replaces it. Audio switches are read from the database on menu entry.
 */
#include "game/screens/legacy/Screen_MainMenu.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/MenuActions.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/settings/TumbelGame.h"

#include <algorithm>
#include <cstdint>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::Color;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::SqlValues;
using Vostrel::TextManager;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPX";
char const* const kLayout = "/Tumbel/Data/SN_MainMenu.xml";
char const* const kUIAtlas = "/Tumbel/Textures/ui_atlas.imagelist";
char const* const kChristmasTitle = "KPY_LoadingMain4.webp";
int const kMenuSoundGroup = 351;
// The last id, inclusive, whose position is recorded; a widget with a higher id does not take part
// in the slide.
int const kLastRecordedId = 401;
// Multiplies the resting y of the settings and social buttons to get their starting y: 1000
// becomes 1150.
float const kSettingsDrop = 1.15f;
// A share of the title's width. It is negative, so the slide starts to the left: a title 1000 wide
// starts at -235.5.
float const kSlideStartFactor = -0.2355f;


// A settings switch: true, false, or absent (-1).
int readSwitch(char const* key) {
    // The key is bound as a value rather than joined into the query text. Callers need -1 kept
    // apart from 0, because a missing switch leaves the current volume alone.
    DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), "", SqlValues{key});
    if (!it.next()) {
        return -1;
    }
    return it.getBoolAtIndex(0) ? 1 : 0;
}

} // namespace

float const Screen_MainMenu::SLIDE_DURATION = 0.5f;
float const Screen_MainMenu::WIDGET_SLIDE_DURATION = 0.5f;
// Shared by all instances. loadPropertyList raises it for a first load and _runLoadStep lowers it
// after the first step's build; in between, _finishedLoadingWidgets prepares the loading view
// instead of the menu.
bool Screen_MainMenu::mFirstLoadWidgets = false;

// A slide duration of zero means that no slide is running, so both slides start out idle.
Screen_MainMenu::Screen_MainMenu()
    : TQScreen(SCREEN_MAIN_MENU), Vostrel::MessageReceiver(Vostrel::MC_Game), mIsFirstLoad(false),
      mLoadingDone(false), mCurrentLoadStep(0), mLoadProgress(0), mLoadProgressTotal(0), mStartupRequestsSent(false),
      mSlideStartX(0.0f), mSlideEndX(0.0f), mSlideTime(0.0f), mSlideDuration(0.0f), mSlideFinished(false),
      mSettingsSlideTime(0.0f), mSettingsSlideDuration(0.0f), mSettingsSlideStarted(false), mBottomBannerHeight(0),
      mStorePending(false), mResumeMenuSound(false), mMenuBuilt(false) {}

Screen_MainMenu::~Screen_MainMenu() {
    _stopMenuSound();
}

// ---- life cycle ---------------------------------------------------------------------------

void Screen_MainMenu::loadPropertyList(PropertyList const& properties) {
    // The early return matters: falling through would set mLoadingDone and the load steps would
    // not run.
    if (properties.keyExists("FirstLoad")) {
        mIsFirstLoad = true;
        mFirstLoadWidgets = true;
        mLoadingDone = false;
        mLoadProgress = 0;
        mCurrentAtlas = 0;
        mLoadProgressTotal = mAtlasesToLoadCount + int(mLoadSteps.size());
        return;
    }
    // Reloads the interface atlas, the atlases of the start-up list and the fluid textures, with
    // empty callbacks, so nothing here waits for the results.
    if (properties.keyExists("ReloadAtlases")) {
        Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
        textures->reloadTextureAtlas(kUIAtlas, Vostrel::SharedPtr<Vostrel::Callback>());
        for (int i = 0; i < mAtlasesToLoadCount; ++i) {
            textures->reloadTextureAtlas(mAtlasesToLoad[i].first, Vostrel::SharedPtr<Vostrel::Callback>());
        }
        GameSettings::reloadFluidTextures();
    }
    // Without FirstLoad there are no steps to run, and update goes straight to _updateLoaded.
    mLoadingDone = true;
}

void Screen_MainMenu::enter() {
    Vostrel::TextureManager::getManager()->loadTextureAtlas(kUIAtlas, Vostrel::SharedPtr<Vostrel::Callback>());
    if (mIsFirstLoad) {
        mCurrentLoadStep = 0;
        mLoadingAlpha = 255;
        // Only queued here; update runs them later. The order is part of the contract, because
        // _runLoadStep ties extra work to positions 0 and 1: the layout is built after the
        // database update, and the Christmas check goes with the atlases.
        for (Vostrel::Callback::FunctionPtr step :
             {&_updateDatabase, &_loadAtlases, &_loadAchievementsFromDB, &_loadAchievements, &_loadFonts,
              &_loadFluidTextures, &_loadSounds, &_loadOutro}) {
            mLoadSteps.push_back(Vostrel::CreateCallbackPtr(step));
        }
        // Taken before any queued step has run, so it holds the language that was current on
        // entry.
        GameSettings::systemLanguage = TextManager::mCurrentLanguage;
    } else {
        _buildUI();
        // _finishedLoadingWidgets works out mSlideEndX and records the base positions, so this has
        // to follow _buildUI. The widgets go directly to where the first load's slide would end.
        _offsetWidgets(Vector2(mSlideEndX, 0.0f));
        _goEnter();
    }
    Vostrel::SoundManager::getInstancePtr()->stopMusic();
}

void Screen_MainMenu::_buildUI() {
    // The loading view is the layout's one set: the menu-mode completion runs once over it
    // rather than loading a second set of the same ids.
    bool const haveLayout = mWidgetManager->getWidget(W_TITLE) != nullptr;
    if (haveLayout && !mFirstLoadWidgets) {
        if (!mMenuBuilt) {
            // No loading takes place here, so the completion is handed a success code of its own.
            int32_t ok = Vostrel::WidgetHelper::kLoadOK;
            _finishedLoadingWidgets(&ok);
        }
        return;
    }
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_finishedLoadingWidgets));
}

void Screen_MainMenu::_recordWidgetPositions() {
    // The map is keyed by widget pointers, so old entries are dropped first; a pointer to a
    // replaced widget must not survive into _offsetWidgets. Ids without a widget are skipped.
    mWidgetBasePositions.clear();
    for (int id = 0; id <= kLastRecordedId; ++id) {
        if (Widget* widget = mWidgetManager->getWidget(id)) {
            mWidgetBasePositions[widget] = widget->getWorldPosition2D();
        }
    }
}

void Screen_MainMenu::_finishedLoadingWidgets(void* result) {
    int32_t const code = result ? *static_cast<int32_t*>(result) : 0;
    if (code == Vostrel::WidgetHelper::kLoadOK) {
        Widget* title = mWidgetManager->getWidget(W_TITLE);
        float const titleWidth = title ? title->getSize().x : 0.0f;
        if (mFirstLoadWidgets) {
            Widget* settings = mWidgetManager->getWidget(W_SETTINGS);
            Widget* facebook = mWidgetManager->getWidget(W_FACEBOOK);
            // Both buttons must exist for the drop. With settings at y = 1000 the later slide runs
            // from 1150 to 1000, and the buttons are placed at their dropped height now.
            if (mIsFirstLoad && settings && facebook) {
                Vector2 const s = settings->getLocalPosition2D();
                mSettingsButtonsTo = Vector2(0.0f, s.y);
                mSettingsButtonsFrom = Vector2(0.0f, kSettingsDrop * s.y);
                settings->setLocalPosition2D(Vector2(s.x, kSettingsDrop * s.y));
                Vector2 const f = facebook->getLocalPosition2D();
                facebook->setLocalPosition2D(Vector2(f.x, kSettingsDrop * f.y));
            }
            // Recorded after the drop, so the main slide holds the two buttons at their lowered
            // height until their own slide brings them up.
            _recordWidgetPositions();
            mSlideStartX = kSlideStartFactor * titleWidth;
        } else {
            mMenuBuilt = true;
            PropertyList verbose;
            verbose["verbose"] = 1;
            _broadcast(Vostrel::MID_RequestVersion, verbose);
            Widget* logo = mWidgetManager->getWidget(W_LOGO);
            std::string const iso = TextManager::getISOCodeForCurrentLanguage();
            // Language 0 keeps the logo from the layout. For another language a file named after
            // its ISO code is looked up, for example ui_logo_fr.png for "fr", and the texture
            // changes only if _fileExistsCallback hears that it exists.
            if (logo && logo->getTexture(0) && iso != TextManager::getISOCodeForLanguage(Vostrel::Language(0))) {
                PropertyList userData;
                // This key marks the question as one about the logo; _fileExistsCallback ignores
                // answers that lack it.
                userData["loc_texture"] = 1;
                Vostrel::FileManager::getInstancePtr()->fileExists(
                    "/Tumbel/Textures/ui_logo_" + iso + ".png",
                    Vostrel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_fileExistsCallback), userData);
            }
            for (int id : {int(W_ANIMATION_VIEWER), int(W_ACHIEVEMENTS_TEST)}) {
                if (Widget* hidden = mWidgetManager->getWidget(id)) {
                    hidden->setVisible(false);
                }
            }
            // A first load keeps the positions recorded for the loading view. The widgets may
            // already stand at a slide offset, and recording them again would build that offset
            // into the base.
            if (!mIsFirstLoad) {
                _recordWidgetPositions();
            }
            mSlideStartX = kSlideStartFactor * titleWidth;
            Widget* anchor = mWidgetManager->getWidget(W_ANCHOR);
            if (title && anchor) {
                // The end offset is the distance from the anchor to the title: a title at x = 600
                // and an anchor at 400 give 200. If either is missing, the earlier value stays.
                mSlideEndX = title->getLocalPosition2D().x - anchor->getLocalPosition2D().x;
            }
            if (Widget* facebook = mWidgetManager->getWidget(W_FACEBOOK)) {
                // Layer 20 falls into the last pass of draw, which starts at layer 10.
                facebook->setLayer(20);
            }
        }
    } else {
        Logger::printf(kTag, 4, "Screen_MainMenu - the layout %s did not load (%d)\n", kLayout, int(code));
    }
    // Places the widgets at the start of the slide, so that they do not jump when _scrollWidgets
    // begins there. If the layout failed and no positions were recorded, the loop has nothing to
    // move.
    if (mIsFirstLoad) {
        _offsetWidgets(Vector2(mSlideStartX, 0.0f));
    }
}

void Screen_MainMenu::_fileExistsCallback(void* parameters) {
    auto* answer = static_cast<Vostrel::FileManager::FileExistsCallbackParameters*>(parameters);
    // The tests run from the outside in: the answer, the file's existence, the user data and then
    // the key. Any miss leaves the logo as it is.
    if (!answer || !answer->mExists || !answer->mUserData || !answer->mUserData->keyExists("loc_texture")) {
        return;
    }
    if (Widget* logo = mWidgetManager->getWidget(W_LOGO)) {
        logo->setTexture(0, Vostrel::TextureManager::getManager()->getTexture(answer->mPath));
    }
}

void Screen_MainMenu::update(float dt, bool isTop) {
    // Under another screen everything pauses, including the load steps and both slides.
    if (!isTop) {
        return;
    }
    _liftAboveBanner();
    // A one-time request: the flag is cleared even when there is no sound or it has not stopped,
    // so it cannot restart the sound at some later moment.
    if (mResumeMenuSound) {
        mResumeMenuSound = false;
        if (mMenuSound && mMenuSound->getState() == Vostrel::SoundEffectInstance::ES_Stopped) {
            mMenuSound->play(1.0f);
        }
    }
    // Loading and the loaded menu exclude each other within a frame. The slides come last, so a
    // slide started by the final load step already advances in that same frame.
    if (mLoadingDone) {
        _updateLoaded(dt);
    } else if (mCurrentLoadStep >= 0 && mCurrentLoadStep < int(mLoadSteps.size())) {
        _runLoadStep();
    }
    _updateSlides(dt);
}

// Banner: only a tablet platform has one; the settings and social buttons sit above it.
void Screen_MainMenu::_liftAboveBanner() {
    if (Vostrel::PlatformManager::getInstancePtr()->mPlatformCode == Vostrel::PlatformManager::kTabletFlag) {
        _broadcast(Vostrel::MID_RequestBannerHeight);
        // A height of zero means that no banner height is known, and the buttons stay where they
        // are.
        if (mBottomBannerHeight != 0) {
            // Negative because y grows downwards: a banner 90 high lifts the buttons by 140, which
            // leaves a gap of 50.
            float const lift = -float(mBottomBannerHeight + 50);
            if (Widget* settings = mWidgetManager->getWidget(W_SETTINGS)) {
                settings->setLocalPosition2D(Vostrel::ScreenCoord(0.07f, 1.0f, 0.0f, lift).toScreen());
            }
            if (Widget* facebook = mWidgetManager->getWidget(W_FACEBOOK)) {
                facebook->setLocalPosition2D(Vostrel::ScreenCoord(0.18f, 1.0f, 0.0f, lift).toScreen());
            }
        }
    }
}

// Once loaded: the start-up requests (once), the widgets and the Christmas title.
void Screen_MainMenu::_updateLoaded(float dt) {
    // Sent from the first loaded frame rather than from enter, so on a first load they wait until
    // all steps are done.
    if (!mStartupRequestsSent) {
        if (TumbelGame* game = TumbelGame::getInstance()) {
            game->authenticatePlayerWithPlatform();
        }
        _broadcast(Vostrel::MID_CheckForContentUpdate);
        mStartupRequestsSent = true;
    }
    mWidgetManager->update(dt);
    if (GameSettings::mChristmasTheme) {
        Widget* christmasTitle = mWidgetManager->getWidget(W_CHRISTMAS_TITLE);
        Widget* title = mWidgetManager->getWidget(W_TITLE);
        if (christmasTitle) {
            if (title) {
                // The normal title keeps sliding even when hidden, and the Christmas title copies
                // its position each frame. The slides are updated after this, so it takes the
                // title's position from before this frame's slide.
                christmasTitle->setLocalPosition2D(title->getLocalPosition2D());
            }
            _applyChristmasButton();
        } else {
            // Reached when no Christmas title exists yet, for instance on a visit without load
            // steps. It is created once, and later frames take the branch above.
            _makeChristmasTitle();
            for (int id : {int(W_TITLE), int(W_TITLE_SECOND)}) {
                if (Widget* hidden = mWidgetManager->getWidget(id)) {
                    hidden->setVisible(false);
                }
            }
        }
    }
}

// One start-up step per frame, the progress bar and, at the last, the menu's entry.
void Screen_MainMenu::_runLoadStep() {
    // The step receives the progress so far, returns the new progress and reports when it is done.
    // A step that is not done is invoked again next frame, so long work can spread over many
    // frames.
    LoadStepParameters record{mLoadProgress, false};
    mLoadSteps[mCurrentLoadStep]->invoke(&record);
    mLoadProgress = record.progress;
    // The layout is built only after the database step has been invoked. Lowering
    // mFirstLoadWidgets afterwards makes a later _buildUI treat the existing layout as the menu's.
    if (mCurrentLoadStep == 0) {
        _buildUI();
        mFirstLoadWidgets = false;
    }
    if (mCurrentLoadStep == 1) {
        // Reads the event table, so it must follow the database step. It is evaluated again on
        // each frame that the atlas step takes.
        GameSettings::mChristmasTheme = isTimebasedEvent(TumbelConstants::TimebasedEventListNames[1]);
    }
    int const p = mLoadProgress;
    int const total = mLoadProgressTotal;
    _fadeToChristmasTitle(p, total);
    if (record.done) {
        Logger::printf(kTag, Logger::kInfoSeverity,
                       "Screen_MainMenu - start-up step %d of %d done, progress %d\n", mCurrentLoadStep + 1,
                       int(mLoadSteps.size()), mLoadProgress);
        ++mCurrentLoadStep;
        // After the last step the menu is entered first, then the slide starts, and only then are
        // others told that the menu has loaded. From the next frame on, update takes the
        // _updateLoaded path.
        if (mCurrentLoadStep >= int(mLoadSteps.size())) {
            mLoadingDone = true;
            _goEnter();
            _scrollWidgets(Vector2(mSlideStartX, 0.0f), Vector2(mSlideEndX, 0.0f), SLIDE_DURATION);
            _broadcast(Vostrel::MID_MainMenuLoaded);
        }
    }
    if (auto* bar = dynamic_cast<Vostrel::Widget_ProgressBar*>(mWidgetManager->getWidget(W_PROGRESS))) {
        // A total of zero gives an empty bar instead of a division by zero. Otherwise 5 of 20
        // gives 0.25, and the clamp keeps the value within 0 and 1.
        float const value = total > 0 ? float(p) / float(total) : 0.0f;
        bar->updateValue(std::min(1.0f, std::max(0.0f, value)));
    }
}

// The Christmas title fades in over the normal one as the start-up progresses.
void Screen_MainMenu::_fadeToChristmasTitle(int p, int total) {
    if (GameSettings::mChristmasTheme && p < total) {
        auto* christmasTitle =
            dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_CHRISTMAS_TITLE));
        if (!christmasTitle) {
            // The first call only creates the copy; the fade begins with the next one.
            _makeChristmasTitle();
        } else if (auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_TITLE))) {
            float const f = total > 0 ? float(p) / float(total) : 0.0f;
            // The two blends mirror each other. At 5 of 20, f is 0.25: the normal title has gone a
            // quarter of the way to transparent, while the Christmas title is still three quarters
            // of the way there.
            title->mBackgroundColor = Color::White.lerp(Color(0, 0, 0, 0), f);
            christmasTitle->mBackgroundColor = Color::White.lerp(Color(0, 0, 0, 0), 1.0f - f);
        }
    } else if (GameSettings::mChristmasTheme && p == total) {
        // The normal titles are hidden only when the Christmas title exists, so the screen is not
        // left without one.
        if (auto* christmasTitle =
                dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_CHRISTMAS_TITLE))) {
            for (int id : {int(W_TITLE), int(W_TITLE_SECOND)}) {
                if (Widget* hidden = mWidgetManager->getWidget(id)) {
                    hidden->setVisible(false);
                }
            }
            christmasTitle->mBackgroundColor = Color::White;
            _applyChristmasButton();
        }
    }
}

// The widgets' slide in, then (first load) the settings buttons' slide.
void Screen_MainMenu::_updateSlides(float dt) {
    if (mSlideDuration > 0.0f) {
        mSlideTime += dt;
        // Starting at 1 makes the frame that passes the end land exactly on mSlideTo, however
        // large dt was. At 0.25 of a 0.5 duration, f is 0.5.
        float f = 1.0f;
        if (mSlideTime > mSlideDuration) {
            // Zero ends the slide, so from the next frame the branch below can run; mSlideFinished
            // tells it that a slide really took place.
            mSlideDuration = 0.0f;
            mSlideFinished = true;
        } else {
            f = std::min(1.0f, std::max(0.0f, mSlideTime / mSlideDuration));
        }
        _offsetWidgets(mSlideFrom.slerp(mSlideTo, f));
    } else if (mIsFirstLoad && mSlideFinished) {
        // The settings slide waits for the main one because _offsetWidgets rewrites the position
        // of every recorded widget and would undo this movement. The started flag keeps it from
        // beginning again.
        if (!mSettingsSlideStarted) {
            _scrollFBSettingsWidgets(mSettingsButtonsFrom, mSettingsButtonsTo, WIDGET_SLIDE_DURATION);
            mSettingsSlideStarted = true;
        }
        if (mSettingsSlideDuration > 0.0f) {
            mSettingsSlideTime += dt;
            if (mSettingsSlideTime > mSettingsSlideDuration) {
                // Cleared before the call below, because _offsetFBSettingsWidgets treats a zero
                // duration as finished and sets the final height.
                mSettingsSlideDuration = 0.0f;
            }
            _offsetFBSettingsWidgets(Vector2::Zero);
        }
    }
}

void Screen_MainMenu::draw(int layer) {
    // Layer 0 draws nothing; the whole menu is drawn for the other layers.
    if (layer == 0) {
        return;
    }
    _setPixelProjection();
    struct Range {
        int from;
        int to;
    };
    // An empty batch between the middle layers and the top ones, as the layout expects.
    static Range const kPasses[] = {{-1, 4}, {5, 9}, {1, 0}, {10, -1}};
    for (Range const& pass : kPasses) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        // The range from 1 to 0 fails both tests, so its batch is started and flushed without
        // widgets. The range from 10 to -1 is drawn because of the second test, which lets -1
        // through as an end.
        if (pass.from <= pass.to || pass.to == -1) {
            mWidgetManager->drawLayerRange(mSpriteBatch, pass.from, pass.to);
        }
        mSpriteBatch.flush();
    }
}

// ---- menu entry ---------------------------------------------------------------------------

void Screen_MainMenu::_goEnter() {
    mWidgetManager->reloadFonts();
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    int const audio = readSwitch("AudioOn");
    // A missing AudioOn row leaves both the volume and soundOn unchanged. The music, voice and
    // subtitle flags below differ: they are set to true first, so for them a missing row means on.
    if (audio != -1) {
        sound->setSoundVolume(audio ? TumbelConstants::SFX_VOL : 0.0f);
        GameSettings::soundOn = audio == 1;
    }
    GameSettings::musicOn = true;
    int const music = readSwitch("MusicOn");
    if (music != -1) {
        sound->setMusicVolume(music ? TumbelConstants::MUSIC_VOL : 0.0f);
        GameSettings::musicOn = music == 1;
    }
    GameSettings::voiceOn = true;
    int const voice = readSwitch("VoiceOn");
    if (voice != -1) {
        sound->setVoiceVolume(voice ? TumbelConstants::VOICE_VOL : 0.0f);
        GameSettings::voiceOn = voice == 1;
    }
    GameSettings::subtitlesOn = true;
    int const subtitles = readSwitch("SubtitlesOn");
    if (subtitles != -1) {
        GameSettings::subtitlesOn = subtitles == 1;
    }

    // The menu sound is requested only outside the event that also turns on the Christmas theme.
    // The sound arrives through _gotSE.
    if (!isTimebasedEvent(TumbelConstants::TimebasedEventListNames[1])) {
        sound->newSoundFromGroup(kMenuSoundGroup, Vostrel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_gotSE),
                                 PropertyList());
    }
    Vostrel::AchievementManager::getInstancePtr()->sendAchievementsToPlatform();
    GameSettings::checkForTELDVO = false;

    Vostrel::Language language = TextManager::mCurrentLanguage;
    // A supported language other than 0 leads to a network test, and language 0 is announced as
    // the default in use. An unsupported language sends neither message.
    if (language != Vostrel::Language(0) && GameSettings::languageIsSupported(language)) {
        _broadcast(Vostrel::MID_TestNetworkConnection);
    } else if (TextManager::mCurrentLanguage == Vostrel::Language(0)) {
        _broadcast(Vostrel::MID_DefaultLanguageInUse);
    }
}

void Screen_MainMenu::_gotSE(void* parameters) {
    // The menu keeps its sound so that the play button, the store and the elevator marker
    // can stop it and the return from the store can resume it.
    auto* answer = static_cast<Vostrel::SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    // An answer without an instance leaves mMenuSound as it was, so the other methods test it
    // before use.
    if (!answer || !answer->mInstance) {
        return;
    }
    mMenuSound = answer->mInstance;
    mMenuSound->play(1.0f);
}

bool Screen_MainMenu::isTimebasedEvent(std::string const& name) {
    std::string const& start = TumbelConstants::TimebasedEventInfoFieldNames[2];
    std::string const& end = TumbelConstants::TimebasedEventInfoFieldNames[3];
    // The column names come from constants and are joined into the query, while the event name is
    // bound as a value. With '%s', strftime turns each date into seconds since 1970, which can be
    // compared with the clock as integers.
    DatabaseIterator it(kKey, "strftime('%s', " + start + "), strftime('%s', " + end + ")", "TimebasedEventInfo",
                        eq(TumbelConstants::TimebasedEventInfoFieldNames[1]), "", SqlValues{name});
    // An unknown event, or a date that SQLite cannot turn into seconds, counts as not running.
    if (!it.next() || it.isNullAtIndex(0) || it.isNullAtIndex(1)) {
        return false;
    }
    int64_t const from = it.getLongAtIndex(0);
    int64_t const to = it.getLongAtIndex(1);
    // Both ends belong to the event: with 100 to 200, the times 100 and 200 are inside and 201 is
    // not.
    return from <= int64_t(Vostrel::DateTime::getCurrentUnixLocalTime()) &&
           int64_t(Vostrel::DateTime::getCurrentUnixLocalTime()) <= to;
}

void Screen_MainMenu::_loadPreferredLanguage() {
    LoadSteps::applyPreferredLanguage();
}

void Screen_MainMenu::_makeChristmasTitle() {
    auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_TITLE));
    // Without a normal title there is nothing to copy. No Christmas title appears then, and a
    // later call tries again.
    if (!title) {
        return;
    }
    // The copy gets the id W_CHRISTMAS_TITLE, by which the callers find it; that lookup is what
    // prevents a second copy.
    if (Vostrel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(title, W_CHRISTMAS_TITLE, 0, Vector2::Zero,
                                                                         "", kChristmasTitle, false, false, true)) {
        mWidgetManager->addWidget(copy, 2);
    }
}

void Screen_MainMenu::_applyChristmasButton() {
    auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(mWidgetManager->getWidget(W_CHRISTMAS_BUTTON));
    auto* art = dynamic_cast<Vostrel::Widget_PushButton*>(mWidgetManager->getWidget(W_CHRISTMAS_ART));
    // Needs both widgets. The highlight texture is replaced as well, so the button does not fall
    // back to its normal art when highlighted.
    if (button && art) {
        button->setTexture(art->getTexture());
        button->setHilightTexture(art->getTexture());
    }
}

// ---- slides -------------------------------------------------------------------------------

void Screen_MainMenu::_scrollWidgets(Vector2 from, Vector2 to, float duration) {
    mSlideFrom = from;
    mSlideTo = to;
    // Only sets up the slide; _updateSlides does the moving. Calling this during a slide replaces
    // it and starts again from time zero.
    mSlideDuration = duration;
    mSlideTime = 0.0f;
}

void Screen_MainMenu::_offsetWidgets(Vector2 const& offset) {
    for (auto const& entry : mWidgetBasePositions) {
        // Positions are set from the recorded base rather than from the current place, so offsets
        // do not add up: a base of 100 with an offset of 20 gives 120 however often this runs.
        entry.first->setLocalPosition2D(entry.second + offset);
    }
}

// Both vectors are ignored. The movement reads mSettingsButtonsFrom and mSettingsButtonsTo, so
// those fields must be set before the slide starts.
void Screen_MainMenu::_scrollFBSettingsWidgets(Vector2, Vector2, float duration) {
    mSettingsSlideDuration = duration;
    mSettingsSlideTime = 0.0f;
}

void Screen_MainMenu::_offsetFBSettingsWidgets(Vector2 const&) {
    float f = 1.0f;
    if (mSettingsSlideDuration > 0.0f) {
        // Measures how far the settings slide has come. With no slide running, f keeps its value
        // of 1 and the buttons go to their resting height.
        f = std::min(1.0f, std::max(0.0f, mSettingsSlideTime / mSettingsSlideDuration));
    }
    float const y = mSettingsButtonsFrom.slerp(mSettingsButtonsTo, f).y;
    for (int id : {int(W_SETTINGS), int(W_FACEBOOK)}) {
        if (Widget* widget = mWidgetManager->getWidget(id)) {
            // Only the height changes. Both buttons get the y that was derived from the settings
            // button, and each keeps its own x.
            widget->setLocalPosition2D(Vector2(widget->getLocalPosition2D().x, y));
        }
    }
}

void Screen_MainMenu::_broadcast(int id, PropertyList const& payload) {
    Vostrel::Message message(Vostrel::MC_Game, id);
    message.mProperties = payload;
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

void Screen_MainMenu::_stopMenuSound() {
    // Only a playing sound is stopped. The instance is kept, so update can play it again when
    // mResumeMenuSound is set.
    if (mMenuSound && mMenuSound->getState() == Vostrel::SoundEffectInstance::ES_Playing) {
        mMenuSound->stop();
    }
}

} // namespace Tumbel
