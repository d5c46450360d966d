#include "platform/accessibility/SimulatedAccessibility.h"

#include "platform/accessibility/SecureText.h"

#include <QString>
#include <algorithm>
#include <boost/json.hpp>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace json = boost::json;

namespace torvane::platform::ax {

namespace {

constexpr std::uint64_t systemWideToken = 1;

struct Node {
    std::uint64_t token = 0;
    std::string fixtureID;
    ProcessID pid = 0;
    std::uint64_t parent = 0;
    std::vector<std::uint64_t> children;
    std::map<std::string, Value, std::less<>> attributes;
    std::optional<std::vector<std::string>> actions;
    std::set<std::string, std::less<>> settable;
    std::optional<std::uint32_t> windowNumber;
    bool alive = true;
    bool isApp = false;
    bool isMenuBar = false;
    double timeout = 0;
    // How its text is laid out ("layout" of the fixture): lines at line breaks, each character
    // `charWidth` wide, each line `lineHeight` high, the first `scroll` lines scrolled away above
    // the element's top.
    struct Layout {
        double lineHeight = 16;
        double charWidth = 8;
        int scroll = 0;
    };
    std::optional<Layout> layout;
};

struct App {
    ProcessID pid = 0;
    std::uint64_t token = 0;
    SimulatedAccessibility::Responsiveness mode = SimulatedAccessibility::Responsiveness::normal;
    double delay = 0;
    std::uint64_t focused = 0;
    std::uint64_t menuBar = 0;
};

struct Step {
    int afterCalls = 0;
    std::vector<json::value> changes;
    bool applied = false;
};

// What one call may answer: an error decided up front, and how long the app took.
struct Gate {
    AXError error = AXError::success;
    double delay = 0;
    Node* node = nullptr;
};

[[noreturn]] void fail(const std::string& text) {
    throw FixtureError(text);
}

const json::object& asObject(const json::value& v, const char* what) {
    if (!v.is_object()) {
        fail(std::string(what) + " must be an object");
    }
    return v.as_object();
}

std::string stringField(const json::object& o, std::string_view key, const char* what) {
    auto* v = o.if_contains(key);
    if (!v || !v->is_string()) {
        fail(std::string(what) + ": \"" + std::string(key) + "\" must be a string");
    }
    return std::string(v->as_string());
}

double number(const json::value& v, const char* what) {
    if (v.is_int64()) {
        return double(v.as_int64());
    }
    if (v.is_uint64()) {
        return double(v.as_uint64());
    }
    if (v.is_double()) {
        return v.as_double();
    }
    fail(std::string(what) + " must be a number");
}

std::vector<double> numbers(const json::value& v, std::size_t count, const char* what) {
    if (!v.is_array() || v.as_array().size() != count) {
        fail(std::string(what) + " must be a list of " + std::to_string(count) + " numbers");
    }
    std::vector<double> out;
    for (auto& n : v.as_array()) {
        out.push_back(number(n, what));
    }
    return out;
}

} // namespace

struct SimulatedAccessibility::State {
    std::unordered_map<std::uint64_t, Node> nodes;
    std::unordered_map<std::string, std::uint64_t> ids;
    std::map<ProcessID, App> apps;
    std::uint64_t nextToken = systemWideToken + 1;
    bool trusted = true;
    std::optional<ProcessID> focusedApp;
    double globalTimeout = 0;
    double systemWideTimeout = 0;
    CallCounts counts;
    std::map<std::string, int, std::less<>> singleByName;
    std::vector<std::pair<std::string, std::string>> log;
    std::vector<std::pair<std::string, std::string>> performed;
    std::vector<Step> script;
    int callsSeen = 0;
    bool logging = true;

    Node* node(std::uint64_t token) {
        auto it = nodes.find(token);
        return it == nodes.end() ? nullptr : &it->second;
    }
    std::uint64_t token(std::string_view id, const char* what) {
        auto it = ids.find(std::string(id));
        if (it == ids.end()) {
            fail(std::string(what) + ": unknown element \"" + std::string(id) + "\"");
        }
        return it->second;
    }

    // Pass 1: create the nodes of a subtree and register their fixture ids.
    std::uint64_t declare(const json::value& definition, ProcessID pid, std::uint64_t parent,
                          std::vector<std::pair<std::uint64_t, const json::object*>>& pending) {
        auto& o = asObject(definition, "element");
        Node n;
        n.token = nextToken++;
        n.pid = pid;
        n.parent = parent;
        if (auto* id = o.if_contains("id")) {
            if (!id->is_string()) {
                fail("element: \"id\" must be a string");
            }
            n.fixtureID = std::string(id->as_string());
            if (ids.count(n.fixtureID)) {
                fail("element: duplicate id \"" + n.fixtureID + "\"");
            }
        } else {
            n.fixtureID = "#" + std::to_string(n.token);
        }
        ids[n.fixtureID] = n.token;
        auto token = n.token;
        nodes.emplace(token, std::move(n));
        pending.emplace_back(token, &o);
        if (auto* children = o.if_contains("children")) {
            if (!children->is_array()) {
                fail("element: \"children\" must be a list");
            }
            for (auto& c : children->as_array()) {
                auto child = declare(c, pid, token, pending);
                nodes[token].children.push_back(child);
            }
        }
        return token;
    }

    Value value(const json::value& v) {
        if (v.is_string()) {
            return std::string(v.as_string());
        }
        if (v.is_bool()) {
            return v.as_bool();
        }
        if (v.is_number()) {
            return Number{number(v, "value")};
        }
        if (v.is_object()) {
            auto& o = v.as_object();
            if (o.size() == 1) {
                auto& [key, inner] = *o.begin();
                if (key == "point") {
                    auto n = numbers(inner, 2, "point");
                    return Point{n[0], n[1]};
                }
                if (key == "size") {
                    auto n = numbers(inner, 2, "size");
                    return Size{n[0], n[1]};
                }
                if (key == "rect") {
                    auto n = numbers(inner, 4, "rect");
                    return Rect{n[0], n[1], n[2], n[3]};
                }
                if (key == "range") {
                    auto n = numbers(inner, 2, "range");
                    return Range{std::int64_t(n[0]), std::int64_t(n[1])};
                }
                if (key == "url" && inner.is_string()) {
                    return Url{std::string(inner.as_string())};
                }
                if (key == "element" && inner.is_string()) {
                    return Element(owner, token(inner.as_string(), "value"));
                }
                if (key == "elements" && inner.is_array()) {
                    ElementList list;
                    for (auto& id : inner.as_array()) {
                        if (!id.is_string()) {
                            fail("elements: ids must be strings");
                        }
                        list.emplace_back(owner, token(id.as_string(), "value"));
                    }
                    return list;
                }
            }
        }
        fail("unsupported value " + json::serialize(v));
    }

    // Pass 2: fill the attributes once every id of the fixture is known.
    void fill(std::uint64_t token, const json::object& o) {
        Node& n = nodes[token];
        auto text = [&](std::string_view key, const char* attribute) {
            if (auto* v = o.if_contains(key)) {
                n.attributes[attribute] = value(*v);
            }
        };
        text("role", "AXRole");
        text("subrole", "AXSubrole");
        text("title", "AXTitle");
        text("description", "AXDescription");
        text("value", "AXValue");
        text("identifier", "AXIdentifier");
        text("help", "AXHelp");
        text("roleDescription", "AXRoleDescription");
        text("placeholder", "AXPlaceholderValue");
        text("url", "AXURL");
        text("selected", "AXSelected");
        text("expanded", "AXExpanded");
        text("enabled", "AXEnabled");
        text("minimized", "AXMinimized");
        if (auto* f = o.if_contains("frame")) {
            auto r = numbers(*f, 4, "frame");
            n.attributes["AXPosition"] = Point{r[0], r[1]};
            n.attributes["AXSize"] = Size{r[2], r[3]};
        }
        if (auto* a = o.if_contains("attributes")) {
            for (auto& [key, v] : asObject(*a, "attributes")) {
                n.attributes[std::string(key)] = value(v);
            }
        }
        if (auto* a = o.if_contains("actions")) {
            n.actions = strings(*a, "actions");
        }
        if (auto* s = o.if_contains("settable")) {
            for (auto& name : strings(*s, "settable")) {
                n.settable.insert(name);
            }
        }
        if (auto* w = o.if_contains("windowNumber")) {
            n.windowNumber = std::uint32_t(number(*w, "windowNumber"));
        }
        if (auto* l = o.if_contains("layout")) {
            auto& lo = asObject(*l, "layout");
            Node::Layout layout;
            if (auto* v = lo.if_contains("lineHeight")) {
                layout.lineHeight = number(*v, "lineHeight");
            }
            if (auto* v = lo.if_contains("charWidth")) {
                layout.charWidth = number(*v, "charWidth");
            }
            if (auto* v = lo.if_contains("scroll")) {
                layout.scroll = int(number(*v, "scroll"));
            }
            n.layout = layout;
        }
    }

    static std::vector<std::string> strings(const json::value& v, const char* what) {
        if (!v.is_array()) {
            fail(std::string(what) + " must be a list of strings");
        }
        std::vector<std::string> out;
        for (auto& s : v.as_array()) {
            if (!s.is_string()) {
                fail(std::string(what) + " must be a list of strings");
            }
            out.emplace_back(s.as_string());
        }
        return out;
    }

    std::uint64_t addSubtree(const json::value& definition, ProcessID pid, std::uint64_t parent) {
        std::vector<std::pair<std::uint64_t, const json::object*>> pending;
        auto token = declare(definition, pid, parent, pending);
        for (auto& [t, o] : pending) {
            fill(t, *o);
        }
        return token;
    }

    void loadApp(const json::value& definition) {
        auto& o = asObject(definition, "app");
        auto* pidValue = o.if_contains("pid");
        if (!pidValue || !pidValue->is_int64()) {
            fail("app: \"pid\" must be an integer");
        }
        auto pid = ProcessID(pidValue->as_int64());
        if (apps.count(pid)) {
            fail("app: duplicate pid " + std::to_string(pid));
        }
        App app;
        app.pid = pid;
        Node appNode;
        appNode.token = nextToken++;
        appNode.pid = pid;
        appNode.isApp = true;
        appNode.fixtureID = "app:" + std::to_string(pid);
        appNode.attributes["AXRole"] = std::string("AXApplication");
        if (auto* name = o.if_contains("name"); name && name->is_string()) {
            appNode.attributes["AXTitle"] = std::string(name->as_string());
        }
        app.token = appNode.token;
        ids[appNode.fixtureID] = appNode.token;
        nodes.emplace(appNode.token, std::move(appNode));

        std::vector<std::pair<std::uint64_t, const json::object*>> pending;
        std::vector<std::uint64_t> children;
        if (auto* windows = o.if_contains("windows")) {
            if (!windows->is_array()) {
                fail("app: \"windows\" must be a list");
            }
            for (auto& w : windows->as_array()) {
                children.push_back(declare(w, pid, app.token, pending));
            }
        }
        if (auto* menuBar = o.if_contains("menuBar")) {
            app.menuBar = declare(*menuBar, pid, app.token, pending);
            children.push_back(app.menuBar);
            nodes[app.menuBar].isMenuBar = true;
        }
        nodes[app.token].children = children;
        apps[pid] = app;
        for (auto& [t, eo] : pending) {
            fill(t, *eo);
        }
        if (auto* a = o.if_contains("attributes")) {
            for (auto& [key, v] : asObject(*a, "attributes")) {
                nodes[app.token].attributes[std::string(key)] = value(v);
            }
        }
        if (auto* st = o.if_contains("settable")) {
            for (auto& name : strings(*st, "app settable")) {
                nodes[app.token].settable.insert(name);
            }
        }
        if (auto* f = o.if_contains("focused")) {
            if (!f->is_string()) {
                fail("app: \"focused\" must be an element id");
            }
            apps[pid].focused = token(f->as_string(), "app focused");
        }
        if (auto* r = o.if_contains("respond")) {
            setRespond(pid, *r, o.if_contains("delay"));
        }
    }

    void setRespond(ProcessID pid, const json::value& mode, const json::value* delay) {
        auto it = apps.find(pid);
        if (it == apps.end()) {
            fail("respond: unknown pid " + std::to_string(pid));
        }
        if (!mode.is_string()) {
            fail("respond: mode must be a string");
        }
        auto m = mode.as_string();
        if (m == "normal") {
            it->second.mode = Responsiveness::normal;
        } else if (m == "slow") {
            it->second.mode = Responsiveness::slow;
        } else if (m == "unresponsive") {
            it->second.mode = Responsiveness::unresponsive;
        } else {
            fail("respond: unknown mode \"" + std::string(m) + "\"");
        }
        it->second.delay = delay ? number(*delay, "delay") : 0;
    }

    void kill(std::uint64_t token) {
        Node* n = node(token);
        if (!n) {
            return;
        }
        n->alive = false;
        ids.erase(n->fixtureID);
        for (auto c : n->children) {
            kill(c);
        }
    }

    void apply(const json::value& change) {
        auto& o = asObject(change, "change");
        auto op = stringField(o, "op", "change");
        if (op == "set") {
            auto t = token(stringField(o, "element", "set"), "set");
            auto attribute = stringField(o, "attribute", "set");
            auto* v = o.if_contains("value");
            if (!v || v->is_null()) {
                nodes[t].attributes.erase(attribute);
            } else {
                nodes[t].attributes[attribute] = value(*v);
            }
        } else if (op == "insert") {
            auto parent = token(stringField(o, "parent", "insert"), "insert");
            auto* definition = o.if_contains("element");
            if (!definition) {
                fail("insert: \"element\" is required");
            }
            auto child = addSubtree(*definition, nodes[parent].pid, parent);
            auto& children = nodes[parent].children;
            std::size_t index = children.size();
            if (auto* i = o.if_contains("index")) {
                index = std::min<std::size_t>(std::size_t(number(*i, "index")), children.size());
            }
            children.insert(children.begin() + std::ptrdiff_t(index), child);
        } else if (op == "remove") {
            auto t = token(stringField(o, "element", "remove"), "remove");
            if (auto* p = node(nodes[t].parent)) {
                std::erase(p->children, t);
            }
            kill(t);
        } else if (op == "recreate") {
            auto old = token(stringField(o, "element", "recreate"), "recreate");
            Node copy = nodes[old];
            nodes[old].alive = false;
            copy.token = nextToken++;
            ids[copy.fixtureID] = copy.token;
            if (auto* p = node(copy.parent)) {
                std::replace(p->children.begin(), p->children.end(), old, copy.token);
            }
            for (auto c : copy.children) {
                nodes[c].parent = copy.token;
            }
            nodes.emplace(copy.token, std::move(copy));
        } else if (op == "respond") {
            auto* p = o.if_contains("pid");
            if (!p || !p->is_int64()) {
                fail("respond: \"pid\" must be an integer");
            }
            auto* mode = o.if_contains("mode");
            if (!mode) {
                fail("respond: \"mode\" is required");
            }
            setRespond(ProcessID(p->as_int64()), *mode, o.if_contains("delay"));
        } else if (op == "trust") {
            auto* v = o.if_contains("value");
            if (!v || !v->is_bool()) {
                fail("trust: \"value\" must be a Boolean");
            }
            trusted = v->as_bool();
        } else if (op == "focus") {
            auto* p = o.if_contains("pid");
            if (!p || !p->is_int64() || !apps.count(ProcessID(p->as_int64()))) {
                fail("focus: \"pid\" must name a loaded app");
            }
            auto pid = ProcessID(p->as_int64());
            focusedApp = pid;
            if (o.contains("element")) {
                apps[pid].focused = token(stringField(o, "element", "focus"), "focus");
            }
        } else if (op == "actions") {
            auto t = token(stringField(o, "element", "actions"), "actions");
            auto* v = o.if_contains("actions");
            if (!v || v->is_null()) {
                nodes[t].actions.reset();
            } else {
                nodes[t].actions = strings(*v, "actions");
            }
        } else {
            fail("change: unknown op \"" + op + "\"");
        }
    }

    std::optional<std::string_view> textAttribute(const Node& n, std::string_view name) const {
        auto it = n.attributes.find(name);
        if (it == n.attributes.end()) {
            return std::nullopt;
        }
        if (auto* s = std::get_if<std::string>(&it->second)) {
            return std::string_view(*s);
        }
        return std::nullopt;
    }

    bool isSecure(const Node& n) const {
        return isSecureTextField(textAttribute(n, "AXRole"), textAttribute(n, "AXSubrole"));
    }

    std::uint64_t windowOf(const Node& n) {
        const Node* cur = &n;
        while (cur) {
            auto role = textAttribute(*cur, "AXRole");
            if (role && *role == "AXWindow") {
                return cur->token;
            }
            cur = cur->parent ? node(cur->parent) : nullptr;
        }
        return 0;
    }

    ElementList elements(const std::vector<std::uint64_t>& tokens) {
        ElementList list;
        list.reserve(tokens.size());
        for (auto t : tokens) {
            list.emplace_back(owner, t);
        }
        return list;
    }

    // The answers to a batched read of a node a call reached (none: an element without a
    // node, which has no attributes), logged as read.
    std::vector<AttributeAnswer> readAll(Node* n, const std::vector<std::string>& names) {
        std::vector<AttributeAnswer> answers;
        answers.reserve(names.size());
        for (auto& name : names) {
            if (!n) {
                answers.push_back({AXError::attributeUnsupported, {}});
                continue;
            }
            answers.push_back(read(*n, name));
            if (logging) {
                log.emplace_back(n->fixtureID, name);
            }
        }
        return answers;
    }
    AXResult<std::vector<std::string>> actionsOf(const Node* n) const {
        return n && n->actions ? AXResult<std::vector<std::string>>::ok(*n->actions)
                               : AXResult<std::vector<std::string>>::fail(AXError::noValue);
    }

    // ---- laid-out text ----

    std::optional<Rect> frameOf(const Node& n) const {
        auto p = n.attributes.find("AXPosition");
        auto sz = n.attributes.find("AXSize");
        if (p == n.attributes.end() || sz == n.attributes.end()) {
            return std::nullopt;
        }
        auto* pt = std::get_if<Point>(&p->second);
        auto* size = std::get_if<Size>(&sz->second);
        if (!pt || !size) {
            return std::nullopt;
        }
        return Rect{pt->x, pt->y, size->width, size->height};
    }

    // The lines of a text: start and length, its line break included, in UTF-16 units.
    static std::vector<std::pair<qsizetype, qsizetype>> linesOf(const QString& text) {
        std::vector<std::pair<qsizetype, qsizetype>> out;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n') {
                out.emplace_back(start, i + 1 - start);
                start = i + 1;
            }
        }
        out.emplace_back(start, text.size() - start);
        return out;
    }

    static std::size_t lineOf(const std::vector<std::pair<qsizetype, qsizetype>>& lines,
                              qsizetype index) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (index < lines[i].first + lines[i].second || i + 1 == lines.size()) {
                return i;
            }
        }
        return 0;
    }

    // One character's box in a laid-out text.
    static Rect charBox(const Rect& frame, const Node::Layout& layout,
                        const std::vector<std::pair<qsizetype, qsizetype>>& lines,
                        qsizetype index) {
        const auto line = lineOf(lines, index);
        const double top = frame.y + (double(line) - layout.scroll) * layout.lineHeight;
        const double x = frame.x + double(index - lines[line].first) * layout.charWidth;
        return Rect{x, top, layout.charWidth, layout.lineHeight};
    }

    // The characters of the lines that lie in the element's frame, clipped to its window.
    std::optional<Range> visibleRange(const Node& n) {
        auto text = textAttribute(n, "AXValue");
        auto frame = frameOf(n);
        if (!n.layout || !text || !frame) {
            return std::nullopt;
        }
        Rect clip = *frame;
        if (auto w = windowOf(n); w && w != n.token) {
            if (auto wf = frameOf(*node(w))) {
                const double top = std::max(clip.y, wf->y);
                const double bottom = std::min(clip.y + clip.height, wf->y + wf->height);
                clip.y = top;
                clip.height = std::max(0.0, bottom - top);
            }
        }
        const auto utf16 = QString::fromUtf8(text->data(), qsizetype(text->size()));
        const auto lines = linesOf(utf16);
        std::optional<qsizetype> from;
        qsizetype to = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double top = frame->y + (double(i) - n.layout->scroll) * n.layout->lineHeight;
            const double bottom = top + n.layout->lineHeight;
            if (bottom > clip.y && top < clip.y + clip.height) {
                if (!from) {
                    from = lines[i].first;
                }
                to = lines[i].first + lines[i].second;
            }
        }
        if (!from) {
            return Range{0, 0};
        }
        return Range{*from, to - *from};
    }

    // The answer to one attribute read of a live node.
    AttributeAnswer read(Node& n, std::string_view name) {
        if (isSecureContentAttribute(name) && isSecure(n)) {
            return {AXError::noValue, std::nullopt};
        }
        if (name == "AXVisibleCharacterRange" && !n.attributes.count(name)) {
            if (isSecure(n)) {
                return {AXError::noValue, std::nullopt};
            }
            if (auto r = visibleRange(n)) {
                return {AXError::success, Value(*r)};
            }
            return {AXError::attributeUnsupported, std::nullopt};
        }
        if (name == "AXChildren") {
            return {AXError::success, Value(elements(n.children))};
        }
        if (name == "AXParent") {
            if (!n.parent) {
                return {AXError::noValue, std::nullopt};
            }
            return {AXError::success, Value(Element(owner, n.parent))};
        }
        if (name == "AXWindow" && !n.isApp) {
            auto w = windowOf(n);
            if (!w) {
                return {AXError::noValue, std::nullopt};
            }
            return {AXError::success, Value(Element(owner, w))};
        }
        if (n.isApp) {
            auto& app = apps[n.pid];
            if (name == "AXWindows") {
                std::vector<std::uint64_t> windows;
                for (auto c : n.children) {
                    if (c != app.menuBar) {
                        windows.push_back(c);
                    }
                }
                return {AXError::success, Value(elements(windows))};
            }
            if (name == "AXFocusedUIElement") {
                auto* f = node(app.focused);
                if (!f || !f->alive) {
                    return {AXError::noValue, std::nullopt};
                }
                return {AXError::success, Value(Element(owner, app.focused))};
            }
            if (name == "AXFocusedWindow" || name == "AXMainWindow") {
                if (auto* f = node(app.focused); f && f->alive) {
                    if (auto w = windowOf(*f)) {
                        return {AXError::success, Value(Element(owner, w))};
                    }
                }
                for (auto c : n.children) {
                    if (c != app.menuBar) {
                        return {AXError::success, Value(Element(owner, c))};
                    }
                }
                return {AXError::noValue, std::nullopt};
            }
            if (name == "AXMenuBar" && app.menuBar) {
                return {AXError::success, Value(Element(owner, app.menuBar))};
            }
        }
        auto it = n.attributes.find(name);
        if (it == n.attributes.end()) {
            return {AXError::attributeUnsupported, std::nullopt};
        }
        return {AXError::success, it->second};
    }

    double timeoutFor(const Node* n, const App* app) const {
        if (n && n->timeout > 0) {
            return n->timeout;
        }
        if (app) {
            if (auto it = nodes.find(app->token); it != nodes.end() && it->second.timeout > 0) {
                return it->second.timeout;
            }
        }
        return globalTimeout > 0 ? globalTimeout : Accessibility::defaultMessagingTimeout;
    }

    Gate enter(const Accessibility* self, const Element& element) {
        auto& s = *this;
        Gate gate;
        if (!s.trusted) {
            gate.error = AXError::apiDisabled;
            return gate;
        }
        if (element.backend() != self) {
            gate.error = AXError::illegalArgument;
            return gate;
        }
        if (element.token() == systemWideToken) {
            return gate;
        }
        Node* n = s.node(element.token());
        if (!n || !n->alive) {
            gate.error = AXError::invalidElement;
            return gate;
        }
        gate.node = n;
        auto app = s.apps.find(n->pid);
        const App* a = app == s.apps.end() ? nullptr : &app->second;
        double timeout = s.timeoutFor(n, a);
        if (a) {
            switch (a->mode) {
            case SimulatedAccessibility::Responsiveness::normal:
                break;
            case SimulatedAccessibility::Responsiveness::slow:
                if (a->delay >= timeout) {
                    gate.delay = timeout;
                    gate.error = AXError::cannotComplete;
                } else {
                    gate.delay = a->delay;
                }
                break;
            case SimulatedAccessibility::Responsiveness::unresponsive:
                gate.delay = timeout;
                gate.error = AXError::cannotComplete;
                break;
            }
        }
        return gate;
    }

    const Accessibility* owner = nullptr;
};

SimulatedAccessibility::SimulatedAccessibility(Clock& clock)
    : clock_(clock)
    , state_(std::make_unique<State>()) {
    state_->owner = this;
}

SimulatedAccessibility::~SimulatedAccessibility() = default;

void SimulatedAccessibility::load(const json::value& fixture) {
    std::lock_guard lock(mutex_);
    auto& o = asObject(fixture, "fixture");
    if (auto* t = o.if_contains("trusted")) {
        if (!t->is_bool()) {
            fail("fixture: \"trusted\" must be a Boolean");
        }
        state_->trusted = t->as_bool();
    }
    if (auto* apps = o.if_contains("apps")) {
        if (!apps->is_array()) {
            fail("fixture: \"apps\" must be a list");
        }
        for (auto& a : apps->as_array()) {
            state_->loadApp(a);
        }
    }
    if (auto* f = o.if_contains("focusedApp")) {
        if (!f->is_int64()) {
            fail("fixture: \"focusedApp\" must be a pid");
        }
        state_->focusedApp = ProcessID(f->as_int64());
    }
    if (auto* script = o.if_contains("script")) {
        if (!script->is_array()) {
            fail("fixture: \"script\" must be a list");
        }
        for (auto& s : script->as_array()) {
            auto& so = asObject(s, "script step");
            Step step;
            auto* after = so.if_contains("afterCalls");
            step.afterCalls = after ? int(number(*after, "afterCalls")) : 0;
            if (auto* c = so.if_contains("changes"); c && c->is_array()) {
                step.changes.assign(c->as_array().begin(), c->as_array().end());
            } else {
                fail("script step: \"changes\" must be a list");
            }
            state_->script.push_back(std::move(step));
        }
    }
}

void SimulatedAccessibility::loadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FixtureError("cannot open fixture " + path.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    auto value = json::parse(text.str(), ec);
    if (ec) {
        throw FixtureError("fixture " + path.string() + " is not JSON: " + ec.message());
    }
    load(value);
}

void SimulatedAccessibility::applyChange(const json::value& change) {
    std::lock_guard lock(mutex_);
    state_->apply(change);
}

Element SimulatedAccessibility::element(std::string_view fixtureID) const {
    std::lock_guard lock(mutex_);
    auto it = state_->ids.find(std::string(fixtureID));
    return it == state_->ids.end() ? Element() : Element(this, it->second);
}

std::string SimulatedAccessibility::fixtureID(const Element& element) const {
    std::lock_guard lock(mutex_);
    auto* n = element.backend() == this ? state_->node(element.token()) : nullptr;
    return n ? n->fixtureID : std::string();
}

SimulatedAccessibility::CallCounts SimulatedAccessibility::calls() const {
    std::lock_guard lock(mutex_);
    return state_->counts;
}

void SimulatedAccessibility::resetCallCounts() {
    std::lock_guard lock(mutex_);
    state_->counts = {};
    state_->singleByName.clear();
    state_->log.clear();
}

int SimulatedAccessibility::singleReads(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = state_->singleByName.find(name);
    return it == state_->singleByName.end() ? 0 : it->second;
}

std::vector<std::pair<std::string, std::string>> SimulatedAccessibility::readLog() const {
    std::lock_guard lock(mutex_);
    return state_->log;
}

std::vector<std::pair<std::string, std::string>> SimulatedAccessibility::performedActions() const {
    std::lock_guard lock(mutex_);
    return state_->performed;
}

void SimulatedAccessibility::setReadLogging(bool on) {
    std::lock_guard lock(mutex_);
    state_->logging = on;
}

void SimulatedAccessibility::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    state_->trusted = trusted;
}

void SimulatedAccessibility::setResponsiveness(ProcessID pid, Responsiveness mode, double delay) {
    std::lock_guard lock(mutex_);
    auto it = state_->apps.find(pid);
    if (it == state_->apps.end()) {
        throw FixtureError("unknown pid " + std::to_string(pid));
    }
    it->second.mode = mode;
    it->second.delay = delay;
}

void SimulatedAccessibility::setActionHook(ActionHook hook) {
    std::lock_guard lock(mutex_);
    actionHook_ = std::move(hook);
}

void SimulatedAccessibility::setWriteHook(WriteHook hook) {
    std::lock_guard lock(mutex_);
    writeHook_ = std::move(hook);
}

std::optional<AXError> SimulatedAccessibility::hooked(
    const Element& element,
    const std::function<std::optional<AXError>(const std::string&)>& ask) const {
    std::string id;
    {
        std::lock_guard lock(mutex_);
        auto* n = element.backend() == this ? state_->node(element.token()) : nullptr;
        if (!n || !n->alive) {
            return std::nullopt;
        }
        id = n->fixtureID;
    }
    return ask(id);
}

bool SimulatedAccessibility::isProcessTrusted() const {
    std::lock_guard lock(mutex_);
    return state_->trusted;
}

Element SimulatedAccessibility::systemWideElement() const {
    return Element(this, systemWideToken);
}

Element SimulatedAccessibility::applicationElement(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    auto it = state_->apps.find(pid);
    // Like the platform, an application element can be made for any pid; reads of one that
    // names no app fail as invalid elements.
    if (it == state_->apps.end()) {
        return Element(this, (std::uint64_t(1) << 62) | std::uint32_t(pid));
    }
    return Element(this, it->second.token);
}

// Counts the call, runs due script steps and decides whether the element's app answers.
#define SIM_GATE(element, counter)                                                                 \
    Gate gate;                                                                                     \
    {                                                                                              \
        auto& s = *state_;                                                                         \
        ++s.counts.counter;                                                                        \
        ++s.callsSeen;                                                                             \
        for (auto& step : s.script) {                                                              \
            if (!step.applied && s.callsSeen > step.afterCalls) {                                  \
                step.applied = true;                                                               \
                for (auto& c : step.changes) {                                                     \
                    s.apply(c);                                                                    \
                }                                                                                  \
            }                                                                                      \
        }                                                                                          \
        gate = s.enter(this, element);                                                             \
    }

AXResult<std::vector<AttributeAnswer>>
SimulatedAccessibility::copyMultipleAttributeValues(const Element& element,
                                                    const std::vector<std::string>& names) const {
    AXResult<std::vector<AttributeAnswer>> result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, batched);
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result.error = gate.error;
        } else {
            result = AXResult<std::vector<AttributeAnswer>>::ok(state_->readAll(gate.node, names));
        }
    }
    clock_.sleep(delay);
    return result;
}

std::optional<std::vector<TreeReadEntry>>
SimulatedAccessibility::readElements(const std::vector<ElementReadRequest>& requests) const {
    std::vector<TreeReadEntry> out;
    out.reserve(requests.size());
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        ++state_->counts.severalElements;
        for (auto& request : requests) {
            SIM_GATE(request.element, elementsRead);
            delay = std::max(delay, gate.delay);
            auto& entry = out.emplace_back();
            entry.element = request.element;
            entry.error = gate.error;
            if (gate.error != AXError::success) {
                continue;
            }
            entry.attributes = state_->readAll(gate.node, request.attributes);
            if (request.actions) {
                entry.actions = state_->actionsOf(gate.node);
            }
        }
    }
    clock_.sleep(delay);
    return out;
}

int SimulatedAccessibility::callWindow() const {
    return callWindow_.load();
}

void SimulatedAccessibility::setCallWindow(int calls) {
    callWindow_.store(calls);
}

AXResult<Value> SimulatedAccessibility::copyAttributeValue(const Element& element,
                                                           std::string_view name) const {
    AXResult<Value> result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, single);
        if (state_->logging) {
            ++state_->singleByName[std::string(name)];
        }
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result.error = gate.error;
        } else if (!gate.node) {
            // The system-wide element knows the apps, the focused app and its focused element.
            auto& s = *state_;
            auto app = s.focusedApp ? s.apps.find(*s.focusedApp) : s.apps.end();
            if (name == "AXChildren") {
                ElementList list;
                for (auto& [pid, a] : s.apps) {
                    list.push_back(Element(this, a.token));
                }
                result = AXResult<Value>::ok(std::move(list));
            } else if (app == s.apps.end()) {
                result.error = AXError::noValue;
            } else if (name == "AXFocusedApplication") {
                result = AXResult<Value>::ok(Element(this, app->second.token));
            } else if (name == "AXFocusedUIElement") {
                auto* f = s.node(app->second.focused);
                if (f && f->alive) {
                    result = AXResult<Value>::ok(Element(this, f->token));
                } else {
                    result.error = AXError::noValue;
                }
            } else {
                result.error = AXError::attributeUnsupported;
            }
        } else {
            if (state_->logging) {
                state_->log.emplace_back(gate.node->fixtureID, std::string(name));
            }
            auto answer = state_->read(*gate.node, name);
            result.error = answer.error;
            result.value = std::move(answer.value);
        }
    }
    clock_.sleep(delay);
    return result;
}

AXResult<Value> SimulatedAccessibility::copyParameterizedAttributeValue(
    const Element& element, std::string_view name, const Value& parameter) const {
    AXResult<Value> result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, parameterized);
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result.error = gate.error;
        } else if (!gate.node) {
            result.error = AXError::parameterizedAttributeUnsupported;
        } else if (name == "AXUIElementsForSearchPredicate") {
            // Buttons and toggles below the element, depth first, whose title or description
            // holds the text.
            auto* predicate = std::get_if<SearchPredicate>(&parameter);
            if (predicate && predicate->searchKey == "AXSelectedTextSearchKey") {
                // The texts below the element, depth first, that hold a selection.
                ElementList found;
                std::vector<std::uint64_t> todo(gate.node->children.rbegin(),
                                                gate.node->children.rend());
                while (!todo.empty()) {
                    const auto token = todo.back();
                    todo.pop_back();
                    const Node* n = state_->node(token);
                    if (!n || !n->alive) {
                        continue;
                    }
                    const auto selected = state_->textAttribute(*n, "AXSelectedText");
                    if (selected && !selected->empty() && !state_->isSecure(*n)) {
                        found.push_back(Element(this, token));
                    }
                    todo.insert(todo.end(), n->children.rbegin(), n->children.rend());
                }
                result = AXResult<Value>::ok(std::move(found));
            } else if (!predicate || predicate->searchKey != "AXButtonSearchKey") {
                result.error = AXError::illegalArgument;
            } else {
                const auto text = QString::fromStdString(predicate->searchText).toLower();
                auto holds = [&](const Node& n, std::string_view attribute) {
                    auto v = state_->textAttribute(n, attribute);
                    return v && QString::fromUtf8(v->data(), qsizetype(v->size()))
                                    .toLower()
                                    .contains(text);
                };
                ElementList found;
                std::vector<std::uint64_t> todo(gate.node->children.rbegin(),
                                                gate.node->children.rend());
                while (!todo.empty()) {
                    const auto token = todo.back();
                    todo.pop_back();
                    const Node* n = state_->node(token);
                    if (!n || !n->alive) {
                        continue;
                    }
                    const auto role = state_->textAttribute(*n, "AXRole");
                    const auto subrole = state_->textAttribute(*n, "AXSubrole");
                    const bool button =
                        role == "AXButton" || (role == "AXCheckBox" && subrole == "AXToggle");
                    if (button && (holds(*n, "AXTitle") || holds(*n, "AXDescription"))) {
                        found.push_back(Element(this, token));
                        if (predicate->resultsLimit > 0 &&
                            int(found.size()) >= predicate->resultsLimit) {
                            break;
                        }
                    }
                    todo.insert(todo.end(), n->children.rbegin(), n->children.rend());
                }
                result = AXResult<Value>::ok(std::move(found));
            }
        } else if (name != "AXStringForRange" && name != "AXBoundsForRange" &&
                   name != "AXLineRangeForIndex") {
            result.error = AXError::parameterizedAttributeUnsupported;
        } else if (state_->isSecure(*gate.node)) {
            result.error = AXError::noValue;
        } else if (name == "AXLineRangeForIndex") {
            // Only laid-out texts have lines.
            auto* index = std::get_if<Number>(&parameter);
            auto text = state_->textAttribute(*gate.node, "AXValue");
            if (!gate.node->layout || !text) {
                result.error = AXError::parameterizedAttributeUnsupported;
            } else if (!index) {
                result.error = AXError::illegalArgument;
            } else {
                const auto utf16 = QString::fromUtf8(text->data(), qsizetype(text->size()));
                const auto at = qsizetype(index->value);
                if (at < 0 || at > utf16.size()) {
                    result.error = AXError::illegalArgument;
                } else {
                    const auto lines = State::linesOf(utf16);
                    const auto& line = lines[State::lineOf(lines, at)];
                    result = AXResult<Value>::ok(Range{line.first, line.second});
                }
            }
        } else {
            auto* range = std::get_if<Range>(&parameter);
            auto text = state_->textAttribute(*gate.node, "AXValue");
            if (!range) {
                result.error = AXError::illegalArgument;
            } else if (!text) {
                result.error = AXError::noValue;
            } else {
                auto utf16 = QString::fromUtf8(text->data(), qsizetype(text->size()));
                if (range->location < 0 || range->length < 0 ||
                    range->location + range->length > utf16.size()) {
                    result.error = AXError::illegalArgument;
                } else if (name == "AXStringForRange") {
                    result = AXResult<Value>::ok(
                        utf16.mid(qsizetype(range->location), qsizetype(range->length))
                            .toStdString());
                } else if (auto frame = state_->frameOf(*gate.node); frame && gate.node->layout) {
                    // The union of the characters' boxes, line by line.
                    const auto lines = State::linesOf(utf16);
                    auto box = State::charBox(*frame, *gate.node->layout, lines, range->location);
                    if (range->length == 0) {
                        box.width = 0;
                    }
                    for (auto k = range->location + 1; k < range->location + range->length; ++k) {
                        const auto c = State::charBox(*frame, *gate.node->layout, lines, k);
                        const double x = std::min(box.x, c.x);
                        const double y = std::min(box.y, c.y);
                        box = Rect{x, y, std::max(box.x + box.width, c.x + c.width) - x,
                                   std::max(box.y + box.height, c.y + c.height) - y};
                    }
                    result = AXResult<Value>::ok(box);
                } else {
                    auto& attrs = gate.node->attributes;
                    auto p = attrs.find("AXPosition");
                    auto sz = attrs.find("AXSize");
                    if (p == attrs.end() || sz == attrs.end()) {
                        result.error = AXError::noValue;
                    } else {
                        auto pt = std::get<Point>(p->second);
                        auto size = std::get<Size>(sz->second);
                        // Glyphs are laid out evenly across the element's width.
                        double per = utf16.isEmpty() ? 0 : size.width / double(utf16.size());
                        result =
                            AXResult<Value>::ok(Rect{pt.x + per * double(range->location), pt.y,
                                                     per * double(range->length), size.height});
                    }
                }
            }
        }
    }
    clock_.sleep(delay);
    return result;
}

AXResult<std::vector<std::string>>
SimulatedAccessibility::copyActionNames(const Element& element) const {
    AXResult<std::vector<std::string>> result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, actionNames);
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result.error = gate.error;
        } else {
            result = state_->actionsOf(gate.node);
        }
    }
    clock_.sleep(delay);
    return result;
}

AXResult<bool> SimulatedAccessibility::isAttributeSettable(const Element& element,
                                                           std::string_view name) const {
    AXResult<bool> result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, settable);
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result.error = gate.error;
        } else {
            result = AXResult<bool>::ok(gate.node && gate.node->settable.count(name) > 0);
        }
    }
    clock_.sleep(delay);
    return result;
}

AXError SimulatedAccessibility::setAttributeValue(const Element& element, std::string_view name,
                                                  const Value& value) const {
    WriteHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = writeHook_;
    }
    if (hook) {
        if (auto answer =
                hooked(element, [&](const std::string& id) { return hook(id, name, value); })) {
            std::lock_guard lock(mutex_);
            ++state_->counts.writes;
            return *answer;
        }
    }
    AXError result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, writes);
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result = gate.error;
        } else if (!gate.node || !gate.node->settable.count(name)) {
            result = AXError::attributeUnsupported;
        } else {
            gate.node->attributes[std::string(name)] = value;
            result = AXError::success;
        }
    }
    clock_.sleep(delay);
    return result;
}

AXError SimulatedAccessibility::performAction(const Element& element,
                                              std::string_view action) const {
    ActionHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = actionHook_;
    }
    if (hook) {
        if (auto answer =
                hooked(element, [&](const std::string& id) { return hook(id, action); })) {
            std::lock_guard lock(mutex_);
            ++state_->counts.performed;
            return *answer;
        }
    }
    AXError result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(element, performed);
        delay = gate.delay;
        if (gate.error != AXError::success) {
            result = gate.error;
        } else if (!gate.node || !gate.node->actions ||
                   std::find(gate.node->actions->begin(), gate.node->actions->end(), action) ==
                       gate.node->actions->end()) {
            result = AXError::actionUnsupported;
        } else {
            state_->performed.emplace_back(gate.node->fixtureID, std::string(action));
            result = AXError::success;
        }
    }
    clock_.sleep(delay);
    return result;
}

namespace {

bool contains(const Node& n, double x, double y) {
    auto p = n.attributes.find("AXPosition");
    auto s = n.attributes.find("AXSize");
    if (p == n.attributes.end() || s == n.attributes.end()) {
        return false;
    }
    auto* pt = std::get_if<Point>(&p->second);
    auto* sz = std::get_if<Size>(&s->second);
    return pt && sz && x >= pt->x && y >= pt->y && x < pt->x + sz->width && y < pt->y + sz->height;
}

} // namespace

AXResult<Element> SimulatedAccessibility::elementAtPosition(const Element& application, double x,
                                                            double y) const {
    AXResult<Element> result;
    double delay = 0;
    {
        std::lock_guard lock(mutex_);
        SIM_GATE(application, hitTests);
        delay = gate.delay;
        auto& s = *state_;
        // Later children are drawn above earlier ones, so they are tried first.
        std::function<std::uint64_t(std::uint64_t)> deepest =
            [&](std::uint64_t t) -> std::uint64_t {
            Node* n = s.node(t);
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
                if (auto hit = deepest(*it)) {
                    return hit;
                }
            }
            return contains(*n, x, y) ? t : 0;
        };
        std::vector<std::uint64_t> roots;
        if (gate.error != AXError::success) {
            result.error = gate.error;
        } else {
            if (gate.node) {
                roots = gate.node->children;
            } else {
                for (auto& [pid, app] : s.apps) {
                    auto& children = s.nodes[app.token].children;
                    roots.insert(s.focusedApp == pid ? roots.begin() : roots.end(),
                                 children.begin(), children.end());
                }
            }
            result.error = AXError::noValue;
            for (auto r : roots) {
                if (auto hit = deepest(r)) {
                    result = AXResult<Element>::ok(Element(this, hit));
                    break;
                }
            }
        }
    }
    clock_.sleep(delay);
    return result;
}

AXError SimulatedAccessibility::setMessagingTimeout(const Element& element, double seconds) const {
    std::lock_guard lock(mutex_);
    if (seconds < 0 || element.backend() != this) {
        return AXError::illegalArgument;
    }
    if (element.token() == systemWideToken) {
        state_->globalTimeout = seconds;
        return AXError::success;
    }
    Node* n = state_->node(element.token());
    if (!n || !n->alive) {
        return AXError::invalidElement;
    }
    n->timeout = seconds;
    return AXError::success;
}

AXResult<ProcessID> SimulatedAccessibility::pid(const Element& element) const {
    std::lock_guard lock(mutex_);
    if (element.backend() != this || element.token() == systemWideToken) {
        return AXResult<ProcessID>::fail(AXError::illegalArgument);
    }
    Node* n = state_->node(element.token());
    if (!n) {
        return AXResult<ProcessID>::fail(AXError::invalidElement);
    }
    // The owning process stays known after the element went away, as on the platform.
    return AXResult<ProcessID>::ok(n->pid);
}

std::optional<std::uint32_t> SimulatedAccessibility::windowNumber(const Element& window) const {
    std::lock_guard lock(mutex_);
    if (window.backend() != this) {
        return std::nullopt;
    }
    Node* n = state_->node(window.token());
    if (!n || !n->alive) {
        return std::nullopt;
    }
    return n->windowNumber;
}

} // namespace torvane::platform::ax
