// The vocabulary of a skeleton's animation list files. Both forms describe, per
// animation, a name, a frame rate, node tracks that bind keyframe curves to bones and
// sprite tracks that start sprite animations:
//  - XML (extension ".ani"): root "Animations", optional "curveCollection", "Animation"
//    elements with "NodeAnimationTrack" (curve paths in the channel attributes below) and
//    "SpriteAnimationTrack" / "SpriteAnimationEvent" children;
//  - binary (any other extension), little-endian: the 12-byte header below, the curve
//    collection name, then per animation its name, the entry size (bytes from the first
//    byte of the entry to the first byte of the next), frame rate (f32), fixed frame rate
//    (u32), node tracks {bone name, channel bits, base path, one curve name per set bit}
//    and sprite tracks {sprite name, cue count, cues {animation name, play offset f32,
//    time f32, single frame u16, loop u16}}. Strings are the engine's binary strings.
// A channel's binary bit is its index in the two tables.
#pragma once

#include <cstdint>

namespace Vostrel {

namespace AnimationBinary {

constexpr uint32_t kMagic = 0xC081DA11u;
constexpr uint16_t kVersion = 1;
constexpr int kChannelCount = 14;

// Channel bits.
enum NodeChannelBit : uint32_t {
    NCB_POS_X = 1u << 0,
    NCB_POS_Y = 1u << 1,
    NCB_POS_Z = 1u << 2,
    NCB_SCALE_X = 1u << 3,
    NCB_SCALE_Y = 1u << 4,
    NCB_SCALE_Z = 1u << 5,
    // Angle z in the single-angle form: with it set, bits 7 to 9 are not examined.
    NCB_ANGLE = 1u << 6,
    NCB_ANGLE_X = 1u << 7,
    NCB_ANGLE_Y = 1u << 8,
    NCB_ANGLE_Z = 1u << 9,
    NCB_PIVOT_X = 1u << 10,
    NCB_PIVOT_Y = 1u << 11,
    NCB_PIVOT_Z = 1u << 12,
    NCB_SKEW = 1u << 13,
};

// The XML attribute of each channel.
extern char const* const NodeAnimationTracksAttributes[kChannelCount];
// The curve-file name ending of each channel ("_posX.xml", ...).
extern char const* const NodeAnimationCurveName[kChannelCount];

// The first 12 bytes of a binary list.
struct AnimationBinaryFileHeader {
    uint32_t mMagic;
    uint16_t mVersion;
    uint16_t mReserved;
    uint32_t mAnimationCount;
};
static_assert(sizeof(AnimationBinaryFileHeader) == 12, "the header is 12 bytes");

// The fewest bytes the records can take (every string at least its count word), used to
// check counts against what is left before any loop.
constexpr uint64_t kMinEntryBytes = 24;      // name, size, fps, fixed, two counts
constexpr uint64_t kMinNodeTrackBytes = 12;  // bone name, bits, base path
constexpr uint64_t kMinSpriteTrackBytes = 8; // sprite name, cue count
constexpr uint64_t kMinSpriteCueBytes = 16;  // name, offset, time, two flags

} // namespace AnimationBinary

} // namespace Vostrel
