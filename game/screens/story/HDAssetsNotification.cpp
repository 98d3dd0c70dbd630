/*
 * Drives the panel that offers extra content and then shows its download. goNotify() puts the
 * panel into its offer look; from there button presses send requests, and the messages that come
 * back move mPhase on. Phase 0 is the offer, 1 fades its controls out, 2 fades the progress bar
 * and cancel button in, 3 waits while the download runs, 4 fades the panel out and 5 is the end.
 * update() steps the current fade before the base class handles the notification's own state, and
 * mPhaseTimer holds the seconds spent in a fading phase.
 */
#include "game/screens/story/HDAssetsNotification.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/story/NotificationSingleton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::Widget;
using Vostrel::Widget_Label;
using Vostrel::Widget_ProgressBar;
using Vostrel::Widget_PushButton;

namespace {

Color const kClear(0, 0, 0, 0);

// Gives null both for a missing id and for a widget of another type, so the static cast is reached
// only after the type matches. Callers test the result, and a layout may therefore leave widgets
// out.
template <class T> T* widgetOf(Vostrel::WidgetManager* manager, int id, unsigned int type) {
    Widget* widget = manager->getWidget(id);
    return widget && widget->getType() == type ? static_cast<T*>(widget) : nullptr;
}

Widget_Label* label(Vostrel::WidgetManager* manager, int id) {
    return widgetOf<Widget_Label>(manager, id, Vostrel::WT_LABEL);
}

Widget_PushButton* button(Vostrel::WidgetManager* manager, int id) {
    return widgetOf<Widget_PushButton>(manager, id, Vostrel::WT_PUSH_BUTTON);
}

Widget_ProgressBar* bar(Vostrel::WidgetManager* manager, int id) {
    return widgetOf<Widget_ProgressBar>(manager, id, Vostrel::WT_PROGRESS_BAR);
}

void show(Widget* widget, bool visible) {
    if (widget) {
        widget->setVisible(visible);
    }
}

void send(int id) {
    Vostrel::Message const message(Vostrel::MC_Game, id);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The longest prefix of at most max bytes that does not end inside a UTF-8 character.
std::string cutAtCharacter(std::string const& text, size_t max) {
    if (text.size() <= max) {
        return text;
    }
    // Here text[max] exists, because the text is longer than max. Bytes of the form 10xxxxxx
    // continue a character, so the cut moves back to the byte that starts it: for 61 C3 A9 and max
    // 2, A9 is a continuation, end becomes 1, and only 61 is kept.
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace

HDAssetsNotification::HDAssetsNotification()
    : Notification(), Vostrel::MessageReceiver(Vostrel::MC_Game), mButtonTextColor(Color::White),
      mLabelTextColor(Color::Black), mPhase(0), mPhaseTimer(0.0f) {}

HDAssetsNotification::~HDAssetsNotification() {}

void HDAssetsNotification::widgetsLoaded() {
    Vostrel::WidgetManager* m = mWidgetManager.get();
    // The layout's colours are read before a fade can change them; goNotify() restores them and
    // the fades start from them.
    if (Widget_PushButton* accept = button(m, kAcceptButton)) {
        mButtonTextColor = accept->mTextColor;
    }
    if (Widget_Label* offer = label(m, kOfferText)) {
        mLabelTextColor = offer->mTextColor;
    }
    // A layout cannot name a group's members: the whole panel is the group.
    auto* group = widgetOf<Vostrel::Widget_Group>(m, kGroup, Vostrel::WT_GROUP);
    if (!group) {
        return;
    }
    for (Vostrel::PCSNode* node = m->getRoot()->getFirstChild(); node; node = node->getNextSibling()) {
        Widget* widget = dynamic_cast<Widget*>(node);
        // The group must not become its own member, and nodes that are not widgets are passed
        // over.
        if (widget && widget != group) {
            group->addWidget(widget);
        }
    }
}

std::string HDAssetsNotification::disclaimerText(std::string const& sizeText) {
    float size = Vostrel::StringHelper::strToFloat(sizeText);
    // Infinity or NaN would otherwise be printed as a word in the player's text.
    if (!std::isfinite(size)) {
        size = 0.0f;
    }
    // Room enough for the largest float, which takes 39 digits before the point. One decimal is
    // kept: 12.34 becomes "12.3".
    char number[64];
    std::snprintf(number, sizeof(number), "%.1f", static_cast<double>(size));
    Vostrel::PropertyList values;
    values["f"] = std::string(number);
    std::string const text = Vostrel::StringHelper::formatString(
        Vostrel::TextManager::getString("DOWNLOAD_DISCLAIMER_MB"), values);
    // The limit counts bytes, not characters, so a translated text may end after fewer letters.
    return cutAtCharacter(text, kMaxDisclaimerBytes);
}

void HDAssetsNotification::goNotify(std::string const& text, float duration, std::string const& sizeText) {
    Vostrel::WidgetManager* m = mWidgetManager.get();
    // An earlier run may have left these widgets faded or hidden, so colour and visibility are
    // both put back before the note starts.
    if (Widget_PushButton* accept = button(m, kAcceptButton)) {
        accept->mNormalTint = Color::White;
        accept->mTextColor = mButtonTextColor;
        accept->setVisible(true);
    }
    if (Widget_PushButton* dismiss = button(m, kDismissButton)) {
        dismiss->mNormalTint = Color::White;
        dismiss->setVisible(true);
    }
    for (int id : {kOfferText, kDisclaimer}) {
        if (Widget_Label* l = label(m, id)) {
            l->mTextColor = mLabelTextColor;
            l->setVisible(true);
        }
    }
    if (Widget* line = m->getWidget(kStayingLine)) {
        line->mOpacityFactor = 1.0f;
        line->setVisible(true);
    }
    // Clear as well as hidden, so that phase 2 can show the bar without a flash before its fade
    // begins.
    if (Widget_ProgressBar* progress = bar(m, kProgressBar)) {
        progress->mColor = kClear;
        progress->setVisible(false);
        progress->updateValue(0.0f);
    }
    if (Widget_PushButton* cancel = button(m, kCancelButton)) {
        cancel->mNormalTint = kClear;
        cancel->setVisible(false);
    }
    mPhase = 0;
    mPhaseTimer = 0.0f;
    if (mTextLabel) {
        mTextLabel->setText(text);
    }
    _startNote(duration);
    if (Widget_Label* disclaimer = label(m, kDisclaimer)) {
        disclaimer->setText(disclaimerText(sizeText));
    }
}

Notification::NotificationState HDAssetsNotification::update(float dt) {
    // The cleaned step serves both the fade and the base class, so the two clocks advance alike.
    // The phase goes first, so that a state change made at the end of phase 4 is in place when the
    // base class updates.
    dt = _saneStep(dt);
    _stepPhase(dt);
    return Notification::update(dt);
}

void HDAssetsNotification::_stepPhase(float dt) {
    Vostrel::WidgetManager* m = mWidgetManager.get();
    // The time before this step is added, so the first step of a phase draws its starting look.
    float const t = mPhaseTimer;
    switch (mPhase) {
    case 1: {
        for (int id : {kStayingLine, kOfferText}) {
            if (Widget_Label* l = label(m, id)) {
                l->mOpacityFactor = 1.0f;
                l->mTextColor = Color::White;
            }
        }
        // The fade takes half a second: at t = 0.25 the factor is 0.5 and the buttons are half
        // gone.
        float const f = 2.0f * t;
        for (int id : {kAcceptButton, kDismissButton}) {
            if (Widget_PushButton* b = button(m, id)) {
                b->mNormalTint = Color::White.lerp(kClear, f);
            }
        }
        if (Widget_PushButton* accept = button(m, kAcceptButton)) {
            accept->mTextColor = mButtonTextColor.lerp(kClear, f);
        }
        for (int id : {kOfferText, kDisclaimer}) {
            if (Widget_Label* l = label(m, id)) {
                l->mTextColor = mLabelTextColor.lerp(kClear, f);
            }
        }
        mPhaseTimer += dt;
        // The offer's controls are hidden at the change of phase, because a clear widget would
        // still be visible to the widget manager. The bar and the cancel button become visible at
        // the same moment, still clear, and phase 2 brings them up.
        if (mPhaseTimer >= TRANSITION_TIME) {
            mPhase = 2;
            mPhaseTimer = 0.0f;
            show(m->getWidget(kAcceptButton), false);
            show(m->getWidget(kDismissButton), false);
            show(m->getWidget(kDisclaimer), false);
            if (Widget_ProgressBar* progress = bar(m, kProgressBar)) {
                progress->mColor = kClear;
                progress->setVisible(true);
            }
            if (Widget_PushButton* cancel = button(m, kCancelButton)) {
                cancel->mNormalTint = kClear;
                cancel->setVisible(true);
            }
        }
        break;
    }
    case 2: {
        Color const c = kClear.lerp(Color::White, 2.0f * t);
        if (Widget_ProgressBar* progress = bar(m, kProgressBar)) {
            progress->mColor = c;
        }
        if (Widget_PushButton* cancel = button(m, kCancelButton)) {
            cancel->mNormalTint = c;
        }
        mPhaseTimer += dt;
        if (mPhaseTimer >= TRANSITION_TIME) {
            // The fade ends fully shown, not one step short of it.
            if (Widget_ProgressBar* progress = bar(m, kProgressBar)) {
                progress->mColor = Color::White;
            }
            if (Widget_PushButton* cancel = button(m, kCancelButton)) {
                cancel->mNormalTint = Color::White;
            }
            mPhase = 3;
            mPhaseTimer = 0.0f;
        }
        break;
    }
    case 4: {
        // Held at zero, since the phase may last longer than the half second of the fade and a
        // negative factor would give negative colours. At t = 0.25 it is 0.5, and from t = 0.5 on
        // it is 0.
        float const g = std::max(0.0f, 1.0f - 2.0f * t);
        if (Widget_ProgressBar* progress = bar(m, kProgressBar)) {
            progress->mColor = Color::White * g;
        }
        if (Widget_PushButton* cancel = button(m, kCancelButton)) {
            cancel->mNormalTint = Color::White * g;
        }
        for (int id : {kStayingLine, kOfferText}) {
            if (Widget_Label* l = label(m, id)) {
                l->mOpacityFactor = g;
                l->mTextColor = mLabelTextColor * g;
            }
        }
        mPhaseTimer += dt;
        if (mPhaseTimer > FINISH_TIME) {
            // Phase 5 has no case of its own, so later updates do not ask for the next state
            // again.
            mPhase = 5;
            goToNextState();
        }
        break;
    }
    // Phases 0, 3 and 5 have nothing to fade; 0 and 3 last until a button or a message changes
    // them.
    default:
        break;
    }
}

void HDAssetsNotification::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                       Vostrel::Widget* widget) {
    (void)record;
    (void)widget;
    switch (widgetId) {
    case kAcceptButton:
        // The panel keeps its offer look until the message that the download has started sets
        // phase 1.
        send(Vostrel::MID_StartContentDownload);
        break;
    case kDismissButton:
        goToNextState();
        break;
    case kCancelButton:
        // Unlike a dismissal, a cancel must also tell the download's service, and does so before
        // the panel moves on.
        send(Vostrel::MID_DeclineContentDownload);
        goToNextState();
        break;
    default:
        break;
    }
}

bool HDAssetsNotification::messageRx(Vostrel::Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_NotifyContentDownloadStarted:
        mPhase = 1;
        return true;
    case Vostrel::MID_NotifyContentDownloadProgress: {
        Vostrel::Property const* value = message.mProperties.getValueForKey("downloadProgress");
        float progress = value ? value->asFloat() : 0.0f;
        // Done before the comparison below, so that an infinite value cannot pass for a complete
        // download. A missing value also counts as 0.
        if (!std::isfinite(progress)) {
            progress = 0.0f;
        }
        // From full progress on, the cancel button takes no more presses.
        if (progress >= 1.0f) {
            if (Widget_PushButton* cancel = button(mWidgetManager.get(), kCancelButton)) {
                cancel->setEnabled(false);
            }
        }
        if (Widget_ProgressBar* progressBar = bar(mWidgetManager.get(), kProgressBar)) {
            progressBar->updateValue(progress);
        }
        return true;
    }
    case Vostrel::MID_NotifyContentDownloadFinished:
        // The timer restarts with the phase; time left over from an interrupted fade would make
        // the fade-out begin partly done.
        mPhase = 4;
        mPhaseTimer = 0.0f;
        // The reload is only marked here, not carried out. The message returns false, so it is not
        // consumed.
        NotificationSingleton::getInstancePtr()->mReloadPending = true;
        mState = NS_LEAVING;
        return false;
    case Vostrel::MID_AdvanceContentDownloadNotice:
        // Moves the panel on as the dismiss button does, without sending a message.
        goToNextState();
        return false;
    default:
        return false;
    }
}

} // namespace Tumbel
