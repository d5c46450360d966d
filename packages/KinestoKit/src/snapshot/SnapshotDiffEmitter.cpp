#include "KinestoKit/snapshot/SnapshotDiffEmitter.h"

#include <QUuid>
#include <unordered_set>

namespace kinesto {

namespace {

std::string joinIDs(const std::vector<int>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) {
            out += ", ";
        }
        out += std::to_string(ids[i]);
    }
    return out;
}

std::size_t joinedBytes(const std::vector<std::string>& lines) {
    std::size_t n = lines.empty() ? 0 : lines.size() - 1;
    for (auto& l : lines) {
        n += l.size();
    }
    return n;
}

constexpr const char* noChanges = "No accessibility tree changes.";

} // namespace

std::vector<std::string> AccessibilityTree::changes(const AccessibilityTree& old) const {
    std::vector<std::string> out;
    if (roots != old.roots) {
        out.push_back("Root element IDs: " + joinIDs(roots));
    }
    std::vector<int> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        int id = stack.back();
        stack.pop_back();
        const auto& n = nodes.at(id);
        const auto* o = old.node(id);
        if (o && o->subtreeHash == n.subtreeHash) {
            continue; // the whole subtree is unchanged
        }
        bool same =
            o && o->state == n.state && o->parentID == n.parentID && o->children == n.children;
        if (!same) {
            std::string line = o ? "~ " : "+ ";
            line += std::to_string(id) + " " + n.text + " [parent: " +
                    (n.parentID ? std::to_string(*n.parentID) : std::string("root")) +
                    "; children: " + joinIDs(n.children) + "]";
            out.push_back(std::move(line));
            out.insert(out.end(), n.state.detailLines.begin(), n.state.detailLines.end());
        }
        stack.insert(stack.end(), n.children.rbegin(), n.children.rend());
    }
    std::vector<int> removed;
    for (int id : old.order) {
        if (!nodes.count(id)) {
            removed.push_back(id);
        }
    }
    if (!removed.empty()) {
        out.push_back(std::string(truncated ? "Element IDs removed or now beyond the capture limit"
                                            : "Removed element IDs") +
                      ": " + joinIDs(removed));
    }
    if (out.empty()) {
        out.emplace_back(noChanges);
    }
    return out;
}

SnapshotDiffEmitter::SnapshotDiffEmitter(std::function<std::string()> makeID)
    : makeID_(std::move(makeID)) {
    if (!makeID_) {
        makeID_ = [] {
            return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        };
    }
}

std::string SnapshotDiffEmitter::render(const AppSnapshot& snapshot, bool disableDiff,
                                        const std::optional<std::string>& sinceSnapshotID) {
    const std::string key = snapshot.appKey();
    const std::string id = makeID_();
    auto it = baselines_.find(key);
    const Baseline* baseline = it == baselines_.end() ? nullptr : &it->second;

    std::optional<std::string> reason;
    std::vector<std::string> changeLines;
    if (disableDiff) {
        reason = "diff_disabled";
    } else if (!baseline) {
        reason = "no_baseline";
    } else if (sinceSnapshotID && *sinceSnapshotID != baseline->snapshotID) {
        reason = "baseline_mismatch";
    } else if (!snapshot.hasSameTarget(baseline->snapshot)) {
        reason = "target_changed";
    } else if (snapshot.textLimit != baseline->snapshot.textLimit ||
               snapshot.treeLimits != baseline->snapshot.treeLimits) {
        reason = "options_changed";
    } else if (!snapshot.tree) {
        reason = "no_structured_tree";
    } else if (snapshot.tree->ambiguousIdentity) {
        reason = "ambiguous_identity";
    } else if (!baseline->snapshot.tree) {
        reason = "no_structured_tree";
    } else {
        changeLines = snapshot.tree->changes(*baseline->snapshot.tree);
        if (!(changeLines.size() == 1 && changeLines[0] == noChanges)) {
            std::size_t diffBytes = joinedBytes(changeLines);
            std::size_t fullBytes = joinedBytes(snapshot.treeLines);
            if (diffBytes >= (2 * fullBytes) / 3) {
                reason = "diff_too_large";
            }
        }
    }

    std::vector<std::string> lines;
    lines.push_back("snapshot_id: " + id);
    if (reason) {
        lines.push_back("Full accessibility tree (reset_reason: " + *reason + ")");
        lines.insert(lines.end(), snapshot.treeLines.begin(), snapshot.treeLines.end());
    } else {
        lines.push_back("base_snapshot_id: " + baseline->snapshotID);
        lines.emplace_back("The following is a diff from the previous accessibility tree");
        lines.insert(lines.end(), changeLines.begin(), changeLines.end());
    }
    if (snapshot.tree && snapshot.tree->truncated) {
        lines.emplace_back("Accessibility tree incomplete: capture limit reached.");
    }
    if (!snapshot.focusedSummary) {
        lines.emplace_back("No focused element in the captured tree.");
    }
    if (snapshot.occlusionNote) {
        lines.push_back(*snapshot.occlusionNote);
    }
    bool selectionNow = snapshot.selectedText && !snapshot.selectedText->empty();
    if (!selectionNow && baseline && baseline->snapshot.selectedText &&
        !baseline->snapshot.selectedText->empty()) {
        lines.emplace_back("Selected text cleared.");
    }
    auto text = snapshot.renderedText(SnapshotTextStyle::fullState, lines);
    baselines_.insert_or_assign(key, Baseline{id, snapshot.withoutScreenshot()});
    return text;
}

} // namespace kinesto
