// Shared aids of the keyframe animation tests: curves built in code, sprites with named
// animations and no texture, and a recorder of animation events.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Vostrel/animation/Animation.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/graphics/Sprite.h"

namespace AnimationTestSupport {

// A linear curve through the (time, value) keys.
inline Vostrel::SharedPtr<Vostrel::Curve> linear(std::initializer_list<std::pair<float, float>> keys) {
    Vostrel::SharedPtr<Vostrel::Curve> curve(new Vostrel::LinearCurve());
    for (std::pair<float, float> const& key : keys) {
        curve->addCurveKey(Vostrel::CurveKey(key.first, key.second));
    }
    return curve;
}

// A sprite at the origin with frameless animations of the given names.
inline std::unique_ptr<Vostrel::Sprite> spriteWith(std::initializer_list<char const*> names) {
    std::unique_ptr<Vostrel::Sprite> sprite(
        new Vostrel::Sprite("sprite", Vostrel::Vector2(), 0.0f, Vostrel::Vector2(1.0f, 1.0f), 0));
    for (char const* name : names) {
        Vostrel::SharedPtr<Vostrel::SpriteAnimation> animation(new Vostrel::SpriteAnimation());
        animation->mName = name;
        animation->mPlaybackMode = Vostrel::APM_ONCE;
        sprite->addAnimation(animation);
    }
    return sprite;
}

// One animation event as a callback saw it.
struct Event {
    std::string animation;
    int type;
    int value;
    bool operator==(Event const& o) const { return animation == o.animation && type == o.type && value == o.value; }
};

inline std::ostream& operator<<(std::ostream& out, Event const& e) {
    return out << "{" << e.animation << " " << e.type << " " << e.value << "}";
}

// Records every AnimationCallbackParameters it is given.
struct EventRecorder {
    std::vector<Event> events;
    void got(void* data) {
        Vostrel::AnimationCallbackParameters* p = static_cast<Vostrel::AnimationCallbackParameters*>(data);
        events.push_back(Event{p->mAnimation ? p->mAnimation->getName() : std::string(), p->mEventType, p->mValue});
    }
    Vostrel::SharedPtr<Vostrel::Callback> callback() { return Vostrel::CreateMemberCallbackPtr(*this, &EventRecorder::got); }
    std::vector<Event> take() {
        std::vector<Event> out;
        out.swap(events);
        return out;
    }
    int count(int type) const {
        int n = 0;
        for (Event const& e : events) {
            n += e.type == type;
        }
        return n;
    }
};

} // namespace AnimationTestSupport
