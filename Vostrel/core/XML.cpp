/*
 * Reads and writes XML through libxml2. Both kinds of loading end in one in-memory parse, with
 * external resources refused, followed by a root check that either yields a root element or frees
 * the document. The attribute readers all fetch their text through getAttribute and convert it
 * with small scanners that leave the default in place when nothing can be read. Elements handed
 * out belong to their document and stop being valid once it is freed.
 */
#include "Vostrel/core/XML.h"

#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Logger.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vostrel {
namespace XML {

namespace {

// The parser's own messages are silenced because checkRoot logs the last error itself. Entity
// substitution is not requested, which is why getAttribute has to deal with entity reference
// nodes.
int const kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Returning null tells libxml2 that there is no input for the resource. A null url is replaced
// before it reaches the %s format.
xmlParserInputPtr refuseExternalResource(char const* url, char const* /*id*/, xmlParserCtxtPtr /*ctxt*/) {
    Logger::printf("Vostrel", Logger::Severity(4), "XML: external resource '%s' not loaded\n",
                   url ? url : "");
    return nullptr;
}

// While a document of ours is parsed, external entities and DTDs are refused
// outright, whatever the libxml2 version would otherwise do.
class ExternalLoaderGuard {
public:
    // The loader is a global libxml2 setting, not one per document. The old one is saved by the
    // initialiser before the body replaces it, and the destructor puts it back on every way out of
    // the scope.
    ExternalLoaderGuard() : mPrevious(xmlGetExternalEntityLoader()) {
        xmlSetExternalEntityLoader(refuseExternalResource);
    }
    ~ExternalLoaderGuard() { xmlSetExternalEntityLoader(mPrevious); }

private:
    xmlExternalEntityLoader mPrevious;
};

bool nameIs(xmlNodePtr node, std::string const& name) {
    return node && node->name && name == reinterpret_cast<char const*>(node->name);
}

// Takes doc by reference so that a wrong or missing root can free the document and clear the
// caller's pointer in one place. A null rootName accepts any root, and what only names the source
// in the log.
xmlNodePtr checkRoot(xmlDocPtr& doc, std::string const* rootName, char const* what) {
    if (!doc) {
        xmlErrorPtr error = xmlGetLastError();
        // The format has no newline of its own because libxml2 messages normally end with one; the
        // fallback text supplies its own.
        Logger::printf("Vostrel", Logger::Severity(4), "XML: could not parse %s: %s", what,
                       error && error->message ? error->message : "unknown error\n");
        return nullptr;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root || (rootName && !nameIs(root, *rootName))) {
        Logger::printf("Vostrel", Logger::Severity(4), "XML: %s has root '%s', expected '%s'\n", what,
                       root && root->name ? reinterpret_cast<char const*>(root->name) : "",
                       rootName ? rootName->c_str() : "any");
        xmlFreeDoc(doc);
        doc = nullptr;
        return nullptr;
    }
    return root;
}

xmlNodePtr parseMemory(char const* buffer, unsigned int length, std::string const* rootName, xmlDocPtr& doc) {
    doc = nullptr;
    // xmlReadMemory takes an int length, so anything above INT_MAX must be stopped before the cast
    // below.
    if (!buffer || length == 0 || length > static_cast<unsigned int>(INT_MAX)) {
        Logger::printf("Vostrel", Logger::Severity(4), "XML: empty or oversized buffer\n");
        return nullptr;
    }
    {
        // The inner block ends the guard as soon as parsing is done, so the previous loader is
        // back before the root is checked.
        ExternalLoaderGuard guard;
        doc = xmlReadMemory(buffer, static_cast<int>(length), nullptr, nullptr, kParseOptions);
    }
    return checkRoot(doc, rootName, "buffer");
}

// Loads the whole file and hands it to parseMemory, so files and buffers get the same parser
// options and root check. An empty file is turned down there by its zero length.
xmlNodePtr parseFile(std::string const& path, std::string const* rootName, xmlDocPtr& doc) {
    doc = nullptr;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        Logger::printf("Vostrel", Logger::Severity(4), "XML: could not open '%s'\n", path.c_str());
        return nullptr;
    }
    std::vector<char> data;
    // The parser takes an int length.
    bool ok = FileHelper::readStream(file, data, static_cast<size_t>(INT_MAX));
    // Closed before the result is looked at, so that both outcomes release the handle.
    std::fclose(file);
    if (!ok) {
        Logger::printf("Vostrel", Logger::Severity(4), "XML: could not read '%s'\n", path.c_str());
        return nullptr;
    }
    return parseMemory(data.data(), static_cast<unsigned int>(data.size()), rootName, doc);
}

// strtol clamped to int, so huge numbers give a defined result.
bool scanInt(char const*& cursor, int& out) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(cursor, &end, 10);
    // No digits were found. out and cursor stay untouched, so the caller's default survives.
    if (end == cursor)
        return false;
    // Matters where long is wider than int: "3000000000" becomes 2147483647 instead of being cut
    // down by the cast.
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    out = static_cast<int>(value);
    cursor = end;
    return true;
}

// strtof skips leading white space and the cursor moves past what was read, so repeated calls walk
// a list such as "1.5 2". A comma between the numbers stops the walk.
bool scanFloat(char const*& cursor, float& out) {
    char* end = nullptr;
    float value = std::strtof(cursor, &end);
    if (end == cursor)
        return false;
    out = value;
    cursor = end;
    return true;
}

} // namespace

// Returns true for an attribute that is present but empty, which sets it apart from a missing one.
// out is changed only when the attribute is found.
bool getAttribute(xmlNodePtr element, std::string const& name, std::string& out) {
    if (!element || element->type != XML_ELEMENT_NODE)
        return false;
    for (xmlAttrPtr attr = element->properties; attr; attr = attr->next) {
        if (!attr->name || name != reinterpret_cast<char const*>(attr->name))
            continue;
        out.clear();
        // A value may be split over several nodes, so the parts are joined. Text "a", a reference
        // to foo and text "b" give "a&foo;b".
        for (xmlNodePtr part = attr->children; part; part = part->next) {
            if (part->type == XML_TEXT_NODE && part->content)
                out += reinterpret_cast<char const*>(part->content);
            else if (part->type == XML_ENTITY_REF_NODE && part->name)
                out += std::string("&") + reinterpret_cast<char const*>(part->name) + ";";
        }
        return true;
    }
    return false;
}

bool attrExists(xmlNodePtr element, std::string const& name) {
    std::string text;
    return getAttribute(element, name, text);
}

// Text after the number is ignored, so "12px" gives 12, while text that does not start with a
// number gives 0.
int parseInt(xmlNodePtr element, std::string const& name) {
    int value = 0;
    std::string text;
    if (getAttribute(element, name, text)) {
        char const* cursor = text.c_str();
        scanInt(cursor, value);
    }
    return value;
}

float parseFloat(xmlNodePtr element, std::string const& name) {
    float value = 0.0f;
    std::string text;
    if (getAttribute(element, name, text)) {
        char const* cursor = text.c_str();
        scanFloat(cursor, value);
    }
    return value;
}

bool parseBool(xmlNodePtr element, std::string const& name) {
    std::string text;
    if (!getAttribute(element, name, text))
        return false;
    return text == "true" || text == "True" || text == "TRUE" || text == "yes" || text == "Yes" ||
           text == "YES";
}

std::string parseString(xmlNodePtr element, std::string const& name) {
    std::string text;
    getAttribute(element, name, text);
    return text;
}

Vector2 parseVector2(xmlNodePtr element, std::string const& name) {
    float v[2] = {0.0f, 0.0f};
    std::string text;
    if (getAttribute(element, name, text)) {
        char const* cursor = text.c_str();
        // The scan happens in the loop condition and stops at the first failure, so "3" gives (3,
        // 0). Testing i first keeps v[i] inside the array.
        for (int i = 0; i < 2 && scanFloat(cursor, v[i]); ++i) {
        }
    }
    return Vector2(v[0], v[1]);
}

// The two attributes are read independently, so one that is missing becomes 0 without affecting
// the other.
Vector2 parseVector2(xmlNodePtr element, std::string const& nameX, std::string const& nameY) {
    return Vector2(parseFloat(element, nameX), parseFloat(element, nameY));
}

Rect parseRect(xmlNodePtr element, std::string const& name) {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string text;
    if (getAttribute(element, name, text)) {
        char const* cursor = text.c_str();
        for (int i = 0; i < 4 && scanFloat(cursor, v[i]); ++i) {
        }
    }
    return Rect(v[0], v[1], v[2], v[3]);
}

Color parseColor8bit(xmlNodePtr element, std::string const& name) {
    std::string text;
    // Only a missing attribute takes this default; one that is present but empty still goes to the
    // colour parser.
    if (!getAttribute(element, name, text))
        return Color(0, 0, 0, 255);
    return Color::parseColorFromString(text);
}

Color parseColor8bitRGBA(xmlNodePtr element, std::string const& name) {
    std::string text;
    if (!getAttribute(element, name, text))
        return Color(0, 0, 0, 255);
    return Color::parseColorFromStringRGBA(text);
}

// Reads two floats and then two whole numbers: "0.5 1 -10 20" gives relative (0.5, 1) and offset
// (-10, 20). The offset is tried only after both floats were read, since the cursor would
// otherwise stand at the wrong number. An offset such as "10.7 20" reads 10, stops at the point
// and leaves the second at 0.
ScreenCoord parseScreenCoord(xmlNodePtr element, std::string const& name) {
    float relative[2] = {0.0f, 0.0f};
    int offset[2] = {0, 0};
    std::string text;
    if (getAttribute(element, name, text)) {
        char const* cursor = text.c_str();
        int read = 0;
        while (read < 2 && scanFloat(cursor, relative[read]))
            ++read;
        if (read == 2 && scanInt(cursor, offset[0]))
            scanInt(cursor, offset[1]);
    }
    return ScreenCoord(Vector2(relative[0], relative[1]),
                       Vector2(static_cast<float>(offset[0]), static_cast<float>(offset[1])));
}

float parseAspectRatio(xmlNodePtr element, std::string const& name) {
    std::string text;
    if (!getAttribute(element, name, text))
        return 0.0f;
    if (text.find(':') == std::string::npos)
        return parseFloat(element, name);
    int width = 1;
    int height = 1;
    char const* cursor = text.c_str();
    // "16:9" leaves the cursor on the colon after 16, and the step past it lets 9 be read. Parts
    // that cannot be read keep the value 1, so "16:" gives 16.
    if (scanInt(cursor, width) && *cursor == ':') {
        ++cursor;
        scanInt(cursor, height);
    }
    if (height == 0)
        return 0.0f; // no ratio to a zero height
    return static_cast<float>(width) / static_cast<float>(height);
}

void parsePropertyList(xmlNodePtr element, PropertyList& list) {
    if (!element)
        return;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !nameIs(child, "Property"))
            continue;
        // Entries already in the list stay unless a name matches. A Property element without a
        // name is stored under the empty key.
        list.setValueForKey(parseString(child, "name"), Property(parseString(child, "value")));
    }
}

xmlNodePtr loadDocMemory(char const* buffer, unsigned int length, std::string const& rootName,
                         xmlDocPtr& doc) {
    return parseMemory(buffer, length, &rootName, doc);
}

xmlNodePtr loadDocMemory(char const* buffer, unsigned int length, xmlDocPtr& doc) {
    return parseMemory(buffer, length, nullptr, doc);
}

xmlNodePtr loadDoc(std::string const& path, std::string const& rootName, xmlDocPtr& doc) {
    return parseFile(path, &rootName, doc);
}

xmlNodePtr loadDoc(std::string const& path, xmlDocPtr& doc) {
    return parseFile(path, nullptr, doc);
}

// The pointer is passed by value, so the caller's copy still holds the old address and must not be
// used again. Every node of the document goes with it.
void cleanupDoc(xmlDocPtr doc) {
    if (doc)
        xmlFreeDoc(doc);
}

xmlNodePtr getNode(xmlNodePtr element, std::string const& name) {
    if (!element)
        return nullptr;
    // Pre-order walk of element's subtree without recursion.
    xmlNodePtr node = element->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE && nameIs(node, name))
            return node;
        // Only elements are entered; the children of an entity reference node lead to the entity's
        // declaration, outside this subtree.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs until some ancestor has a next sibling, stopping at element so the walk never
        // leaves its subtree. In <a><b><c/></b><d/></a>, after c the climb goes to b and the next
        // node is d.
        while (node && node != element && !node->next)
            node = node->parent;
        if (!node || node == element)
            return nullptr;
        node = node->next;
    }
    return nullptr;
}

// On success the caller owns doc and releases it with cleanupDoc, which frees the root as well. On
// failure doc is null.
xmlNodePtr newDoc(std::string const& rootName, xmlDocPtr& doc) {
    doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc)
        return nullptr;
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST rootName.c_str());
    if (!root) {
        xmlFreeDoc(doc);
        doc = nullptr;
        return nullptr;
    }
    xmlDocSetRootElement(doc, root);
    return root;
}

void newString(xmlNodePtr element, std::string const& name, std::string const& text) {
    if (!element)
        return;
    // Sets the attribute, replacing the value if the name already exists.
    xmlSetProp(element, BAD_CAST name.c_str(), BAD_CAST text.c_str());
}

void newVector2(xmlNodePtr element, std::string const& name, Vector2 const& value) {
    // Wide enough for any float in "%f": large values are never cut short.
    char text[128];
    // The largest float has 39 digits before the point, so each number takes at most 47 characters
    // and the pair with its space takes 95.
    std::snprintf(text, sizeof(text), "%f %f", static_cast<double>(value.x), static_cast<double>(value.y));
    newString(element, name, text);
}

// Writes the layout parsePropertyList reads back. The returned node belongs to the parent's
// document; an entry whose element cannot be created is skipped.
xmlNodePtr newPropertyList(xmlNodePtr parent, PropertyList const& list, std::string const& elementName) {
    if (!parent)
        return nullptr;
    xmlNodePtr node = xmlNewChild(parent, nullptr, BAD_CAST elementName.c_str(), nullptr);
    if (!node)
        return nullptr;
    for (auto const& entry : list) {
        xmlNodePtr property = xmlNewChild(node, nullptr, BAD_CAST "Property", nullptr);
        if (!property)
            continue;
        newString(property, "name", entry.first);
        newString(property, "value", entry.second.asString());
    }
    return node;
}

bool saveDoc(std::string const& path, xmlDocPtr doc) {
    if (!doc || path.empty())
        return false;
    // Serialised in memory and written whole beside the file, then renamed over it: a
    // failed write leaves the old file as it was.
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &length, "UTF-8", 1);
    // The checks run first, so a failed dump never reaches the writer and a negative length is
    // never cast to size_t.
    bool const ok = text && length >= 0 &&
                    FileHelper::writeFileAtomically(path, reinterpret_cast<char const*>(text), size_t(length));
    // libxml2 allocated the text, so it goes back through xmlFree, and only after the writer has
    // finished with it.
    xmlFree(text);
    if (!ok) {
        Logger::printf("Vostrel IO", Logger::Severity(4), "XML: '%s' could not be written; the old file is kept\n",
                       path.c_str());
    }
    return ok;
}

} // namespace XML
} // namespace Vostrel
