// The world's terrain, and its fields under the names the world's users reach them by.
// World derives from WorldTerrainFields, so the terrain is made before the world's own
// members (it only keeps references to the world) and the names read World::NAME.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/PositionTwoTextureColorVert.h"
#include "Vostrel/graphics/Texture.h"
#include "game/world/Terrain.h"

#include <map>
#include <vector>

namespace Tumbel {

class World;

struct WorldTerrainFields {
    explicit WorldTerrainFields(World& world) : mTerrain(world) {}
    WorldTerrainFields(WorldTerrainFields const&) = delete;
    WorldTerrainFields& operator=(WorldTerrainFields const&) = delete;

    Terrain mTerrain;
    IndexGrid<Terrain::MaterialInfo>*& mMaterialGrid = mTerrain.mMaterialGrid;
    IndexGrid<Terrain::MaterialInfo>*& mCloudGrid = mTerrain.mCloudGrid;
    IndexGrid<Terrain::CollisionStatus>*& mCollisionStatusGrid = mTerrain.mCollisionStatusGrid;
    Grid*& mBlockGrid = mTerrain.mBlockGrid;
    IndexGrid<int>*& mBlockDirty = mTerrain.mBlockDirty;
    IndexGrid<int>*& mVisitedCells = mTerrain.mVisitedCells;
    std::map<GridCell, Terrain::AlgaeDot>& mAlgaeDots = mTerrain.mAlgaeDots;
    std::map<GridCell, Terrain::CoalDot>& mCoalDots = mTerrain.mCoalDots;
    std::vector<Vostrel::PositionTwoTextureColorVert>& mFillVerts = mTerrain.mFillVerts;
    std::vector<Vostrel::PositionTwoTextureColorVert>& mEdgeVerts = mTerrain.mEdgeVerts;
    IndexGrid<std::map<int, Terrain::VBOData>>*& mFillVBOs = mTerrain.mFillVBOs;
    IndexGrid<std::map<int, Terrain::VBOData>>*& mEdgeVBOs = mTerrain.mEdgeVBOs;
    Vostrel::SharedPtr<Vostrel::Texture> (&mOutlineTextures)[4] = mTerrain.mOutlineTextures;
    Vostrel::Color (&mMaterialColor)[4] = mTerrain.mMaterialColor;
};

} // namespace Tumbel
