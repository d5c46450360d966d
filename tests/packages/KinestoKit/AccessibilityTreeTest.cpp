#include "KinestoKit/snapshot/AccessibilityTree.h"

#include <gtest/gtest.h>

using namespace kinesto;

namespace {

// A stand-in backend pointer: element handles are only compared here, never read.
const ax::Accessibility* const kBackend = reinterpret_cast<const ax::Accessibility*>(0x1000);

struct NodeDef {
    int provisional;
    std::optional<int> parent;
    std::string role;
    std::optional<std::string> title;
    std::optional<std::uint64_t> element;
    std::optional<std::string> identifier = std::nullopt;
    bool synthetic = false;
    int depth = 0;
};

std::vector<AccessibilityTreeNode> capture(const std::vector<NodeDef>& defs) {
    std::vector<AccessibilityTreeNode> out;
    for (auto& s : defs) {
        std::optional<Element> element;
        if (s.element) {
            element = Element(kBackend, *s.element);
        }
        AccessibilityTreeNode n;
        n.record = std::make_shared<ElementRecord>(
            s.provisional, s.identifier, element, std::nullopt, s.role, std::vector<std::string>{},
            std::vector<std::string>{}, s.synthetic, std::nullopt);
        n.parentID = s.parent;
        n.depth = s.depth;
        n.state.role = s.role;
        n.state.title = s.title;
        n.state.identifier = s.identifier;
        n.state.synthetic = s.synthetic;
        n.text = s.role + (s.title ? " " + *s.title : "");
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<int> ids(const AccessibilityTree& t) {
    return t.order;
}

} // namespace

TEST(AccessibilityTree, WithoutPreviousEveryNodeIsNewInCaptureOrder) {
    auto tree = AccessibilityTree(capture({{100, {}, "AXWindow", "W", 1},
                                           {101, 100, "AXButton", "A", 2, {}, false, 1},
                                           {102, 100, "AXButton", "B", 3, {}, false, 1}}),
                                  nullptr, -5, false);
    EXPECT_EQ(ids(tree), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(tree.nextID, 3);
    EXPECT_EQ(tree.roots, std::vector<int>{0});
    EXPECT_EQ(tree.nodes.at(0).children, (std::vector<int>{1, 2}));
    EXPECT_EQ(tree.nodes.at(2).parentID, 0);
    EXPECT_EQ(tree.nodes.at(2).record->index, 2);
    EXPECT_FALSE(tree.ambiguousIdentity);
    EXPECT_EQ(tree.lines()[1], "\t1 AXButton A");
}

TEST(AccessibilityTree, MatchesByElementThenIdentifierThenSiblings) {
    auto first =
        AccessibilityTree(capture({{0, {}, "AXWindow", "W", 1},
                                   {1, 0, "AXButton", "Save", 2},
                                   {2, 0, "AXTextField", std::nullopt, 3, std::string("search")},
                                   {3, 0, "AXButton", "Open", 4},
                                   {4, 0, "AXButton", "Old", 5}}),
                          nullptr, 50, false);
    EXPECT_EQ(ids(first), (std::vector<int>{50, 51, 52, 53, 54}));

    auto second = AccessibilityTree(
        capture({{0, {}, "AXWindow", "W", 1},
                 {1, 0, "AXButton", "Save as", 2},                               // same element
                 {2, 0, "AXTextField", std::nullopt, 30, std::string("search")}, // recreated
                 {3, 0, "AXButton", "Open", 40},        // recreated sibling
                 {4, 0, "AXButton", "New", 50},         // retitled, new element
                 {5, 0, "AXGroup", std::nullopt, 60}}), // nameless
        &first, 50, false);
    EXPECT_EQ(ids(second), (std::vector<int>{50, 51, 52, 53, 55, 56}));
    EXPECT_EQ(second.nextID, 57);
    EXPECT_FALSE(second.ambiguousIdentity);
}

TEST(AccessibilityTree, DuplicateSiblingsAreNeverGuessedAndMarkTheTree) {
    auto twoSaves = capture({{0, {}, "AXWindow", "W", 1},
                             {1, 0, "AXButton", "Save", 2},
                             {2, 0, "AXButton", "Save", 3}});
    auto one = capture({{0, {}, "AXWindow", "W", 1}, {1, 0, "AXButton", "Save", 2}});
    auto none = capture({{0, {}, "AXWindow", "W", 1}});
    auto recreatedPair = capture({{0, {}, "AXWindow", "W", 1},
                                  {1, 0, "AXButton", "Save", 20},
                                  {2, 0, "AXButton", "Save", 30}});

    struct Case {
        const char* name;
        std::vector<AccessibilityTreeNode>* previous;
        bool ambiguous;
    };
    Case cases[] = {
        {"two before", &twoSaves, true}, {"one before", &one, true}, {"none before", &none, false}};
    for (auto& c : cases) {
        auto prev = AccessibilityTree(*c.previous, nullptr, 0, false);
        auto next = AccessibilityTree(recreatedPair, &prev, 0, false);
        EXPECT_EQ(next.ambiguousIdentity, c.ambiguous) << c.name;
        EXPECT_EQ(next.order[0], 0) << c.name;
        EXPECT_GE(next.order[1], prev.nextID) << c.name;
        EXPECT_GE(next.order[2], prev.nextID) << c.name;
    }

    // One recreated button among its siblings keeps its id through the sibling pass.
    auto prev = AccessibilityTree(capture({{0, {}, "AXWindow", "W", 1},
                                           {1, 0, "AXButton", "Save", 2},
                                           {2, 0, "AXButton", "Open", 3}}),
                                  nullptr, 0, false);
    auto next = AccessibilityTree(capture({{0, {}, "AXWindow", "W", 1},
                                           {1, 0, "AXButton", "Save", 99},
                                           {2, 0, "AXButton", "Open", 3}}),
                                  &prev, 0, false);
    EXPECT_EQ(ids(next), (std::vector<int>{0, 1, 2}));
}

TEST(AccessibilityTree, ChildOfARenumberedParentKeepsItsIdOnlyByElementOrIdentifier) {
    auto prev = AccessibilityTree(capture({{0, {}, "AXGroup", "Panel", 1},
                                           {1, 0, "AXButton", "Go", 2},
                                           {2, 0, "AXButton", "Stop", 3}}),
                                  nullptr, 0, false);
    auto next = AccessibilityTree(capture({{0, {}, "AXGroup", "Panel v2", 10},
                                           {1, 0, "AXButton", "Go", 20},
                                           {2, 0, "AXButton", "Stop", 3}}),
                                  &prev, 0, false);
    EXPECT_EQ(ids(next), (std::vector<int>{3, 4, 2}));
    EXPECT_EQ(next.nodes.at(2).parentID, 3);
}

TEST(AccessibilityTree, APreviousIdGoesToOneNodeOnly) {
    auto prev = AccessibilityTree(capture({{0, {}, "AXButton", "Save", 1}}), nullptr, 0, false);
    // Same element in one node, the same sibling key in another.
    auto next = AccessibilityTree(
        capture({{0, {}, "AXButton", "Save", 1}, {1, {}, "AXButton", "Save", 2}}), &prev, 0, false);
    EXPECT_EQ(ids(next), (std::vector<int>{0, 1}));
}

TEST(AccessibilityTree, LinesFocusAndHashes) {
    auto nodes = capture({{0, {}, "AXWindow", "W", 1},
                          {1, 0, "AXGroup", "G", 2, {}, false, 1},
                          {2, 1, "AXRow", "Rent", 3, {}, false, 2}});
    nodes[2].state.detailLines = {"1,200"};
    EXPECT_EQ(AccessibilityTree(nodes, nullptr, 0, false).focusedSummary(), std::nullopt);
    nodes[1].state.focused = true;
    nodes[2].state.focused = true;
    auto tree = AccessibilityTree(nodes, nullptr, 0, false);
    EXPECT_EQ(tree.focusedSummary(), "1 AXGroup G");
    EXPECT_EQ(tree.nodes.at(2).lines(), (std::vector<std::string>{"\t\t2 AXRow Rent", "1,200"}));
    EXPECT_EQ(tree.lines().size(), 4u);

    auto same = AccessibilityTree(nodes, &tree, 0, false);
    for (int id : tree.order) {
        EXPECT_EQ(same.nodes.at(id).subtreeHash, tree.nodes.at(id).subtreeHash);
    }
    nodes[2].state.detailLines = {"1,300"};
    auto changed = AccessibilityTree(nodes, &tree, 0, false);
    EXPECT_NE(changed.nodes.at(0).subtreeHash, tree.nodes.at(0).subtreeHash);
    EXPECT_NE(changed.nodes.at(2).subtreeHash, tree.nodes.at(2).subtreeHash);
    EXPECT_EQ(changed.nodes.at(2).record->index, 2);
}

TEST(AccessibilityTree, OrphansBecomeRootsAndSyntheticTextFollowsItsParent) {
    auto prev = AccessibilityTree(
        capture({{0, {}, "AXGroup", "Card", 1}, {1, 0, "text", std::nullopt, 1, {}, true, 1}}),
        nullptr, 0, false);
    auto next = AccessibilityTree(capture({{0, {}, "AXGroup", "Card", 1},
                                           {1, 0, "text", std::nullopt, 1, {}, true, 1},
                                           {7, 42, "AXButton", "Lost", 9}}),
                                  &prev, 0, false);
    EXPECT_EQ(ids(next), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(next.roots, (std::vector<int>{0, 2}));
}

TEST(AccessibilityTree, ARepeatedProvisionalNumberCannotMakeACycle) {
    auto tree = AccessibilityTree(
        capture({{0, {}, "AXWindow", "W", 1}, {0, 0, "AXButton", "B", 2}}), nullptr, 0, false);
    EXPECT_EQ(ids(tree), std::vector<int>{0});
    EXPECT_TRUE(tree.nodes.at(0).children.empty());
    EXPECT_EQ(tree.changes(tree), std::vector<std::string>{"No accessibility tree changes."});
}
