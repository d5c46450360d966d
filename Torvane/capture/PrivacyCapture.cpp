#include "Torvane/capture/PrivacyCapture.h"

#include "KinestoKit/snapshot/AppSnapshot.h"
#include "KinestoKit/snapshot/ElementSummaries.h"
#include "KinestoKit/snapshot/TreeRenderer.h"
#include "platform/accessibility/SecureText.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace torvane::capture {

namespace {

using ax::Element;
using ax::ElementList;
using ax::OptionalValue;

constexpr int focusAncestorsSearched = 128;

// Runs `read` and fails the capture when it took the messaging time-out or longer.
template <class F>
auto guarded(platform::Clock& clock, F&& read) {
    const double start = clock.now();
    auto result = read();
    if (clock.now() - start >= axMessagingTimeout) {
        throw AXReadError::appNotResponding();
    }
    return result;
}

bool containsFolded(std::string_view text, std::string_view word) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()))
        .contains(QString::fromUtf8(word.data(), qsizetype(word.size())), Qt::CaseInsensitive);
}

std::string nfc(const std::string& text) {
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

// Distinct texts, sorted by their composed form, code point by code point.
std::vector<std::string> sortedTexts(const std::set<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    for (auto& t : texts) {
        keyed.emplace_back(nfc(t), t);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, t] : keyed) {
        out.push_back(t);
    }
    return out;
}

struct PrivacyWalk {
    int maxDepth;
    int maxNodes;
    const PrivacyRead& read;
    const PrivacyRows& rows;
    bool readsMenus;
    platform::Clock& clock;
    std::unordered_set<Element, ax::ElementHash> visited;
    std::set<std::string> texts;
    std::set<std::string> webAreaURLs;
    bool truncated = false;

    void collect(const OptionalValue& value) {
        if (!value) {
            return;
        }
        if (auto* s = std::get_if<std::string>(&*value)) {
            if (!s->empty()) {
                texts.insert(*s);
            }
        } else if (auto* url = std::get_if<ax::Url>(&*value)) {
            texts.insert(url->absoluteString);
        }
        // Numbers, flags, elements and ranges are no texts. (The layer has no attributed
        // strings: a text comes as a plain string, its links as the link elements' addresses.)
    }

    void visit(const Element& element, int depth) {
        if (visited.count(element)) {
            return;
        }
        if (depth > maxDepth || int(visited.size()) >= maxNodes) {
            truncated = true;
            return;
        }
        visited.insert(element);
        const auto& names = privacyWalkAttributes();
        const auto values = read(element, names);
        auto value = [&](std::string_view name) -> const OptionalValue& {
            static const OptionalValue none;
            for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
                if (names[i] == name) {
                    return values[i];
                }
            }
            return none;
        };
        auto text = [&](std::string_view name) -> std::optional<std::string> {
            auto* s = ax::asString(value(name));
            return s ? std::optional(*s) : std::nullopt;
        };
        const auto role = text("AXRole");
        const auto subrole = text("AXSubrole");

        // A secure field is marked; its content never reaches this walk (the read cache and
        // the backends refuse it), while its other texts are gathered as usual.
        for (const auto& kind : {role, subrole}) {
            if (kind && (containsFolded(*kind, "secure") || containsFolded(*kind, "password"))) {
                texts.insert("secure text field");
                break;
            }
        }
        for (const auto& name : privacyTextAttributes()) {
            collect(value(name));
        }
        if (role == "AXWebArea") {
            const auto& url = value("AXURL");
            if (auto* u = url ? std::get_if<ax::Url>(&*url) : nullptr) {
                webAreaURLs.insert(u->absoluteString);
            } else if (auto* s = ax::asString(url)) {
                webAreaURLs.insert(*s);
            }
        }
        // A text area that gives no value: its text by range.
        if (role == "AXTextArea" && !ax::isSecureTextField(role, subrole)) {
            auto* v = ax::asString(value("AXValue"));
            const auto& count = value("AXNumberOfCharacters");
            auto* n = count ? std::get_if<ax::Number>(&*count) : nullptr;
            if ((!v || v->empty()) && n && n->value >= 1) {
                const ax::Range range{0, std::int64_t(n->value)};
                for (auto attribute : {"AXAttributedStringForRange", "AXStringForRange"}) {
                    auto answer = guarded(clock, [&] {
                        return element.backend()
                                   ? element.backend()->copyParameterizedAttributeValue(
                                         element, attribute, range)
                                   : ax::AXResult<ax::Value>::fail(ax::AXError::failure);
                    });
                    if (answer.isOk()) {
                        collect(answer.value);
                        break;
                    }
                }
            }
        }
        // The layer has no text markers, so a web area's page text and a marked selection
        // come through the elements' own texts above.
        if (!readsMenus && role == "AXMenuBarItem") {
            return;
        }
        ElementList skipped;
        const auto rowList = elementArray(value("AXRows"));
        if (!rowList.empty() && rows) {
            const auto entered = rows(element, rowList);
            std::unordered_set<Element, ax::ElementHash> keep(entered.begin(), entered.end());
            for (auto& r : rowList) {
                if (!keep.count(r)) {
                    skipped.push_back(r);
                }
            }
        }
        for (auto name : {"AXChildren", "AXRows"}) {
            const auto& v = value(name);
            if (auto* single = ax::asElement(v)) {
                visit(*single, depth + 1);
            } else if (auto* list = ax::asElementList(v)) {
                for (auto& child : *list) {
                    if (std::find(skipped.begin(), skipped.end(), child) == skipped.end()) {
                        visit(child, depth + 1);
                    }
                }
            }
        }
    }
};

std::optional<std::string> frameText(const std::optional<ax::Rect>& frame) {
    if (!frame) {
        return std::nullopt;
    }
    std::string out = "[";
    const double parts[4] = {frame->x, frame->y, frame->width, frame->height};
    for (int i = 0; i < 4; ++i) {
        const double r = std::round(parts[i]); // halves away from zero
        if (!std::isfinite(r) || std::abs(r) > 9.0e15) {
            return std::nullopt; // written without a frame, never as a failure
        }
        if (i > 0) {
            out += ',';
        }
        out += std::to_string(static_cast<long long>(r));
    }
    return out + "]";
}

} // namespace

const std::vector<std::string>& privacyTextAttributes() {
    static const std::vector<std::string> names = {"AXRole",
                                                   "AXSubrole",
                                                   "AXRoleDescription",
                                                   "AXTitle",
                                                   "AXDescription",
                                                   "AXHelp",
                                                   "AXPlaceholderValue",
                                                   "AXValue",
                                                   "AXValueDescription",
                                                   "AXURL",
                                                   "AXSelectedText",
                                                   "AXNumberOfCharacters",
                                                   "AXFocused"};
    return names;
}

const std::vector<std::string>& privacyWalkAttributes() {
    static const std::vector<std::string> names = [] {
        auto n = privacyTextAttributes();
        n.push_back("AXChildren");
        n.push_back("AXRows");
        return n;
    }();
    return names;
}

NativeAXPrivacy collectAXPrivacy(const std::vector<Element>& roots, int maxDepth, int maxNodes,
                                 const PrivacyRead& read, const PrivacyRows& rows, bool readsMenus,
                                 platform::Clock& clock) {
    PrivacyWalk walk{maxDepth, maxNodes, read, rows, readsMenus, clock, {}, {}, {}, false};
    for (auto& root : roots) {
        walk.visit(root, 0);
    }
    return {sortedTexts(walk.texts), sortedTexts(walk.webAreaURLs), walk.truncated};
}

bool belongsToRoot(const Element& element, const Element& root) {
    Element current = element;
    for (int i = 0; i < focusAncestorsSearched; ++i) {
        if (current == root) {
            return true;
        }
        if (i + 1 == focusAncestorsSearched || !current.backend()) {
            return false;
        }
        auto parent = current.backend()->copyAttributeValue(current, "AXParent");
        auto* e = parent.isOk() ? std::get_if<Element>(&*parent.value) : nullptr;
        if (!e || e->isNull()) {
            return false;
        }
        current = *e;
    }
    return false;
}

std::vector<std::string> framed(const std::vector<std::string>& lines,
                                const std::vector<kinesto::AccessibilityTreeNode>& nodes) {
    std::vector<std::string> out = lines;
    std::size_t cursor = 0;
    for (const auto& node : nodes) {
        const std::string expected =
            std::string(std::size_t(node.depth), '\t') + std::to_string(node.record->index);
        if (cursor >= lines.size()) {
            return lines;
        }
        const auto& line = lines[cursor];
        const bool matches = line == expected || (line.size() > expected.size() &&
                                                  line.compare(0, expected.size(), expected) == 0 &&
                                                  line[expected.size()] == ' ');
        if (!matches) {
            return lines;
        }
        if (auto frame = frameText(node.record->localFrame)) {
            out[cursor] = expected + " " + *frame + line.substr(expected.size());
        }
        cursor += 1 + node.state.detailLines.size();
    }
    return cursor == lines.size() ? out : lines;
}

CapturedWindow captureAccessibility(const Element& root, const std::optional<Element>& menuBar,
                                    const std::optional<Element>& focusedElement,
                                    const std::optional<NativeRect>& windowBounds,
                                    const kinesto::AccessibilityTreeLimits& limits,
                                    int privacyMaxNodes, bool readsActions, bool readsMenus,
                                    platform::Clock& clock) {
    // 1. The focus counts only inside this window.
    std::optional<Element> focused;
    if (focusedElement && belongsToRoot(*focusedElement, root)) {
        focused = focusedElement;
    }

    // 2. One cache for the walk and the outline. It prefetches the outline's attributes and the
    // walk's, so a backend that reads whole trees at once reads them in one go.
    auto reader = kinesto::AXReadCache::Reader::live();
    if (!readsActions) {
        reader.actions = [](const Element&) { return std::optional<std::vector<std::string>>(); };
        reader.tree = nullptr;
    }
    auto names = kinesto::renderedAttributes();
    for (const auto& n : privacyWalkAttributes()) {
        if (std::find(names.begin(), names.end(), n) == names.end()) {
            names.push_back(n);
        }
    }
    kinesto::AXReadCache cache(names, reader);
    const int budget =
        std::min(std::max(privacyMaxNodes, limits.maxNodeCount), wholeWindowMaxNodes);
    std::vector<Element> roots{root};
    if (menuBar && *menuBar != root) {
        roots.push_back(*menuBar);
    }
    for (auto& r : roots) {
        guarded(clock, [&] {
            cache.prefetchTree(r, budget + budget / 4, limits.maxDepth);
            return 0;
        });
    }

    // 3. The privacy walk.
    NativeAXPrivacy privacy;
    {
        kinesto::AXReadCache::Scope scope(&cache);
        PrivacyRead read = [&](const Element& e, const std::vector<std::string>& n) {
            guarded(clock, [&] {
                cache.batch(e, n);
                return 0;
            });
            return guarded(clock, [&] { return cache.values(e, n); });
        };
        PrivacyRows rows = [&](const Element& e, const ElementList& all) {
            auto shown = guarded(clock, [&] { return kinesto::onScreenRows(all, e); });
            return shown.empty() ? all : shown;
        };
        std::vector<Element> walkRoots{root};
        if (menuBar) {
            walkRoots.push_back(*menuBar);
        }
        privacy = collectAXPrivacy(walkRoots, limits.maxDepth, privacyMaxNodes, read, rows,
                                   readsMenus, clock);
    }

    // 4. The outline.
    kinesto::RenderContext context;
    if (windowBounds) {
        context.windowBounds =
            ax::Rect{windowBounds->x, windowBounds->y, windowBounds->width, windowBounds->height};
    }
    context.focusedElement = focused;
    context.textLimit = kinesto::SnapshotTextLimit::defaults();
    context.treeLimits = {privacy.truncated ? limits.maxNodeCount : wholeWindowMaxNodes,
                          limits.maxDepth};
    kinesto::TreeRenderer renderer(context, cache);
    renderer.render(root, 0, {}, std::nullopt);
    if (menuBar && *menuBar != root) {
        renderer.render(*menuBar, 0, {}, std::nullopt);
    }
    if (!renderer.focusedSummary && focused) {
        renderer.render(*focused, 0, {}, std::nullopt);
    }

    // 5. The records.
    CapturedWindow out;
    out.privacy = std::move(privacy);
    out.outline.lines = framed(renderer.lines, renderer.nodes);
    out.outline.focusedLine = renderer.focusedSummary;
    if (focused) {
        kinesto::AXReadCache::Scope scope(&cache);
        out.outline.selectedText =
            kinesto::copySelectedText(*focused, kinesto::SnapshotTextLimit::defaults());
    }
    return out;
}

void wakeAccessibility(const Element& element, platform::Clock& clock) {
    if (!element.backend()) {
        return;
    }
    for (auto attribute : {"AXManualAccessibility", "AXEnhancedUserInterface"}) {
        guarded(clock,
                [&] { return element.backend()->setAttributeValue(element, attribute, true); });
    }
}

OptionalValue axValue(const Element& element, std::string_view attribute) {
    if (!element.backend()) {
        return std::nullopt;
    }
    auto read = [&](std::string_view name) -> OptionalValue {
        auto answer = element.backend()->copyAttributeValue(element, name);
        return answer.error == ax::AXError::success ? answer.value : std::nullopt;
    };
    auto text = [&](std::string_view name) -> std::optional<std::string> {
        const auto value = read(name);
        auto* s = ax::asString(value);
        return s ? std::optional(*s) : std::nullopt;
    };
    if (ax::isPasswordText(attribute, text)) {
        return std::nullopt;
    }
    return read(attribute);
}

ElementList elementArray(const OptionalValue& value) {
    if (auto* list = ax::asElementList(value)) {
        ElementList out;
        for (auto& e : *list) {
            if (!e.isNull()) {
                out.push_back(e);
            }
        }
        return out;
    }
    return {};
}

std::optional<std::string> stringAttribute(const Element& element, std::string_view attribute) {
    auto value = axValue(element, attribute);
    if (auto* s = ax::asString(value)) {
        return *s;
    }
    return std::nullopt;
}

std::optional<NativeRect> rectForElement(const Element& element) {
    auto position = axValue(element, "AXPosition");
    auto size = axValue(element, "AXSize");
    auto* p = position ? std::get_if<ax::Point>(&*position) : nullptr;
    auto* s = size ? std::get_if<ax::Size>(&*size) : nullptr;
    if (!p || !s) {
        return std::nullopt;
    }
    return NativeRect::checked(p->x, p->y, s->width, s->height);
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty() ? text : std::nullopt;
}

} // namespace torvane::capture
