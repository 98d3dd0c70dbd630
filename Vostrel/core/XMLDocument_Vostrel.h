#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Property.h"
#include "Vostrel/core/SharedPtr.h"

#include <libxml/tree.h>

#include <string>

namespace Vostrel {

// A parsed XML document that owns its libxml2 tree, with element iterators that
// hand values out as Property objects. Iterators point into the document and
// are valid only while it lives. Only element nodes are visited: text,
// comments and processing instructions are skipped.
class XMLDocument_Vostrel {
public:
    class NamedIterator;
    class AttributeIterator;

    class Iterator {
    public:
        explicit Iterator(xmlNodePtr element = nullptr);

        // At its end when there is no current element.
        bool isValid() const { return mCurrent != nullptr; }
        bool isEnd() const { return mCurrent == nullptr; }
        xmlNodePtr getElement() const { return mCurrent; }
        xmlNodePtr getStartElement() const { return mStart; }

        // Next sibling element.
        Iterator& operator++();
        std::string getNodeName() const;
        Iterator getChildIterator() const;
        NamedIterator getChildNamedIterator(std::string const& name) const;
        AttributeIterator getAttributeIterator() const;
        // The attribute's text as a PT_String; false (out unchanged) when absent.
        bool getAttribute(std::string const& name, Property& out) const;
        // The text that opens the element (<a>text</a>); false when none.
        bool getNodeValue(Property& out) const;

    protected:
        xmlNodePtr mCurrent;
        xmlNodePtr mStart;
    };

    // Walks sibling elements of one name. The element it is built on counts as
    // the first, whatever its name.
    class NamedIterator : public Iterator {
    public:
        NamedIterator(xmlNodePtr element = nullptr, std::string const& name = std::string());

        NamedIterator& operator++();
        NamedIterator getNamedIteratorToDescendant(std::string const& name) const;
        std::string const& getIteratedName() const { return mName; }

    private:
        std::string mName;
    };

    // Walks an element's attributes in document order.
    class AttributeIterator {
    public:
        explicit AttributeIterator(xmlNodePtr element = nullptr);

        bool isValid() const { return mCurrent != nullptr; }
        bool isEnd() const { return mCurrent == nullptr; }
        AttributeIterator& operator++();
        std::string getName() const;
        Property getValue() const;

    private:
        xmlAttrPtr mCurrent;
    };

    // Parses the buffer at once (any root, or the required one).
    XMLDocument_Vostrel(char const* buffer, unsigned int length);
    XMLDocument_Vostrel(char const* buffer, unsigned int length, std::string const& rootName);
    // Reads the file through the file manager and parses it inside the call,
    // then invokes callback (when set) with the address of a bool: true when the
    // document has a root element (of the required name, where one is given).
    XMLDocument_Vostrel(std::string const& path, SharedPtr<Callback> callback);
    XMLDocument_Vostrel(std::string const& path, std::string const& rootName, SharedPtr<Callback> callback);
    ~XMLDocument_Vostrel();

    bool isLoaded() const { return mRoot != nullptr; }
    xmlNodePtr getRootNode() const { return mRoot; }
    xmlDocPtr getDocument() const { return mDocument; }
    Iterator getRootIterator() const { return Iterator(mRoot); }
    // Iterator on the first element of that name below the root (depth first).
    Iterator getIteratorTo(std::string const& name) const;

    void _fileRead(void* data);

private:
    XMLDocument_Vostrel(XMLDocument_Vostrel const&) = delete;
    XMLDocument_Vostrel& operator=(XMLDocument_Vostrel const&) = delete;
    void _readThroughFileManager(std::string const& path, std::string const* rootName);

    xmlDocPtr mDocument = nullptr;
    xmlNodePtr mRoot = nullptr;
    SharedPtr<Callback> mCallback;
};

} // namespace Vostrel
