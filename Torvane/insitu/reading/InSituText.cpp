// The walk of one window read: nodes handled in the order they were queued (breadth first), each
// level read in batches with all its calls in flight, pieces made of text lines, field values and
// leaves, then refined, sorted into document order and outlined.

#include "Torvane/insitu/reading/InSituText.h"

#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituTextWalk.h"
#include "platform/accessibility/SecureText.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace torvane::insitu::InSituText {

namespace ax = platform::ax;
using detail::Walk;

namespace {

// What every node's batch asks for. The value comes with the batch, so that a leaf or a field
// costs no round trip of its own.
enum Attribute {
    position,
    size,
    role,
    subrole,
    children,
    roleDescription,
    title,
    description,
    value,
    attributeCount
};
const std::vector<std::string>& nodeAttributes() {
    static const std::vector<std::string> names = {
        "AXPosition",        "AXSize",  "AXRole",        "AXSubrole", "AXChildren",
        "AXRoleDescription", "AXTitle", "AXDescription", "AXValue"};
    return names;
}

// A coordinate this far off any screen is no place on it.
constexpr double farOff = 1e7;

struct NodeRead {
    ax::AXError error = ax::AXError::success; // the element itself could not be read
    std::vector<ax::OptionalValue> values;    // parallel to nodeAttributes(); none when failed
    std::vector<ax::AXError> errors;
};

std::vector<NodeRead> readBatch(const ax::Accessibility& backend,
                                const std::vector<Element>& elements) {
    const auto& names = nodeAttributes();
    std::vector<NodeRead> out(elements.size());
    auto fill = [&](NodeRead& read, const std::vector<ax::AttributeAnswer>& answers) {
        read.values.assign(names.size(), std::nullopt);
        read.errors.assign(names.size(), ax::AXError::noValue);
        if (answers.size() != names.size()) {
            return; // not one answer a name: nothing of it counts
        }
        for (std::size_t k = 0; k < names.size(); ++k) {
            read.errors[k] = answers[k].error;
            if (answers[k].error == ax::AXError::success) {
                read.values[k] = answers[k].value;
            }
        }
    };
    std::vector<ax::ElementReadRequest> requests;
    requests.reserve(elements.size());
    for (const auto& e : elements) {
        requests.push_back({e, names, false});
    }
    if (auto entries = backend.readElements(requests);
        entries && entries->size() == elements.size()) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            auto& entry = (*entries)[i];
            out[i].error = entry.error;
            if (entry.error == ax::AXError::success) {
                fill(out[i], entry.attributes);
            }
        }
        return out;
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        auto answer = backend.copyMultipleAttributeValues(elements[i], names);
        out[i].error = answer.error;
        if (answer.isOk()) {
            fill(out[i], *answer.value);
        }
    }
    return out;
}

const std::string* text(const ax::OptionalValue& v) {
    return ax::asString(v);
}

std::string trimmed(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed().toStdString();
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string lowered(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}

std::optional<ax::Range> rangeValue(const ax::OptionalValue& v) {
    if (auto* r = v ? std::get_if<ax::Range>(&*v) : nullptr) {
        return *r;
    }
    return std::nullopt;
}

std::optional<Rect> rectValue(const ax::OptionalValue& v) {
    if (auto* r = v ? std::get_if<Rect>(&*v) : nullptr) {
        if (std::isfinite(r->x) && std::isfinite(r->y) && std::isfinite(r->width) &&
            std::isfinite(r->height)) {
            return *r;
        }
    }
    return std::nullopt;
}

// A parameterized read: its value, or none with the error.
ax::OptionalValue parameterized(const Element& e, std::string_view name, const ax::Value& p,
                                ax::AXError* error) {
    auto r = e.backend()->copyParameterizedAttributeValue(e, name, p);
    *error = r.error;
    return r.error == ax::AXError::success ? r.value : std::nullopt;
}

ax::OptionalValue single(const Element& e, std::string_view name, ax::AXError* error) {
    auto r = e.backend()->copyAttributeValue(e, name);
    *error = r.error;
    return r.error == ax::AXError::success ? r.value : std::nullopt;
}

bool gaveUp(ax::AXError e) {
    return e == ax::AXError::cannotComplete || e == ax::AXError::invalidElement;
}

class Walker {
public:
    Walker(Walk& walk, const ReadOptions& options)
        : w_(walk)
        , options_(options) {}

    bool excluded = false;

    // Handles node i with what its batch read.
    void handle(int i, const NodeRead& read) {
        const auto& e = w_.nodes[std::size_t(i)];
        if (read.error != ax::AXError::success) {
            if (gaveUp(read.error)) {
                w_.note("", ax::toString(read.error));
            }
            return;
        }
        const auto& v = read.values;
        auto* point = v[position] ? std::get_if<ax::Point>(&*v[position]) : nullptr;
        auto* extent = v[size] ? std::get_if<ax::Size>(&*v[size]) : nullptr;
        const std::string roleName = text(v[role]) ? *text(v[role]) : std::string();
        if (!point || !extent) {
            if (gaveUp(read.errors[position]) || gaveUp(read.errors[size])) {
                w_.note(roleName, ax::toString(gaveUp(read.errors[position]) ? read.errors[position]
                                                                             : read.errors[size]));
            }
            return;
        }
        const Rect rect{point->x, point->y, extent->width, extent->height};
        if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
            !std::isfinite(rect.height)) {
            return;
        }
        if (std::abs(rect.x) > farOff || std::abs(rect.y) > farOff || rect.width > farOff ||
            rect.height > farOff) {
            w_.note(roleName, "its extents are no rectangle on screen");
            return;
        }
        if (rect.width < 0 || rect.height < 0) {
            // No place of its own (GTK gives the hidden tab of a notebook's page none), but what
            // it holds may show: its children are read, it gives no piece and no box.
            w_.note(roleName, "its extents are no rectangle on screen");
            const auto subroleText = text(v[subrole]) ? *text(v[subrole]) : std::string();
            // In the outline by its role alone, so that what it holds keeps its place there.
            w_.outline[std::size_t(i)] = {
                std::string(std::size_t(std::min(w_.depths[std::size_t(i)], 60)) * 2, ' ') +
                roleName + (subroleText.empty() ? std::string() : "/" + subroleText)};
            if (!ax::isSecureTextField(roleName, subroleText)) {
                queue(i, capture::elementArray(v[children]), w_.regions[std::size_t(i)]);
            }
            return;
        }
        if (!detail::isEmpty(rect) && !detail::intersects(rect, w_.frame)) {
            return;
        }
        const std::string subroleName = text(v[subrole]) ? *text(v[subrole]) : std::string();
        const auto* titleText = text(v[title]);
        const auto* descriptionText = text(v[description]);
        const std::string kindText =
            text(v[roleDescription]) ? *text(v[roleDescription]) : std::string();
        w_.boxes[std::size_t(i)] = detail::Box{rect, roleName};
        w_.kinds[std::size_t(i)] =
            lowered(!kindText.empty() ? kindText
                                      : (roleName.size() > 2 ? roleName.substr(2) : std::string()));
        std::string label;
        for (const auto* candidate : {titleText, descriptionText}) {
            if (candidate && !clean(*candidate, 40).empty()) {
                label = clean(*candidate, 400);
                break;
            }
        }
        w_.labels[std::size_t(i)] = detail::Label{roleName, subroleName, label};

        const int depth = w_.depths[std::size_t(i)];
        std::string entry(std::size_t(std::min(depth, 60)) * 2, ' ');
        const std::string indent = entry;
        entry += roleName;
        if (!subroleName.empty()) {
            entry += "/" + subroleName;
        }
        entry += " [" + std::to_string(std::int64_t(rect.x)) + "," +
                 std::to_string(std::int64_t(rect.y)) + "," +
                 std::to_string(std::int64_t(rect.width)) + "," +
                 std::to_string(std::int64_t(rect.height)) + "]";
        if (!label.empty()) {
            entry += " " + quoted(clean(label, 300));
        }
        auto& outline = w_.outline[std::size_t(i)];
        outline = {entry};

        if (roleName == "AXWebArea") {
            ax::AXError error = ax::AXError::success;
            auto url = single(e, "AXURL", &error);
            std::optional<std::string> address;
            if (auto* u = url ? std::get_if<ax::Url>(&*url) : nullptr) {
                address = u->absoluteString;
            } else if (auto* s = text(url)) {
                address = *s;
            }
            if (address) {
                // An excluded page ends the read before anything below it is asked.
                if (options_.excludedPage && options_.excludedPage(*address)) {
                    excluded = true;
                    return;
                }
                w_.urls.push_back(*address);
            }
        }

        std::optional<std::string> pane;
        const int parent = w_.parents[std::size_t(i)];
        if (parent >= 0 && w_.roleOf(parent) == "AXSplitGroup" && roleName != "AXSplitter") {
            pane = splitSide(i, parent);
        }
        const auto r =
            region(roleName, subroleName, kindText, label, pane, w_.regions[std::size_t(i)]);
        const bool secure = ax::isSecureTextField(roleName, subroleName);

        bool finished = false;
        if (!secure && (roleName == "AXTextArea" || roleName == "AXTextField")) {
            ax::AXError error = ax::AXError::success;
            auto visible = single(e, "AXVisibleCharacterRange", &error);
            if (gaveUp(error)) {
                w_.note(roleName, ax::toString(error));
            }
            if (visible) {
                const auto range = rangeValue(visible).value_or(ax::Range{0, 0});
                const int lines = readLines(i, e, rect, range, r, indent, roleName);
                if (lines > 0) {
                    finished = true;
                } else if (!detail::contains(w_.frame, rect)) {
                    finished = true;
                } else if (auto* value = text(v[InSituText::value]); value && says(*value)) {
                    outline.front() += " = " + quoted(clean(*value, 300));
                    addPiece(i, trimmed(*value), rect, e, std::nullopt, std::nullopt, r);
                    finished = true;
                }
            }
        }
        if (finished) {
            return;
        }
        const auto kids = capture::elementArray(v[children]);
        if (kids.empty() && !secure) {
            std::string leaf;
            if (auto* s = text(v[value])) {
                leaf = *s;
            } else if (titleText) {
                leaf = *titleText;
            } else if (descriptionText) {
                leaf = *descriptionText;
            }
            const auto t = trimmed(leaf);
            const bool keep = (says(leaf) || (roleName == "AXStaticText" && !t.empty())) &&
                              rect.width > 2 && rect.height > 2 &&
                              detail::intersects(rect, w_.frame);
            if (keep) {
                if (clean(leaf, 400) != label) {
                    outline.front() += " = " + quoted(clean(leaf, 300));
                }
                addPiece(i, t, rect, e, std::nullopt, std::nullopt, r);
                if (looksCut(leaf, rect)) {
                    w_.cutCandidates.emplace_back(w_.pieces.size() - 1, leaf);
                }
            }
        }
        queue(i, kids, r);
    }

private:
    // The visible lines of a text field or area, walked by range from its first visible offset
    // (the bus numbers no lines): at most 121 of them, while fewer than 300 pieces exist. Gives
    // how many became pieces.
    int readLines(int i, const Element& e, const Rect&, const ax::Range& visible, const Region& r,
                  const std::string& indent, const std::string& roleName) {
        const std::int64_t first = visible.location;
        const std::int64_t last = std::max(visible.location, visible.location + visible.length - 1);
        if (first < 0) {
            return 0;
        }
        int made = 0;
        std::int64_t offset = first;
        for (int n = 0; n < maxLines && int(w_.pieces.size()) < maxPieces; ++n) {
            ax::AXError error = ax::AXError::success;
            auto lineRange = rangeValue(
                parameterized(e, "AXLineRangeForIndex", ax::Number{double(offset)}, &error));
            if (!lineRange) {
                if (gaveUp(error)) {
                    w_.note(roleName, ax::toString(error)); // what was read so far stays
                }
                break;
            }
            if (lineRange->location > last || lineRange->location < 0 || lineRange->length < 0) {
                break;
            }
            const std::int64_t next = std::max(lineRange->location + lineRange->length, offset + 1);
            auto piece = readLine(e, *lineRange, &error);
            if (gaveUp(error)) {
                w_.note(roleName, ax::toString(error));
                break;
            }
            if (piece) {
                auto& [untrimmed, bounds] = *piece;
                addPiece(i, trimmed(untrimmed), bounds, e, *lineRange, untrimmed, r);
                w_.outline[std::size_t(i)].push_back(indent + "  line " +
                                                     quoted(clean(untrimmed, 300)));
                ++made;
            }
            if (next > last) {
                break;
            }
            offset = next;
        }
        return made;
    }

    // One line's text and bounds, when it says something on screen.
    std::optional<std::pair<std::string, Rect>> readLine(const Element& e, const ax::Range& range,
                                                         ax::AXError* error) {
        auto string = parameterized(e, "AXStringForRange", range, error);
        auto* s = text(string);
        if (!s || trimmed(*s).empty()) {
            return std::nullopt;
        }
        auto bounds = rectValue(parameterized(e, "AXBoundsForRange", range, error));
        if (!bounds || !detail::intersects(*bounds, w_.frame)) {
            return std::nullopt;
        }
        return std::pair{*s, *bounds};
    }

    void addPiece(int i, std::string textOf, const Rect& rect, const Element& e,
                  std::optional<ax::Range> range, std::optional<std::string> line,
                  const Region& r) {
        InSituElement piece;
        piece.text = std::move(textOf);
        piece.rect = rect;
        piece.ax = e;
        piece.range = range;
        piece.line = std::move(line);
        piece.ancestry = w_.ancestry(i);
        w_.pieces.push_back(std::move(piece));
        w_.owners.push_back(i);
        w_.nodeRegions[std::size_t(i)] = r;
    }

    void queue(int i, const ax::ElementList& kids, const Region& r) {
        const auto& inherited = w_.regions[std::size_t(i)];
        const int start = r.name() == inherited.name() ? w_.regionStarts[std::size_t(i)] : i;
        for (const auto& child : kids) {
            if (int(w_.nodes.size()) >= maxNodes) {
                break; // never handled
            }
            w_.nodes.push_back(child);
            w_.parents.push_back(i);
            w_.depths.push_back(w_.depths[std::size_t(i)] + 1);
            w_.regions.push_back(r);
            w_.regionStarts.push_back(start);
            w_.boxes.emplace_back();
            w_.kinds.emplace_back();
            w_.labels.emplace_back();
            w_.outline.emplace_back();
            w_.nodeRegions.emplace_back();
        }
    }

    // "split side k of n" for a child of a split group, counting the children that are no
    // splitters; none with fewer than two of them.
    std::optional<std::string> splitSide(int i, int parent) {
        auto it = sides_.find(parent);
        if (it == sides_.end()) {
            std::vector<Element> kept;
            const auto& group = w_.nodes[std::size_t(parent)];
            const auto kids = capture::elementArray(
                group.backend()->copyAttributeValue(group, "AXChildren").value);
            std::vector<ax::ElementReadRequest> requests;
            for (const auto& k : kids) {
                requests.push_back({k, std::vector<std::string>{"AXRole"}, false});
            }
            auto roles = kids.empty() ? std::nullopt : group.backend()->readElements(requests);
            for (std::size_t k = 0; k < kids.size(); ++k) {
                std::optional<std::string> roleText;
                if (roles && roles->size() == kids.size()) {
                    const auto& entry = (*roles)[k];
                    if (entry.error == ax::AXError::success && !entry.attributes.empty() &&
                        entry.attributes[0].error == ax::AXError::success) {
                        if (auto* s = ax::asString(entry.attributes[0].value)) {
                            roleText = *s;
                        }
                    }
                } else {
                    const auto read = kids[k].backend()->copyAttributeValue(kids[k], "AXRole");
                    if (auto* s = ax::asString(read.value)) {
                        roleText = *s;
                    }
                }
                if (roleText != "AXSplitter") {
                    kept.push_back(kids[k]);
                }
            }
            it = sides_.emplace(parent, std::move(kept)).first;
        }
        const auto& kept = it->second;
        if (kept.size() < 2) {
            return std::nullopt;
        }
        const auto& e = w_.nodes[std::size_t(i)];
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (kept[k] == e) {
                return "split side " + std::to_string(k + 1) + " of " + std::to_string(kept.size());
            }
        }
        return std::nullopt;
    }

    Walk& w_;
    const ReadOptions& options_;
    std::map<int, std::vector<Element>> sides_;
};

// The outline: each node's entries, then its children's, depth first from node 0.
std::vector<std::string> writeOutline(const Walk& w) {
    std::vector<std::string> tree;
    if (w.outline.empty() || w.outline[0].empty()) {
        return tree;
    }
    std::vector<std::vector<int>> kids(w.nodes.size());
    for (std::size_t n = 1; n < w.nodes.size(); ++n) {
        if (!w.outline[n].empty() && w.parents[n] >= 0) {
            kids[std::size_t(w.parents[n])].push_back(int(n));
        }
    }
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (const auto& entry : w.outline[std::size_t(n)]) {
            tree.push_back(characters::prefix(QString::fromStdString(entry), 2000).toStdString());
        }
        const auto& k = kids[std::size_t(n)];
        stack.insert(stack.end(), k.rbegin(), k.rend());
    }
    return tree;
}

} // namespace

InSituReading readSync(const Element& window, const Rect& frame, const ReadOptions& options) {
    InSituReading reading;
    const auto* backend = window.backend();
    if (!backend) {
        return reading;
    }
    platform::Clock& clock = *options.clock;
    const double started = clock.now();
    auto overdue = [&] { return clock.now() - started >= walkSeconds; };
    // Every call to the app being read waits at most 0.4 s: a hung app holds the text queue
    // (and with it "window.read") no longer than that a call.
    if (auto pid = backend->pid(window); pid.isOk()) {
        if (auto app = backend->applicationElement(*pid.value)) {
            backend->setMessagingTimeout(app, messagingTimeout);
        }
    }

    Walk w;
    w.frame = frame;
    w.clock = &clock;
    w.nodes = {window};
    w.parents = {-1};
    w.depths = {0};
    w.regions = {Region{}};
    w.regionStarts = {0};
    w.boxes.resize(1);
    w.kinds.resize(1);
    w.labels.resize(1);
    w.outline.resize(1);
    w.nodeRegions.resize(1);

    // A batch is at most the backend's window of calls in flight, so that none of them waits
    // in the app's queue past its time-out.
    const int calls = backend->callWindow();
    const std::size_t batch =
        calls > 0 ? std::size_t(std::max(1, calls / int(nodeAttributes().size()))) : 64;
    Walker walker(w, options);
    std::size_t next = 0;
    bool stopped = false;
    while (!stopped && next < w.nodes.size() && int(w.pieces.size()) < maxPieces) {
        if (overdue()) {
            break;
        }
        const std::size_t end = std::min(w.nodes.size(), next + batch);
        const std::vector<Element> elements(w.nodes.begin() + std::ptrdiff_t(next),
                                            w.nodes.begin() + std::ptrdiff_t(end));
        const auto reads = readBatch(*backend, elements);
        for (std::size_t i = next; i < end; ++i) {
            if (overdue() || int(w.pieces.size()) >= maxPieces) {
                stopped = true;
                break;
            }
            walker.handle(int(i), reads[i - next]);
            if (walker.excluded) {
                InSituReading none;
                none.excluded = true;
                return none;
            }
        }
        next = end;
    }

    detail::refine(w, reading);

    // Document order: by the chain of node numbers from the window down to the owner, a prefix
    // first; equal keys keep their order.
    std::vector<std::size_t> order(w.pieces.size());
    std::vector<std::vector<int>> keys(w.pieces.size());
    for (std::size_t k = 0; k < w.pieces.size(); ++k) {
        order[k] = k;
        keys[k] = w.chain(w.owners[k]);
        std::reverse(keys[k].begin(), keys[k].end());
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    reading.elements.reserve(order.size());
    for (auto k : order) {
        reading.elements.push_back(std::move(w.pieces[k]));
    }
    reading.tree = writeOutline(w);
    std::set<std::string> urls(w.urls.begin(), w.urls.end());
    reading.urls.assign(urls.begin(), urls.end());
    reading.notes = std::move(w.notes);
    return reading;
}

QCoro::Task<InSituReading> read(InSituWindow window, InSituDesktop desktop) {
    if (!desktop.text) {
        co_return InSituReading{};
    }
    auto* clock = &desktop.capture.clock();
    auto queue = desktop.text;
    auto reading =
        queue->run<InSituReading>([queue, window, clock](const ax::Accessibility* connection) {
            if (!connection) {
                return InSituReading{};
            }
            ReadOptions options;
            options.clock = clock;
            return readSync(queue->adopt(window.element), window.frame, options);
        });
    co_return co_await reading;
}

} // namespace torvane::insitu::InSituText
