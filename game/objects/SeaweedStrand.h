// A decorative strand of seaweed: a chain of particles pinned at its root, kept at a fixed
// spacing, lifted by a constant vertical force, swaying with a slow push near the root and
// shoved aside by a finger moving through it. It draws itself as one textured strip.
#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"

#include <cstdint>
#include <vector>

namespace Vostrel {
class SpriteBatch;
}

namespace Tumbel {

class SeaweedStrand {
public:
    // One vertex of the strip: position, an unused float, texture coordinates, colour.
    struct Vertex {
        float x = 0.0f;
        float y = 0.0f;
        float unused = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        uint8_t rgba[4] = {255, 255, 255, 255};
    };
    static_assert(sizeof(Vertex) == 24, "a strip vertex is 24 bytes");

    SeaweedStrand();

    // segments is at least 1. The root (particle 0) is immovable; the others have the mass
    // and lie from bottom along direction, a segment apart.
    void init(float width, float length, int segments, Vostrel::Vector2 const& bottom, float mass, float phase,
              Vostrel::Vector2 const& direction);
    void setBottomPosition(Vostrel::Vector2 const& bottom);
    void setTexture(Vostrel::SharedPtr<Vostrel::Texture> texture) { mTexture = texture; }

    void update(float dt);
    void handleTouchMoved(Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous);
    // Draws through the GL state cache; the batch is not used.
    void draw(Vostrel::SpriteBatch* batch);

    Vostrel::ParticleSet& getParticles() { return mParticles; }
    int getSegmentCount() const { return mSegments; }
    float getSegmentLength() const { return mSegmentLength; }
    std::vector<Vertex> const& getVertices() const { return mVertices; }
    // Fills the strip's vertices from the particles (draw does this first).
    void _buildVertices();
    // One textured triangle strip of these vertices through the GL state cache (the curtain
    // draws its bands this way too).
    static void drawVertexStrip(Vostrel::SharedPtr<Vostrel::Texture> const& texture, std::vector<Vertex> const& vertices);

    float mWidth = 1.0f;
    float mSwayStrength = 300.0f;
    float mSwayPhase = 0.0f;
    float mBuoyancy = -300.0f;
    float mHorizontalForceFactor = 0.0f;
    float mDamping = 0.92f;
    int mConstraintIterations = 3;
    int mSubSteps = 6;
    float mStiffness = 0.4f;

private:
    void _applySpringForces();
    void _applyPositionConstraints();

    int mSegments = 5;
    float mSegmentLength = 0.2f;
    Vostrel::Vector2 mBottom;
    Vostrel::ParticleSet mParticles;
    Vostrel::SharedPtr<Vostrel::Texture> mTexture;
    std::vector<Vertex> mVertices;
};

} // namespace Tumbel
