// The game's own screen transition: a frame of orb pieces (the orb's upper and lower
// halves, an icon on it and arms reaching to both screen edges) drawn over the screens
// while they change. It neither darkens nor hides them: the change shows behind the
// pieces. update reports the engine's phases: 1 for the first half of the duration,
// 2 once, 3 for the second half and the pause, then 4.
#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/screens/Transition.h"

#include <map>

namespace Vostrel {
class Texture;
}

namespace Tumbel {

class Transition_Gadget : public Vostrel::Transition {
public:
    // One piece of the frame.
    struct TransitionTexture {
        // Centre of its quad, screen pixels (y down).
        Vostrel::Vector2 position;
        // Pixels; a negative width mirrors the texture.
        Vostrel::Vector2 size;
        // Set for the pieces of the orb's upper half.
        bool upper;
        // Shared with the texture manager.
        Vostrel::SharedPtr<Vostrel::Texture> texture;
    };
    // 0 to 4; lower layers are drawn first.
    typedef int DrawLayer;
    typedef std::map<TransitionTexture*, DrawLayer> PieceMap;

    static int const kLayerCount = 5;

    // 1: the pieces start together in the middle of the screen and travel up with the
    // path. Any other value: they stay at the top and bottom edges.
    static constexpr char const* tk_open = "Open";

    Transition_Gadget();
    // Releases the pieces.
    ~Transition_Gadget() override;

    // Restarts the phases and the path; builds no pieces (draws nothing).
    void setup(float duration) override;
    // setup(duration), then the pause length and "Open" when present, then the pieces.
    // The caption parameters are not read: this transition shows no caption.
    void setup(float duration, Vostrel::PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    PieceMap const& getTextures() const { return mTextures; }
    Vostrel::Vector2 const& getStartPos() const { return mStartPos; }
    Vostrel::Vector2 const& getEndPos() const { return mEndPos; }
    Vostrel::Vector2 const& getCurrentPos() const { return mCurrentPos; }
    bool isOpen() const { return mOpen; }

private:
    void _buildPieces();
    void _releasePieces();

    // The path runs from below the screen to above it, screen pixels.
    Vostrel::Vector2 mStartPos;
    Vostrel::Vector2 mEndPos;
    // The path point reached so far.
    Vostrel::Vector2 mCurrentPos;
    bool mOpen;
    // Owned pieces with their draw layers.
    PieceMap mTextures;
};

} // namespace Tumbel
