/*
 * Matches taps on four targets against two fixed orders and, when the reset order is complete and
 * confirmed, asks for the progress to be wiped. handleEvent collects the taps; messageRx takes the
 * dialogue's answer and starts the farewell, whose last action calls _resetGame. That opens a
 * notice, and the answer to it starts a countdown in update that ends in backKeyPressed. The
 * bounces and the farewell share track 0 of mTimeline. mDialogueOpen, mResetStarted,
 * mLeaveCountdown and mLeaving together decide which taps, answers and back presses still count.
 */
#include "game/screens/menus/Screen_SettingsReset.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/StarSeed.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/Action_ScaleInteractiveObject.h"
#include "game/screens/menus/Screen_Settings.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::ScreenCoord;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_SettingsReset";
int const kTapSoundGroup = 10;
int const kWrongTapSoundGroup = 11;
int const kWrongTapSound = 1;
// Dialogue ids of the confirmation and of the notice after the reset.
int const kConfirmationId = 0;
int const kNoticeId = 1;
int const kStarCount = 3;
// Counted in update calls, not in seconds.
int const kLeaveFrames = 3;
float const kBounceScale = 1.2f;
float const kBounceTime = 0.1f;
float const kFarewellGrowth = 10.0f;
float const kFarewellTime = 0.25f;
float const kResetDelay = 0.35f;

int intOr(PropertyList const& list, char const* key, int fallback) {
    Vostrel::Property const* value = list.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

} // namespace

// Entry 3 is the fourth target, which has no star. The two orders must begin with different
// indices, because the first tap decides which one is followed; with the same first entry the
// version order could not be reached.
int const Screen_SettingsReset::RESET_ORDER[RESET_LENGTH] = {2, 3, 1, 3};
int const Screen_SettingsReset::VERSION_ORDER[VERSION_LENGTH] = {1, 2, 2};
char const* const Screen_SettingsReset::kLayout = "/Tumbel/Data/SN_SettingsReset.xml";
char const* const Screen_SettingsReset::kStarObject = "/Tumbel/Objects/star.hs";

// A countdown of -1 means that none runs, and a colour factor of 1 is the unfaded start of the
// farewell.
Screen_SettingsReset::Screen_SettingsReset()
    : TQScreen(SCREEN_SETTINGS_RESET), Vostrel::MessageReceiver(Vostrel::MC_Game), mSequenceMode(0),
      mStarColorFactor(1.0f), mDialogueOpen(false), mResetStarted(false), mLeaveCountdown(-1) {}

Screen_SettingsReset::~Screen_SettingsReset() {
    // The actions hold the stars and this screen; they go first.
    mTimeline.clearActions();
    for (StarSeed* star : mStars) {
        delete star;
    }
}

void Screen_SettingsReset::enter() {
    _buildUI();
}

void Screen_SettingsReset::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_SettingsReset::_finishedLoadingWidgets));
}

void Screen_SettingsReset::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    // Without a layout no stars are made, and draw then stops after the widgets.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_SettingsReset - layout [%s] did not load; only back works\n",
                                kLayout);
        return;
    }
    // Below 1 on a screen wider than the design: 1.5 against 2.0 gives 0.75. The buttons are moved
    // before the stars are made, since a star is placed at its button's position.
    float const pull = ScreenCoord::getDesignAspectRatio() / ScreenCoord::getScreenAspectRatio();
    for (int i = 0; i < kStarCount; ++i) {
        Vostrel::WidgetHelper::pullTowardsCenter(mWidgetManager->getWidget(WN_FirstStarButton + i), pull);
    }
    Widget* explanation = mWidgetManager->getWidget(WN_Explanation);
    Widget* heading = mWidgetManager->getWidget(WN_Heading);
    if (explanation && explanation->getType() == Vostrel::WT_LABEL) {
        auto* text = static_cast<Vostrel::Widget_Label*>(explanation);
        ScreenSettings::wrapTextInLabel(text, 1.0f);
        if (heading && heading->getType() == Vostrel::WT_LABEL) {
            auto* other = static_cast<Vostrel::Widget_Label*>(heading);
            // Read after the wrap, so the heading gets the text scale the explanation ended up
            // with, as its cap too. Its text is then placed again for the new scale.
            other->mMaxTextScale = text->mTextScale;
            other->mTextScale = text->mTextScale;
            other->_setTextTopLeft();
        }
    }

    // The page owns the stars through raw pointers, so a second load must delete the old ones
    // before the list is emptied.
    for (StarSeed* star : mStars) {
        delete star;
    }
    mStars.clear();
    mStarScales.clear();
    for (int i = 0; i < kStarCount; ++i) {
        Widget* button = mWidgetManager->getWidget(WN_FirstStarButton + i);
        if (!button) {
            continue;
        }
        auto* star = new StarSeed(button->getLocalPosition2D(), button->getLocalAngleZ(),
                                  button->getLocalScale2D(), nullptr);
        // init comes before the measuring, because the scale is worked out from the size of the
        // star's sprite. The result replaces the button's scale given to the constructor.
        star->init(kStarObject, PropertyList(), Vostrel::SharedPtr<Vostrel::Callback>());
        Vector2 const scale = _calculateStarScale(star->getSpriteWorldSizeAt(0));
        star->setScale(scale);
        // A decoration: its moods are the page's, not the fluid's.
        star->mIgnoreNearbyFluid = true;
        mStars.push_back(star);
        // Kept at the same index as the star in mStars; _bounceStar takes the size to return to
        // from here.
        mStarScales.push_back(scale);
    }
    // The moods are given by index, so they need all three stars.
    if (mStars.size() == size_t(kStarCount)) {
        mStars[0]->makeAfraid();
        mStars[1]->makeSad();
        mStars[2]->makeHappy();
    }
    Screen_Settings::_addSideCurtains(mWidgetManager);
}

Vector2 Screen_SettingsReset::_calculateStarScale(Vector2 const& size) const {
    Widget* button = mWidgetManager->getWidget(WN_FirstStarButton);
    Vector2 s = button ? button->getLocalScale2D() : Vector2::One;
    // Written as a negated > so that NaN is refused along with 0 and negative sizes, before the
    // divisions below.
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) {
        // A star without its sprite cannot be measured; it keeps the button's scale.
        Vostrel::Logger::printf(kTag, 4, "Screen_SettingsReset - the star's sprite has no size; unscaled\n");
        return s;
    }
    Vector2 const design = ScreenCoord::getDesignResolution();
    // Aims at a fifth of the design width on both axes: the aspect ratio turns the design height
    // into the width. With a button scale of 1, a 100 x 100 sprite and a 960 x 640 design, x is
    // 0.002 * 960 = 1.92 and y is 0.002 * 640 * 1.5 = 1.92; a screen 1280 high then doubles both
    // to 3.84.
    s.x = s.x * (0.2f / size.x) * design.x;
    s.y = s.y * (0.2f / size.y) * design.y;
    s.y *= ScreenCoord::getDesignAspectRatio();
    float const toScreen = ScreenCoord::getScreenResolution().y / design.y;
    return s * toScreen;
}

// ---- taps -----------------------------------------------------------------------------------

void Screen_SettingsReset::_clearOrder() {
    // Count and mode have to be reset together: with a count left over, the next tap would be
    // compared with a later entry of the order.
    mTaps.mCount = 0;
    mTaps.mNewest = 0;
    mSequenceMode = 0;
}

void Screen_SettingsReset::_bounceStar(int index) {
    // Index 3, the fourth target, ends here, as it has no star to bounce.
    if (index < 0 || index >= int(mStars.size())) {
        return;
    }
    StarSeed* star = mStars[size_t(index)];
    // The stored resting scale, not the current one: a tap in the middle of a bounce would
    // otherwise start from an enlarged star and let it grow tap by tap.
    Vector2 const rest = mStarScales[size_t(index)];
    mTimeline.clearTrack(0);
    auto* bounce = new Vostrel::ActionSequence();
    bounce->addAction(new Action_ScaleInteractiveObject(star, rest * kBounceScale, kBounceTime, true));
    bounce->addAction(new Action_ScaleInteractiveObject(star, rest, kBounceTime, true));
    mTimeline.addActionToTrack(0, bounce);
}

void Screen_SettingsReset::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                       Vostrel::Widget* widget) {
    (void)record;
    (void)widget;
    if (widgetId == WN_Back) {
        backKeyPressed();
        return;
    }
    // Once the farewell runs, a tap would clear it (and the reset it leads to) and leave
    // the page unable to be left.
    if (widgetId < WN_FirstStarButton || widgetId > WN_FourthTarget || mResetStarted) {
        return;
    }
    int const i = widgetId - WN_FirstStarButton;
    _bounceStar(i);
    if (mSequenceMode == 0) {
        // The first tap picks the order: index 2 the reset, index 1 the version order. 0 and 3
        // begin neither and leave the mode at 0.
        mSequenceMode = i == RESET_ORDER[0] ? 1 : (i == VERSION_ORDER[0] ? 2 : 0);
    }
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    // The number of right taps so far is also the position of the entry expected next: for the
    // reset, n runs 0, 1, 2, 3 while 2, 3, 1, 3 are tapped. It is read here because _clearOrder
    // sets the count to 0 before n is tested again.
    int const n = mTaps.getCount();
    if (mSequenceMode == 1 && n < RESET_LENGTH && i == RESET_ORDER[n]) {
        mTaps.push(i);
        sound->playSoundFromGroup(kTapSoundGroup, 1.0f, 1.0f);
        if (mTaps.getCount() >= RESET_LENGTH) {
            // Cleared before the dialogue opens, so after a refusal the whole order must be tapped
            // again.
            _clearOrder();
            _openDialogue(2, "ARE_YOU_SURE", "CANNOT_BE_UNDONE", kConfirmationId);
            // Blocks the back key until the dialogue is declined or, once it is accepted, the
            // closing notice is answered.
            mDialogueOpen = true;
        }
        return;
    }
    if (mSequenceMode == 2 && n < VERSION_LENGTH && i == VERSION_ORDER[n]) {
        mTaps.push(i);
        sound->playSoundFromGroup(kTapSoundGroup, 1.0f, 1.0f);
        if (mTaps.getCount() >= VERSION_LENGTH) {
            _clearOrder();
            if (ScreenLoader::canBuild(SCREEN_DEBUG_MENU)) {
                ScreenSettings::goDebugMenu(true);
            } else {
                Vostrel::Logger::printf(kTag, 3, "Screen_SettingsReset - screen [%u] cannot be made yet; the page stays\n",
                                        static_cast<unsigned>(SCREEN_DEBUG_MENU));
            }
        }
        return;
    }
    _clearOrder();
    // With n at 0 no order was under way, so the tap is no mistake and gets the ordinary sound.
    if (n == 0) {
        sound->playSoundFromGroup(kTapSoundGroup, 1.0f, 1.0f);
        return;
    }
    // A wrong tap breaks the order; it may begin a new one.
    sound->playSoundSpecific(kWrongTapSoundGroup, kWrongTapSound, 1.0f);
    // Just the wrong tap itself is tried as a beginning. After 2, 3, 2 the count is 1, and 3, 1, 3
    // completes the reset; after 1, 2, 3 nothing is kept, although 2, 3 also opens the reset
    // order.
    if (i == RESET_ORDER[0]) {
        mSequenceMode = 1;
        mTaps.push(i);
    } else if (i == VERSION_ORDER[0]) {
        mSequenceMode = 2;
        mTaps.push(i);
    }
}

void Screen_SettingsReset::_openDialogue(int type, char const* headerKey, char const* bodyKey, int id) {
    PropertyList properties;
    properties["DialogueType"] = type;
    properties["Header"] = Vostrel::TextManager::getString(headerKey);
    properties["Body"] = Vostrel::TextManager::getString(bodyKey);
    // messageRx tells the confirmation and the notice apart by this id in the answer.
    properties["ID"] = id;
    ScreenSettings::goDialogue(properties);
}

// ---- answers, farewell and reset ------------------------------------------------------------

bool Screen_SettingsReset::messageRx(Vostrel::Message const& message) {
    // Without an id the value is -1, which fits neither dialogue, so the message is not consumed.
    int const id = intOr(message.mProperties, "ID", -1);
    switch (message.mID) {
    case Vostrel::MID_DialogueAccepted:
        // A second acceptance must not queue another farewell and with it another reset.
        if (id != kConfirmationId || mResetStarted) {
            return false;
        }
        // mDialogueOpen stays set, so back remains blocked through the farewell and the notice.
        _startFarewell();
        return true;
    case Vostrel::MID_DialogueDeclined:
        if (id != kConfirmationId) {
            return false;
        }
        mDialogueOpen = false;
        return true;
    case Vostrel::MID_DialogueAlternate:
        if (id != kNoticeId) {
            return false;
        }
        // The fresh database learns the current language again.
        GameSettings::setLanguageInDB();
        // Both outcomes of the reset use the notice id, so a failed one leads back to the settings
        // as well. The flag below must be cleared too, or backKeyPressed would refuse the call at
        // the end of the countdown.
        mLeaveCountdown = kLeaveFrames;
        mDialogueOpen = false;
        return true;
    default:
        return false;
    }
}

void Screen_SettingsReset::_startFarewell() {
    for (StarSeed* star : mStars) {
        star->makeHappy();
    }
    // Growth and fade run side by side over the same time. The reset stands behind them in the
    // sequence, so it is not sent while the stars are still growing.
    auto* together = new Vostrel::ActionConcurrent();
    for (StarSeed* star : mStars) {
        together->addAction(
            new Action_ScaleInteractiveObject(star, star->getLocalScale2D() * kFarewellGrowth, kFarewellTime, false));
    }
    // The action writes into mStarColorFactor, and update applies that value to the stars.
    together->addAction(new Vostrel::Action_FloatLerpTo(&mStarColorFactor, 0.0f, kFarewellTime));
    auto* farewell = new Vostrel::ActionSequence();
    farewell->addAction(together);
    farewell->addAction(new Vostrel::Action_TimedCallback(
        kResetDelay, Vostrel::CreateMemberCallbackPtr(*this, &Screen_SettingsReset::_resetGame), nullptr));
    mTimeline.addActionToTrack(0, farewell);
    // The page does not set this back: from here on, taps on the targets and further acceptances
    // are ignored.
    mResetStarted = true;
}

void Screen_SettingsReset::_resetGame(void* data) {
    (void)data;
    // The port replaces the player database inside this call, and takes the message only
    // when it did: otherwise the old progress is all still there, and the player is told so
    // rather than shown a reset that did not happen.
    Vostrel::Message const reset(Vostrel::MC_Game, Vostrel::MID_ResetProgress);
    if (!Vostrel::BroadcastManager::getInstancePtr()->messageTx(reset)) {
        Vostrel::Logger::printf("KPTumbel", 4, "Screen_SettingsReset - the reset failed; the progress is kept\n");
        _openDialogue(0, "RESET", "RESET_FAILED", kNoticeId);
        // Leaves before the achievements, the cloud setting and the audio switches are touched.
        return;
    }
    if (Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr()) {
        achievements->resetAchievementProgress();
    }
    // Stored after the message, since a database replaced later would drop what was written
    // before. With sync off, leaving the profile page no longer asks for a synchronisation.
    GameSettings::setCloudSyncSetting(false);
    // The switches as the player left them, not the template's: the next start reads them.
    Screen_Settings::_storeAudioSwitches();
    _openDialogue(0, "RESET", "GAME_IS_RESET", kNoticeId);
}

// ---- life cycle -------------------------------------------------------------------------------

void Screen_SettingsReset::update(float dt, bool isTop) {
    (void)isTop;
    mTimeline.performExecute(dt);
    if (mLeaveCountdown > 0) {
        // Starting from 3, the third update leaves the page.
        --mLeaveCountdown;
        if (mLeaveCountdown == 0) {
            // Set to -1 first, because backKeyPressed refuses while the countdown is 0 or more.
            mLeaveCountdown = -1;
            backKeyPressed();
        }
    }
    mWidgetManager->update(dt);
    for (StarSeed* star : mStars) {
        star->update(dt);
    }
    if (mResetStarted && mStarColorFactor != 0.0f) {
        // Applied to the current colour every frame: the fade compounds.
        for (StarSeed* star : mStars) {
            // Factors of 0.8 and 0.6 in two successive frames leave 0.48 of the colour, not 0.6,
            // so the stars fade faster than the factor falls.
            star->setColor(star->mColor * mStarColorFactor);
        }
    }
}

void Screen_SettingsReset::draw(int layer) {
    _drawWidgetPass(layer);
    // The stars come after the widget pass so that they lie over the widgets, and they are left
    // out of layer 0.
    if (layer == 0 || mStars.empty()) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    for (StarSeed* star : mStars) {
        star->draw(&mSpriteBatch, InteractiveObject::DL_FRONT, false, 0.2f);
    }
    mSpriteBatch.flush();
}

void Screen_SettingsReset::backKeyPressed() {
    // update leaves through here as well, so the countdown and the player's key share mLeaving and
    // the settings page is asked for once.
    if (mDialogueOpen || mLeaving || mLeaveCountdown >= 0) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goSettings(false, PropertyList());
}

} // namespace Tumbel
