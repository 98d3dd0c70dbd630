/*
 * Simulates a cloth as a grid of particles stored row by row and draws it through the strand's
 * strip routine. init sizes the grid and the vertex array and must precede the other calls. Each
 * pass of update adds gravity, shortens overstretched links, damps the motion and then integrates.
 * Touches only alter previous positions, so their effect shows at the next update. draw derives
 * both the shape and the shading from the current particle positions.
 */
#include "game/objects/ShowerCurtain.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/ValueTweaker.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// Each end takes half the excess, so a row or column link between two free particles is back at
// rest length after one correction.
constexpr float kRowAndColumnFactor = 0.5f;
// Diagonals correct far less, so the cloth resists shearing only lightly.
constexpr float kDiagonalFactor = 0.05f;
constexpr float kFingerRadius = 0.2f;
constexpr float kFingerPush = 0.8f;
constexpr float kDarkest = 0.6f;
constexpr float kTextureRepeats = 10.0f;

// Pulls b towards a (and a towards b when a may move) when their link is stretched past rest.
void correctStretch(Vector2& a, Vector2& b, bool aMoves, float rest, float factor) {
    Vector2 const d = b - a;
    float const l = d.length();
    // Links shorter than rest are left alone, which lets the cloth fold. The second test matters
    // for a negative rest, where a length of 0 would pass the first and then be divided by.
    if (!(l > rest) || !(l > 0.0f)) {
        return;
    }
    Vector2 const u = d * (1.0f / l);
    // With rest 2, length 3 and factor 0.5, e is 0.5: two free ends bring the link back to 2, but
    // if a is held only b moves and 2.5 remains.
    float const e = (l - rest) * factor;
    if (aMoves) {
        a += u * e;
    }
    b -= u * e;
}

float squeeze(float distance, float rest) {
    // A distance of 1.5 at rest 2 gives 0.75, while 0.5 gives 0.25 and is raised to 0.6. Without a
    // positive rest there is nothing to compare with, so the result is full brightness.
    return rest > 0.0f ? std::min(std::max(distance / rest, kDarkest), 1.0f) : 1.0f;
}

} // namespace

ShowerCurtain::ShowerCurtain() {}

ShowerCurtain::~ShowerCurtain() {
    // The tweaker was given addresses of this object's members, so the mappings must go before the
    // members do.
    Vostrel::ValueTweaker::removeMappingsForOwner(this);
}

void ShowerCurtain::init(float width, float height, int columnGaps, int rowGaps, Vector2 const& topLeft, float mass,
                         float gather) {
    Vostrel::ValueTweaker::mapTweakableValue("CURTAIN_GRAVITY", &mGravity, this);
    Vostrel::ValueTweaker::mapTweakableValue("CURTAIN_DAMPING", &mDamping, this);
    Vostrel::ValueTweaker::mapTweakableValue("CURTAIN_CONSTRAINT_ITERATIONS", &mConstraintIterations, this);
    Vostrel::ValueTweaker::mapTweakableValue("CURTAIN_ACCELERATIONS", &mPasses, this);
    // Comes after the mapping, so it scales whatever mGravity holds by then.
    mGravity *= Vostrel::ScreenCoord::getResConvertFactor().y;
    if (columnGaps < 1 || rowGaps < 1) {
        Vostrel::Logger::printf("KPY", 3, "ShowerCurtain: %d x %d gaps taken as at least 1 each\n", columnGaps,
                                rowGaps);
        // Both counts divide the size below, and _buildVertices divides by them again as mColumns
        // - 1 and mRows - 1.
        columnGaps = std::max(columnGaps, 1);
        rowGaps = std::max(rowGaps, 1);
    }
    mWidth = width;
    mHeight = height;
    mColumns = columnGaps + 1;
    mRows = rowGaps + 1;
    mColumnSpacing = width / static_cast<float>(columnGaps);
    mRowSpacing = height / static_cast<float>(rowGaps);
    mParticles.initParticles(static_cast<unsigned>(mColumns * mRows));
    for (int i = 0; i < mRows; ++i) {
        for (int j = 0; j < mColumns; ++j) {
            int index = -1;
            // gather narrows only the starting positions, not the rest length. With a width of
            // 100, 4 gaps and a gather of 0.5, columns start 12.5 apart on links that allow 25, so
            // the cloth hangs in slack folds.
            Vector2 const at(topLeft.x + static_cast<float>(j) * mColumnSpacing * gather,
                             topLeft.y + static_cast<float>(i) * mRowSpacing);
            mParticles.addParticle(i == 0 ? 0.0f : mass, at, 0.0f, Vector2(5.0f, 5.0f), index);
        }
    }
    // Each band between two rows takes two vertices per column and two repeats: 5 columns and 7
    // rows give 6 bands of 12, or 72.
    mVertices.assign(static_cast<size_t>(2 * (mRows - 1) * (mColumns + 1)), Vertex());
}

Vector2& ShowerCurtain::_position(int column, int row) {
    // Row by row: with 5 columns, column 2 of row 3 is index 17. Nothing is checked here, so
    // update and _buildVertices test the particle count before they loop.
    return mParticles.mParticles[static_cast<size_t>(row * mColumns + column)].mPosition;
}

Vector2 const& ShowerCurtain::particle(int column, int row) const {
    return mParticles.mParticles[static_cast<size_t>(row * mColumns + column)].mPosition;
}

void ShowerCurtain::setTopLeftPosition(Vector2 const& topLeft, float gather) {
    if (mParticles.mParticles.size() < static_cast<size_t>(mColumns)) {
        return;
    }
    // Only the top row is placed; the rows below are drawn after it by their links in later
    // updates.
    for (int j = 0; j < mColumns; ++j) {
        Vostrel::Particle& p = mParticles.mParticles[static_cast<size_t>(j)];
        p.mPosition = Vector2(topLeft.x + static_cast<float>(j) * mColumnSpacing * gather, topLeft.y);
        p.mPrevPosition = p.mPosition;
    }
}

void ShowerCurtain::update(float dt) {
    if (mParticles.mParticles.size() < static_cast<size_t>(mColumns * mRows)) {
        return;
    }
    // Each pass integrates with the whole dt, so mPasses affects the speed of the motion too. The
    // last integration is not followed by a correction, so the drawn cloth can be slightly
    // overstretched.
    for (int pass = 0; pass < mPasses; ++pass) {
        _applySpringForces();
        mParticles.updateParticles(dt);
    }
}

void ShowerCurtain::_applySpringForces() {
    for (Vostrel::Particle& p : mParticles.mParticles) {
        p.mForce.x += mGravity * mHorizontalForceFactor;
        p.mForce.y += mGravity;
    }
    float const diagonal = Vector2(mColumnSpacing, mRowSpacing).length();
    for (int iteration = 0; iteration < mConstraintIterations; ++iteration) {
        for (int k = 0; k < mRows; ++k) {
            for (int l = 0; l < mColumns; ++l) {
                // In the top row p itself stays put and its links pull only the other end.
                bool const moves = k > 0;
                Vector2& p = _position(l, k);
                if (l < mColumns - 1) {
                    correctStretch(p, _position(l + 1, k), moves, mColumnSpacing, kRowAndColumnFactor);
                }
                // Each particle handles just its right and lower neighbours, so a link is
                // corrected once per iteration.
                if (k < mRows - 1) {
                    correctStretch(p, _position(l, k + 1), moves, mRowSpacing, kRowAndColumnFactor);
                    if (l < mColumns - 1) {
                        correctStretch(p, _position(l + 1, k + 1), moves, diagonal, kDiagonalFactor);
                    }
                    if (l > 0) {
                        correctStretch(p, _position(l - 1, k + 1), moves, diagonal, kDiagonalFactor);
                    }
                }
            }
        }
    }
    for (Vostrel::Particle& p : mParticles.mParticles) {
        // Runs after the link corrections, which move mPosition alone, so the speed they add is
        // damped as well.
        p.mPrevPosition = p.mPosition + (p.mPrevPosition - p.mPosition) * mDamping;
    }
}

void ShowerCurtain::handleTouchMoved(Vector2 const& position, Vector2 const& previous) {
    if (!(mWidth > 0.0f)) {
        return;
    }
    Vector2 const move = (position - previous) * (1.0f / mWidth);
    float const radius = mWidth * kFingerRadius;
    // Starting at mColumns skips the top row.
    for (size_t i = static_cast<size_t>(mColumns); i < mParticles.mParticles.size(); ++i) {
        Vostrel::Particle& p = mParticles.mParticles[i];
        float const distance = (p.mPosition - position).length();
        if (distance > radius) {
            continue;
        }
        float const f = std::min(std::max(1.0f - distance / radius, 0.3f), 1.0f);
        // mWidth cancels out: a finger movement of 10 shifts the previous position by 8 right
        // under the finger and by 2.4 near the edge of the radius.
        p.mPrevPosition -= move * (kFingerPush * mWidth * f);
    }
}

Vostrel::Color ShowerCurtain::_getLightingForVert(int column, int row) const {
    Vector2 const& at = particle(column, row);
    float sum = 0.0f;
    // A missing neighbour counts as 1, so borders are not darkened for being borders. One
    // neighbour squeezed to half its spacing gives 0.6, and with three at 1 the grey is 0.9.
    sum += column < mColumns - 1 ? squeeze((particle(column + 1, row) - at).length(), mColumnSpacing) : 1.0f;
    sum += column > 0 ? squeeze((particle(column - 1, row) - at).length(), mColumnSpacing) : 1.0f;
    sum += row > 0 ? squeeze((particle(column, row - 1) - at).length(), mRowSpacing) : 1.0f;
    sum += row < mRows - 1 ? squeeze((particle(column, row + 1) - at).length(), mRowSpacing) : 1.0f;
    float const g = sum / 4.0f;
    return Vostrel::Color(g, g, g, 1.0f);
}

void ShowerCurtain::_buildVertices() {
    if (mVertices.empty() || mParticles.mParticles.size() < static_cast<size_t>(mColumns * mRows)) {
        return;
    }
    Vostrel::Rect const rect = mTexture ? mTexture->getTextureRect() : Vostrel::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    auto vertex = [&](int column, int row) {
        Vertex v;
        Vector2 const& at = particle(column, row);
        v.x = at.x;
        v.y = at.y;
        // u runs to ten times the width of the rectangle, so the repeats depend on the texture
        // wrapping horizontally.
        v.u = rect.mPosition.x + static_cast<float>(column) / static_cast<float>(mColumns - 1) * rect.mSize.x *
                                     kTextureRepeats;
        v.v = rect.mPosition.y + static_cast<float>(row) / static_cast<float>(mRows - 1) * rect.mSize.y;
        Vostrel::Color const shade = _getLightingForVert(column, row);
        v.rgba[0] = shade.r;
        v.rgba[1] = shade.g;
        v.rgba[2] = shade.b;
        v.rgba[3] = shade.a;
        return v;
    };
    size_t out = 0;
    // All bands go into one strip. The repeated first and last vertices form triangles without
    // area that carry the strip from the end of one band to the start of the next unseen.
    for (int j = 0; j + 1 < mRows; ++j) {
        for (int k = 0; k < mColumns; ++k) {
            Vertex const upper = vertex(k, j);
            Vertex const lower = vertex(k, j + 1);
            if (k == 0) {
                mVertices[out++] = upper;
            }
            mVertices[out++] = upper;
            mVertices[out++] = lower;
            if (k == mColumns - 1) {
                mVertices[out++] = lower;
            }
        }
    }
}

void ShowerCurtain::draw(Vostrel::SpriteBatch*) {
    _buildVertices();
    SeaweedStrand::drawVertexStrip(mTexture, mVertices);
}

} // namespace Tumbel
