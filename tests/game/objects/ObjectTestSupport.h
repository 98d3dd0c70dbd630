// Small seams for the level-object tests: description files served from memory, a
// recorder of load completions, and helpers that write ".hs" text.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "game/objects/InteractiveObject.h"
#include "tests/support/MemoryFileHandler.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ObjectTest {

// A property list from name and value pairs.
inline Vostrel::PropertyList props(std::initializer_list<std::pair<char const*, Vostrel::Property>> items) {
    Vostrel::PropertyList list;
    for (auto const& item : items) {
        list.setValueForKey(item.first, item.second);
    }
    return list;
}

// Every completion an object reports, in order.
struct Completions {
    std::vector<int> results;
    std::vector<Tumbel::InteractiveObject*> objects;
    void onDone(void* data) {
        auto* p = static_cast<Tumbel::InteractiveObject::InitCallbackParameters*>(data);
        results.push_back(p->mResult);
        objects.push_back(p->mObject);
    }
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &Completions::onDone);
    }
};

// An object that records when its loading hooks ran, relative to the completion.
class RecordingObject : public Tumbel::InteractiveObject {
public:
    explicit RecordingObject(Completions* completions = nullptr)
        : InteractiveObject(Vostrel::Vector2(0, 0), 0.0f, Vostrel::Vector2(1, 1), -1, true, false),
          mCompletions(completions) {}
    void _initFinished() override {
        ++initFinished;
        completionsAtInitFinished = mCompletions ? static_cast<int>(mCompletions->results.size()) : 0;
    }
    void _initFromXML(xmlDocPtr, xmlNodePtr root) override { rootSeen = root != nullptr; }
    int initFinished = 0;
    int completionsAtInitFinished = -1;
    bool rootSeen = false;
    Completions* mCompletions;
};

// A fixture that serves files from memory through the file manager.
class MemoryFilesTest : public ::testing::Test {
protected:
    void SetUp() override { Vostrel::FileManager::getInstancePtr()->addFileHandler(-100, &files); }
    void TearDown() override { Vostrel::FileManager::getInstancePtr()->removeFileHandler(&files); }
    TestSupport::MemoryFileHandler files;
};

inline std::string sprite(std::string const& attributes) {
    return "<Sprite " + attributes + "/>";
}

inline std::string sprites(std::vector<std::string> const& items) {
    std::string out = "<Sprites>";
    for (auto const& s : items) {
        out += s;
    }
    return out + "</Sprites>";
}

// A polygon as a "Shape" element.
inline std::string shape(std::vector<Vostrel::Vector2> const& points) {
    std::string out = "<Shape>";
    for (auto const& p : points) {
        out += "<Point pos=\"" + std::to_string(p.x) + " " + std::to_string(p.y) + "\"/>";
    }
    return out + "</Shape>";
}

inline std::string properties(std::vector<std::pair<std::string, std::string>> const& items) {
    std::string out = "<DefaultProperties>";
    for (auto const& item : items) {
        out += "<Property name=\"" + item.first + "\" value=\"" + item.second + "\"/>";
    }
    return out + "</DefaultProperties>";
}

inline std::string document(std::string const& body) {
    return "<?xml version=\"1.0\"?><InteractiveObject>" + body + "</InteractiveObject>";
}

// The unit square from (-1, -1) to (1, 1), anticlockwise.
inline std::vector<Vostrel::Vector2> square(float half = 1.0f) {
    return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

} // namespace ObjectTest

#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/graphics/Texture.h"

namespace ObjectTest {

// A sprite with one-frame animations of the given names (no texture, so no GL).
inline Vostrel::Sprite* spriteWith(std::vector<std::string> const& animations,
                                   Vostrel::Vector2 size = Vostrel::Vector2(1, 1)) {
    auto* sprite = new Vostrel::Sprite("IO_Sprite", Vostrel::Vector2(0, 0), 0.0f, Vostrel::Vector2(1, 1), -1);
    for (auto const& name : animations) {
        sprite->addAnimation(Vostrel::SharedPtr<Vostrel::SpriteAnimation>(new Vostrel::SpriteAnimation(
            name, Vostrel::SharedPtr<Vostrel::Texture>(), Vostrel::Vector2(), Vostrel::Vector2(), size)));
    }
    return sprite;
}

inline std::string currentAnimation(Vostrel::Sprite* sprite) {
    auto current = sprite ? sprite->getCurrentAnimation() : Vostrel::SharedPtr<Vostrel::SpriteAnimation>();
    return current ? current->getName() : "";
}

} // namespace ObjectTest
