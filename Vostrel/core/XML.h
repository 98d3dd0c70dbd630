#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/Vector2.h"

#include <libxml/tree.h>

#include <string>

namespace Vostrel {

// Free functions over libxml2 documents and elements. Documents are parsed from
// memory; the parser never touches the network, substitutes no entities and
// loads no DTD or other external resource.
namespace XML {

// Attribute readers: a missing attribute (or a null element) gives the default.
bool attrExists(xmlNodePtr element, std::string const& name);
int parseInt(xmlNodePtr element, std::string const& name);
float parseFloat(xmlNodePtr element, std::string const& name);
// True exactly for "true", "True", "TRUE", "yes", "Yes", "YES".
bool parseBool(xmlNodePtr element, std::string const& name);
std::string parseString(xmlNodePtr element, std::string const& name);
Vector2 parseVector2(xmlNodePtr element, std::string const& name);
Vector2 parseVector2(xmlNodePtr element, std::string const& nameX, std::string const& nameY);
Rect parseRect(xmlNodePtr element, std::string const& name);
Color parseColor8bit(xmlNodePtr element, std::string const& name);
Color parseColor8bitRGBA(xmlNodePtr element, std::string const& name);
ScreenCoord parseScreenCoord(xmlNodePtr element, std::string const& name);
// "16:9" gives 1.7777778; text without ':' is read as a float.
float parseAspectRatio(xmlNodePtr element, std::string const& name);
// Every child <Property name="..." value="..."/> as a string property; a later
// entry of the same name replaces an earlier one.
void parsePropertyList(xmlNodePtr element, PropertyList& list);

// The text of an attribute; false when absent. Entity references are kept as
// written ("&name;"), never expanded.
bool getAttribute(xmlNodePtr element, std::string const& name, std::string& out);

// Loaders: the root element, or null (document freed, doc set to null) when the
// text does not parse, has no root, or the root is not the required one.
xmlNodePtr loadDocMemory(char const* buffer, unsigned int length, std::string const& rootName,
                         xmlDocPtr& doc);
xmlNodePtr loadDocMemory(char const* buffer, unsigned int length, xmlDocPtr& doc);
// Reads the file at path directly (not through the file manager).
xmlNodePtr loadDoc(std::string const& path, std::string const& rootName, xmlDocPtr& doc);
xmlNodePtr loadDoc(std::string const& path, xmlDocPtr& doc);
void cleanupDoc(xmlDocPtr doc);
// First element of that name below element, depth first (children before later
// siblings); element itself is not examined.
xmlNodePtr getNode(xmlNodePtr element, std::string const& name);

// Writers.
xmlNodePtr newDoc(std::string const& rootName, xmlDocPtr& doc);
void newString(xmlNodePtr element, std::string const& name, std::string const& text);
// "%f %f", for example "1.500000 -2.000000".
void newVector2(xmlNodePtr element, std::string const& name, Vector2 const& value);
// A child element holding one <Property name value/> per entry, in key order.
xmlNodePtr newPropertyList(xmlNodePtr parent, PropertyList const& list, std::string const& elementName);
// Writes the document with indentation, atomically: a temporary file beside path renamed
// over it. False (logged) when it could not be written; the old file then stays as it was.
bool saveDoc(std::string const& path, xmlDocPtr doc);

} // namespace XML
} // namespace Vostrel
