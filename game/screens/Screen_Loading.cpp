/*
 * Runs the start-up loading as a queue of static step functions, calling one step per update so
 * that the bar can be redrawn in between. Entering reads the stored suffixes, fills the queue and
 * builds the bar; each update then passes the current progress to a step in a StepRecord and takes
 * it back, moving on once the step reports done. The actual loading is mostly delegated to
 * LoadSteps, with the static members carrying what must survive between calls. When the queue is
 * used up, control goes to the level editor if a hook claims it, otherwise to the main menu.
 */
#include "game/screens/Screen_Loading.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/LoadSteps.h"
#include "game/screens/ScreenProjection.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/settings/TumbelGame.h"
#include "game/settings/VoiceController.h"

#include <algorithm>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::DatabaseManager;
using Vostrel::Logger;
using Vostrel::SqlValues;
using Vostrel::TextManager;

namespace {

char const* const kTag = "Screen_Loading";
int const kMessageCategory = 16;

char const* const kLayout = "/Tumbel/Data/SN_Loading.xml";
char const* const kGameCurves = "/Tumbel/Curves/GameCurves.bin";

// Callbacks carry one untyped pointer. The cast is valid because update passes the address of a
// StepRecord to every queued step.
Screen_Loading::StepRecord& recordOf(void* record) {
    return *static_cast<Screen_Loading::StepRecord*>(record);
}

// A suffix becomes part of asset names: only a plain name is taken.
bool isPlainName(std::string const& text) {
    // A std::string can hold a NUL in its middle, which would cut the name short wherever it is
    // used as a C string. Empty text passes this test; readSuffix turns it away beforehand.
    return text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
           text.find("..") == std::string::npos && text.find('\0') == std::string::npos;
}

// Overwrites the suffix only with a stored, non-empty, plain name. With no row, an empty value or
// a rejected one, the caller's value stays as it was.
void readSuffix(char const* eventName, std::string& suffix) {
    DatabaseIterator it(kKey, ud(UD_EventStringValue), userDataTable(), eq(ud(UD_EventName)), "",
                        SqlValues{eventName});
    if (!it.next()) {
        return;
    }
    std::string const text = it.getStringAtIndex(0);
    if (text.empty()) {
        return;
    }
    if (!isPlainName(text)) {
        Logger::printf(kTag, 4, "Screen_Loading - the stored [%s] is no plain name; ignored\n", eventName);
        return;
    }
    suffix = text;
}

} // namespace

std::pair<std::string, bool> const Screen_Loading::mAtlasesToLoad[] = {
    {"/Tumbel/Textures/ui_atlas.imagelist", false},
    {"/Tumbel/Textures/credits.imagelist", false},
    {"/Tumbel/Textures/stars.imagelist", false},
    {"/Tumbel/Textures/objects.imagelist", false},
    {"/Tumbel/Textures/particles.imagelist", true},
    {"/Tumbel/Textures/MainMenu_Hub_atlas.imagelist", false},
    {"/Tumbel/Textures/collectibles.imagelist", false},
    {"/Tumbel/Textures/world_select_atlas.imagelist", false},
    {"/Tumbel/Textures/achievements.imagelist", false},
    {"/Tumbel/Textures/bonus_tutorial.imagelist", false},
};
// The count is a literal and the static_assert below compares the table with a 10 of its own, so a
// new atlas means changing the table, this line and the assert together.
int const Screen_Loading::mAtlasesToLoadCount = 10;
int Screen_Loading::mCurrentAtlas = 0;
int Screen_Loading::mNumUpdateSteps = 0;
bool Screen_Loading::mGotNumUpdateSteps = false;
bool Screen_Loading::mFontsReloaded = false;
int Screen_Loading::mLoadingAlpha = 255;

static_assert(sizeof(Screen_Loading::mAtlasesToLoad) / sizeof(Screen_Loading::mAtlasesToLoad[0]) == 10,
              "the atlas table has mAtlasesToLoadCount entries");

Screen_Loading::Screen_Loading()
    : TQScreen(SCREEN_LOADING),
      Vostrel::MessageReceiver(kMessageCategory),
      mFinished(false),
      mCurrentStep(0),
      mProgress(0),
      mProgressTotal(0),
      mProgressBar(nullptr) {
    // The position in the atlas table is static and outlives the screen, so each new loading
    // screen has to send it back to the first atlas.
    mCurrentAtlas = 0;
}

Screen_Loading::~Screen_Loading() {}

void Screen_Loading::enter() {
    Vostrel::PropertyList analytics;
    analytics["player_id"] = "NULL";
    analytics["location"] = "screen_loading";
    GameSettings::sendAnalyticsEvent("page_view", analytics);
    Vostrel::CurveManager::getManager()->loadCurveCollection(kGameCurves);

    mCurrentStep = 0;
    mLoadingAlpha = 255;
    // The order matters: the language step comes before the font step, because applying a language
    // may already reload the fonts, and _loadFonts then only counts itself as done.
    for (Vostrel::Callback::FunctionPtr step :
         {&_loadAtlases, &_loadAchievementsFromDB, &_loadAchievements, &_updateLanguage, &_loadFonts,
          &_loadFluidTextures, &_loadSounds, &_loadOutro}) {
        mSteps.push_back(Vostrel::CreateCallbackPtr(step));
    }
    // The suffixes go into asset names, so they are read here, before update runs the first step.
    _doPromoAndThemeCheck();
    GameSettings::systemLanguage = TextManager::mCurrentLanguage;
    // Taken after the queue is filled: 10 atlases and 8 steps give a total of 18.
    mProgressTotal = mAtlasesToLoadCount + int(mSteps.size());
    _buildUI();
}

void Screen_Loading::_buildUI() {
    // A rebuild after a lost context destroyed the old bar: never keep pointing at it.
    mProgressBar = nullptr;
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Loading::_finishedLoadingWidgets));
}

// Keeps the bar only if the layout loaded and widget 1 really is a progress bar; otherwise the
// pointer stays null. Loading does not depend on it, since update tests the pointer before each
// use.
void Screen_Loading::_finishedLoadingWidgets(void* result) {
    int32_t const code = result ? *static_cast<int32_t*>(result) : 0;
    if (code == Vostrel::WidgetHelper::kLoadOK) {
        mProgressBar = dynamic_cast<Vostrel::Widget_ProgressBar*>(mWidgetManager->getWidget(1));
    } else {
        Logger::printf(kTag, 4, "Screen_Loading - the layout %s did not load (%d); no bar\n", kLayout, int(code));
    }
}

void Screen_Loading::update(float dt, bool) {
    // Once the queue is used up only the widgets run on, so no step is repeated and _goEnter is
    // not called again.
    if (mFinished) {
        mWidgetManager->update(dt);
        return;
    }
    if (mCurrentStep >= 0 && mCurrentStep < int(mSteps.size())) {
        // Every call starts with done as false. A step that needs several frames leaves it so and
        // is called again on the next update, with its progress carried over through mProgress.
        StepRecord record{mProgress, false};
        mSteps[mCurrentStep]->invoke(&record);
        mProgress = record.progress;
        if (record.done) {
            Logger::printf(kTag, Logger::kInfoSeverity, "Screen_Loading - step %d of %d done, progress %d of %d\n", mCurrentStep + 1,
                           int(mSteps.size()), mProgress, mProgressTotal);
            ++mCurrentStep;
            if (mCurrentStep >= int(mSteps.size())) {
                mFinished = true;
                _goEnter();
            }
        }
    }
    if (mProgressBar) {
        mProgressBar->setVisible(true);
        // With 9 of 18 counted the bar stands at 0.5. The clamp keeps it in range if the steps
        // count more than the total, and a total of zero gives an empty bar instead of a division
        // by zero.
        float const value = mProgressTotal > 0 ? float(mProgress) / float(mProgressTotal) : 0.0f;
        mProgressBar->updateValue(std::min(1.0f, std::max(0.0f, value)));
        // The alpha goes into all four channels because draw blends with premultiplied alpha: at
        // 128 the colour is halved together with the opacity. Lowering alpha alone would leave the
        // bar too bright during its fade.
        mProgressBar->mColor = Vostrel::Color(mLoadingAlpha, mLoadingAlpha, mLoadingAlpha, mLoadingAlpha);
    }
}

void Screen_Loading::draw(int layer) {
    if (layer == 0) {
        return;
    }
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setScreenProjection();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

// The editor hook is optional. If it is set and returns true, the editor has taken over and the
// main menu must not be opened as well.
void Screen_Loading::_goEnter() {
    ScreenSettings::Hooks const& hooks = ScreenSettings::hooks();
    if (hooks.openEditorAtStart && hooks.openEditorAtStart()) {
        Logger::printf(kTag, Logger::kInfoSeverity, "Screen_Loading - loading done; opening the level editor\n");
        return;
    }
    Logger::printf(kTag, Logger::kInfoSeverity, "Screen_Loading - loading done; opening the main menu\n");
    ScreenSettings::goMainMenu_v2(true);
}

void Screen_Loading::_loadAtlases(void* record) {
    // The extra atlas takes a call of its own: count + 2 calls, and the bar is full when the
    // sounds are in.
    LoadSteps::loadAtlases(recordOf(record), mAtlasesToLoad, mAtlasesToLoadCount, mCurrentAtlas, false,
                           &_atlasLoaded);
}

// The completion callback that _loadAtlases hands to LoadSteps; it must be given the same table
// and count as the loading call.
void Screen_Loading::_atlasLoaded(void* parameters) {
    LoadSteps::atlasLoaded(parameters, mAtlasesToLoad, mAtlasesToLoadCount);
}

void Screen_Loading::_loadAchievementsFromDB(void* record) {
    LoadSteps::loadAchievementsFromDB(recordOf(record));
}

void Screen_Loading::_loadAchievements(void* record) {
    LoadSteps::loadNotifications(recordOf(record), true);
}

void Screen_Loading::_updateLanguage(void* record) {
    StepRecord& step = recordOf(record);
    std::string const& languageEvent = udEvent(UDE_PreferredLanguage);

    // A language kept in the old place moves to the player's events.
    bool haveSetting = false;
    // Here -1 also stands for an old row without a choice: such a row is deleted below, but
    // nothing is written to the player's events.
    int stored = -1;
    {
        // The inner braces end the iterator before the row it reads is deleted further down.
        DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), "", SqlValues{languageEvent});
        if (it.next()) {
            haveSetting = true;
            stored = it.getIntAtIndex(0);
        }
    }
    if (haveSetting) {
        if (stored != -1) {
            // The stored number is a position in mLanguageList, not a language itself. A stored 2
            // becomes the language at mLanguageList[2], and its name is what gets saved; the range
            // check keeps the lookup inside the list.
            if (stored >= 0 && stored < GameSettings::mLanguageCount) {
                std::string const name = TextManager::languageToString(
                    static_cast<Vostrel::Language>(GameSettings::mLanguageList[stored]));
                DatabaseManager::updateEntry(userDataTable(), eq(ud(UD_EventStringValue)) + ", " + eq(ud(UD_EventValue)),
                                             eq(ud(UD_EventName)), SqlValues{name, 0, languageEvent});
            } else {
                Logger::printf(kTag, 4, "Screen_Loading - stored language index %d is no language; ignored\n",
                               stored);
            }
        }
        // Deleted whatever its value was, even an invalid one, so the move happens once and an old
        // choice cannot overwrite a newer one at a later start.
        DatabaseManager::deleteEntry(kSettings, eq(st(ST_Name)), SqlValues{languageEvent});
    }
    // Runs after the move, when a language from the old place is already among the player's
    // events. A true result tells _loadFonts that its work is done.
    if (LoadSteps::applyPreferredLanguage()) {
        mFontsReloaded = true;
    }
    step.progress += 1;
    step.done = true;
}

void Screen_Loading::_loadFonts(void* record) {
    StepRecord& step = recordOf(record);
    // The step still adds its 1, because mProgressTotal counted it when the queue was built.
    if (mFontsReloaded) {
        step.progress += 1;
        step.done = true;
        return;
    }
    LoadSteps::loadFonts(step);
}

void Screen_Loading::_loadFluidTextures(void* record) {
    LoadSteps::loadFluidTextures(recordOf(record));
}

void Screen_Loading::_loadSounds(void* record) {
    LoadSteps::loadSounds(recordOf(record));
}

void Screen_Loading::_configureVoiceLines() {
    LoadSteps::configureVoiceLines();
}

void Screen_Loading::_loadOutro(void* record) {
    // The fade works on the shared mLoadingAlpha, which update copies into the bar's colour after
    // each step call.
    LoadSteps::loadOutro(recordOf(record), mLoadingAlpha);
}

void Screen_Loading::_updateDatabase(void* record) {
    LoadSteps::updateDatabase(recordOf(record), mNumUpdateSteps, mGotNumUpdateSteps);
}

void Screen_Loading::_doPromoAndThemeCheck() {
    readSuffix("PromotionSuffix", GameSettings::promotionSuffix);
    readSuffix("ThemeSuffix", GameSettings::themeSuffix);
}

} // namespace Tumbel
