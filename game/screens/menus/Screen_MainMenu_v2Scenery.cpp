// The main menu's scenery: the localised logo and its tilt as the pages scroll, the
// drifting clouds, the tappable props with their sounds, squash and bubbles, the idle hint
// that nudges the pager, the settings-view scenery and the particle set.
#include "game/screens/menus/Screen_MainMenu_v2.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/animation/Action_NodeScaleByCurve.h"
#include "Vostrel/animation/Action_NodeScaleTo.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/Action_WidgetScaleByCurveWithAnchor.h"
#include "game/settings/Action_SetValue.h"
#include "game/settings/GameDatabase.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::SqlValues;
using Vostrel::Vector2;
using Vostrel::Widget;

// The logo shrinks to this share of its base scale, not to an absolute size.
float const Screen_MainMenu_v2::LOGO_MIN_SCALE = 0.1f;
float const Screen_MainMenu_v2::LOGO_MAX_SCALE = 1.0f;
// A share of the screen width: the camera must be this far past the logo before shrinking and
// tilting begin.
float const Screen_MainMenu_v2::LOGO_FADE_OUT_DIST = 0.3f;
float const Screen_MainMenu_v2::LOGO_ROTATE_AMOUNT = -20.0f;
// The two cloud speeds belong to the step used in _loadSceneryResources: 2.8 + 10000 * 0.00052 =
// 8.0. If either limit changes, that step has to change as well.
float const Screen_MainMenu_v2::CLOUD_MIN_SPEED = 2.8f;
float const Screen_MainMenu_v2::CLOUD_MAX_SPEED = 8.0f;
float const Screen_MainMenu_v2::IDLE_HINT_WAIT = 10.0f;

namespace {

float const kPi = 3.14159265358979f;

// The position in this list becomes the index in mParticleTextures, so an entry inserted in the
// middle shifts those after it.
char const* const kParticleTextures[] = {
    "/Tumbel/Textures/Bubble_0.png",
    "/Tumbel/Textures/Bubble_1.png",
    "/Tumbel/Textures/tear_0.png",
    "/Tumbel/Textures/Music_Note-sized.png",
    "/Tumbel/Textures/Music_Note_2-sized.png",
};

} // namespace

void Screen_MainMenu_v2::_loadSceneryResources() {
    if (Vostrel::CurveManager* curves = Vostrel::CurveManager::getManager()) {
        // The tap squash and the bubble burst both pass mBounceCurve to their actions, so this has
        // to run before a prop can be tapped.
        curves->getCurve(mBounceCurve, "/Tumbel/Curves/zero_to_one_with_bounce.xml");
    }
    // Deleting a null pointer does nothing, so the first load and a reload take the same path; on
    // a reload the old set is released before it is replaced.
    delete mParticles;
    mParticles = new Vostrel::ParticleSet(MAX_PARTICLES);
    mParticleTextures.clear();
    if (Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager()) {
        for (char const* name : kParticleTextures) {
            mParticleTextures.push_back(textures->getTexture(name));
        }
    }
    // One speed for each of the cloud widgets 4451 to 4465, matched by position in _updateClouds.
    for (int i = 0; i < 15; ++i) {
        mCloudSpeeds.push_back(CLOUD_MIN_SPEED + float(std::rand() % 10001) * 0.00052f);
    }
}

// ---- the logo -------------------------------------------------------------------------------

std::string Screen_MainMenu_v2::_logoLanguageCode(std::string const& code) {
    // These languages show the English lettering.
    return code == "es" || code == "ja" || code == "pt" ? "en" : code;
}

std::string Screen_MainMenu_v2::_logoPathForLanguage(std::string code) {
    // The substitution happens before the extension is chosen: "pt" becomes "en" and gives
    // KPZ_Logo_en.webp, while "zh-Hans" stays as it is and gives a .png. Any other code goes into
    // the name unchanged, so it needs a texture file of its own.
    code = _logoLanguageCode(code);
    bool const png = code == "zh-Hans" || code == "zh-Hant";
    return "/Tumbel/Textures/KPZ_Logo_" + code + (png ? ".png" : ".webp");
}

void Screen_MainMenu_v2::_setGameLogoForLanguage() {
    Widget* logo = mWidgetManager->getWidget(101);
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    if (!logo || !textures) {
        return;
    }
    // The texture goes into slot 0, the slot that _adjustTextureSize measures, so the language has
    // to be applied before the size is fitted.
    logo->setTexture(
        0, textures->getTexture(_logoPathForLanguage(Vostrel::TextManager::getISOCodeForCurrentLanguage())));
}

void Screen_MainMenu_v2::_adjustTextureSize() {
    Widget* logo = mWidgetManager->getWidget(101);
    if (!logo) {
        return;
    }
    Vostrel::SharedPtr<Vostrel::Texture> texture = logo->getTexture(0);
    Vector2 const size = logo->getSize();
    // Content width and widget height are divisors below, so an empty texture or a flat widget
    // skips the fit.
    if (texture && texture->getContentSize().x > 0.0f && size.y != 0.0f) {
        Vector2 const content = texture->getContentSize();
        Vector2 const scale = logo->getLocalScale2D();
        // The height that keeps the texture's proportions at the widget's present width: a 400 by
        // 200 widget with 800 by 600 content gets 400 * 600 / 800 = 300, so its y scale grows by
        // 300 / 200 = 1.5.
        float const fitted = size.x * content.y / content.x;
        logo->setLocalScale2D(Vector2(scale.x, scale.y * fitted / size.y));
        logo->applyPositionOffset2D(Vector2(0.0f, (fitted - scale.y) * 0.5f));
    }
    // Taken after the fit, and also when the fit was skipped. _updateLogoScroll computes each
    // scale from this value and not from the current one, so repeated frames do not compound the
    // shrinking.
    mLogoBaseScale = logo->getWorldScale2D();
}

void Screen_MainMenu_v2::_updateLogoScroll() {
    Widget* logo = mWidgetManager->getWidget(101);
    if (!mCamera || !logo) {
        return;
    }
    float const W = Vostrel::ScreenCoord::getScreenResolution().x;
    float const d = mCamera->getPosition().x - logo->getWorldPosition2D().x;
    // The camera has not passed the logo yet, so it shows at its full base scale.
    if (d <= 0.0f) {
        logo->setLocalScale2D(mLogoBaseScale);
        return;
    }
    // The effect runs from 0.3 to 0.8 screen widths past the logo. On a screen 1000 wide, d = 300
    // gives 0, d = 550 gives 0.5, and from d = 800 on the value is held at 1.
    float a = (d - LOGO_FADE_OUT_DIST * W) / (0.5f * W);
    a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
    // This sine falls from 1 to 0 as a goes from 0 to 1, slowly at first. At a = 0.5 it is about
    // 0.707, so the scale factor is 0.1 + 0.9 * 0.707, about 0.74, and the rotation is about -5.9.
    float const c = std::sin(kPi / 2.0f + a * kPi / 2.0f);
    float const k = LOGO_MIN_SCALE + (1.0f - LOGO_MIN_SCALE) * c;
    logo->setLocalScale2D(Vector2(mLogoBaseScale.x * k, mLogoBaseScale.y * k));
    logo->setRotation(LOGO_ROTATE_AMOUNT * (1.0f - c));
}

// ---- clouds and props -----------------------------------------------------------------------------

void Screen_MainMenu_v2::_updateClouds(float dt) {
    float const W = Vostrel::ScreenCoord::getScreenResolution().x;
    for (int id = 4451; id <= 4465; ++id) {
        Widget* cloud = mWidgetManager->getWidget(id);
        size_t const index = size_t(id - 4451);
        if (!cloud) {
            continue;
        }
        cloud->setLayer(1);
        Vector2 const p = cloud->getLocalPosition2D();
        // A cloud one screen width or more to the left of its origin jumps to 3.5 widths on the
        // right and keeps its height. The zero test protects the division when no resolution is
        // known.
        if (W != 0.0f && p.x / W <= -1.0f) {
            // The bounds check leaves clouds in place while no speeds have been loaded.
            cloud->setLocalPosition2D(Vector2(3.5f * W, p.y));
        } else if (index < mCloudSpeeds.size()) {
            cloud->setLocalPosition2D(Vector2(p.x - dt * mCloudSpeeds[index], p.y));
        }
    }
}

void Screen_MainMenu_v2::_updatePropLayers() {
    if (auto* prop = dynamic_cast<Vostrel::Widget_Toggle*>(mWidgetManager->getWidget(4408))) {
        // Undoes the raise to layer 51 that _handlePropTapped gives this prop when it is switched
        // on; it drops back once its state is off.
        if (!prop->mState) {
            prop->setLayer(0);
        }
    }
}

void Screen_MainMenu_v2::_checkLevelPackProps() {
    // The names are collected first, so the pack query has ended before the level query of each
    // pack begins.
    std::vector<std::string> packs;
    {
        DatabaseIterator it(kKey, lp(LP_PackName), kLevelPackInfo,
                            TumbelConstants::LevelPackInfoFieldNames[3] + " != 1");
        while (it.next()) {
            std::string const name = it.getStringAtIndex(0);
            if (name != "LP_BONUS") {
                packs.push_back(name);
            }
        }
    }
    for (std::string const& pack : packs) {
        int64_t stars = 0; // wide: a hand-edited row's huge value must not overflow the sum
        int rows = 0;
        DatabaseIterator it(kKey, li(LI_Stars), kLevelInfo, eq(li(LI_PackName)), SqlValues{pack});
        while (it.next()) {
            stars += it.getIntAtIndex(0);
            ++rows;
        }
        // A pack is complete when its stars reach three per level: 20 levels need 60. A pack
        // without level rows passes too, since 0 is not below 0.
        if (stars < 3 * int64_t(rows)) {
            continue;
        }
        // Only two packs have a prop to unlock; completing another one changes nothing. A prop is
        // only ever shown here, never hidden.
        int const prop = pack == "LP_LEMONS" ? 4401 : pack == "LP_GROWING" ? 4405 : 0;
        if (prop) {
            if (Widget* w = mWidgetManager->getWidget(prop)) {
                w->setVisible(true);
            }
        }
    }
}

void Screen_MainMenu_v2::_handlePropTapped(int id) {
    auto* prop = dynamic_cast<Vostrel::Widget_Toggle*>(mWidgetManager->getWidget(id));
    if (!prop) {
        return;
    }
    bool const on = prop->mState;
    // Raised while it is on; _updatePropLayers brings it back down afterwards.
    if (id == 4408 && on) {
        prop->setLayer(51);
    }
    // -1 means no sound; props without a case of their own still get the squash below.
    int group = -1;
    switch (id) {
    case 4400:
        group = 200;
        break;
    case 4402:
        group = 202;
        break;
    case 4404:
        group = 204;
        break;
    case 4405:
        group = 206;
        break;
    case 4406:
        group = 201;
        break;
    case 4408:
        group = 203;
        break;
    default:
        break;
    }
    // Sounds and bubbles belong to switching on; switching off is silent.
    if (on) {
        if (id == 4401) {
            _startBubbleBurst();
            group = 207;
        }
        if (group >= 0) {
            Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
        }
    }
    // This prop is squashed only when switched on, while the others react to both taps.
    if (id == 4409 && !on) {
        return;
    }
    bool const small = id == 4400;
    mTimeline.addActionToTrack(5, new Action_WidgetScaleByCurveWithAnchor(
                                      prop, small ? 0.0625f : 0.125f, small ? 0.1f : 0.2f, 1, mBounceCurve));
}

void Screen_MainMenu_v2::_startBubbleBurst() {
    Vostrel::ActionConcurrent* burst = new Vostrel::ActionConcurrent();
    for (int i = 4500; i <= 4510; ++i) {
        Widget* bubble = mWidgetManager->getWidget(i);
        // The first missing id ends the loop, so a gap in the numbering also drops the bubbles
        // after it.
        if (!bubble) {
            break;
        }
        bubble->setVisible(true);
        bubble->setLocalScale2D(Vector2(0.0f, 0.0f));
        // Each bubble starts 0.04 later than the one before, from 0.04 for 4500 up to 0.44 for
        // 4510.
        float const lead = float(i - 4499) * 0.04f;
        Vostrel::ActionSequence* sequence = new Vostrel::ActionSequence();
        sequence->addAction(new Vostrel::Action_Delay(lead));
        sequence->addAction(new Vostrel::Action_NodeScaleTo(bubble, Vector2(1.0f, 1.0f), 0.14f));
        sequence->addAction(new Vostrel::Action_NodeScaleByCurve(bubble, 0.25f, 0.2f, mBounceCurve));
        // Subtracting the lead evens out the staggered start: lead + (2.6 - lead) is the same for
        // every bubble, so they pop up one by one but shrink away together.
        sequence->addAction(new Vostrel::Action_Delay(2.6f - lead));
        sequence->addAction(new Vostrel::Action_NodeScaleTo(bubble, Vector2(0.0f, 0.0f), 0.18f));
        burst->addAction(sequence);
    }
    mTimeline.addActionToTrack(6, burst);
}

// ---- the idle hint and the settings view ---------------------------------------------------------

void Screen_MainMenu_v2::_updateIdleHint(float dt) {
    if (!mScrollCamera) {
        return;
    }
    // The pager is idle only when it is at rest and no finger holds it, so the hint does not start
    // in the middle of a drag.
    bool const idle = mScrollCamera->mState == 0 && mScrollCamera->mFingerID == -1;
    if (mIdleHintTimer >= IDLE_HINT_WAIT && idle && !mNewPlayer && mCurrentPage == 0 && !mHasSeenSecondPage) {
        // -1 marks a hint in progress: it stops the counting below and keeps a second hint from
        // starting until the last action sets the timer to 0.
        mIdleHintTimer = -1.0f;
        float* position = &mScrollCamera->mPosition;
        // The starting position is remembered because both nudges must end exactly there: the
        // pager moves 65 away and back, then a quarter of that, 16.25, and back.
        float const v = *position;
        Vostrel::ActionSequence* hint = new Vostrel::ActionSequence();
        // The actions write through a raw pointer into the scroll camera, which therefore has to
        // outlive the hint.
        hint->addAction(new Vostrel::Action_FloatSlerpOut(position, v - 65.0f, 0.5f));
        hint->addAction(new Vostrel::Action_FloatSlerpOut(position, v, 0.1f));
        hint->addAction(new Vostrel::Action_FloatSlerpOut(position, v - 16.25f, 0.075f));
        hint->addAction(new Vostrel::Action_FloatSlerpOut(position, v, 0.075f));
        hint->addAction(new Action_SetValue<float>(&mIdleHintTimer, 0.0f));
        mTimeline.addActionToTrack(1, hint);
    } else if (mIdleHintTimer != -1.0f) {
        // Time also adds up while the other conditions fail, so the hint can start at once when
        // they are met again after the wait has passed.
        mIdleHintTimer += dt;
    }
}

void Screen_MainMenu_v2::_updateSettingScreenAnimation() {
    // Positions come from the running clock, not from steps added per frame, so the frame rate
    // does not alter the paths.
    float const t = mAnimationClock;
    if (auto* label = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(2004))) {
        label->setTileAnimation(Vector2(0.002f * std::sin(t / 3.0f), 0.0f));
    }
    if (auto* label = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(2005))) {
        // The second label swings twice as far as the first and trails it by 2 on the clock, so
        // the two do not move in step.
        label->setTileAnimation(Vector2(0.004f * std::sin((t - 2.0f) / 3.0f), 0.0f));
    }
    Widget* drifter = mWidgetManager->getWidget(2022);
    if (!drifter) {
        return;
    }
    float const W = Vostrel::ScreenCoord::getScreenResolution().x;
    float const s = std::sin(t / 10.0f);
    // The sine changes sign where the cosine used for x below reaches its extreme, so the flip
    // falls at the turning points, 0.8 screen widths to either side. A product of exactly zero
    // does not count as a change.
    if (s * mDrifterLastSine < 0.0f) {
        if (auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(drifter)) {
            button->setTextureFlipped(true, false);
        }
    }
    mDrifterLastSine = s;
    drifter->setLocalPosition2D(
        Vector2(std::cos(t / 10.0f) * 0.8f * W,
                80.0f * std::sin(t / 2.0f) - 60.0f * std::fabs(float(int(std::cos(t))))));
    drifter->setRotation(6.0f * std::cos(0.8f * t));
}

} // namespace Tumbel
