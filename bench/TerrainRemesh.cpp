// The terrain remesh after a dig, against a full rebuild, on a 320 x 180-cell level of
// mixed dirt, rock and ice (meshed once before timing; no GL, the buffer uploads are
// recorded in memory).
//
// - DigInsideBlock/R2: the cells within sqrt(R2) cells of the middle of one meshing block
//   are dug (_clearCell) and the flagged blocks remeshed (createPolygonsForGrid(grid)):
//   R2 0, 16 and 256 dig 1, 49 and 797 cells (one block, or the disc's neighbours too).
// - DigAtBlockCorner/16: the 49-cell disc where four blocks meet: four blocks.
// - FullRebuild: rebuildPolygonsForGrid, every block.
//
// Counter "mesh": a checksum of every block buffer and the grid after the last iteration
// (a faster remesh must leave it as it was).
//
// Before each iteration (not timed) the grid is put back as the first meshing left it,
// so every iteration digs the same cells. Run with --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include "BuiltLevel.h"

#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tumbel;
namespace TC = TumbelConstants;

namespace {

int const kColumns = 320;
int const kRows = 180;

// Hills of dirt over a rock floor, rock outcrops and ice lenses in the dirt, and a few
// caves; the same every run.
int materialAt(int x, int y) {
    float const fx = static_cast<float>(x);
    int const surface = 40 + static_cast<int>(12.0f * std::sin(fx * 0.045f) + 6.0f * std::sin(fx * 0.13f + 1.0f));
    if (y < surface) {
        return 0;
    }
    if (y > 150 + static_cast<int>(5.0f * std::sin(fx * 0.07f))) {
        return TC::MATERIAL_ROCK;
    }
    auto inEllipse = [&](float cx, float cy, float rx, float ry) {
        float const dx = (fx - cx) / rx;
        float const dy = (static_cast<float>(y) - cy) / ry;
        return dx * dx + dy * dy < 1.0f;
    };
    for (int k = 0; k < 6; ++k) {
        float const cx = 25.0f + 52.0f * static_cast<float>(k);
        if (inEllipse(cx, 120.0f - 8.0f * static_cast<float>(k % 3), 9.0f, 6.0f)) {
            return TC::MATERIAL_ROCK;
        }
        if (inEllipse(cx + 26.0f, 70.0f + 6.0f * static_cast<float>(k % 2), 7.0f, 3.0f)) {
            return TC::MATERIAL_ICE;
        }
        if (inEllipse(cx + 10.0f, 135.0f, 5.0f, 3.0f)) {
            return 0;
        }
    }
    return TC::MATERIAL_DIRT;
}

class Level {
public:
    Level() {
        mWorld = BuiltLevel::make(kColumns, kRows, materialAt);
        mWorld->rebuildPolygonsForGrid();
        IndexGrid<World::MaterialInfo>& grid = *mWorld->mMaterialGrid;
        mSaved.assign(grid.cells, grid.cells + grid.count);
    }

    void restore() {
        IndexGrid<World::MaterialInfo>& grid = *mWorld->mMaterialGrid;
        std::copy(mSaved.begin(), mSaved.end(), grid.cells);
        mWorld->mBlockDirty->setGridMemoryToZero();
    }

    // Clears every cell whose centre lies within sqrt(r2) cells of the centre of cell
    // (cx, cy); returns how many cells that is.
    int dig(int cx, int cy, int r2) {
        int const r = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(r2))));
        int cells = 0;
        for (int y = cy - r; y <= cy + r; ++y) {
            for (int x = cx - r; x <= cx + r; ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2) {
                    mWorld->_clearCell(mWorld->mMaterialGrid, GridCell(x, y));
                    ++cells;
                }
            }
        }
        return cells;
    }

    World& world() { return *mWorld; }

private:
    std::unique_ptr<World> mWorld;
    std::vector<World::MaterialInfo> mSaved;
};

Level& level() {
    static Level l;
    return l;
}

// FNV-1a over the recorded block buffers and the material grid, folded to 24 bits so the
// counter (a double) shows it exactly.
double meshChecksum(World& w) {
    uint32_t h = 2166136261u;
    auto mix = [&h](void const* data, size_t bytes) {
        unsigned char const* p = static_cast<unsigned char const*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            h = (h ^ p[i]) * 16777619u;
        }
    };
    if (auto* buffers = dynamic_cast<RecordingTerrainBuffers*>(w.mTerrain.mTerrainBuffers.get())) {
        for (auto const& entry : buffers->mBuffers) {
            mix(entry.second.vertices.data(),
                entry.second.vertices.size() * sizeof(Vostrel::PositionTwoTextureColorVert));
        }
    }
    IndexGrid<World::MaterialInfo> const& grid = *w.mMaterialGrid;
    for (int i = 0; i < grid.count; ++i) {
        World::MaterialInfo const& c = grid.cells[i];
        int const fields[] = {c.material, c.collisionStatus, c.smoothingEdge, c.outlineEdge, c.collisionEdge,
                              c.edgeFlags, c.cellIndex};
        mix(fields, sizeof fields);
        if (c.collisionStatus == World::COLLISION_EDGE) {
            mix(&c.edgeStart, sizeof c.edgeStart);
            mix(&c.edgeEnd, sizeof c.edgeEnd);
        }
    }
    return static_cast<double>((h ^ (h >> 24)) & 0xFFFFFFu);
}

int flaggedBlocks(World& w) {
    int n = 0;
    for (int i = 0; i < w.mBlockDirty->count; ++i) {
        n += w.mBlockDirty->cells[i] != 0 ? 1 : 0;
    }
    return n;
}

void digAndRemesh(benchmark::State& state, int cx, int cy) {
    Level& l = level();
    int const r2 = static_cast<int>(state.range(0));
    int blocks = 0;
    int cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.restore();
        state.ResumeTiming();
        cells = l.dig(cx, cy, r2);
        l.world().createPolygonsForGrid(l.world().mMaterialGrid);
        blocks = flaggedBlocks(l.world());
    }
    state.counters["blocks"] = blocks;
    state.counters["cells"] = cells;
    state.counters["mesh"] = meshChecksum(l.world());
}

void DigInsideBlock(benchmark::State& state) {
    digAndRemesh(state, 2 * 32 + 16, 2 * 32 + 16);
}

void DigAtBlockCorner(benchmark::State& state) {
    digAndRemesh(state, 3 * 32, 3 * 32);
}

void FullRebuild(benchmark::State& state) {
    Level& l = level();
    for (auto _ : state) {
        state.PauseTiming();
        l.restore();
        state.ResumeTiming();
        l.world().rebuildPolygonsForGrid();
    }
    state.counters["blocks"] = l.world().mBlockDirty->count;
    state.counters["mesh"] = meshChecksum(l.world());
}

} // namespace

BENCHMARK(DigInsideBlock)->Arg(0)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(DigAtBlockCorner)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
