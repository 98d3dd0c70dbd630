/*
 * Simulates a hanging chain of particles and turns it into a triangle strip. init has to come
 * first, as it sizes both the particle set and the vertex array; until then update and draw have
 * nothing to work on. Each update adds forces, integrates and then corrects link lengths, while
 * touches only shift previous positions and leave the movement to the next integration. draw
 * rebuilds the vertices from the current positions each time.
 */
#include "game/objects/SeaweedStrand.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

constexpr float kSwayPhaseOffset = 0.57595867f; // 33 degrees
constexpr float kFingerPush = 0.06f;

} // namespace

SeaweedStrand::SeaweedStrand() {}

void SeaweedStrand::init(float width, float length, int segments, Vector2 const& bottom, float mass, float phase,
                         Vector2 const& direction) {
    // At least one segment is needed because the count divides the length below.
    if (segments < 1) {
        Vostrel::Logger::printf("KPY", 3, "SeaweedStrand: %d segments taken as 1\n", segments);
        segments = 1;
    }
    mWidth = width;
    mSegments = segments;
    mSegmentLength = length / static_cast<float>(segments);
    mBottom = bottom;
    mSwayPhase = phase;
    // A value given to mBuoyancy before init is scaled here; one given afterwards is used as it
    // stands.
    mBuoyancy *= Vostrel::ScreenCoord::getResConvertFactor().y;
    // A chain has one particle more than it has links: 5 segments need 6.
    mParticles.initParticles(static_cast<unsigned>(segments + 1));
    for (int i = 0; i <= segments; ++i) {
        int index = -1;
        mParticles.addParticle(i == 0 ? 0.0f : mass, bottom + direction * (static_cast<float>(i) * mSegmentLength),
                               0.0f, Vector2(5.0f, 5.0f), index);
    }
    // Two vertices per particle plus one repeat at each end, so 5 segments take 14. _buildVertices
    // writes exactly this many.
    mVertices.assign(static_cast<size_t>(2 * (segments + 2)), Vertex());
}

void SeaweedStrand::setBottomPosition(Vector2 const& bottom) {
    mBottom = bottom;
    if (!mParticles.mParticles.empty()) {
        mParticles.mParticles[0].mPosition = bottom;
        // Both positions are set so that moving the root leaves no gap between them that would
        // count as speed.
        mParticles.mParticles[0].mPrevPosition = bottom;
    }
}

void SeaweedStrand::update(float dt) {
    if (mParticles.mParticles.size() < static_cast<size_t>(mSegments + 1)) {
        return;
    }
    mSwayPhase += dt;
    // Forces must be in place before the particles move, and links are corrected afterwards so
    // that the stretch from that move is reduced before drawing. Each sub-step gets the whole dt,
    // so changing mSubSteps also changes how fast the strand moves.
    for (int step = 0; step < mSubSteps; ++step) {
        _applySpringForces();
        mParticles.updateParticles(dt);
        for (int pass = 0; pass < mConstraintIterations; ++pass) {
            _applyPositionConstraints();
        }
    }
    setBottomPosition(mBottom);
}

void SeaweedStrand::_applySpringForces() {
    // The second sine runs three times as fast and is shifted, so the push swings unevenly but
    // stays within plus or minus mSwayStrength.
    float const sway =
        std::sin(mSwayPhase) * std::sin((mSwayPhase + kSwayPhaseOffset) * 3.0f) * mSwayStrength;
    for (size_t i = 0; i < mParticles.mParticles.size(); ++i) {
        Vostrel::Particle& p = mParticles.mParticles[i];
        p.mForce.x += mBuoyancy * mHorizontalForceFactor;
        p.mForce.y += mBuoyancy;
        // Only the first two particles above the root are pushed; the rest of the strand follows
        // through its links.
        if (i == 1 || i == 2) {
            p.mForce.x += sway;
        }
        // Shrinks the gap to the previous position, which is the particle's speed: at 0.92, a gap
        // of 1 becomes 0.92, and six sub-steps alone would leave about 0.61.
        p.mPrevPosition = p.mPosition + (p.mPrevPosition - p.mPosition) * mDamping;
    }
}

void SeaweedStrand::_applyPositionConstraints() {
    std::vector<Vostrel::Particle>& particles = mParticles.mParticles;
    // Works from root to tip, and correcting one link disturbs the one before it, which is why
    // update repeats the pass.
    for (int i = 0; i < mSegments; ++i) {
        Vostrel::Particle& a = particles[static_cast<size_t>(i)];
        Vostrel::Particle& b = particles[static_cast<size_t>(i + 1)];
        Vector2 const d = b.mPosition - a.mPosition;
        float const l = d.length();
        // Two particles on one spot give no direction to correct along.
        if (!(l > 0.0f)) {
            continue;
        }
        Vector2 const u = d * (1.0f / l);
        // With a rest length of 2, a length of 3 and stiffness 0.4, e is 0.2; both ends move by
        // that and the link becomes 2.6. A link that is too short gives a negative e and is pushed
        // apart.
        float const e = (l - mSegmentLength) * mStiffness * 0.5f;
        if (i > 0) {
            a.mPosition += u * e;
            b.mPosition -= u * e;
        } else {
            // The root must not move, so the other end takes both halves of the correction.
            b.mPosition -= u * (2.0f * e);
        }
    }
}

void SeaweedStrand::handleTouchMoved(Vector2 const& position, Vector2 const& previous) {
    // Both values end up as divisors below, mSegmentLength by way of reach.
    if (!(mWidth != 0.0f) || !(mSegmentLength > 0.0f)) {
        return;
    }
    Vector2 const move = (position - previous) * (1.0f / mWidth);
    float const reach = 2.0f * mSegmentLength;
    for (size_t i = 1; i < mParticles.mParticles.size(); ++i) {
        Vostrel::Particle& p = mParticles.mParticles[i];
        float const distance = (p.mPosition - position).length();
        if (distance > reach) {
            continue;
        }
        // The push fades with distance but not below 0.3: halfway out it is 0.5, and at nine
        // tenths of reach 0.1 is raised to 0.3.
        float const f = std::min(std::max(1.0f - distance / reach, 0.3f), 1.0f);
        // Moving the previous position backwards adds speed in the finger's direction. mWidth
        // cancels out, so a finger movement of 10 shifts it by 0.6 at most.
        p.mPrevPosition -= move * (kFingerPush * mWidth * f);
    }
}

void SeaweedStrand::_buildVertices() {
    std::vector<Vostrel::Particle> const& particles = mParticles.mParticles;
    if (particles.size() < static_cast<size_t>(mSegments + 1) || mVertices.empty()) {
        return;
    }
    Vostrel::Rect const rect = mTexture ? mTexture->getTextureRect() : Vostrel::Rect(Vector2(0, 0), Vector2(1, 1));
    size_t out = 0;
    for (int j = 0; j <= mSegments; ++j) {
        // The last particle has no link after it and reuses the direction of the one before: with
        // 5 segments, j = 5 takes from = 4.
        int const from = j < mSegments ? j : mSegments - 1;
        Vector2 const d = particles[static_cast<size_t>(from + 1)].mPosition - particles[static_cast<size_t>(from)].mPosition;
        float const l = d.length();
        // Two particles on one spot give no direction, so a vertical one is used instead of
        // dividing by zero.
        Vector2 const t = l > 0.0f ? d * (1.0f / l) : Vector2(0.0f, 1.0f);
        // The direction turned by a quarter and scaled to half the width, which puts left and
        // right mWidth apart.
        Vector2 const h = Vector2(-t.y, t.x) * (mWidth / 2.0f);
        Vector2 const at = particles[static_cast<size_t>(j)].mPosition;
        float const v = rect.mPosition.y + rect.mSize.y - static_cast<float>(j) / static_cast<float>(mSegments);
        Vertex left;
        left.x = at.x + h.x;
        left.y = at.y + h.y;
        left.u = rect.mPosition.x;
        left.v = v;
        Vertex right = left;
        right.x = at.x - h.x;
        right.y = at.y - h.y;
        right.u = rect.mPosition.x + rect.mSize.x;
        if (j == 0) {
            mVertices[out++] = left;
        }
        mVertices[out++] = left;
        mVertices[out++] = right;
        if (j == mSegments) {
            mVertices[out++] = right;
        }
    }
}

void SeaweedStrand::draw(Vostrel::SpriteBatch*) {
    _buildVertices();
    drawVertexStrip(mTexture, mVertices);
}

void SeaweedStrand::drawVertexStrip(Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                    std::vector<Vertex> const& vertices) {
    if (vertices.empty()) {
        return;
    }
    Vostrel::GraphicsGL::setTextureEnabled(true);
    Vostrel::GraphicsGL::bindTexture(texture ? texture->getTextureName() : 0u);
    Vostrel::GraphicsGL::enableVertexClientState();
    Vostrel::GraphicsGL::enableTextureClientState();
    Vostrel::GraphicsGL::enableColorClientState();
    GLsizei const stride = sizeof(Vertex);
    // The pointers lead straight into the vector, so it must not change before glDrawArrays has
    // read it. The stride steps over the unused float and the other attributes.
    glVertexPointer(2, GL_FLOAT, stride, &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices[0].rgba[0]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size()));
    Vostrel::GraphicsGL::disableVertexClientState();
    Vostrel::GraphicsGL::disableTextureClientState();
    Vostrel::GraphicsGL::disableColorClientState();
}

} // namespace Tumbel
