/*
 * Creates a root node, deletes the whole tree with it, and passes searches by name or group on to
 * the tree functions of PCSNode. Searches for a single node give null when nothing matches. Node
 * pointers handed out belong to the tree and dangle once the graph is destroyed.
 */
#include "Vostrel/graphics/SceneGraph.h"

#include <algorithm>
#include <cstring>

namespace Vostrel {

SceneGraph::SceneGraph() : SceneGraph("Scene_Graph") {}

SceneGraph::SceneGraph(std::string const& name) : mRoot(new Node("Root", -1)) {
    std::memset(mName, 0, sizeof(mName));
    setName(name);
}

SceneGraph::~SceneGraph() {
    PCSNode::deleteNodeAndChildrenFromTree(mRoot);
}

// Cuts by bytes: a name of 30 keeps the first 27, and the terminator goes into mName[27], the last
// element.
void SceneGraph::setName(std::string const& name) {
    size_t n = std::min(name.size(), static_cast<size_t>(kMaxNameLength));
    std::memcpy(mName, name.data(), n);
    mName[n] = '\0';
}

// The tree under the root holds nodes; a plain PCSNode found there is not one.
Node* SceneGraph::getNodeByName(std::string const& name) const {
    return dynamic_cast<Node*>(PCSNode::getNodeFromTree(mRoot, name));
}

Node* SceneGraph::getNodeByNameAndGroupID(std::string const& name, int groupID) const {
    return dynamic_cast<Node*>(PCSNode::getNodeFromTree(mRoot, name, groupID));
}

Node* SceneGraph::getFirstNodeWithGroupID(int groupID) const {
    return dynamic_cast<Node*>(PCSNode::getNodeFromTree(mRoot, groupID));
}

void SceneGraph::getNodesWithGroupID(int groupID, std::vector<Node*>& out) const {
    PCSNode::getNodesFromTree<Node>(mRoot, groupID, out);
}

} // namespace Vostrel
