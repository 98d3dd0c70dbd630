/*
 * Exercises the scene tree: linking and unlinking nodes, searching by name or group, deleting
 * subtrees, and deriving world positions, angles and scales from the parents. Children form a
 * linked list with the newest first, and that order decides which match a search returns and in
 * what order nodes are deleted. World positions are cached and recomputed once marked stale, so
 * several tests check when a change becomes visible. In the node tests heap nodes are freed by the
 * test itself, singly after unlinking or as a whole subtree.
 */
#include "Vostrel/graphics/DrawableNode.h"
#include "Vostrel/graphics/Node.h"
#include "Vostrel/graphics/PCSNode.h"
#include "Vostrel/graphics/SceneGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

constexpr float kHalfPi = 1.5707964f;

void expectNear(Vector2 const& actual, Vector2 const& expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

// Records the order in which nodes are destroyed; detaches itself like nodes that
// unlink from their parent in their destructor.
class RecordingNode : public Node {
public:
    RecordingNode(std::string const& name, std::vector<std::string>* log) : Node(name, 0), mLog(log) {}
    // After this runs the node's links are gone, so code that deletes a tree has to read the next
    // node before it deletes the current one.
    ~RecordingNode() override {
        if (mParent) {
            mParent->removeChild(this);
        }
        mLog->push_back(getName());
    }
    // Not owned; the vector has to outlive the nodes, since their destructors write to it.
    std::vector<std::string>* mLog;
};

} // namespace

TEST(PCSNodeTest, NamesAreCutTo47CharactersAndSearchedByThatPrefix) {
    std::string longName(60, 'x');
    // The odd letter sits past the cut at 47, so the stored name is all x.
    longName[50] = 'y';
    PCSNode root("root", 1);
    PCSNode* child = new PCSNode(longName, 2);
    root.addChild(child);
    EXPECT_EQ(std::string(child->getName()), std::string(47, 'x'));
    // The searched name is cut in the same way, so the full 60 characters still find the node.
    EXPECT_EQ(PCSNode::getNodeFromTree(&root, longName), child);
    // The cut names are compared whole: 46 characters are not enough to match 47.
    EXPECT_EQ(PCSNode::getNodeFromTree(&root, std::string(46, 'x')), nullptr);
    // With a group given, name and group must both match.
    EXPECT_EQ(PCSNode::getNodeFromTree(&root, longName, 3), nullptr);
    EXPECT_EQ(PCSNode::getNodeFromTree(&root, longName, 2), child);
    // Unlinked first, so that root does not keep a pointer to the deleted node.
    root.removeChild(child);
    delete child;
}

TEST(PCSNodeTest, ChildListIsNewestFirstAndGroupSearchStopsAtAMatch) {
    PCSNode* parent = new PCSNode("parent", 0);
    PCSNode* a = new PCSNode("a", 7);
    PCSNode* b = new PCSNode("b", 7);
    PCSNode* grandchild = new PCSNode("g", 7);
    a->addChild(grandchild);
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_EQ(parent->getFirstChild(), b);
    EXPECT_EQ(b->getNextSibling(), a);
    // Both children are in group 7; b was added last, stands first in the list and is found first.
    EXPECT_EQ(PCSNode::getNodeFromTree(parent, 7), b);

    // A match is neither descended into nor followed to its later siblings.
    std::vector<PCSNode*> found;
    PCSNode::getNodesFromTree(parent, 7, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], b);

    std::vector<Node*> typed;
    // The typed search keeps only nodes of the requested class, and these are plain PCSNodes, so
    // the match on b adds nothing.
    PCSNode::getNodesFromTree<Node>(parent, 7, typed);
    EXPECT_TRUE(typed.empty());

    EXPECT_EQ(PCSNode::getTreeSize(parent), 4);
    // The size counts the node itself and what hangs below it.
    EXPECT_EQ(PCSNode::getTreeSize(grandchild), 1);
    PCSNode::deleteNodeAndChildrenFromTree(parent);
}

TEST(PCSNodeTest, RemoveChildOnlyUnlinksDirectChildren) {
    PCSNode parent("parent", 0);
    PCSNode* child = new PCSNode("child", 0);
    PCSNode* grandchild = new PCSNode("grandchild", 0);
    parent.addChild(child);
    child->addChild(grandchild);

    // A grandchild is refused with a null result and stays where it is.
    EXPECT_EQ(parent.removeChild(grandchild), nullptr);
    EXPECT_EQ(grandchild->getParent(), child);

    // This one searches the whole tree, unlinks the match and hands it back with its own children
    // still attached, so the caller has to free both nodes.
    EXPECT_EQ(PCSNode::removeNodeFromTree(&parent, "child"), child);
    EXPECT_EQ(parent.getFirstChild(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getNextSibling(), nullptr);
    PCSNode::deleteNodeAndChildrenFromTree(child);
}

TEST(PCSNodeTest, AddChildMovesANodeBetweenParentsAndRefusesCycles) {
    PCSNode first("first", 0), second("second", 0);
    PCSNode a("a", 0), b("b", 0);
    first.addChild(&a);
    first.addChild(&b);
    // Adding b elsewhere first takes it out of the old list, which was b, a and becomes a alone.
    second.addChild(&b);
    EXPECT_EQ(first.getFirstChild(), &a);
    EXPECT_EQ(a.getNextSibling(), nullptr);
    EXPECT_EQ(second.getFirstChild(), &b);
    EXPECT_EQ(b.getNextSibling(), nullptr);

    // Hanging a parent below its own child would close a loop that tree walks never leave, so the
    // call changes nothing; the same goes for adding a node to itself.
    b.addChild(&second); // second is b's parent
    b.addChild(&b);
    EXPECT_EQ(b.getFirstChild(), nullptr);
    EXPECT_EQ(second.getParent(), nullptr);

    // The four nodes live on the stack and are destroyed in reverse order, children before
    // parents, so the links are undone by hand first.
    second.removeChild(&b);
    first.removeChild(&a);
}

TEST(PCSNodeTest, DeletionRunsChildrenFirstAndLeavesTheRestOfTheTree) {
    std::vector<std::string> log;
    Node keep("keep", 0);
    RecordingNode* top = new RecordingNode("top", &log);
    RecordingNode* other = new RecordingNode("other", &log);
    RecordingNode* c1 = new RecordingNode("c1", &log);
    RecordingNode* c2 = new RecordingNode("c2", &log);
    RecordingNode* g = new RecordingNode("g", &log);
    keep.addChild(other);
    // Added last, top stands before other in the list. A deletion that followed the sibling link
    // of its starting node would take other along.
    keep.addChild(top);
    top->addChild(c2);
    top->addChild(c1); // list c1, c2
    c1->addChild(g);

    PCSNode::deleteNodeAndChildrenFromTree(top);
    // A node goes after its children and after its later siblings: g below c1, then c2, then c1,
    // and top at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"g", "c2", "c1", "top"}));
    EXPECT_EQ(keep.getFirstChild(), other);
    EXPECT_EQ(other->getNextSibling(), nullptr);
    PCSNode::deleteNodeAndChildrenFromTree(other);
}

TEST(PCSNodeTest, LongSiblingChainsAndDeepTreesNeedNoRecursion) {
    Node* parent = new Node("parent", 0);
    for (int i = 0; i < 100000; ++i) {
        // One recursive call per sibling or per level would use up the stack on a tree of this
        // size.
        parent->addChild(new Node("leaf", i));
    }
    Node* deep = new Node("deep", 0);
    Node* tip = deep;
    for (int i = 0; i < 20000; ++i) {
        Node* n = new Node("link", 0);
        tip->addChild(n);
        tip = n;
    }
    parent->addChild(deep);
    // The parent, 100000 leaves, deep and 20000 links below it.
    EXPECT_EQ(PCSNode::getTreeSize(parent), 120002);
    // Leaf 0 was added first and so stands last: the search has to pass the deep chain and the
    // other leaves to reach it.
    PCSNode* first = PCSNode::getNodeFromTree(parent, "leaf", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getNextSibling(), nullptr);
    // Marking positions stale has to get through the same tree as counting, searching and deleting
    // do.
    parent->setWorldPosDirty(true);
    PCSNode::deleteNodeAndChildrenFromTree(parent);
}

TEST(NodeTest, ChildFollowsItsRotatedAndMovedParent) {
    Node parent("parent", 0);
    Node* child = new Node("child", 0);
    parent.addChild(child);
    parent.setLocalAngleZ(kHalfPi);
    child->setLocalPosition2D(Vector2(1, 0));
    // The parent's quarter turn takes (1, 0) to (0, 1).
    expectNear(child->getWorldPosition2D(), Vector2(0, 1));

    parent.setLocalPosition2D(Vector2(5, 5));
    // The child's position was already cached by the read above, so moving the parent has to mark
    // the child stale.
    expectNear(child->getWorldPosition2D(), Vector2(5, 6));
    EXPECT_NEAR(child->getWorldAngleZ(), kHalfPi, 1e-6f);

    // Scale travels down and moves the child's world position.
    parent.setLocalScale2D(Vector2(2, 2));
    // The local (1, 0) is scaled to (2, 0), turned to (0, 2) and then moved by (5, 5).
    expectNear(child->getWorldPosition2D(), Vector2(5, 7));
    expectNear(child->getWorldScale2D(), Vector2(2, 2));
    // A vector is scaled and turned but not moved.
    expectNear(child->transformVector(Vector2(1, 0)), Vector2(0, 2));
    // The way back: (5, 9) less (5, 7) is (0, 2), turned back to (2, 0) and halved to (1, 0).
    expectNear(child->inverseTransformPoint(Vector2(5, 9)), Vector2(1, 0));
    parent.removeChild(child);
    delete child;
}

TEST(NodeTest, PivotAndSkewLeaveCachedChildPositionsUntilTheNextMark) {
    Node parent("parent", 0);
    Node* child = new Node("child", 0);
    parent.addChild(child);
    child->setLocalPosition2D(Vector2(2, 0));
    parent.setLocalAngleZ(kHalfPi);
    // This read also fills the cache that the next check finds unchanged.
    expectNear(child->getWorldPosition2D(), Vector2(0, 2));

    // Rotating about a pivot at (1, 0) puts the child at (1, 1), but only once a
    // change marks its position stale.
    parent.setLocalPivot(Vector3(1, 0, 0));
    parent.setLocalSkew(0.3f);
    expectNear(child->getWorldPosition2D(), Vector2(0, 2));
    parent.setLocalSkew(0.0f);
    child->setWorldPosDirty(true);
    // With the skew back at 0 only the pivot counts: (2, 0) less (1, 0) is (1, 0), turned to (0,
    // 1), plus (1, 0) again.
    expectNear(child->getWorldPosition2D(), Vector2(1, 1));

    // The world transformation is not a position cache: it follows the skew at once.
    parent.setLocalSkew(kHalfPi / 2);
    Vector2 skewed = child->transformVector(Vector2(0, 1));
    // The product applies the skew first and the rotation second; swapping them gives another
    // vector.
    Matrix3 expected = Matrix3::rotationZ(kHalfPi) * Matrix3::skewGradient(kHalfPi / 2);
    Vector3 e = expected * Vector3(0, 1, 0);
    expectNear(skewed, Vector2(e.x, e.y));
    parent.removeChild(child);
    delete child;
}

TEST(NodeTest, MovingANodeInTheTreeRefreshesItsWorldValues) {
    Node left("left", 0), right("right", 0);
    left.setLocalPosition2D(Vector2(10, 0));
    right.setLocalPosition2D(Vector2(0, 10));
    right.setLocalAngleZ(kHalfPi);
    Node* child = new Node("child", 0);
    Node* grandchild = new Node("grandchild", 0);
    child->addChild(grandchild);
    child->setLocalPosition2D(Vector2(1, 0));
    grandchild->setLocalPosition2D(Vector2(1, 0));

    left.addChild(child);
    // 10 from left, 1 from the child and 1 of its own.
    expectNear(grandchild->getWorldPosition2D(), Vector2(12, 0));
    right.addChild(child);
    expectNear(child->getWorldPosition2D(), Vector2(0, 11));
    // The move has to refresh the whole subtree, not just the moved node: right stands at y 10 and
    // turns both local x offsets into y.
    expectNear(grandchild->getWorldPosition2D(), Vector2(0, 12));
    EXPECT_NEAR(grandchild->getWorldAngleZ(), kHalfPi, 1e-6f);
    right.removeChild(child);
    // Without a parent the child's local values are its world values, so 1 + 1 is left.
    expectNear(grandchild->getWorldPosition2D(), Vector2(2, 0));
    PCSNode::deleteNodeAndChildrenFromTree(child);
}

TEST(NodeTest, CopiesKeepTransformButNotTheName) {
    Node a("a", 3);
    a.setLocalPosition2D(Vector2(4, 5));
    a.setLocalScale2D(Vector2(2, 3));
    Node copy(a);
    EXPECT_STREQ(copy.getName(), "");
    EXPECT_EQ(copy.getGroupID(), 3);
    expectNear(copy.getWorldPosition2D(), Vector2(4, 5));
    expectNear(copy.getWorldScale2D(), Vector2(2, 3));

    Node b("b", 1);
    b = a;
    // Assignment takes over the group and the transform but leaves the target its own name, where
    // a copy starts with an empty one.
    EXPECT_STREQ(b.getName(), "b");
    EXPECT_EQ(b.getGroupID(), 3);
    // (1, 1) scaled by (2, 3) and moved by (4, 5).
    expectNear(b.transformPoint(Vector2(1, 1)), Vector2(6, 8));
}

namespace {
class Box : public DrawableNode {
public:
    Box() : DrawableNode("box", 4) {}
    void draw(SpriteBatch*) override { ++mDraws; }
    int mDraws = 0;
};
} // namespace

TEST(SceneGraphTest, RootAndSearchesOverTheWholeTree) {
    SceneGraph graph;
    EXPECT_STREQ(graph.getName(), "Scene_Graph");
    // The graph's own name is cut at 27 characters, shorter than the 47 of a node.
    graph.setName(std::string(40, 'n'));
    EXPECT_EQ(std::string(graph.getName()), std::string(27, 'n'));
    ASSERT_NE(graph.getRoot(), nullptr);
    EXPECT_STREQ(graph.getRoot()->getName(), "Root");
    EXPECT_EQ(graph.getRoot()->getGroupID(), -1);

    Box* box = new Box();
    // The holder shares group 4 with the box below it. A name search goes down to the box, while a
    // group search stops at the holder.
    Node* holder = new Node("holder", 4);
    holder->addChild(box);
    graph.getRoot()->addChild(holder);
    EXPECT_EQ(graph.getNodeByName("box"), box);
    EXPECT_EQ(graph.getNodeByNameAndGroupID("box", 4), box);
    EXPECT_EQ(graph.getFirstNodeWithGroupID(4), holder);
    std::vector<Node*> nodes;
    graph.getNodesWithGroupID(4, nodes);
    EXPECT_EQ(nodes, std::vector<Node*>{holder});
    EXPECT_EQ(box->getLayer(), 0);
    EXPECT_TRUE(box->isVisible());
    Box copy(*box);
    EXPECT_EQ(copy.getLayer(), 0);
}
