#include "KinestoKit/snapshot/AccessibilityTree.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace kinesto {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Hasher {
    std::uint64_t state = 0x243F6A8885A308D3ull;
    void feed(std::uint64_t v) { state = mix(state ^ v); }
    void feed(std::string_view s) {
        feed(std::uint64_t(s.size()));
        feed(std::uint64_t(std::hash<std::string_view>{}(s)));
    }
    void feed(const std::optional<std::string>& s) {
        feed(std::uint64_t(s.has_value()));
        if (s) {
            feed(std::string_view(*s));
        }
    }
    void feed(const std::vector<std::string>& list) {
        feed(std::uint64_t(list.size()));
        for (auto& s : list) {
            feed(std::string_view(s));
        }
    }
    void feed(bool b) { feed(std::uint64_t(b ? 1 : 0)); }
};

void feedState(Hasher& h, const AccessibilityNodeState& s) {
    h.feed(std::string_view(s.role));
    h.feed(s.subrole);
    h.feed(s.identifier);
    h.feed(s.title);
    h.feed(s.label);
    h.feed(s.value);
    h.feed(s.help);
    h.feed(s.url);
    h.feed(s.placeholder);
    h.feed(s.summary);
    h.feed(s.traits);
    h.feed(s.actions);
    h.feed(s.frame);
    h.feed(s.detailLines);
    h.feed(s.focused);
    h.feed(s.synthetic);
}

std::size_t combine(std::size_t seed, std::size_t v) {
    return std::size_t(mix(seed ^ v));
}

std::size_t hashOptional(const std::optional<std::string>& s) {
    return s ? std::hash<std::string>{}(*s) : 0x51ED270B27ull;
}

struct AXIdentity {
    Element element;
    bool synthetic;
    friend bool operator==(const AXIdentity&, const AXIdentity&) = default;
};

struct SemanticIdentity {
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> label;
    bool synthetic = false;

    SemanticIdentity(const AccessibilityNodeState& s, bool identifierOnly)
        : role(s.role)
        , subrole(s.subrole)
        , identifier(s.identifier)
        , synthetic(s.synthetic) {
        if (!identifierOnly && !s.synthetic) {
            title = s.title;
            label = s.label;
        }
    }
    friend bool operator==(const SemanticIdentity&, const SemanticIdentity&) = default;
};

struct SiblingIdentity {
    std::optional<int> parentID;
    SemanticIdentity semantic;
    friend bool operator==(const SiblingIdentity&, const SiblingIdentity&) = default;
};

struct KeyHash {
    std::size_t operator()(const AXIdentity& k) const {
        return combine(k.element.hash(), k.synthetic ? 1 : 0);
    }
    std::size_t operator()(const SemanticIdentity& k) const {
        std::size_t h = std::hash<std::string>{}(k.role);
        h = combine(h, hashOptional(k.subrole));
        h = combine(h, hashOptional(k.identifier));
        h = combine(h, hashOptional(k.title));
        h = combine(h, hashOptional(k.label));
        return combine(h, k.synthetic ? 1 : 0);
    }
    std::size_t operator()(const SiblingIdentity& k) const {
        std::size_t p = k.parentID ? std::size_t(*k.parentID) + 1 : 0;
        return combine((*this)(k.semantic), p);
    }
};

template <class Key>
using Groups = std::unordered_map<Key, std::vector<int>, KeyHash>;

} // namespace

std::string AccessibilityTreeNode::line() const {
    std::string out(std::size_t(std::max(depth, 0)), '\t');
    out += summary();
    return out;
}

std::vector<std::string> AccessibilityTreeNode::lines() const {
    std::vector<std::string> out;
    out.reserve(1 + state.detailLines.size());
    out.push_back(line());
    out.insert(out.end(), state.detailLines.begin(), state.detailLines.end());
    return out;
}

AccessibilityTree::AccessibilityTree(const std::vector<AccessibilityTreeNode>& captured,
                                     const AccessibilityTree* previous, int nextIDArg,
                                     bool truncatedArg)
    : truncated(truncatedArg) {
    std::vector<const AccessibilityTreeNode*> prevNodes;
    if (previous) {
        prevNodes.reserve(previous->order.size());
        for (int id : previous->order) {
            prevNodes.push_back(&previous->nodes.at(id));
        }
    }
    std::unordered_map<int, int> assigned;
    assigned.reserve(captured.size());
    std::unordered_set<int> used;

    auto matchUnique = [&](auto keyOf) {
        using Key = typename decltype(keyOf(captured.front()))::value_type;
        Groups<Key> prevGroups;
        Groups<Key> capGroups;
        for (auto* p : prevNodes) {
            if (auto k = keyOf(*p)) {
                prevGroups[*k].push_back(p->id());
            }
        }
        for (auto& c : captured) {
            if (auto k = keyOf(c)) {
                capGroups[*k].push_back(c.id());
            }
        }
        for (auto& [key, group] : capGroups) {
            if (group.size() != 1 || assigned.count(group[0])) {
                continue;
            }
            auto it = prevGroups.find(key);
            if (it != prevGroups.end() && it->second.size() == 1 && !used.count(it->second[0])) {
                assigned[group[0]] = it->second[0];
                used.insert(it->second[0]);
            }
        }
    };

    if (!captured.empty()) {
        matchUnique([](const AccessibilityTreeNode& n) -> std::optional<AXIdentity> {
            if (!n.record->element) {
                return std::nullopt;
            }
            return AXIdentity{*n.record->element, n.state.synthetic};
        });
        matchUnique([](const AccessibilityTreeNode& n) -> std::optional<SemanticIdentity> {
            if (!nonEmpty(n.state.identifier)) {
                return std::nullopt;
            }
            return SemanticIdentity(n.state, true);
        });
    }

    Groups<SiblingIdentity> prevSiblings;
    Groups<SiblingIdentity> capSiblings;
    for (auto* p : prevNodes) {
        prevSiblings[SiblingIdentity{p->parentID, SemanticIdentity(p->state, p->state.synthetic)}]
            .push_back(p->id());
    }
    for (auto& c : captured) {
        capSiblings[SiblingIdentity{c.parentID, SemanticIdentity(c.state, c.state.synthetic)}]
            .push_back(c.id());
    }

    int counter = previous ? std::max(nextIDArg, previous->nextID) : std::max(nextIDArg, 0);
    auto fresh = [&](int provisional) { assigned[provisional] = counter++; };

    for (auto& c : captured) {
        int provisional = c.id();
        if (assigned.count(provisional)) {
            continue;
        }
        bool parentResolved = true;
        std::optional<int> resolvedParent;
        if (c.parentID) {
            auto it = assigned.find(*c.parentID);
            if (it == assigned.end()) {
                parentResolved = false;
            } else {
                resolvedParent = it->second;
            }
        }
        if (!parentResolved) {
            fresh(provisional);
            continue;
        }
        if (!c.state.synthetic && !nonEmpty(c.state.title) && !nonEmpty(c.state.label)) {
            fresh(provisional);
            continue;
        }
        SemanticIdentity key(c.state, c.state.synthetic);
        auto prevIt = prevSiblings.find(SiblingIdentity{resolvedParent, key});
        auto capIt = capSiblings.find(SiblingIdentity{c.parentID, key});
        std::size_t prevCount = prevIt == prevSiblings.end() ? 0 : prevIt->second.size();
        std::size_t capCount = capIt == capSiblings.end() ? 0 : capIt->second.size();
        if (prevCount == 1 && capCount == 1 && !used.count(prevIt->second[0])) {
            assigned[provisional] = prevIt->second[0];
            used.insert(prevIt->second[0]);
            continue;
        }
        if (prevCount >= 2 || (prevCount == 1 && capCount >= 2)) {
            ambiguousIdentity = true;
        }
        fresh(provisional);
    }

    nodes.reserve(captured.size());
    order.reserve(captured.size());
    std::unordered_set<int> built;
    for (auto& c : captured) {
        // A repeated provisional number would make a node its own parent; the first keeps it.
        if (!built.insert(c.id()).second) {
            continue;
        }
        int id = assigned.at(c.id());
        AccessibilityTreeNode n;
        n.record = c.record->reindexed(id);
        if (c.parentID) {
            if (auto it = assigned.find(*c.parentID); it != assigned.end()) {
                n.parentID = it->second;
            }
        }
        n.depth = c.depth;
        n.state = c.state;
        n.text = c.text;
        auto parent = n.parentID;
        nodes.emplace(id, std::move(n));
        order.push_back(id);
        if (!parent) {
            roots.push_back(id);
        } else if (auto p = nodes.find(*parent); p != nodes.end()) {
            p->second.children.push_back(id);
        } else {
            // A parent that comes later in the list breaks the outline-order precondition;
            // keep the node reachable as a root rather than lose it.
            nodes.at(id).parentID.reset();
            roots.push_back(id);
        }
    }

    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto& n = nodes.at(*it);
        Hasher h;
        feedState(h, n.state);
        if (n.parentID) {
            h.feed(std::uint64_t(1));
            h.feed(std::uint64_t(std::int64_t(*n.parentID)));
        } else {
            h.feed(std::uint64_t(0));
        }
        for (int child : n.children) {
            h.feed(std::uint64_t(std::int64_t(child)));
            h.feed(nodes.at(child).subtreeHash);
        }
        n.subtreeHash = h.state;
    }
    nextID = counter;
}

std::vector<std::string> AccessibilityTree::lines() const {
    std::vector<std::string> out;
    out.reserve(order.size());
    for (int id : order) {
        auto l = nodes.at(id).lines();
        out.insert(out.end(), std::make_move_iterator(l.begin()), std::make_move_iterator(l.end()));
    }
    return out;
}

std::optional<std::string> AccessibilityTree::focusedSummary() const {
    for (int id : order) {
        auto& n = nodes.at(id);
        if (n.state.focused) {
            return n.summary();
        }
    }
    return std::nullopt;
}

std::map<int, ElementRecordRef> AccessibilityTree::records() const {
    std::map<int, ElementRecordRef> out;
    for (auto& [id, n] : nodes) {
        out.emplace(id, n.record);
    }
    return out;
}

} // namespace kinesto
