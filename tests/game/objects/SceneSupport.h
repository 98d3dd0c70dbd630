// Level scenes for the object tests: a level written from map rows (row 0 at the top) with
// objects described in its XML, the content's object descriptions copied beside it, loaded
// into a world over the fake media and driven by the world frame.
#pragma once

#include "tests/game/world/WorldFrameSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace SceneSupport {

// One <Object> of a level's XML at a cell, its type, description and more properties.
inline std::string object(std::string const& name, std::string const& type, std::string const& description,
                          int x, int y, std::vector<std::pair<std::string, std::string>> const& properties = {}) {
    std::string xml = "  <Object name=\"" + name + "\"><GridLocation value=\"" + std::to_string(x) + "," +
                      std::to_string(y) + "\"/><Properties><Property name=\"Type\" value=\"" + type +
                      "\"/><Property name=\"Filename\" value=\"/Tumbel/Objects/" + description + "\"/>";
    for (auto const& p : properties) {
        xml += "<Property name=\"" + p.first + "\" value=\"" + p.second + "\"/>";
    }
    return xml + "</Properties></Object>\n";
}

class SceneFixture : public WorldFrameSupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        char const* source = std::getenv("TUMBEL_SOURCE_DIR");
        ASSERT_NE(nullptr, source);
        std::filesystem::path const from = std::filesystem::path(source) / "content" / "Tumbel" / "Objects";
        std::filesystem::create_directories("Tumbel/Objects");
        for (auto const& entry : std::filesystem::directory_iterator(from)) {
            std::filesystem::copy_file(entry.path(), std::filesystem::path("Tumbel/Objects") / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // Writes the level (map rows, the objects' XML) and loads it into a new world.
    Tumbel::World& scene(std::vector<std::string> const& rows, std::string const& objects,
                         std::string const& properties = std::string()) {
        LevelMake::LevelSource level;
        std::string error;
        EXPECT_TRUE(WorldFrameSupport::levelFromRows(rows, "scene", level, error)) << error;
        writeLevelImage(level, "<Objects>\n" + objects + "<Properties>" + properties + "</Properties></Objects>");
        return loadWritten();
    }

    template <class T>
    T* named(std::string const& name) {
        auto found = mWorld->mLoading.mObjectsByName.find(name);
        return found == mWorld->mLoading.mObjectsByName.end() ? nullptr : dynamic_cast<T*>(found->second);
    }

    // Runs frames of 1/60 s until stop() answers true or the seconds have passed; the
    // seconds that passed.
    template <class Stop>
    float runUntil(float seconds, Stop stop) {
        float time = 0.0f;
        while (time < seconds && !stop()) {
            frame();
            time += 1.0f / 60.0f;
        }
        return time;
    }
    void run(float seconds) {
        runUntil(seconds, [] { return false; });
    }

    // The live particles of a kind, their positions.
    std::vector<Vostrel::Vector2> live(int kind) const {
        std::vector<Vostrel::Vector2> out;
        Tumbel::FluidParticleSet* set = mWorld->mFluidSim->getParticlesForFluid(kind);
        for (int i = 0; i < set->getCapacity(); ++i) {
            if (set->getParticle(i)->mAlive) {
                out.push_back(set->getParticle(i)->mPosition);
            }
        }
        return out;
    }
};

} // namespace SceneSupport
