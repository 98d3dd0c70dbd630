#ifndef VOSTREL_SCREENS_TRANSITION_BLOCK_H
#define VOSTREL_SCREENS_TRANSITION_BLOCK_H

#include "Vostrel/screens/Transition.h"

#include <vector>

namespace Vostrel {

// The screen is tiled into blocks of the cover colour ("color") that appear one by one in
// random order and disappear the same way. "blockDimensions" gives columns and rows
// (10 by 15 by default).
class Transition_Block : public Transition {
public:
    Transition_Block();
    ~Transition_Block() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    int getColumns() const { return mColumns; }
    int getRows() const { return mRows; }
    int getBlockCount() const { return mBlockCount; }
    // How many blocks are drawn now.
    int countBlocksSet() const;

private:
    void _setGrid(int columns, int rows);
    // Sets (or clears) one more block picked at random among those that are not yet.
    void _flipRandomBlock(bool set);
    // Flips blocks to the state until that fraction of all blocks has been flipped.
    void _flipBlocksUpTo(float fraction, bool set);

    float mAngle;
    Vector2 mBlockSize;
    Vector2 mBlockCentre;
    int mBlockCount;
    // Blocks set while covering; blocks cleared while uncovering.
    int mBlocksShown;
    int mColumns;
    int mRows;
    std::vector<bool> mBlockBits;
};

} // namespace Vostrel

#endif
