// Helpers shared by the readers of skeleton files, animation lists and actor descriptions:
// a bounded XML parse and attribute readers that convert text as the engine's properties do
// (numbers as floats or ints, flags true only for "1", "true" and "True").
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

namespace AnimationFiles {

// The largest skeleton file, animation list or actor description that is read; a larger
// one is refused with a log line.
constexpr unsigned kMaxDocumentBytes = 8u << 20;

// The root element (of that name) of the buffer's document, or null with a log line
// naming `what` when the buffer is too large, does not parse or has another root; the
// caller frees doc with XML::cleanupDoc.
xmlNodePtr loadDocument(char const* buffer, unsigned length, char const* rootName, xmlDocPtr& doc,
                        std::string const& what);
// The size check alone, logged.
bool sizeAllowed(unsigned length, std::string const& what);

bool isElement(xmlNodePtr node, char const* name);
// The first child element of that name, or null.
xmlNodePtr firstChild(xmlNodePtr element, char const* name);

// The attribute's text; false (out unchanged) when absent.
bool text(xmlNodePtr element, char const* name, std::string& out);
std::string textOr(xmlNodePtr element, char const* name, std::string const& fallback);
float number(xmlNodePtr element, char const* name, float fallback);
int integer(xmlNodePtr element, char const* name, int fallback);
bool flag(xmlNodePtr element, char const* name, bool fallback);
Vector2 vector(xmlNodePtr element, char const* name, Vector2 const& fallback);

// Reads a file by its exact name through the file manager, with the path kept in the
// user data (the file manager answers inside the call).
void requestFile(std::string const& path, SharedPtr<Callback> callback, PropertyList userData,
                 FileManager::PlatformPolicy policy = FileManager::PP_ExactName);
// The path a requestFile read was asked for; the name that answered when it is not kept.
std::string requestedPath(FileReadAnswer const& read);
// The bytes of a read that succeeded, or null (logged as unreadable with the path).
char const* readBuffer(FileReadAnswer const& read, char const* what);

// The items of a list separated by '|' (an empty text gives none).
std::vector<std::string> list(std::string const& text);

} // namespace AnimationFiles

} // namespace Vostrel
