/*
 * Covers the screen by switching on random tiles of a grid and uncovers it by switching them off
 * again. The grid is fixed at setup; update turns the stage and fraction from _advanceCover into a
 * number of tiles to flip, and draw paints a quad for each bit that is set. The bits and
 * mBlocksShown must stay in step, as the counter tells how many tiles have been flipped in the
 * current direction. A new object has no blocks until setup has run.
 */
#include "Vostrel/screens/Transition_Block.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"

#include <algorithm>
#include <cstdlib>

namespace Vostrel {

namespace {

int const kDefaultColumns = 10;
int const kDefaultRows = 15;

// A column or row count from the parameters, truncated; values no int can hold (and NaN)
// are kept in range before the conversion.
int gridCount(float value) {
    // Written as a negated comparison because NaN fails every comparison and so lands here too.
    // The 0 returned is raised to 1 by _setGrid; 7.9 becomes 7.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value > 1.0e6f ? 1000000 : static_cast<int>(value);
}

} // namespace

Transition_Block::Transition_Block()
    : mAngle(0.0f), mBlockCount(0), mBlocksShown(0), mColumns(kDefaultColumns), mRows(kDefaultRows) {}

Transition_Block::~Transition_Block() {}

void Transition_Block::_setGrid(int columns, int rows) {
    // At least one block each way (no division by zero), at most one per pixel.
    Vector2 const screen = ScreenCoord::getScreenResolution();
    int const maxColumns = std::max(1, static_cast<int>(screen.x));
    int const maxRows = std::max(1, static_cast<int>(screen.y));
    int const clampedColumns = std::min(std::max(columns, 1), maxColumns);
    int const clampedRows = std::min(std::max(rows, 1), maxRows);
    if (clampedColumns != columns || clampedRows != rows) {
        Logger::printf("Vostrel", 4, "Transition_Block: %d by %d blocks taken as %d by %d\n", columns, rows,
                       clampedColumns, clampedRows);
    }
    mColumns = clampedColumns;
    mRows = clampedRows;
    // The size may be fractional, so the tiles fill the screen exactly: 10 by 15 on a 320 by 480
    // screen gives 32 by 32, and 150 blocks.
    mBlockSize = screen / Vector2(float(mColumns), float(mRows));
    mBlockCount = mColumns * mRows;
    // A new grid starts with every tile clear, which is what a mBlocksShown of 0 stands for while
    // covering.
    mBlockBits.assign(static_cast<size_t>(mBlockCount), false);
    mBlocksShown = 0;
}

void Transition_Block::setup(float duration) {
    _restartCover(duration);
    mAngle = 0.0f;
    mColor = Color(0, 0, 0, 255);
    _setGrid(kDefaultColumns, kDefaultRows);
}

void Transition_Block::setup(float duration, PropertyList const& parameters) {
    Transition::setup(duration, parameters);
    if (Property const* dimensions = parameters.getValueForKey(tk_blockDimensions)) {
        Vector2 const grid = dimensions->asVector2();
        _setGrid(gridCount(grid.x), gridCount(grid.y));
    }
    mIn = _readFlag(parameters, tk_blockIn, mIn);
    mOut = _readFlag(parameters, tk_blockOut, mOut);
}

int Transition_Block::countBlocksSet() const {
    return static_cast<int>(std::count(mBlockBits.begin(), mBlockBits.end(), true));
}

void Transition_Block::_flipRandomBlock(bool set) {
    // Draws until a block in the other state turns up; the callers never ask for more
    // blocks than are left, so the draw ends.
    for (;;) {
        // mBlockCount is not zero here, because with no blocks the target in _flipBlocksUpTo is 0
        // and this is not called. Draws that hit an already flipped tile are repeated: the last of
        // 150 tiles takes about 150 draws on average.
        int const index = std::rand() % mBlockCount;
        if (mBlockBits[static_cast<size_t>(index)] != set) {
            mBlockBits[static_cast<size_t>(index)] = set;
            return;
        }
    }
}

void Transition_Block::_flipBlocksUpTo(float fraction, bool set) {
    // Only the difference from the earlier steps is flipped: with 150 blocks, a fraction of 0.5
    // and 60 already done, the target is 75 and 15 more are flipped. The cap keeps a fraction
    // above 1 from asking for more tiles than exist.
    int const target = std::min(static_cast<int>(float(mBlockCount) * fraction), mBlockCount);
    for (int i = mBlocksShown; i < target; ++i) {
        _flipRandomBlock(set);
    }
    mBlocksShown = std::max(mBlocksShown, target);
}

unsigned int Transition_Block::update(float dt) {
    CoverStep const step = _advanceCover(dt);
    switch (step.stage) {
    case CS_Covering:
        _flipBlocksUpTo(step.fraction, true);
        mCaptionColor = mCaptionColorStart.lerp(mCaptionColorEnd, step.fraction);
        break;
    case CS_Covered:
        // Fills in whatever tiles the last covering step had not reached. The counter then
        // restarts at 0 because uncovering counts cleared tiles, and its random draw relies on all
        // tiles being set at the start.
        mBlockBits.assign(mBlockBits.size(), true);
        mBlocksShown = 0;
        mCaptionColor = mCaptionColorEnd;
        break;
    case CS_Uncovering:
        _flipBlocksUpTo(step.fraction, false);
        mCaptionColor = mCaptionColorEnd.lerp(mCaptionColorStart, step.fraction);
        break;
    case CS_Finished:
        mBlockBits.assign(mBlockBits.size(), false);
        mCaptionColor = mCaptionColorStart;
        break;
    }
    return step.phase;
}

void Transition_Block::draw() {
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setScreenProjection();
    Vector2 const screen = ScreenCoord::getScreenResolution();
    for (int index = 0; index < mBlockCount; ++index) {
        if (!mBlockBits[static_cast<size_t>(index)]) {
            continue;
        }
        // Tiles are numbered row by row. With 10 columns and 15 rows, index 23 is column 3 of row
        // 2, and on a 320 by 480 screen its centre is (112, 80).
        int const column = index % mColumns;
        int const row = index / mColumns;
        mBlockCentre =
            Vector2((float(column) + 0.5f) / float(mColumns), (float(row) + 0.5f) / float(mRows)) * screen;
        mSpriteBatch->drawQuadColored(mBlockCentre, mAngle, mBlockSize, mColor);
    }
    _drawFont();
    mSpriteBatch->flush();
}

} // namespace Vostrel
