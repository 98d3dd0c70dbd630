// The game's application object: the game-specific layer of the engine's game class. It
// names the game database, steps and draws the screen stack each frame, answers the
// database upgrade's questions about the stored format version and creates the two render
// targets the game asks for. Every platform hook stays pure: the port derives its own
// class from this one and installs a maker for it before the first getInstance().
#pragma once

#include "Vostrel/app/VostrelGame.h"

#include <string>

namespace Tumbel {

class TumbelGame : public Vostrel::VostrelGame {
public:
    // Makes the platform's game object; the port installs it before the first getInstance.
    typedef TumbelGame* (*InstanceMaker)();

    // The one game object, made on first use by the installed maker; null (logged) while
    // no maker is installed.
    static TumbelGame* getInstance();
    static void setInstanceMaker(InstanceMaker maker);

    TumbelGame();
    ~TumbelGame() override;

    // Nothing while the loader thread runs; otherwise the screen stack steps by dt limited
    // to 1/15 s, and the sound manager follows unless a platform video plays.
    void update(float dt) override;
    // The screen stack with every draw-mode part, unless the loader thread runs.
    void draw() override;

    // The "DatabaseVersion" row of the database file at the path, read on a connection of
    // its own (the program's database stays open); -1 when it cannot be read.
    int getDatabaseVersion(int databaseKey, std::string const& path) const override;
    // The same for any game database file, with no game needed (start-up, before it exists).
    static int databaseVersionAt(std::string const& path);
    void onDatabaseUpdatingComplete() override;
    // Writes the version back as the stored database version of the open database.
    void revertDatabaseVersion(int databaseKey, int version) override;

    virtual void openURL(std::string const& url) = 0;

    // Render targets the game asked for (GameSettings::ResultsRTTCreate, RockRTTCreate),
    // made on the main thread, which owns the GL context.
    void createResultsRTT();
    void createRockRTT();

    static TumbelGame* mInstance;

private:
    static InstanceMaker mInstanceMaker;
};

} // namespace Tumbel
