/*
 * Writes free memory, used memory and frame rate into three labels, asking the game for new values
 * about once a second. The enter method loads the layout, its callback looks up the labels, and
 * update gathers time until _refresh is due. A line is skipped while its label is null, so update
 * can run without a loaded layout.
 */
#include "game/screens/tools/Screen_DebugInfoOverlay.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/TumbelGame.h"

namespace Tumbel {

namespace {

// Bytes as mebibytes; the queries answer unsigned byte counts.
float mebibytes(long bytes) {
    // The unsigned cast keeps a count too large for a signed long from showing as negative. For
    // example, 3145728 bytes give 3.0.
    return static_cast<float>(static_cast<unsigned long>(bytes)) * (1.0f / 1048576.0f);
}

// The label's text from a one-letter format key and its value; a missing label: nothing.
void show(Vostrel::Widget_Label* label, char const* format, char const* key, Vostrel::Property const& value) {
    // The key is the letter after the percent sign in the format, so "m" fills %m. The label is
    // dereferenced here; _refresh tests it before each call.
    Vostrel::PropertyList properties;
    properties[key] = value;
    label->setText(Vostrel::StringHelper::formatString(format, properties));
}

} // namespace

char const* const Screen_DebugInfoOverlay::kLayoutPath = "/Tumbel/Data/SN_DebugInfoOverlay.xml";

Screen_DebugInfoOverlay::Screen_DebugInfoOverlay()
    : TQScreen(SCREEN_DEBUG_INFO_OVERLAY), Vostrel::MessageReceiver(Vostrel::MC_Game), mFreeLabel(nullptr),
      mUsedLabel(nullptr), mFrameRateLabel(nullptr), mRefreshTimer(100.0f) {}

Screen_DebugInfoOverlay::~Screen_DebugInfoOverlay() {}

void Screen_DebugInfoOverlay::enter() {
    _buildUI();
}

void Screen_DebugInfoOverlay::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_DebugInfoOverlay::_finishedLoadingWidgets));
}

void Screen_DebugInfoOverlay::_finishedLoadingWidgets(void*) {
    // Whatever the result: a label the layout lacks stays null and its line is skipped.
    auto label = [this](int id) {
        Vostrel::Widget* widget = mWidgetManager->getWidget(id);
        // The cast itself checks nothing, so the type is tested first; another kind of widget
        // under the id counts as missing.
        return widget && widget->getType() == Vostrel::WT_LABEL ? static_cast<Vostrel::Widget_Label*>(widget)
                                                                : nullptr;
    };
    mFreeLabel = label(kFreeLabelId);
    mUsedLabel = label(kUsedLabelId);
    mFrameRateLabel = label(kFrameRateLabelId);
}

void Screen_DebugInfoOverlay::update(float dt, bool) {
    mRefreshTimer += dt;
    if (mRefreshTimer > kRefreshPeriod) {
        // Starts again from 0 and drops the excess: steps of 0.4 s refresh at 1.2 s, and the next
        // wait is a full one.
        mRefreshTimer = 0.0f;
        _refresh();
    }
    mWidgetManager->update(dt);
}

void Screen_DebugInfoOverlay::_refresh() {
    TumbelGame* game = TumbelGame::getInstance();
    // The timer is already reset, so without a game the next try comes a whole period later.
    if (!game) {
        return;
    }
    if (mFreeLabel) {
        show(mFreeLabel, "Free: %m", "m", Vostrel::Property(mebibytes(game->getFreeMemory())));
    }
    if (mUsedLabel) {
        show(mUsedLabel, "Used: %m", "m", Vostrel::Property(mebibytes(game->getMemoryUsedByGame())));
    }
    if (mFrameRateLabel) {
        show(mFrameRateLabel, "FPS: %d", "d", Vostrel::Property(game->getFPS()));
    }
}

void Screen_DebugInfoOverlay::draw(int layer) {
    _drawWidgetPass(layer);
}

bool Screen_DebugInfoOverlay::messageRx(Vostrel::Message const&) {
    return false;
}

void Screen_DebugInfoOverlay::reloadFonts() {
    mWidgetManager->reloadFonts();
}

} // namespace Tumbel
