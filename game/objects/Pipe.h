// A pipe laid along a path of object-local points, whose outline fluids collide with. Two
// styles: segmented (a polyline drawn with one stretched straight sprite per segment, or a
// repeating texture, and elbow sprites at the joints) and smooth (consecutive cubic Bezier
// curves sharing their anchors, drawn as one textured triangle strip). The world also lays
// pipes as the visible tracks of objects that move along motor paths (updateByPath).
// explode() blows the pipe up section by section from the end nearer to a point.
#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/objects/InteractiveObject.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class Texture;
} // namespace Vostrel

namespace Tumbel {

class Pipe : public InteractiveObject {
public:
    enum PipeType { PIPE_SEGMENTED = 0, PIPE_SMOOTH = 1 };
    using Path = std::vector<Vostrel::Vector2>;

    // Bounds on what a description or level may ask for; each clamp or cut is logged.
    static constexpr int kMinSegmentsPerCurve = 2;
    static constexpr int kMaxSegmentsPerCurve = 64;
    static constexpr size_t kMaxPathPoints = 1024;
    static constexpr int kMaxExplosionSteps = 4096;

    Pipe(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    ~Pipe() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void _initFinished() override;

    // Rebuilds the outline and the visuals along a path in this pipe's local space (the
    // stored path is kept).
    void updateByPath(Path const& path);
    void updateCollisionByPath(Path const& path);
    void updateVisualsByPath(Path const& path);

    // Blows the pipe up from the path end nearer to a world point, one section every 0.1 s;
    // the pipe marks itself for removal when the last section has gone.
    void explode(Vostrel::Vector2 const& worldPoint);

    float _getTotalLength() const { return mTotalLength; }
    // The local point at a fraction (clamped to 0..1) of the total length.
    Vostrel::Vector2 _interpPosition(float t) const;
    // Rebuilds visuals and collision from the path without its first (fromStart) or last
    // fraction of length.
    void _trimVisuals(float fraction, bool fromStart);
    void _recalcLength();

    // The path as stored, with zero-length segments (whole zero-length curves when smooth)
    // dropped and at most kMaxPathPoints points.
    Path const& getPath() const { return mPathPoints; }
    int getPipeType() const { return mPipeType; }
    int getSmoothVertexCount() const { return mVertexCount; }
    std::vector<Vostrel::Vector2> const& getSmoothWorldVertices() const { return mWorldVertices; }
    std::vector<Vostrel::Vector2> const& getSmoothTexCoords() const { return mTexCoords; }
    size_t getExplosionQueueSize() const { return mExplodeQueue.size(); }
    bool isExploding() const { return mExploding; }

    // Settings (read from "PipeType", "PipeWidth", "SegmentedSprite_*", "Smooth_*", ...).
    Path mPathPoints;
    std::vector<float> mSegmentLengths; // per segment, or per curve when smooth
    float mTotalLength = 0.0f;
    int mPipeType = PIPE_SEGMENTED;
    float mPipeWidth = 1.8f;
    bool mGenerateCollision = true;

    std::string mStraightTexture = "/Tumbel/Textures/pipes_texture.png";
    float mAngleOffset = 0.0f; // radians
    // Elbow texture base names by the angle (degrees) a joint's 180 - turn is matched to.
    std::map<float, std::string> mCorners;
    bool mSpritesAreForeground = true;
    bool mAddEndcaps = false;
    float mStraightRepeatStep = 0.0f;
    float mCornerScaleFactor = 3.5f;
    float mEndSegmentMinDistance = 0.0f;
    float mJointAngleLimit = 0.7853982f; // 45 degrees
    float mUprightMin = 0.7853982f;      // pi / 4
    float mUprightMax = 3.9269908f;      // 5 pi / 4

    int mSegmentsPerCurve = 10;
    Vostrel::SharedPtr<Vostrel::Texture> mSmoothTexture;
    float mTextureRepeatLength = 6.0f;

private:
    void _updateCollisionByPath_Smooth(Path const& path);
    void _updateCollisionByPath_Segmented(Path const& path);
    void _updateVisualsByPath_Smooth();
    void _updateVisualsByPath_Segmented(Path const& path);
    void _replaceFirstShape(Polygon const& outline);
    void _drawRepeatingSegments(Vostrel::SpriteBatch* batch);
    void _drawRepeatingSprite(Vostrel::SpriteBatch* batch, Vostrel::Sprite* sprite) const;
    // The path with zero-length pieces dropped, for the current style.
    Path _withoutZeroLengths(Path const& path) const;
    void _readPathPoints(std::string const& text);
    void _readCorners(std::string const& text);

    // Smooth strip: object-local and world positions, texture coordinates.
    std::vector<Vostrel::Vector2> mLocalVertices;
    std::vector<Vostrel::Vector2> mWorldVertices;
    std::vector<Vostrel::Vector2> mTexCoords;
    int mVertexCount = 0;

    bool mExploding = false;
    std::vector<Vostrel::Vector2> mExplodeQueue; // world points, popped from the back
    float mExplodeTimer = 0.0f;
    size_t mExplodeQueueStart = 0;
    int mExplodeDirection = 1; // +1 from the start, -1 from the end
};

} // namespace Tumbel
