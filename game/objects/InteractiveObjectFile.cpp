// The object-description file: reading it into an object, reading only its default
// properties, and writing an object back out (the object editor).
#include "game/objects/InteractiveObject.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/Sprite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// Turns a description document into an object's shapes, sprites and properties, reads a file's
// default properties without an object, and builds a document from an object again. On loading,
// the root's children are handled in document order, and each goes to the shape reader, the sprite
// reader or setProperties. The sprite reader stores the attribute text it finds in
// mSpriteAttributes, and the writer builds its sprite elements from that record. Sprites with a
// file raise mPendingLoads before the first request, and one that stays silent is counted down on
// the spot. Default properties travel through sDefaultsFile and a callback map, both set before
// the read begins.
constexpr char const* kTag = "InteractiveObject";

// libxml2 child lists also hold text nodes, such as the white space between tags, and comments;
// the type test passes over them. The name must match exactly, letter case included.
bool isElement(xmlNodePtr node, char const* name) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

// Two usable numbers (finite, within a level's range) separated by white space.
bool parsePair(std::string const& text, Vector2& out) {
    // strtof skips leading white space and leaves end at its start when it finds no number. "1.5
    // -2" gives both values, while "1.5,2" fails at the comma. Text after the second number is
    // ignored, and out is untouched on failure.
    char const* start = text.c_str();
    char* end = nullptr;
    float const x = std::strtof(start, &end);
    if (end == start) {
        return false;
    }
    char const* second = end;
    float const y = std::strtof(second, &end);
    if (end == second || !InteractiveObject::usableNumber(x) || !InteractiveObject::usableNumber(y)) {
        return false;
    }
    out = Vector2(x, y);
    return true;
}

// A missing attribute and a malformed one give the same zero vector, so the caller cannot tell
// them apart.
Vector2 pairOrZero(xmlNodePtr element, char const* name) {
    std::string text;
    Vector2 v;
    if (Vostrel::XML::getAttribute(element, name, text) && parsePair(text, v)) {
        return v;
    }
    return Vector2::Zero;
}

// The file name getDefaultProperties is reading (the file manager answers inside the call).
std::string sDefaultsFile;

void defaultsRead(void* data) {
    Vostrel::FileReadAnswer read(data, "InteractiveObject defaults");
    // Copied first because the callback may itself call getDefaultProperties, which overwrites
    // sDefaultsFile.
    std::string const file = sDefaultsFile;
    // A failed or oversized read ends here without calling the callback, as does a document
    // without the expected root, so a requester must not count on an answer.
    if (!read.isRead() || read.length() > InteractiveObject::kMaxFileBytes) {
        return;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::loadDocMemory(read.data(), read.length(), "InteractiveObject", doc);
    if (!root) {
        return;
    }
    // The record lives on this stack frame; a callback that needs the list later must copy it.
    InteractiveObject::GotPropertyListCallbackParameters parameters;
    parameters.mFileName = file;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (isElement(child, "DefaultProperties")) {
            Vostrel::PropertyList list;
            Vostrel::XML::parsePropertyList(child, list);
            for (auto const& entry : list) {
                parameters.mProperties.setValueForKey(entry.first, entry.second);
            }
        }
    }
    Vostrel::XML::cleanupDoc(doc);
    auto it = InteractiveObject::mPropertiesCallbacks.find(file);
    if (it != InteractiveObject::mPropertiesCallbacks.end() && it->second) {
        // This copy keeps the callback alive while it runs, even if it requests the same file
        // again and so replaces its own map entry.
        Vostrel::SharedPtr<Vostrel::Callback> callback = it->second;
        callback->invoke(&parameters);
    }
}

} // namespace

// A second request for the same file name replaces the earlier callback. The map entry and the
// name must both be set before readFile, since defaultsRead looks them up during that call.
void InteractiveObject::getDefaultProperties(std::string const& fileName,
                                             Vostrel::SharedPtr<Vostrel::Callback> callback) {
    mPropertiesCallbacks[fileName] = callback;
    sDefaultsFile = fileName;
    Vostrel::FileManager::getInstancePtr()->readFile(fileName, Vostrel::CreateCallbackPtr(&defaultsRead),
                                                     Vostrel::PropertyList(),
                                                     Vostrel::FileManager::PP_ExactName);
}

// Order in the file matters: a DefaultProperties element placed before Shapes is applied before
// those shapes exist. setProperties is virtual, so the object's own kind receives the list.
// Unknown elements are ignored.
void InteractiveObject::_readDescription(xmlDocPtr, xmlNodePtr root) {
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (isElement(child, "Shapes")) {
            _readShapes(child);
        } else if (isElement(child, "Sprites")) {
            _readSprites(child);
        } else if (isElement(child, "DefaultProperties")) {
            Vostrel::PropertyList list;
            Vostrel::XML::parsePropertyList(child, list);
            setProperties(list);
        }
    }
}

void InteractiveObject::_readShapes(xmlNodePtr element) {
    for (xmlNodePtr shape = element->children; shape; shape = shape->next) {
        if (!isElement(shape, "Shape")) {
            continue;
        }
        // Checked against all the shapes the object holds, so a second Shapes element does not
        // start a new allowance.
        if (static_cast<int>(mLocalShapes.size()) >= kMaxShapes) {
            Vostrel::Logger::printf(kTag, 4, "Object file [%s] has over %d shapes; the rest are skipped\n",
                                    mFileName.c_str(), kMaxShapes);
            return;
        }
        Polygon polygon;
        bool reportedPoints = false;
        for (xmlNodePtr point = shape->children; point; point = point->next) {
            if (!isElement(point, "Point")) {
                continue;
            }
            std::string text;
            Vector2 v;
            // A dropped point shortens the outline but keeps the order of the rest: a square with
            // one bad point becomes a triangle, and a triangle becomes two points, which are
            // cleared below.
            if (!Vostrel::XML::getAttribute(point, "pos", text) || !parsePair(text, v)) {
                Vostrel::Logger::printf(kTag, 4,
                                        "Object file [%s]: a point without a usable \"pos\" is dropped\n",
                                        mFileName.c_str());
                continue;
            }
            if (static_cast<int>(polygon.size()) >= kMaxShapePoints) {
                if (!reportedPoints) {
                    Vostrel::Logger::printf(kTag, 4,
                                            "Object file [%s]: a shape has over %d points; cut there\n",
                                            mFileName.c_str(), kMaxShapePoints);
                    reportedPoints = true;
                }
                continue;
            }
            polygon.push_back(v);
        }
        // A Shape element that yields no points passes without a message; one or two points are
        // reported, because they enclose no area.
        if (!polygon.empty() && polygon.size() < 3) {
            // Kept as an empty shape so that later shape indices keep their meaning.
            Vostrel::Logger::printf(kTag, 4, "Object file [%s]: a shape of %zu points is left empty\n",
                                    mFileName.c_str(), polygon.size());
            polygon.clear();
        }
        addShape(polygon);
    }
}

void InteractiveObject::_readSprites(xmlNodePtr element) {
    std::vector<xmlNodePtr> sprites;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (isElement(child, "Sprite")) {
            // Sprites recorded by an earlier Sprites element count too: with 250 recorded, six
            // more are accepted and the seventh stops the scan.
            if (static_cast<int>(mSpriteAttributes.size() + sprites.size()) >= kMaxSprites) {
                Vostrel::Logger::printf(kTag, 4,
                                        "Object file [%s] has over %d sprites; the rest are skipped\n",
                                        mFileName.c_str(), kMaxSprites);
                break;
            }
            sprites.push_back(child);
        }
    }
    // Counted before any sprite starts loading: a sprite answers inside its request.
    std::vector<bool> loads(sprites.size(), false);
    // With three files the counter rises by three at once. Raised one at a time in the loop below,
    // it could fall back to zero after the first sprite, as if loading were over.
    for (size_t i = 0; i < sprites.size(); ++i) {
        loads[i] = Vostrel::XML::attrExists(sprites[i], "filename");
        if (loads[i]) {
            ++mPendingLoads;
        }
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        xmlNodePtr node = sprites[i];
        std::vector<std::pair<std::string, std::string>> attributes;
        // Attributes this reader does not interpret are recorded as well, so writing the object
        // out again keeps them.
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
            std::string value;
            std::string const name = reinterpret_cast<char const*>(attr->name);
            Vostrel::XML::getAttribute(node, name, value);
            attributes.emplace_back(name, value);
        }
        mSpriteAttributes.push_back(attributes);

        std::string layerText = Vostrel::XML::parseString(node, "drawLayer");
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII text.
        std::transform(layerText.begin(), layerText.end(), layerText.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A missing or unknown layer name falls to the back layer.
        int const layer = layerText == "mid" ? DL_MID : (layerText == "front" ? DL_FRONT : DL_BACK);
        bool const background = Vostrel::XML::parseBool(node, "isBackground");
        float angle = Vostrel::XML::parseFloat(node, "angle");
        if (!std::isfinite(angle)) {
            angle = 0.0f;
        }
        auto* sprite = new Vostrel::Sprite("IO_Sprite", Vector2::Zero, 0.0f, Vector2(1.0f, 1.0f), -1);
        // The file holds degrees, so 90 becomes about 1.571 radians. The flag is inverted because
        // addSprite asks for the main list, while the file marks the background.
        addSprite(sprite, pairOrZero(node, "pos"), angle * kDegToRad, pairOrZero(node, "gridSize"),
                  !background, layer);
        // Set when the attribute is present; otherwise the sprite keeps its own default.
        if (Vostrel::XML::attrExists(node, "visible")) {
            sprite->setVisible(Vostrel::XML::parseBool(node, "visible"));
        }
        if (loads[i]) {
            std::string const file = Vostrel::XML::parseString(node, "filename");
            sprite->loadFromXML(file,
                                Vostrel::CreateMemberCallbackPtr(*this, &InteractiveObject::_spriteLoaded));
            // Sprite files answer inside the request; one that has not answered (an
            // unreadable file gives no answer) is counted down here so loading ends.
            SpriteRecord& record = background ? mBackgroundSprites.back() : mMainSprites.back();
            if (!record.mAnswered) {
                Vostrel::Logger::printf(kTag, 4, "Object file [%s]: sprite file [%s] did not load\n",
                                        mFileName.c_str(), file.c_str());
                // The flag is set together with the decrement, since it marks a load that has
                // already been counted down.
                record.mAnswered = true;
                --mPendingLoads;
            }
        } else {
            Vostrel::Logger::printf(kTag, 4,
                                    "Object file [%s]: a sprite without \"filename\" loads nothing\n",
                                    mFileName.c_str());
        }
    }
}

xmlDocPtr InteractiveObject::writeDescription(Vostrel::PropertyList const& properties) const {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::newDoc("InteractiveObject", doc);
    if (!root) {
        return nullptr;
    }
    xmlNodePtr shapes = xmlNewChild(root, nullptr, BAD_CAST "Shapes", nullptr);
    for (size_t s = 0; s < mLocalShapes.size(); ++s) {
        // The vacuum shape is built from the vacuum properties when loading ends: written
        // as a stored shape it would come back beside a newly built one, one more per save.
        if (mVacuumShapeIndex != kVacuumPending && static_cast<int>(s) == mVacuumShapeIndex) {
            continue;
        }
        // An empty shape is written as a Shape without points and reads back as empty, which keeps
        // the indices after it in place.
        xmlNodePtr shape = xmlNewChild(shapes, nullptr, BAD_CAST "Shape", nullptr);
        for (Vector2 const& v : mLocalShapes[s]) {
            xmlNodePtr point = xmlNewChild(shape, nullptr, BAD_CAST "Point", nullptr);
            Vostrel::XML::newVector2(point, "pos", v);
        }
    }
    if (!mSpriteAttributes.empty()) {
        xmlNodePtr sprites = xmlNewChild(root, nullptr, BAD_CAST "Sprites", nullptr);
        // Written from the recorded text and not from the live sprites, so moving a sprite does
        // not by itself change the document.
        for (auto const& attributes : mSpriteAttributes) {
            xmlNodePtr sprite = xmlNewChild(sprites, nullptr, BAD_CAST "Sprite", nullptr);
            for (auto const& attribute : attributes) {
                Vostrel::XML::newString(sprite, attribute.first, attribute.second);
            }
        }
    }
    Vostrel::XML::newPropertyList(root, properties, "DefaultProperties");
    return doc;
}

} // namespace Tumbel
