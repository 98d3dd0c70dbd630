/*
 * Holds one parsed XML document and offers iterators over its elements and attributes. A document
 * comes either straight from a buffer or through the file manager, whose answer arrives in
 * _fileRead, which parses it and then informs the stored callback. The iterators keep bare
 * pointers into the tree, so they are usable only while the document exists and has not been
 * replaced by a new load. A failed load leaves no root, and lookups then give iterators that are
 * already at their end.
 */
#include "Vostrel/core/XMLDocument_Vostrel.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/XML.h"

namespace Vostrel {

namespace {

// Returns node itself if it is an element; otherwise it skips text, such as the white space
// between tags, and comments among the following siblings.
xmlNodePtr firstElementFrom(xmlNodePtr node) {
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

// Looks at node and its later siblings only, never at their children.
xmlNodePtr firstNamedFrom(xmlNodePtr node, std::string const& name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->name && name == reinterpret_cast<char const*>(node->name))
            return node;
    }
    return nullptr;
}

} // namespace

// Iterator ------------------------------------------------------------------

XMLDocument_Vostrel::Iterator::Iterator(xmlNodePtr element)
    : mCurrent(firstElementFrom(element)), mStart(mCurrent) {}

// At the end mCurrent is null, and advancing further changes nothing.
XMLDocument_Vostrel::Iterator& XMLDocument_Vostrel::Iterator::operator++() {
    if (mCurrent)
        mCurrent = firstElementFrom(mCurrent->next);
    return *this;
}

std::string XMLDocument_Vostrel::Iterator::getNodeName() const {
    if (!mCurrent || !mCurrent->name)
        return std::string();
    return reinterpret_cast<char const*>(mCurrent->name);
}

XMLDocument_Vostrel::Iterator XMLDocument_Vostrel::Iterator::getChildIterator() const {
    return Iterator(mCurrent ? mCurrent->children : nullptr);
}

// The search for the first match happens here because the NamedIterator constructor does not
// compare names; it only moves on to an element.
XMLDocument_Vostrel::NamedIterator
XMLDocument_Vostrel::Iterator::getChildNamedIterator(std::string const& name) const {
    return NamedIterator(mCurrent ? firstNamedFrom(mCurrent->children, name) : nullptr, name);
}

XMLDocument_Vostrel::AttributeIterator XMLDocument_Vostrel::Iterator::getAttributeIterator() const {
    return AttributeIterator(mCurrent);
}

bool XMLDocument_Vostrel::Iterator::getAttribute(std::string const& name, Property& out) const {
    std::string text;
    if (!mCurrent || !XML::getAttribute(mCurrent, name, text))
        return false;
    out = Property(text);
    return true;
}

// Looks at the first child only: <a>x<b/>y</a> gives "x", while <a><b/>x</a> and an empty element
// give false and leave out unchanged.
bool XMLDocument_Vostrel::Iterator::getNodeValue(Property& out) const {
    if (!mCurrent)
        return false;
    xmlNodePtr first = mCurrent->children;
    if (!first || (first->type != XML_TEXT_NODE && first->type != XML_CDATA_SECTION_NODE))
        return false;
    out = Property(std::string(first->content ? reinterpret_cast<char const*>(first->content) : ""));
    return true;
}

// NamedIterator -------------------------------------------------------------

XMLDocument_Vostrel::NamedIterator::NamedIterator(xmlNodePtr element, std::string const& name)
    : Iterator(element), mName(name) {}

// Continues from the next sibling, so the current element is not found twice.
XMLDocument_Vostrel::NamedIterator& XMLDocument_Vostrel::NamedIterator::operator++() {
    if (mCurrent)
        mCurrent = firstNamedFrom(mCurrent->next, mName);
    return *this;
}

// The first match may lie at any depth below the current element, but advancing the result then
// visits only siblings of that match.
XMLDocument_Vostrel::NamedIterator
XMLDocument_Vostrel::NamedIterator::getNamedIteratorToDescendant(std::string const& name) const {
    return NamedIterator(XML::getNode(mCurrent, name), name);
}

// AttributeIterator ---------------------------------------------------------

XMLDocument_Vostrel::AttributeIterator::AttributeIterator(xmlNodePtr element)
    : mCurrent(element && element->type == XML_ELEMENT_NODE ? element->properties : nullptr) {}

XMLDocument_Vostrel::AttributeIterator& XMLDocument_Vostrel::AttributeIterator::operator++() {
    if (mCurrent)
        mCurrent = mCurrent->next;
    return *this;
}

std::string XMLDocument_Vostrel::AttributeIterator::getName() const {
    if (!mCurrent || !mCurrent->name)
        return std::string();
    return reinterpret_cast<char const*>(mCurrent->name);
}

Property XMLDocument_Vostrel::AttributeIterator::getValue() const {
    std::string text;
    // Goes back to the owning element so that XML::getAttribute can join text and entity
    // references. At the end the value is an empty string.
    if (mCurrent && mCurrent->parent)
        XML::getAttribute(mCurrent->parent, getName(), text);
    return Property(text);
}

// Document ------------------------------------------------------------------

XMLDocument_Vostrel::XMLDocument_Vostrel(char const* buffer, unsigned int length) {
    // Parsing finishes inside the constructor, so the outcome is known at once and no callback is
    // involved.
    mRoot = XML::loadDocMemory(buffer, length, mDocument);
}

XMLDocument_Vostrel::XMLDocument_Vostrel(char const* buffer, unsigned int length,
                                         std::string const& rootName) {
    mRoot = XML::loadDocMemory(buffer, length, rootName, mDocument);
}

XMLDocument_Vostrel::XMLDocument_Vostrel(std::string const& path, SharedPtr<Callback> callback)
    : mCallback(callback) {
    // The callback is stored by the initialiser before the read starts, so it is in place whenever
    // the answer arrives.
    _readThroughFileManager(path, nullptr);
}

XMLDocument_Vostrel::XMLDocument_Vostrel(std::string const& path, std::string const& rootName,
                                         SharedPtr<Callback> callback)
    : mCallback(callback) {
    _readThroughFileManager(path, &rootName);
}

XMLDocument_Vostrel::~XMLDocument_Vostrel() {
    // Frees the tree that mRoot points into as well, so mRoot needs no release of its own.
    XML::cleanupDoc(mDocument);
}

void XMLDocument_Vostrel::_readThroughFileManager(std::string const& path, std::string const* rootName) {
    PropertyList userData;
    // The wanted root name travels with the request, since _fileRead receives nothing but the
    // answer. Leaving the key out means any root is accepted.
    if (rootName)
        userData.setValueForKey("root_node", Property(*rootName));
    FileManager::getInstancePtr()->readFile(path,
                                            CreateMemberCallbackPtr(*this, &XMLDocument_Vostrel::_fileRead),
                                            userData, FileManager::PP_TryPlatformTags);
}

void XMLDocument_Vostrel::_fileRead(void* data) {
    FileReadAnswer read(data, "XMLDocument_Vostrel");
    // Without a record there is nothing to report, and the callback is not invoked either.
    if (!read.hasRecord())
        return;
    if (read.isRead()) {
        // Loading overwrites mDocument, so an earlier tree has to be freed first or it would be
        // lost.
        XML::cleanupDoc(mDocument);
        mDocument = nullptr;
        Property const* root = read.userData().getValueForKey("root_node");
        if (root)
            mRoot = XML::loadDocMemory(read.data(), read.length(), root->asString(), mDocument);
        else
            mRoot = XML::loadDocMemory(read.data(), read.length(), mDocument);
    } else {
        // A missing file still answers, so a waiting loader is never left hanging.
        Logger::printf("Vostrel", Logger::Severity(4), "XMLDocument_Vostrel: '%s' not found\n",
                       read.path().c_str());
    }
    // Runs last, when mRoot is settled. The flag is also false for a file that was read but did
    // not parse, and it is a local variable, so the receiver must read it during the call.
    if (mCallback.get()) {
        bool loaded = mRoot != nullptr;
        mCallback->invoke(&loaded);
    }
}

XMLDocument_Vostrel::Iterator XMLDocument_Vostrel::getIteratorTo(std::string const& name) const {
    // The search starts below the root, so asking for the root's own name does not return the
    // root.
    return Iterator(XML::getNode(mRoot, name));
}

} // namespace Vostrel
