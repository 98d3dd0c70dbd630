// The readers of one animation of a skeleton's animation list, in its XML and binary forms.
#include <string>

#include "Vostrel/animation/Animation.h"
#include "Vostrel/animation/AnimationBinary.h"
#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/PCSNode.h"
#include "Vostrel/graphics/Sprite.h"

namespace Vostrel {

namespace AnimationBinary {

// The position in this table is the channel number used throughout: bit 1 << channel in the binary
// flags and the index into the path arrays. Index 6 is the single angle and 7 to 9 are angles x, y
// and z. loadChannels and both parsers rely on these numbers, so an entry cannot be moved alone.
char const* const NodeAnimationTracksAttributes[kChannelCount] = {
    "posXRelCurvePath",   "posYRelCurvePath",   "posZRelCurvePath",   "scaleXRelCurvePath", "scaleYRelCurvePath",
    "scaleZRelCurvePath", "angleRelCurvePath",  "angleXRelCurvePath", "angleYRelCurvePath", "angleZRelCurvePath",
    "pivotXRelCurvePath", "pivotYRelCurvePath", "pivotZRelCurvePath", "skewRelCurvePath",
};

// Same channel order as the attribute table, so one index finds both the attribute and the name
// ending of a channel.
char const* const NodeAnimationCurveName[kChannelCount] = {
    "_posX.xml",   "_posY.xml",   "_posZ.xml",   "_scaleX.xml", "_scaleY.xml", "_scaleZ.xml", "_angle.xml",
    "_angleX.xml", "_angleY.xml", "_angleZ.xml", "_pivotX.xml", "_pivotY.xml", "_pivotZ.xml", "_skew.xml",
};

} // namespace AnimationBinary

namespace {

using namespace AnimationFiles;

const char* const kTag = "VostrelAnimation";

// The skeleton may be null; then only the message is logged. A missing bone is not an error for
// the callers: they drop that track and go on with the next.
void logMissingBone(Skeleton* skeleton, std::string const& bone, std::string const& animation) {
    if (skeleton) {
        PCSNode::printTree(skeleton);
    }
    Logger::printf(kTag, 5, "Bone [%s] does not exists in skeleton for animation [%s]\n", bone.c_str(),
                   animation.c_str());
}

// Loads the five channel groups of a node track from the fourteen channel paths (empty:
// no curve), so both list forms fill tracks alike.
void loadChannels(NodeAnimationTrack* track, std::string const (&paths)[AnimationBinary::kChannelCount]) {
    using namespace AnimationBinary;
    track->loadCurvesPosition(paths[0], paths[1], paths[2]);
    track->loadCurvesScale(paths[3], paths[4], paths[5]);
    // The single angle stands for angle z.
    track->loadCurvesAngle(paths[7], paths[8], paths[6].empty() ? paths[9] : paths[6]);
    track->loadCurvesPivot(paths[10], paths[11], paths[12]);
    track->loadCurveSkewGradient(paths[13]);
}

// A string read from the reader into a fresh string (the reader leaves a target unchanged
// for empty text).
bool readString(BasicBinaryReader& reader, std::string& out) {
    out.clear();
    return reader.read(out);
}

// Reads the body of a binary entry (after its name and size). With an animation, tracks
// on the skeleton's bones and sprites are added to it; without one, everything is only
// read (the structure check of a whole list). False when the body does not fit the bytes.
bool readBinaryBody(BasicBinaryReader& reader, Animation* animation, Skeleton* skeleton) {
    using namespace AnimationBinary;
    // Preset values keep the variables defined if a read fails; the error is tested once after the
    // three reads.
    float fps = 0.0f;
    uint32_t fixed = 0;
    uint32_t nodeTracks = 0;
    reader.read(fps);
    reader.read(fixed);
    reader.read(nodeTracks);
    // The count comes from the data, so it is held against the bytes left before the loop trusts
    // it. The product is taken in 64 bits because in 32 bits a count of 2147483648 times an even
    // entry size would wrap to 0 and pass. Entries may be longer than the minimum, so the loop
    // still tests for errors.
    if (reader.hasError() || static_cast<uint64_t>(nodeTracks) * kMinNodeTrackBytes > reader.bytesLeft()) {
        return false;
    }
    if (animation) {
        animation->setFrameRate(fps);
        animation->setFixedFrameRate(fixed != 0);
    }
    std::string nodeName, basePath;
    for (uint32_t i = 0; i < nodeTracks; ++i) {
        uint32_t bits = 0;
        readString(reader, nodeName);
        reader.read(bits);
        readString(reader, basePath);
        if (reader.hasError()) {
            return false;
        }
        // Without an animation the node stays null and nothing is logged. An unknown bone also
        // leads to a null track, whose bytes must still be read below to reach the next entry.
        Node* node = animation && skeleton ? skeleton->getNode(nodeName) : nullptr;
        if (animation && !node) {
            logMissingBone(skeleton, nodeName, animation->getName());
        }
        NodeAnimationTrack* track = node ? new NodeAnimationTrack(node) : nullptr;
        if (!Animation::_buildTrackFromFlags(track, bits, basePath, reader)) {
            // The track has not been handed to the animation yet, so it is deleted here. The
            // animation itself is left to the caller.
            delete track;
            return false;
        }
        if (track) {
            animation->addNodeTrack(track);
        }
    }

    uint32_t spriteTracks = reader.readUInt32();
    if (reader.hasError() || static_cast<uint64_t>(spriteTracks) * kMinSpriteTrackBytes > reader.bytesLeft()) {
        return false;
    }
    std::string spriteName, cueName;
    for (uint32_t i = 0; i < spriteTracks; ++i) {
        readString(reader, spriteName);
        uint32_t cues = reader.readUInt32();
        if (reader.hasError() || static_cast<uint64_t>(cues) * kMinSpriteCueBytes > reader.bytesLeft()) {
            return false;
        }
        // An unknown sprite is passed over without a log line; its cues are read and dropped so
        // that the reader stays in step.
        Sprite* sprite = animation && skeleton ? skeleton->getSprite(spriteName) : nullptr;
        SpriteAnimationTrack* track = sprite ? new SpriteAnimationTrack(sprite) : nullptr;
        for (uint32_t c = 0; c < cues; ++c) {
            float offset = 0.0f, time = 0.0f;
            uint16_t singleFrame = 0, loop = 0;
            // The stored order is name, offset, time, single frame, loop, which differs from the
            // argument order of addSpriteAnimationEvent. The two flags take 16 bits each, and any
            // nonzero value counts as true.
            readString(reader, cueName);
            reader.read(offset);
            reader.read(time);
            reader.read(singleFrame);
            reader.read(loop);
            if (reader.hasError()) {
                delete track;
                return false;
            }
            if (track) {
                track->addSpriteAnimationEvent(time, cueName, loop != 0, offset, singleFrame != 0);
            }
        }
        if (track) {
            animation->addSpriteTrack(track);
        }
    }
    return !reader.hasError();
}

} // namespace

// Collects the paths by channel number; a channel without an attribute keeps its empty path.
void Animation::_parseNodeTrack(NodeAnimationTrack* track, xmlNodePtr element) {
    using namespace AnimationBinary;
    std::string paths[kChannelCount];
    for (int channel = 0; channel < kChannelCount; ++channel) {
        text(element, NodeAnimationTracksAttributes[channel], paths[channel]);
    }
    // Angle z from its own attribute, or only when that is absent from the single angle.
    if (AnimationFiles::text(element, NodeAnimationTracksAttributes[9], paths[9])) {
        // loadChannels prefers the single angle, so it has to be emptied for the z path to win.
        // The binary form decides the other way: there the single angle hides x, y and z.
        paths[6].clear();
    }

    loadChannels(track, paths);
}

// One name follows for each set channel bit, in ascending channel order: bits of 3 mean two names,
// for position x and then y. A null track is allowed and only moves the reader past the names.
bool Animation::_buildTrackFromFlags(NodeAnimationTrack* track, uint32_t bits, std::string const& basePath,
                                     BasicBinaryReader& reader) {
    using namespace AnimationBinary;
    std::string paths[kChannelCount];
    std::string name;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // A hidden channel has no name in the data even when its bit is set. Reading one here
        // would shift everything after it.
        const bool hiddenBySingleAngle = (bits & NCB_ANGLE) && channel >= 7 && channel <= 9;
        if (!(bits & (1u << channel)) || hiddenBySingleAngle) {
            continue;
        }
        // Nothing has been loaded into the track at this point, so a failed read leaves it as it
        // was.
        if (!readString(reader, name)) {
            return false;
        }
        paths[channel] = StringHelper::appendPath(basePath, name);
    }
    if (track) {
        loadChannels(track, paths);
    }
    return true;
}

// The caller owns the result. Null comes back only for a missing name; tracks with unknown targets
// are left out and the animation is still returned.
Animation* Animation::createAnimationFromXmlNode(xmlNodePtr element, Skeleton* skeleton) {
    std::string name;
    if (!AnimationFiles::text(element, "name", name)) {
        Logger::printf(kTag, 4, "An \"Animation\" element without \"name\" is skipped\n");
        return nullptr;
    }
    Animation* animation = new Animation(name, nullptr);
    animation->setFrameRate(number(element, "fps", 0.0f));
    animation->setFixedFrameRate(flag(element, "forceFPS", false));

    // Two passes over the children put node tracks ahead of sprite tracks whatever their order in
    // the element, matching the order of the binary form.
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (!isElement(child, "NodeAnimationTrack")) {
            continue;
        }
        std::string bone = textOr(child, "node", std::string());
        Node* node = skeleton ? skeleton->getNode(bone) : nullptr;
        if (!node) {
            logMissingBone(skeleton, bone, name);
            continue;
        }
        NodeAnimationTrack* track = new NodeAnimationTrack(node);
        // The track belongs to no animation yet, so a curve that reports during this call updates
        // the track's own length only.
        _parseNodeTrack(track, child);
        animation->addNodeTrack(track);
    }

    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (!isElement(child, "SpriteAnimationTrack")) {
            continue;
        }
        Sprite* sprite = skeleton ? skeleton->getSprite(textOr(child, "sprite", std::string())) : nullptr;
        if (!sprite) {
            continue;
        }
        SpriteAnimationTrack* track = new SpriteAnimationTrack(sprite);
        for (xmlNodePtr cue = child->children; cue; cue = cue->next) {
            if (isElement(cue, "SpriteAnimationEvent")) {
                // Missing attributes fall back to a cue at time 0 with an empty name, no loop and
                // no offset. Cues keep the order of the elements, which should therefore ascend in
                // time.
                track->addSpriteAnimationEvent(number(cue, "time", 0.0f), textOr(cue, "animationName", ""),
                                               flag(cue, "loops", false), number(cue, "playOffset", 0.0f),
                                               flag(cue, "singleFrame", false));
            }
        }
        animation->addSpriteTrack(track);
    }
    return animation;
}

// The reader must stand just behind the entry's name and size. On failure the partly filled
// animation is deleted, null is returned and the reader stays where reading stopped.
Animation* Animation::createAnimationFromBinary(BasicBinaryReader& reader, std::string const& name,
                                                Skeleton* skeleton) {
    Animation* animation = new Animation(name, nullptr);
    if (!readBinaryBody(reader, animation, skeleton)) {
        delete animation;
        return nullptr;
    }
    return animation;
}

// Uses the same code as real loading, so checking and loading step over the same bytes.
bool Animation::_skipBinaryEntryBody(BasicBinaryReader& reader) {
    return readBinaryBody(reader, nullptr, nullptr);
}

} // namespace Vostrel
