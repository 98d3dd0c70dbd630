/*
 * Turns an XML animation list into the binary form, in two stages joined by the record structs.
 * Reading fills an AnimationList: the curve paths of each node track are reduced to a bit mask,
 * one shared folder and short curve names, and a failure comes back as false with a message.
 * Writing then puts the records out in a fixed field order, each animation behind its name and
 * byte size. The stages share one rule: curve names stand in ascending channel order, one for each
 * set bit, since the file holds no count for them.
 */
#include "tools/anipack/AnimationListWriter.h"

#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/core/BasicBinaryWriter.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

namespace AniPack {

using namespace Vostrel;

// Takes one curve path per channel, with an empty string for a channel that has no curve. When the
// folders do not agree it returns false, and out then holds the node name only. A track without
// curves is accepted, with no bits and an empty base path.
bool nodeTrackFromPaths(std::string const& node, std::string const (&paths)[AnimationBinary::kChannelCount],
                        NodeTrackRecord& out, std::string& error) {
    out = NodeTrackRecord();
    out.node = node;
    // The channels as written: angle z from its own path or else the single angle, and the
    // single-angle form when z is the only angle.
    std::string channels[AnimationBinary::kChannelCount];
    for (int channel = 0; channel < AnimationBinary::kChannelCount; ++channel) {
        channels[channel] = paths[channel];
    }
    // Slot 9 wins over slot 6 when both are given. With paths in 6 and 7, the path from 6 moves to
    // slot 9 and bits 7 and 9 are set; with a path in 9 alone, it moves to slot 6 and only bit 6
    // is set.
    const std::string z = paths[9].empty() ? paths[6] : paths[9];
    channels[6].clear();
    channels[9].clear();
    if (paths[7].empty() && paths[8].empty()) {
        channels[6] = z;
    } else {
        channels[9] = z;
    }

    std::string folder;
    bool first = true;
    for (std::string const& path : channels) {
        if (path.empty()) {
            continue;
        }
        const std::string own = StringHelper::getPath(path);
        // The file stores one folder per track, so each path must have a folder and it must be the
        // same one. The first path only sets the folder to compare with.
        if (own.empty() || (!first && own != folder)) {
            error = "the curves of node [" + node + "] do not share one folder";
            return false;
        }
        folder = own;
        first = false;
    }
    // appendPath(base, name) gives "<base>/<name>" back.
    out.basePath = folder.empty() ? folder : folder.substr(0, folder.size() - 1);
    // Bit and name are added together, in channel order, so the n-th name belongs to the n-th set
    // bit. Curves in channels 0 and 6 give bits 0x41 and two names.
    for (int channel = 0; channel < AnimationBinary::kChannelCount; ++channel) {
        if (!channels[channel].empty()) {
            out.bits |= 1u << channel;
            out.curveNames.push_back(channels[channel].substr(folder.size()));
        }
    }
    return true;
}

namespace {

using namespace AnimationFiles;

// Collects the channel attributes of one track element. A missing node attribute is no error; it
// gives an empty name.
bool readNodeTrack(xmlNodePtr element, NodeTrackRecord& out, std::string& error) {
    std::string paths[AnimationBinary::kChannelCount];
    for (int channel = 0; channel < AnimationBinary::kChannelCount; ++channel) {
        text(element, AnimationBinary::NodeAnimationTracksAttributes[channel], paths[channel]);
    }
    if (!paths[9].empty()) {
        paths[6].clear();
    }
    return nodeTrackFromPaths(textOr(element, "node", std::string()), paths, out, error);
}

} // namespace

// Clears out first, then fills it animation by animation. After a failure it still holds the
// animations read before the faulty one, so the result counts only when true is returned.
bool readAnimationListXml(std::string const& source, AnimationList& out, std::string& error) {
    out = AnimationList();
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(source.data(), static_cast<unsigned>(source.size()), "Animations", doc);
    if (!root) {
        error = "not an animation list (root \"Animations\")";
        return false;
    }
    text(root, "curveCollection", out.curveCollection);
    bool ok = true;
    // The children of an XML element include the white space between tags, so nodes other than the
    // wanted elements are skipped without an error.
    for (xmlNodePtr element = root->children; element && ok; element = element->next) {
        if (!isElement(element, "Animation")) {
            continue;
        }
        AnimationRecord animation;
        if (!text(element, "name", animation.name)) {
            error = "an \"Animation\" without \"name\"";
            ok = false;
            // Leaves the loop rather than the function, so that the document is still released
            // below.
            break;
        }
        animation.fps = number(element, "fps", 0.0f);
        animation.forceFPS = flag(element, "forceFPS", false);
        for (xmlNodePtr child = element->children; child && ok; child = child->next) {
            if (isElement(child, "NodeAnimationTrack")) {
                NodeTrackRecord track;
                ok = readNodeTrack(child, track, error);
                // A failed track is added as well, but it goes no further: the whole animation is
                // dropped below when ok is false.
                animation.nodeTracks.push_back(track);
            } else if (isElement(child, "SpriteAnimationTrack")) {
                SpriteTrackRecord track;
                track.sprite = textOr(child, "sprite", std::string());
                for (xmlNodePtr cue = child->children; cue; cue = cue->next) {
                    if (isElement(cue, "SpriteAnimationEvent")) {
                        SpriteCueRecord record;
                        record.animationName = textOr(cue, "animationName", std::string());
                        record.playOffset = number(cue, "playOffset", 0.0f);
                        record.time = number(cue, "time", 0.0f);
                        record.singleFrame = flag(cue, "singleFrame", false);
                        // The attribute is called "loops", unlike the field.
                        record.loop = flag(cue, "loops", false);
                        track.cues.push_back(record);
                    }
                }
                animation.spriteTracks.push_back(track);
            }
        }
        if (ok) {
            out.animations.push_back(animation);
        } else {
            // Puts the animation in front of the track's message, as in "animation [walk]: the
            // curves of node [hip] do not share one folder".
            error = "animation [" + animation.name + "]: " + error;
        }
    }
    XML::cleanupDoc(doc);
    return ok;
}

// Writes what follows an entry's name and size. The order and the integer widths are the file
// format, so a change here needs the same change in the reader.
void writeEntryBody(BasicBinaryWriter& out, AnimationRecord const& animation) {
    out.write(animation.fps);
    out.write(static_cast<uint32_t>(animation.forceFPS ? 1 : 0));
    out.write(static_cast<uint32_t>(animation.nodeTracks.size()));
    for (NodeTrackRecord const& track : animation.nodeTracks) {
        out.write(track.node);
        out.write(track.bits);
        out.write(track.basePath);
        // No count goes before the names; a reader gets it from the number of bits set in
        // track.bits.
        for (std::string const& name : track.curveNames) {
            out.write(name);
        }
    }
    out.write(static_cast<uint32_t>(animation.spriteTracks.size()));
    for (SpriteTrackRecord const& track : animation.spriteTracks) {
        out.write(track.sprite);
        out.write(static_cast<uint32_t>(track.cues.size()));
        for (SpriteCueRecord const& cue : track.cues) {
            out.write(cue.animationName);
            out.write(cue.playOffset);
            out.write(cue.time);
            // The two cue flags take 16 bits each, while forceFPS above takes 32.
            out.write(static_cast<uint16_t>(cue.singleFrame ? 1 : 0));
            out.write(static_cast<uint16_t>(cue.loop ? 1 : 0));
        }
    }
}

void writeAnimationList(BasicBinaryWriter& out, AnimationList const& list) {
    out.write(AnimationBinary::kMagic);
    out.write(AnimationBinary::kVersion);
    out.write(static_cast<uint16_t>(0));
    out.write(static_cast<uint32_t>(list.animations.size()));
    out.write(list.curveCollection);
    for (AnimationRecord const& animation : list.animations) {
        // The size stands before the body in the file, so the body is first written to a buffer of
        // its own.
        BasicBinaryWriter body;
        writeEntryBody(body, animation);
        // This writer only measures how many bytes the name takes in its written form; its content
        // is not used.
        BasicBinaryWriter name;
        name.write(animation.name);
        // From the first byte of the name to the first byte of the next entry.
        out.write(animation.name);
        // The 4 is the size field itself. A name of 8 bytes and a body of 100 give 112, and a
        // reader that adds this to the start of the name lands on the next entry.
        out.write(static_cast<uint32_t>(name.getSize() + 4 + body.getSize()));
        out.writeBytes(body.getBuffer(), body.getSize());
    }
}

std::vector<char> animationListBytes(AnimationList const& list) {
    BasicBinaryWriter out;
    writeAnimationList(out, list);
    // The bytes are copied because the writer, and its buffer with it, ends with this function.
    return std::vector<char>(out.getBuffer(), out.getBuffer() + out.getSize());
}

} // namespace AniPack
