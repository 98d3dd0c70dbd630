// Feeds arbitrary bytes to the XML loader and walks whatever tree comes out
// through every reader and iterator, as the content loaders do.
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/core/XMLDocument_Vostrel.h"

#include <cstddef>
#include <cstdint>

using namespace Vostrel;

namespace {

// Siblings are taken by the loop and children by recursion, so depth counts nesting levels: the
// root is 0 and nothing at level 64 or below is visited, which bounds the stack on deeply nested
// input.
void visit(XMLDocument_Vostrel::Iterator it, int depth) {
    for (; it.isValid() && depth < 64; ++it) {
        xmlNodePtr e = it.getElement();
        Property p;
        it.getAttribute("name", p);
        it.getNodeValue(p);
        // Each attribute goes through every parser whatever its type, so text written as a name
        // also reaches the number, rectangle and colour readers. The results are dropped.
        for (XMLDocument_Vostrel::AttributeIterator a = it.getAttributeIterator(); a.isValid(); ++a) {
            std::string name = a.getName();
            a.getValue();
            XML::parseInt(e, name);
            XML::parseFloat(e, name);
            XML::parseBool(e, name);
            XML::parseVector2(e, name);
            XML::parseRect(e, name);
            XML::parseColor8bit(e, name);
            XML::parseColor8bitRGBA(e, name);
            XML::parseScreenCoord(e, name);
            XML::parseAspectRatio(e, name);
        }
        PropertyList list;
        XML::parsePropertyList(e, list);
        XML::getNode(e, "Property");
        for (XMLDocument_Vostrel::NamedIterator n = it.getChildNamedIterator("Property"); n.isValid(); ++n)
            n.getNamedIteratorToDescendant("x");
        visit(it.getChildIterator(), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // The length is passed along because the input bytes carry no terminating NUL.
    XMLDocument_Vostrel doc(reinterpret_cast<char const*>(data), static_cast<unsigned int>(size));
    if (doc.isLoaded())
        visit(doc.getRootIterator(), 0);
    // The same bytes once more with "Level" as third argument; this document is built and
    // destroyed but not walked.
    XMLDocument_Vostrel rooted(reinterpret_cast<char const*>(data), static_cast<unsigned int>(size), "Level");
    return 0;
}
