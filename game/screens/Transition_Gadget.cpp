#include "game/screens/Transition_Gadget.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// Where a piece sits and how big it is, as fractions of the screen width.
struct PieceSpec {
    char const* texture;
    Transition_Gadget::DrawLayer layer;
    bool upper;
    float dx;
    float width;
    // Height over width of the drawing.
    float aspect;
};

float const kIconAspect = 1.1904762f;
float const kArmAspect = 0.21153846f;
float const kLongArmAspect = 0.1375f;

PieceSpec const kPieces[] = {
    {"/Tumbel/Textures/ui_orb_icon_secret.png", 4, true, 0.5f, 0.05f, kIconAspect},
    {"/Tumbel/Textures/ui_orb_top.png", 3, true, 0.5f, 0.14f, 1.0f},
    {"/Tumbel/Textures/ui_orb_bottom.png", 2, false, 0.5f, 0.14f, 1.0f},
    {"/Tumbel/Textures/ui_orb_arm.png", 1, true, 0.35f, 0.195f, kArmAspect},
    {"/Tumbel/Textures/ui_orb_arm.png", 1, true, 0.65f, 0.195f, kArmAspect},
    {"/Tumbel/Textures/ui_orb_arm.png", 1, false, 0.35f, 0.195f, kArmAspect},
    {"/Tumbel/Textures/ui_orb_arm.png", 1, false, 0.65f, 0.195f, kArmAspect},
    {"/Tumbel/Textures/ui_orb_arm_top_2_left.png", 0, true, 0.15f, 0.3f, kLongArmAspect},
    {"/Tumbel/Textures/ui_orb_arm_bottom_2_left.png", 0, false, 0.15f, 0.3f, kLongArmAspect},
    // The long arms are drawn reaching left; on the right they are mirrored.
    {"/Tumbel/Textures/ui_orb_arm_top_2_left.png", 0, true, 0.85f, -0.3f, kLongArmAspect},
    {"/Tumbel/Textures/ui_orb_arm_bottom_2_left.png", 0, false, 0.85f, -0.3f, kLongArmAspect},
};

} // namespace

Transition_Gadget::Transition_Gadget()
    : mStartPos(0.0f, 0.0f), mEndPos(0.0f, 0.0f), mCurrentPos(0.0f, 0.0f), mOpen(false) {}

Transition_Gadget::~Transition_Gadget() {
    _releasePieces();
}

void Transition_Gadget::setup(float duration) {
    _restartCover(duration);
    mStartPos = Vostrel::ScreenCoord(0.5f, 1.5f).toScreen();
    mEndPos = Vostrel::ScreenCoord(0.5f, -1.5f).toScreen();
    mCurrentPos = mStartPos;
}

void Transition_Gadget::setup(float duration, Vostrel::PropertyList const& parameters) {
    setup(duration);
    if (Vostrel::Property const* pause = parameters.getValueForKey(tk_pauseLength)) {
        mPauseLength = pause->asFloat();
    }
    mOpen = _readFlag(parameters, tk_open, mOpen);
    _buildPieces();
}

void Transition_Gadget::_buildPieces() {
    // A second set-up starts from a fresh frame rather than stacking a second one.
    _releasePieces();
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const upperY = mOpen ? 0.5f * screen.y : 0.05f * screen.y;
    float const lowerY = mOpen ? 0.5f * screen.y : 0.95f * screen.y;
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    for (PieceSpec const& spec : kPieces) {
        TransitionTexture* piece = new TransitionTexture();
        piece->position = Vector2(spec.dx * screen.x, spec.upper ? upperY : lowerY);
        // The height follows the drawing's proportions, so a mirrored piece keeps a
        // positive height.
        piece->size = Vector2(spec.width * screen.x, std::abs(spec.width) * screen.x * spec.aspect);
        piece->upper = spec.upper;
        piece->texture = textures->getTexture(spec.texture);
        mTextures[piece] = spec.layer;
    }
}

void Transition_Gadget::_releasePieces() {
    for (PieceMap::value_type const& entry : mTextures) {
        delete entry.first;
    }
    mTextures.clear();
}

unsigned int Transition_Gadget::update(float dt) {
    mElapsed += dt;
    float const half = mDuration * 0.5f;
    if (!mUncovering) {
        if (mElapsed < half) {
            if (mOpen) {
                float const t = std::min(std::max(mElapsed / half, 0.0f), 1.0f);
                Vector2 const point = mStartPos + (mEndPos - mStartPos) * t;
                Vector2 const step = point - mCurrentPos;
                // The upper pieces travel with the lower ones: the frame stays whole as
                // it rises through the screen.
                for (PieceMap::value_type const& entry : mTextures) {
                    entry.first->position += step;
                }
                mCurrentPos = point;
            }
            return Phase_Covering;
        }
        mUncovering = true;
        return Phase_Covered;
    }
    if (mElapsed < mDuration + mPauseLength) {
        return Phase_Uncovering;
    }
    mCurrentPos = mEndPos;
    return Phase_Finished;
}

void Transition_Gadget::draw() {
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch->start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // Both matrices: the screens may leave the model view at the identity, and the pieces
    // at depth 0 would then fall outside the 0.1 to 1 depth range.
    _setScreenProjection();
    for (DrawLayer layer = 0; layer < kLayerCount; ++layer) {
        for (PieceMap::value_type const& entry : mTextures) {
            TransitionTexture const* piece = entry.first;
            if (entry.second != layer || !piece->texture) {
                continue;
            }
            mSpriteBatch->drawQuad(piece->texture, piece->position, 0.0f, piece->size, Vostrel::Color::White,
                                   Vostrel::VCBM_MODULATE);
        }
    }
    mSpriteBatch->flush();
}

} // namespace Tumbel
