// A decorative cloth: a grid of particles hanging from its top row, held together by
// stretch-only links along rows, columns and diagonals, pulled down, damped, shaded where
// it is squeezed and pushed by a finger moving through it. It draws itself as textured
// strips, one per band of rows. Its force, damping and pass counts are tweakables.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"
#include "game/objects/SeaweedStrand.h"

#include <vector>

namespace Vostrel {
class SpriteBatch;
}

namespace Tumbel {

class ShowerCurtain {
public:
    using Vertex = SeaweedStrand::Vertex;

    ShowerCurtain();
    ~ShowerCurtain();
    ShowerCurtain(ShowerCurtain const&) = delete;
    ShowerCurtain& operator=(ShowerCurtain const&) = delete;

    // Gap counts are at least 1. The top row is immovable and starts gathered by the factor.
    void init(float width, float height, int columnGaps, int rowGaps, Vostrel::Vector2 const& topLeft, float mass,
              float gather);
    void setTopLeftPosition(Vostrel::Vector2 const& topLeft, float gather);
    void setTexture(Vostrel::SharedPtr<Vostrel::Texture> texture) { mTexture = texture; }

    void update(float dt);
    void handleTouchMoved(Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous);
    // Draws through the GL state cache; the batch is not used.
    void draw(Vostrel::SpriteBatch* batch);

    // Grey by how squeezed the cloth is around the particle: 1 at rest or stretched, down to 0.6.
    Vostrel::Color _getLightingForVert(int column, int row) const;
    void _buildVertices();

    Vostrel::ParticleSet& getParticles() { return mParticles; }
    Vostrel::Vector2 const& particle(int column, int row) const;
    int getColumns() const { return mColumns; }
    int getRows() const { return mRows; }
    float getColumnSpacing() const { return mColumnSpacing; }
    float getRowSpacing() const { return mRowSpacing; }
    std::vector<Vertex> const& getVertices() const { return mVertices; }

    float mGravity = 1200.0f;
    float mHorizontalForceFactor = 0.0f;
    float mDamping = 0.9f;
    int mConstraintIterations = 3;
    int mPasses = 6;

private:
    void _applySpringForces();
    Vostrel::Vector2& _position(int column, int row);

    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mColumnSpacing = 0.0f;
    float mRowSpacing = 0.0f;
    int mColumns = 5;
    int mRows = 7;
    Vostrel::ParticleSet mParticles;
    Vostrel::SharedPtr<Vostrel::Texture> mTexture;
    std::vector<Vertex> mVertices;
};

} // namespace Tumbel
