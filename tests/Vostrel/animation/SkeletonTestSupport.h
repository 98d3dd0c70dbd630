// Shared aids of the skeleton tests: a small rig written into a scratch content folder
// (skeleton file, frameless sprite file, curve files, an animation list in both forms),
// a recorder of skeleton-actor reports and a catcher of log lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "tests/support/ScratchFolder.h"
#include "tools/anipack/AnimationListWriter.h"

namespace SkeletonTestSupport {

using TestSupport::writeFile;

// A linear curve file through the (time, value) keys.
inline std::string curveXml(std::vector<std::pair<float, float>> const& keys) {
    std::string text = "<Curve type=\"linear\"><Keys>";
    for (std::pair<float, float> const& key : keys) {
        text += "<Key position=\"" + std::to_string(key.first) + "\" value=\"" + std::to_string(key.second) + "\"/>";
    }
    return text + "</Keys></Curve>";
}

// The rig: bones root -> arm (10, 0) with sprite "hand" (layer 2), root -> leg (0, -10)
// with sprite "foot" (layer 1); sprites from "/Tumbel/Sprites/dot.xml" (frameless
// animations "still" and "pop"). Animations in "/Tumbel/Animations/rig.ani" (and
// "rig.anibin"), curves in "Curves/rig/<animation>/":
//   walk (1 s): arm angle 0 -> 1, root x 0 -> 10, hand cue "pop" at 0.5;
//   wave (0.5 s): arm angle 0 -> 2;
//   jump (0.5 s): root y 0 -> 5 -> 0;
//   spin (0.3 s, for the prop skeleton "/Tumbel/Skeletons/prop.skeleton"): root angle 0 -> 3.
inline char const* rigAni() {
    return "<Animations>"
           "<Animation name=\"walk\" fps=\"30\" forceFPS=\"false\">"
           "<NodeAnimationTrack node=\"arm\" angleRelCurvePath=\"Curves/rig/walk/arm_angle.xml\"/>"
           "<NodeAnimationTrack node=\"root\" posXRelCurvePath=\"Curves/rig/walk/root_posX.xml\"/>"
           "<SpriteAnimationTrack sprite=\"hand\">"
           "<SpriteAnimationEvent time=\"0.5\" animationName=\"pop\" loops=\"false\" singleFrame=\"true\"/>"
           "</SpriteAnimationTrack>"
           "</Animation>"
           "<Animation name=\"wave\" fps=\"30\" forceFPS=\"false\">"
           "<NodeAnimationTrack node=\"arm\" angleRelCurvePath=\"Curves/rig/wave/arm_angle.xml\"/>"
           "</Animation>"
           "<Animation name=\"jump\" fps=\"30\" forceFPS=\"false\">"
           "<NodeAnimationTrack node=\"root\" posYRelCurvePath=\"Curves/rig/jump/root_posY.xml\"/>"
           "</Animation>"
           "</Animations>";
}

inline void writeRig() {
    writeFile("Tumbel/Sprites/dot.xml", "<Sprite><Animation name=\"still\"/><Animation name=\"pop\"/></Sprite>");
    writeFile("Tumbel/Skeletons/rig.skeleton",
              "<Skeleton name=\"rig\"><Bone name=\"root\">"
              "<Bone name=\"arm\" localPos=\"10 0\">"
              "<Sprite name=\"hand\" relativePath=\"/Tumbel/Sprites/dot.xml\" localLayer=\"2\"/></Bone>"
              "<Bone name=\"leg\" localPos=\"0 -10\">"
              "<Sprite name=\"foot\" relativePath=\"/Tumbel/Sprites/dot.xml\" localLayer=\"1\"/></Bone>"
              "</Bone></Skeleton>");
    writeFile("Tumbel/Skeletons/prop.skeleton",
              "<Skeleton name=\"prop\" animations=\"/Tumbel/Animations/prop.ani\"><Bone name=\"root\"/></Skeleton>");
    writeFile("Curves/rig/walk/arm_angle.xml", curveXml({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    writeFile("Curves/rig/walk/root_posX.xml", curveXml({{0.0f, 0.0f}, {1.0f, 10.0f}}));
    writeFile("Curves/rig/wave/arm_angle.xml", curveXml({{0.0f, 0.0f}, {0.5f, 2.0f}}));
    writeFile("Curves/rig/jump/root_posY.xml", curveXml({{0.0f, 0.0f}, {0.25f, 5.0f}, {0.5f, 0.0f}}));
    writeFile("Curves/rig/spin/root_angle.xml", curveXml({{0.0f, 0.0f}, {0.3f, 3.0f}}));
    writeFile("Tumbel/Animations/rig.ani", rigAni());
    writeFile("Tumbel/Animations/prop.ani",
              "<Animations><Animation name=\"spin\" fps=\"30\">"
              "<NodeAnimationTrack node=\"root\" angleRelCurvePath=\"Curves/rig/spin/root_angle.xml\"/>"
              "</Animation></Animations>");
    AniPack::AnimationList list;
    std::string error;
    EXPECT_TRUE(AniPack::readAnimationListXml(rigAni(), list, error)) << error;
    std::vector<char> bytes = AniPack::animationListBytes(list);
    writeFile("Tumbel/Animations/rig.anibin", std::string(bytes.begin(), bytes.end()));
}

// A scratch content folder holding the rig.
class RigFolder : public TestSupport::ScratchFolder {
public:
    RigFolder() : TestSupport::ScratchFolder("vostrel_skeleton") { writeRig(); }
};

// The skeleton of a file, loaded through the file manager (null when none was built).
struct SkeletonCatcher {
    std::vector<Vostrel::Skeleton*> skeletons;
    std::vector<int> results;
    void got(void* data) {
        auto* p = static_cast<Vostrel::Skeleton::SkeletonLoadedCallbackParameters*>(data);
        skeletons.push_back(p->mSkeleton);
        results.push_back(p->mResult);
    }
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &SkeletonCatcher::got);
    }
    ~SkeletonCatcher() {
        for (Vostrel::Skeleton* s : skeletons) {
            delete s;
        }
    }
};

inline Vostrel::Skeleton* loadSkeleton(SkeletonCatcher& catcher, std::string const& path) {
    Vostrel::Skeleton::loadSkeletonWithCallback(path, catcher.callback(), Vostrel::Vector2(0.0f, 0.0f), 0.0f,
                                                Vostrel::Vector2(1.0f, 1.0f), "rig");
    return catcher.skeletons.empty() ? nullptr : catcher.skeletons.back();
}

// One report of a skeleton actor.
struct ActorEvent {
    std::string animation;
    int type;
    bool operator==(ActorEvent const& o) const { return animation == o.animation && type == o.type; }
};

inline std::ostream& operator<<(std::ostream& out, ActorEvent const& e) {
    return out << "{" << e.animation << " " << e.type << "}";
}

struct ActorRecorder {
    std::vector<ActorEvent> events;
    void got(void* data) {
        auto* p = static_cast<Vostrel::SkeletonActor::SkeletonActorCallbackParameters*>(data);
        events.push_back(ActorEvent{p->mAnimationName, p->mEvent});
    }
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &ActorRecorder::got);
    }
};

// Collects log lines while it lives.
class LogCatcher {
public:
    LogCatcher() {
        mPrevious = Vostrel::Logger::mMinimalSeverityToLog;
        Vostrel::Logger::mMinimalSeverityToLog = 0;
        Vostrel::Logger::setSink([this](char const*, Vostrel::Logger::Severity, std::string const& line) {
            lines.push_back(line);
        });
    }
    ~LogCatcher() {
        Vostrel::Logger::setSink(Vostrel::Logger::Sink());
        Vostrel::Logger::mMinimalSeverityToLog = mPrevious;
    }
    int count(std::string const& part) const {
        int n = 0;
        for (std::string const& line : lines) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::vector<std::string> lines;

private:
    Vostrel::Logger::Severity mPrevious;
};

} // namespace SkeletonTestSupport
