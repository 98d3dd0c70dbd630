/*
 * Scrolls a long text by moving its block widgets. The first block is the anchor: the wheel
 * methods work out a new height for it, and _placeColumn stacks the others beneath. The scroll
 * position is not stored but read back from that block at each step. Nothing moves until the
 * loaded layout has passed its checks, which also record the top position.
 */
#include "game/screens/menus/Screen_LegalText.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Vector2;
using Vostrel::Widget;

namespace {
char const* const kTag = "Screen_LegalText";
} // namespace

// The scroll limit equals the number of blocks: 2 to 8 are seven, and 2 to 6 in the privacy text
// are five. A layout with more blocks needs both numbers changed.
Screen_LegalText::Text const Screen_LegalText::kTermsOfService = {SCREEN_TERMS_OF_SERVICE,
                                                                  "/Tumbel/Data/SN_TermsOfService.xml", 8, 7.0f};
Screen_LegalText::Text const Screen_LegalText::kPrivacy = {SCREEN_PRIVACY, "/Tumbel/Data/SN_Privacy.xml", 6, 5.0f};

// mText is a reference, so the row passed in must outlive the screen, as the two static rows do.
Screen_LegalText::Screen_LegalText(Text const& text)
    : TQScreen(text.screenId), Vostrel::MessageReceiver(Vostrel::MC_Game), mText(text), mTopY(0.0f),
      mCanScroll(false) {}

Screen_LegalText::~Screen_LegalText() {}

void Screen_LegalText::enter() {
    Vostrel::PropertyList event;
    event["Event"] = "ScreenEvent";
    // Both texts report themselves as the credits, the page they belong to.
    event["ScreenEnter"] = "Screen_Credits";
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_TrackScreenEvent, event));
    _buildUI();
}

void Screen_LegalText::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        mText.layout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_LegalText::_finishedLoadingWidgets));
}

void Screen_LegalText::_finishedLoadingWidgets(void* data) {
    // Scrolling stays off until all checks below have passed, also when the layout is loaded anew.
    mCanScroll = false;
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_LegalText - layout [%s] did not load; the text stays still\n",
                                mText.layout);
        return;
    }
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_RequestVersion));
    // This check lets _placeColumn and the wheel methods use the blocks without testing for null.
    for (int id = kFirstBlock; id <= mText.lastBlock; ++id) {
        if (!mWidgetManager->getWidget(id)) {
            Vostrel::Logger::printf(kTag, 4, "Screen_LegalText - layout [%s] lacks text block [%d]; the text stays still\n",
                                    mText.layout, id);
            return;
        }
    }
    // The layout's own position of the first block is the largest y the column may reach.
    mTopY = mWidgetManager->getWidget(kFirstBlock)->getLocalPosition2D().y;
    mCanScroll = true;
}

// ---- the wheel --------------------------------------------------------------------------------

void Screen_LegalText::_placeColumn(float y) {
    Widget* previous = mWidgetManager->getWidget(kFirstBlock);
    float const x = previous->getLocalPosition2D().x;
    previous->setLocalPosition2D(Vector2(x, y));
    for (int id = kFirstBlock + 1; id <= mText.lastBlock; ++id) {
        Widget* block = mWidgetManager->getWidget(id);
        // Positions are centres, so neighbours lie half of each height apart. With the first block
        // at 100, heights of 300 and 500 put the second at 100 + 150 + 250 = 500.
        y += 0.5f * previous->getSize().y + 0.5f * block->getSize().y;
        block->setLocalPosition2D(Vector2(x, y));
        previous = block;
    }
}

void Screen_LegalText::scrollWheelDown() {
    if (!mCanScroll) {
        return;
    }
    Widget* first = mWidgetManager->getWidget(kFirstBlock);
    float const h = first->getSize().y;
    if (!(h > 0.0f)) {
        // A block without height gives no step to move by.
        return;
    }
    // With a top of 300, h = 400 and a limit of 7 this is 300 - 2800 + 200 = -2300. Seven blocks
    // of equal height then end with the last centre at 100, half a block above the top position.
    float const lowest = mTopY - mText.scrollLimit * h + 0.5f * h;
    // Moving up lowers y, so the larger value wins and the last step stops exactly at the limit.
    _placeColumn(std::max(first->getLocalPosition2D().y - kWheelDownPart * h, lowest));
}

void Screen_LegalText::scrollWheelUp() {
    if (!mCanScroll) {
        return;
    }
    Widget* first = mWidgetManager->getWidget(kFirstBlock);
    // The smaller value wins here, so the column never sinks below its opening place.
    _placeColumn(std::min(first->getLocalPosition2D().y + kWheelUpPixels, mTopY));
}

// ---- the rest ---------------------------------------------------------------------------------

void Screen_LegalText::handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) {
    (void)record;
    (void)widget;
    if (widgetId == kBackButton) {
        backKeyPressed();
    }
}

bool Screen_LegalText::messageRx(Vostrel::Message const& message) {
    (void)message;
    return false;
}

void Screen_LegalText::backKeyPressed() {
    // A second press before the screen is gone must not ask for the credits page again.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goCredits(false);
}

void Screen_LegalText::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
}

void Screen_LegalText::draw(int layer) {
    _drawWidgetPassWithoutLayerOne(layer);
}

} // namespace Tumbel
