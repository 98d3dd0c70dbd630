/*
 * Runs the shared life of a download offer: load a layout, fly its widgets in, answer the download
 * and close buttons, and fly the widgets out again. enter() starts the load, whose callback
 * records one animation per widget; update() steps those records, and a close replays the same
 * records outwards. The download button does not start a download itself: it broadcasts a
 * connection question, and the answer, received in messageRx(), leads to the derived class or to
 * an error dialogue. mClosing and mPopQueued together keep update() from popping the screen twice.
 */
#include "game/screens/story/DownloadOfferScreen.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPTumbel";
// The far end of each fade: at g = 1 _stepAnimation() reaches this colour, at g = 0 the recorded
// one.
Color const kClear(0, 0, 0, 0);
// The fade transition of a close.
unsigned int const kFadeTransition = 1;
// Layers drawn in the first batch (up to and with this one) and from it on in the second.
int const kSplitLayer = 4;

// Where a widget at rest flies from: the side of the screen it is nearest to.
Vector2 offScreenPosition(Vector2 const& rest, Vector2 const& screen, Vector2 const& size) {
    // The sides are tested first, so a widget in a corner flies sideways. On a screen of 1000 by
    // 600, x = 400 is below 450 and gives x = -size.x; x = 500 lies in the middle tenth, so y
    // decides, and 200, being below 300, gives y = -size.y. The full size as margin hides the
    // widget whether its position means its centre or a corner.
    if (rest.x < 0.45f * screen.x) {
        return Vector2(-size.x, rest.y);
    }
    if (rest.x > 0.55f * screen.x) {
        return Vector2(screen.x + size.x, rest.y);
    }
    if (rest.y < 0.5f * screen.y) {
        return Vector2(rest.x, -size.y);
    }
    return Vector2(rest.x, screen.y + size.y);
}

} // namespace

// Listens to MC_Game, the message class that _send() also uses. The layout name is only kept here;
// enter() starts the load.
DownloadOfferScreen::DownloadOfferScreen(unsigned int name, std::string const& layout)
    : TQScreen(name), Vostrel::MessageReceiver(Vostrel::MC_Game), mDownloadStarted(false), mClosing(false),
      mEntered(false), mLayout(layout), mPopQueued(false) {}

DownloadOfferScreen::~DownloadOfferScreen() {}

void DownloadOfferScreen::enter() {
    mEntered = true;
    _buildUI();
}

void DownloadOfferScreen::_buildUI() {
    // Whatever needs the widgets belongs in the callback, which also learns whether the load
    // succeeded.
    Vostrel::WidgetHelper::loadWidgetsXML(
        mLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &DownloadOfferScreen::_finishedLoadingWidgets));
}

void DownloadOfferScreen::_finishedLoadingWidgets(void* data) {
    // The untyped pointer carries the load's result code, and null counts as a failure. After a
    // failure the derived class's set-up is not run.
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4,
                       "DownloadOfferScreen - layout [%s] did not load; the back key closes the screen\n",
                       mLayout.c_str());
        return;
    }
    // The order matters: the derived class may still move or recolour widgets and the text is
    // wrapped anew, and only then are positions and colours recorded. A change made after the
    // recording would be overwritten while the flight runs.
    _widgetsLoaded();
    if (Widget* text = mWidgetManager->getWidget(kText)) {
        if (text->getType() == Vostrel::WT_LABEL) {
            ScreenSettings::wrapTextInLabel(static_cast<Vostrel::Widget_Label*>(text), 1.0f);
        }
    }
    _recordAnimations();
}

void DownloadOfferScreen::_recordAnimations() {
    // The records are keyed by raw widget pointers and own nothing, so the widgets must live as
    // long as their records.
    mWidgetAnimations.clear();
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    for (int id = 0; id <= mWidgetManager->getHighestWidgetId(); ++id) {
        Widget* widget = mWidgetManager->getWidget(id);
        // The ids may have gaps; an unused one gets no record.
        if (!widget) {
            continue;
        }
        TransitionInfo info;
        info.length = kFlyLength;
        info.remaining = kFlyLength;
        info.playingIn = true;
        info.restPos = widget->getLocalPosition2D();
        info.offPos = info.restPos;
        if (id == kFade || id == kText || id == kFadeAndScale) {
            info.types.push_back(TT_FADE);
            if (widget->getType() == Vostrel::WT_LABEL) {
                auto* label = static_cast<Vostrel::Widget_Label*>(widget);
                // Without a texture the colour keeps its opaque black default, which does no harm
                // because _stepAnimation() makes the same test before it sets a label's
                // background.
                if (label->_hasTexture(0)) {
                    info.firstColor = label->mBackgroundColor;
                }
                if (!label->getText().empty()) {
                    info.secondColor = label->mTextColor;
                }
            }
            if (id == kFadeAndScale) {
                info.types.push_back(TT_SCALE);
            }
        } else {
            info.types.push_back(TT_SLIDE);
            info.offPos = offScreenPosition(info.restPos, screen, widget->getSize());
        }
        mWidgetAnimations[widget] = info;
    }
}

// ---- per frame ---------------------------------------------------------------------------------

bool DownloadOfferScreen::_stepAnimation(Widget* widget, TransitionInfo& info, float dt) {
    // The negated comparison makes a NaN count as run out too. A step that reaches zero still
    // draws and returns false, so the end is reported one update later: with a length of 0.5 and
    // steps of 0.25, two updates draw and the third returns true.
    if (!(info.remaining > 0.0f)) {
        return true;
    }
    info.remaining -= dt;
    // f is the share of time left, clamped because the last step can overshoot zero; g is the
    // distance from rest. With 0.4 of 0.5 left, f is 0.8: a widget flying in stands at g = 0.8,
    // one flying out at g = 0.2.
    float const f = info.length > 0.0f ? std::min(1.0f, std::max(0.0f, info.remaining / info.length)) : 0.0f;
    float const g = info.playingIn ? f : 1.0f - f;
    for (TransitionType type : info.types) {
        switch (type) {
        case TT_SCALE:
            widget->setLocalScale2D(Vector2::One.slerp(Vector2(0.5f, 0.5f), g));
            break;
        case TT_SLIDE:
            widget->setLocalPosition2D(info.restPos.slerpin(info.offPos, g));
            break;
        case TT_FADE: {
            Color const c1 = info.firstColor.lerp(kClear, g);
            Color const c2 = info.secondColor.lerp(kClear, g);
            if (widget->getType() == Vostrel::WT_LABEL) {
                auto* label = static_cast<Vostrel::Widget_Label*>(widget);
                label->mTextColor = c2;
                if (label->_hasTexture(0)) {
                    label->mBackgroundColor = c1;
                }
            } else if (widget->getType() == Vostrel::WT_PUSH_BUTTON) {
                auto* button = static_cast<Vostrel::Widget_PushButton*>(widget);
                button->mTextColor = c1;
                button->mNormalTint = c2;
            }
            break;
        }
        }
    }
    return false;
}

void DownloadOfferScreen::update(float dt, bool isTop) {
    // Under another screen everything here stands still, and the flights go on from the same point
    // once the screen is on top again.
    if (!isTop) {
        return;
    }
    // A NaN step would make the remaining times NaN, which _stepAnimation() reads as finished, so
    // a closing screen would vanish without its fly-out.
    if (!std::isfinite(dt)) {
        dt = 0.0f;
    }
    mWidgetManager->update(dt);
    if (_gearTurning()) {
        if (Widget* gear = mWidgetManager->getWidget(kGear)) {
            gear->applyAngleOffsetZ(GEAR_ROTATION_SPEED);
        }
    }
    for (auto& entry : mWidgetAnimations) {
        // The step stands first in the condition so that it also runs while the screen is not
        // closing. All records share one length and end together, so the first one found finished
        // ends the close. Clearing the map invalidates the loop's iterator, hence the return
        // below.
        if (_stepAnimation(entry.first, entry.second, dt) && mClosing) {
            mWidgetAnimations.clear();
            // When the close has queued its own way out, the end of the fly-out only drops the
            // records.
            if (!mPopQueued) {
                mPopQueued = true;
                ScreenManager::popScreen(false);
                ScreenManager::commitScreenChanges();
            }
            return;
        }
    }
}

void DownloadOfferScreen::draw(int layer) {
    if (layer == 0 || !mEntered) {
        return;
    }
    _setPixelProjection();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, -1, kSplitLayer);
    // The first batch is flushed before the second starts, so the higher layers are drawn over it.
    mSpriteBatch.flush();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWidgetManager->drawLayerRange(mSpriteBatch, kSplitLayer, -1);
    mSpriteBatch.flush();
}

// ---- input -------------------------------------------------------------------------------------

void DownloadOfferScreen::backKeyPressed() {
    _closeButtonPressed();
}

void DownloadOfferScreen::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                      Vostrel::Widget* widget) {
    (void)record;
    (void)widget;
    switch (widgetId) {
    case kDownloadButton:
        // Only asks; the download goes on when the answer arrives in messageRx().
        _checkNetworkConnection();
        break;
    case kCloseButton:
        _closeButtonPressed();
        break;
    default:
        break;
    }
}

void DownloadOfferScreen::_checkNetworkConnection() {
    _send(Vostrel::MID_TestNetworkConnection);
}

bool DownloadOfferScreen::messageRx(Vostrel::Message const& message) {
    if (message.mID != Vostrel::MID_NotifyNetworkConnection) {
        return _downloadMessage(message);
    }
    // A missing value counts as no connection, as does a number other than 1.
    Vostrel::Property const* connected = message.mProperties.getValueForKey("IsConnected");
    if (connected && connected->asInt() == 1) {
        _downloadButtonPressed();
    } else {
        _showNetworkError();
    }
    return true;
}

void DownloadOfferScreen::_showNetworkError() {
    Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(kErrorSoundGroup, 1.0f, 1.0f);
    PropertyList dialogue;
    dialogue["DialogueType"] = 0;
    dialogue["Header"] = Vostrel::TextManager::getString("WHOOPS");
    dialogue["Body"] = Vostrel::TextManager::getString("ERROR_NETWORK");
    // While the dialogue is on top, update() returns early, so the gear and the flights pause
    // behind it.
    ScreenManager::pushScreen(SCREEN_DIALOGUE, dialogue);
    ScreenManager::commitScreenChanges();
}

void DownloadOfferScreen::_fileExistsCallback(void* data) {
    auto const* answer = static_cast<Vostrel::FileManager::FileExistsCallbackParameters const*>(data);
    // Without a file, or without the "loc_texture" mark in the user data, the logo keeps the
    // texture it has.
    if (!answer || !answer->mExists || !answer->mUserData || !answer->mUserData->keyExists("loc_texture")) {
        return;
    }
    if (Widget* logo = mWidgetManager->getWidget(kLogo)) {
        logo->setTexture(0, Vostrel::TextureManager::getManager()->getTexture(answer->mPath));
    }
}

// ---- the download's widgets and the way out ------------------------------------------------------

void DownloadOfferScreen::_setDownloadWidgets(bool downloading) {
    // The button and the progress widgets exclude each other, and a layout may lack one of them.
    if (Widget* download = mWidgetManager->getWidget(kDownloadButton)) {
        download->setVisible(!downloading);
    }
    for (int id : {static_cast<int>(kProgressBar), static_cast<int>(kGear)}) {
        if (Widget* widget = mWidgetManager->getWidget(id)) {
            widget->setVisible(downloading);
        }
    }
}

void DownloadOfferScreen::_setProgress(float value) {
    Widget* widget = mWidgetManager->getWidget(kProgressBar);
    // The type is checked before the cast, and a value that is not finite is shown as 0.
    if (widget && widget->getType() == Vostrel::WT_PROGRESS_BAR) {
        static_cast<Vostrel::Widget_ProgressBar*>(widget)->updateValue(std::isfinite(value) ? value : 0.0f);
    }
}

void DownloadOfferScreen::_startFlyOut() {
    for (auto& entry : mWidgetAnimations) {
        entry.second.playingIn = false;
        // A finished fly-in has no time left, so without the full length here the fly-out would
        // count as ended on the next update.
        entry.second.remaining = entry.second.length;
    }
}

bool DownloadOfferScreen::_beginClosing(int cancelMessage) {
    // A second press during the fly-out must neither send the cancel message again nor restart the
    // flight; false tells the caller so.
    if (mClosing) {
        return false;
    }
    mClosing = true;
    _send(cancelMessage);
    _startFlyOut();
    return true;
}

void DownloadOfferScreen::_commitUnderFade() {
    // Set before the commit, so that the end of a running fly-out does not pop a second screen.
    mPopQueued = true;
    PropertyList fade;
    fade[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
    ScreenManager::commitScreenChanges(kFadeTransition, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH,
                                       fade);
}

void DownloadOfferScreen::_send(int id, PropertyList const& payload) {
    Vostrel::Message const message(Vostrel::MC_Game, id, payload);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

} // namespace Tumbel
