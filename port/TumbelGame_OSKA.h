// The TV platform's game class. The platform offers none of the services the game's hooks
// ask for (analytics, advertisements, referral store, achievements, authentication, memory
// figures, URLs): most hooks do nothing, two broadcast a message for a platform service,
// and an unlocked achievement becomes a tile message.
#pragma once

#include "game/settings/TumbelGame.h"

#include <string>

namespace Tumbel {

class TumbelGame_OSKA : public TumbelGame {
public:
    // Makes this class the one getInstance() creates.
    static void installAsGameClass();

    // Also routes the game's analytics events (GameSettings::mAnalyticsSink) to
    // sendAnalyticsEvent.
    TumbelGame_OSKA();
    ~TumbelGame_OSKA() override;

    bool messageRx(Vostrel::Message const& message) override;
    void initialize() override;
    void onRelaunch() override;
    void onActivated() override;
    // On the loader thread: loads the properties into the screen and enters it.
    void loadingThreadFunction(Vostrel::GameScreen* screen, Vostrel::PropertyList& properties) override;
    void sendAnalyticsEvent(char const* name, Vostrel::PropertyList properties) override;
    void launchReferralStore() override;
    void authenticatePlayerWithPlatform() override;
    void showPlatformAchievementsView() override;
    void sendAchievementToServer(Vostrel::PropertyList const& properties) override;
    void showAds(int placement) override;
    void hideAds(int placement) override;
    void hideAds() override;
    long getFreeMemory() override;
    long getMemoryUsedByGame() override;
    // 1 / the smoothed frame time, truncated; 0 while that time is not positive.
    int getFPS() override;
    void _applyThreadGLContext() override;
    void resetUserDatabase(int databaseKey) override;
    void openURL(std::string const& url) override;

    void setViewController(void* controller) { mViewController = controller; }

    // "You unlocked <title>. You've earned <stars> stars so far", cut to at most 255 bytes
    // at a character boundary.
    static std::string achievementLine(std::string const& title, int stars);

private:
    void* mViewController = nullptr;
};

} // namespace Tumbel
