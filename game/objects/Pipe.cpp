/*
 * Builds a pipe from a list of points: a collision outline around the path, sprites or a textured
 * strip along it, and a run of explosions that eats it away from one end. setProperties reads the
 * text settings, then builds collision, visuals and lengths in that order. The path is either a
 * chain of straight segments or cubic Bezier curves sharing their end points, and mPipeType picks
 * the branch. A smooth pipe's strip is made from the outline in mLocalShapes[0], so collision has
 * to be rebuilt before visuals. explode and update shorten the shown pipe through _trimVisuals and
 * leave mPathPoints whole.
 */
#include "game/objects/Pipe.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/world/World.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

constexpr char const* kTag = "Pipe";
using Vostrel::kPi;
using Vostrel::kTwoPi;
constexpr float kExplodeInterval = 0.1f;
constexpr float kExplodePower = 1000.0f;
// Chords summed per curve when measuring a smooth path.
constexpr int kCurveChords = 25;
// Points closer than this are one point: the segment between them has no direction.
constexpr float kMinSegmentLength = 1.0e-5f;

// A vector too short to have a direction gives zero, not a division by nearly nothing, so callers
// may pass the difference of two equal points.
Vector2 unit(Vector2 const& v) {
    float const length = v.length();
    return length > 1.0e-8f ? v / length : Vector2::Zero;
}

// A quarter turn counterclockwise with y up: (1, 0) becomes (0, 1). Both outline builders take
// this side of the path as the outline's first half.
Vector2 perpendicular(Vector2 const& v) {
    return Vector2(-v.y, v.x);
}

// Positive when b lies counterclockwise of a, with y up; the joints and the elbows read the side
// of a turn from this sign.
float cross(Vector2 const& a, Vector2 const& b) {
    return a.x * b.y - a.y * b.x;
}

// t is not clamped. The smooth outline relies on this when it asks for points one step before 0
// and one step past 1 to get a direction at the curve's ends.
Vector2 bezier(Vector2 const* p, float t) {
    float const u = 1.0f - t;
    return p[0] * (u * u * u) + p[1] * (3.0f * u * u * t) + p[2] * (3.0f * u * t * t) + p[3] * (t * t * t);
}

// Neighbouring curves share an anchor, so c curves take 3c + 1 points: 4 points make one curve, 7
// make two, and 8 still make two with one point left over.
int curveCount(size_t points) {
    return points >= 4 ? static_cast<int>((points - 1) / 3) : 0;
}

float curveLength(Vector2 const* p) {
    float length = 0.0f;
    for (int j = 0; j < kCurveChords; ++j) {
        float const t0 = static_cast<float>(j) / static_cast<float>(kCurveChords - 1);
        float const t1 = static_cast<float>(j + 1) / static_cast<float>(kCurveChords - 1);
        length += (bezier(p, t1) - bezier(p, t0)).length();
    }
    return length;
}

// The curve split at t (de Casteljau): the four points of its head and of its tail.
void splitCurve(Vector2 const* p, float t, Vector2* head, Vector2* tail) {
    Vector2 const a = p[0].lerp(p[1], t), b = p[1].lerp(p[2], t), c = p[2].lerp(p[3], t);
    Vector2 const d = a.lerp(b, t), e = b.lerp(c, t);
    Vector2 const m = d.lerp(e, t);
    // p[3] is read after head has been written, so head and tail must not overlap the input
    // points. Both halves hold m, which keeps the cut free of a gap.
    head[0] = p[0], head[1] = a, head[2] = d, head[3] = m;
    tail[0] = m, tail[1] = e, tail[2] = c, tail[3] = p[3];
}

std::string trimmed(std::string const& text) {
    size_t begin = 0, end = text.size();
    // The cast to unsigned char is needed because isspace is undefined for negative values, which
    // a plain char can hold.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Empty pieces are kept: "a,,b" gives three parts, and an empty text gives one empty part. Callers
// have to skip the blanks themselves.
std::vector<std::string> split(std::string const& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t const at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// A number past a level's range (a path point's, the width) only overflows the outline's
// sums into infinities and NaN normals, so it counts as no number.
bool readFloat(char const* text, char** end, float& out) {
    // strtof skips leading blanks and stops at the first character it can't use, so *end shows
    // where the next number may start. *end equal to text means nothing was read. out is written
    // even when the result is false.
    out = std::strtof(text, end);
    return *end != text && InteractiveObject::usableNumber(out);
}

// out keeps its old value when the property is refused, so a member can be passed directly and a
// bad entry leaves the setting as it was.
bool finiteFloat(PropertyList const& list, char const* key, float& out) {
    float const v = list[key].asFloat();
    if (!InteractiveObject::usableNumber(v)) {
        Logger::printf(kTag, 3, "Pipe: \"%s\" is not a number within a level's range; ignored\n", key);
        return false;
    }
    out = v;
    return true;
}

Vostrel::Sprite* makeSprite(std::string const& name, std::string const& texturePath) {
    Vostrel::SharedPtr<Vostrel::Texture> texture = Vostrel::TextureManager::getManager()->getTexture(texturePath);
    return new Vostrel::Sprite(name, texture, Vector2::Zero, Vector2(1.0f, 1.0f), 0.0f, "IDLE", -1);
}

} // namespace

Pipe::Pipe(Vector2 const& position, float angle, Vector2 const& scale)
    : InteractiveObject(position, angle, scale, -1, true, false) {
    mType = IO_TYPE_PIPE;
}

Pipe::~Pipe() = default;

// ---------------------------------------------------------------- properties

void Pipe::setProperties(PropertyList const& properties) {
    // The order of the reads matters. Type, width, textures and segments per curve come before
    // PathPoints because that step builds the outline and the visuals at once from the members as
    // they stand.
    InteractiveObject::setProperties(properties);
    if (properties.keyExists("PipeType")) {
        std::string type = properties["PipeType"].asString();
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Any other word leaves the type as it was. The type also decides how PathPoints is
        // filtered, so it has to be known before the path is read.
        if (type == "smooth") {
            mPipeType = PIPE_SMOOTH;
        } else if (type == "segmented") {
            mPipeType = PIPE_SEGMENTED;
        }
    }
    if (properties.keyExists("PipeWidth")) {
        finiteFloat(properties, "PipeWidth", mPipeWidth);
    }
    if (properties.keyExists("SegmentedSprite_StraightName")) {
        mStraightTexture = properties["SegmentedSprite_StraightName"].asString();
    }
    float degrees = 0.0f;
    if (properties.keyExists("SegmentedSprite_AngleOffset") &&
        finiteFloat(properties, "SegmentedSprite_AngleOffset", degrees)) {
        mAngleOffset = degrees * kDegToRad;
    }
    if (properties.keyExists("Smooth_SegmentsPerCurve")) {
        int const asked = properties["Smooth_SegmentsPerCurve"].asInt();
        // The smooth outline divides by mSegmentsPerCurve - 1, so the lower limit must stay at 2
        // or more. The upper limit bounds the work, as every curve adds two outline points per
        // step.
        mSegmentsPerCurve = std::max(kMinSegmentsPerCurve, std::min(asked, kMaxSegmentsPerCurve));
        if (mSegmentsPerCurve != asked) {
            Logger::printf(kTag, 3, "Pipe: %d segments per curve taken as %d\n", asked, mSegmentsPerCurve);
        }
    }
    if (properties.keyExists("Smooth_Texture")) {
        mSmoothTexture = Vostrel::TextureManager::getManager()->getTexture(properties["Smooth_Texture"].asString());
    }
    if (properties.keyExists("PathPoints")) {
        // _readPathPoints only stores the points. Collision goes next because the smooth visuals
        // read its outline, and _recalcLength brings the piece lengths into step with the new
        // points.
        _readPathPoints(properties["PathPoints"].asString());
        updateCollisionByPath(mPathPoints);
        updateVisualsByPath(mPathPoints);
        _recalcLength();
    }
    if (properties.keyExists("GenerateCollision")) {
        // Read after the path, so an outline may already exist when this turns false;
        // _initFinished removes it then.
        mGenerateCollision = properties["GenerateCollision"].asInt() == 1;
    }
    if (properties.keyExists("SegmentedCorners")) {
        _readCorners(properties["SegmentedCorners"].asString());
    }
    if (properties.keyExists("SegmentedSpritesAreForeground")) {
        mSpritesAreForeground = properties["SegmentedSpritesAreForeground"].asInt() == 1;
    }
    if (properties.keyExists("SegmentedSpritesAddEndcaps")) {
        mAddEndcaps = properties["SegmentedSpritesAddEndcaps"].asInt() == 1;
    }
    if (properties.keyExists("SegmentedSprite_StraightRepeatStep")) {
        finiteFloat(properties, "SegmentedSprite_StraightRepeatStep", mStraightRepeatStep);
    }
    if (properties.keyExists("SegmentedSprite_CornerScaleFactor")) {
        finiteFloat(properties, "SegmentedSprite_CornerScaleFactor", mCornerScaleFactor);
    }
    if (properties.keyExists("SegmentedSprite_EndSegmentMinDistance")) {
        finiteFloat(properties, "SegmentedSprite_EndSegmentMinDistance", mEndSegmentMinDistance);
    }
}

// "x y, x y, ...": pieces that are not two numbers (within a level's range) are skipped.
void Pipe::_readPathPoints(std::string const& text) {
    Path points;
    int skipped = 0;
    for (std::string const& piece : split(text, ',')) {
        char const* start = piece.c_str();
        char* end = nullptr;
        float x = 0.0f, y = 0.0f;
        if (!readFloat(start, &end, x)) {
            // A blank piece, such as the one after a trailing comma, is passed over without being
            // counted; a piece with text but no number is counted.
            skipped += trimmed(piece).empty() ? 0 : 1;
            continue;
        }
        // The second number starts where the first one stopped. Text after it is ignored, so "1 2
        // 3" gives the point (1, 2).
        char const* second = end;
        if (!readFloat(second, &end, y)) {
            ++skipped;
            continue;
        }
        points.emplace_back(x, y);
    }
    if (skipped > 0) {
        Logger::printf(kTag, 3, "Pipe: %d path points that are not two numbers skipped\n", skipped);
    }
    mPathPoints = _withoutZeroLengths(points);
}

// "angle:name, angle:name, ...": only pieces of exactly two parts with a numeric angle count.
void Pipe::_readCorners(std::string const& text) {
    for (std::string const& piece : split(text, ',')) {
        std::vector<std::string> const parts = split(piece, ':');
        if (parts.size() != 2) {
            continue;
        }
        std::string const angle = trimmed(parts[0]);
        char* end = nullptr;
        float key = 0.0f;
        if (!readFloat(angle.c_str(), &end, key)) {
            Logger::printf(kTag, 3, "Pipe: corner angle \"%s\" is not a number; skipped\n", angle.c_str());
            continue;
        }
        // The map is not cleared first, so a later list adds to the earlier one and replaces the
        // name of an equal angle. "90:bend, 135:curve" gives two entries; ".png" is added when the
        // elbow sprite is made.
        mCorners[key] = trimmed(parts[1]);
    }
}

// Every path passes through here before an outline or segment sprites are built from it, so those
// steps can take a direction from each pair of neighbours. Works on a copy, and the result may be
// shorter than the input, down to a single point.
Pipe::Path Pipe::_withoutZeroLengths(Path const& given) const {
    Path path = given;
    if (path.size() > kMaxPathPoints) {
        Logger::printf(kTag, 3, "Pipe: a path of %zu points is cut to %zu\n", path.size(), kMaxPathPoints);
        path.resize(kMaxPathPoints);
    }
    Path kept;
    kept.reserve(path.size());
    size_t dropped = 0;
    if (mPipeType == PIPE_SMOOTH) {
        // A smooth path may repeat a point (a control point on its anchor); only a curve
        // that is one point as a whole has no length and no direction.
        int const curves = curveCount(path.size());
        // Fewer than four points hold no curve, so there is nothing to filter and the points go
        // back as they are.
        if (curves == 0) {
            return path;
        }
        kept.push_back(path[0]);
        for (int c = 0; c < curves; ++c) {
            Vector2 const* p = &path[static_cast<size_t>(3 * c)];
            bool const point = (p[1] - p[0]).length() < kMinSegmentLength &&
                               (p[2] - p[0]).length() < kMinSegmentLength &&
                               (p[3] - p[0]).length() < kMinSegmentLength;
            if (point) {
                ++dropped;
                continue;
            }
            // Only the last three points are added, because the curve's first point is already
            // there as the end of the one before. This keeps the 3c + 1 layout when a whole curve
            // is dropped.
            kept.insert(kept.end(), p + 1, p + 4);
        }
        // Points left over after the last full curve are carried along; with 8 points that is the
        // one at index 7. curveCount ignores them later.
        kept.insert(kept.end(), path.begin() + 1 + 3 * curves, path.end());
    } else {
        for (Vector2 const& p : path) {
            // Measured from the last kept point, not from the previous input point, so a long run
            // of tiny steps still yields a point once it has moved far enough.
            if (!kept.empty() && (p - kept.back()).length() < kMinSegmentLength) {
                ++dropped;
                continue;
            }
            kept.push_back(p);
        }
    }
    if (dropped > 0) {
        Logger::printf(kTag, 3, "Pipe: %zu zero-length pieces of a path dropped\n", dropped);
    }
    return kept;
}

// ---------------------------------------------------------------- path rebuilds

void Pipe::_initFinished() {
    // Clears the outline that a smooth path built for its visuals, or that was built before
    // GenerateCollision was read. The strip's vertices are copies, so they outlast it.
    if (!mGenerateCollision) {
        mLocalShapes.clear();
        mWorldShapes.clear();
        mVacuumShapeIndex = -1;
        updateShapes();
    }
    _recalcLength();
}

// The given path is not stored: mPathPoints and the lengths stay as they were, and later queries
// and trims still follow the old path.
void Pipe::updateByPath(Path const& path) {
    updateCollisionByPath(path);
    updateVisualsByPath(path);
}

void Pipe::updateCollisionByPath(Path const& given) {
    Path const path = _withoutZeroLengths(given);
    // A smooth pipe gets its outline even when mGenerateCollision is false, because its visuals
    // are made from that outline.
    if (mPipeType == PIPE_SMOOTH) {
        _updateCollisionByPath_Smooth(path);
    } else if (mGenerateCollision) {
        _updateCollisionByPath_Segmented(path);
    } else {
        mLocalShapes.clear();
        mWorldShapes.clear();
        mVacuumShapeIndex = -1;
        updateShapes();
    }
}

// The smooth branch ignores the given path and reads mLocalShapes[0], so calling this alone
// doesn't move a smooth pipe; updateCollisionByPath has to run first with the same path.
void Pipe::updateVisualsByPath(Path const& given) {
    if (mPipeType == PIPE_SMOOTH) {
        _updateVisualsByPath_Smooth();
    } else {
        _updateVisualsByPath_Segmented(_withoutZeroLengths(given));
    }
}

// Slot 0 belongs to the pipe's own outline. Shapes after it are left alone, and an empty outline
// still takes the slot.
void Pipe::_replaceFirstShape(Polygon const& outline) {
    if (mLocalShapes.empty()) {
        mLocalShapes.push_back(outline);
    } else {
        mLocalShapes[0] = outline;
    }
    updateShapes();
}

// One length per segment, or per curve when smooth, in path order. _interpPosition and
// _trimVisuals turn an index in this list into an index in mPathPoints, so this must run again
// whenever the points or the type change.
void Pipe::_recalcLength() {
    mSegmentLengths.clear();
    mTotalLength = 0.0f;
    if (mPipeType == PIPE_SMOOTH) {
        int const curves = curveCount(mPathPoints.size());
        for (int c = 0; c < curves; ++c) {
            mSegmentLengths.push_back(curveLength(&mPathPoints[static_cast<size_t>(3 * c)]));
        }
    } else {
        for (size_t i = 1; i < mPathPoints.size(); ++i) {
            mSegmentLengths.push_back((mPathPoints[i] - mPathPoints[i - 1]).length());
        }
    }
    for (float length : mSegmentLengths) {
        mTotalLength += length;
    }
}

// Samples each curve from t = 0 to t = 1 inclusive and puts a point on either side. One side is
// appended and the other pushed to the front of a deque, so the result is L0, L1, R1, R0: a closed
// ring in which point i faces point size - 1 - i.
void Pipe::_updateCollisionByPath_Smooth(Path const& path) {
    std::deque<Vector2> right;
    Polygon outline;
    float const half = mPipeWidth * 0.5f;
    float const last = static_cast<float>(mSegmentsPerCurve - 1);
    int const curves = curveCount(path.size());
    for (int c = 0; c < curves; ++c) {
        Vector2 const* p = &path[static_cast<size_t>(3 * c)];
        for (int i = 0; i < mSegmentsPerCurve; ++i) {
            Vector2 const before = bezier(p, static_cast<float>(i - 1) / last);
            Vector2 const middle = bezier(p, static_cast<float>(i) / last);
            Vector2 const after = bezier(p, static_cast<float>(i + 1) / last);
            // The mean of the directions before and after the sample gives a normal that turns
            // evenly along the curve. At t = 0 and t = 1 one neighbour lies just outside the
            // curve.
            Vector2 const along = (unit(middle - before) + unit(after - middle)) * 0.5f;
            Vector2 const normal = unit(perpendicular(along));
            outline.push_back(middle + normal * half);
            right.push_front(middle - normal * half);
        }
    }
    outline.insert(outline.end(), right.begin(), right.end());
    _replaceFirstShape(outline);
}

// Walks the points once, offsetting each joint to both sides, and closes the ring by adding the
// far side in reverse. A joint gives two points, or three when bevelled, so the two sides may
// differ in number and can't be paired by index as in a smooth outline.
void Pipe::_updateCollisionByPath_Segmented(Path const& path) {
    Polygon outline;
    std::deque<Vector2> right;
    size_t const n = path.size();
    float const half = mPipeWidth * 0.5f;
    for (size_t k = 0; n >= 2 && k < n; ++k) {
        // At the first and last point the missing neighbour is replaced by the end segment itself,
        // so in equals out and the pipe ends square. With fewer than two points the loop doesn't
        // run and the outline is empty.
        Vector2 const in = unit(path[k > 0 ? k : 1] - path[k > 0 ? k - 1 : 0]);
        Vector2 const out = unit(path[k + 1 < n ? k + 1 : n - 1] - path[k + 1 < n ? k : n - 2]);
        Vector2 const nIn = perpendicular(in);
        Vector2 const nOut = perpendicular(out);
        Vector2 const sum = nIn + nOut;
        // A path that doubles back has no mean normal: its joint faces along the way in.
        Vector2 const normal = sum.length() > 1.0e-6f ? unit(sum) : in;
        float distance = half;
        bool bevel = false;
        if (k > 0 && k + 1 < n) {
            float const dot = std::max(-1.0f, std::min(1.0f, nIn.dotProduct(normal)));
            float const a = std::acos(dot);
            // a is half the turn, in radians. Moving out by half / cos(a) puts the joint on the
            // edges of both segments: for a right-angle turn a is 45 degrees and the distance
            // about 1.41 times half. It grows without limit as the path folds back, hence the
            // bevel.
            distance = half / std::cos(a);
            Logger::printf("KPX", 1, "i: %i angle: %f distance: %f dot: %f\n", static_cast<int>(k),
                           static_cast<double>(a), static_cast<double>(distance), static_cast<double>(dot));
            if (a > mJointAngleLimit) {
                // The bevel points lie a / 2 away from each segment's normal, so half / cos(a / 2)
                // keeps them on the segment edges.
                distance = half / std::cos(a * 0.5f);
                bevel = true;
            }
        }
        if (!bevel) {
            outline.push_back(path[k] + normal * distance);
            right.push_front(path[k] - normal * distance);
            continue;
        }
        // The outer side of the turn gets two points, one on each segment's offset line.
        float const side = cross(nIn, nOut) > 0.0f ? -1.0f : 1.0f;
        Vector2 const first = path[k] + unit(nIn + normal) * (side * distance);
        Vector2 const second = path[k] + unit(nOut + normal) * (side * distance);
        if (side > 0.0f) {
            outline.push_back(first);
            outline.push_back(second);
            right.push_front(path[k] - normal * distance);
        } else {
            outline.push_back(path[k] + normal * distance);
            // second goes in front of first because this side is walked backwards in the finished
            // ring; swapped, the outline would cross itself.
            right.push_front(first);
            right.push_front(second);
        }
    }
    outline.insert(outline.end(), right.begin(), right.end());
    _replaceFirstShape(outline);
}

void Pipe::_updateVisualsByPath_Segmented(Path const& given) {
    // Old sprites go before the length check, so a path trimmed down to one point leaves the pipe
    // with no sprites.
    removeAllSprites();
    if (given.size() < 2) {
        return;
    }
    Path path = given;
    size_t const n = path.size();
    // Short end segments grow away from their inner end (a lone segment about its middle).
    if (mEndSegmentMinDistance > 0.0f) {
        auto extend = [this](Vector2 const& fixed, Vector2& moved, float share) {
            Vector2 const direction = unit(moved - fixed);
            moved = fixed + direction * (mEndSegmentMinDistance * share);
        };
        // With a minimum of 40, a lone segment of length 10 gets each end set 20 from its middle.
        // With three or more points only the outermost point moves. This changes the copy used for
        // sprites, not the outline or mPathPoints.
        if (n == 2) {
            if ((path[1] - path[0]).length() < mEndSegmentMinDistance) {
                Vector2 const middle = (path[0] + path[1]) * 0.5f;
                extend(middle, path[0], 0.5f);
                extend(middle, path[1], 0.5f);
            }
        } else {
            if ((path[1] - path[0]).length() < mEndSegmentMinDistance) {
                extend(path[1], path[0], 1.0f);
            }
            if ((path[n - 1] - path[n - 2]).length() < mEndSegmentMinDistance) {
                extend(path[n - 2], path[n - 1], 1.0f);
            }
        }
    }
    float const worldAngle = getWorldAngleZ();
    for (size_t i = 0; i + 1 < n; ++i) {
        Vector2 const d = path[i + 1] - path[i];
        float angle = std::atan2(d.y, d.x);
        // The segment's world direction less a quarter turn, brought into 0 to 2 pi; fmod keeps
        // the sign, so negative results need a full turn added. Outside the upright range the
        // sprite is turned by half a turn, which covers the same strip with its picture the other
        // way up.
        float upright = std::fmod(angle + worldAngle - kPi * 0.5f, kTwoPi);
        if (upright < 0.0f) {
            upright += kTwoPi;
        }
        if (upright < mUprightMin || upright > mUprightMax) {
            angle += kPi;
        }
        Vostrel::Sprite* sprite = makeSprite("PipeSprite" + std::to_string(i + 1), mStraightTexture);
        // With a repeat step set, the sprite stays hidden and serves as a record of place and size
        // for _drawRepeatingSegments.
        sprite->setVisible(mStraightRepeatStep == 0.0f);
        addSprite(sprite, (path[i] + path[i + 1]) * 0.5f, angle, Vector2(d.length(), mPipeWidth),
                  mSpritesAreForeground, DL_BACK);
    }
    if (mCorners.empty()) {
        return;
    }
    for (size_t k = mAddEndcaps ? 0 : 1; k < (mAddEndcaps ? n : n - 1); ++k) {
        // End caps have no turn, so both directions are set equal and the cap matches as a
        // straight joint of 180 degrees.
        bool const inner = k > 0 && k + 1 < n;
        Vector2 const in = inner ? unit(path[k] - path[k - 1]) : Vector2(1.0f, 0.0f);
        Vector2 const out = inner ? unit(path[k + 1] - path[k]) : Vector2(1.0f, 0.0f);
        float const turn = std::acos(std::max(-1.0f, std::min(1.0f, in.dotProduct(out)))) / kDegToRad;
        float best = 360.0f;
        std::string const* name = nullptr;
        for (auto const& corner : mCorners) {
            // Corner keys are the angle between the two segments, not the turn: a turn of 90
            // degrees looks for 90, and a turn of 30 looks for 150. The nearest key wins, and on a
            // tie the first one met stays.
            float const miss = std::abs(180.0f - turn - corner.first);
            if (miss < best) {
                best = miss;
                name = &corner.second;
            }
        }
        // An entry with an empty or one-character name can still be the nearest match, and then
        // the joint gets no elbow.
        if (!name || name->size() <= 1) {
            continue;
        }
        float const size = mPipeWidth * mCornerScaleFactor;
        bool const clockwise = cross(in, out) < 0.0f;
        Vostrel::Sprite* elbow = makeSprite("ElbowSprite" + std::to_string(k + 1), *name + ".png");
        // The same picture serves both turning directions: a negative x scale mirrors it for a
        // clockwise turn.
        addSprite(elbow, path[k], std::atan2(out.y, out.x) + mAngleOffset,
                  Vector2(clockwise ? -size : size, size), mSpritesAreForeground, DL_BACK);
    }
}

// Turns the ring into a strip of left and right vertices in pairs, with world positions taken from
// the pipe's transform at the time of the call. It needs a ring with equally many points on both
// sides.
void Pipe::_updateVisualsByPath_Smooth() {
    Polygon const empty;
    Polygon const& outline = mLocalShapes.empty() ? empty : mLocalShapes[0];
    size_t const pairs = outline.size() / 2;
    int const count = static_cast<int>(2 * pairs);
    if (count != mVertexCount) {
        mLocalVertices.assign(static_cast<size_t>(count), Vector2::Zero);
        mWorldVertices.assign(static_cast<size_t>(count), Vector2::Zero);
        mTexCoords.assign(static_cast<size_t>(count), Vector2::Zero);
        mVertexCount = count;
    }
    Vostrel::Rect const rect = mSmoothTexture ? mSmoothTexture->getTextureRect() : Vostrel::Rect(0, 0, 1, 1);
    float const vLeft = rect.mPosition.y;
    float const vRight = rect.mPosition.y + rect.mSize.y;
    float along = 0.0f;
    for (size_t i = 0; i < pairs; ++i) {
        Vector2 const left = outline[i];
        Vector2 const right = outline[outline.size() - 1 - i];
        if (i > 0) {
            // The texture moves on by the mean of the two edges' steps: where the outer edge
            // advances 12 and the inner one 8, it advances 10. This shares the stretch in a bend
            // between both edges.
            along += ((left - outline[i - 1]).length() + (right - outline[outline.size() - i]).length()) * 0.5f;
        }
        float const u = along / mTextureRepeatLength + rect.mPosition.x;
        mLocalVertices[2 * i] = left;
        mLocalVertices[2 * i + 1] = right;
        mWorldVertices[2 * i] = transformPoint(left);
        mWorldVertices[2 * i + 1] = transformPoint(right);
        mTexCoords[2 * i] = Vector2(u, vLeft);
        mTexCoords[2 * i + 1] = Vector2(u, vRight);
    }
}

// ---------------------------------------------------------------- queries along the path

Vector2 Pipe::_interpPosition(float t) const {
    // Finds the piece that holds the fraction t of the total length. With lengths 30 and 10, t =
    // 0.9 means 36 along: past the first piece and 6 into the second, so f = 0.6. On a curve f is
    // used as the curve parameter, so the point is close to that distance, not exactly at it.
    if (mPathPoints.empty()) {
        return Vector2::Zero;
    }
    t = std::max(0.0f, std::min(t, 1.0f));
    float remaining = t * mTotalLength;
    for (size_t i = 0; i < mSegmentLengths.size(); ++i) {
        float const length = mSegmentLengths[i];
        // The last piece takes whatever remains, so a rounding error in the sum can't run past the
        // end.
        bool const lastPiece = i + 1 == mSegmentLengths.size();
        if (remaining > length && !lastPiece) {
            remaining -= length;
            continue;
        }
        float const f = length > 0.0f ? std::min(remaining / length, 1.0f) : 0.0f;
        if (mPipeType == PIPE_SMOOTH) {
            return bezier(&mPathPoints[3 * i], f);
        }
        return mPathPoints[i].lerp(mPathPoints[i + 1], f);
    }
    return mPathPoints[0];
}

// Rebuilds collision and visuals from what is left after cutting the given fraction off one end.
// Each cut is measured on the full mPathPoints, so fractions are totals and don't add up from call
// to call.
void Pipe::_trimVisuals(float fraction, bool fromStart) {
    fraction = std::max(0.0f, std::min(fraction, 1.0f));
    // The length measured from the start at which the kept part begins (or ends).
    float const cut = fromStart ? fraction * mTotalLength : (1.0f - fraction) * mTotalLength;
    Path kept;
    bool const smooth = mPipeType == PIPE_SMOOTH;
    size_t const stride = smooth ? 3 : 1;
    float walked = 0.0f;
    size_t piece = 0;
    // With lengths 30 and 10 and a fraction of 0.25, a cut from the start lies at 10, a third into
    // the first piece; a cut from the end lies at 30, where the first piece stays whole.
    for (; piece < mSegmentLengths.size(); ++piece) {
        if (walked + mSegmentLengths[piece] >= cut || piece + 1 == mSegmentLengths.size()) {
            break;
        }
        walked += mSegmentLengths[piece];
    }
    if (mSegmentLengths.empty()) {
        kept = mPathPoints;
    } else {
        float const length = mSegmentLengths[piece];
        float const f = length > 0.0f ? std::max(0.0f, std::min((cut - walked) / length, 1.0f)) : 0.0f;
        Vector2 const* p = &mPathPoints[piece * stride];
        Vector2 head[4], tail[4];
        if (smooth) {
            splitCurve(p, f, head, tail);
        } else {
            head[0] = p[0];
            head[1] = p[0].lerp(p[1], f);
            tail[0] = head[1];
            tail[1] = p[1];
        }
        size_t const pieceEnd = piece * stride + stride; // index of the piece's last point
        if (fromStart) {
            // tail already ends with the point at pieceEnd, so copying goes on one after it. For
            // curves this again gives 3c + 1 points, as curveCount expects.
            kept.assign(tail, tail + stride + 1);
            kept.insert(kept.end(), mPathPoints.begin() + static_cast<long>(pieceEnd) + 1, mPathPoints.end());
        } else {
            kept.assign(mPathPoints.begin(), mPathPoints.begin() + static_cast<long>(piece * stride));
            kept.insert(kept.end(), head, head + stride + 1);
        }
    }
    updateCollisionByPath(kept);
    updateVisualsByPath(kept);
}

// ---------------------------------------------------------------- explosion

void Pipe::explode(Vector2 const& worldPoint) {
    // Only fills the queue and starts the timer; update sets off the blasts. Calling it again
    // during an explosion starts over with a new queue.
    if (mPathPoints.empty()) {
        return;
    }
    float const step = mPipeWidth * 4.0f * getWorldScale2D().x;
    // Written as a negated comparison so that a NaN step is refused too.
    if (!(step > 0.0f) || !std::isfinite(step)) {
        Logger::printf(kTag, 3, "Pipe: explosion step %f is not above 0; the pipe does not explode\n",
                       static_cast<double>(step));
        return;
    }
    float const sections = mTotalLength / step;
    // The limit is checked while the value is still a float, since converting one too large for an
    // int is undefined. A length of 400 with a step of 80 gives 5 sections and so 6 blast points.
    int count = sections > static_cast<float>(kMaxExplosionSteps) ? kMaxExplosionSteps : static_cast<int>(sections);
    if (sections > static_cast<float>(kMaxExplosionSteps)) {
        Logger::printf(kTag, 3, "Pipe: explosion of %f sections cut to %d\n", static_cast<double>(sections),
                       kMaxExplosionSteps);
    }
    // A pipe shorter than one step still blows up at both ends.
    count = std::max(count, 1);
    Vector2 const first = transformPoint(mPathPoints.front());
    Vector2 const last = transformPoint(mPathPoints.back());
    bool const fromStart = (worldPoint - first).squaredLength() <= (worldPoint - last).squaredLength();
    mExplodeQueue.clear();
    for (int i = 0; i <= count; ++i) {
        float const t = static_cast<float>(i) / static_cast<float>(count);
        // Popped from the back: the back is the nearer end.
        mExplodeQueue.push_back(transformPoint(_interpPosition(fromStart ? 1.0f - t : t)));
    }
    mExplodeQueueStart = mExplodeQueue.size();
    mExplodeDirection = fromStart ? 1 : -1;
    mExploding = true;
    mExplodeTimer = kExplodeInterval;
}

void Pipe::update(float dt) {
    InteractiveObject::update(dt);
    if (!mExploding) {
        return;
    }
    mExplodeTimer -= dt;
    if (mExplodeTimer > 0.0f) {
        return;
    }
    // The timer is set anew, not topped up, so a long frame sets off one blast at most and the
    // rest of its time is lost.
    mExplodeTimer = kExplodeInterval;
    if (!mExplodeQueue.empty()) {
        Vector2 const at = mExplodeQueue.back();
        mExplodeQueue.pop_back();
        if (mWorld) {
            mWorld->goExplosion(at, mPipeWidth * 3.0f * getWorldScale2D().x, kExplodePower, false, false);
        }
        // With 6 points queued, the first blast removes a sixth of the pipe and the sixth removes
        // the whole. The queue starts with at least two points, so the division is never by zero.
        float const gone = static_cast<float>(mExplodeQueueStart - mExplodeQueue.size());
        _trimVisuals(gone / static_cast<float>(mExplodeQueueStart), mExplodeDirection > 0);
    }
    if (mExplodeQueue.empty()) {
        // Runs in the same update as the last blast, after the final trim.
        mExploding = false;
        mDead = true;
    }
}

// ---------------------------------------------------------------- drawing

void Pipe::draw(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    // Repeated segments are drawn here only when the sprites are foreground; drawBackground
    // handles the opposite case, so they appear in one of the two passes.
    if (batch && mPipeType == PIPE_SMOOTH) {
        if (layer == DL_MID && mVertexCount > 0) {
            batch->drawVerts(mSmoothTexture, static_cast<unsigned>(mVertexCount), true, mWorldVertices.data(),
                             mTexCoords.data(), nullptr);
        }
    } else if (batch && layer == DL_BACK && mStraightRepeatStep > 0.0f && mSpritesAreForeground) {
        _drawRepeatingSegments(batch);
    }
    InteractiveObject::draw(batch, layer, debug, lineWidth);
}

void Pipe::drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    if (batch && layer == DL_BACK && mStraightRepeatStep > 0.0f && !mSpritesAreForeground) {
        _drawRepeatingSegments(batch);
    }
    InteractiveObject::drawBackground(batch, layer, debug, lineWidth);
}

// Straight segments as quads whose texture repeats every repeat step; drawn in a batch of
// their own so the repeat is not merged with other quads of the texture.
void Pipe::_drawRepeatingSegments(Vostrel::SpriteBatch* batch) {
    // Ends the caller's batch and starts a new one afterwards, so the caller gets back a started
    // batch in BM_OPTIMAL_BY_LAYER mode, whatever mode it used before.
    batch->flush();
    batch->start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    for (std::vector<SpriteRecord> const* list : {&mBackgroundSprites, &mMainSprites}) {
        for (SpriteRecord const& record : *list) {
            // Straight segments are told from elbows by name alone, so the "PipeSprite" prefix
            // must match the one given in _updateVisualsByPath_Segmented.
            if (std::string(record.mSprite->getName()).find("PipeSprite") != std::string::npos) {
                _drawRepeatingSprite(batch, record.mSprite);
            }
        }
    }
    batch->flush();
    batch->start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
}

void Pipe::_drawRepeatingSprite(Vostrel::SpriteBatch* batch, Vostrel::Sprite* sprite) const {
    Vostrel::SharedPtr<Vostrel::SpriteAnimation> animation = sprite->getCurrentAnimation();
    if (!animation) {
        return;
    }
    Vostrel::SharedPtr<Vostrel::Texture> texture = animation->getTexture();
    Vector2 const size = sprite->getWorldScale2D() * sprite->getCurrentSize();
    Vostrel::Rect const frame = texture ? texture->getTextureRect() : Vostrel::Rect(0, 0, 1, 1);
    // The texture width is scaled by how many steps fit into the segment: a length of 300 with a
    // step of 100 shows it three times. The step is above zero here because both draw methods
    // check it first.
    Vostrel::Rect const uv(frame.mPosition, Vector2(frame.mSize.x * (size.x / mStraightRepeatStep), frame.mSize.y));
    batch->drawQuad(texture, sprite->getWorldPosition2D(), sprite->getWorldAngleZ(), size, uv,
                    Vostrel::Color::White);
}

} // namespace Tumbel
