/*
 * Links nodes into trees through raw pointers and walks those trees with explicit stacks or
 * queues, so depth costs heap rather than call stack. addChild and removeChild keep the parent
 * link and the child list in agreement and then call the virtual _onParentChanged; removal by name
 * and subtree deletion build on removeChild. The searches also look at the start node's later
 * siblings, while getTreeSize and printTree stay within its subtree. A node has to be unlinked
 * before it is destroyed, since its neighbours keep raw pointers to it.
 */
#include "Vostrel/graphics/PCSNode.h"

#include "Vostrel/core/Logger.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace Vostrel {

PCSNode::PCSNode(std::string const& name, int groupID) : mGroupID(groupID) {
    std::memset(mName, 0, sizeof(mName));
    setName(name);
}

// Only the copy's own links are set: the parent's list does not gain it, and the children still
// name the original's address as their parent.
PCSNode::PCSNode(PCSNode const& other)
    : mParent(other.mParent), mFirstChild(other.mFirstChild), mNextSibling(other.mNextSibling),
      mGroupID(other.mGroupID) {
    std::memset(mName, 0, sizeof(mName));
}

PCSNode& PCSNode::operator=(PCSNode const& other) {
    mParent = other.mParent;
    mFirstChild = other.mFirstChild;
    mNextSibling = other.mNextSibling;
    mGroupID = other.mGroupID;
    return *this;
}

PCSNode::~PCSNode() {}

void PCSNode::setName(std::string const& name) {
    // The cut is made by bytes. mName holds 48, so the terminator lands at index 47 at most.
    size_t n = std::min(name.size(), static_cast<size_t>(kMaxNameLength));
    std::memcpy(mName, name.data(), n);
    mName[n] = '\0';
}

void PCSNode::addChild(PCSNode* child) {
    if (!child) {
        Logger::printf("Vostrel", 3, "addChild: no child given to [%s]\n", mName);
        return;
    }
    // Only a node with children can be an ancestor of this one.
    for (PCSNode* n = this; n && (n == this || child->mFirstChild); n = n->mParent) {
        // Checked before any unlinking, so a refused call leaves the links as they were. A
        // childless node is compared with this node only; otherwise the test climbs to the root.
        if (n == child) {
            Logger::printf("Vostrel", 3, "addChild: [%s] cannot become a child of [%s] (cycle)\n",
                           child->mName, mName);
            return;
        }
    }
    if (child->mParent) {
        // This also runs when the child is already in this list, which moves it to the head. A
        // child unlinked here gets _onParentChanged twice, the first time without a parent.
        child->mParent->removeChild(child);
    }
    child->mParent = this;
    child->mNextSibling = mFirstChild;
    mFirstChild = child;
    child->_onParentChanged();
}

PCSNode* PCSNode::removeChild(PCSNode* child) {
    if (!child || child->mParent != this) {
        return nullptr;
    }
    if (mFirstChild == child) {
        mFirstChild = child->mNextSibling;
    } else {
        PCSNode* prev = mFirstChild;
        // Links run forward only, so the predecessor has to be found by a scan from the head.
        while (prev && prev->mNextSibling != child) {
            prev = prev->mNextSibling;
        }
        if (!prev) {
            // Claims this parent but is not in its list (a copied node): nothing to unlink.
            return nullptr;
        }
        prev->mNextSibling = child->mNextSibling;
    }
    child->mParent = nullptr;
    child->mNextSibling = nullptr;
    // Called last, so that an override sees the links already cleared.
    child->_onParentChanged();
    return child;
}

void PCSNode::printName() const {
    Logger::printf("Vostrel", 2, "Node: [%s]", mName);
}

bool PCSNode::_nameMatches(PCSNode const* node, std::string const& name) {
    // Taking the longer length makes the terminator count: "arm" against "arms" compares 4
    // characters and fails. The cap lets a search name beyond 47 characters match the shortened
    // one that setName stored.
    size_t n = std::max(std::strlen(node->mName), name.size());
    n = std::min(n, static_cast<size_t>(kMaxNameLength));
    return std::strncmp(node->mName, name.c_str(), n) == 0;
}

void PCSNode::_stepDepthFirstIteration(std::vector<PCSNode*>& stack, PCSNode*& out) {
    // The caller must pass a stack that is not empty.
    out = stack.back();
    stack.pop_back();
    // Pushed before the child, so that the child comes off first.
    if (out->mNextSibling) {
        stack.push_back(out->mNextSibling);
    }
    if (out->mFirstChild) {
        stack.push_back(out->mFirstChild);
    }
}

namespace {
template <class Pred> PCSNode* findFirst(PCSNode* start, Pred pred) {
    if (!start) {
        return nullptr;
    }
    std::vector<PCSNode*> stack;
    stack.push_back(start);
    PCSNode* node = nullptr;
    while (!stack.empty()) {
        PCSNode::_stepDepthFirstIteration(stack, node);
        if (pred(node)) {
            return node;
        }
    }
    return nullptr;
}
} // namespace

PCSNode* PCSNode::getNodeFromTree(PCSNode* start, std::string const& name) {
    return findFirst(start, [&](PCSNode* n) { return _nameMatches(n, name); });
}

PCSNode* PCSNode::getNodeFromTree(PCSNode* start, std::string const& name, int groupID) {
    return findFirst(start, [&](PCSNode* n) { return n->mGroupID == groupID && _nameMatches(n, name); });
}

PCSNode* PCSNode::getNodeFromTree(PCSNode* start, int groupID) {
    return findFirst(start, [&](PCSNode* n) { return n->mGroupID == groupID; });
}

void PCSNode::getNodesFromTree(PCSNode* start, int groupID, std::vector<PCSNode*>& out) {
    // The explicit argument selects the template; a plain call would resolve to this same function
    // and recurse.
    getNodesFromTree<PCSNode>(start, groupID, out);
}

PCSNode* PCSNode::removeNodeFromTree(PCSNode* start, std::string const& name) {
    PCSNode* node = getNodeFromTree(start, name);
    if (node && node->mParent) {
        node->mParent->removeChild(node);
    }
    // Returned even when it had no parent to leave, so null means only that nothing matched.
    return node;
}

PCSNode* PCSNode::removeNodeFromTree(PCSNode* start, std::string const& name, int groupID) {
    PCSNode* node = getNodeFromTree(start, name, groupID);
    if (node && node->mParent) {
        node->mParent->removeChild(node);
    }
    return node;
}

void PCSNode::deleteNodeAndChildrenFromTree(PCSNode* node) {
    if (!node) {
        return;
    }
    // Unlinking comes first, while the whole subtree is still alive for _onParentChanged to walk.
    if (node->mParent && !node->mParent->removeChild(node)) {
        // Claims a parent that does not list it: forget the claim.
        node->mParent = nullptr;
    }
    // Gather the descendants node first, later siblings before children; deleting
    // them in reverse deletes every child before its parent and every later sibling
    // before the earlier ones, so a destructor that unlinks itself from its parent
    // only ever walks nodes that are still alive.
    std::vector<PCSNode*> order;
    std::vector<PCSNode*> stack;
    if (node->mFirstChild) {
        stack.push_back(node->mFirstChild);
    }
    // For a node with children A then B, and A1 under A, order becomes A, B, A1, and the deletes
    // run A1, B, A, node.
    while (!stack.empty()) {
        PCSNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        if (n->mFirstChild) {
            stack.push_back(n->mFirstChild);
        }
        if (n->mNextSibling) {
            stack.push_back(n->mNextSibling);
        }
    }
    node->mFirstChild = nullptr;
    node->mNextSibling = nullptr;
    // A derived destructor may unlink itself through mParent, as ParticleEmitter's does; the
    // cleared link makes it skip that.
    for (PCSNode* n : order) {
        n->mParent = nullptr;
        n->mFirstChild = nullptr;
        n->mNextSibling = nullptr;
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        delete *it;
    }
    // The node and its descendants must all have come from new.
    delete node;
}

int PCSNode::getTreeSize(PCSNode* start) {
    if (!start) {
        return 0;
    }
    int count = 1;
    std::deque<PCSNode*> queue;
    // The siblings of start are not queued: a start with two children, one of which has a child,
    // counts 4.
    for (PCSNode* c = start->mFirstChild; c; c = c->mNextSibling) {
        queue.push_back(c);
    }
    while (!queue.empty()) {
        PCSNode* n = queue.front();
        queue.pop_front();
        ++count;
        for (PCSNode* c = n->mFirstChild; c; c = c->mNextSibling) {
            queue.push_back(c);
        }
    }
    return count;
}

void PCSNode::printTree(PCSNode* start) {
    if (!start) {
        return;
    }
    std::deque<PCSNode*> queue;
    queue.push_back(start);
    while (!queue.empty()) {
        PCSNode* n = queue.front();
        queue.pop_front();
        std::string line = std::string("Node: [") + n->mName + "] Children: ";
        for (PCSNode* c = n->mFirstChild; c; c = c->mNextSibling) {
            line += std::string("Node: [") + c->mName + "], ";
            queue.push_back(c);
        }
        // Leaves get a line too, with nothing after "Children: ".
        Logger::printf("Vostrel", 2, "%s\n", line.c_str());
    }
}

} // namespace Vostrel
