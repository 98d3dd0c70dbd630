// Writes a skeleton's animation list in its binary form (see Vostrel/animation/
// AnimationBinary.h) from records in memory, and reads the XML form (".ani") into those
// records, for the content build and for tests. Content tool only: the game reads these
// lists, never writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Vostrel/animation/AnimationBinary.h"

namespace Vostrel {
class BasicBinaryWriter;
}

namespace AniPack {

struct NodeTrackRecord {
    std::string node;
    // Channel bits; one curve name follows per set bit, in bit order (bits 7 to 9 are not
    // examined when the single-angle bit 6 is set). Names are written as given.
    uint32_t bits = 0;
    std::string basePath;
    std::vector<std::string> curveNames;
};

struct SpriteCueRecord {
    std::string animationName;
    float playOffset = 0.0f;
    float time = 0.0f;
    bool singleFrame = false;
    bool loop = false;
};

struct SpriteTrackRecord {
    std::string sprite;
    std::vector<SpriteCueRecord> cues;
};

struct AnimationRecord {
    std::string name;
    float fps = 0.0f;
    bool forceFPS = false;
    std::vector<NodeTrackRecord> nodeTracks;
    std::vector<SpriteTrackRecord> spriteTracks;
};

struct AnimationList {
    std::string curveCollection;
    std::vector<AnimationRecord> animations;
};

// A node track from the curve path of each channel (empty: none): the bits of the channels
// given, the folder all paths share as the base path and the rest of each path as its
// name. False (with the reason) when the paths share no folder, so that joining the base
// path and a name could not give the path back.
bool nodeTrackFromPaths(std::string const& node, std::string const (&paths)[Vostrel::AnimationBinary::kChannelCount],
                        NodeTrackRecord& out, std::string& error);

// Reads an XML animation list (root "Animations"). False (with the reason) when the text
// is not such a list or a track cannot be written in the binary form.
bool readAnimationListXml(std::string const& text, AnimationList& out, std::string& error);

// The bytes of one entry after its name and size, and the whole list.
void writeEntryBody(Vostrel::BasicBinaryWriter& out, AnimationRecord const& animation);
void writeAnimationList(Vostrel::BasicBinaryWriter& out, AnimationList const& list);
std::vector<char> animationListBytes(AnimationList const& list);

} // namespace AniPack
