// A level's recorded solution (the "solution" block of content/levels/<name>.level, in
// material cells) played as the pointer plays it on the gameplay screen: the world's own
// touch script walks the cells through the level's own grid at its finger speed (one
// touch per frame), and every touch is turned into screen pixels through the gameplay
// screen's framing and conversion (Screen_Game::frameLevel, worldToScreen). Screen tests
// feed the events to the screen stack; whole-program tests send them to the game's window
// with xdotool once the level is ready, or write them into an input script of the
// platform stand-in ("MS press X Y", "MS move X Y", "MS release X Y").
//
// Header-only; the test links tumbel and levelmake_replay. It makes (and drops) a world of
// its own for the level's grid; the live world, if any, stays World::mInstance.
#pragma once

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/Vector2.h"
#include "game/screens/Screen_Game.h"
#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"
#include "game/world/WorldStepper.h"
#include "tests/support/SolutionScript.h"
#include "tools/levelmake/LevelSource.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

struct PointerEvent {
    enum Kind { Press, Move, Release };
    double seconds = 0.0; // from the start of the solution
    Kind kind = Press;
    Vostrel::Vector2 position; // screen pixels
};

class SolutionPointer {
public:
    // The gameplay screen's size in pixels; the helper sets ScreenCoord's screen size to it.
    static constexpr float kScreenWidth = 1280.0f;
    static constexpr float kScreenHeight = 720.0f;
    // The visible height every level starts with ("CameraSize" (64, 96) of a level start).
    static constexpr float kCameraHeight = 96.0f;

    // The level's solution as pointer events, one frame of frameSeconds apart where the
    // finger moves; waits pass as time without events.
    static std::vector<PointerEvent> events(LevelMake::LevelSource const& level,
                                            double frameSeconds = 1.0 / 60.0,
                                            float cameraHeight = kCameraHeight) {
        Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(kScreenWidth, kScreenHeight);
        std::vector<PointerEvent> out;
        Tumbel::World* live = Tumbel::World::mInstance;
        {
            Tumbel::ScopedTerrainBuffersFactory factory([] {
                return std::unique_ptr<Tumbel::TerrainBuffers>(new Tumbel::RecordingTerrainBuffers());
            });
            Tumbel::World world(0.8f, 80);
            world._createGrids(level.width, level.height);
            Tumbel::Screen_Game::LevelFraming const framing = Tumbel::Screen_Game::frameLevel(
                world.mWorldBounds, Tumbel::Screen_Game::cameraSizeForHeight(cameraHeight),
                std::fabs(world.mGrid->absCellSize.y));
            Tumbel::WorldTouchScript script(solutionScript(level));
            float const dt = static_cast<float>(frameSeconds);
            double time = 0.0;
            while (script.touchFrame(world, dt)) {
                for (Tumbel::World::TouchEvent const& touch : world.mTouch.mTouchQueue) {
                    PointerEvent event;
                    event.seconds = time;
                    event.kind = touch.kind == 0
                                     ? PointerEvent::Press
                                     : (touch.kind == 1 ? PointerEvent::Move : PointerEvent::Release);
                    event.position = Tumbel::Screen_Game::worldToScreen(touch.position, framing.cameraCentre,
                                                                        framing.cameraSize);
                    out.push_back(event);
                }
                world.mTouch.mTouchQueue.clear();
                time += frameSeconds;
            }
        }
        Tumbel::World::mInstance = live;
        return out;
    }

    // The events as input-script lines of the platform stand-in, the first at startMs.
    static std::string tvkitScript(std::vector<PointerEvent> const& events, int startMs) {
        static char const* const kActions[] = {"press", "move", "release"};
        std::ostringstream out;
        for (PointerEvent const& event : events) {
            out << startMs + static_cast<int>(std::lround(event.seconds * 1000.0)) << ' '
                << kActions[event.kind] << ' ' << static_cast<int>(std::lround(event.position.x)) << ' '
                << static_cast<int>(std::lround(event.position.y)) << '\n';
        }
        return out.str();
    }

    // The events as one xdotool command line (after "xdotool"): the left button pressed,
    // moved and let go at the events' pixels, with the time between them as sleeps.
    // The game hands the world only the newest position of what came during one frame, so a
    // game drawing fewer frames than the events would take the press where the finger had
    // already gone, and dig straight from corner to corner past a turn of the path. Along a
    // straight run that is the same cut; after the press, where the path turns, before the
    // release and after it the pointer rests for turnPause seconds, longer than a frame lasts,
    // so the game takes those events by themselves and digs the path the recorded one digs
    // (a release and the next stroke's press in one frame lost that whole stroke).
    static std::string xdotoolCommands(std::vector<PointerEvent> const& events, double turnPause = 0.0) {
        std::ostringstream out;
        double last = events.empty() ? 0.0 : events.front().seconds;
        for (size_t i = 0; i < events.size(); ++i) {
            PointerEvent const& event = events[i];
            if (event.seconds > last) {
                out << "sleep " << event.seconds - last << ' ';
                last = event.seconds;
            }
            out << "mousemove " << static_cast<int>(std::lround(event.position.x)) << ' '
                << static_cast<int>(std::lround(event.position.y)) << ' ';
            if (event.kind == PointerEvent::Press) {
                out << "mousedown 1 ";
            } else if (event.kind == PointerEvent::Release) {
                out << "mouseup 1 ";
            }
            bool const beforeRelease = i + 1 < events.size() && events[i + 1].kind == PointerEvent::Release;
            if (turnPause > 0.0 && (event.kind != PointerEvent::Move || beforeRelease || turnsAt(events, i))) {
                out << "sleep " << turnPause << ' ';
            }
        }
        return out.str();
    }

    // Whether the path of held moves changes direction at move i (by more than a degree).
    static bool turnsAt(std::vector<PointerEvent> const& events, size_t i) {
        if (i == 0 || i + 1 >= events.size() || events[i].kind != PointerEvent::Move ||
            events[i + 1].kind != PointerEvent::Move) {
            return false;
        }
        Vostrel::Vector2 const in = events[i].position - events[i - 1].position;
        Vostrel::Vector2 const out = events[i + 1].position - events[i].position;
        float const lengths = in.length() * out.length();
        if (lengths < 1e-6f) {
            return false;
        }
        float const cross = in.x * out.y - in.y * out.x;
        float const dot = in.x * out.x + in.y * out.y;
        return dot <= 0.0f || std::fabs(cross) > 0.0175f * lengths;
    }

    // The seconds from the first event to the last.
    static double duration(std::vector<PointerEvent> const& events) {
        return events.empty() ? 0.0 : events.back().seconds - events.front().seconds;
    }
};

} // namespace TestSupport
