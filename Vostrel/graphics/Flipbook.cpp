/*
 * Reads a frame animation from an XML file and steps it through time. The constructor does the
 * whole load: it takes the bytes from the file manager, checks the tiling grid, turns each usable
 * Frame element into a duration and a texture rectangle, and requests the texture last. Along the
 * way it sums the durations into mCycle, which update() needs both to drop whole turns and to be
 * sure that its loop ends. mCycle must therefore keep matching the durations in mFrames.
 */
#include "Vostrel/graphics/Flipbook.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Vostrel {

namespace {
// The file's bytes through the file manager (which answers inside the call), so a
// flipbook path is a logical name confined to the content folder like any other.
struct ReadResult {
    std::vector<char> bytes;
    bool read = false;
    // On a failed read the flag stays false, and the constructor then treats the file like one
    // that did not parse.
    void onRead(void* data) {
        FileReadAnswer answer(data, "Flipbook");
        if (answer.isRead()) {
            bytes.assign(answer.data(), answer.data() + answer.length());
            read = true;
        }
    }
};
} // namespace

Flipbook::Flipbook(std::string const& path) {
    // The callback refers to this local, so it must not be called after the constructor has
    // returned.
    ReadResult file;
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(file, &ReadResult::onRead),
                                            PropertyList(), FileManager::PP_TryPlatformTags);
    xmlDocPtr doc = nullptr;
    xmlNodePtr root =
        file.read
            ? XML::loadDocMemory(file.bytes.data(), static_cast<unsigned>(file.bytes.size()), "Flipbook", doc)
            : nullptr;
    if (!root) {
        Logger::printf("Vostrel", 3, "Flipbook [%s] did not load\n", path.c_str());
        return;
    }
    Vector2 tiling = XML::parseVector2(root, "tiling");
    // Cut to integers; anything below one column or row names no cell.
    float columnsF = std::trunc(tiling.x), rowsF = std::trunc(tiling.y);
    // The test is negated so that NaN fails it as well, and the upper limit keeps the casts to int
    // in range. A tiling of 4.7 by 2 gives 4 columns and 2 rows; 0.9 is cut to 0 and refused.
    if (!(columnsF >= 1.0f && columnsF <= 65536.0f && rowsF >= 1.0f && rowsF <= 65536.0f)) {
        Logger::printf("Vostrel", 3, "Flipbook [%s]: tiling must give at least one column and row\n",
                       path.c_str());
        XML::cleanupDoc(doc);
        return;
    }
    int columns = static_cast<int>(columnsF), rows = static_cast<int>(rowsF);
    float defaultDuration =
        XML::attrExists(root, "defaultDuration") ? XML::parseFloat(root, "defaultDuration") : 0.1f;

    for (xmlNodePtr f = root->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE ||
            std::strcmp(reinterpret_cast<char const*>(f->name), "Frame") != 0) {
            continue;
        }
        int k = XML::parseInt(f, "img");
        // Dividing avoids the product columns * rows, which at 65536 each would overflow a 32-bit
        // int. With 4 columns and 2 rows, img 8 gives row 2 and is skipped.
        if (k < 0 || k / columns >= rows) {
            Logger::printf("Vostrel", 3, "Flipbook [%s]: img %d is not a cell of the grid, skipped\n",
                           path.c_str(), k);
            continue;
        }
        // Cells are counted row by row from 0: with 4 columns and 2 rows, img 6 is column 2, row
        // 1, so its rectangle starts at (0.5, 0.5) and measures 0.25 by 0.5.
        int column = k % columns, row = k / columns;
        Logger::printf("Vostrel", 1, "id[%d] maps to [%d][%d]\n", k, column, row);
        float duration = XML::attrExists(f, "duration") ? XML::parseFloat(f, "duration") : defaultDuration;
        // The negated comparison also catches NaN. An infinite duration would make mCycle infinite
        // as well.
        if (!(duration >= 0.0f) || std::isinf(duration)) {
            // A negative (or unreadable) duration would run the update backwards forever.
            duration = 0.0f;
        }
        FlipbookFrame frame{duration,
                            Rect(static_cast<float>(column) / static_cast<float>(columns),
                                 static_cast<float>(row) / static_cast<float>(rows),
                                 1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows))};
        mFrames.push_back(frame);
        mCycle += duration;
    }
    if (XML::attrExists(root, "texture")) {
        mTexture = TextureManager::getManager()->getTexture(
            XML::parseString(root, "texture"), SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
    }
    XML::cleanupDoc(doc);
}

void Flipbook::update(float dt) {
    // An infinite dt would never be used up by the loop, and a NaN would stick in mTimeLeft.
    if (mFrames.empty() || !(mCycle > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    // Whole turns of the cycle change nothing; drop them so a long step stays cheap.
    if (dt > mTimeLeft + 2.0f * mCycle) {
        // With four frames of 0.25 (cycle 1), 0.25 left and dt 10.5, this gives 0.25 + 1 + 0.25 =
        // 1.5. The loop then advances 5 frames instead of 41, and both end on the same frame.
        dt = mTimeLeft + mCycle + std::fmod(dt - mTimeLeft, mCycle);
    }
    int const count = static_cast<int>(mFrames.size());
    // The comparison is strict, so a step that exactly uses up the time left stays on the frame
    // until the next step. Since mCycle is above zero, each full turn reduces dt and the loop
    // ends.
    while (dt > mTimeLeft) {
        mCurrentFrame = (mCurrentFrame + 1) % count;
        dt -= mTimeLeft;
        mTimeLeft = mFrames[static_cast<size_t>(mCurrentFrame)].mDuration;
    }
    mTimeLeft -= dt;
}

} // namespace Vostrel
