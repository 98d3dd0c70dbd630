// The notification centre: the one object that draws over every screen. It keeps one
// notification panel per kind and a prioritised queue of notes, runs one panel at a time,
// and draws the busy spinner, the subtitle line of the voice lines (in the speaker's
// colour) and the voice-over download bar. It is no screen: start-up installs its update,
// draw and touchFirstResponder as the screen stack's post-update, post-draw and
// first-responder callbacks and its notifyAchievement as the achievements' notice event
// (installNotificationHooks connects every seam of the lower layers to it).
//
// Queue: the note with the largest priority number runs first; a note with a smaller
// number than the running one sends the running panel away (it does not come back).
// Main thread only.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace Vostrel {
class Widget_Label;
class Widget_ProgressBar;
} // namespace Vostrel

namespace Tumbel {

class Notification;

class NotificationSingleton : public Vostrel::WidgetManagerEventHandler, public Vostrel::MessageReceiver {
public:
    // One queued note.
    struct NotificationData {
        std::string text;
        // Seconds; negative: until dismissed.
        float duration;
        int priority;
        // The panel that shows it ("standard", "results", "hd_assets").
        std::string kind;

        // a before b when a's priority number is smaller: the queue's top is the largest.
        struct NotificationCompare {
            bool operator()(NotificationData const& a, NotificationData const& b) const {
                return a.priority < b.priority;
            }
        };
    };

    // mCurrentPriority while no note runs.
    static constexpr int kNoPriority = 100000000;
    static constexpr float kBusyTimeout = 60.0f;
    // How long the spinner is still drawn after it stopped.
    static constexpr float kBusyDrawAfter = 2.0f;

    static NotificationSingleton* getInstancePtr();

    // Fills the seams the lower layers leave for the centre: the screen navigation's hooks
    // (installNotifications, registerForSubtitles, clearNotifications, hideSubtitle), the
    // font reload's and the voice controller's. Called once at start-up by the screen
    // factory.
    static void installNotificationHooks();

    // Destroys the centre (the next getInstancePtr makes a new one); tests only, after they
    // have taken its callbacks out of the screen stack. The program keeps it until exit.
    static void _destroyInstance();

    ~NotificationSingleton() override;

    // Registers and owns the panel; false (the panel is not taken) for a kind already used.
    bool addNotification(std::string const& kind, Notification* panel);
    // Deletes every panel and forgets every note, the running one too.
    void clearNotifications();
    void notify(std::string const& text, std::string const& kind, float duration, int priority);
    // The achievements' notice event: data is an AchievementManager::AchievementNotice.
    void notifyAchievement(void* data);

    // The screen stack's callbacks. update's data points at the frame's step (seconds).
    void update(void* data);
    void draw(void* data);
    // data is the stack's TouchFirstResponderEvent; a touch-down on the running panel is
    // consumed.
    void touchFirstResponder(void* data);
    bool messageRx(Vostrel::Message const& message) override;

    // The sound manager's subtitle display: data is its SubtitleDisplayParameters.
    void registerForSubtitles();
    void subtitleCallback(void* data);
    // Shows a line for the duration (at least mSubtitleMinDuration); nothing while subtitles
    // are off or a panel runs.
    void showSubtitle(std::string const& text, float duration, Vostrel::Color const& color);
    // Lets the line fade out within 0.1 s.
    void hideSubtitle();

    void setBusyTexture(std::string const& path);
    void reloadFont();
    void reloadWidgets();

    // The spinner and the voice-over bar follow these; no service of this platform sets them.
    // Switching it on starts the minute after which it stops by itself.
    void setBusy(bool busy);
    void setVODownload(bool downloading, float progress);

    // Set by the download notice when a content download has finished: the next draw over a
    // screen that can be rebuilt rebuilds it.
    bool mReloadPending;

    // ---- read access for tests and the benchmark ----------------------------------------
    Notification* getCurrentNotification() const { return mCurrentNotification; }
    std::string const& getCurrentKind() const { return mCurrentKind; }
    int getCurrentPriority() const { return mCurrentPriority; }
    size_t getQueuedCount() const { return mNotificationQueue.size(); }
    Notification* getNotification(std::string const& kind) const;
    size_t getNotificationCount() const { return mNotifications.size(); }
    std::string const& getDownloadSizeText() const { return mDownloadSizeText; }
    bool isBusy() const { return mIsBusy; }
    float getBusyTimer() const { return mBusyTimer; }
    float getBusyAngle() const { return mBusyAngle; }
    Vostrel::Vector2 const& getBusyPos() const { return mBusyPos; }
    Vostrel::Vector2 const& getBusyOnPos() const { return mBusyOnPos; }
    Vostrel::Vector2 const& getBusyOffPos() const { return mBusyOffPos; }
    Vostrel::Vector2 const& getBusySize() const { return mBusySize; }
    Vostrel::Widget_Label* getSubtitleLabel() const;
    float getSubtitleTimeLeft() const { return mSubtitleTimeLeft; }
    float getSubtitleBackgroundAlpha() const { return mSubtitleBackgroundAlpha; }
    float getSubtitleTextAlpha() const { return mSubtitleTextAlpha; }
    bool isSubtitleHidden() const { return mSubtitleHidden; }
    Vostrel::Color const& getSubtitleColor() const { return mSubtitleColor; }
    std::string const& getSubtitleText() const { return mSubtitleText; }
    int getBannerHeight() const { return mBannerHeight; }
    Vostrel::Widget_Label* getVOLabel() const { return mVOLabel; }
    Vostrel::Widget_ProgressBar* getVOProgressBar() const { return mVOProgressBar; }
    // The speaker's colour, White for a speaker without one.
    Vostrel::Color speakerColor(std::string const& speaker) const;

private:
    NotificationSingleton();
    NotificationSingleton(NotificationSingleton const&) = delete;
    NotificationSingleton& operator=(NotificationSingleton const&) = delete;

    void _buildSubtitleUI();
    void _buildVODownloadUI();
    void _takeNextNote();
    void _stepBusy(float dt);
    void _stepVOBar();
    void _stepSubtitle(float dt);
    void _requestBannerHeight();
    // Rebuilds the top screen once the download notice asked for it and the top screen allows.
    void _checkReload();

    std::priority_queue<NotificationData, std::deque<NotificationData>, NotificationData::NotificationCompare>
        mNotificationQueue;
    std::map<std::string, Notification*> mNotifications;
    Notification* mCurrentNotification;
    std::string mCurrentKind;
    int mCurrentPriority;
    // Seconds of frames the running note has had (for the log line when it has gone).
    float mCurrentNoteSeconds;
    std::string mDownloadSizeText;
    Vostrel::SpriteBatch mSpriteBatch;
    Vostrel::SharedPtr<Vostrel::Texture> mBusyTexture;
    Vostrel::Vector2 mBusyOnPos;
    Vostrel::Vector2 mBusyOffPos;
    Vostrel::Vector2 mBusyPos;
    Vostrel::Vector2 mBusySize;
    float mBusyAngle;
    bool mIsBusy;
    float mBusyTimer;
    std::unique_ptr<Vostrel::WidgetManager> mSubtitleWidgetManager;
    float mSubtitleTimeLeft;
    Vostrel::Color mSubtitleColor;
    float mSubtitleBackgroundAlpha;
    float mSubtitleTextAlpha;
    float mSubtitleTextScale;
    float mSubtitleMinDuration;
    bool mSubtitleHidden;
    bool mVODownloading;
    float mVODownloadTimer;
    float mVODownloadProgress;
    Vostrel::Widget_ProgressBar* mVOProgressBar;
    Vostrel::Widget_Label* mVOLabel;
    std::unique_ptr<Vostrel::WidgetManager> mVOWidgetManager;
    float mSubtitleDurationFactor;
    int mBannerHeight;
    std::string mSubtitleText;
    std::map<std::string, Vostrel::Color> mSubtitleSpeakerColors;
};

} // namespace Tumbel
