// The level grid's life cycle: entering, the layout, every frame, drawing.
#include "game/screens/legacy/Screen_LevelSelect.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/ButtonJiggle.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <GLES/gl.h>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::Logger;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;

// Runs the level grid from entry to drawing. enter prepares the curves, the database and the
// particles, then starts loading the layout; the load callback fills in the title, stars and level
// list. Gifts wait until the entry transition ends, or until the first update if there is none,
// and then mBoard opens them as update advances it, calling back into this screen for the bursts.
// draw puts the gifts, teasers and particles above the widgets.
float const Screen_LevelSelect::MAX_PARTICLES = 50.0f;
char const* const Screen_LevelSelect::kDefaultLayout = "/Tumbel/Data/SN_LevelSelect.xml";
char const* const Screen_LevelSelect::kParticleTextures[6] = {
    "/Tumbel/Textures/Bubble_0.png",               "/Tumbel/Textures/Bubble_1.png",
    "/Tumbel/Textures/gift_particle_yellow_01.png", "/Tumbel/Textures/gift_particle_yellow_02.png",
    "/Tumbel/Textures/gift_particle_purple_01.png", "/Tumbel/Textures/gift_particle_purple_02.png"};

namespace {

char const* const kTag = "Screen_LevelSelect";
int const kLevelSelectXMLField = 17;

} // namespace

// The board reports an opening gift through a callback that captures this screen. The board is a
// member, so the two end together; a copy of the callback kept elsewhere must not outlive the
// screen.
Screen_LevelSelect::Screen_LevelSelect()
    : TQScreen(SCREEN_LEVEL_SELECT), Vostrel::MessageReceiver(Vostrel::MC_Game), mBoard(mWidgetManager, W_LEVEL_0), mButtonSize(0.0f, 0.0f), mButtonTextScale(1.0f), mParticles(nullptr),
      mParticleLayer(1), mToolTip(mWidgetManager, mTimeline, W_TOOL_TIP, W_LEVEL_0, W_LEVEL_LAST), mUpdated(false),
      mUnlockArmed(false) {
    mTimeline.reserve(1);
    Vostrel::CurveManager::getManager()->getCurve(mGrowCurve, CalendarBoard::kGrowCurve);
    mBoard.onGiftOpening = [this](int gift, int level) { _addGiftBurst(gift, level); };
}

Screen_LevelSelect::~Screen_LevelSelect() {
    // The timeline's callbacks point at this screen: drop them before the members go.
    mTimeline.clearActions();
    delete mParticles;
    mBoard.clear();
}

void Screen_LevelSelect::enter() {
    Vostrel::CurveManager::getManager()->getCurve(
        mJiggleCurve, ButtonJiggle::kCurve,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect::_curveLoadCallback));

    // The pack's first level is always open.
    std::string const& pack = GameSettings::currentLevelPackName;
    int firstId = -1;
    {
        // The first row returned for the pack is taken as its first level. A pack without rows
        // leaves firstId at -1, and nothing is written.
        Vostrel::DatabaseIterator it(kKey, li(LI_ID), kLevelInfo, eq(li(LI_PackName)), SqlValues{pack});
        if (it.next()) {
            firstId = it.getIntAtIndex(0);
        }
    }
    if (firstId >= 0) {
        // Written before _buildUI starts the load, so the level list built from the database
        // already finds this level open.
        Vostrel::DatabaseManager::updateEntry(kLevelInfo, li(LI_Unlocked) + "=1", eq(li(LI_ID)), SqlValues{firstId});
    }

    // Entering again replaces the old set; on the first entry the pointer is null and the delete
    // does nothing. The textures are cleared for the same reason, or another six would be added
    // with each entry.
    delete mParticles;
    mParticles = new Vostrel::ParticleSet(unsigned(MAX_PARTICLES));
    mParticleTextures.clear();
    for (char const* path : kParticleTextures) {
        mParticleTextures.push_back(Vostrel::TextureManager::getManager()->getTexture(path));
    }

    _buildUI();
    mToolTip.give();
}

void Screen_LevelSelect::_buildUI() {
    // The path is kept in a member because the load callback names it in its error message.
    mLayoutPath = CalendarBoard::packLayout(GameSettings::currentLevelPackName,
                                            TumbelConstants::LevelPackInfoFieldNames[kLevelSelectXMLField],
                                            kDefaultLayout);
    Vostrel::WidgetHelper::loadWidgetsXML(
        mLayoutPath, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect::_finishedLoadingWidgets));
}

void Screen_LevelSelect::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    std::string const& pack = GameSettings::currentLevelPackName;
    // A missing result counts as a failure too. Returning here also skips the star count, the
    // titles and the music request.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Logger::printf(kTag, 4, "Screen_LevelSelect - layout [%s] did not load; no level buttons\n",
                       mLayoutPath.c_str());
        return;
    }
    Vostrel::WidgetManager* const wm = mWidgetManager;
    if (auto* stars = dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(W_STARS))) {
        // Collected stars before the slash and the pack's total after it, for example 12/60.
        stars->setText(std::to_string(GameSettings::getStarCountForChapter(pack)) + "/" +
                       std::to_string(GameSettings::getTotalStarCountForChapter(pack)));
    }
mToolTip.setPackTitles(W_TITLE_LONG, W_TITLE_SHORT, pack);
    _loadLevelList();
    if (Widget* marker = wm->getWidget(W_MARKER_TEMPLATE)) {
        marker->setVisible(false);
    }
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup =
        GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP ? 3 : 2;
}

// Phase 4 is the end of the entry transition. The flag makes the arming happen once, whether the
// phase comes from a real transition or from the first update, so a later phase 4 does not restart
// the wait.
void Screen_LevelSelect::notifyTransitionPhaseChange(unsigned int phase) {
    if (phase == 4 && !mUnlockArmed) {
        mUnlockArmed = true;
        mBoard.armUnlockWait();
    }
}

// Looks the button up by its widget pointer and gives 0 for one without an entry. find is used
// because operator[] would insert an entry and is not allowed in a const method.
float Screen_LevelSelect::getButtonJiggle(int level) const {
    auto const found = mButtonJiggle.find(mWidgetManager->getWidget(W_LEVEL_0 + level));
    return found == mButtonJiggle.end() ? 0.0f : found->second;
}

void Screen_LevelSelect::update(float dt, bool) {
    // Pushed without a transition no phase 4 ever comes: the gifts would never open and
    // their buttons stay at size 0 for the whole visit.
    if (!mUpdated) {
        mUpdated = true;
        // While a transition is running, its own phase 4 is still to come and does the arming.
        if (!mUnlockArmed && !Vostrel::ScreenManager::isTransitioning()) {
            notifyTransitionPhaseChange(4);
        }
    }
    // The calendar first: teasers, squashes of pressed locked buttons and teasers, gifts.
    for (auto& jiggle : mButtonJiggle) {
        ButtonJiggle::step(jiggle.first, mJiggleCurve.get(), jiggle.second, dt);
    }
    mBoard.update(dt, mJiggleCurve.get(), mGrowCurve.get(), mButtonSize, mButtonTextScale);
    mShare.step(dt, mWidgetManager, CalendarShare::text(_shareTitle(), true));
    if (mParticles) {
        mParticles->updateParticles(dt);
        // The bursts fall (y grows downwards on screen).
        for (Vostrel::Particle& particle : mParticles->mParticles) {
            if (particle.mAlive) {
                // Added after updateParticles, so the pull takes effect from the next step on.
                // Dead particles are left alone.
                particle.mForce = particle.mForce + Vector2(0.0f, 32.0f);
            }
        }
    }
    mTimeline.execute(dt);
    mWidgetManager->update(dt);
}

void Screen_LevelSelect::draw(int layer) {
    _setPixelProjection();
    Vostrel::SpriteBatch& batch = mSpriteBatch;
    Vostrel::WidgetManager* const wm = mWidgetManager;
    // The widgets are drawn in three bands of layers, -1 to 5, 6 to 15 and 16 upwards. The flush
    // after each band puts it on screen before the next begins, so batching can't mix sprites
    // across the borders.
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(batch, -1, 5);
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(batch, 6, 15);
    batch.flush();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    wm->drawLayerRange(batch, 16, Vostrel::WidgetHelper::kMaxLayer);
    batch.flush();
    // Layer 0 gets the widgets alone; the calendar sprites and particles below belong to the other
    // layers.
    if (layer == 0) {
        return;
    }
    // Sets the sprites to their places for this frame, so it must come before drawGifts and
    // drawTeasers.
    mBoard.placeSprites();
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // Blending for colours already multiplied by their alpha: the source is added as it is, and
    // the background is weakened by the source's alpha.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Layers 2 and 3 were drawn in the first band and are drawn again here, above the higher
    // bands, with the gifts and teasers following in the same batch.
    wm->drawLayerRange(batch, 2, 3);
    mBoard.drawGifts(batch);
    mBoard.drawTeasers(batch);
    batch.flush();
    if (mParticles) {
        // The particles have their own batch after the flush, which puts the bursts on top of the
        // gifts they come from.
        batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mParticles->drawParticles(batch, mParticleTextures, Vostrel::Color(255, 255, 255, 255), mParticleLayer);
        batch.flush();
    }
}

} // namespace Tumbel
