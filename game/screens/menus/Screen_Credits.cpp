/*
 * Shows the credits page with stars that fall over it in endless rounds. enter() loads the layout,
 * makes the stars and queues the opening fall; update() runs the timeline and has _resetStars()
 * queue the next round once every star's track is empty. The version takes a separate path: the
 * loaded layout triggers a request, and messageRx() writes the answer into the label. enter() must
 * come before the first update(): without stars all tracks count as empty, and _resetStars() would
 * use up the opening placement on nothing.
 */
#include "game/screens/menus/Screen_Credits.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/StarSeed.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/Action_MoveInteractiveObject.h"
#include "game/screens/menus/Action_RotateInteractiveObject.h"
#include "game/screens/menus/Screen_Settings.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cstdlib>

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::ScreenCoord;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_Credits";
// Fractions of the screen width, one for each star: on a screen 1000 wide the stars open at 290,
// 500 and 710.
float const kOpeningX[Screen_Credits::kStarCount] = {0.29f, 0.5f, 0.71f};
float const kOpeningY = -0.3f;
float const kOpeningDelay = 0.25f;
// Once in this many seconds one frame passes without a widget update.
float const kElapsedWrap = 10.0f;
int const kCurtainLayer = 10;
int const kExternalPage = 6;

void send(int id, PropertyList const& properties = PropertyList()) {
    Vostrel::Message const message(Vostrel::MC_Game, id, properties);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The point of a screen fraction in pixels.
Vector2 pixels(float fx, float fy) {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    return Vector2(fx * screen.x, fy * screen.y);
}

} // namespace

const float Screen_Credits::STAR_START_Y = -1.4f;
// Just past the bottom edge, which lies at 1.0; y grows downwards.
const float Screen_Credits::STAR_END_Y = 1.09f;
const float Screen_Credits::STAR_MIN_X = 0.19f;
const float Screen_Credits::STAR_MAX_X = 0.81f;
const float Screen_Credits::STAR_LAST_X = 0.91f;
char const* const Screen_Credits::kLayout = "/Tumbel/Data/SN_Credits.xml";
char const* const Screen_Credits::kStarObject = "/Tumbel/Objects/star.hs";

Screen_Credits::Screen_Credits()
    : TQScreen(SCREEN_CREDITS), Vostrel::MessageReceiver(Vostrel::MC_Game), mElapsed(0.0f),
      mFirstStarPlacement(true), mNavigating(false), mVersionFilled(false), mFallCount(0) {}

Screen_Credits::~Screen_Credits() {
    // The actions hold the stars; they go first.
    mTimeline.clearActions();
    // The stars were made with new in enter() and belong to this screen.
    for (StarSeed* star : mStars) {
        delete star;
    }
}

void Screen_Credits::enter() {
    PropertyList view;
    view["location"] = "screen_credits";
    GameSettings::sendAnalyticsEvent("page_view", view);
    mElapsed = 0.0f;
    send(Vostrel::MID_CreditsEntered);
    _buildUI();
    float const h = ScreenCoord::getScreenResolution().y;
    for (int i = 0; i < kStarCount; ++i) {
        // A decoration without a world: it neither touches fluid nor asks a level anything.
        auto* star = new StarSeed(Vector2::Zero, 0.0f, Vector2::One, nullptr);
        star->init(kStarObject, PropertyList(), Vostrel::SharedPtr<Vostrel::Callback>());
        // The size follows the screen height, and the negative y turns the object over for a space
        // whose y grows downwards: a height of 800 gives 8 and -8.
        star->setScale(Vector2(0.01f * h, -0.01f * h));
        star->mIgnoreNearbyFluid = true;
        // mStars and mSpinning grow together, because _resetStars() uses one index for both.
        mStars.push_back(star);
        mSpinning.push_back(false);
    }
    _resetStars();
}

void Screen_Credits::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Credits::_finishedLoadingWidgets));
}

void Screen_Credits::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    // A missing result counts as a failed load. The version request, the text scaling and the
    // curtains are then all left out.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Credits - layout [%s] did not load; only back works\n", kLayout);
        return;
    }
    // The port answers inside this call.
    send(Vostrel::MID_RequestVersion);
    // Comes after the request, when the version has been filled in, so the scaling works on final
    // texts.
    ScreenSettings::setTextToSmallestScale(mWidgetManager, WN_FirstScaledText, WN_LastScaledText, -1);
    Screen_Settings::_addSideCurtains(mWidgetManager, kCurtainLayer);
}

// ---- the version ------------------------------------------------------------------------------

std::string Screen_Credits::_versionLine(std::string const& format, std::string const& version) {
    PropertyList values;
    values["s"] = version;
    std::string line = Vostrel::StringHelper::formatString(format, values);
    if (line.size() > kVersionBytes) {
        // line[cut] is the first byte to be dropped and exists because the line is longer than the
        // limit. If it is the A9 of the two-byte character C3 A9, cut steps back once to C3 and
        // the whole character goes.
        size_t cut = kVersionBytes;
        // Never end inside a character: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        line.resize(cut);
    }
    return line;
}

// Returns false even after using the answer, so the message is not consumed. An answer that finds
// no label leaves mVersionFilled unset, and a later one can still fill the line.
bool Screen_Credits::messageRx(Vostrel::Message const& message) {
    if (message.mID != Vostrel::MID_NotifyVersion || mVersionFilled) {
        return false;
    }
    Widget* widget = mWidgetManager->getWidget(WN_Version);
    if (!widget || widget->getType() != Vostrel::WT_LABEL) {
        return false;
    }
    Vostrel::Property const* version = message.mProperties.getValueForKey("version");
    auto* label = static_cast<Vostrel::Widget_Label*>(widget);
    // The label's own text is the format, which is why it can be filled just once. An answer
    // without a version puts an empty string in its place.
    label->setText(_versionLine(label->getText(), version ? version->asString() : std::string()));
    // A screen above asks again; the filled line is no format any more.
    mVersionFilled = true;
    return false;
}

// ---- the stars --------------------------------------------------------------------------------

void Screen_Credits::_resetStars() {
    float const width = ScreenCoord::getScreenResolution().x;
    for (int i = 0; i < int(mStars.size()); ++i) {
        StarSeed* star = mStars[size_t(i)];
        float x;
        float y0;
        float delay;
        bool spin = false;
        if (mFirstStarPlacement) {
            x = kOpeningX[i];
            y0 = kOpeningY;
            star->makeHappy();
            delay = kOpeningDelay;
        } else {
            if (i == 0) {
                x = STAR_MIN_X + Vostrel::randomRange(0.0f, 0.0f);
            } else {
                // Builds on the neighbour's new position, set earlier in this same loop, so the
                // stars must be placed in index order. From 0.19 a step of 0.35 leads to 0.54; a
                // further step of 0.4 would give 0.94 and is cut to 0.91.
                x = mStars[size_t(i - 1)]->getLocalPosition2D().x / width + Vostrel::randomRange(0.28f, 0.4f);
                if (x <= 0.0f) {
                    x = 0.0f;
                }
                x = std::min(x, STAR_LAST_X);
            }
            delay = Vostrel::randomRange(0.0f, 6.0f);
            y0 = STAR_START_Y;
            // Of the 100 values, 0 to 45 make a happy star (46 percent), 46 to 83 a sad or an
            // abandoned one (about 19 percent each), and 84 to 99 a frightened one that spins (16
            // percent).
            int const r = std::rand() % 100;
            if (r <= 45) {
                star->makeHappy();
            } else if (r <= 83) {
                if (std::rand() % 2 == 1) {
                    star->makeSad();
                } else {
                    star->wasAbandoned();
                }
            } else {
                star->makeAfraid();
                spin = true;
            }
        }
        // Undoes the turn that a spin in the last round left behind.
        star->setAngle(0.0f);
        star->setPosition(pixels(x, y0));
        // Keeps the star's own x, so it falls straight down. On a screen 1000 high a later round
        // goes from -1400 to 1090, on average about 290 to 380 pixels a second.
        Vector2 const target(star->getLocalPosition2D().x, pixels(0.0f, STAR_END_Y).y);
        float const duration = Vostrel::randomRange(6.5f, 8.5f);
        auto* fall = new Vostrel::ActionSequence();
        fall->addAction(new Vostrel::Action_Delay(delay));
        auto* together = new Vostrel::ActionConcurrent();
        together->addAction(new Action_MoveInteractiveObject(star, target, duration, false));
        if (spin) {
            // Runs for the same duration as the move, so the spin does not hold the track open
            // after the star has landed.
            together->addAction(new Action_RotateInteractiveObject(star, Vostrel::randomRange(7.5f, 29.0f), duration));
        }
        fall->addAction(together);
        // Each star has its own track, which lets update() ask for each one whether its fall is
        // over.
        mTimeline.addActionToTrack(i, fall);
        mSpinning[size_t(i)] = spin;
    }
    // Cleared after the loop, since every star of the opening round has to see it set.
    mFirstStarPlacement = false;
    ++mFallCount;
}

// ---- actions ----------------------------------------------------------------------------------

void Screen_Credits::handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) {
    (void)record;
    (void)widget;
    // Once a legal page has been opened, further buttons are ignored, WN_Back included. A direct
    // call of backKeyPressed() does not pass through here and depends on mLeaving alone.
    if (mNavigating) {
        return;
    }
    switch (widgetId) {
    case WN_Back:
        backKeyPressed();
        return;
    case WN_TermsOfService:
        ScreenSettings::goTOS();
        mNavigating = true;
        return;
    case WN_Privacy:
        ScreenSettings::goPrivacyPolicy();
        mNavigating = true;
        return;
    // Leaves mNavigating unset, so the page stays usable and the link can be pressed again.
    case WN_ExternalPage: {
        PropertyList page;
        page["URLName"] = kExternalPage;
        send(Vostrel::MID_OpenURL, page);
        return;
    }
    default:
        return;
    }
}

void Screen_Credits::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goSettings(false, PropertyList());
}

// ---- life cycle -------------------------------------------------------------------------------

void Screen_Credits::update(float dt, bool isTop) {
    (void)isTop;
    mTimeline.performExecute(dt);
    mElapsed += dt;
    bool landed = true;
    // The round ends with its slowest star. One with no delay and 6.5 seconds of fall waits 8
    // seconds below the screen for one with a delay of 6 and a fall of 8.5.
    for (int i = 0; i < kStarCount; ++i) {
        landed = landed && mTimeline.getActionUnitsForTrack(i) == 0;
    }
    if (landed) {
        _resetStars();
    }
    if (mElapsed >= kElapsedWrap) {
        mElapsed = 0.0f;
    } else {
        mWidgetManager->update(dt);
    }
    // Outside the branch above, so the stars keep moving in the frame that the widgets miss.
    for (StarSeed* star : mStars) {
        star->update(dt);
    }
}

void Screen_Credits::draw(int layer) {
    _drawWidgetPass(layer);
}

void Screen_Credits::_drawInWidgetBatch() {
    // Adds to mSpriteBatch without starting or flushing it, so the batch must already be running
    // when this is called.
    for (StarSeed* star : mStars) {
        star->draw(&mSpriteBatch, InteractiveObject::DL_FRONT, false, 0.2f);
    }
}

} // namespace Tumbel
