/*
 * Runs a short frame-counted hold with an optional content release at its end. Properties reset
 * the counter and choose whether to release, entering loads the widget layout, and each update
 * outside a screen transition advances the count until it passes kUnloadFrame. Drawing reads the
 * same counter, so the layout disappears once the count has run out. The release happens inside a
 * single update and ends with a broadcast.
 */
#include "game/screens/Screen_GameTransition.h"

#include "Vostrel/animation/CharacterManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenProjection.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"

namespace Tumbel {

namespace {

// Used both to register this screen as a receiver and to address the unload message, so the two
// stay in step.
int const kMessageCategory = 16;
// The menu character's actor.
int const kMenuCharacter = 1000;
// Shown while counting 0 and 1, unloads at 2, finished at 3.
int const kUnloadFrame = 2;

} // namespace

Screen_GameTransition::Screen_GameTransition()
    : TQScreen(SCREEN_GAME_TRANSITION),
      Vostrel::MessageReceiver(kMessageCategory),
      mUnloading(false),
      mUnloadCharacters(false),
      mFrameCount(0) {}

Screen_GameTransition::~Screen_GameTransition() {}

// State is reset first, so a reused screen counts from zero again. An absent key, or a value other
// than 1, means no unloading.
void Screen_GameTransition::loadPropertyList(Vostrel::PropertyList const& properties) {
    mUnloading = false;
    mFrameCount = 0;
    mUnloadCharacters = false;
    Vostrel::Property const* unload = properties.getValueForKey("UnloadCharacters");
    if (unload && unload->asInt() == 1) {
        mUnloadCharacters = true;
    }
}

void Screen_GameTransition::enter() {
    ScreenSettings::Hooks& hooks = ScreenSettings::hooks();
    if (hooks.clearNotifications) {
        hooks.clearNotifications();
    }
    _buildUI();
}

void Screen_GameTransition::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_GameTransition.xml", mWidgetManager,
                                          Vostrel::CreateMemberCallbackPtr(
                                              *this, &Screen_GameTransition::_finishedLoadingWidgets));
}

void Screen_GameTransition::update(float dt, bool) {
    // Time spent in a transition doesn't count, so the unload cannot start while one is still
    // running.
    if (Vostrel::ScreenManager::isTransitioning()) {
        return;
    }
    mWidgetManager->update(dt);
    if (mFrameCount > kUnloadFrame) {
        return;
    }
    // The count is tested before it is incremented: updates one and two see 0 and 1, the third
    // sees 2, unloads and leaves it at 3. Clearing the flag first keeps the release to one run per
    // request.
    if (mFrameCount == kUnloadFrame && mUnloadCharacters) {
        mUnloadCharacters = false;
        mUnloading = true;
        Vostrel::CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kMenuCharacter);
        Vostrel::SoundManager::teardown();
        Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
        for (char const* atlas : {"/Tumbel/Textures/objects.imagelist", "/Tumbel/Textures/particles.imagelist",
                                  "/Tumbel/Textures/stars.imagelist"}) {
            textures->unloadTextureAtlas(atlas);
        }
        // Sent after the removals, so receivers hear of it only once the release calls have been
        // made.
        Vostrel::Message const message(kMessageCategory, Vostrel::MID_ContentUnloaded);
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
        mUnloading = false;
    }
    ++mFrameCount;
}

void Screen_GameTransition::draw(int layer) {
    if (layer == 0 || mFrameCount > kUnloadFrame) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // Premultiplied art: the blending is set here rather than taken from whoever drew last.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setScreenProjection();
    mWidgetManager->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Tumbel
