/*
 * Loads a puppet show from an XML file, plays it against one clock and draws it through a main
 * camera with a depth-dependent shift. Reading is stepwise: the file callback takes the first
 * child of the root, each update before the end of loading takes one more, and _doneLoading then
 * assigns the draw layers and honours a start asked for earlier. While playing, update moves the
 * clock on, fires the cues whose times fall in the step just covered, and only then advances
 * elements, cameras and the running transition. Elements, cameras and the sorted time tables are
 * shared by the reading, firing and drawing halves. Cues hold element names, looked up when they
 * fire, whereas choreography and camera curves need their target to have been read before them.
 */
#include "game/screens/story/ParallaxPuppetShow.h"

#include "Vostrel/animation/Animation.h"
#include "Vostrel/animation/AnimationManager.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/TransitionLoader.h"
#include "Vostrel/sound/SoundEffectInstance.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

char const* const kTag = "PuppetShow";
// One name ties three places together: _readCameraCurves creates the animation under it,
// _doneLoading looks it up to test its length, and _startPlaying plays it. It is independent of
// the camera's own name.
char const* const kCameraAnimation = "CAMERA";
// Pi / 180: the file gives angles in degrees and the sprites are built with radians, so 90 becomes
// about 1.5708.
float const kDegreesToRadians = 0.017453292f;
// What the skeleton actors draw: the skeleton, its props and its particle emitters.
unsigned const kActorDrawFlags = Vostrel::SkeletonActor::DF_SKELETON | Vostrel::SkeletonActor::DF_PROPS |
                                 Vostrel::SkeletonActor::DF_EMITTERS;

std::string lowered(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, so a char above 127 has to pass
        // through unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool isElementNamed(xmlNodePtr node, char const* name) {
    // The type is tested as well as the name because libxml2 gives text and comment nodes names of
    // their own. A null node or one without a name simply does not match.
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

std::string nodeName(xmlNodePtr node) {
    return node && node->name ? reinterpret_cast<char const*>(node->name) : "";
}

bool finite2(Vector2 const& v) {
    // Infinity and NaN both fail, which the zero tests in drawableView alone would let through.
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// The attribute readers of one file: presence, bounds and required attributes, each
// refusal logged with the file and the element's line.
class ParallaxPuppetShow::Reader {
public:
    // The path serves the log lines only; the reader holds no parse state, so a fresh one for each
    // section costs nothing in correctness.
    explicit Reader(std::string const& path) : mPath(path) {}

    void log(xmlNodePtr node, char const* what, char const* name) const {
        Vostrel::Logger::printf(kTag, 4, "ParallaxPuppetShow - %s:%ld: <%s> %s \"%s\"\n", mPath.c_str(),
                                node ? xmlGetLineNo(node) : 0L, nodeName(node).c_str(), what, name);
    }

    // All named attributes present; otherwise the element is skipped (logged).
    bool required(xmlNodePtr node, std::initializer_list<char const*> names) const {
        // Stops at the first missing name, so an element that lacks several attributes logs one
        // line. Only presence is tested here; a value that is present but out of range is handled
        // later by bounded.
        for (char const* name : names) {
            if (!Vostrel::XML::attrExists(node, name)) {
                log(node, "skipped: it lacks", name);
                return false;
            }
        }
        return true;
    }

    // The bound on the magnitude keeps later sums and products of file values finite. isfinite
    // states the NaN case openly.
    bool inBounds(float value) const { return std::isfinite(value) && std::fabs(value) <= kMaxMagnitude; }

    // A number attribute inside the bounds; without the attribute, or out of bounds (logged),
    // the default.
    float number(xmlNodePtr node, char const* name, float fallback) const {
        // bounded takes the parser and the range test as arguments, so each typed reader differs
        // only in those two. The lambda captures this to reach inBounds.
        return bounded(node, name, fallback, Vostrel::XML::parseFloat,
                       [this](float v) { return inBounds(v); });
    }
    int integer(xmlNodePtr node, char const* name, int fallback) const {
        // The int is tested as a float against the same limit as the other numbers, so a layer
        // bias cannot grow beyond what _doneLoading expects.
        return bounded(node, name, fallback, Vostrel::XML::parseInt,
                       [this](int v) { return inBounds(static_cast<float>(v)); });
    }
    Vector2 vector(xmlNodePtr node, char const* name, Vector2 const& fallback) const {
        // The typed pointer picks one overload of parseVector2; a bare name could not be deduced
        // as the Read template argument.
        Vector2 (*const read)(xmlNodePtr, std::string const&) = Vostrel::XML::parseVector2;
        return bounded(node, name, fallback, read,
                       [this](Vector2 const& v) { return inBounds(v.x) && inBounds(v.y); });
    }
    // A width-to-height ratio above 0.
    float aspect(xmlNodePtr node, char const* name, float fallback) const {
        // Zero and negative ratios are refused because the callers divide a width by the result to
        // get a height.
        return bounded(node, name, fallback, Vostrel::XML::parseAspectRatio,
                       [this](float v) { return v > 0.0f && inBounds(v); });
    }

    bool flag(xmlNodePtr node, char const* name, bool fallback) const {
        // Here the attribute's value counts, unlike isMainCamera, where its presence is enough.
        return Vostrel::XML::attrExists(node, name) ? Vostrel::XML::parseBool(node, name) : fallback;
    }

    std::string text(xmlNodePtr node, char const* name) const {
        return Vostrel::XML::parseString(node, name);
    }

    template <class T, class Read, class Keep>
    T bounded(xmlNodePtr node, char const* name, T const& fallback, Read read, Keep keep) const {
        // A missing attribute is an ordinary case and gives the default in silence; only a value
        // that is present and refused by keep is logged. For a vector one bad component discards
        // both.
        if (!Vostrel::XML::attrExists(node, name)) {
            return fallback;
        }
        T const value = read(node, name);
        if (!keep(value)) {
            log(node, "reads its default for a value out of range:", name);
            return fallback;
        }
        return value;
    }

    // The element children of a section, at most kMaxEntries of them (the rest logged).
    template <class Handle> void eachChild(xmlNodePtr section, Handle handle) const {
        int count = 0;
        for (xmlNodePtr child = section->children; child; child = child->next) {
            // Text and comment nodes between the elements are passed over before counting, so
            // indentation in the file does not use up the limit.
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            // The count rises before the test, so exactly kMaxEntries elements are handled and the
            // next one ends the loop with a single log line.
            if (++count > kMaxEntries) {
                log(section, "has too many children; the rest are skipped after", "4096");
                return;
            }
            handle(child);
        }
    }

    // A table with room for one more entry; a full one refuses it (logged).
    template <class Table> bool roomIn(Table const& table, xmlNodePtr node) const {
        // Callers ask this before they insert, and before they allocate anything for the entry, so
        // a refusal leaves nothing to free.
        if (table.size() < static_cast<size_t>(kMaxEntries)) {
            return true;
        }
        log(node, "skipped: its table is full at", "4096");
        return false;
    }

private:
    std::string mPath;
};

// ---------------------------------------------------------------- records

ParallaxPuppetShow::SceneCamera::~SceneCamera() {
    // The camera owns its manager, while the manager's tracks write into this same record's
    // mAnimatedX, mAnimatedY and mAnimatedHeight. Deleting it here ends the tracks before those
    // floats go. Null is fine for a camera without curves.
    delete mAnimationManager;
}

// A duration of -1 means the show has no end of its own: update compares the clock with the
// duration only when that is above 0.
ParallaxPuppetShow::ParallaxPuppetShow()
    : mLoaded(false), mStartPending(false), mShowTime(0.0f), mPlaying(false), mMainCamera(nullptr),
      mTransition(nullptr), mDuration(-1.0f), mXmlDocument(nullptr), mCurrentNode(nullptr), mPendingLoads(0),
      mLoadFailed(false), mStepsTaken(0) {}

ParallaxPuppetShow::~ParallaxPuppetShow() {
    _clearScene();
}

ParallaxPuppetShow::ShowElement* ParallaxPuppetShow::findElement(std::string const& name) {
    // lower_bound gives the first entry not ordered before the name, which may be a different,
    // later name, hence the second comparison. If several entries share the name, the first one
    // answers. The pointer leads into the table, so it lasts only as long as the entry.
    Elements::iterator found = mElements.lower_bound(name);
    return found != mElements.end() && found->first == name ? &found->second : nullptr;
}

// ---------------------------------------------------------------- loading

void ParallaxPuppetShow::init(std::string const& path) {
    _loadFromXml(path);
}

void ParallaxPuppetShow::_loadFromXml(std::string const& path) {
    // Set before the read is asked for, since _gotXmlFile names this path in its log lines and the
    // section readers take it from here.
    mPath = path;
    Vostrel::FileManager::getInstancePtr()->readFile(
        path, Vostrel::CreateMemberCallbackPtr(*this, &ParallaxPuppetShow::_gotXmlFile),
        Vostrel::PropertyList(), Vostrel::FileManager::PP_ExactName);
}

void ParallaxPuppetShow::_gotXmlFile(void* data) {
    Vostrel::FileReadAnswer read(data, "ParallaxPuppetShow");
    // Without a record there is no answer to act on, so the state of the show is left exactly as
    // it was.
    if (!read.hasRecord()) {
        return;
    }
    // A document still open from an earlier read is closed before loadDocMemory stores a new one
    // in the same member; otherwise the old tree would be lost without being freed.
    _releaseDocument();
    xmlNodePtr root = nullptr;
    if (!read.isRead()) {
        Vostrel::Logger::printf(
            kTag, 4, "ParallaxPuppetShow - %s could not be read; the show does not load\n", mPath.c_str());
    } else if (read.length() > kMaxFileBytes) {
        Vostrel::Logger::printf(
            kTag, 4, "ParallaxPuppetShow - %s has %u bytes, more than %u; the show does not load\n",
            mPath.c_str(), read.length(), kMaxFileBytes);
    } else {
        root = Vostrel::XML::loadDocMemory(read.data(), read.length(), "PuppetShow", mXmlDocument);
        if (!root) {
            Vostrel::Logger::printf(
                kTag, 4,
                "ParallaxPuppetShow - %s is no puppet show (root \"PuppetShow\"); the show "
                "does not load\n",
                mPath.c_str());
        }
    }
    // One pending load stands for the stepping through the document itself. It is taken back when
    // the last child of the root has been read, and the step that brings the count to 0 finishes
    // the loading.
    mPendingLoads = 1;
    if (!root) {
        // The count stays at 1 and mLoaded stays false, so a start asked for on an unreadable show
        // is only remembered and draw shows nothing.
        mLoadFailed = true;
        return;
    }
    mStepsTaken = 0;
    mCurrentNode = root->children;
    if (!mCurrentNode) {
        // Nothing to step through: loading ends at once.
        _releaseDocument();
        --mPendingLoads;
        _doneLoading();
        return;
    }
    // The first child is read within the callback; the others follow one per update, which spreads
    // the work of a large show over several frames.
    _parseNextNodeFromXml();
}

void ParallaxPuppetShow::_releaseDocument() {
    if (mXmlDocument) {
        // The current node lies inside the document's tree, so both pointers are cleared together.
        // Calling this with no document open is allowed, and _clearScene relies on that.
        Vostrel::XML::cleanupDoc(mXmlDocument);
    }
    mXmlDocument = nullptr;
    mCurrentNode = nullptr;
}

void ParallaxPuppetShow::_parseNextNodeFromXml() {
    if (!mCurrentNode) {
        // update calls this on every frame before loading has ended, including the frames before
        // the file has arrived and those after a failed read; they end here.
        return;
    }
    xmlNodePtr const node = mCurrentNode;
    Reader reader(mPath);
    // Each section and the children it reads; other sections and children are skipped.
    struct Section {
        char const* name;
        char const* child; // null: every element child
        void (ParallaxPuppetShow::*read)(xmlNodePtr, Reader&);
    };
    // Sections are read in document order, not in the order of this table. Choreography must
    // therefore follow the Elements it names, while the cue sections may stand anywhere because
    // their element names are resolved when they fire.
    static Section const kSections[] = {
        {"Scene", nullptr, &ParallaxPuppetShow::_readSceneEntry},
        {"Elements", "Element", &ParallaxPuppetShow::_readElement},
        {"CameraMoves", "CameraMove", &ParallaxPuppetShow::_readCameraMove},
        {"Transitions", "Transition", &ParallaxPuppetShow::_readTransition},
        {"Choreography", "ElementAnimation", &ParallaxPuppetShow::_readElementAnimation},
        {"AnimationCues", "Cue", &ParallaxPuppetShow::_readAnimationCue},
        {"ColorCues", "Cue", &ParallaxPuppetShow::_readColorCue},
        {"VisibilityCues", "Cue", &ParallaxPuppetShow::_readVisibilityCue},
    };
    for (Section const& section : kSections) {
        if (isElementNamed(node, section.name)) {
            // The handler runs at once inside eachChild, so capturing the section, the node and
            // the reader by reference is sound.
            reader.eachChild(node, [&](xmlNodePtr child) {
                if (!section.child || isElementNamed(child, section.child)) {
                    (this->*section.read)(child, reader);
                }
            });
        }
    }
    // Moves to any kind of sibling, so a text node between two sections takes a step, and with it
    // an update, of its own.
    mCurrentNode = node->next;
    // Counts every sibling stepped to, text included. Reaching the limit is treated as the end of
    // the document: what has been read so far is kept and loading finishes normally below.
    if (mCurrentNode && ++mStepsTaken >= kMaxEntries) {
        reader.log(node, "ends the show's sections: the root has more children than", "4096");
        mCurrentNode = nullptr;
    }
    if (!mCurrentNode) {
        // The tree goes before _doneLoading runs, since that may start the show at once. Nothing
        // read so far points into the tree: names and texts were taken as strings.
        _releaseDocument();
        if (--mPendingLoads == 0) {
            _doneLoading();
        }
    }
}

void ParallaxPuppetShow::_readSceneEntry(xmlNodePtr child, Reader& reader) {
    // In document order: camera curves need the main camera of an earlier entry.
    if (isElementNamed(child, "Camera")) {
        _readCamera(child, reader);
    } else if (isElementNamed(child, "CameraCurves")) {
        _readCameraCurves(child, reader);
    } else if (isElementNamed(child, "RenderBuffer")) {
        // A later RenderBuffer entry replaces the buffer of an earlier one, as there is a single
        // buffer for all camera quads.
        _readRenderBuffer(child, reader);
    } else if (isElementNamed(child, "Duration") && reader.required(child, {"value"})) {
        // The previous duration is the fallback, so a value out of range leaves an earlier entry's
        // duration, or the initial -1, in force.
        mDuration = reader.number(child, "value", mDuration);
    }
}

void ParallaxPuppetShow::_readCamera(xmlNodePtr child, Reader& reader) {
    std::string const name = Vostrel::XML::attrExists(child, "name") ? reader.text(child, "name") : "CAMERA";
    // A name already in the table needs no room because it reuses its entry; only a new camera can
    // be refused by a full table.
    if (!mSceneCameras.count(name) && !reader.roomIn(mSceneCameras, child)) {
        return;
    }
    // Cameras without a ratio take the screen's, so that what they show is not stretched when it
    // fills the screen.
    float const aspect = reader.aspect(child, "aspect", Vostrel::ScreenCoord::getScreenAspectRatio());
    Vector2 size;
    // size wins over height, and height over width. One side is enough because the aspect gives
    // the other: a height of 10 at aspect 1.5 makes 15 by 10, and a width of 15 makes the same.
    if (Vostrel::XML::attrExists(child, "size")) {
        size = reader.vector(child, "size", Vector2());
    } else if (Vostrel::XML::attrExists(child, "height")) {
        float const height = reader.number(child, "height", 0.0f);
        size = Vector2(height * aspect, height);
    } else if (Vostrel::XML::attrExists(child, "width")) {
        float const width = reader.number(child, "width", 0.0f);
        size = Vector2(width, width / aspect);
    }
    // A later camera of the same name replaces the earlier one in its entry, so a
    // main-camera pointer to that entry stays valid.
    SceneCamera& camera = mSceneCameras[name];
    // Curves of the replaced camera are dropped and their target values put back to the start, so
    // the new declaration begins without motion. CameraCurves has to follow it again to animate
    // it.
    delete camera.mAnimationManager;
    camera.mAnimationManager = nullptr;
    camera.mAnimatedX = 0.0f;
    camera.mAnimatedY = 0.0f;
    camera.mAnimatedHeight = 100.0f;
    camera.mCamera = Vostrel::Camera(reader.vector(child, "pos", Vector2()), size);
    camera.mController = Vostrel::CameraController();
    // The controller is given the address of the camera inside the table entry, not of a
    // temporary, so its movements act on the camera that _draw reads.
    camera.mController.initCamera(&camera.mCamera);
    // Presence alone decides; the value is not read. When several cameras carry it, the last one
    // read is the main camera.
    if (Vostrel::XML::attrExists(child, "isMainCamera")) {
        mMainCamera = &camera;
    }
}

void ParallaxPuppetShow::_readCameraCurves(xmlNodePtr child, Reader& reader) {
    if (!mMainCamera) {
        reader.log(child, "skipped: no main camera is declared before it;", "isMainCamera");
        return;
    }
    if (!reader.required(child, {"pos_x", "pos_y", "height"})) {
        return;
    }
    // A second CameraCurves entry replaces the first as a whole. The old manager goes first, and
    // the new one is handed to the camera at once so that its destructor will free it.
    delete mMainCamera->mAnimationManager;
    Vostrel::AnimationManager* manager = new Vostrel::AnimationManager();
    mMainCamera->mAnimationManager = manager;
    Vostrel::Animation* animation = manager->createAnimation(kCameraAnimation);
    // Each curve drives one float of the camera record. These floats are only intermediate values:
    // _fireCameraMoves copies them into the real camera after it has updated the manager.
    std::pair<char const*, float*> const channels[] = {{"pos_x", &mMainCamera->mAnimatedX},
                                                       {"pos_y", &mMainCamera->mAnimatedY},
                                                       {"height", &mMainCamera->mAnimatedHeight}};
    for (auto const& channel : channels) {
        auto* track = new Vostrel::NumericAnimationTrack();
        track->mValueKind = Vostrel::NumericAnimationTrack::NVK_FLOAT;
        // The target address lies in the camera's table entry, which stays in place until
        // _clearScene empties the table, so the track may keep it for the life of the show.
        track->mTarget = channel.second;
        animation->addNumericTrack(track);
        track->loadCurve(reader.text(child, channel.first));
    }
}

void ParallaxPuppetShow::_readRenderBuffer(xmlNodePtr child, Reader& reader) {
    float const aspect = reader.aspect(child, "aspect", 1.0f);
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    float const scale = Vostrel::PlatformManager::getInstancePtr()->mRenderScale;
    // With neither percentage given, the buffer takes the full screen resolution, and neither the
    // render scale nor the aspect is applied.
    Vector2 size = screen;
    if (Vostrel::XML::attrExists(child, "sizeByScreenWidthPercent")) {
        // The value is a fraction despite the attribute's name: 0.5 on a screen 1024 wide at
        // render scale 1 gives 512, and with aspect 2 the buffer is 512 by 256.
        float const width = reader.number(child, "sizeByScreenWidthPercent", 1.0f) * screen.x * scale;
        size = Vector2(width, width / aspect);
    } else if (Vostrel::XML::attrExists(child, "sizeByScreenHeightPercent")) {
        float const height = reader.number(child, "sizeByScreenHeightPercent", 1.0f) * screen.y * scale;
        size = Vector2(height * aspect, height);
    }
    // Sizes far beyond a render target are brought inside by _setupRenderBuffer;
    // only the conversion to int must stay defined here.
    auto side = [](float v) {
        // Converting a float outside the int range is undefined. The value is therefore held to a
        // thousand million either way, which fits a 32-bit int, and NaN or infinity becomes 0,
        // which _setupRenderBuffer raises to 1.
        return std::isfinite(v) ? static_cast<int>(std::max(-1.0e9f, std::min(v, 1.0e9f))) : 0;
    };
    _setupRenderBuffer(side(size.x), side(size.y));
}

int ParallaxPuppetShow::_stringToElementType(std::string const& text) {
    std::string const type = lowered(text);
    if (type == "skeleton") {
        return ET_SKELETON;
    }
    // An unknown type is read as a sprite, so a misspelt element is kept and then judged by its
    // sprite attributes.
    return type == "camera_quad" ? ET_CAMERA_QUAD : ET_SPRITE;
}

unsigned int ParallaxPuppetShow::_stringToTransitionType(std::string const& text) {
    std::string const type = lowered(text);
    if (type == "wipe") {
        return 0;
    }
    // The numbers are the ids TransitionLoader::createTransition is called with. Any text other
    // than wipe and block, in either case of letters, selects 1.
    return type == "block" ? 2 : 1;
}

void ParallaxPuppetShow::_readElement(xmlNodePtr node, Reader& reader) {
    if (!reader.required(node, {"type", "name"}) || !reader.roomIn(mElements, node)) {
        return;
    }
    std::string const name = reader.text(node, "name");
    // Filled as a local and stored only at the very end. The skeleton and quad branches check
    // their attributes before they allocate, so an early return there drops the record without
    // leaving an object behind.
    ShowElement element;
    element.mType = _stringToElementType(reader.text(node, "type"));
    element.mDepth = reader.number(node, "depth", 0.0f);
    element.mLayerBias = reader.integer(node, "layer_bias", 0);
    element.mVisible = reader.flag(node, "visible", true);
    Vector2 const position = reader.vector(node, "pos", Vector2());
    Vector2 const scale = reader.vector(node, "scale", Vector2(1.0f, 1.0f));
    if (element.mType == ET_SPRITE) {
        float const angle = reader.number(node, "angle", 0.0f) * kDegreesToRadians;
        if (Vostrel::XML::attrExists(node, "spriteFile")) {
            // The scale's y is negated here, while the image branch below gets the same flip from
            // a negative frame height. A change to one branch has to keep the two in step.
            auto* sprite = new Vostrel::Sprite(name, position, angle, Vector2(scale.x, -scale.y), 0);
            sprite->loadFromXML(reader.text(node, "spriteFile"), Vostrel::SharedPtr<Vostrel::Callback>());
            element.mDrawable = sprite;
        } else if (Vostrel::XML::attrExists(node, "spriteImage")) {
            Vostrel::SharedPtr<Vostrel::Texture> texture =
                Vostrel::TextureManager::getManager()->getTexture(reader.text(node, "spriteImage"));
            Vector2 frame;
            if (texture) {
                // A texture of 64 by 32 gives a frame of (64, -32). A size attribute replaces this
                // as it stands, so its author has to supply the sign. Without a texture the frame
                // stays at its default unless size is given.
                frame = Vector2(texture->getContentSize().x, -texture->getContentSize().y);
            }
            frame = reader.vector(node, "size", frame);
            auto* sprite = new Vostrel::Sprite(name, texture, position, frame, angle, "IDLE", 0);
            sprite->playAnimation("IDLE");
            sprite->setLocalScale2D(scale);
            element.mDrawable = sprite;
        }
    } else if (element.mType == ET_SKELETON) {
        if (!reader.required(node, {"skeletonFile", "animFile", "sceneName"})) {
            return;
        }
        auto* actor = new Vostrel::SkeletonActor();
        actor->loadSkeletonWithAnimationDescriptions(name, reader.text(node, "skeletonFile"),
                                                     reader.text(node, "animFile"));
        actor->init(position, reader.text(node, "sceneName"), scale, false);
        element.mSkeletonActor = actor;
        // The element draws through the actor but does not own this skeleton separately:
        // _clearScene deletes the actor and leaves the drawable alone for such elements.
        element.mDrawable = actor->getSkeleton();
    } else {
        if (!reader.required(node, {"camera", "quadPoints"})) {
            return;
        }
        element.mCameraName = reader.text(node, "camera");
        std::string const points = reader.text(node, "quadPoints");
        // Split at ';' (no empty piece after a final ';'); more than four pieces are not
        // looked at.
        std::vector<std::string> parts;
        for (size_t start = 0; start < points.size() && parts.size() <= 4;) {
            // find returns npos when no ';' is left; the clamp to the text's length makes the last
            // piece run to the end, and the start that follows lies past the text, which ends the
            // loop.
            size_t const end = std::min(points.find(';', start), points.size());
            parts.push_back(points.substr(start, end - start));
            start = end + 1;
        }
        // The loop may collect a fifth piece, and that is how too many points are told from
        // exactly four.
        if (parts.size() == 4) {
            for (int i = 0; i < 4; ++i) {
                Vector2 const point = Vostrel::StringHelper::strToVector2(parts[static_cast<size_t>(i)]);
                // Each point is judged alone, so one out of range falls back without disturbing
                // the other three. Point i is later paired with texture corner i from
                // _virtualCameraViewport, so the order in the file matters.
                element.mQuadPoints[i] =
                    reader.inBounds(point.x) && reader.inBounds(point.y) ? point : Vector2();
            }
        } else {
            reader.log(node, "keeps its corners at (0, 0): it needs exactly four points in", "quadPoints");
        }
    }
    mElements.emplace(name, element);
}

void ParallaxPuppetShow::_readCameraMove(xmlNodePtr node, Reader& reader) {
    if (!reader.required(node, {"time", "cameraName", "startPos", "duration"}) ||
        !reader.roomIn(mCameraMoves, node)) {
        return;
    }
    CameraMove move;
    move.mCameraName = reader.text(node, "cameraName");
    move.mStartPosition = reader.vector(node, "startPos", Vector2());
    // Leaving out the end makes the camera hold the start position for the duration. The heights
    // work alike, and a height of -1 tells sizeForHeight to keep the camera's current size.
    move.mEndPosition = reader.vector(node, "endPos", move.mStartPosition);
    move.mStartHeight = reader.number(node, "startHeight", -1.0f);
    move.mEndHeight = reader.number(node, "endHeight", move.mStartHeight);
    move.mDuration = reader.number(node, "duration", move.mDuration);
    // The time is the table's key, so moves come out in time order however the file lists them.
    mCameraMoves.emplace(reader.number(node, "time", 0.0f), move);
}

void ParallaxPuppetShow::_readTransition(xmlNodePtr node, Reader& reader) {
    if (!reader.required(node, {"time", "type", "duration"}) || !reader.roomIn(mTransitions, node)) {
        return;
    }
    TransitionData transition;
    transition.mTransitionId = _stringToTransitionType(reader.text(node, "type"));
    transition.mDuration = reader.number(node, "duration", 0.0f);
    // Properties are stored as text under their names and handed over in setup when the transition
    // fires. A repeated name keeps the last value.
    reader.eachChild(node, [&](xmlNodePtr child) {
        if (isElementNamed(child, "Property") && reader.required(child, {"name", "value"})) {
            transition.mProperties[reader.text(child, "name")] =
                Vostrel::Property(reader.text(child, "value"));
        }
    });
    mTransitions.emplace(reader.number(node, "time", 0.0f), transition);
}

void ParallaxPuppetShow::_readElementAnimation(xmlNodePtr node, Reader& reader) {
    if (!reader.required(node, {"name", "element"})) {
        return;
    }
    // The tracks below are built on the element's drawable, so it has to exist now; this lookup
    // cannot wait for the firing as those of the cues do.
    ShowElement* element = findElement(reader.text(node, "element"));
    if (!element) {
        reader.log(node, "skipped: no element of an earlier section has its", "element");
        return;
    }
    // Camera quads end here, since they never get a drawable, and so does a sprite declared with
    // neither spriteFile nor spriteImage.
    if (!element->mDrawable) {
        reader.log(node, "skipped: its element draws nothing to animate;", "element");
        return;
    }
    // One manager serves all animations of an element, and an animation cue picks one of them by
    // name. It is made on first need, so elements without choreography have none, which update and
    // the cues test for.
    if (!element->mAnimationManager) {
        element->mAnimationManager = new Vostrel::AnimationManager();
    }
    std::string const name = reader.text(node, "name");
    element->mAnimationManager->createAnimation(name);
    Vostrel::Animation* animation = element->mAnimationManager->getAnimation(name);
    Vostrel::SpriteAnimationTrack* spriteTrack = nullptr;
    Vostrel::SkeletonActorCueAnimationTrack* cueTrack = nullptr;
    // The casts and the choice of track follow the type, so at most one of the two special tracks
    // exists. Children meant for the other kind are passed over by the null tests in the handler.
    if (element->mType == ET_SPRITE) {
        spriteTrack = new Vostrel::SpriteAnimationTrack(static_cast<Vostrel::Sprite*>(element->mDrawable));
    } else if (element->mType == ET_SKELETON) {
        cueTrack = new Vostrel::SkeletonActorCueAnimationTrack(element->mSkeletonActor);
    }
    auto* nodeTrack = new Vostrel::NodeAnimationTrack(element->mDrawable);
    // One pair of curves collects all Movement children, so the whole path of the element becomes
    // a single node track.
    Vostrel::SharedPtr<Vostrel::Curve> x(new Vostrel::LinearCurve());
    Vostrel::SharedPtr<Vostrel::Curve> y(new Vostrel::LinearCurve());
    bool moved = false;

    reader.eachChild(node, [&](xmlNodePtr child) {
        if (isElementNamed(child, "SpriteAnimation") && spriteTrack) {
            if (reader.required(child, {"time", "anim", "loop"})) {
                spriteTrack->addSpriteAnimationEvent(reader.number(child, "time", 0.0f),
                                                     reader.text(child, "anim"),
                                                     reader.flag(child, "loop", false), 0.0f, false);
            }
        } else if (isElementNamed(child, "Movement")) {
            if (reader.required(child, {"time", "startPos", "endPos", "duration"})) {
                float const time = reader.number(child, "time", 0.0f);
                // A movement at time 1 lasting 2 from (0, 0) to (10, 4) puts the x keys at (1, 0)
                // and (3, 10) and the y keys at (1, 0) and (3, 4).
                float const end = time + reader.number(child, "duration", 0.0f);
                Vector2 const from = reader.vector(child, "startPos", Vector2());
                Vector2 const to = reader.vector(child, "endPos", Vector2());
                // The curves refuse (and log) a key that does not come after the last one.
                x->addCurveKey(Vostrel::CurveKey(time, from.x));
                x->addCurveKey(Vostrel::CurveKey(end, to.x));
                y->addCurveKey(Vostrel::CurveKey(time, from.y));
                y->addCurveKey(Vostrel::CurveKey(end, to.y));
                moved = true;
            }
        } else if (isElementNamed(child, "SkeletonAnimation") && cueTrack) {
            // A pause needs a time only, so it is taken before the check for anim and mode, which
            // would otherwise reject it.
            if (Vostrel::XML::attrExists(child, "type") && lowered(reader.text(child, "type")) == "pause") {
                if (reader.required(child, {"time"})) {
                    cueTrack->addAnimationPauseEvent(reader.number(child, "time", 0.0f));
                }
                return;
            }
            if (!reader.required(child, {"time", "anim", "mode"})) {
                return;
            }
            std::string const sound = lowered(reader.text(child, "soundState"));
            // Only once and off change this; any other text keeps the sound on.
            Vostrel::SkeletonActor::AnimationSoundState state = Vostrel::SkeletonActor::ASS_ON;
            if (sound == "once") {
                state = Vostrel::SkeletonActor::ASS_ONCE;
            } else if (sound == "off") {
                state = Vostrel::SkeletonActor::ASS_OFF;
            }
            // The number becomes an enum value by a cast, so anything outside 0 to 2 is replaced
            // by 0 first.
            int const mode = reader.integer(child, "mode", 0);
            cueTrack->addAnimationEvent(
                reader.number(child, "time", 0.0f), reader.text(child, "anim"),
                static_cast<Vostrel::AnimationPlaybackMode>(mode >= 0 && mode <= 2 ? mode : 0),
                reader.integer(child, "loops", -1), reader.flag(child, "immediatePause", false),
                reader.flag(child, "crossFade", true), state, reader.number(child, "offset", 0.0f));
        }
    });

    if (moved) {
        // Tangents depend on neighbouring keys and are therefore computed once, after the last
        // Movement has been added.
        x->computeTangents();
        y->computeTangents();
        nodeTrack->setCurvePosition(x, y, Vostrel::CurveManager::getManager()->getEmptyCurve());
        animation->addNodeTrack(nodeTrack);
    } else {
        // Without a Movement the track would hold no position curves, so it is not added to the
        // animation and has to be freed here.
        delete nodeTrack;
    }
    if (spriteTrack) {
        animation->addSpriteTrack(spriteTrack);
    }
    if (cueTrack) {
        animation->addSkeletonActorCueTrack(cueTrack);
    }
}

void ParallaxPuppetShow::_readAnimationCue(xmlNodePtr node, Reader& reader) {
    // The cue keeps names, not pointers, so it may stand before its element or its animation in
    // the file. A name that matches nothing when the cue fires has no effect.
    if (reader.required(node, {"time", "element", "name"}) && reader.roomIn(mAnimationCues, node)) {
        mAnimationCues.emplace(reader.number(node, "time", 0.0f),
                               AnimationCue{reader.text(node, "element"), reader.text(node, "name")});
    }
}

void ParallaxPuppetShow::_readColorCue(xmlNodePtr node, Reader& reader) {
    if (reader.required(node, {"time", "element", "color"}) && reader.roomIn(mColorCues, node)) {
        mColorCues.emplace(
            reader.number(node, "time", 0.0f),
            ColorCue{reader.text(node, "element"), Vostrel::XML::parseColor8bit(node, "color")});
    }
}

void ParallaxPuppetShow::_readVisibilityCue(xmlNodePtr node, Reader& reader) {
    // The visible flag is required here, so its fallback of true serves only as a formality; for
    // elements it is a real default.
    if (reader.required(node, {"time", "element", "visible"}) && reader.roomIn(mVisibilityCues, node)) {
        mVisibilityCues.emplace(
            reader.number(node, "time", 0.0f),
            VisibilityCue{reader.text(node, "element"), reader.flag(node, "visible", true)});
    }
}

void ParallaxPuppetShow::_skeletonLoaded(void* data) {
    auto* record = static_cast<Vostrel::Skeleton::SkeletonLoadedCallbackParameters*>(data);
    if (record && record->mSkeleton) {
        // The skeleton's name has to equal the element's for the match. An unknown name changes no
        // element, yet the load still counts as answered.
        if (ShowElement* element = findElement(record->mSkeleton->getName())) {
            element->mDrawable = record->mSkeleton;
        }
    }
    // The test for above 0 keeps an answer that comes after loading has finished from running
    // _doneLoading a second time.
    if (mPendingLoads > 0 && --mPendingLoads == 0) {
        _doneLoading();
    }
}

void ParallaxPuppetShow::_doneLoading() {
    if (mMainCamera && mMainCamera->mAnimationManager) {
        Vostrel::Animation* camera = mMainCamera->mAnimationManager->getAnimation(kCameraAnimation);
        if (!camera || camera->getLength() <= 0.0f) {
            // Curves answer inside their request here: a length still 0 never grows, and
            // waiting for it would hold the show unloaded for ever.
            Vostrel::Logger::printf(kTag, 4,
                                    "ParallaxPuppetShow - %s: the camera curves hold no key past 0; the main "
                                    "camera stays where it was declared\n",
                                    mPath.c_str());
            delete mMainCamera->mAnimationManager;
            mMainCamera->mAnimationManager = nullptr;
        }
    }
    float minimum = 1000.0f;
    for (auto const& entry : mElements) {
        // The smallest depth is sought first because all layers are shifted by it together, which
        // keeps the elements' order unchanged.
        minimum = std::min(minimum, entry.second.mDepth);
    }
    // The offset is a whole number, and 0 when no depth is negative. With depths -2 and 0.5 it is
    // 2, so their layers are 0 and 250; a bias of 3 on the second makes 253. One layer thus stands
    // for a depth step of 0.01.
    long long const offset = minimum < 0.0f ? static_cast<long long>(-minimum) : 0;
    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        if (!element.mDrawable) {
            continue;
        }
        // Depths and biases are bounded when read; the sum is still taken wide and kept
        // inside an int.
        long long const layer =
            static_cast<long long>(element.mLayerBias) +
            static_cast<long long>((static_cast<double>(offset) + element.mDepth) * 100.0);
        element.mDrawable->setLayer(
            static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, layer))));
    }
    // Set before the pending start is honoured. From here on update plays instead of reading.
    mLoaded = true;
    if (mStartPending) {
        mStartPending = false;
        _startPlaying();
    }
}

// ---------------------------------------------------------------- playing

void ParallaxPuppetShow::start() {
    if (!mLoaded) {
        // Remembered, not refused: _doneLoading starts the show as soon as it can play. Asking
        // several times before that still starts it once.
        mStartPending = true;
        return;
    }
    _startPlaying();
}

void ParallaxPuppetShow::_startPlaying() {
    mPlaying = true;
    // With the clock back at 0 a second start runs through the time tables from the beginning.
    mShowTime = 0.0f;
    if (mMainCamera && mMainCamera->mAnimationManager) {
        mMainCamera->mAnimationManager->playAnimation(kCameraAnimation, Vostrel::APM_ONCE, 0);
    }
    if (mSoundtrack) {
        mSoundtrack->play(1.0f);
    }
}

void ParallaxPuppetShow::pause() {
    // Only the soundtrack is held. The show clock moves by the dt given to update, so whoever
    // pauses also has to hold back those calls to keep picture and sound together.
    if (mSoundtrack) {
        mSoundtrack->pause();
    }
}

void ParallaxPuppetShow::resume() {
    if (mSoundtrack) {
        mSoundtrack->resume();
    }
}

void ParallaxPuppetShow::setSoundtrack(Vostrel::SharedPtr<Vostrel::SoundEffectInstance> soundtrack) {
    // Playing begins in _startPlaying, so a soundtrack has to be set before the show starts to be
    // heard from its beginning.
    mSoundtrack = soundtrack;
}

// True means the show is still loading or was playing in this call; false means it is loaded but
// idle. The call in which the duration runs out still returns true, and the next returns false.
bool ParallaxPuppetShow::update(float dt) {
    if (!mLoaded) {
        _parseNextNodeFromXml();
        return true;
    }
    if (!mPlaying) {
        return false;
    }
    float const t0 = mShowTime;
    // The cues get the old and the new time, so every window begins where the last one ended and a
    // long frame fires all the cues it has passed instead of skipping them.
    mShowTime += dt;
    // Cues come before the updates below, so an animation, movement or transition they begin
    // already receives this frame's dt.
    _fireCameraMoves(t0, mShowTime);
    _fireTransitions(t0, mShowTime);
    _fireAnimationCues(t0, mShowTime);
    _fireColorCues(t0, mShowTime);
    _fireVisibilityCues(t0, mShowTime);

    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        // The animation manager runs before the sprite or actor it drives, so those see what the
        // tracks have set for this frame, not for the last.
        if (element.mAnimationManager) {
            element.mAnimationManager->update(dt);
        }
        if (element.mType == ET_SPRITE && element.mDrawable) {
            static_cast<Vostrel::Sprite*>(element.mDrawable)->update(dt);
        } else if (element.mType == ET_SKELETON && element.mSkeletonActor) {
            element.mSkeletonActor->update(dt);
        }
    }
    for (auto& entry : mSceneCameras) {
        entry.second.mController.update(dt);
        entry.second.mCamera.update(dt);
    }
    // A transition is freed as soon as it reports its end, so _draw no longer draws it in this
    // frame.
    if (mTransition && mTransition->update(dt) == Vostrel::Transition::Phase_Finished) {
        delete mTransition;
        mTransition = nullptr;
    }
    if (mDuration > 0.0f && mShowTime > mDuration) {
        mPlaying = false;
        if (mSoundtrack) {
            mSoundtrack->stop();
        }
    }
    return true;
}

namespace {

// The view size for a height at the camera's current width-to-height ratio; a camera
// without height keeps its size (there is no ratio to keep).
Vector2 sizeForHeight(Vector2 const& current, float height) {
    // -1 is the mark for no height given in a camera move. Otherwise the width follows the height:
    // a view of 150 by 100 with height 50 becomes 75 by 50.
    if (height == -1.0f || current.y == 0.0f) {
        return current;
    }
    return Vector2(height * current.x / current.y, height);
}

// Entries of a time table inside the window (t0, t1], or [t0, t1] when closed.
template <class Table, class Fire>
void eachInWindow(Table const& table, float t0, float t1, bool closed, Fire fire) {
    // Relies on the table being sorted by time. With keys 0.5, 1 and 2, the open window from 0.5
    // to 1 starts at key 1 and fires only that; key 0.5 belonged to the window before it, so a cue
    // on a border fires once.
    auto it = closed ? table.lower_bound(t0) : table.upper_bound(t0);
    for (; it != table.end() && it->first <= t1; ++it) {
        fire(it->second);
    }
}

} // namespace

void ParallaxPuppetShow::_fireCameraMoves(float t0, float t1) {
    eachInWindow(mCameraMoves, t0, t1, false, [&](CameraMove const& move) {
        SceneCameras::iterator found = mSceneCameras.find(move.mCameraName);
        // A move for an unknown camera is dropped and the other moves in the window still fire.
        if (found == mSceneCameras.end()) {
            return;
        }
        SceneCamera& camera = found->second;
        Vector2 const current = camera.mCamera.getSize();
        // The camera is placed at the start first and the way to the end is queued behind it. Both
        // sizes come from the size read before the placing, so they share one ratio.
        camera.mController.setMovement(move.mStartPosition, sizeForHeight(current, move.mStartHeight));
        camera.mController.queueMovement(move.mEndPosition, sizeForHeight(current, move.mEndHeight),
                                         move.mDuration, 0.0f, 0.0f, false);
    });
    for (auto& entry : mSceneCameras) {
        SceneCamera& camera = entry.second;
        if (!camera.mAnimationManager) {
            continue;
        }
        // Camera curves are advanced here and not with the controllers in update; t1 - t0 is the
        // frame's step. The update has to come first, as it writes the three floats copied below.
        camera.mAnimationManager->update(t1 - t0);
        camera.mCamera.setPosition(Vector2(camera.mAnimatedX, camera.mAnimatedY));
        camera.mCamera.setSize(sizeForHeight(camera.mCamera.getSize(), camera.mAnimatedHeight));
    }
}

void ParallaxPuppetShow::_fireTransitions(float t0, float t1) {
    eachInWindow(mTransitions, t0, t1, false, [&](TransitionData const& data) {
        // Only one transition runs at a time: a new one replaces the running one, and of several
        // in the same window the last remains.
        delete mTransition;
        mTransition = Vostrel::TransitionLoader::createTransition(data.mTransitionId);
        if (mTransition) {
            mTransition->setup(data.mDuration, data.mProperties);
        }
    });
}

void ParallaxPuppetShow::_fireAnimationCues(float t0, float t1) {
    // The closed window takes in its start, so an animation cue at time 0 plays in the first
    // update, whose t0 is 0.
    eachInWindow(mAnimationCues, t0, t1, true, [&](AnimationCue const& cue) {
        ShowElement* element = findElement(cue.mElementName);
        if (element && element->mAnimationManager) {
            element->mAnimationManager->playAnimation(cue.mAnimationName, Vostrel::APM_ONCE, 0);
        }
    });
}

void ParallaxPuppetShow::_fireColorCues(float t0, float t1) {
    eachInWindow(mColorCues, t0, t1, false, [&](ColorCue const& cue) {
        ShowElement* element = findElement(cue.mElementName);
        if (!element || !element->mDrawable) {
            return;
        }
        // The type decides what the drawable may be cast to; camera quads have no drawable and
        // were turned away above.
        if (element->mType == ET_SPRITE) {
            static_cast<Vostrel::Sprite*>(element->mDrawable)->setTint(cue.mColor);
        } else if (element->mType == ET_SKELETON) {
            static_cast<Vostrel::Skeleton*>(element->mDrawable)->setColor(cue.mColor);
        }
    });
}

void ParallaxPuppetShow::_fireVisibilityCues(float t0, float t1) {
    eachInWindow(mVisibilityCues, t0, t1, false, [&](VisibilityCue const& cue) {
        if (ShowElement* element = findElement(cue.mElementName)) {
            // Only drawing looks at this flag. A hidden element keeps animating in update, so it
            // reappears at the pose and place it has reached by then.
            element->mVisible = cue.mVisible;
        }
    });
}

// ---------------------------------------------------------------- drawing

namespace {

// A view the projection can be made from.
bool drawableView(Vector2 const& size) {
    // A side of 0 leaves no area to project and would make the aspect in _virtualCameraViewport a
    // division by zero or 0. Negative sides are let through.
    return finite2(size) && size.x != 0.0f && size.y != 0.0f;
}

// Projection through the camera, model view moved into the projection's depth range.
void useCameraProjection(Vostrel::Camera const& camera) {
    Vostrel::SpriteBatch::setCameraProjectionMatrix(camera.getPosition(), camera.getSize());
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -0.11f);
}

} // namespace

void ParallaxPuppetShow::draw() {
    if (mLoaded && mMainCamera) {
        _draw(mMainCamera, true);
    }
}

void ParallaxPuppetShow::_draw(SceneCamera* camera, bool withCameraQuads) {
    // A camera without a usable size draws nothing, and the transition over it is left out too, as
    // this returns before the batch is started.
    if (!camera || !drawableView(camera->mCamera.getSize())) {
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_IMMEDIATE_BY_LAYER);
    useCameraProjection(camera->mCamera);
    Vector2 const centre = camera->mCamera.getPosition();
    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        if (!element.mVisible) {
            continue;
        }
        float const depth = element.mDepth;
        if (element.mType == ET_CAMERA_QUAD) {
            // Quads are left out while a camera's view is being rendered into the buffer.
            // Otherwise a camera that sees its own quad would call itself without end and sample
            // the buffer it is drawing into.
            if (withCameraQuads) {
                _drawVirtualCamera(&element);
            }
        } else if (element.mType == ET_SPRITE && element.mDrawable) {
            // The parallax shift is made at draw time only, so the animation tracks keep
            // driving the element's own position.
            Vostrel::DrawableNode* sprite = element.mDrawable;
            Vector2 const position = sprite->getLocalPosition2D();
            // At depth 0 nothing shifts. With depth 0.5, a sprite at x 10 and the camera at x 4,
            // it is drawn at 10 + 6 * 0.5 = 13, so it passes faster than the camera moves. At
            // depth -1 it lands on the camera's centre and follows it.
            sprite->setLocalPosition2D(position + (position - centre) * depth);
            sprite->draw(&mSpriteBatch);
            sprite->setLocalPosition2D(position);
        } else if (element.mType == ET_SKELETON && element.mDrawable && element.mSkeletonActor) {
            Vector2 const position = element.mDrawable->getWorldPosition2D();
            element.mSkeletonActor->setPosition(position + (position - centre) * depth);
            element.mSkeletonActor->draw(&mSpriteBatch, kActorDrawFlags);
            // The position is put back at once; otherwise the shift would be added again on the
            // next draw and the actor would drift away.
            element.mSkeletonActor->setPosition(position);
        }
    }
    // The batch is emptied before the transition draws, so that the transition covers the whole
    // scene.
    mSpriteBatch.flush();
    if (mTransition) {
        mTransition->draw();
    }
}

bool ParallaxPuppetShow::_virtualCameraViewport(Vector2 const& bufferSize, Vector2 const& viewSize,
                                                int& viewportWidth, int& viewportHeight, Vector2 uvs[4]) {
    // The negated comparisons also refuse NaN, which would slip past a plain test for 0 or less.
    // On false the output arguments are left untouched.
    if (!drawableView(viewSize) || !(bufferSize.x > 0.0f) || !(bufferSize.y > 0.0f)) {
        return false;
    }
    // Finds the largest area of the view's ratio that fits the buffer. For a buffer of 512 by 256
    // and a square view, the full width would need a height of 512, so height decides: 256 by 256,
    // with u 0.5 and v 1.
    float const aspect = viewSize.x / viewSize.y;
    float width = bufferSize.x;
    float height = bufferSize.x / aspect;
    if (height > bufferSize.y) {
        height = bufferSize.y;
        width = bufferSize.y * aspect;
    }
    if (!std::isfinite(width) || !std::isfinite(height)) {
        return false;
    }
    float const u = width / bufferSize.x;
    float const v = height / bufferSize.y;
    // The order is both corners at v, then both at 0, each from left to right; the element's four
    // quad points are matched to it by index. Only the part of the buffer inside the viewport is
    // sampled.
    uvs[0] = Vector2(0.0f, v);
    uvs[1] = Vector2(u, v);
    uvs[2] = Vector2(0.0f, 0.0f);
    uvs[3] = Vector2(u, 0.0f);
    viewportWidth = static_cast<int>(width);
    viewportHeight = static_cast<int>(height);
    return true;
}

void ParallaxPuppetShow::_drawVirtualCamera(ShowElement* element) {
    SceneCameras::iterator found = mSceneCameras.find(element->mCameraName);
    if (found == mSceneCameras.end() || !mRenderBuffer) {
        return;
    }
    SceneCamera& viewer = found->second;
    int viewportWidth = 0;
    int viewportHeight = 0;
    Vector2 uvs[4];
    if (!_virtualCameraViewport(mRenderBuffer->getTextureSize(), viewer.mCamera.getSize(), viewportWidth,
                                viewportHeight, uvs)) {
        return;
    }
    // What is waiting in the batch belongs to the main view and has to go out before the target
    // changes. This also sends off an earlier quad before the shared buffer it samples is drawn
    // over.
    mSpriteBatch.flush();
    mRenderBuffer->bind();
    Vostrel::GraphicsGL::setViewport(0, 0, viewportWidth, viewportHeight);
    // Runs the whole drawing again through the other camera, starting and flushing the same sprite
    // batch. That is why the batch has to be started anew below before the outer loop can go on.
    _draw(&viewer, false);
    mRenderBuffer->unbind();
    if (!mMainCamera) {
        return;
    }
    // The nested draw left the other camera's projection in place. The main camera's is set again
    // for this quad and for the elements the outer loop has still to draw.
    useCameraProjection(mMainCamera->mCamera);
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_IMMEDIATE_BY_LAYER);
    mSpriteBatch.drawVerts(0, Vostrel::SharedPtr<Vostrel::Texture>(mRenderBuffer), 4, false,
                           element->mQuadPoints, uvs, nullptr, Vostrel::VCBM_MODULATE);
}

void ParallaxPuppetShow::_setupRenderBuffer(int width, int height) {
    // Both sides are held between 1 and kMaxRenderBufferSide independently, so a very long buffer
    // may lose its ratio; the viewport calculation works from the real buffer size and allows for
    // that.
    int const w = std::max(1, std::min(width, kMaxRenderBufferSide));
    int const h = std::max(1, std::min(height, kMaxRenderBufferSide));
    if (w != width || h != height) {
        Vostrel::Logger::printf(
            kTag, 4,
            "ParallaxPuppetShow - %s: a render buffer of %d by %d is made %d by %d (1 to %d "
            "a side)\n",
            mPath.c_str(), width, height, w, h, kMaxRenderBufferSide);
    }
    // The new buffer takes the place of the old one in the shared pointer. Its contents are not
    // carried over; _drawVirtualCamera fills it before each quad is drawn.
    mRenderBuffer = Vostrel::createRenderTexture2D(static_cast<unsigned>(w), static_cast<unsigned>(h),
                                                   Vostrel::TIMC_RGBA4444);
}

void ParallaxPuppetShow::recreateGraphicsContext() {
    if (!mRenderBuffer) {
        _setupRenderBuffer(kDefaultRenderBufferSide, kDefaultRenderBufferSide);
        return;
    }
    // The size is read before the buffer is invalidated and then used for its successor, so camera
    // quads keep their resolution. Without a buffer, one of the default size is made.
    Vector2 const size = mRenderBuffer->getTextureSize();
    mRenderBuffer->invalidate();
    _setupRenderBuffer(static_cast<int>(size.x), static_cast<int>(size.y));
}

// ---------------------------------------------------------------- teardown

void ParallaxPuppetShow::_clearScene() {
    for (auto& entry : mElements) {
        ShowElement& element = entry.second;
        // The animations' tracks point at the drawables: they go first.
        delete element.mAnimationManager;
        // An actor brings its own skeleton, so only the actor is deleted. A sprite is owned by the
        // element directly, and a camera quad owns neither.
        if (element.mSkeletonActor) {
            delete element.mSkeletonActor;
        } else if (element.mType == ET_SPRITE) {
            delete element.mDrawable;
        }
    }
    mElements.clear();
    mCameraMoves.clear();
    mTransitions.clear();
    mAnimationCues.clear();
    delete mTransition;
    mTransition = nullptr;
    // Cleared before the camera table is emptied, since it points into one of its entries.
    // Emptying the table runs the camera destructors, which free the curve managers.
    mMainCamera = nullptr;
    mSceneCameras.clear();
    mRenderBuffer = Vostrel::SharedPtr<Vostrel::RenderTexture2D>();
    mSoundtrack = Vostrel::SharedPtr<Vostrel::SoundEffectInstance>();
    mColorCues.clear();
    mVisibilityCues.clear();
    // Needed when the show is destroyed halfway through its sections: the document is then still
    // open.
    _releaseDocument();
}

} // namespace Tumbel
