/*
 * Reloads the textures lost with the graphics context while showing a simple loading page. The
 * page first reloads the few pictures it needs itself, then takes the number of invalid textures
 * as the length of its bar. Each update reloads one texture and moves the bar, and the first
 * update that finds nothing left to count finishes the job and removes the screen. Drawing sets up
 * its own projection and blending and happens in pass 1 only.
 */
#include "game/screens/menus/Screen_GraphicsContextRestore.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/TumbelGame.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::SharedPtr;
using Vostrel::Texture;
using Vostrel::Vector2;

namespace {

char const* const kTag = "KPX";
char const* const kBackground = "/Tumbel/Textures/watercolor_android.webp";
char const* const kBarBackground = "/Tumbel/Textures/ui_loadingBar_bg.webp";
char const* const kBarFill = "/Tumbel/Textures/ui_loadingBar_fg.webp";
char const* const kCaptionFont = "outlined";
float const kBarY = 0.6875f;
float const kBarHeight = 0.067f;

// Widget ids of this page, which is built in code and not from a layout; update finds the bar
// again by its id.
enum { kBackgroundId = 0, kBarId = 1, kCaptionId = 2 };

// The texture of a name, its image data loaded again (its GL texture was lost too).
SharedPtr<Texture> reloaded(std::string const& name) {
    SharedPtr<Texture> texture = Vostrel::TextureManager::getManager()->getTexture(
        name, SharedPtr<Vostrel::Callback>(), Vostrel::FileManager::PP_TryPlatformTags, false);
    if (texture) {
        texture->reload(SharedPtr<Vostrel::Callback>(), Vostrel::FileManager::PP_TryPlatformTags);
    }
    // May be null when the manager has no such texture; _buildUI allows for that where it works
    // out the backdrop's aspect.
    return texture;
}

} // namespace

Screen_GraphicsContextRestore::Screen_GraphicsContextRestore()
    : TQScreen(SCREEN_GRAPHICS_CONTEXT_RESTORE), mCaptionOnly(false), mTexturesToLoad(0), mTexturesLoaded(0) {}

Screen_GraphicsContextRestore::~Screen_GraphicsContextRestore() {}

void Screen_GraphicsContextRestore::loadPropertyList(Vostrel::PropertyList const& properties) {
    Vostrel::Property const* captionOnly = properties.getValueForKey("kDoNotshowLoadingScreen");
    // A missing property and a value of 0 both mean the full page with backdrop and bar.
    mCaptionOnly = captionOnly && captionOnly->asInt() != 0;
}

void Screen_GraphicsContextRestore::enter() {
    _buildUI();
    mTexturesLoaded = 0;
    // Counted once, after _buildUI is done with the page's own reloads; the total stays fixed
    // while update works through the textures.
    int const invalid = Vostrel::TextureManager::getManager()->countInvalidateTextures();
    // A negative count would turn into a huge unsigned number and the bar would hardly move, so it
    // becomes 0.
    mTexturesToLoad = invalid > 0 ? unsigned(invalid) : 0u;
    if (TumbelGame* game = TumbelGame::getInstance()) {
        game->hideAds();
    }
}

void Screen_GraphicsContextRestore::_buildUI() {
    SharedPtr<Texture> const background = reloaded(kBackground);
    SharedPtr<Texture> const barBackground = reloaded(kBarBackground);
    SharedPtr<Texture> const barFill = reloaded(kBarFill);

    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    auto* backdrop = new Vostrel::Widget_Label(kBackgroundId, screen * 0.5f, screen, background);
    backdrop->setLayer(0);
    // Tiled one and a half times across; the tiles down keep the picture's proportions.
    float const aspect = background && background->getHeight() > 0
                             ? float(background->getWidth()) / float(background->getHeight())
                             : 1.0f;
    // With no picture, or one of height 0, the aspect is 1, which avoids a null access and a
    // division by zero.
    backdrop->setTile(Vector2(1.5f, 0.0f), aspect);

    Vector2 const barPosition(0.5f * screen.x, kBarY * screen.y);
    // Both sides derive from the screen height, so the bar stays four times as wide as high on
    // every screen shape. At 1280 x 720 it is about 193 x 48 pixels, centred at (640, 495).
    Vector2 const barSize(4.0f * kBarHeight * screen.y, kBarHeight * screen.y);
    auto* bar = new Vostrel::Widget_ProgressBar(kBarId, barPosition, barSize, barBackground, barFill, 0.0f,
                                                Vostrel::Widget_ProgressBar::FM_Clamp);
    bar->setLayer(1);
    bar->updateValue(0.0f);

    Vostrel::Widget_Label* caption = nullptr;
    if (Vostrel::BitmapFont* font = Vostrel::FontManager::getInstancePtr()->getFont(kCaptionFont)) {
        // The glyph images of the font were lost as well; each page has to be back before the
        // caption can be drawn. Without the font the page simply has no caption.
        for (size_t page = 0; page < font->getNumTextureFilenames(); ++page) {
            reloaded(Vostrel::FontManager::getInstancePtr()->getImageBasePath() +
                     font->getTextureFilename(int(page)));
        }
        // The caption's centre lies one bar height below the bar's: at 720 pixels of height,
        // 0.7545 * 720 is about 543.
        caption = new Vostrel::Widget_Label(kCaptionId, Vector2(0.5f * screen.x, (kBarY + kBarHeight) * screen.y),
                                            barSize, SharedPtr<Texture>(),
                                            Vostrel::TextManager::getString("LOADING"), kCaptionFont, 0.0f,
                                            Vostrel::Widget_Label::VALIGN_CENTER,
                                            Vostrel::Widget_Label::HALIGN_CENTER);
        caption->mTextColor = Vostrel::Color(175, 59, 2, 255);
        caption->setLayer(1);
    }

    if (caption) {
        mWidgetManager->addWidget(caption, 0);
    }
    mWidgetManager->addWidget(bar, 0);
    mWidgetManager->addWidget(backdrop, 0);
}

void Screen_GraphicsContextRestore::update(float dt, bool) {
    mWidgetManager->update(dt);
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    // The reload stands first in the condition, so it is tried on every update. The second test
    // bounds the work: once the counted number is reached the screen finishes, even if the manager
    // reports another texture. With a total of 0 the first update already finishes.
    if (textures->reloadNextInvalidTexture() && mTexturesLoaded < mTexturesToLoad) {
        ++mTexturesLoaded;
        Vostrel::Logger::printf(kTag, 1, "Loaded texture %d/%d\n", int(mTexturesLoaded), int(mTexturesToLoad));
        if (auto* bar = dynamic_cast<Vostrel::Widget_ProgressBar*>(mWidgetManager->getWidget(kBarId))) {
            // The total cannot be 0 here, because the branch needs mTexturesLoaded below it. The
            // 10th of 40 textures gives 0.25.
            float const value = float(mTexturesLoaded) / float(mTexturesToLoad);
            bar->updateValue(std::min(1.0f, std::max(0.0f, value)));
        }
        return;
    }
    textures->reloadSubTextures();
    // Deletes this screen: nothing of it may be touched after this call.
    Vostrel::ScreenManager::popGraphicsContextRestoreScreen();
    // Uses only a constant of the file and no member, as the screen is already deleted.
    Vostrel::Logger::printf(kTag, 1, "All textures loaded\n");
}

void Screen_GraphicsContextRestore::draw(int pass) {
    // The batch is started and flushed on each pass, but filled only in pass 1.
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    if (pass == 1) {
        Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        // Black over the whole screen at layer 0, so that nothing left in the frame shows behind
        // the caption or the widgets.
        mSpriteBatch.drawQuadColored(0, screen * 0.5f, 0.0f, screen, Vostrel::Color(0, 0, 0, 255));
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
        // One unit is one pixel, with the origin at the top left and y growing downwards, which is
        // how the positions in _buildUI are meant.
        glOrthof(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f);
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        // Blending for colours already multiplied by their alpha.
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (mCaptionOnly) {
            if (Vostrel::BitmapFont* font = Vostrel::FontManager::getInstancePtr()->getFont(kCaptionFont)) {
                mSpriteBatch.drawString(font, Vostrel::TextManager::getString("LOADING"),
                                        Vector2(0.5f * screen.x, 0.8f * screen.y), 0.0f, 0.5f,
                                        Vostrel::Color(34, 124, 158, 255), Vostrel::SpriteBatch::JUSTIFY_CENTER);
            }
        } else {
            mWidgetManager->drawAll(mSpriteBatch);
        }
    }
    mSpriteBatch.flush();
}

} // namespace Tumbel
