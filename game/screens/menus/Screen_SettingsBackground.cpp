/*
 * Draws the backdrop behind the settings page from its own layout, in three passes over the widget
 * layers: the base picture, a shade that darkens it, and the remaining layers on top. Each pass is
 * begun, blended and flushed separately because the blend mode differs between them. Apart from
 * that, the screen only asks for music on entry and keeps its widgets updated.
 */
#include "game/screens/menus/Screen_SettingsBackground.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/BackdropDrawing.h"

#include <cstdint>

namespace Tumbel {

namespace {

char const* const kTag = "Screen_SettingsBackground";
char const* const kLayout = "/Tumbel/Data/SN_SettingsBackground.xml";

} // namespace

Screen_SettingsBackground::Screen_SettingsBackground() : BackdropScreen(SCREEN_SETTINGS_BACKGROUND) {}

Screen_SettingsBackground::~Screen_SettingsBackground() {}

void Screen_SettingsBackground::enter() {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    // Hub music that is already playing carries on; otherwise group 0 is requested.
    if (!sound->isHubMusicPlaying()) {
        sound->mRequestedMusicGroup = 0;
    }
    _buildUI();
}

void Screen_SettingsBackground::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_SettingsBackground::_finishedLoadingWidgets));
}

void Screen_SettingsBackground::_finishedLoadingWidgets(void* result) {
    // A failed load is only logged, and the screen stays open without its picture.
    if (!result || *static_cast<int32_t*>(result) != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_SettingsBackground - the layout did not load\n");
    }
}

void Screen_SettingsBackground::loadPropertyList(Vostrel::PropertyList const& properties) {
    (void)properties;
}

void Screen_SettingsBackground::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
}

void Screen_SettingsBackground::draw(int layer) {
    // In the layer-1 pass, before the settings page above draws its own widgets.
    if (layer == 0) {
        return;
    }
    BackdropDrawing::begin(mSpriteBatch);
    mWidgetManager->drawLayerRange(mSpriteBatch, 0, 0);
    mSpriteBatch.flush();

    // The shade: source times destination, plus destination where the shade is clear.
    BackdropDrawing::begin(mSpriteBatch);
    // Set after begin and before flush, so that it applies to this batch. With premultiplied
    // colours, a shade of 0.5 at alpha 1 turns a picture value of 0.8 into 0.5 * 0.8 + 0.8 * 0 =
    // 0.4, while a clear texel (0, alpha 0) leaves 0.8 as it was.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetManager->drawLayerRange(mSpriteBatch, 1, 1);
    mSpriteBatch.flush();

    BackdropDrawing::begin(mSpriteBatch);
    // Back to premultiplied blending, or the upper layers would be multiplied into the picture
    // like the shade.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetManager->drawLayerRange(mSpriteBatch, 2, -1);
    mSpriteBatch.flush();
}

} // namespace Tumbel
