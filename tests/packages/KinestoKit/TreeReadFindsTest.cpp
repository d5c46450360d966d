// What a snapshot takes from its tree read of the window instead of asking the app again: the
// focused element and the menu bar. Each read here is a window whose elements are given as
// (id, parent, role, focused, can take the focus); an element listed in no read stands for a
// part of the window the read did not reach.

#include "KinestoKit/snapshot/SnapshotBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kinesto;

namespace {

struct Node {
    std::string id;
    std::string parent; // empty for the window
    std::string role = "AXGroup";
    bool focused = false;
    bool focusable = false;
};

// A window read in one go, the way a backend that reads trees hands it to the cache.
class ReadWindow {
public:
    ReadWindow(std::vector<Node> nodes, std::vector<std::string> unread = {})
        : nodes_(std::move(nodes)) {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            tokens_[nodes_[i].id] = i + 1;
        }
        // Elements that a parent lists but the read did not take in.
        for (auto& id : unread) {
            tokens_[id] = tokens_.size() + 1;
            unread_.push_back({id, parentOf(id)});
        }
        AXReadCache::Reader reader;
        reader.attributes = [](const Element&, const std::vector<std::string>&) {
            ADD_FAILURE() << "the app was asked an element's attributes";
            return std::optional<std::vector<OptionalValue>>();
        };
        reader.attribute = [](const Element&, std::string_view name) {
            ADD_FAILURE() << "the app was asked " << name;
            return OptionalValue();
        };
        reader.actions = [](const Element&) { return std::optional<std::vector<std::string>>(); };
        reader.isSettable = [](const Element&, std::string_view) { return false; };
        reader.tree = [this](const Element&, const ax::TreeReadRequest& request) {
            std::vector<ax::TreeReadEntry> entries;
            for (auto& n : nodes_) {
                entries.push_back(entry(n, request));
            }
            return std::optional(entries);
        };
        cache_.emplace(renderedAttributes(), reader);
        cache_->prefetchTree(element("window"), 100, 0);
    }

    Element element(const std::string& id) const {
        // A stand-in backend: the elements are only compared, never asked.
        return Element(reinterpret_cast<const ax::Accessibility*>(&tokens_), tokens_.at(id));
    }
    const AXReadCache& cache() const { return *cache_; }

    // The found element's id; "none" when the read shows none, "unknown" when it cannot tell.
    std::string name(const std::optional<std::optional<Element>>& found) const {
        if (!found) {
            return "unknown";
        }
        if (!*found) {
            return "none";
        }
        for (auto& [id, token] : tokens_) {
            if (element(id) == **found) {
                return id;
            }
        }
        return "?";
    }

private:
    std::string parentOf(const std::string& id) const {
        // Unread elements are named "<parent>/<name>".
        return id.substr(0, id.find('/'));
    }

    ax::TreeReadEntry entry(const Node& n, const ax::TreeReadRequest& request) const {
        ax::TreeReadEntry e;
        e.element = element(n.id);
        ElementList children;
        for (auto& c : nodes_) {
            if (c.parent == n.id) {
                children.push_back(element(c.id));
            }
        }
        for (auto& [id, parent] : unread_) {
            if (parent == n.id) {
                children.push_back(element(id));
            }
        }
        for (auto& name : request.attributes) {
            if (name == "AXChildren") {
                e.attributes.push_back({ax::AXError::success, Value(children)});
            } else if (name == "AXRole") {
                e.attributes.push_back({ax::AXError::success, Value(n.role)});
            } else if (name == "AXFocused") {
                e.attributes.push_back({ax::AXError::success, Value(n.focused)});
            } else {
                e.attributes.push_back({ax::AXError::noValue, std::nullopt});
            }
        }
        e.actions = ax::AXResult<std::vector<std::string>>::ok({});
        for (auto& name : request.settable) {
            e.settable.push_back(ax::AXResult<bool>::ok(name == "AXFocused" && n.focusable));
        }
        return e;
    }

    std::vector<Node> nodes_;
    std::vector<std::pair<std::string, std::string>> unread_;
    std::map<std::string, std::uint64_t> tokens_;
    std::optional<AXReadCache> cache_;
};

} // namespace

TEST(TreeReadFinds, TheFocusIsTheDeepestFocusedElementThatCanTakeItElseTheDeepestFocused) {
    struct Case {
        const char* name;
        std::vector<Node> nodes;
        std::vector<std::string> unread;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing focused",
         {{"window", ""}, {"pane", "window"}, {"field", "pane", "AXTextField", false, true}},
         {},
         "none"},
        {"one focused field",
         {{"window", ""}, {"pane", "window"}, {"field", "pane", "AXTextField", true, true}},
         {},
         "field"},
        // Qt 5 marks an editor's viewport focused too, below the editor, though it cannot
        // take the focus itself.
        {"an editor's viewport below it that cannot take the focus",
         {{"window", ""},
          {"editor", "window", "AXTextArea", true, true},
          {"viewport", "editor", "AXGroup", true, false}},
         {},
         "editor"},
        {"only elements that cannot take the focus are focused: the deepest",
         {{"window", ""},
          {"group", "window", "AXGroup", true, false},
          {"label", "group", "AXStaticText", true, false}},
         {},
         "label"},
        {"focus inside focus: the deepest that can take it",
         {{"window", ""},
          {"pane", "window", "AXGroup", true, true},
          {"field", "pane", "AXTextField", true, true}},
         {},
         "field"},
        {"a deeper focused element beside the focus does not count",
         {{"window", ""},
          {"field", "window", "AXTextField", true, true},
          {"list", "window"},
          {"row", "list", "AXRow", true, false}},
         {},
         "field"},
        {"the window itself",
         {{"window", "", "AXWindow", true, true}, {"label", "window", "AXStaticText"}},
         {},
         "window"},
        {"a part of the window the read did not reach",
         {{"window", ""}, {"pane", "window"}},
         {"pane/more"},
         "unknown"},
    };
    for (auto& c : cases) {
        ReadWindow read(c.nodes, c.unread);
        EXPECT_EQ(read.name(SnapshotBuilder::focusInRead(read.element("window"), read.cache())),
                  c.expected)
            << c.name;
    }
}

TEST(TreeReadFinds, TheMenuBarWithinThreeLevelsOfTheWindowFirstInBreadthFirstOrder) {
    struct Case {
        const char* name;
        std::vector<Node> nodes;
        std::vector<std::string> unread;
        const char* expected;
    };
    const Case cases[] = {
        {"a menu bar in the window's box",
         {{"window", ""}, {"box", "window"}, {"bar", "box", "AXMenuBar"}},
         {},
         "bar"},
        {"no menu bar",
         {{"window", ""}, {"box", "window"}, {"button", "box", "AXButton"}},
         {},
         "none"},
        {"a menu bar deeper than three levels is none",
         {{"window", ""}, {"a", "window"}, {"b", "a"}, {"c", "b"}, {"bar", "c", "AXMenuBar"}},
         {},
         "none"},
        {"the nearer of two menu bars",
         {{"window", ""},
          {"a", "window"},
          {"b", "a"},
          {"inner", "b", "AXMenuBar"},
          {"outer", "window", "AXMenuBar"}},
         {},
         "outer"},
        {"a part the read did not reach before a menu bar was found",
         {{"window", ""}, {"box", "window"}},
         {"box/more"},
         "unknown"},
    };
    for (auto& c : cases) {
        ReadWindow read(c.nodes, c.unread);
        EXPECT_EQ(read.name(SnapshotBuilder::menuBarInRead(read.element("window"), read.cache())),
                  c.expected)
            << c.name;
    }
}
