/*
 * Constructs drawable nodes through Node; the default one is "defaultNode" in group -1.
 */
#include "Vostrel/graphics/DrawableNode.h"

namespace Vostrel {

DrawableNode::DrawableNode() : Node("defaultNode", -1) {}

DrawableNode::DrawableNode(std::string const& name, int groupID) : Node(name, groupID) {}

DrawableNode::~DrawableNode() {}

} // namespace Vostrel
