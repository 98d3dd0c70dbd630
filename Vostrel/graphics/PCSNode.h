// A bare tree node: parent, first child and next sibling links, a group id and a
// short name, with searches and subtree deletion over a tree.
#pragma once

#include <string>
#include <vector>

namespace Vostrel {

// Children form a singly linked list through the next-sibling links; addChild puts
// the new child at the head, so a child list is newest first. No node owns another:
// destroying a node neither unlinks it nor deletes its children; only
// deleteNodeAndChildrenFromTree deletes a subtree.
class PCSNode {
public:
    static constexpr int kMaxNameLength = 47;

    explicit PCSNode(std::string const& name = std::string(), int groupID = -1);
    // Copies the links and the group id; the copy starts with an empty name.
    PCSNode(PCSNode const& other);
    // Copies the links and the group id and keeps this node's name.
    PCSNode& operator=(PCSNode const& other);
    virtual ~PCSNode();

    // Keeps at most 47 characters.
    void setName(std::string const& name);
    char const* getName() const { return mName; }
    int getGroupID() const { return mGroupID; }
    void setGroupID(int groupID) { mGroupID = groupID; }
    PCSNode* getParent() const { return mParent; }
    PCSNode* getFirstChild() const { return mFirstChild; }
    PCSNode* getNextSibling() const { return mNextSibling; }

    // Makes child the first child of this node (its next sibling is the former first
    // child); the moved child hears of it through _onParentChanged. A child still listed under another parent
    // is unlinked from it first, so neither list is corrupted; a null child, this node or one of its
    // ancestors (which would make a cycle) is refused with a log line.
    void addChild(PCSNode* child);
    // Unlinks a direct child and returns it with cleared parent and sibling links
    // (and calls its _onParentChanged); null (and no change) when child is not a
    // child of this node.
    PCSNode* removeChild(PCSNode* child);
    void printName() const;

    // Searches. They walk depth first from start: a node, then its children, then
    // its later siblings; started at a root that is the whole tree.
    static PCSNode* getNodeFromTree(PCSNode* start, std::string const& name);
    static PCSNode* getNodeFromTree(PCSNode* start, std::string const& name, int groupID);
    static PCSNode* getNodeFromTree(PCSNode* start, int groupID);
    // Appends the matching nodes; a match's descendants and later siblings are not
    // searched.
    static void getNodesFromTree(PCSNode* start, int groupID, std::vector<PCSNode*>& out);
    // The same walk for a derived node type; matches of another type are skipped.
    template <class T> static void getNodesFromTree(PCSNode* start, int groupID, std::vector<T*>& out) {
        std::vector<PCSNode*> stack;
        if (start) {
            stack.push_back(start);
        }
        PCSNode* node = nullptr;
        while (!stack.empty()) {
            node = stack.back();
            stack.pop_back();
            if (node->mGroupID == groupID) {
                if (T* typed = dynamic_cast<T*>(node)) {
                    out.push_back(typed);
                }
                continue;
            }
            if (node->mNextSibling) {
                stack.push_back(node->mNextSibling);
            }
            if (node->mFirstChild) {
                stack.push_back(node->mFirstChild);
            }
        }
    }
    // Finds as getNodeFromTree and unlinks the node from its parent (not deleted).
    static PCSNode* removeNodeFromTree(PCSNode* start, std::string const& name);
    static PCSNode* removeNodeFromTree(PCSNode* start, std::string const& name, int groupID);
    // Unlinks node from its parent and deletes all its descendants and then node.
    // Children are deleted before their parents and later siblings before earlier
    // ones, without recursion (a list of thousands of siblings is fine). Every link
    // of the doomed nodes is cleared before the first delete, so a destructor that
    // detaches itself or walks its children touches no freed node.
    static void deleteNodeAndChildrenFromTree(PCSNode* node);
    // Nodes in start's subtree, start included.
    static int getTreeSize(PCSNode* start);
    // One step of the search walk: pops the top into out, then pushes its next
    // sibling and its first child.
    static void _stepDepthFirstIteration(std::vector<PCSNode*>& stack, PCSNode*& out);
    // Logs the subtree breadth first, one line per node with its children.
    static void printTree(PCSNode* start);

    PCSNode* mParent = nullptr;
    PCSNode* mFirstChild = nullptr;
    PCSNode* mNextSibling = nullptr;
    int mGroupID = -1;
    char mName[kMaxNameLength + 1];

protected:
    // Called on a node after addChild or removeChild moved it.
    virtual void _onParentChanged() {}

private:
    static bool _nameMatches(PCSNode const* node, std::string const& name);
};

} // namespace Vostrel
