#pragma once
// Turns one app window's accessibility tree into the numbered text outline an agent reads,
// with a record and a tree node for every number.

#include "KinestoKit/snapshot/AccessibilityTree.h"
#include "KinestoKit/snapshot/AppSnapshot.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

bool shouldContinueRendering(
    int nextIndex, int depth,
    const AccessibilityTreeLimits& limits = AccessibilityTreeLimits::defaults());

class TreeRenderer {
public:
    TreeRenderer(RenderContext context, AXReadCache& reads);

    // Binds the read cache for the walk, then walks `element`.
    void render(const Element& element, int depth = 0, const ElementList& ancestors = {},
                std::optional<int> parentIndex = std::nullopt);
    // The walk itself, for callers that already bound the cache.
    void renderElement(const Element& element, int depth, const ElementList& ancestors,
                       std::optional<int> parentIndex);
    void renderSyntheticText(const std::string& text, const Element& representedBy, int depth,
                             std::optional<int> parentIndex);
    // The element's children for the outline, computed once per capture.
    ElementList children(const Element& element);
    std::optional<int> webAreaDepth(std::string_view role, const ElementList& ancestors);
    bool containsActionableLinkDescendant(const ElementList& elements,
                                          const SnapshotTextLimit& limit,
                                          const ElementList& ancestors, int depth);

    RenderContext context;
    bool hasWebArea = false;
    // A web area the walk met is still loading: busy, or with nothing in it yet.
    bool webAreaLoading = false;
    int nextIndex = 0;
    std::vector<std::string> lines;
    std::map<int, ElementRecordRef> records;
    std::optional<std::string> focusedSummary;
    std::vector<AccessibilityTreeNode> nodes;
    bool truncated = false;

private:
    ElementList uncachedChildren(const Element& element);
    AXReadCache* reads_;
};

} // namespace kinesto
