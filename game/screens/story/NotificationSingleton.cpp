/*
 * Runs what is drawn over the screens: queued notes in registered panels, the busy spinner, the
 * voice-over download bar and the subtitle line. installNotificationHooks fills in the hooks
 * through which other code starts it; installPanels then binds update, draw and
 * touchFirstResponder to the ScreenManager and builds the panels. Notes enter through notify and
 * wait in the queue until update finds no panel running. mCurrentNotification links the parts: it
 * is the panel that is stepped, drawn and given touches, and while it is set new subtitles are
 * refused. Messages bring the download offer, the banner height and the voice language.
 */
#include "game/screens/story/NotificationSingleton.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/TQScreen.h"
#include "game/screens/story/HDAssetsNotification.h"
#include "game/screens/story/Notification.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/VoiceController.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::Color;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::TextManager;
using Vostrel::Vector2;

namespace {

char const* const kTag = "KPY";
char const* const kBusyTexture = "/Tumbel/Textures/BUSY_INDICATOR.webp";
char const* const kVOBarBackground = "/Tumbel/Textures/vo_download_bar.webp";
char const* const kVOBarFill = "/Tumbel/Textures/vo_download_bar_full.webp";
char const* const kOutlinedFont = "outlined";
char const* const kNormalFont = "normal";

// The panels the loading screen registers, each with its layout.
struct PanelRow {
    // The key under which the panel is registered and by which a note names it.
    char const* kind;
    char const* layout;
};
char const* const kStandard = "standard";
char const* const kHDAssets = "hd_assets";
char const* const kResults = "results";
// The results panel is left out when installPanels is called for the menu alone.
PanelRow const kPanels[] = {
    {kStandard, "/Tumbel/Data/Notifications/Standard_Notification.xml"},
    {kHDAssets, "/Tumbel/Data/Notifications/HD_Assets_notification.xml"},
    {kResults, "/Tumbel/Data/Notifications/Results_Notification.xml"},
};
// These two must match kOfferText and kGroup in HDAssetsNotification and the ids in its layout.
unsigned int const kHDTextLabel = 1;
unsigned int const kHDGroup = 10;
char const* const kPanelScaleCurve = "/Tumbel/Curves/zero_to_one_with_bounce.xml";
char const* const kPanelFadeCurve = "/Tumbel/Curves/ease_in_out.xml";
// The panels' timers run twice as fast as the clock: the entry takes half its curve length, and a
// note with a duration of 3 stays about 1.5 seconds.
float const kPanelTimeRate = 2.0f;

// Priorities in use: achievements send the download offer away.
int const kAchievementPriority = 0;
// The smaller number is the more urgent one; see the comparison in notify.
int const kDownloadOfferPriority = 1;

// The subtitle line is laid out for a screen 320 pixels wide and scaled from there.
float const kDesignWidth = 320.0f;
// This length and the three values below belong together: 1.6 x 0.25 = 0.4 and 4 x 0.25 = 1, so
// the fade-out starts exactly at the full values. Changing one alone makes the line jump when its
// fade begins.
float const kSubtitleFadeLength = 0.25f;
float const kSubtitleBackgroundTarget = 0.4f;
float const kSubtitleBackgroundRate = 1.6f;
float const kSubtitleTextRate = 4.0f;
// Lies inside the fade length, so a hidden line drops at once to a text alpha of at most 4 x 0.1 =
// 0.4 and fades from there.
float const kHideSubtitleTime = 0.1f;
int const kSubtitleLabelId = 0;

// The most that one frame adds to the busy timers: a stall of a whole second counts as 0.05, so a
// long frame cannot use up the timeout on its own.
float const kBusyStepLimit = 0.05f;
float const kBusyHideDelay = 0.5f;
float const kBusyApproach = 0.2f;
float const kVOBarHideDelay = 1.0f;
int const kBusyLayer = 99;
float const kPi = 3.14159265358979f;
float const kDegreesToRadians = 0.017453292f;

float sane(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

Vostrel::BitmapFont* font(char const* name) {
    return Vostrel::FontManager::getInstancePtr()->getFont(name);
}

// Sends a bare message without properties; an answer comes back as a message of its own through
// messageRx.
void broadcast(int id) {
    Vostrel::Message const message(Vostrel::MC_Game, id);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The screens that can be built again from their id alone once new content has arrived.
bool rebuildsAfterDownload(unsigned int id) {
    return id == SCREEN_MAIN_MENU || id == SCREEN_LEVEL_SELECT || id == SCREEN_WORLD_SELECT ||
           id == SCREEN_ACHIEVEMENTS;
}

} // namespace

namespace {

// Made on first use, destroyed at exit.
std::unique_ptr<NotificationSingleton>& instanceHolder() {
    static std::unique_ptr<NotificationSingleton> holder;
    return holder;
}

} // namespace

NotificationSingleton* NotificationSingleton::getInstancePtr() {
    std::unique_ptr<NotificationSingleton>& holder = instanceHolder();
    if (!holder) {
        holder.reset(new NotificationSingleton());
    }
    return holder.get();
}

// Leaves the holder empty, so existing() answers null and the next getInstancePtr builds a new
// centre.
void NotificationSingleton::_destroyInstance() {
    instanceHolder().reset();
}

namespace {

// The centre when it has been made: before that there is nothing shown to hide or clear.
NotificationSingleton* existing() {
    return instanceHolder().get();
}

} // namespace

// The busy timer starts at 1, past the hide delay, so the spinner begins at rest in its off
// position. Both widget managers are built before the constructor ends, and the per-frame steps
// use them without a check.
NotificationSingleton::NotificationSingleton()
    : Vostrel::MessageReceiver(Vostrel::MC_Game), mReloadPending(false), mCurrentNotification(nullptr),
      mCurrentPriority(kNoPriority), mCurrentNoteSeconds(0.0f), mBusyAngle(0.0f), mIsBusy(false),
      mBusyTimer(1.0f), mSubtitleTimeLeft(0.0f), mSubtitleColor(0, 0, 0, 255), mSubtitleBackgroundAlpha(0.0f),
      mSubtitleTextAlpha(0.0f), mSubtitleTextScale(0.4f), mSubtitleMinDuration(1.5f), mSubtitleHidden(false),
      mVODownloading(false), mVODownloadTimer(1.0f), mVODownloadProgress(0.0f), mVOProgressBar(nullptr),
      mVOLabel(nullptr), mSubtitleDurationFactor(0.95f),
      mBannerHeight(0), mSubtitleSpeakerColors{{"Wendelhaus", Color(116, 34, 179, 255)},
                                               {"Major Pardek", Color(6, 125, 84, 255)},
                                               {"Jorr", Color(40, 98, 119, 255)},
                                               {"Gorv", Color(58, 93, 128, 255)},
                                               {"Pirella", Color(131, 40, 85, 255)}} {
    // On a screen 1000 wide s is 50 and m is 30: the spinner rests at (970, 30) when on and at
    // (1070, 30), beyond the right edge, when off.
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const s = 0.05f * screen.x;
    float const m = 5.0f + s / 2.0f;
    mBusyOnPos = Vector2(screen.x - m, m);
    mBusyOffPos = mBusyOnPos + Vector2(2.0f * s, 0.0f);
    mBusyPos = mBusyOffPos;
    mBusySize = Vector2(s, s);
    setBusyTexture(kBusyTexture);
    _buildSubtitleUI();
    _buildVODownloadUI();
}

NotificationSingleton::~NotificationSingleton() {
    // Registered panels belong to the centre; addNotification took them over.
    for (auto& entry : mNotifications) {
        delete entry.second;
    }
    mNotifications.clear();
    mSubtitleWidgetManager->clearAndDestroyAllWidgets();
    mVOWidgetManager->clearAndDestroyAllWidgets();
}

void NotificationSingleton::_buildSubtitleUI() {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    mSubtitleWidgetManager.reset(new Vostrel::WidgetManager(this, screen));
    // The label is kept by the manager alone and found again by its id. Its text, size and place
    // here are provisional: showSubtitle sets all three before making it visible.
    auto* label = new Vostrel::Widget_Label(
        kSubtitleLabelId, Vector2(0.5f * screen.x, 0.9f * screen.y), Vector2(screen.x, 0.2f * screen.y),
        Vostrel::SharedPtr<Vostrel::Texture>(), "TEST TEXT", kOutlinedFont, 0.05f,
        Vostrel::Widget_Label::VALIGN_CENTER, Vostrel::Widget_Label::HALIGN_CENTER);
    label->mBackgroundColor = Color(0, 0, 0, 191);
    label->setVisible(false);
    mSubtitleWidgetManager->addWidget(label, 0);
}

void NotificationSingleton::_buildVODownloadUI() {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    mVOWidgetManager.reset(new Vostrel::WidgetManager(this, screen));
    // The label and the bar are also kept as plain pointers, which hold only as long as the
    // manager keeps its widgets. The label stays empty until MID_VoiceOverLanguageChanged brings
    // its text.
    mVOLabel = new Vostrel::Widget_Label(
        0, Vector2(0.5f * screen.x, 0.9f * screen.y), Vector2(screen.x, 0.2f * screen.y),
        Vostrel::SharedPtr<Vostrel::Texture>(), std::string(), kNormalFont, 0.0f,
        Vostrel::Widget_Label::VALIGN_CENTER, Vostrel::Widget_Label::HALIGN_CENTER);
    mVOLabel->mTextColor = Color::White;
    mVOLabel->setVisible(false);
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    mVOProgressBar = new Vostrel::Widget_ProgressBar(
        1, Vector2(0.5f * screen.x, 0.95f * screen.y), Vector2(0.3f * screen.x, 0.01f * screen.y),
        textures->getTexture(kVOBarBackground), textures->getTexture(kVOBarFill), 0.0f, 0.0f, 0.0f, 0.0f,
        Vostrel::Widget_ProgressBar::FM_Clamp);
    mVOProgressBar->setVisible(false);
    mVOWidgetManager->addWidget(mVOLabel, 0);
    mVOWidgetManager->addWidget(mVOProgressBar, 0);
}

// ---- start-up ---------------------------------------------------------------------------------

namespace {

void installPanels(bool withResults) {
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    // These callbacks are bound to this one object, so it has to exist for as long as they can be
    // called.
    ScreenManager::setPostUpdateCallback(
        Vostrel::CreateMemberCallbackPtr(*centre, &NotificationSingleton::update));
    ScreenManager::setPostDrawCallback(
        Vostrel::CreateMemberCallbackPtr(*centre, &NotificationSingleton::draw));
    ScreenManager::setTouchFirstResponderCallback(
        Vostrel::CreateMemberCallbackPtr(*centre, &NotificationSingleton::touchFirstResponder));
    Vostrel::AchievementManager::getInstancePtr()->setAchievementNotificationEvent(
        Vostrel::CreateMemberCallbackPtr(*centre, &NotificationSingleton::notifyAchievement));

    // Drops the panels and waiting notes of an earlier start-up before new panels are built.
    centre->clearNotifications();
    Notification::NotificationTransitionBehavior entry;
    Vostrel::CurveManager* curves = Vostrel::CurveManager::getManager();
    curves->getCurve(entry.curveScaleX, kPanelScaleCurve);
    // One curve for both axes keeps the panel's proportions while it scales.
    entry.curveScaleY = entry.curveScaleX;
    curves->getCurve(entry.curveAlpha, kPanelFadeCurve);
    entry.startPos = Vector2(0.0f, 0.0f);
    // The behaviour's default base scale is zero and would shrink the panel to nothing; the
    // default colours are black and would stay black under the fade.
    entry.baseScale = Vector2::One;
    entry.backgroundColor = Color::White;
    entry.textColor = Color::White;
    // Has to run before setTransitionIn, which copies the behaviour. With a length of 0 the entry
    // would be over at the first update.
    entry.calcTransitionLength();
    for (PanelRow const& row : kPanels) {
        if ((!withResults && std::string(row.kind) == kResults) || centre->getNotification(row.kind)) {
            continue; // a kind installed by an earlier start-up keeps its panel
        }
        bool const hd = std::string(row.kind) == kHDAssets;
        // The kind decides the class, and _takeNextNote relies on that when it casts the panel
        // registered as kHDAssets.
        Notification* panel = hd ? new HDAssetsNotification() : new Notification();
        panel->buildUI(row.layout);
        // The ids can be looked up only once buildUI has loaded the widgets. The other panels name
        // no label and depend on the one-widget rule in Notification::_finishedLoadingWidgets.
        if (hd) {
            panel->setTextLabelWithWidgetID(kHDTextLabel);
            panel->setGroupWithWidgetID(kHDGroup);
        }
        panel->setTransitionIn(entry);
        panel->mTimeRate = kPanelTimeRate;
        // Ownership passes to the centre only when this succeeds.
        if (!centre->addNotification(row.kind, panel)) {
            delete panel;
        }
    }
}

} // namespace

void NotificationSingleton::installNotificationHooks() {
    ScreenSettings::Hooks& screens = ScreenSettings::hooks();
    screens.installNotifications = [] { installPanels(true); };
    screens.installMenuNotifications = [] { installPanels(false); };
    screens.registerForSubtitles = [] { getInstancePtr()->registerForSubtitles(); };
    // Hiding, clearing and reloading go through existing(), so such a call does not create a
    // centre, with its textures and widgets, merely to find nothing to do.
    auto hide = [] {
        if (NotificationSingleton* centre = existing()) {
            centre->hideSubtitle();
        }
    };
    screens.clearNotifications = [] {
        if (NotificationSingleton* centre = existing()) {
            centre->clearNotifications();
        }
    };
    screens.hideSubtitle = hide;
    GameSettings::hooks().reloadFont = [] {
        if (NotificationSingleton* centre = existing()) {
            centre->reloadFont();
        }
    };
    VoiceController::hooks().hideSubtitle = hide;
}

// ---- panels and notes -------------------------------------------------------------------------

bool NotificationSingleton::addNotification(std::string const& kind, Notification* panel) {
    if (!panel || mNotifications.count(kind)) {
        Logger::printf(kTag, 4, "NotificationSingleton - a panel of kind [%s] is registered already\n",
                       kind.c_str());
        return false;
    }
    mNotifications[kind] = panel;
    return true;
}

Notification* NotificationSingleton::getNotification(std::string const& kind) const {
    auto it = mNotifications.find(kind);
    return it == mNotifications.end() ? nullptr : it->second;
}

// Destroys the panels and forgets the waiting notes. The current panel is one of those deleted, so
// the pointer, kind and priority must be reset with them, or the next update would step a dead
// panel.
void NotificationSingleton::clearNotifications() {
    for (auto& entry : mNotifications) {
        delete entry.second;
    }
    mNotifications.clear();
    while (!mNotificationQueue.empty()) {
        mNotificationQueue.pop();
    }
    mCurrentNotification = nullptr;
    mCurrentKind.clear();
    mCurrentPriority = kNoPriority;
}

// Only queues the note; update shows it once the running panel has finished leaving. A download
// offer (priority 1, no time limit) is sent away by an achievement (priority 0), and since it left
// the queue when it was shown, it does not come back by itself. A note of equal or larger number
// waits for the running one to end.
void NotificationSingleton::notify(std::string const& text, std::string const& kind, float duration,
                                   int priority) {
    if (priority < mCurrentPriority && mCurrentNotification &&
        mCurrentNotification->getState() != Notification::NS_IDLE) {
        mCurrentNotification->setState(Notification::NS_LEAVING);
    }
    mNotificationQueue.push(NotificationData{text, duration, priority, kind});
}

void NotificationSingleton::notifyAchievement(void* data) {
    auto const* notice = static_cast<Vostrel::AchievementManager::AchievementNotice const*>(data);
    if (!notice) {
        return;
    }
    // In a start-up without the results panel, a notice in that style finds no panel and is
    // dropped by _takeNextNote.
    notify(notice->mText, notice->mResultsStyle ? kResults : kStandard, notice->mDuration,
           kAchievementPriority);
}

// The caller makes sure that the queue is not empty. A note whose kind has no panel is used up
// without showing anything, and the one behind it gets its turn on the next update.
void NotificationSingleton::_takeNextNote() {
    // A copy, because pop destroys the element that top refers to.
    NotificationData const note = mNotificationQueue.top();
    mNotificationQueue.pop();
    Notification* panel = getNotification(note.kind);
    if (!panel) {
        Logger::printf(kTag, 4, "NotificationSingleton - no panel of kind [%s]; note dropped\n",
                       note.kind.c_str());
        return;
    }
    mCurrentNotification = panel;
    mCurrentKind = note.kind;
    mCurrentPriority = note.priority;
    mCurrentNoteSeconds = 0.0f;
    Logger::printf(kTag, 4, "NotificationSingleton - [%s] note shown: %s\n", note.kind.c_str(),
                   note.text.c_str());
    if (note.kind == kHDAssets) {
        // This overload is not part of the base class, hence the cast. The size text is read now,
        // so the offer shows the value of the latest message and not the one from the time it was
        // queued.
        static_cast<HDAssetsNotification*>(panel)->goNotify(note.text, note.duration, mDownloadSizeText);
    } else {
        // A panel without a text label ignores the call and stays idle, so the next update clears
        // it and moves on.
        panel->goNotify(note.text, note.duration);
    }
}

// ---- per frame --------------------------------------------------------------------------------

void NotificationSingleton::update(void* data) {
    // The data is a pointer to the time step in seconds; a null pointer or a step that is not
    // finite counts as 0.
    float const dt = data ? sane(*static_cast<float const*>(data)) : 0.0f;
    if (mCurrentNotification) {
        mCurrentNoteSeconds += dt;
    }
    // The order matters: the running panel steps first, and when it becomes idle the next note
    // starts in the same update, without an empty frame between them. The logged time is real
    // seconds, unlike the panel's own faster timer.
    if (mCurrentNotification && mCurrentNotification->update(dt) == Notification::NS_IDLE) {
        Logger::printf(kTag, 4, "NotificationSingleton - [%s] note gone after %.2f s\n", mCurrentKind.c_str(),
                       mCurrentNoteSeconds);
        mCurrentNotification = nullptr;
        mCurrentPriority = kNoPriority;
        // messageRx compares this kind to avoid a second offer, so it must not outlast the panel.
        mCurrentKind.clear();
    }
    if (!mCurrentNotification && !mNotificationQueue.empty()) {
        _takeNextNote();
    }
    _stepBusy(dt);
    _stepVOBar();
    _stepSubtitle(dt);
    mSubtitleWidgetManager->update(dt);
    mVOWidgetManager->update(dt);
}

void NotificationSingleton::_stepBusy(float dt) {
    // Negative steps count as 0 and long ones are capped, for the timers only; the rotation below
    // uses the full step.
    float const c = dt > 0.0f ? std::min(dt, kBusyStepLimit) : 0.0f;
    mBusyTimer += c;
    mVODownloadTimer += c;
    if (mIsBusy) {
        // Covers a fifth of the remaining way on each update, whatever the step: a distance of 100
        // becomes 80, then 64.
        mBusyPos = mBusyPos.lerp(mBusyOnPos, kBusyApproach);
        mBusyAngle += dt * 360.0f * kDegreesToRadians;
        // Keeps the angle above -pi and up to pi: 3.2 becomes about -3.08, and an exact -pi is
        // turned into pi.
        mBusyAngle = std::remainder(mBusyAngle, 2.0f * kPi);
        if (mBusyAngle <= -kPi) {
            mBusyAngle += 2.0f * kPi;
        }
        // A busy state that nobody ends stops here. Resetting the timer keeps the spinner in place
        // for the hide delay before it slides out.
        if (mBusyTimer > kBusyTimeout) {
            mIsBusy = false;
            mBusyTimer = 0.0f;
        }
    } else if (mBusyTimer > kBusyHideDelay) {
        mBusyPos = mBusyPos.lerp(mBusyOffPos, kBusyApproach);
    }
}

void NotificationSingleton::setBusy(bool busy) {
    // Only the change to busy restarts the timer; repeating the call while busy does not put off
    // the timeout.
    if (busy && !mIsBusy) {
        mBusyTimer = 0.0f;
    }
    mIsBusy = busy;
}

// Only stores the values; _stepVOBar brings them to the widgets on the next update.
void NotificationSingleton::setVODownload(bool downloading, float progress) {
    mVODownloading = downloading;
    mVODownloadProgress = sane(progress);
}

void NotificationSingleton::_stepVOBar() {
    if (mVODownloading) {
        mVOProgressBar->updateValue(mVODownloadProgress);
        mVOLabel->setVisible(true);
        mVOProgressBar->setVisible(true);
    } else if (mVODownloadTimer > kVOBarHideDelay) {
        mVOLabel->setVisible(false);
        mVOProgressBar->setVisible(false);
    }
}

Vostrel::Widget_Label* NotificationSingleton::getSubtitleLabel() const {
    Vostrel::Widget* widget = mSubtitleWidgetManager->getWidget(kSubtitleLabelId);
    return widget && widget->getType() == Vostrel::WT_LABEL ? static_cast<Vostrel::Widget_Label*>(widget)
                                                            : nullptr;
}

// The answer is MID_NotifyBannerHeight, which messageRx stores in mBannerHeight. Until one arrives
// the last known height applies.
void NotificationSingleton::_requestBannerHeight() {
    broadcast(Vostrel::MID_RequestBannerHeight);
}

void NotificationSingleton::_stepSubtitle(float dt) {
    // Set when a line has run out and cleared by showSubtitle. It starts out false, so before the
    // first subtitle the steps below work on an invisible label.
    if (mSubtitleHidden) {
        return;
    }
    _requestBannerHeight();
    Vostrel::Widget_Label* label = getSubtitleLabel();
    if (!label) {
        return;
    }
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // Keeps the line above a banner whose height may change while it is shown. On a 640 x 480
    // screen, with a text 30 high at scale 1 and a text scale of 0.4, h is 30 x 0.4 x 2 = 24;
    // above a banner of 50 the centre lies at 480 - 50 - 37 = 393.
    if (mBannerHeight != 0) {
        Vostrel::BitmapFont* outlined = font(kOutlinedFont);
        float const measured = outlined ? outlined->measureString(mSubtitleText, 1.0f).y : 0.0f;
        float const h = measured * mSubtitleTextScale * screen.x / kDesignWidth;
        mSubtitleWidgetManager->mScreenSize = screen;
        label->setLocalPosition2D(Vector2(screen.x / 2.0f, screen.y - mBannerHeight - (h + 50.0f) / 2.0f));
    }
    if (mSubtitleTimeLeft > 0.0f) {
        mSubtitleTimeLeft -= dt;
        float backgroundTarget = kSubtitleBackgroundTarget;
        float textTarget = 1.0f;
        // Near the end the targets follow the time left: with 0.125 seconds to go they are 0.2 and
        // 0.5.
        if (mSubtitleTimeLeft <= kSubtitleFadeLength) {
            backgroundTarget = kSubtitleBackgroundRate * mSubtitleTimeLeft;
            textTarget = kSubtitleTextRate * mSubtitleTimeLeft;
        }
        // One direction, taken from the background, moves both values. That works because both
        // rise over the same 0.25 seconds: two steps of 0.125 take the background to 0.2 and 0.4
        // and the text to 0.5 and 1. When fading out, the min below pulls both straight to their
        // targets.
        float const d = backgroundTarget > mSubtitleBackgroundAlpha   ? 1.0f
                        : backgroundTarget < mSubtitleBackgroundAlpha ? -1.0f
                                                                      : 0.0f;
        // The time left can fall below 0 in the last step and make the targets negative, hence the
        // lower bound.
        mSubtitleBackgroundAlpha = std::max(
            0.0f, std::min(mSubtitleBackgroundAlpha + dt * kSubtitleBackgroundRate * d, backgroundTarget));
        mSubtitleTextAlpha =
            std::max(0.0f, std::min(mSubtitleTextAlpha + dt * kSubtitleTextRate * d, textTarget));
        // Premultiplied, as everything the game draws: a fading line fades, it does not glow.
        int const alpha = static_cast<int>(mSubtitleTextAlpha * 255.0f);
        label->mTextColor = Color(mSubtitleColor.r, mSubtitleColor.g, mSubtitleColor.b, 255) *
                            (static_cast<float>(alpha) / 255.0f);
        // Black stays black when multiplied by its alpha, so the background needs no scaling.
        label->mBackgroundColor = Color(0.0f, 0.0f, 0.0f, mSubtitleBackgroundAlpha);
        if (mSubtitleTimeLeft <= 0.0f) {
            // Ends both drawing and stepping of the line until showSubtitle clears the flag.
            label->setVisible(false);
            mSubtitleHidden = true;
        }
    }
}

void NotificationSingleton::draw(void* data) {
    (void)data;
    TQScreen::_setPixelProjection();
    // The spinner is still drawn for a while after the busy state has ended, so that its way out
    // can be seen.
    bool const spinner = mIsBusy || mBusyTimer < kBusyDrawAfter;
    if (mCurrentNotification || spinner) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        if (mCurrentNotification) {
            mCurrentNotification->draw(mSpriteBatch);
        }
        if (spinner && mBusyTexture) {
            mSpriteBatch.drawQuad(kBusyLayer, mBusyTexture, mBusyPos, mBusyAngle, mBusySize, Color::White);
        }
        mSpriteBatch.flush();
    }
    if (!mSubtitleHidden) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mSubtitleWidgetManager->drawAll(mSpriteBatch);
        mSpriteBatch.flush();
    }
    if (mVODownloading) {
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mVOWidgetManager->drawAll(mSpriteBatch);
        mSpriteBatch.flush();
    }
    // The screens are exchanged only after everything for this frame has been flushed.
    if (mReloadPending) {
        _checkReload();
    }
}

// Waits for a screen that can be rebuilt: over others, such as a running level, the request stays
// pending and is tried again on each draw. The settings screen ends the request without a rebuild.
void NotificationSingleton::_checkReload() {
    Vostrel::GameScreen* top = ScreenManager::peekTop();
    if (!top) {
        return;
    }
    unsigned int const id = top->getName();
    if (rebuildsAfterDownload(id)) {
        ScreenManager::beginScreenChanges(0);
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(id, PropertyList());
        mReloadPending = false;
    } else if (id == SCREEN_SETTINGS) {
        mReloadPending = false;
    }
}

void NotificationSingleton::touchFirstResponder(void* data) {
    auto* touch = static_cast<Vostrel::TouchFirstResponderEvent*>(data);
    if (!touch || !mCurrentNotification) {
        return;
    }
    switch (touch->event) {
    case Vostrel::TouchFirstResponderEvent::TouchDown:
        // Only a touch that starts inside the panel's box is passed on and consumed; one beside it
        // remains for the screens below.
        if (mCurrentNotification->getAABB().contains(touch->position)) {
            mCurrentNotification->touchDown(touch->finger, touch->position);
            touch->consumed = true;
        }
        break;
    case Vostrel::TouchFirstResponderEvent::TouchMoved:
        // Moves and releases go to the panel wherever they are, so a widget pressed there learns
        // of a finger that has slid off. They are not marked as consumed.
        mCurrentNotification->touchMoved(touch->finger, touch->position, touch->previousPosition);
        break;
    case Vostrel::TouchFirstResponderEvent::TouchUp:
        mCurrentNotification->touchUp(touch->finger, touch->position);
        break;
    default:
        break;
    }
}

// ---- messages ---------------------------------------------------------------------------------

bool NotificationSingleton::messageRx(Vostrel::Message const& message) {
    PropertyList const& p = message.mProperties;
    switch (message.mID) {
    case Vostrel::MID_NotifyContentUpdateAvailable: {
        Vostrel::Property const* size = p.getValueForKey("downloadSize");
        // Kept even when no offer follows; _takeNextNote reads it when an offer is shown.
        mDownloadSizeText = size ? size->asString() : std::string();
        if (ScreenManager::getScreenWithName(SCREEN_GAME)) {
            // Asked again later: a level is not interrupted by an offer.
            Vostrel::DatabaseManager::updateEntry(userDataTable(), eq(ud(UD_EventValue)),
                                                  eq(ud(UD_EventName)),
                                                  Vostrel::SqlValues{0, std::string("DateOfNextTELDCheck")});
            return true;
        }
        Vostrel::Property const* available = p.getValueForKey("isDownloadAvailable");
        // A missing property counts as no download. The offer is not queued while one is on
        // screen, and its duration of -1 keeps it until it is told to leave.
        if (available && available->asInt() != 0 && mCurrentKind != kHDAssets) {
            notify(TextManager::getString("HD_ASSETS"), kHDAssets, -1.0f, kDownloadOfferPriority);
        }
        return true;
    }
    case Vostrel::MID_NotifyBannerHeight:
        // A message without a height leaves the last value in place.
        if (Vostrel::Property const* height = p.getValueForKey("height")) {
            mBannerHeight = height->asInt();
        }
        return false;
    case Vostrel::MID_VoiceOverLanguageChanged: {
        PropertyList values;
        values["s"] = TextManager::getString("LANGUAGE_NAME");
        mVOLabel->setText(
            Vostrel::StringHelper::formatString(TextManager::getString("DOWNLOADING_VO"), values));
        return false;
    }
    default:
        return false;
    }
}

// ---- subtitles --------------------------------------------------------------------------------

void NotificationSingleton::registerForSubtitles() {
    Vostrel::SoundManager::getInstancePtr()->setSubtitleDisplayCallback(
        Vostrel::CreateMemberCallbackPtr(*this, &NotificationSingleton::subtitleCallback));
}

Color NotificationSingleton::speakerColor(std::string const& speaker) const {
    auto it = mSubtitleSpeakerColors.find(speaker);
    return it == mSubtitleSpeakerColors.end() ? Color::White : it->second;
}

void NotificationSingleton::subtitleCallback(void* data) {
    auto const* record = static_cast<Vostrel::SoundManager::SubtitleDisplayParameters const*>(data);
    if (!record) {
        return;
    }
    Logger::printf(kTag, 1, "SUBTITLE! Text[%s] Duration[%f]\n", record->mSubtitleKey.c_str(),
                   record->mSeconds);
    TextManager::SubtitleInfo const info = TextManager::getSubtitle(record->mSubtitleKey);
    // Stored before the line is shown, because _stepSubtitle measures this text to place the line
    // above a banner.
    mSubtitleText = info.mText;
    // A sound of 4 seconds gives 3.8; one of 1 second gives 0.95, which showSubtitle raises to the
    // minimum of 1.5.
    showSubtitle(info.mText, sane(record->mSeconds) * mSubtitleDurationFactor, speakerColor(info.mSpeaker));
}

void NotificationSingleton::showSubtitle(std::string const& text, float duration, Color const& color) {
    // A refused line is dropped, not kept for later, and a line already on screen runs on
    // unchanged.
    if (!GameSettings::subtitlesOn || mCurrentNotification) {
        return;
    }
    Vostrel::Widget_Label* label = getSubtitleLabel();
    if (!label) {
        return;
    }
    mSubtitleHidden = false;
    mSubtitleColor = color;
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // On a screen 640 wide k is 2 and the scale 0.8, and the text is wrapped at 633.6 pixels.
    float const k = screen.x / kDesignWidth;
    float const scale = k * mSubtitleTextScale;
    std::string wrapped = text;
    float h = 0.0f;
    Vostrel::BitmapFont* outlined = font(kOutlinedFont);
    if (outlined && outlined->getLineHeight() > 0.0f) {
        wrapped = outlined->wrapString(text, scale, 0.99f * screen.x);
        h = outlined->measureString(wrapped, scale).y;
    } else {
        Logger::printf(kTag, 3, "NotificationSingleton - no outlined font; the subtitle stays unwrapped\n");
    }
    // The text height plus 20 pixels of room; without a usable font h is 0 and the box is 20 high.
    float const lineHeight = h + 20.0f;
    mSubtitleWidgetManager->mScreenSize = screen;
    _requestBannerHeight();
    label->setBaseSize(Vector2(screen.x, lineHeight));
    // Puts the lower edge of the box on the top of the banner, or on the bottom of the screen when
    // the height is 0.
    label->setLocalPosition2D(Vector2(screen.x / 2.0f, screen.y - mBannerHeight - lineHeight / 2.0f));
    label->reloadFont();
    // The line was measured at this scale; the label draws it so.
    label->mMaxTextScale = scale;
    label->setText(wrapped);
    mSubtitleTimeLeft = std::max(sane(duration), mSubtitleMinDuration);
    label->setVisible(true);
    Logger::printf(kTag, 4, "NotificationSingleton - subtitle shown for %.2f s: %s\n", mSubtitleTimeLeft,
                   text.c_str());
}

// Shortens the time left instead of hiding the label at once, so that _stepSubtitle plays the fade
// and sets the hidden flag. If no line is shown the value has no visible effect, and the next
// showSubtitle overwrites it.
void NotificationSingleton::hideSubtitle() {
    mSubtitleTimeLeft = kHideSubtitleTime;
}

// ---- resources --------------------------------------------------------------------------------

void NotificationSingleton::setBusyTexture(std::string const& path) {
    // draw leaves the spinner out when this yields no texture.
    mBusyTexture = Vostrel::TextureManager::getManager()->getTexture(path);
}

// The subtitle label is not included here: showSubtitle reloads its font for each line.
void NotificationSingleton::reloadFont() {
    for (auto& entry : mNotifications) {
        entry.second->reloadFonts();
    }
    mVOWidgetManager->reloadFonts();
}

// Covers the registered panels, each rebuilt from its own layout path; the subtitle line and the
// download bar are built in code and keep their widgets.
void NotificationSingleton::reloadWidgets() {
    for (auto& entry : mNotifications) {
        entry.second->reloadWidgets();
    }
}

} // namespace Tumbel
