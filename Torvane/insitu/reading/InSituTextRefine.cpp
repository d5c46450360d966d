// The finishing steps of a window read: cut texts shown as the app shows them, static-text runs
// joined into lines, the visible containers, each piece's region, area and overlaps, and the
// groups that hold the pieces.

#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/insitu/reading/InSituTextWalk.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace torvane::insitu::detail {

namespace ax = platform::ax;
using InSituText::fits;
using InSituText::says;

namespace {

bool isTextRole(const std::string& role) {
    return role == "AXStaticText" || role == "AXTextArea" || role == "AXTextField";
}

// The visible beginning of a cut text and "…", found by bisection over its characters' boxes;
// none when it is not cut or its boxes cannot be read. `gaveUp` is set when the app stopped
// answering.
std::optional<std::string> shown(const Element& e, const std::string& text, const Rect& r,
                                 bool* gaveUp) {
    const auto s = QString::fromStdString(text);
    const auto n = std::int64_t(s.size());
    if (n < 4) {
        return std::nullopt;
    }
    std::map<std::int64_t, std::optional<Rect>> cache;
    auto box = [&](std::int64_t k) -> std::optional<Rect> {
        if (auto it = cache.find(k); it != cache.end()) {
            return it->second;
        }
        std::optional<Rect> out;
        if (!*gaveUp) {
            auto answer = e.backend()->copyParameterizedAttributeValue(e, "AXBoundsForRange",
                                                                       ax::Range{k, 1});
            if (answer.error == ax::AXError::cannotComplete ||
                answer.error == ax::AXError::invalidElement) {
                *gaveUp = true;
            } else if (answer.isOk()) {
                if (auto* rect = std::get_if<Rect>(&*answer.value)) {
                    out = *rect;
                }
            }
        }
        cache[k] = out;
        return out;
    };
    const auto last = box(n - 2);
    if (!last) {
        return std::nullopt;
    }
    const auto before = box(n - 3);
    const bool collapsed = before && *before == *last;
    auto outside = [&](const std::optional<Rect>& b) {
        return !b || (collapsed && *b == *last) || b->maxX() > r.maxX() + 1 ||
               b->maxY() > r.maxY() + 1;
    };
    if (!collapsed && !outside(last)) {
        return std::nullopt;
    }
    std::int64_t lo = 0;
    std::int64_t hi = n - 2;
    const int f = fits(r);
    std::int64_t m = f < 2 ? 1 : std::clamp<std::int64_t>(f, 1, n - 3);
    while (lo < hi && !*gaveUp) {
        if (outside(box(m))) {
            hi = m;
            if (m <= lo) {
                break;
            }
        } else {
            lo = m + 1;
        }
        m = (lo + hi) / 2;
    }
    if (*gaveUp) {
        return std::nullopt;
    }
    return (s.left(qsizetype(lo)).trimmed() + QChar(0x2026)).toStdString();
}

void recoverCutTexts(Walk& w) {
    const double started = w.clock->now();
    auto d = [&](std::size_t piece) {
        const int f = fits(w.pieces[piece].rect);
        return f < 2 ? 1.0 : double(f);
    };
    auto& candidates = w.cutCandidates;
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const double ca = characters::count(QString::fromStdString(a.second));
        const double cb = characters::count(QString::fromStdString(b.second));
        return cb / d(b.first) < ca / d(a.first);
    });
    std::set<std::size_t> drop;
    bool gaveUp = false;
    for (const auto& [index, full] : candidates) {
        if (w.clock->now() - started >= InSituText::cutSeconds || gaveUp) {
            break;
        }
        auto& piece = w.pieces[index];
        if (!piece.ax) {
            continue;
        }
        auto visible = shown(*piece.ax, full, piece.rect, &gaveUp);
        if (gaveUp) {
            w.note(w.roleOf(w.owners[index]), ax::toString(ax::AXError::cannotComplete));
        }
        if (!visible) {
            continue;
        }
        if (says(*visible)) {
            piece.text = *visible;
        } else if (!isTextRole(w.roleOf(w.owners[index]))) {
            drop.insert(index);
        }
    }
    if (drop.empty()) {
        return;
    }
    std::vector<InSituElement> pieces;
    std::vector<int> owners;
    for (std::size_t k = 0; k < w.pieces.size(); ++k) {
        if (!drop.count(k)) {
            pieces.push_back(std::move(w.pieces[k]));
            owners.push_back(w.owners[k]);
        }
    }
    w.pieces = std::move(pieces);
    w.owners = std::move(owners);
}

bool endsOpening(const QString& t) {
    return t.endsWith(u'[') || t.endsWith(u'(') || t.endsWith(u'/') || t.endsWith(QChar(0x201C));
}

bool startsClosing(const QString& t) {
    static const QString closing = QStringLiteral("].,;:!?)\u201D\u2019%");
    return !t.isEmpty() && closing.contains(t.front());
}

void joinLines(Walk& w) {
    if (w.pieces.empty()) {
        return;
    }
    auto isFragment = [&](std::size_t k) {
        return w.roleOf(w.owners[k]) == "AXStaticText" && !w.pieces[k].own;
    };
    std::map<int, std::set<long long>> rows;
    for (std::size_t k = 0; k < w.pieces.size(); ++k) {
        if (isFragment(k)) {
            const auto& r = w.pieces[k].rect;
            const double mid = r.y + r.height / 2;
            rows[w.parents[std::size_t(w.owners[k])]].insert(
                (long long)std::floor(mid / std::max(r.height, 1.0)));
        }
    }
    std::vector<InSituElement> out{w.pieces[0]};
    std::vector<int> outOwners{w.owners[0]};
    for (std::size_t k = 1; k < w.pieces.size(); ++k) {
        const auto& c = w.pieces[k];
        const auto& p = w.pieces[k - 1];
        const int oc = w.owners[k];
        const int op = w.owners[k - 1];
        bool join = isFragment(k) && isFragment(k - 1) && oc == op + 1 &&
                    w.parents[std::size_t(oc)] == w.parents[std::size_t(op)];
        if (join) {
            auto it = rows.find(w.parents[std::size_t(oc)]);
            join = it != rows.end() && it->second.size() >= 2;
        }
        if (join) {
            const double minHeight = std::min(p.rect.height, c.rect.height);
            const double overlap =
                std::min(p.rect.maxY(), c.rect.maxY()) - std::max(p.rect.y, c.rect.y);
            const double gap = c.rect.x - p.rect.maxX();
            const double widest = minHeight > 24 ? 28.8 : 1.2 * minHeight;
            join = overlap >= 0.5 * minHeight && gap >= -3 && gap <= widest;
        }
        if (!join) {
            out.push_back(c);
            outOwners.push_back(oc);
            continue;
        }
        auto& o = out.back();
        const auto before = QString::fromStdString(o.text);
        const auto next = QString::fromStdString(c.text);
        const QString separator =
            endsOpening(before) || startsClosing(next) ? QString() : QStringLiteral(" ");
        if (!o.own) {
            o.own = InSituElement::Own{o.text, o.rect};
        }
        o.text = (before + separator + next).toStdString();
        o.rect = united(o.rect, c.rect);
        o.range.reset();
        o.line.reset();
        o.overlaps.clear();
        o.region.reset();
        o.group.reset();
    }
    w.pieces.clear();
    w.owners.clear();
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (says(out[k].text)) {
            w.pieces.push_back(std::move(out[k]));
            w.owners.push_back(outOwners[k]);
        }
    }
}

void collectBlocks(const Walk& w, InSituReading& reading) {
    static const std::set<std::string> left = {"AXStaticText", "AXLink",    "AXImage",
                                               "AXWindow",     "AXWebArea", "AXScrollArea"};
    for (std::size_t n = 0; n < w.boxes.size(); ++n) {
        const auto& b = w.boxes[n];
        if (!b || isEmpty(b->rect) || left.count(b->role)) {
            continue;
        }
        const auto& r = b->rect;
        if (r.width >= 80 && r.height >= 12 && r.height <= 0.4 * w.frame.height &&
            intersects(r, w.frame)) {
            reading.blocks.push_back({w.nodes[n], r});
        }
    }
}

void placePieces(Walk& w) {
    for (std::size_t k = 0; k < w.pieces.size(); ++k) {
        auto& piece = w.pieces[k];
        const int owner = w.owners[k];
        if (const auto& r = w.nodeRegions[std::size_t(owner)]) {
            piece.region = r->name();
        } else {
            piece.region.reset();
        }
        const auto chainOf = w.chain(owner);
        piece.area = w.frame;
        for (int n : chainOf) {
            const auto& role = w.roleOf(n);
            if (role == "AXScrollArea" || role == "AXWebArea") {
                piece.area = w.boxes[std::size_t(n)]->rect;
                break;
            }
        }
        const std::set<int> own(chainOf.begin(), chainOf.end());
        const std::vector<int> near(chainOf.begin(),
                                    chainOf.begin() +
                                        std::ptrdiff_t(std::min<std::size_t>(3, chainOf.size())));
        const double cx = piece.rect.x + piece.rect.width / 2;
        const double cy = piece.rect.y + piece.rect.height / 2;
        piece.overlaps.clear();
        for (std::size_t b = 0; b < w.boxes.size(); ++b) {
            const auto& box = w.boxes[b];
            if (!box || isEmpty(box->rect) || !contains(box->rect, cx, cy)) {
                continue;
            }
            if (own.count(int(b)) || contains(insetBy(box->rect, -1), *piece.area)) {
                continue;
            }
            const auto chainB = w.chain(int(b));
            if (std::find(chainB.begin(), chainB.end(), owner) != chainB.end()) {
                continue; // inside the piece's own node
            }
            // Inline text beside the piece: a run of static texts and links up to a near
            // ancestor they share.
            bool inline_ = false;
            const std::size_t nearB = std::min<std::size_t>(3, chainB.size());
            for (int candidate : near) {
                auto at =
                    std::find(chainB.begin(), chainB.begin() + std::ptrdiff_t(nearB), candidate);
                if (at == chainB.begin() + std::ptrdiff_t(nearB)) {
                    continue;
                }
                inline_ = std::all_of(chainB.begin(), at, [&](int n) {
                    const auto& role = w.roleOf(n);
                    return role == "AXStaticText" || role == "AXLink";
                });
                break;
            }
            if (inline_) {
                continue;
            }
            piece.overlaps.push_back({w.nodes[b], box->rect});
        }
    }
}

void buildGroups(Walk& w, InSituReading& reading) {
    const std::size_t count = w.pieces.size();
    std::vector<std::vector<int>> containers(count);
    std::map<int, std::vector<std::size_t>> members;
    for (std::size_t k = 0; k < count; ++k) {
        const int owner = w.owners[k];
        const int start = w.regionStarts[std::size_t(owner)];
        if (start != owner) {
            for (int cur = owner;;) {
                const int p = w.parents[std::size_t(cur)];
                if (p < 1 || p == start) {
                    break;
                }
                containers[k].push_back(p);
                cur = p;
            }
        }
        for (int node : containers[k]) {
            members[node].push_back(k);
        }
    }
    std::map<int, std::string> names;
    std::set<int> candidates;
    for (const auto& [node, list] : members) {
        std::vector<std::string> texts;
        for (auto k : list) {
            texts.push_back(w.pieces[k].text);
        }
        const auto& label = w.labels[std::size_t(node)];
        if (auto named = InSituText::name(label ? label->label : std::string(), texts)) {
            names[node] = *named;
        }
        if (names.count(node) || list.size() >= 2) {
            candidates.insert(node);
        }
    }
    std::set<int> dropped;
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::vector<int>> runs;
        for (int node : containers[k]) {
            if (!candidates.count(node)) {
                continue;
            }
            if (!runs.empty() && members[runs.back().back()] == members[node]) {
                runs.back().push_back(node);
            } else {
                runs.push_back({node});
            }
        }
        for (const auto& run : runs) {
            const bool anyNamed =
                std::any_of(run.begin(), run.end(), [&](int n) { return names.count(n) > 0; });
            std::optional<int> keep;
            if (!anyNamed) {
                for (auto it = run.rbegin(); it != run.rend(); ++it) {
                    const auto& kind = w.kinds[std::size_t(*it)];
                    if (!kind || *kind != "group") {
                        keep = *it;
                        break;
                    }
                }
                if (!keep) {
                    keep = run.back();
                }
            }
            for (int n : run) {
                if (anyNamed ? !names.count(n) : n != *keep) {
                    dropped.insert(n);
                }
            }
        }
    }
    std::map<int, std::int64_t> groupIndex;
    for (int g : candidates) {
        if (dropped.count(g)) {
            continue;
        }
        std::optional<std::int64_t> parent;
        for (int p = w.parents[std::size_t(g)]; p >= 0; p = w.parents[std::size_t(p)]) {
            if (auto it = groupIndex.find(p); it != groupIndex.end()) {
                parent = it->second;
                break;
            }
        }
        groupIndex[g] = std::int64_t(reading.groups.size());
        contracts::JustInTimeGroup group;
        const auto& kind = w.kinds[std::size_t(g)];
        group.kind = InSituText::fit(kind ? *kind : std::string("group"), 40);
        if (auto it = names.find(g); it != names.end()) {
            group.name = it->second;
        }
        group.parent = parent;
        reading.groups.push_back(std::move(group));
    }
    for (std::size_t k = 0; k < count; ++k) {
        w.pieces[k].group.reset();
        for (int node : containers[k]) {
            if (auto it = groupIndex.find(node); it != groupIndex.end()) {
                w.pieces[k].group = it->second;
                break;
            }
        }
    }
}

} // namespace

void refine(Walk& w, InSituReading& reading) {
    recoverCutTexts(w);
    joinLines(w);
    collectBlocks(w, reading);
    placePieces(w);
    buildGroups(w, reading);
}

} // namespace torvane::insitu::detail
