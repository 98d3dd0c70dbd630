/*
 * Converts between the editor's object groups and their XML form with libxml2. read() walks the
 * Group elements and their Object children, keeping names up to the bounds and counting what it
 * leaves out; write() builds the same tree and saves it. The element and attribute names have to
 * stay the same in both. Each function frees the document it has built or loaded before it returns
 * its result.
 */
#include "game/screens/tools/EditorGroupFile.h"

#include "Vostrel/core/XML.h"

#include <cstring>

namespace Tumbel {
namespace EditorGroupFile {

namespace {

bool isElement(xmlNodePtr node, char const* name) {
    // Child lists also hold text nodes, such as the whitespace between elements, so the type is
    // checked before the name.
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

} // namespace

bool read(char const* buffer, size_t length, Groups& groups, std::string* dropped) {
    groups.clear();
    // A buffer of exactly kMaxBytes, 1048576 bytes, is still accepted. The bound also keeps the
    // length within the unsigned cast below.
    if (!buffer || length > kMaxBytes) {
        return false;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::loadDocMemory(buffer, static_cast<unsigned>(length), "LevelData", doc);
    if (!root) {
        return false;
    }
    xmlNodePtr list = Vostrel::XML::getNode(root, "Groups");
    if (!list) {
        Vostrel::XML::cleanupDoc(doc);
        return false;
    }
    size_t droppedGroups = 0, droppedMembers = 0;
    for (xmlNodePtr group = list->children; group; group = group->next) {
        if (!isElement(group, "Group")) {
            continue;
        }
        if (groups.size() >= kMaxGroups) {
            // Counted as one group; its members are not read and do not add to droppedMembers.
            ++droppedGroups;
            continue;
        }
        std::vector<std::string> members;
        for (xmlNodePtr object = group->children; object; object = object->next) {
            std::string name;
            // An Object without a name is passed over and does not count as dropped.
            if (!isElement(object, "Object") || !Vostrel::XML::getAttribute(object, "name", name)) {
                continue;
            }
            if (members.size() >= kMaxMembers) {
                // A group of 1030 named objects keeps the first 1024 and adds 6 here.
                ++droppedMembers;
                continue;
            }
            members.push_back(name);
        }
        groups.push_back(members);
    }
    Vostrel::XML::cleanupDoc(doc);
    // The string is left untouched when nothing was dropped, so a caller that tests it should pass
    // it in empty. Dropping does not make the read fail.
    if (dropped && (droppedGroups || droppedMembers)) {
        *dropped = std::to_string(droppedGroups) + " groups and " + std::to_string(droppedMembers) +
                   " members past the bounds";
    }
    return true;
}

bool write(std::string const& path, Groups const& groups) {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = Vostrel::XML::newDoc("LevelData", doc);
    if (!root) {
        return false;
    }
    xmlNodePtr list = xmlNewChild(root, nullptr, BAD_CAST "Groups", nullptr);
    // The bounds are not applied here: groups or members beyond them are written, but read() would
    // drop them. An empty group is written as an empty element and survives the round trip.
    for (std::vector<std::string> const& members : groups) {
        xmlNodePtr group = xmlNewChild(list, nullptr, BAD_CAST "Group", nullptr);
        for (std::string const& name : members) {
            xmlNodePtr object = xmlNewChild(group, nullptr, BAD_CAST "Object", nullptr);
            Vostrel::XML::newString(object, "name", name);
        }
    }
    bool const ok = Vostrel::XML::saveDoc(path, doc);
    Vostrel::XML::cleanupDoc(doc);
    return ok;
}

} // namespace EditorGroupFile
} // namespace Tumbel
