// The credits page over the settings backdrop: the credits text with the application's
// version, the buttons to the terms of service and the privacy policy, a button for an
// external page, and three decorative stars that fall through the page again and again,
// some of them spinning. The terms and privacy screens are pushed over it; coming back from
// them builds a new credits page.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

#include <vector>

namespace Tumbel {

class StarSeed;

class Screen_Credits : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Widget ids of "/Tumbel/Data/SN_Credits.xml".
    enum WidgetName {
        WN_Back = 50,
        WN_Version = 200,
        WN_TermsOfService = 300,
        WN_Privacy = 301,
        WN_FirstScaledText = 400,
        WN_ExternalPage = 402,
        WN_LastScaledText = 403,
    };

    // Screen fractions of the star fall (y grows downwards).
    static const float STAR_START_Y;
    static const float STAR_END_Y;
    static const float STAR_MIN_X;
    static const float STAR_MAX_X;
    // The farthest right a later fall starts a star.
    static const float STAR_LAST_X;
    static constexpr int kStarCount = 3;
    // The longest version line kept, in bytes.
    static constexpr size_t kVersionBytes = 127;

    static char const* const kLayout;
    static char const* const kStarObject;

    Screen_Credits();
    ~Screen_Credits() override;

    // Page view, the layout, then the three stars in their opening places.
    void enter() override;
    void exit() override {}
    // The stars' timeline, a new fall once all three have landed, the widgets (but for one
    // frame in every 10 s) and the stars.
    void update(float dt, bool isTop) override;
    // The settings pages' widget pass with the stars' front layer in the same batch.
    void draw(int layer) override;
    // Once: back to the settings page.
    void backKeyPressed() override;
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // Fills the version line (not consumed: other screens hear it too).
    bool messageRx(Vostrel::Message const& message) override;

    void _finishedLoadingWidgets(void* data);
    // Places the three stars at the top of a new fall and queues their fall.
    void _resetStars();
    // The version line: the layout's text with "%s" replaced by the version (never a printf
    // format), cut to kVersionBytes on a character boundary.
    static std::string _versionLine(std::string const& format, std::string const& version);

    // ---- read access for tests ------------------------------------------------------------
    std::vector<StarSeed*> const& getStars() const { return mStars; }
    std::vector<bool> const& getSpinning() const { return mSpinning; }
    float getElapsed() const { return mElapsed; }
    bool isNavigating() const { return mNavigating; }
    // Falls started so far, the opening one included.
    int getFallCount() const { return mFallCount; }

protected:
    void _drawInWidgetBatch() override;

private:
    float mElapsed;
    bool mFirstStarPlacement;
    std::vector<StarSeed*> mStars;
    // Whether each star spins in the current fall.
    std::vector<bool> mSpinning;
    bool mNavigating;
    bool mVersionFilled;
    int mFallCount;
};

} // namespace Tumbel
