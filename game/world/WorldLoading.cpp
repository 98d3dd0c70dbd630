// The loading chain: level image -> grids and fluids -> level XML -> objects, wiring,
// regions, goal state -> effect resources -> completion.
#include "game/world/World.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/objects/LevelObjectRegistration.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SharedPtr;
using Vostrel::Vector2;

// loadLevelPart2 appends these to mDraw.mCoalGlowColors in this order, from pale yellow through
// orange to dark red.
const Vostrel::Color WorldTypes::kCoalGlowColors[3] = {
    Vostrel::Color(255, 218, 148, 255), Vostrel::Color(255, 167, 0, 255), Vostrel::Color(150, 10, 0, 255)};

namespace {

// _createLevelObject compares description paths with these two by exact text when it exchanges
// star kinds, so they must match the spelling used in the level files.
char const* const kStarPath = "/Tumbel/Objects/star.hs";
char const* const kSteamStarPath = "/Tumbel/Objects/star_steam.hs";

// Drops empty items, so doubled, leading or trailing separators do no harm: "a,,b," split at ','
// gives "a" and "b", and an empty text gives an empty list.
std::vector<std::string> splitAt(std::string const& text, char separator) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        if (c == separator) {
            if (!item.empty()) {
                out.push_back(item);
            }
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty()) {
        out.push_back(item);
    }
    return out;
}

} // namespace

// ---- start ----

void World::loadLevel(std::string const& imagePath, std::string const& levelPath, SharedPtr<Vostrel::Callback> done) {
    // The paths, the callback and the cleared flags must be in place before createGridFromFile is
    // called, because a missing texture fails the load and answers the callback within that same
    // call.
    mLoading.mLevelImagePath = imagePath;
    mLoading.mLevelFilePath = levelPath;
    mLoading.mLevelLoadedCallback = done;
    mLevelLoadFailed = false;
    mLoading.mLevelDoneReported = false;

    mTouchSpoutFluids.fill(false);
    mInfiniteSpoutFluids.fill(false);
    if (mGameState) {
        mGameState->reset();
    }
    mGoal.mGoalFeedSpouts.clear();
    mStars.clear();
    mStarSeedsByState.clear();
    mGoalPreset.clear();

    // The tracker is detached right after the delete so that it does not keep a pointer to the
    // freed simulation; createGridFromFileDataCallback attaches the new one.
    delete mFluidSim;
    mFluidSim = nullptr;
    mCloudTracker.setFluidSimulation(nullptr);
    _deleteWindSimulation();
    // _forgetObject takes the object out of mObjects, which is what ends this loop. It runs before
    // destroy so that the lists and the name map drop their raw pointers while the object still
    // exists.
    while (!mObjects.empty()) {
        InteractiveObject* object = mObjects.back();
        _forgetObject(object);
        if (levelObjectOps().destroy) {
            levelObjectOps().destroy(object);
        }
    }
    mLoading.mObjectsByName.clear();
    mLoading.mObjectsLoading.clear();
    mRegions.clear();
    mLevelProperties.clear();
    mAlgaeDots.clear();
    mCoalDots.clear();
    mFrozenWater.clear();
    mDirtPoolCells.clear();
    mHasDirt = false;
    mTopLeftIsRock = false;
    mLoading.mAllowedFluidsGiven = false;

    // Starts the chain. The star flags and mAllowedFluids from setLevelRequirements are not reset
    // above, so they can be set before this call; they must be in place before the level file's
    // objects are created.
    createGridFromFile(imagePath);
}

// Takes the level file from beside the image: "a/b.png" is paired with "a/b.xml".
void World::loadLevel(std::string const& imagePath, SharedPtr<Vostrel::Callback> done) {
    loadLevel(imagePath, Vostrel::StringHelper::changeExtension(imagePath, ".xml"), done);
}

void World::setupLevelTextures() {
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    if (!textures) {
        return;
    }
    // The names the gameplay screen has always asked for; the ".pvr" ice holds PNG data,
    // which the texture loader recognises by its content.
    for (char const* name : {"/Tumbel/Textures/materials_dirt.webp", "/Tumbel/Textures/materials_stone_beach.webp",
                             "/Tumbel/Textures/materials_ice.pvr"}) {
        // The order of the names fixes the index of each material texture. _applyEnvironmentType
        // later overwrites the entry at ROCK_MATERIAL_TEXTURE_INDEX.
        mMaterialTextures.push_back(textures->getTexture(name));
    }
    setBGTexture(textures->getTexture("/Tumbel/Textures/BackgroundPlate_Beach.png"),
                 textures->getTexture("/Tumbel/Textures/materials_bg_BRIGHT.webp"));
}

// Reads items separated by spaces, for example "steamgnomes allowedFluids:a,b", which sets
// mSteamStars and makes mAllowedFluids {"a", "b"}. Items it does not recognise are ignored here,
// but the full text is kept and loadLevelDone passes it on to the game state.
void World::setLevelRequirements(std::string const& requirements) {
    mLevelRequirements = requirements;
    for (std::string const& item : splitAt(requirements, ' ')) {
        if (item == "steamgnomes") {
            mGoal.mSteamStars = true;
        } else if (item == "flippedgnomes") {
            mGoal.mFlippedStars = true;
        } else {
            // An item without a colon must be caught by the npos test before its name is cut out;
            // a later allowedFluids item replaces the list of an earlier one.
            size_t const colon = item.find(':');
            if (colon != std::string::npos && item.substr(0, colon) == "allowedFluids") {
                mAllowedFluids = splitAt(item.substr(colon + 1), ',');
            }
        }
    }
}

void World::createGridFromFile(std::string const& imagePath) {
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    SharedPtr<Vostrel::Texture> texture;
    if (textures) {
        texture = textures->getTexture(imagePath, SharedPtr<Vostrel::Callback>(), Vostrel::FileManager::PP_ExactName,
                                       false);
    }
    if (!texture) {
        // With no texture, the pixel callback is called directly with an empty answer, so this
        // case takes the same failure path as an image without pixels.
        Vostrel::TextureDataCallbackParameters none;
        createGridFromFileDataCallback(&none);
        return;
    }
    texture->getData(Vostrel::CreateMemberCallbackPtr(*this, &World::createGridFromFileDataCallback));
}

// Ends the load without a playable level: grids and simulation are removed and mLevelLoadFailed
// keeps _levelDoneLoadingCheck from finishing it. The done callback is still invoked, with the
// same null argument as on success, so its owner has to look at mLevelLoadFailed to tell the two
// apart.
void World::_failLevelLoad(std::string const& reason) {
    Logger::printf("KPX", 4, "World - level image %s not loaded: %s\n", mLoading.mLevelImagePath.c_str(),
                   reason.c_str());
    mLevelLoadFailed = true;
    _deleteGrids();
    delete mFluidSim;
    mFluidSim = nullptr;
    mCloudTracker.setFluidSimulation(nullptr);
    _answerLevelLoaded();
}

// Answers at most once per loadLevel. The flag is set before the callback runs, so a callback that
// leads back here does not trigger a second answer.
void World::_answerLevelLoaded() {
    if (mLoading.mLevelDoneReported) {
        return;
    }
    mLoading.mLevelDoneReported = true;
    if (mLoading.mLevelLoadedCallback) {
        mLoading.mLevelLoadedCallback->invoke(nullptr);
    }
}

// ---- grids and simulations ----

void World::createGridFromFileDataCallback(void* parameters) {
    auto* data = static_cast<Vostrel::TextureDataCallbackParameters*>(parameters);
    if (!data || !data->texture || !data->pixels || data->pixels->empty()) {
        _failLevelLoad("the image gave no pixels");
        return;
    }
    Vector2 const content = data->texture->getContentSize();
    LevelFile::ImageMap map;
    std::string reason;
    // Converting a float that does not fit into an int is undefined in C++, so a content size
    // below 1, from a million up, or NaN becomes 0 and is left for readImageMap to judge.
    int const contentWidth = (content.x >= 1.0f && content.x < 1e6f) ? static_cast<int>(content.x) : 0;
    int const contentHeight = (content.y >= 1.0f && content.y < 1e6f) ? static_cast<int>(content.y) : 0;
    if (!LevelFile::readImageMap(data->pixels->data(), data->pixels->size(), contentWidth, contentHeight,
                                 static_cast<int>(data->texture->getWidth()), mMaxGridWidth, map, reason)) {
        _failLevelLoad(reason);
        return;
    }

    // The grids have to exist before the map is read below, since _readLevelMap writes its cells
    // and takes its positions from them.
    _createGrids(map.columns, map.rows);
    float const aspect = Vostrel::ScreenCoord::getScreenAspectRatio();
    // Number of rows that fill the screen at the map's width: 96 columns at aspect 1.5 give 64.
    // The scale uses the larger of this and the map's own rows, plus one, so a map of 80 rows is
    // scaled for 81 cell heights. An aspect of zero or less falls back to the map's rows.
    int const screenRows = aspect > 0.0f ? static_cast<int>(static_cast<float>(map.columns) / aspect) : map.rows;
    mDraw.mWaterBGScale = 1.0f / (static_cast<float>(std::max(screenRows, map.rows) + 1) * mCellSize);

    Logger::printf("KPX", 1, "World::createGridFromFileDataCallback() - pre gl error check");
    Vostrel::GraphicsGL::checkForError();

    delete mFluidSim;
    // loadLevel has normally deleted the old simulation already, and deleting null does nothing.
    // The tracker gets the new pointer before anything is seeded.
    mFluidSim = new FluidSimulation(NUM_PARTICLES, mFluidBounds, mWorldBounds, this);
    mFluidSim->setThreadCount(GameSettings::FluidThreads);
    mCloudTracker.setFluidSimulation(mFluidSim);
    _createWindSimulation();
    // The pair reactions' callbacks, then the draw handlers (_drawWaterBG,
    // _drawFluidRefractionColor, _drawFluidRefractionAlpha) that the refraction drawing calls.
    _setupFluidCollisions();
    _installFluidDrawHandlers();

    // Runs once the simulation, its pair reactions and the draw handlers are set up, because the
    // map's source cells add particles straight away.
    _readLevelMap(map);

    // Comes after seeding, as it works on the particles of existing clouds. Forced, so that small
    // clouds get the size mix from the start as well.
    redistributeCloudPoolSizes(true);
    mTouch.mCutting = false;
    mTouch.mCutCount = 0;
    loadLevelMetaFile();
}

void World::_setupFluidCollisions() {
    // The pairs that react, each with its handler.
    static int const kPairs[5][2] = {{FLUID_CLOUDWATER, FLUID_CLOUD},
                                     {FLUID_WATER, FLUID_CLOUD},
                                     {FLUID_ACIDWATER, FLUID_CLOUD},
                                     {FLUID_CLOUDWATER, FLUID_ACIDWATER},
                                     {FLUID_WATER, FLUID_ACIDWATER}};
    if (!mFluidSim) {
        return;
    }
    // Each pair gets a behaviour object of its own before the handlers are set, and this happens
    // before _readLevelMap adds the first particle. A new reacting pair needs a row in the table
    // and a handler.
    for (auto const& pair : kPairs) {
        mFluidSim->addCollisionBehavior(pair[0], pair[1], new FluidSimulation::CollisionBehavior());
    }
    _setFluidReactionHandlers();
}

// Falls back to the zero vector without a grid, so an object placed by cell then lands at the
// origin.
Vector2 World::_cellCentre(int x, int y) const {
    return mGrid ? mGrid->getCellPos(GridCell(x, y)) : Vector2::Zero;
}

void World::_readLevelMap(LevelFile::ImageMap const& map) {
    // Rebuilds the grids when their size differs from the map, because the cell index y * columns
    // + x below is valid only for matching dimensions.
    if (!mMaterialGrid || mMaterialGrid->width != map.columns || mMaterialGrid->height != map.rows) {
        _createGrids(map.columns, map.rows);
    }
    // Does nothing without a simulation, and the damping step is skipped when no particle comes
    // back. Only the cloud and cloudwater sources ask for damping.
    auto seed = [this](FluidType kind, float mass, Vector2 const& at, bool damped) {
        FluidParticle* p = mFluidSim ? mFluidSim->addParticle(kind, mass, at, 0.0f) : nullptr;
        if (p && damped) {
            mFluidSim->addParticleToCustomDampingList(p, 0.0f, 30);
        }
    };
    for (int y = 0; y < map.rows; ++y) {
        for (int x = 0; x < map.columns; ++x) {
            int const index = map.at(x, y);
            GridCell const cell(x, y);
            Vector2 const centre = mGrid->getCellPos(cell);
            // Relies on the solid materials being numbered without a gap from MATERIAL_DIRT to
            // MATERIAL_OBJECT_SOLID. An index outside that range is stored as empty and open, even
            // where it seeds a fluid or a dot in the switch below.
            bool const solid = index >= MATERIAL_DIRT && index <= MATERIAL_OBJECT_SOLID;
            MaterialInfo& info = mMaterialGrid->cells[y * map.columns + x];
            // Resets the whole entry before filling it, so that fields not set here hold their
            // defaults and nothing from an earlier map.
            info = MaterialInfo();
            info.edgeStart = centre;
            info.collisionFlag = 1;
            info.cellIndex = y * map.columns + x;
            info.material = static_cast<uint8_t>(solid ? index : MATERIAL_EMPTY);
            info.collisionStatus = static_cast<uint8_t>(solid ? COLLISION_FILLED : COLLISION_OPEN);
            // Fluid particles, dirt pool entries and frozen water are made just on lattice cells,
            // which thins them out. Algae, coal, mHasDirt and the corner rock test look at single
            // cells and ignore the lattice.
            bool const lattice = LevelFile::onSeedLattice(x, y);
            switch (index) {
            case MATERIAL_DIRT:
                mHasDirt = true;
                if (lattice) {
                    mDirtPoolCells[cell] = 1;
                }
                break;
            case MATERIAL_ROCK:
                if (x == 0 && y == 0) {
                    mTopLeftIsRock = true;
                }
                break;
            case MATERIAL_ICE:
                if (lattice) {
                    mFrozenWater[cell] = 1;
                }
                break;
            case MATERIAL_ALGAE:
                mTerrain._addAlgaeDot(cell);
                // _addAlgaeDot stores the dot with its timer at 0, so the value is set afterwards:
                // ALGAE_GROW_TIME plus a random 0 to 30, which keeps the dots of a level from
                // being in step.
                mAlgaeDots[cell].timer = Vostrel::randomRange(0.0f, 30.0f) + ALGAE_GROW_TIME;
                break;
            case MATERIAL_COAL:
                mTerrain._addCoalDot(cell);
                break;
            case MATERIAL_WATER_SOURCE:
                if (lattice) {
                    seed(FLUID_WATER, FluidDescriptions[FLUID_WATER].particleMass, centre, false);
                }
                break;
            case MATERIAL_STEAM_SOURCE:
                if (lattice) {
                    seed(FLUID_STEAM, FluidDescriptions[FLUID_STEAM].particleMass, centre, false);
                }
                break;
            case MATERIAL_CLOUD_SOURCE:
                if (lattice) {
                    seed(FLUID_CLOUD, FluidDescriptions[FLUID_CLOUD].particleMass, centre, true);
                }
                break;
            case MATERIAL_CLOUDWATER_SOURCE:
                if (lattice) {
                    // Puts two damped particles on the same centre, one of cloud and one of
                    // cloudwater. The second takes the particle mass of FLUID_WATER.
                    seed(FLUID_CLOUD, FluidDescriptions[FLUID_CLOUD].particleMass, centre, true);
                    seed(FLUID_CLOUDWATER, FluidDescriptions[FLUID_WATER].particleMass, centre, true);
                }
                break;
            case MATERIAL_ACIDWATER_SOURCE:
                if (lattice) {
                    seed(FLUID_ACIDWATER, FluidDescriptions[FLUID_ACIDWATER].particleMass, centre, false);
                }
                break;
            default:
                break;
            }
        }
    }
}

// ---- level file ----

void World::loadLevelMetaFile() {
    Vostrel::FileManager* files = Vostrel::FileManager::getInstancePtr();
    if (!files) {
        // Without a file manager the callback gets an empty answer directly, and the level goes on
        // without objects, as it does when the file cannot be read.
        Vostrel::FileManager::ReadFileCallbackParameters none;
        loadLevelMetaFileCallback(&none);
        return;
    }
    files->readFile(mLoading.mLevelFilePath,
                    Vostrel::CreateMemberCallbackPtr(*this, &World::loadLevelMetaFileCallback),
                    PropertyList(), Vostrel::FileManager::PP_ExactName);
}

void World::loadLevelMetaFileCallback(void* parameters) {
    // A level file that is missing or faulty does not fail the load, unlike the image: the problem
    // is logged and whatever contents holds is used, so the terrain and fluids of the map stay
    // playable.
    Vostrel::FileReadAnswer read(parameters, "World");
    LevelFile::Contents contents;
    std::string reason;
    std::vector<std::string> skipped;
    if (read.isRead()) {
        if (!LevelFile::readContents(read.data(), read.length(), contents, reason, &skipped)) {
            Logger::printf("KPY", 4, "World - level file %s: %s\n", mLoading.mLevelFilePath.c_str(),
                           reason.c_str());
        }
    } else {
        Logger::printf("KPY", 4, "World - level file %s not read: a level without objects\n",
                       mLoading.mLevelFilePath.c_str());
    }
    for (std::string const& what : skipped) {
        Logger::printf("KPY", 4, "World - level file %s: skipped %s\n", mLoading.mLevelFilePath.c_str(),
                       what.c_str());
    }

    // Starts at 1 as a hold for this function itself. An object that answers while it is being
    // started brings the count from 2 back to 1, not to 0, so the level cannot be finished before
    // the wiring is done.
    mPendingLoads = 1;
    mPortals.clear();
    LevelConnections connections;
    int created = 0;
    // Keeps the order of the file across the three kinds, which matters because a properties
    // element changes settings that objects created after it pick up.
    for (LevelFile::Element const& element : contents.order) {
        switch (element.kind) {
        case LevelFile::Element::PROPERTIES:
            _applyLevelProperties(contents.propertyLists[element.index]);
            break;
        case LevelFile::Element::REGION:
            _addRegion(contents.regions[element.index]);
            break;
        case LevelFile::Element::OBJECT:
            _createLevelObject(contents.objects[element.index], connections, created);
            break;
        }
    }

    // Goal preset, portal doors and the wiring need the spout, portal, door, switch and
    // generator classes: _wireLevelObjects does what the built kinds allow.
    _wireLevelObjects(connections);
    // Needs the particles seeded from the map and the full region list, so it follows the loop
    // over the elements.
    _applyRegions();

    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    if (!mPortals.empty() && !mBonusLevel && mEditorMode && textures) {
        // The ignore setting is lifted for this one warning and then switched on, whatever it was
        // before.
        textures->setIgnoreMemoryWarnings(false);
        textures->memoryWarning(true);
        textures->setIgnoreMemoryWarnings(true);
    }
    if (mGameState) {
        // A level without portals starts with the preset "Bonus"; otherwise mGoalPreset is used.
        // Placed after the wiring, so that the preset, portals and stars it passes are those of
        // the new level.
        mGameState->init(mPortals.empty() ? std::string("Bonus") : mGoalPreset, mPortals, mStars);
    }

    // Releases the hold taken above. No check follows at once: loadLevelPart2 makes it at its end,
    // after the parents and the effect resources are in place. If objects are still loading then,
    // the last answer finishes the level.
    mPendingLoads -= 1;
    _setupObjectParents();
    loadLevelPart2();
}

void World::_applyLevelProperties(PropertyList const& properties) {
    // Merges into the properties collected so far, so a later element overrides the same key of an
    // earlier one and leaves its other keys in place.
    for (auto const& entry : properties) {
        mLevelProperties.setValueForKey(entry.first, entry.second);
    }
    int number = 0;
    float value = 0.0f;
    if (LevelFile::propertyInt(properties, "RandomSeed", number)) {
        mRandomSeed = number;
    }
    // A value of 1 turns the bonus level on and other numbers turn it off; without the key the
    // flag stays as it was.
    if (LevelFile::propertyInt(properties, "BonusLevel", number)) {
        mBonusLevel = number == 1;
    }
    // Pairs a key with the member it sets. A missing key leaves the member alone, and a further
    // float setting needs just one more row in the table.
    struct FloatKey {
        char const* key;
        float* member;
    };
    FloatKey const floats[] = {{"PlantMaxWidth", &mPlantSettings.mPlantMaxWidth},
                               {"PlantMinWidth", &mPlantSettings.mPlantMinWidth},
                               {"PlantSegmentGrowthTime", &mPlantSettings.mPlantSegmentGrowthTime},
                               {"PlantSegmentDeathTime", &mPlantSettings.mPlantSegmentDeathTime},
                               {"PlantSegmentLength", &mPlantSettings.mPlantSegmentLength},
                               {"PlantStartSegmentLength", &mPlantSettings.mPlantStartSegmentLength},
                               {"BreezeDistance", &mBreezeDistance},
                               {"BreezeSpeed", &mBreezeSpeed},
                               {"NoReabsorbTimeout", &mRain.mNoReabsorbTimeout}};
    for (FloatKey const& f : floats) {
        if (LevelFile::propertyFloat(properties, f.key, value)) {
            *f.member = value;
        }
    }
    if (LevelFile::propertyInt(properties, "NumOfRays", number)) {
        // Held to the range kMinRays to kMaxRays, with a log line when the level asked for a
        // number outside it.
        mNumOfRays = std::min(std::max(number, LevelFile::kMinRays), LevelFile::kMaxRays);
        if (mNumOfRays != number) {
            Logger::printf("KPY", 4, "World - level file %s: \"NumOfRays\" %d held to %d\n",
                           mLoading.mLevelFilePath.c_str(), number, mNumOfRays);
        }
    }
    _applyWindLevelProperties();
    // Plants made after this element keep their own plant values.
    _applyPlantLevelProperties();
    // Cleared for each properties element; only an EnvironmentType in the same element can set it
    // again.
    mSpaceEnvironment = false;
    if (Vostrel::Property const* environment = properties.getValueForKey("EnvironmentType")) {
        _applyEnvironmentType(environment->asString());
    }
}

void World::_applyEnvironmentType(std::string const& environment) {
    struct Environment {
        char const* name;
        char const* background;
        char const* rock;
        char const* outline;
    };
    static Environment const kEnvironments[] = {
        {"snow", "materials_bg_snow.webp", "materials_stone_snow.webp", "material_outline_rock_alpine.webp"},
        {"paris", "materials_bg_paris_trees.webp", "materials_stone_paris.webp",
         "material_outline_rock_growingpains.webp"},
        {"bramp_beach", "materials_bg_beach_bramp.webp", "materials_stone_bramp_beach.webp",
         "material_outline_rock_shipwrecked.webp"},
        {"bramp_art", "materials_bg_bramp_art.webp", "materials_stone_bramp_art.webp",
         "material_outline_rock_vanbramp.webp"},
        {"xl_space", "materials_bg_spaceXL.webp", "materials_stone_spaceXL.webp",
         "material_outline_rock_space.webp"},
    };
    static Environment const kBeach = {"beach", "materials_bg_beach_tumbel.webp", "materials_stone_beach.webp",
                                       "material_outline_rock_beach.webp"};
    // A name that is not in the table, "beach" among them, keeps this default, so an unknown
    // environment still gets a full set of textures.
    Environment const* chosen = &kBeach;
    for (Environment const& e : kEnvironments) {
        if (environment == e.name) {
            chosen = &e;
        }
    }
    // Set before the texture manager is looked up, so the flag is right even when no textures can
    // be loaded.
    mSpaceEnvironment = environment == "xl_space";
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    if (!textures) {
        return;
    }
    std::string const folder = "/Tumbel/Textures/";
    auto load = [&](char const* file) { return textures->getTexture(folder + file); };
    setBGTexture(load(chosen->background), load("materials_bg_BRIGHT.webp"));
    // The slot may not exist yet if setupLevelTextures has not filled the list, so it is grown
    // before the write.
    if (mMaterialTextures.size() <= size_t(ROCK_MATERIAL_TEXTURE_INDEX)) {
        mMaterialTextures.resize(size_t(ROCK_MATERIAL_TEXTURE_INDEX) + 1);
    }
    mMaterialTextures[size_t(ROCK_MATERIAL_TEXTURE_INDEX)] = load(chosen->rock);
    mOutlineTextures[TumbelConstants::MATERIAL_ROCK] = load(chosen->outline);
}

// Regions are just collected here; _applyRegions uses them once the whole level file has been gone
// through.
void World::_addRegion(LevelFile::RegionElement const& element) {
    RegionInfo region;
    region.tlX = element.tlX;
    region.tlY = element.tlY;
    region.brX = element.brX;
    region.brY = element.brY;
    region.properties = element.properties;
    mRegions.push_back(region);
}

// Notes links by name and not by pointer, because an object may name one that comes later in the
// file. _wireLevelObjects looks the names up after the last element.
void World::_gatherConnections(LevelFile::ObjectElement const& element, std::string const& name,
                               LevelConnections& connections) {
    PropertyList const& p = element.properties;
    // Numbered keys run to the first missing number; the portal's doors are not objects of
    // the file, so the file's object count is no bound for them.
    int const keys = static_cast<int>(p.size());
    std::vector<std::string> const spouts = LevelFile::numberedValues(p, "ConnectedSpout", keys);
    for (size_t i = 0; i < spouts.size(); ++i) {
        // The position in the list doubles as the key number: the first spout reads
        // ConnectedSpoutProbability0. Without that key the link keeps probability 1.
        float probability = 1.0f;
        LevelFile::propertyFloat(p, "ConnectedSpoutProbability" + std::to_string(i), probability);
        connections.spouts.push_back({name, spouts[i], probability});
    }
    for (std::string const& target : LevelFile::numberedValues(p, "ConnectedObject", keys)) {
        connections.objects.push_back({name, target, 1.0f});
    }
    if (Vostrel::Property const* converter = p.getValueForKey("ConnectedConverter")) {
        connections.converters.push_back({name, converter->asString(), 1.0f});
    }
    for (std::string const& target : LevelFile::numberedValues(p, "ConnectedGenerator", keys)) {
        connections.generators.push_back({name, target, 1.0f});
    }
    // A generator names its doors; the link is kept from the door's side.
    for (std::string const& door : LevelFile::numberedValues(p, "ConnectedDoor", keys)) {
        connections.doors.push_back({door, name, 1.0f});
    }
}

// Makes one object and starts its loading. A kind that cannot be made, or a creator that returns
// null, leaves no entry, no link and no pending count behind, so the rest of the level loads as if
// the element were absent.
void World::_createLevelObject(LevelFile::ObjectElement const& element, LevelConnections& connections,
                               int& created) {
    int const kind = element.kind;
    if (kind == LevelFile::KIND_COLLECTIBLE && mGoal.mNoCollectibles) {
        return;
    }
    // An unnamed object is named after the number of objects made before it, so the third one made
    // is "2". Skipped elements do not count. With equal names, the later object takes over the
    // entry in mObjectsByName.
    std::string const name = element.named ? element.name : std::to_string(created);
    std::string path = element.descriptionPath;
    // The first step turns plain stars into steam stars, the second exchanges the two kinds. With
    // both flags set a plain star becomes steam and then plain again, while a steam star becomes
    // plain, so both end up plain.
    if (mGoal.mSteamStars && path == kStarPath) {
        path = kSteamStarPath;
    }
    if (mGoal.mFlippedStars) {
        if (path == kStarPath) {
            path = kSteamStarPath;
        } else if (path == kSteamStarPath) {
            path = kStarPath;
        }
    }
    if (kind == LevelFile::KIND_COLLECTIBLE) {
        // Follows the exchange above, which needs the unchanged paths. The extension is taken off
        // first so that an addition lands before ".hs".
        path = GameSettings::appendPromotion(Vostrel::StringHelper::changeExtension(path, "")) + ".hs";
    }

    LevelObjectOps const& ops = levelObjectOps();
    ObjectCreator const create = objectCreator(kind);
    if (!create || !ops.start || !ops.destroy) {
        // Handled as an object whose description failed: nothing of it stays.
        if (mLoading.mClasslessKindsReported.insert(kind).second) {
            // insert reports true just for the first object of a kind, so the log names each such
            // kind once and not per object.
            Logger::printf("KPY", 4, "World - objects of kind \"%s\" cannot be made yet; skipping them\n",
                           LevelFile::objectKindName(kind));
        }
        return;
    }

    Vector2 position;
    if (element.location == LevelFile::ObjectElement::AT_CELL) {
        position = _cellCentre(element.cellX, element.cellY);
    } else if (element.location == LevelFile::ObjectElement::AT_POSITION) {
        position = element.position;
    }
    Vector2 const scale = mGrid ? mGrid->absCellSize : Vector2(mCellSize, mCellSize);
    // A copy, because AllowedFluids is added for generators and the parsed element is const. The
    // list is joined with spaces, so {"a", "b"} becomes "a b", although setLevelRequirements reads
    // it separated by commas.
    PropertyList properties = element.properties;
    if (kind == LevelFile::KIND_GENERATOR && !mAllowedFluids.empty()) {
        std::string joined;
        for (std::string const& fluid : mAllowedFluids) {
            joined += (joined.empty() ? "" : " ") + fluid;
        }
        properties.setValueForKey("AllowedFluids", Vostrel::Property(joined));
        mLoading.mAllowedFluidsGiven = true;
    }
    InteractiveObject* object = create(*this, element, path, position, scale);
    if (!object) {
        return;
    }
    // Links are noted only for an object that was really made, so a skipped one does not show up
    // as the naming side of a link.
    _gatherConnections(element, name, connections);
    ++created;
    // Raised before start is called, because the answer may come within that call and lower the
    // count again.
    mPendingLoads += 1;
    mObjects.push_back(object);
    // Entered before its description loads, so a load that fails inside the request
    // finds and removes the entry (nothing is left pointing at a deleted object).
    mLoading.mObjectsByName[name] = object;
    mLoading.mObjectsLoading.insert(object);
    ops.start(*this, object, name, path, properties,
              Vostrel::CreateMemberCallbackPtr(*this, &World::interactiveObjectLoaded));
}

// Removes the pointer from the object list, the kind lists, the name map and the loading set, but
// does not free the object. Callers destroy it afterwards, so a new container that stores object
// pointers must be cleaned here too.
void World::_forgetObject(InteractiveObject* object) {
    auto drop = [object](auto& list) {
        using Element = typename std::decay_t<decltype(list)>::value_type;
        list.erase(std::remove(list.begin(), list.end(), reinterpret_cast<Element>(object)), list.end());
    };
    drop(mObjects);
    // The kind lists hold the object under its own class; the object base compares them.
    if (levelObjectOps().forgetInKindLists) {
        levelObjectOps().forgetInKindLists(*this, object);
    }
    // Walks the whole map because the search is by object and not by key. erase returns the next
    // iterator, which keeps the loop valid after a removal.
    for (auto it = mLoading.mObjectsByName.begin(); it != mLoading.mObjectsByName.end();) {
        it = (it->second == object) ? mLoading.mObjectsByName.erase(it) : std::next(it);
    }
    mLoading.mObjectsLoading.erase(object);
}

void World::_wireLevelObjects(LevelConnections const& connections) {
    LevelObjectOps const& ops = levelObjectOps();
    // An object that failed while being started has left the name map already, so links to it
    // resolve to null and are skipped with a log line.
    auto resolve = [this](std::string const& name) -> InteractiveObject* {
        auto it = mLoading.mObjectsByName.find(name);
        return it == mLoading.mObjectsByName.end() ? nullptr : it->second;
    };
    auto wire = [&](std::vector<LevelConnections::Link> const& links, int what) {
        for (LevelConnections::Link const& link : links) {
            InteractiveObject* from = resolve(link.from);
            InteractiveObject* to = resolve(link.to);
            if (!from || !to) {
                Logger::printf("KPY", 1, "World - connection %s -> %s names no object; skipped\n", link.from.c_str(),
                               link.to.c_str());
                continue;
            }
            if (ops.connect) {
                ops.connect(*this, what, from, to, link.probability);
            }
        }
    };
    // Runs before the first name is looked up. The link kinds then follow in a fixed order, spouts
    // first and doors last.
    if (ops.beforeWiring) {
        ops.beforeWiring(*this);
    }
    wire(connections.spouts, LevelObjectOps::LINK_SPOUT);
    wire(connections.objects, LevelObjectOps::LINK_OBJECT);
    wire(connections.converters, LevelObjectOps::LINK_CONVERTER);
    wire(connections.generators, LevelObjectOps::LINK_GENERATOR);
    wire(connections.doors, LevelObjectOps::LINK_DOOR);
}

void World::_applyRegions() {
    if (!mFluidSim || !mGrid) {
        return;
    }
    for (RegionInfo const& region : mRegions) {
        // A region without a FluidType acts on water.
        FluidType const kind = stringToFluidType(
            region.properties.keyExists("FluidType") ? LevelFile::propertyText(region.properties, "FluidType")
                                                     : std::string("water"));
        Vector2 velocity;
        LevelFile::propertyVector2(region.properties, "InitialVelocity", velocity);
        Vector2 const tl = mGrid->getCellPos(GridCell(region.tlX, region.tlY));
        Vector2 const br = mGrid->getCellPos(GridCell(region.brX, region.brY));
        Vector2 const half = mGrid->halfCellSize;
        // The corner positions are cell centres, so the box is widened by half a cell to cover the
        // edge cells fully: centres 10 and 14 with half size 1 give 9 to 15. The top comes from
        // the first corner and the bottom from the second, as y grows upwards.
        float const left = tl.x - std::abs(half.x), right = br.x + std::abs(half.x);
        float const bottom = br.y - std::abs(half.y), top = tl.y + std::abs(half.y);
        FluidParticleSet* set = mFluidSim->getParticlesForFluid(kind);
        if (!set) {
            continue;
        }
        // Distance covered in one update. A particle gets its starting velocity by moving its
        // previous position back by this much: at a rate of 0.02, velocity (50, 0) puts it 1 unit
        // to the left.
        Vector2 const step = velocity * PhysicsUpdateRate;
        // Goes through the full capacity and tests mAlive, since live particles need not fill the
        // first slots.
        for (int i = 0; i < set->getCapacity(); ++i) {
            FluidParticle* p = set->getParticle(i);
            if (p->mAlive && p->mPosition.x >= left && p->mPosition.x <= right && p->mPosition.y >= bottom &&
                p->mPosition.y <= top) {
                p->mPrevPosition = p->mPosition - step;
            }
        }
    }
}

// ---- objects ----

World::LevelObjectOps& World::levelObjectOps() {
    // The object side fills the entries of the kinds it has built, once.
    static LevelObjectOps ops = [] {
        // Initialising a function-local static runs once, even if several threads arrive together.
        // Callers test the optional entries before using them, so a hook that has not been filled
        // in is passed over.
        LevelObjectOps filled;
        registerLevelObjectKinds(filled);
        return filled;
    }();
    return ops;
}

World::ObjectCreator World::objectCreator(int kind) {
    // Guards the index into the create table. A null result tells _createLevelObject to skip the
    // element.
    if (kind < 0 || kind >= LevelFile::KIND_COUNT) {
        return nullptr;
    }
    return levelObjectOps().create[kind];
}

void World::interactiveObjectLoaded(void* parameters) {
    auto* loaded = static_cast<ObjectLoadResult*>(parameters);
    // Erasing from mObjectsLoading doubles as the test that this answer is still awaited, so
    // mPendingLoads falls once for each awaited load, however often an answer arrives.
    if (!loaded || !loaded->object || mLoading.mObjectsLoading.erase(loaded->object) == 0) {
        // An answer for an object that is not waiting (a second answer): ignored.
        return;
    }
    LevelObjectOps const& ops = levelObjectOps();
    // A failed object is forgotten and destroyed, but the count below still falls, so one bad
    // description does not hold up the level.
    if (loaded->result != 1) {
        Logger::printf("KPY", 4, "Failed to load Interactive Object!!! deleting object and continuing...\n");
        _forgetObject(loaded->object);
        if (ops.destroy) {
            ops.destroy(loaded->object);
        }
    } else if (ops.loaded) {
        // Cuts, spout fluid notes, stamping and the track of a moving object.
        ops.loaded(*this, loaded->object);
    }
    // Lowered after the loaded hook, so further loads that the hook adds to the count keep the
    // level open.
    mPendingLoads -= 1;
    _levelDoneLoadingCheck();
}

// Needs the object to be in mObjectsLoading again and mPendingLoads to have been raised for the
// track; otherwise the answer is ignored. Unlike a failed description, a failed track keeps the
// object and merely skips the hook.
void World::trackObjectLoaded(void* parameters) {
    auto* loaded = static_cast<ObjectLoadResult*>(parameters);
    if (!loaded || !loaded->object || mLoading.mObjectsLoading.erase(loaded->object) == 0) {
        return;
    }
    if (loaded->result == 1 && levelObjectOps().trackLoaded) {
        levelObjectOps().trackLoaded(*this, loaded->object);
    }
    mPendingLoads -= 1;
    _levelDoneLoadingCheck();
}

void World::_setupObjectParents() {
    if (levelObjectOps().setupParents) {
        levelObjectOps().setupParents(*this);
    }
}

// Cuts a round hole into the dirt at the seed's position and rebuilds the polygons to match. It
// does not touch mPendingLoads, so the level does not wait for a seed.
void World::platinumSeedLoaded(void* parameters) {
    auto* loaded = static_cast<ObjectLoadResult*>(parameters);
    if (!loaded || !loaded->object || loaded->result != 1 || !levelObjectOps().worldPosition) {
        return;
    }
    Vector2 const at = levelObjectOps().worldPosition(loaded->object);
    // The constant is a number of cells: 3 cells of width 2 would give radius 6. Without a grid
    // the cell width counts as 1.
    float const radius = static_cast<float>(STAR_SEED_CUT_RADIUS) * (mGrid ? std::abs(mGrid->absCellSize.x) : 1.0f);
    mTerrain._clearMaterialInCapsule(mMaterialGrid, at, at, radius, {MATERIAL_DIRT}, false, false);
    mTerrain.rebuildPolygonsForGrid();
}

void World::_gotLightingTexture(void*) {
    // Whoever requests the texture must have raised mPendingLoads by one; there is no test for
    // repeated answers here.
    mPendingLoads -= 1;
    _levelDoneLoadingCheck();
}

// ---- resources and completion ----

void World::loadLevelPart2() {
    // Second half of the load, run when the level file has been processed. Objects may still be
    // loading at this point, so nothing below can count on them.
    mTerrain._initializeMaterialVBOs();
    // Strokes dig dirt alone from here on; the short form of _clearMaterialInCapsule reads this
    // list.
    mDiggableMaterials = {MATERIAL_DIRT};
    mDraw.mCoalGlowColors.insert(mDraw.mCoalGlowColors.end(), std::begin(kCoalGlowColors),
                                 std::end(kCoalGlowColors));

    // Pairs by position with sizes below, so both arrays and the loop's count of 7 must change
    // together. The entries are addresses of the members, which lets the loop free the set of an
    // earlier level and store the new one in its place.
    Vostrel::ParticleSet** sets[] = {&mEffects.mDigParticles,        &mEffects.mEffectParticles,
                                     &mEffects.mTopParticles,        &mEffects.mHazeParticles,
                                     &mEffects.mAcidSmokeParticles,  &mEffects.mWindEffectParticles,
                                     &mEffects.mCloudEffectParticles};
    unsigned const sizes[] = {MAX_PARTICLES,         MAX_PARTICLES,         MAX_TOP_PARTICLES,
                              MAX_HAZE_PARTICLES,    MAX_ACIDSMOKE_PARTICLES, MAX_WIND_EFFECT_PARTICLES,
                              MAX_CLOUD_EFFECT_PARTICLES};
    for (size_t i = 0; i < 7; ++i) {
        delete *sets[i];
        *sets[i] = new Vostrel::ParticleSet(sizes[i]);
    }

    mEffectTextures.clear();
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    if (textures) {
        // Positions in mEffectTextures are used as texture numbers by the particles, so the order
        // of the names must be kept.
        for (std::string const& name : effectTextureNames(GameSettings::currentStoryline == STORYLINE_ZELK)) {
            mEffectTextures.push_back(textures->getTexture("/Tumbel/Textures/" + name));
        }
        mAlgaeTextures.clear();
        mCoalTextures.clear();
        // File numbers start at 1 and list positions at 0, so algae_dot_1.png is texture index 0.
        // The lists are emptied first so that a second level does not add to them.
        for (int i = 1; i <= NUM_ALGAE_TEXTURES; ++i) {
            mAlgaeTextures.push_back(textures->getTexture("/Tumbel/Textures/algae_dot_" + std::to_string(i) + ".png"));
        }
        for (int i = 1; i <= NUM_COAL_TEXTURES; ++i) {
            mCoalTextures.push_back(textures->getTexture("/Tumbel/Textures/coal_dot_" + std::to_string(i) + ".png"));
        }
    }

    if (Vostrel::CurveManager* curves = Vostrel::CurveManager::getManager()) {
        curves->getCurve(mBounceCurve, "/Tumbel/Curves/zero_to_one_with_bounce.xml");
        curves->getCurve(mRockingCurve, "/Tumbel/Curves/rocking_curve.xml");
        // The manager's empty curve stands for a curve that was not found and is left unchanged;
        // only a real rocking curve is made to repeat.
        if (mRockingCurve && mRockingCurve != Vostrel::CurveManager::getEmptyCurve()) {
            mRockingCurve->setPostLoop(Vostrel::CLT_CYCLE);
        }
    }
    mTouch.mTouchQueue.clear();
    mTouch.mTouchOwners.clear();
    // Finishes the level here when no object is left to wait for.
    _levelDoneLoadingCheck();
}

// The position of a name is its texture number: dig images take 0 to 12, rock 13 to 22, pipe 23 to
// 31, and so on up to 82. Inserting or removing a name shifts the numbers after it.
std::vector<std::string> World::effectTextureNames(bool sludgeSpray) {
    std::vector<std::string> names;
    auto numbered = [&names](char const* stem, int count) {
        for (int n = 1; n <= count; ++n) {
            names.push_back(std::string(stem) + std::to_string(n) + ".png");
        }
    };
    numbered("part_dig_", 13);
    numbered("part_rock_", 10);
    numbered("part_pipe_", 9);
    names.push_back("part_exit.png");
    numbered("part_explode_", 3);
    names.push_back("part_smoke_white.png");
    names.push_back("part_smoke_black.png");
    // Both variants have ten images, so numbers 38 to 47 are spray in either case and later
    // entries do not move.
    numbered(sludgeSpray ? "part_spray_sludge_" : "part_spray_", 10);
    for (char const* n : {"part_water_spray_large.png", "part_water_spray_medium.png", "part_water_spray_small.png",
                          "part_star_dead.png", "part_bramp_star_dead.png", "part_gnome_dead_circle.png",
                          "part_gnome_dead_spiral.png", "obj_pulse_0.png", "obj_pulse_1.png"}) {
        names.push_back(n);
    }
    numbered("part_acid_smoke_", 3);
    names.push_back("part_acid_crackle.png");
    names.push_back("part_acid_corrupt_bubble.png");
    numbered("part_frost_", 5);
    numbered("part_ice_shard_", 2);
    // Repeats names already listed, such as part_frost_2.png at 63 and again at 69. The repeats
    // hold their own numbers, 69 to 76, and must not be merged.
    for (char const* n : {"part_frost_2.png", "part_cold_bubble_2.png", "part_smoke_white.png", "part_hot_bubble_2.png",
                          "part_smoke_2.png", "part_cold_bubble_2.png", "part_smoke_2.png", "part_hot_bubble_2.png"}) {
        names.push_back(n);
    }
    numbered("part_sparkle_", 3);
    // The coal sparks read 80 and 81 and the coal glow 82: kept after the 80 of the list.
    names.push_back("part_coal_spark_1.png");
    names.push_back("part_coal_spark_2.png");
    names.push_back("part_coal_glow.png");
    return names;
}

// Called after each counted answer and at the end of loadLevelPart2; the first call that finds the
// count at zero finishes the level. loadLevelDone comes before the answer, so the callback meets a
// completed level.
void World::_levelDoneLoadingCheck() {
    if (mPendingLoads != 0 || mLoading.mLevelDoneReported || mLevelLoadFailed) {
        return;
    }
    loadLevelDone();
    _answerLevelLoaded();
}

void World::loadLevelDone() {
    if (Vostrel::VostrelGame::mLoadingThreadIsRunning.load() && !GameSettings::RockRTTCreate) {
        // The main thread makes the render target; wait a bounded time, then go unshaded.
        GameSettings::RockRTTCreate = true;
        // RockRTTCreate is the signal between the two threads: set here to ask for the target, and
        // cleared when GameSettings::rockRTT is ready. The wait lasts at most kRockRTTWaitSteps
        // times 100 ms, so 20 steps would be 2 seconds.
        for (int i = 0; i < kRockRTTWaitSteps && GameSettings::RockRTTCreate; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (GameSettings::RockRTTCreate) {
            Logger::printf("KPX", 4, "World - no terrain render target from the main thread; drawing without it\n");
            // Withdraws the request after the timeout, so the flag does not stay set for a later
            // load.
            GameSettings::RockRTTCreate = false;
        } else {
            mRockRTT = Vostrel::static_pointer_cast<Vostrel::RenderTexture2D>(GameSettings::rockRTT);
        }
    } else {
        _setupRenderTextureBuffer();
    }
    // Placed here because loaded objects may have cut or stamped the terrain; the polygons are
    // built from the final state.
    mTerrain.rebuildPolygonsForGrid();

    if (mCloudGrid) {
        // Fills the whole cloud grid with one solid rock entry, replacing whatever it held.
        MaterialInfo rock;
        rock.material = MATERIAL_ROCK;
        rock.cloudSolid = 1;
        rock.collisionStatus = COLLISION_FILLED;
        mCloudGrid->setValueForEntireGrid(rock);
    }
    if (!mLevelRequirements.empty() && mGameState) {
        mGameState->setAdditionalRequirements(mLevelRequirements);
    }
    // Counted when loading is over, so it covers cloud particles seeded from the map that are
    // still alive now.
    mGoal.mInitialCloudParticles =
        mFluidSim ? mFluidSim->getParticlesForFluid(FLUID_CLOUD)->getNumLiveParticles() : 0;
    // Seeding comes last, so the random draws made during loading do not shift the sequence that
    // play starts with: the same positive seed gives the same rand() sequence from here. Zero or a
    // negative seed leaves the running sequence alone.
    if (mRandomSeed > 0) {
        std::srand(static_cast<unsigned>(mRandomSeed));
    }
}

} // namespace Tumbel
