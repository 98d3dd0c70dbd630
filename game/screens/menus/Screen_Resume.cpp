/*
 * Loads the resume overlay's layout, puts the logo for the current language on it and turns its
 * two buttons into actions. The logo waits for the layout callback, since its widget does not
 * exist earlier. Resume is only broadcast as a message for others to act on, while restart calls
 * the live gameplay screen directly.
 */
#include "game/screens/menus/Screen_Resume.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"

#include <GLES/gl.h>

namespace Tumbel {

namespace {
char const* const kTag = "Screen_Resume";
} // namespace

char const* const Screen_Resume::kLayout = "/Tumbel/Data/SN_Resume.xml";

Screen_Resume::Screen_Resume() : TQScreen(SCREEN_RESUME) {}

Screen_Resume::~Screen_Resume() {}

void Screen_Resume::enter() {
    _buildUI();
}

void Screen_Resume::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Resume::_finishedLoadingWidgets));
}

void Screen_Resume::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    // A null result counts as a failed load; the logo is then left alone.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Resume - layout [%s] did not load\n", kLayout);
        return;
    }
    _setGameLogoForLanguage();
}

// Builds the path from the main menu's lettering code, so both screens map languages alike apart
// from Chinese. A lettering of "zh-Hant" becomes "zh" and gives
// "/Tumbel/Textures/KPZ_Logo_zh.webp".
std::string Screen_Resume::_logoPathForLanguage(std::string const& code) {
    std::string lettering = Screen_MainMenu_v2::_logoLanguageCode(code);
    // Both Chinese scripts share one lettering here.
    if (lettering == "zh-Hans" || lettering == "zh-Hant") {
        lettering = "zh";
    }
    return "/Tumbel/Textures/KPZ_Logo_" + lettering + ".webp";
}

void Screen_Resume::_setGameLogoForLanguage() {
    Vostrel::Widget* logo = mWidgetManager->getWidget(WN_Logo);
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    // A layout without the logo, or no texture manager yet, leaves the widget's texture unchanged.
    if (!logo || !textures) {
        return;
    }
    logo->setTexture(0, textures->getTexture(
                            _logoPathForLanguage(Vostrel::TextManager::getISOCodeForCurrentLanguage())));
}

void Screen_Resume::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                Vostrel::Widget* widget) {
    (void)record;
    (void)widget;
    if (widgetId == WN_Resume) {
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(
            Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_ResumeScreenButtonAction));
    } else if (widgetId == WN_Restart) {
        // Whichever gameplay screen is live at the press; none, nothing.
        if (auto* game = dynamic_cast<Screen_Game*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_GAME))) {
            game->reloadLevel(false);
        }
    }
}

void Screen_Resume::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
}

void Screen_Resume::draw(int layer) {
    (void)layer;
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top and bottom are swapped so that one unit is one pixel and y grows downwards from the top
    // left corner. Both matrices are replaced before the batch is flushed, so nothing the level
    // below left in them shifts the overlay.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mWidgetManager->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Tumbel
