// Owns a tree of nodes under a root node named "Root" and answers searches over it.
#pragma once

#include "Vostrel/graphics/Node.h"

#include <string>
#include <vector>

namespace Vostrel {

class SceneGraph {
public:
    static constexpr int kMaxNameLength = 27;

    SceneGraph();
    explicit SceneGraph(std::string const& name);
    // Deletes the root and everything under it.
    ~SceneGraph();

    Node* getRoot() const { return mRoot; }
    Node* getNodeByName(std::string const& name) const;
    Node* getNodeByNameAndGroupID(std::string const& name, int groupID) const;
    Node* getFirstNodeWithGroupID(int groupID) const;
    void getNodesWithGroupID(int groupID, std::vector<Node*>& out) const;

    // Keeps at most 27 characters.
    void setName(std::string const& name);
    char const* getName() const { return mName; }

private:
    SceneGraph(SceneGraph const&) = delete;
    SceneGraph& operator=(SceneGraph const&) = delete;

    Node* mRoot;
    char mName[kMaxNameLength + 1];
};

} // namespace Vostrel
