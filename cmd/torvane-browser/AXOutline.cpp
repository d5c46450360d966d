#include "cmd/torvane-browser/AXOutline.h"

#include "cmd/torvane-browser/PageSession.h"
#include "internal/wire/Json.h"

#include <functional>
#include <set>

namespace torvane::browser {

namespace json = boost::json;

namespace {

constexpr std::size_t kMaxLines = 1500;

const std::set<std::string> genericRoles{
    "none", "generic",   "presentation", "paragraph", "LabelText", "Section",
    "Abbr", "Ruby",      "time",         "strong",    "emphasis",  "mark",
    "code", "subscript", "superscript",  "deletion",  "insertion"};
const std::set<std::string> layoutRoles{"LayoutTable", "LayoutTableRow", "LayoutTableCell",
                                        "LayoutTableColumn"};
const std::set<std::string> skippedRoles{"InlineTextBox", "LineBreak", "ListMarker",
                                         "MenuListPopup"};
const std::set<std::string> interactiveRoles{"button",        "link",
                                             "menuitem",      "menuitemcheckbox",
                                             "menuitemradio", "tab",
                                             "option",        "checkbox",
                                             "radio",         "switch",
                                             "textbox",       "searchbox",
                                             "combobox",      "slider",
                                             "spinbutton",    "heading",
                                             "image",         "img",
                                             "progressbar",   "meter",
                                             "treeitem",      "DisclosureTriangle",
                                             "PopUpButton",   "Date",
                                             "DateTime",      "InputTime"};
const std::set<std::string> containerRoles{"dialog",
                                           "alertdialog",
                                           "alert",
                                           "form",
                                           "navigation",
                                           "main",
                                           "banner",
                                           "contentinfo",
                                           "complementary",
                                           "search",
                                           "list",
                                           "listitem",
                                           "table",
                                           "row",
                                           "cell",
                                           "gridcell",
                                           "columnheader",
                                           "rowheader",
                                           "grid",
                                           "tablist",
                                           "tabpanel",
                                           "menu",
                                           "menubar",
                                           "listbox",
                                           "radiogroup",
                                           "tree",
                                           "toolbar",
                                           "Iframe",
                                           "IframePresentational"};
const std::set<std::string> valueRoles{"textbox", "searchbox", "combobox", "spinbutton",
                                       "slider",  "Date",      "DateTime", "InputTime"};

// Decodes one code point; invalid bytes count as one code point each.
std::pair<long, std::size_t> rune(const std::string& s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        return {b, 1};
    }
    std::size_t need = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (need == 0 || i + need >= s.size()) {
        return {-1, 1};
    }
    long cp = b & (0x3F >> need);
    for (std::size_t k = 1; k <= need; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            return {-1, 1};
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, need + 1};
}

bool isSpace(long cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string removeSpaces(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto [cp, w] = rune(s, i);
        if (!isSpace(cp)) {
            out.append(s, i, w);
        }
        i += w;
    }
    return out;
}

std::string trimEllipsis(const std::string& s) {
    const std::string e = "\u2026";
    if (s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0) {
        return s.substr(0, s.size() - e.size());
    }
    return s;
}

bool printsAs(const json::value& v, const char* text) {
    if (v.is_string()) {
        return v.get_string() == text;
    }
    if (v.is_bool()) {
        return std::string(text) == (v.get_bool() ? "true" : "false");
    }
    return false;
}

class Writer {
public:
    explicit Writer(const std::vector<AXNode>& nodes) {
        for (const auto& n : nodes) {
            index_.emplace(n.id, &n);
        }
    }

    const AXNode* find(const std::string& id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : it->second;
    }

    void line(int depth, const std::string& description, const std::string& value,
              std::int64_t backendID) {
        if (lines_.size() >= kMaxLines) {
            ++omitted_;
            return;
        }
        std::string l(static_cast<std::size_t>(depth) * 2, ' ');
        l += "- " + description;
        if (backendID >= 1) {
            l += " [ref=e" + std::to_string(backendID) + "]";
        }
        if (!value.empty()) {
            l += ": " + value;
        }
        lines_.push_back(std::move(l));
    }

    void children(const AXNode& n, int depth) {
        for (const auto& c : n.children) {
            if (const auto* child = find(c)) {
                node(*child, depth);
            }
        }
    }

    // A tree that names a node inside its own subtree would never end; such a node is
    // passed over the second time it is met on one path.
    struct PathGuard {
        std::unordered_map<std::string, int>& onPath;
        const std::string& id;
        bool entered;
        PathGuard(std::unordered_map<std::string, int>& p, const std::string& i)
            : onPath(p)
            , id(i)
            , entered(++p[i] == 1) {}
        ~PathGuard() {
            if (--onPath[id] == 0) {
                onPath.erase(id);
            }
        }
    };

    void visit(const AXNode& n, const std::function<void(const AXNode&)>& step) {
        PathGuard guard(visitPath_, n.id);
        if (!guard.entered) {
            return;
        }
        for (const auto& c : n.children) {
            if (const auto* child = find(c)) {
                step(*child);
                visit(*child, step);
            }
        }
    }

    std::string text(const AXNode& n) {
        std::string out;
        bool first = true;
        visit(n, [&](const AXNode& d) {
            if (d.role == "StaticText") {
                if (!first) {
                    out += ' ';
                }
                first = false;
                out += d.name;
            }
        });
        return out;
    }

    // The single text below a node when it holds nothing but text; nullptr otherwise.
    const AXNode* onlyText(const AXNode& n) {
        std::vector<const AXNode*> found;
        bool more = false;
        std::unordered_map<std::string, int> path;
        std::function<void(const AXNode&)> walk = [&](const AXNode& p) {
            PathGuard guard(path, p.id);
            if (!guard.entered) {
                return;
            }
            for (const auto& c : p.children) {
                if (more) {
                    return;
                }
                const auto* child = find(c);
                if (!child || skippedRoles.count(child->role)) {
                    continue;
                }
                if (child->role == "StaticText") {
                    if (!child->name.empty()) {
                        found.push_back(child);
                    }
                    continue;
                }
                if (child->ignored || layoutRoles.count(child->role) ||
                    (child->name.empty() && genericRoles.count(child->role))) {
                    walk(*child);
                    continue;
                }
                more = true;
                return;
            }
        };
        walk(n);
        if (more || found.size() != 1) {
            return nullptr;
        }
        return found[0];
    }

    void label(const AXNode& n, int depth) {
        std::vector<std::string> names;
        visit(n, [&](const AXNode& d) {
            if (d.role != "StaticText" && d.role != "LabelText" && !d.name.empty()) {
                names.push_back(d.name);
            }
        });
        for (const auto& c : n.children) {
            const auto* child = find(c);
            if (!child) {
                continue;
            }
            if (child->role == "StaticText") {
                bool repeated = false;
                for (const auto& name : names) {
                    if (name.find(child->name) != std::string::npos) {
                        repeated = true;
                        break;
                    }
                }
                if (repeated) {
                    continue;
                }
            }
            node(*child, depth);
        }
    }

    void node(const AXNode& n, int depth) {
        PathGuard guard(nodePath_, n.id);
        if (!guard.entered) {
            return;
        }
        if (n.ignored || layoutRoles.count(n.role)) {
            children(n, depth);
            return;
        }
        if (skippedRoles.count(n.role)) {
            return;
        }
        if (n.role == "StaticText") {
            if (!n.name.empty()) {
                line(depth, "text", n.name, n.backendID);
            }
            return;
        }
        if (n.role == "LabelText") {
            label(n, depth);
            return;
        }
        const bool interactive = interactiveRoles.count(n.role) > 0;
        if (n.name.empty() &&
            (genericRoles.count(n.role) ||
             (!containerRoles.count(n.role) && !interactive && !n.props.count("editable")))) {
            children(n, depth);
            return;
        }
        AXNode shown = n;
        if (!interactive && !n.name.empty() && sameText(n.name, text(n))) {
            shown.name.clear();
        }
        auto [description, value] = describeAXNode(shown);
        bool writeChildren = !(interactive && !n.name.empty());
        if (writeChildren && value.empty()) {
            if (const auto* only = onlyText(n)) {
                if (only->name != shown.name) {
                    value = only->name;
                }
                writeChildren = false;
            }
        }
        line(depth, description, value, n.backendID);
        if (writeChildren) {
            children(n, depth + 1);
        }
    }

    std::string finish() {
        if (omitted_ > 0) {
            lines_.push_back("- \u2026 " + std::to_string(omitted_) +
                             " more lines omitted; scroll, or narrow down with cdp");
        }
        if (lines_.empty()) {
            return "(the page is empty)\n";
        }
        std::string out;
        for (const auto& l : lines_) {
            out += l;
            out += '\n';
        }
        return out;
    }

private:
    std::unordered_map<std::string, const AXNode*> index_;
    std::vector<std::string> lines_;
    std::size_t omitted_ = 0;
    std::unordered_map<std::string, int> nodePath_;
    std::unordered_map<std::string, int> visitPath_;
};

} // namespace

std::string axValue(const json::value* v) {
    if (!v) {
        return {};
    }
    if (const auto* o = v->if_object()) {
        const auto* inner = o->if_contains("value");
        if (!inner) {
            return {};
        }
        if (inner->is_string()) {
            return std::string(inner->get_string());
        }
        return wire::defaultText(*inner);
    }
    return {};
}

std::string cleanText(const std::string& text) {
    std::string out;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < text.size();) {
        auto [cp, w] = rune(text, i);
        if (isSpace(cp)) {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace) {
                out += ' ';
                pendingSpace = false;
            }
            out.append(text, i, w);
        }
        i += w;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < out.size();) {
        auto [cp, w] = rune(out, i);
        if (++count > 160) {
            return out.substr(0, i) + "\u2026";
        }
        i += w;
    }
    return out;
}

bool sameText(const std::string& name, const std::string& text) {
    const std::string a = removeSpaces(trimEllipsis(name));
    const std::string b = removeSpaces(trimEllipsis(text));
    if (a.empty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    return a.size() > 80 && b.rfind(a, 0) == 0;
}

AXNode parseAXNode(const json::object& o) {
    AXNode n;
    n.id = wire::textMember(o, "nodeId");
    if (const auto* ig = o.if_contains("ignored"); ig && ig->is_bool()) {
        n.ignored = ig->get_bool();
    }
    n.role = axValue(o.if_contains("role"));
    n.name = cleanText(axValue(o.if_contains("name")));
    n.value = cleanText(axValue(o.if_contains("value")));
    if (const auto* props = o.if_contains("properties"); props && props->is_array()) {
        for (const auto& p : props->get_array()) {
            const auto* po = p.if_object();
            if (!po) {
                continue;
            }
            const std::string name = wire::textMember(*po, "name");
            const auto* value = po->if_contains("value");
            if (name.empty() || !value || !value->is_object()) {
                continue;
            }
            const auto* inner = value->get_object().if_contains("value");
            n.props[name] = inner ? *inner : json::value(nullptr);
        }
    }
    if (const auto* ch = o.if_contains("childIds"); ch && ch->is_array()) {
        for (const auto& c : ch->get_array()) {
            if (c.is_string()) {
                n.children.emplace_back(c.get_string());
            }
        }
    }
    n.backendID = wholeNumber(o.if_contains("backendDOMNodeId")).value_or(0);
    return n;
}

std::pair<std::string, std::string> describeAXNode(const AXNode& n) {
    std::string d = (n.role == "Iframe" || n.role == "IframePresentational") ? "iframe" : n.role;
    if (!n.name.empty()) {
        d += " " + wire::quote(n.name);
    }
    auto prop = [&](const char* key) -> const json::value* {
        auto it = n.props.find(key);
        return it == n.props.end() || it->second.is_null() ? nullptr : &it->second;
    };
    if (n.role == "heading") {
        if (auto level = wholeNumber(prop("level"))) {
            d += " [level=" + std::to_string(*level) + "]";
        }
    }
    for (const char* key : {"checked", "pressed"}) {
        if (const auto* v = prop(key)) {
            if (printsAs(*v, "true")) {
                d += std::string(" [") + key + "]";
            } else if (printsAs(*v, "mixed")) {
                d += std::string(" [") + key + "=mixed]";
            }
        }
    }
    if (const auto* v = prop("expanded"); v && v->is_bool()) {
        d += v->get_bool() ? " [expanded]" : " [expanded=false]";
    }
    if (n.props.count("editable") && !valueRoles.count(n.role)) {
        d += " [editable]";
    }
    for (const char* key : {"selected", "disabled", "required", "focused"}) {
        if (const auto* v = prop(key); v && v->is_bool() && v->get_bool()) {
            d += std::string(" [") + key + "]";
        }
    }
    if (const auto* v = prop("invalid"); v && v->is_string() && v->get_string() != "false") {
        d += " [invalid]";
    }
    std::string value;
    if (valueRoles.count(n.role) && n.value != n.name) {
        value = n.value;
    }
    return {d, value};
}

std::string formatAXTree(const json::array& nodes) {
    std::vector<AXNode> parsed;
    parsed.reserve(nodes.size());
    std::vector<bool> hasParent;
    for (const auto& v : nodes) {
        const auto* o = v.if_object();
        if (!o) {
            continue;
        }
        AXNode n = parseAXNode(*o);
        if (n.id.empty()) {
            continue;
        }
        hasParent.push_back(o->contains("parentId"));
        parsed.push_back(std::move(n));
    }
    if (parsed.empty()) {
        return "(the page has no accessibility tree)\n";
    }
    std::size_t root = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].role == "RootWebArea" && !hasParent[i]) {
            root = i;
        }
    }
    Writer writer(parsed);
    const AXNode& r = parsed[root];
    if (r.role == "RootWebArea") {
        writer.children(r, 0);
    } else {
        writer.node(r, 0);
    }
    return writer.finish();
}

std::string pageSnapshot(ActionRunner& runner, std::int64_t tabID) {
    auto session = openPage(runner, tabID);
    const auto doc = session->waitForDocument();
    const auto tree = session->send("Accessibility.getFullAXTree", {});
    json::array nodes;
    if (tree) {
        if (const auto* n = tree->if_contains("nodes"); n && n->is_array()) {
            nodes = n->get_array();
        }
    }
    return "Page: " + doc.title + "\nURL: " + doc.url + "\n" + formatAXTree(nodes);
}

} // namespace torvane::browser
