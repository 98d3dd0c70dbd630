/*
 * Turns raw file bytes into an XML root, and element attributes into typed values. A read begins
 * in requestFile, which stores the asked-for path in the user data; readBuffer then yields the
 * bytes or logs that path, and loadDocument checks the size before parsing. The attribute readers
 * share one pattern: fetch the text, convert it through Property, or return the caller's fallback.
 * No state is kept between calls.
 */
#include "Vostrel/animation/AnimationFiles.h"

#include <cstring>

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Property.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

namespace Vostrel {

namespace AnimationFiles {

bool sizeAllowed(unsigned length, std::string const& what) {
    // The limit is inclusive: 8388608 bytes (8 << 20) pass, 8388609 are refused.
    if (length > kMaxDocumentBytes) {
        Logger::printf("VostrelAnimation", 4, "[%s] is %u bytes, more than the %u read; ignored\n", what.c_str(),
                       length, kMaxDocumentBytes);
        return false;
    }
    return true;
}

xmlNodePtr loadDocument(char const* buffer, unsigned length, char const* rootName, xmlDocPtr& doc,
                        std::string const& what) {
    // Cleared before the size check, so a refused buffer leaves the caller a null doc rather than
    // a stale pointer to free.
    doc = nullptr;
    if (!sizeAllowed(length, what)) {
        return nullptr;
    }
    xmlNodePtr root = XML::loadDocMemory(buffer, length, rootName, doc);
    if (!root) {
        Logger::printf("VostrelAnimation", 4, "[%s] is not a \"%s\" document\n", what.c_str(), rootName);
    }
    return root;
}

bool isElement(xmlNodePtr node, char const* name) {
    // The type is tested as well as the name because libxml2 also names non-element nodes, such as
    // "text" for text nodes. The comparison is case-sensitive.
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

xmlNodePtr firstChild(xmlNodePtr element, char const* name) {
    // Looks at direct children only, not deeper descendants; a null element gives null.
    for (xmlNodePtr child = element ? element->children : nullptr; child; child = child->next) {
        if (isElement(child, name)) {
            return child;
        }
    }
    return nullptr;
}

bool text(xmlNodePtr element, char const* name, std::string& out) {
    return XML::getAttribute(element, name, out);
}

std::string textOr(xmlNodePtr element, char const* name, std::string const& fallback) {
    std::string value;
    return XML::getAttribute(element, name, value) ? value : fallback;
}

float number(xmlNodePtr element, char const* name, float fallback) {
    std::string value;
    // The fallback covers only a missing attribute; text that is present always goes through
    // Property, whatever it converts to.
    return XML::getAttribute(element, name, value) ? Property(value).asFloat() : fallback;
}

int integer(xmlNodePtr element, char const* name, int fallback) {
    std::string value;
    return XML::getAttribute(element, name, value) ? Property(value).asInt() : fallback;
}

bool flag(xmlNodePtr element, char const* name, bool fallback) {
    std::string value;
    return XML::getAttribute(element, name, value) ? Property(value).asBool() : fallback;
}

Vector2 vector(xmlNodePtr element, char const* name, Vector2 const& fallback) {
    std::string value;
    return XML::getAttribute(element, name, value) ? Property(value).asVector2() : fallback;
}

namespace {
const char* const kPathKey = "request_path";
} // namespace

void requestFile(std::string const& path, SharedPtr<Callback> callback, PropertyList userData,
                 FileManager::PlatformPolicy policy) {
    // Must precede readFile, which answers inside the call: the callback may already ask
    // requestedPath for this key.
    userData.setValueForKey(kPathKey, Property(path));
    FileManager::getInstancePtr()->readFile(path, callback, userData, policy);
}

std::string requestedPath(FileReadAnswer const& read) {
    if (read.userData().keyExists(kPathKey)) {
        return read.userData()[kPathKey].asString();
    }
    return read.path();
}

char const* readBuffer(FileReadAnswer const& read, char const* what) {
    if (read.isRead()) {
        return read.data();
    }
    Logger::printf("VostrelAnimation", 4, "%s [%s] could not be read\n", what, requestedPath(read).c_str());
    return nullptr;
}

std::vector<std::string> list(std::string const& text) {
    std::vector<std::string> items;
    StringHelper::split(text, '|', items);
    return items;
}

} // namespace AnimationFiles

} // namespace Vostrel
