#pragma once
// The structured outline of a snapshot, with element ids kept stable from one snapshot of a
// window to the next and a hash of every subtree.

#include "KinestoKit/snapshot/ElementRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kinesto {

struct AccessibilityNodeState {
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> help;
    std::optional<std::string> url;
    std::optional<std::string> placeholder;
    std::optional<std::string> summary;
    std::vector<std::string> traits;
    std::vector<std::string> actions;
    std::optional<std::string> frame;
    std::vector<std::string> detailLines;
    bool focused = false;
    bool synthetic = false;

    friend bool operator==(const AccessibilityNodeState&, const AccessibilityNodeState&) = default;
};

struct AccessibilityTreeNode {
    ElementRecordRef record;
    std::optional<int> parentID;
    int depth = 0;
    AccessibilityNodeState state;
    std::string text;
    std::vector<int> children;
    std::uint64_t subtreeHash = 0;

    int id() const { return record->index; }
    // The id, a blank and the text (no trailing blank when the text is empty).
    std::string summary() const {
        return text.empty() ? std::to_string(id()) : std::to_string(id()) + " " + text;
    }
    std::vector<std::string> lines() const;
    // The first of lines(): depth tabs and the summary.
    std::string line() const;
};

class AccessibilityTree {
public:
    AccessibilityTree() = default;
    // `captured` in outline order with provisional numbers; `previous` the tree of the
    // previous snapshot of the same window.
    AccessibilityTree(const std::vector<AccessibilityTreeNode>& captured,
                      const AccessibilityTree* previous, int nextID, bool truncated);

    std::unordered_map<int, AccessibilityTreeNode> nodes;
    std::vector<int> order;
    std::vector<int> roots;
    int nextID = 0;
    bool truncated = false;
    bool ambiguousIdentity = false;

    std::vector<std::string> lines() const;
    std::optional<std::string> focusedSummary() const;
    std::map<int, ElementRecordRef> records() const;
    // The change lines of this tree against an older one of the same window.
    std::vector<std::string> changes(const AccessibilityTree& old) const;
    const AccessibilityTreeNode* node(int id) const {
        auto it = nodes.find(id);
        return it == nodes.end() ? nullptr : &it->second;
    }
};

// Whether an element's optional text is there and not empty.
inline bool nonEmpty(const std::optional<std::string>& s) {
    return s && !s->empty();
}

} // namespace kinesto
