/*
 * Builds a star from level content, plays its moods, keeps its teleport route and reports its
 * state and outcome through callbacks. The constructor sets defaults, setProperties overwrites
 * them from content, and _initFinished then reads the rest poses of the sprites, so it has to come
 * after both. Moods are queued on two timeline tracks, one for each emotion sprite, and a new mood
 * clears both tracks first. Those queued actions point at the sprites, which ties the timeline's
 * lifetime to theirs. Waypoints form a ring that is walked by index.
 */
#include "game/objects/StarSeed.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/objects/Action_PlaySpriteAnimAndWaitForState.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::PropertyList;
using Vostrel::SharedPtr;
using Vostrel::Sprite;
using Vostrel::Vector2;

namespace {

constexpr char const* kTag = "StarSeed";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Numbers from content stay finite and within a range no level needs.
float finiteOf(PropertyList const& list, char const* key) {
    float const v = list[key].asFloat();
    // Infinity and NaN become 0 rather than a limit, while a finite 2000000 becomes 1000000.
    return std::isfinite(v) ? std::max(-1.0e6f, std::min(v, 1.0e6f)) : 0.0f;
}

SharedPtr<Vostrel::Texture> loadTexture(std::string const& path) {
    return Vostrel::TextureManager::getManager()->getTexture(path);
}

} // namespace

StarSeed::StarSeed(Vector2 const& position, float angle, Vector2 const& scale, World* world)
    : InteractiveObject(position, angle, scale, -1, true, false),
      mCutRadius(static_cast<float>(TumbelConstants::STAR_SEED_CUT_RADIUS)),
      mHatchNumber(TumbelConstants::NUMBER_WATER_PARTICLES_FOR_SEED_HATCH), mTimeline(3) {
    mType = IO_TYPE_STARSEED;
    mWorld = world;
    // The remainder runs from 0 to 10000, so the phase covers 0 to 1 and stars placed together
    // need not bob in step.
    mBobbingPhase = static_cast<float>(std::rand() % 10001) * 0.0001f;
    // Gives a spin of 0.01 to 0.015; the next line picks its direction on an even chance.
    float const magnitude = 0.01f + static_cast<float>(std::rand() % 10001) * 0.0000005f;
    mSpinSpeed = (std::rand() % 2 == 0) ? magnitude : -magnitude;
    mPreviousWorldPosition = position;
    Vostrel::CurveManager* curves = Vostrel::CurveManager::getManager();
    // The bobbing curve has to repeat, and that can be set only once it is loaded, so it gets a
    // callback. The pop curve is left with its own end behaviour.
    curves->getCurve(mBobbingCurve, kBobbingCurvePath,
                     Vostrel::CreateMemberCallbackPtr(*this, &StarSeed::_curveLoadCallback));
    curves->getCurve(mPopCurve, kPopCurvePath);
    mFillTexture = loadTexture(kDefaultFillTexture);
}

StarSeed::~StarSeed() {
    // The mood actions hold plain pointers to the sprites the base is about to delete.
    mTimeline.clearActions();
    mNearby.clear();
}

void StarSeed::_curveLoadCallback(void* parameters) {
    auto* loaded = static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters*>(parameters);
    // The path is compared so that only the bobbing curve is made to cycle.
    if (loaded && loaded->mPath == kBobbingCurvePath && loaded->mCurve) {
        loaded->mCurve->setPostLoop(Vostrel::CLT_CYCLE);
    }
}

int StarSeed::strToStarType(std::string const& text) {
    std::string const t = lowered(text);
    if (t == "mega") {
        return STAR_TYPE_MEGA;
    }
    if (t == "baby") {
        return STAR_TYPE_BABY;
    }
    if (t == "teleport") {
        return STAR_TYPE_TELEPORT;
    }
    // Text that matches no type gives a normal star rather than an error.
    return STAR_TYPE_NORMAL;
}

int StarSeed::strToGnomeType(std::string const& text) {
    std::string const t = lowered(text);
    if (t == "steam") {
        return GNOME_TYPE_STEAM;
    }
    if (t == "bramp") {
        return GNOME_TYPE_BRAMP;
    }
    // The text "sludge" ends here as well: it has the water type, and setProperties records its
    // different sprite order separately.
    return GNOME_TYPE_WATER;
}

// Apart from the temperature mode, which readTemperatureMode settles, a key that is absent leaves
// its field as it was. Later calls can therefore change single values.
void StarSeed::setProperties(PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    auto has = [&properties](char const* key) { return properties.keyExists(key); };
    auto text = [&properties](char const* key) { return properties[key].asString(); };
    if (has("AllowedFluid")) {
        mAcceptedFluid = TumbelConstants::stringToFluidType(text("AllowedFluid"));
    }
    mTemperatureMode = static_cast<TemperatureMode>(readTemperatureMode(properties, mTemperatureMode));
    if (has("IgnoreFluid")) {
        mIgnoredFluid = TumbelConstants::stringToFluidType(text("IgnoreFluid"));
    }
    if (has("StarType")) {
        mStarType = strToStarType(text("StarType"));
    }
    if (has("CutRadius")) {
        mCutRadius = finiteOf(properties, "CutRadius");
    }
    if (has("NumParticlesToHatch")) {
        // A star full before any drop would fill at its first touch, even by a fluid that
        // kills it (and count as collected while dead): below one drop is refused.
        int const hatch = properties["NumParticlesToHatch"].asInt();
        if (hatch >= 1) {
            mHatchNumber = hatch;
        } else {
            Vostrel::Logger::printf(
                kTag, 4,
                "Star [%s]: \"NumParticlesToHatch\" %s is not a count of one drop or more; "
                "%d kept\n",
                mFileName.c_str(), text("NumParticlesToHatch").c_str(), mHatchNumber);
        }
    }
    if (has("FillTexture")) {
        mFillTexture = loadTexture(text("FillTexture"));
    }
    if (has("GnomeType")) {
        std::string const t = text("GnomeType");
        mGnomeType = strToGnomeType(t);
        mSludgeLayout = t == "sludge";
        // The fill and overlay sprites come fifth and sixth in the sludge layout, third and fourth
        // in the others. Both indices are set only when "GnomeType" is given, which is what
        // _rolesUsable relies on.
        mFillSpriteIndex = mSludgeLayout ? 4 : 2;
        mOverlaySpriteIndex = mSludgeLayout ? 5 : 3;
    }
    if (has("FillDirection")) {
        std::string const t = lowered(text("FillDirection"));
        // Any other text keeps the direction the star already had.
        if (t == "down") {
            mFillDirection = FILL_DOWN;
        } else if (t == "up") {
            mFillDirection = FILL_UP;
        }
    }
    if (has("BlastRadius")) {
        mBlastRadius = finiteOf(properties, "BlastRadius");
    }
    if (has("BlastPower")) {
        mBlastPower = finiteOf(properties, "BlastPower");
    }
    if (has("TeleportID")) {
        mTeleportId = properties["TeleportID"].asInt();
    }
    if (has("TeleportWaitTime")) {
        mTeleportWaitTime = finiteOf(properties, "TeleportWaitTime");
    }
    if (has("VortexSpriteIndex")) {
        mVortexSpriteIndex = properties["VortexSpriteIndex"].asInt();
        if (Sprite* vortex = getMainSprite(mVortexSpriteIndex)) {
            // The scale is captured while the properties are read, so it is the vortex's size
            // before later steps change it.
            mVortexRestScale = vortex->getWorldScale2D();
        }
    }
    if (has("IsSponge")) {
        mSponge = properties["IsSponge"].asInt() != 0;
    }
    if (has("TeleportMoveTime")) {
        mTeleportMoveTime = finiteOf(properties, "TeleportMoveTime");
    }
    if (has("CutsRock")) {
        mCutsRock = properties["CutsRock"].asInt() != 0;
    }
    if (has("TeleportMoveEase")) {
        mTeleportMoveEase = strToMoveEase(text("TeleportMoveEase"));
    }
}

void StarSeed::_initFinished() {
    Sprite* fill = _roleSprite(mFillSpriteIndex);
    if (fill) {
        fill->playAnimation("EMPTY");
        mFillRestScale = fill->getLocalScale2D();
    }
    // The idle animations start directly on the sprites, not through the timeline, so the first
    // mood has nothing to wait for.
    if (_rolesUsable("the idle moods")) {
        Sprite* a = getMainSprite(kEmotionSpriteA);
        Sprite* b = getMainSprite(kEmotionSpriteB);
        a->playAnimation("Idle");
        b->playAnimation("Idle");
        mRestPositionA = a->getLocalPosition2D();
        mRestPositionB = b->getLocalPosition2D();
    }
    // Mega and baby stars hold here until startEntrance is called.
    if (mStarType == STAR_TYPE_MEGA || mStarType == STAR_TYPE_BABY) {
        mSeedState = SEED_WAITING;
    }
    mDisplayedFillLevel = mFillDirection == FILL_DOWN ? 0.85f : -0.85f;
    if (mStarType == STAR_TYPE_TELEPORT) {
        // The star's own place joins the ring as a waypoint, so its route leads back here.
        addTeleport(getWorldPosition2D(), mTeleportWaitTime, mTeleportMoveTime, mTeleportMoveEase, mCutsRock);
        mTeleportRemaining += mTeleportWaitTime;
    }
    // Bobbing needs a known rest position, so the flag is raised only when the fill and both
    // emotion sprites exist.
    if (mMainSprites.size() >= 3 && fill && _roleSprite(kEmotionSpriteA) && _roleSprite(kEmotionSpriteB)) {
        mFillRestPosition = fill->getLocalPosition2D();
        mBobbingRestKnown = true;
    }
    mPreviousWorldPosition = getWorldPosition2D();
}

// ---------------------------------------------------------------- roles and moods

Sprite* StarSeed::_roleSprite(int index) const {
    // Stops a negative index, such as a role that was not set, before it reaches the sprite list.
    return index >= 0 ? getMainSprite(index) : nullptr;
}

// The emotion steps need "GnomeType" read and the six role sprites present; a star
// without them skips those steps and says so once.
bool StarSeed::_rolesUsable(char const* step) const {
    bool const usable = mFillSpriteIndex >= 0 && static_cast<int>(mMainSprites.size()) >= kRoleSpriteCount;
    if (!usable && !mRolesReported) {
        // One flag serves all steps, so the message names only the first step that was skipped.
        mRolesReported = true;
        Vostrel::Logger::printf(kTag, 3,
                                "Star [%s] has no \"GnomeType\" or fewer than %d sprites; %s and the other "
                                "sprite-role steps are skipped\n",
                                mFileName.c_str(), kRoleSpriteCount, step);
    }
    return usable;
}

// The track moves on when this very animation reports that it stopped; one that loops without
// stopping holds the track until it is cleared.
void StarSeed::_playAndWait(int track, int sprite, char const* animation) {
    mTimeline.addActionToTrack(
        track, new Action_PlaySpriteAnimAndWaitForState(getMainSprite(sprite), animation, Vostrel::AET_STOPPED));
}

void StarSeed::_delay(int track, float seconds) {
    mTimeline.addActionToTrack(track, new Vostrel::Action_Delay(seconds));
}

// Only the two emotion tracks are emptied, so actions on the third keep running.
void StarSeed::_clearEmotionTracks() {
    mTimeline.clearTrack(TRACK_A);
    mTimeline.clearTrack(TRACK_B);
}

// One animation on each emotion sprite, each waited for to its end.
void StarSeed::_playMood(char const* step, char const* animationA, char const* animationB) {
    if (!_rolesUsable(step)) {
        return;
    }
    // The two animations sit on separate tracks and run side by side, neither waiting for the
    // other.
    _playAndWait(TRACK_A, kEmotionSpriteA, animationA);
    _playAndWait(TRACK_B, kEmotionSpriteB, animationB);
}

void StarSeed::makeHappy() {
    // Without this the new animations would queue behind those of the previous mood.
    _clearEmotionTracks();
    _playMood("makeHappy", "Collecting (transition from Water Nearby)", "Collecting (transition from Water Nearby)");
}

void StarSeed::makeSad() {
    _clearEmotionTracks();
    mEmotion = EMO_IDLE;
    _playMood("makeSad", "Water No longer Nearby", "Water No Longer Nearby");
}

void StarSeed::makeAfraid() {
    _clearEmotionTracks();
    // Set before the sprites are checked, so the mood changes even for a star that cannot show it.
    mEmotion = EMO_AFRAID;
    _playMood("makeAfraid", "Acid Nearby", "Water Nearby");
}

void StarSeed::wasAbandoned() {
    _clearEmotionTracks();
    mEmotion = EMO_ABANDONED;
    _playMood("wasAbandoned", "Abandoned", "Water Nearby");
}

// The moods stop even when there is no fill sprite to show as full.
void StarSeed::playCollectedAnimation() {
    _clearEmotionTracks();
    Sprite* fill = _roleSprite(mFillSpriteIndex);
    if (!fill) {
        return;
    }
    auto current = fill->getCurrentAnimation();
    // A fill that is already on "FULL" is left alone, so repeated calls do not restart it.
    if (!current || current->getName() != "FULL") {
        if (current) {
            current->stop();
        }
        fill->playAnimation("FULL");
    }
}

void StarSeed::setColor(Color const& color) {
    mColor = color;
    for (auto const* list : {&mMainSprites, &mBackgroundSprites}) {
        for (SpriteRecord const& record : *list) {
            record.mSprite->setTint(color);
        }
    }
}

void StarSeed::startEntrance() {
    // Works only from the waiting state, so a second call cannot restart an entrance that is under
    // way.
    if (mSeedState != SEED_WAITING || (mStarType != STAR_TYPE_MEGA && mStarType != STAR_TYPE_BABY)) {
        return;
    }
    mSeedState = SEED_ENTERING;
    mStateTimer = 0.0f;
}

void StarSeed::killMe() {
    bool const wasDead = mSeedState == SEED_DEAD;
    // The state changes before the reports go out, so a receiver that calls killMe again finds the
    // star dead and causes no second report.
    mSeedState = SEED_DEAD;
    if (!wasDead) {
        _reportState(SEED_DEAD, true, 0.0f, mCutsRock);
        _reportGame(false);
    }
    mDead = true;
}

// ---------------------------------------------------------------- teleport waypoints

void StarSeed::addTeleport(Vector2 const& position, float waitTime, float moveTime, int moveEase, bool cutsRock) {
    TeleportWaypoint waypoint;
    waypoint.position = position;
    waypoint.waitTime = waitTime;
    waypoint.moveTime = moveTime;
    waypoint.moveEase = moveEase;
    waypoint.cutsRock = cutsRock;
    mWaypoints.push_back(waypoint);
}

// An empty ring falls back on the star's own position. Otherwise mWaypointIndex must be within the
// list, as it is not checked here.
Vector2 StarSeed::getCurrentTeleportPos() const {
    if (mWaypoints.empty()) {
        return getWorldPosition2D();
    }
    return mWaypoints[static_cast<size_t>(mWaypointIndex)].position;
}

Vector2 StarSeed::getPreviousTeleportPos() const {
    if (mWaypoints.empty()) {
        return getWorldPosition2D();
    }
    // Steps back around the ring: with three waypoints, index 0 gives 2 and index 2 gives 1.
    int const previous = mWaypointIndex == 0 ? static_cast<int>(mWaypoints.size()) - 1 : mWaypointIndex - 1;
    return mWaypoints[static_cast<size_t>(previous)].position;
}

// The pointer leads into mWaypoints, so a later addTeleport may invalidate it; use it at once and
// do not store it.
StarSeed::TeleportWaypoint const* StarSeed::getNextTeleport() const {
    if (mWaypoints.empty()) {
        return nullptr;
    }
    // With three waypoints, index 2 leads to 0. A single waypoint is its own successor.
    return &mWaypoints[static_cast<size_t>((mWaypointIndex + 1) % static_cast<int>(mWaypoints.size()))];
}

Vector2 StarSeed::getNextTeleportPos() const {
    TeleportWaypoint const* next = getNextTeleport();
    return next ? next->position : getWorldPosition2D();
}

// ---------------------------------------------------------------- reports

void StarSeed::_reportState(int state, bool absorbed, float radius, bool cutsRock) {
    // Passes the present position as the previous one too, which tells the receiver that the star
    // has not moved.
    _reportState(state, absorbed, radius, cutsRock, getWorldPosition2D());
}

void StarSeed::_reportState(int state, bool absorbed, float radius, bool cutsRock, Vector2 const& previous) {
    // The local copy keeps the callback alive through the call, even if the receiver replaces the
    // star's callback meanwhile.
    SharedPtr<Vostrel::Callback> callback = mStateChangeCallback;
    if (!callback) {
        return;
    }
    // The record lives on the stack, so a receiver must copy whatever it wants to keep after the
    // call.
    StateChangeParameters parameters{this,   state,         getWorldPosition2D(), absorbed, radius, mBlastPower,
                                     cutsRock, previous, mAcceptedFluid,       mGnomeType};
    callback->invoke(&parameters);
}

void StarSeed::_reportGame(bool success) {
    SharedPtr<Vostrel::Callback> callback = mGameStateCallback;
    if (!callback) {
        return;
    }
    // The last two flags are always opposites, so a report is either a success or a failure.
    GameStateParameters parameters{this, success, !success};
    callback->invoke(&parameters);
}

} // namespace Tumbel
