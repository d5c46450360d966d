// Attaching one mark to its words, bringing remembered marks back, refinding, restoring and
// forgetting marks, and the texts the pass writes.

#include "Torvane/capture/PrivacyCapture.h"
#include "Torvane/capture/TargetResolution.h"
#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/mark/InSituPage.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/reading/InSituFrontRead.h"
#include "Torvane/insitu/reading/InSituLocator.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituSuggestionInput.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace torvane::insitu {

namespace json = boost::json;
namespace ax = platform::ax;
using follow::toAx;
using follow::toQt;

namespace {

bool empty(const ax::Rect& r) {
    return r.width <= 0 || r.height <= 0;
}

std::optional<ax::Rect> unionOf(const std::vector<ax::Rect>& lines) {
    if (lines.empty()) {
        return std::nullopt;
    }
    QRectF u = toQt(lines.front());
    for (const auto& r : lines) {
        u = u.united(toQt(r));
    }
    return toAx(u);
}

// A number of a warning, cut toward zero.
std::string whole(double v) {
    return std::to_string(std::int64_t(std::trunc(v)));
}

// What the anchor job finds on the text queue.
struct Anchored {
    InSituAnchor anchor;
    std::optional<ax::Rect> now;
    json::value element;
    json::value ancestry;
    // The anchored element's key, made where the anchor is, off the GUI thread.
    InSituElementKey key;
};

} // namespace

// ---- placing -----------------------------------------------------------------------------------

std::optional<InSituMarker::Rects> InSituMarker::placeIn(const InSituElement& piece,
                                                         const std::optional<InSituPlace>& found) {
    if (piece.own) {
        return Rects{piece.rect};
    }
    if (found) {
        if (const auto b = found->bounds()) {
            const auto grown = toQt(*b).adjusted(-nearPiece, -nearPiece, nearPiece, nearPiece);
            if (grown.intersects(toQt(piece.rect))) {
                return found->lines;
            }
        }
    }
    if (piece.rect.height <= wholePiece) {
        return Rects{piece.rect};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<InSituMarker::Rects>>
InSituMarker::place(std::string quote, InSituElement piece, InSituWindow window) {
    std::optional<InSituPlace> found;
    if (!piece.own && !quote.empty()) {
        auto locating =
            InSituLocator::locateEach({InSituQuery{quote, piece.rect}}, window, deps_.desktop);
        auto places = co_await locating;
        found = std::move(places.front());
    }
    co_return placeIn(piece, found);
}

InSituMarker::Rect InSituMarker::visiblePart(const InSituElement& piece, const Rects& lines,
                                             const InSituWindow& window) {
    Rect box = piece.rect;
    if (!piece.own && piece.ax) {
        if (const auto read = InSituText::readFrame(*piece.ax); read.frame) {
            box = *read.frame;
        }
    }
    double h = box.height;
    double spread = 0;
    if (!lines.empty()) {
        h = std::numeric_limits<double>::infinity();
        double top = std::numeric_limits<double>::infinity();
        double bottom = -std::numeric_limits<double>::infinity();
        for (const auto& l : lines) {
            h = std::min(h, l.height);
            top = std::min(top, l.y);
            bottom = std::max(bottom, l.y);
        }
        spread = bottom - top;
    }
    if (spread <= 0.5 * h || box.height >= 1.5 * h) {
        return box;
    }
    for (const auto& a : piece.ancestry) {
        const auto role = capture::stringAttribute(a, "AXRole");
        if (role == "AXScrollArea" || role == "AXWebArea") {
            if (const auto read = InSituText::readFrame(a); read.frame) {
                return *read.frame;
            }
            break;
        }
    }
    if (const auto read = InSituText::readFrame(window.element); read.frame) {
        return *read.frame;
    }
    return window.frame;
}

std::optional<std::string> InSituMarker::placementOff(const Rect& now, const Rects& found) {
    const auto u = unionOf(found);
    if (!u) {
        return std::nullopt;
    }
    const double dx = now.x - u->x;
    const double dy = now.y - u->y;
    const double dw = now.width - u->width;
    const double dh = now.height - u->height;
    if (std::abs(dx) <= placedOff && std::abs(dy) <= placedOff && std::abs(dw) <= placedOff &&
        std::abs(dh) <= placedOff) {
        return std::nullopt;
    }
    return "a mark's words are " + whole(dx) + ", " + whole(dy) + " pt from where it was placed, " +
           whole(dw) + "\u00d7" + whole(dh) + " pt off in size";
}

QCoro::Task<InSituMarker::Attached> InSituMarker::attach(ID id, std::string quote,
                                                         InSituElement piece, InSituWindow window,
                                                         std::uint64_t generation) {
    std::vector<Attaching> one;
    one.push_back(Attaching{std::move(id), std::move(quote), std::move(piece)});
    auto attaching = attachAll(std::move(one), window, generation);
    auto attached = co_await attaching;
    co_return std::move(attached.front());
}

QCoro::Task<std::vector<InSituMarker::Attached>>
InSituMarker::attachAll(std::vector<Attaching> marks, InSituWindow window, std::uint64_t generation,
                        std::shared_ptr<InSituHitsAhead> ahead) {
    QPointer<InSituMarker> self(this);
    const auto n = marks.size();
    std::vector<Attached> out(n);
    // Marks not yet failed nor attached.
    std::vector<bool> going(n, true);
    auto stale = [&](std::size_t from) {
        for (std::size_t i = from; i < n; ++i) {
            if (going[i]) {
                out[i].kind = Attached::Kind::stale;
            }
        }
        return std::move(out);
    };
    // Every mark's words are located in one walk of the window, and what of each mark's lines
    // shows and its anchor are made, in one job of the text queue: the walk needs nothing the GUI
    // thread holds, so the pass waits for the queue once, not twice.
    struct Made {
        // Where the words were placed; none: not found in their piece.
        std::optional<Rects> found;
        std::optional<Rect> visible;
        Rects lines;
        // The union of `lines`, where the job took it.
        std::optional<Rect> united;
        std::optional<Anchored> anchored;
    };
    // The marks go to the job and come back with what it made: their pieces and quotes are read
    // there and here, never copied for it.
    struct Done {
        std::vector<Attaching> marks;
        std::vector<Made> made;
    };
    std::vector<InSituQuery> queries;
    // The index of each mark's query, for a mark whose words are looked for.
    std::vector<std::optional<std::size_t>> queryOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!marks[i].piece.own && !marks[i].quote.empty()) {
            queryOf[i] = queries.size();
            queries.push_back(InSituQuery{marks[i].quote, marks[i].piece.rect});
        }
    }
    auto queue = deps_.desktop.text;
    const bool developer = InSituDebug::developerMode();
    // The hit tests made ahead go with the job: this frame, which may outlive the pass that
    // awaits it, holds none of them.
    auto making = queue->run<Done>([queue, marks = std::move(marks), queryOf = std::move(queryOf),
                                    queries = std::move(queries), window, developer,
                                    ahead = std::move(ahead)](
                                       const ax::Accessibility* connection) mutable {
        auto here = window;
        if (connection) {
            here.element = queue->adopt(window.element);
        }
        std::vector<std::optional<InSituPlace>> places(queries.size());
        if (connection && InSituLocator::anyWords(queries)) {
            places = InSituLocator::searchEach(queries, here.element);
            places.resize(queries.size());
        }
        std::vector<Made> made(marks.size());
        for (std::size_t k = 0; k < marks.size(); ++k) {
            const auto& asked = marks[k];
            auto& m = made[k];
            m.found = placeIn(asked.piece, queryOf[k] ? places[*queryOf[k]] : std::nullopt);
            if (!m.found || m.found->empty()) {
                m.found.reset();
                continue;
            }
            const auto& found = *m.found;
            if (empty(asked.piece.rect)) {
                m.lines = found;
            } else {
                m.visible = visiblePart(asked.piece, found, here);
                const auto cut = toQt(*m.visible).adjusted(-1, -1, 1, 1);
                for (const auto& l : found) {
                    const auto part = toQt(l).intersected(cut);
                    if (!part.isNull() && part.width() >= 1 && part.height() >= 1) {
                        m.lines.push_back(toAx(part));
                    }
                }
                m.united = unionOf(m.lines);
                if (!m.united || m.united->width < 6 || m.united->height < 4) {
                    continue;
                }
            }
            if (!asked.piece.ax) {
                continue;
            }
            if (!m.united) {
                m.united = unionOf(m.lines);
            }
            const auto mark = *m.united;
            Anchored a{InSituAnchor(asked.piece, *asked.piece.ax, asked.quote, mark),
                       std::nullopt,
                       nullptr,
                       nullptr,
                       {}};
            a.key = InSituElementKey::of(a.anchor.element());
            if (a.anchor.range()) {
                const auto where = a.anchor.whereNow();
                if (const auto* at = std::get_if<InSituAnchor::At>(&where)) {
                    a.now = at->rect;
                    if (developer) {
                        a.element = InSituDebug::element(a.anchor.element(), a.anchor.range());
                        a.ancestry = InSituDebug::ancestry(a.anchor.ancestry());
                    }
                }
            }
            if (ahead) {
                ahead->choose(asked.id, toQt(mark), a.anchor);
            }
            m.anchored = std::move(a);
        }
        if (ahead && connection) {
            ahead->ask(*queue, *connection);
        }
        return Done{std::move(marks), std::move(made)};
    });
    auto done = co_await making;
    if (!self) {
        co_return stale(0);
    }
    marks = std::move(done.marks);
    auto& made = done.made;
    std::vector<std::size_t> jobOf;
    jobOf.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!made[i].found) {
            going[i] = false;
            out[i].reason = "words weren't found in their element";
            out[i].details = json::object{{"elementFrame", InSituDebug::rect(marks[i].piece.rect)}};
            continue;
        }
        out[i].found = std::move(*made[i].found);
        jobOf.push_back(i);
    }
    if (jobOf.empty()) {
        co_return out;
    }
    // The marks attached are followed and placed together, once every one is known (and before
    // any way out): the reader takes the anchors once and the overlay lays out once.
    std::vector<InSituFollower::Following> following;
    following.reserve(jobOf.size());
    std::map<ID, InSituOverlay::Lines> placing;
    auto handOver = [&] {
        follower_.follow(std::move(following));
        overlay_.place(std::move(placing));
    };
    // The displays' scales, read once for all the marks placed here.
    const auto scales = platform::windows::applicationScreenScales();
    for (const auto i : jobOf) {
        auto& m = made[i];
        auto& a = out[i];
        const auto& piece = marks[i].piece;
        // The union of the lines, taken once (in the job where it was): the check below and the
        // mark's bounds read it.
        const auto u = m.united ? m.united : unionOf(m.lines);
        if (!empty(piece.rect)) {
            if (!u || u->width < 6 || u->height < 4) {
                going[i] = false;
                a.reason = "words were outside their element's frame";
                a.details = json::object{{"elementFrame", InSituDebug::rect(piece.rect)},
                                         {"cutTo", InSituDebug::rect(*m.visible)},
                                         {"lines", InSituDebug::rects(a.found)}};
                continue;
            }
        }
        a.lines = std::move(m.lines);
        if (!current(generation)) {
            handOver();
            co_return stale(i);
        }
        if (!piece.ax) {
            going[i] = false;
            a.reason = "element has no Accessibility element to follow";
            continue;
        }
        a.bounds = *u;
        auto& anchored = *m.anchored;
        a.range = anchored.anchor.range();
        std::vector<QRectF> drawn;
        drawn.reserve(a.lines.size());
        for (const auto& l : a.lines) {
            drawn.push_back(toQt(l));
        }
        std::vector<QRectF> whole;
        const auto& wholeLines = a.range ? a.found : a.lines;
        whole.reserve(wholeLines.size());
        for (const auto& l : wholeLines) {
            whole.push_back(toQt(l));
        }
        following.push_back(InSituFollower::Following{marks[i].id, std::move(anchored.anchor),
                                                      toQt(a.bounds), std::move(whole), drawn,
                                                      std::move(anchored.key)});
        // A followed mark is on its words: put away no more (an overtaken refind may have put it
        // away while this pass placed it).
        putAway_.erase(marks[i].id);
        // The bus's boxes are the display server's pixels; the overlay draws in points.
        for (auto& line : drawn) {
            line = platform::windows::pointsFromPixels(line, scales);
        }
        placing.insert_or_assign(marks[i].id, std::move(drawn));
        going[i] = false;
        a.kind = Attached::Kind::attached;
        // The placement checked against where Accessibility says the anchored words are.
        if (anchored.now) {
            if (auto warning = placementOff(*anchored.now, a.found)) {
                json::object mark{{"quote", marks[i].quote},
                                  {"placedLines", InSituDebug::rects(a.found)},
                                  {"cutLines", InSituDebug::rects(a.lines)},
                                  {"elementRectWhenRead", InSituDebug::rect(piece.rect)},
                                  {"followedRect", InSituDebug::rect(*anchored.now)}};
                const auto& text = justInTime_.diagnostics().text;
                const auto file = InSituDebug::save(
                    "placed-off", *warning,
                    json::object{{"mark", std::move(mark)},
                                 {"element", anchored.element},
                                 {"ancestry", anchored.ancestry},
                                 {"window", InSituDebug::developerMode()
                                                ? json::value(InSituDebug::window(window))
                                                : json::value(nullptr)},
                                 {"textSent", text ? *text : std::string()}});
                justInTime_.event(*warning + (file ? ": saved " + *file : std::string()));
                a.reason = *warning + (file ? " (" + *file + ")" : std::string());
            }
        }
    }
    handOver();
    co_return out;
}

// ---- earlier marks -----------------------------------------------------------------------------

std::map<InSituMarker::ID, std::size_t>
InSituMarker::elementsMarked(const std::vector<Marked>& marks,
                             const std::vector<InSituElement>& pieces,
                             const std::vector<contracts::JustInTimeElement>& sent) const {
    std::map<ID, std::size_t> out;
    const auto& anchors = follower_.anchors();
    // Each followed mark's first piece on its anchor's element. The marks anchored on the pieces'
    // own connection are looked up by element in one walk of the pieces, rather than each piece
    // compared with each mark; a mark anchored on another connection is compared with each piece
    // by address.
    const auto covers = [](const InSituElement& p, const InSituAnchor& anchor) {
        return !p.range || !anchor.range() ||
               (p.range->location <= anchor.range()->location &&
                anchor.range()->location <
                    p.range->location + std::max<std::int64_t>(p.range->length, 1));
    };
    const platform::ax::Accessibility* connection = nullptr;
    bool oneConnection = true;
    for (const auto& p : pieces) {
        if (p.ax) {
            if (!connection) {
                connection = p.ax->backend();
            }
            oneConnection = oneConnection && p.ax->backend() == connection;
        }
    }
    std::vector<const InSituAnchor*> anchorOf(marks.size(), nullptr);
    std::unordered_map<platform::ax::Element, std::vector<std::size_t>, platform::ax::ElementHash>
        wanting;
    std::vector<std::optional<std::size_t>> onElement(marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const auto a = anchors.find(marks[k].suggestion.id);
        if (a == anchors.end()) {
            continue;
        }
        const auto& anchor = a->second;
        if (oneConnection && anchor.element().backend() == connection) {
            anchorOf[k] = &anchor;
            wanting[anchor.element()].push_back(k);
            continue;
        }
        for (std::size_t i = 0; i < pieces.size() && !onElement[k]; ++i) {
            const auto& p = pieces[i];
            if (p.ax && platform::sameElement(*p.ax, anchor.element()) && covers(p, anchor)) {
                onElement[k] = i;
            }
        }
    }
    for (std::size_t i = 0; i < pieces.size() && !wanting.empty(); ++i) {
        const auto& p = pieces[i];
        const auto w = p.ax ? wanting.find(*p.ax) : wanting.end();
        if (w == wanting.end()) {
            continue;
        }
        for (const auto k : w->second) {
            if (!onElement[k] && covers(p, *anchorOf[k])) {
                onElement[k] = i;
            }
        }
    }
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const auto& m = marks[k];
        const auto& id = m.suggestion.id;
        std::optional<std::size_t> at = onElement[k];
        for (std::size_t i = 0; i < sent.size() && !at; ++i) {
            if (sent[i].text == m.anchor) {
                at = i;
            }
        }
        if (at) {
            out[id] = *at;
        }
    }
    return out;
}

std::string InSituMarker::flat(const std::string& text) {
    return InSituAnchor::flat(QString::fromStdString(text)).remove(QChar(0x2026)).toStdString();
}

bool InSituMarker::hasWords(const std::string& text) {
    // A byte below 0x80 is a whole character in UTF-8, and the only white space among those is
    // the space and \t to \r: any other such byte is a word's, so a quote with one needs no
    // decoding (nearly every quote a host sends).
    if (std::any_of(text.begin(), text.end(), [](char b) {
            const auto c = static_cast<unsigned char>(b);
            return c < 0x80 && c != ' ' && (c < '\t' || c > '\r');
        })) {
        return true;
    }
    // Lower-casing makes nothing white space nor "…", so the text need not be made flat.
    const auto ucs4 = QString::fromStdString(text).toUcs4();
    return std::any_of(ucs4.begin(), ucs4.end(),
                       [](char32_t c) { return c != 0x2026 && !QChar::isSpace(c); });
}

std::vector<std::size_t> InSituMarker::candidates(const Marked& mark,
                                                  const std::vector<InSituElement>& pieces) {
    std::vector<std::size_t> out;
    const auto key = flat(mark.suggestion.annotation.quote);
    if (key.empty()) {
        return out;
    }
    const auto anchor = flat(mark.anchor);
    std::vector<std::string> texts;
    texts.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        texts.push_back(flat(pieces[i].text));
        if (texts.back() == key || texts.back() == anchor) {
            out.push_back(i);
        }
    }
    if (out.empty() && QString::fromStdString(key).toUcs4().size() > 11) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (texts[i].find(key) != std::string::npos) {
                out.push_back(i);
            }
        }
    }
    return out;
}

QCoro::Task<bool> InSituMarker::bringBack(Marked mark, std::vector<InSituElement> pieces,
                                          std::optional<Rect> near, InSituWindow window) {
    const auto found = candidates(mark, pieces);
    if (found.empty()) {
        co_return false;
    }
    std::size_t chosen = found.front();
    if (near) {
        const auto centre = toQt(*near).center();
        double best = std::numeric_limits<double>::infinity();
        for (const auto i : found) {
            const auto d = toQt(pieces[i].rect).center() - centre;
            const double distance = std::hypot(d.x(), d.y());
            if (distance < best) {
                best = distance;
                chosen = i;
            }
        }
    }
    QPointer<InSituMarker> self(this);
    const auto& id = mark.suggestion.id;
    auto attaching =
        attach(id, mark.suggestion.annotation.quote, pieces[chosen], window, generation_);
    const auto attached = co_await attaching;
    co_return self&& attached.kind == Attached::Kind::attached;
}

// ---- refinding, restoring and forgetting --------------------------------------------------------

identity::AppTask<void> InSituMarker::refind(QPointer<InSituMarker> self, ID id,
                                             std::optional<QRectF> near) {
    auto find = [&self, &id]() -> std::optional<Marked> {
        for (const auto& m : self->justInTime_.marked()) {
            if (m.suggestion.id == id) {
                return m;
            }
        }
        return std::nullopt;
    };
    const auto mark = find();
    const auto target = self->overlay_.target();
    if (!mark || mark->inPage || !target) {
        co_return;
    }
    const auto generation = self->generation_;
    // The follower has let the mark go, and nothing but a refind or a pass's look at the marks
    // put away brings it back. A refind a newer pass overtook stops, and that pass keeps the mark
    // among those it did not place: left as it is, it would stay listed but never drawn again.
    // So it is put away for the passes to find its words; unless a forget or a pass on another
    // window dropped it, or the newer pass placed it again.
    auto overtaken = [&self, &id, &find] {
        const auto still = find();
        if (!still || still->inPage || self->follower_.anchors().count(id)) {
            return;
        }
        self->putAway_.insert(id);
        self->justInTime_.event("a newer pass began while a mark's words were looked for: it's "
                                "put away till they're back");
        InSituDebug::note("a mark's refind was overtaken: put away",
                          json::object{{"id", id}, {"label", still->suggestion.shortLabel}});
    };
    auto reading = InSituText::read(*target, self->deps_.desktop);
    const auto read = co_await reading;
    if (!self) {
        co_return;
    }
    if (self->generation_ != generation) {
        overtaken();
        co_return;
    }
    const auto again = find();
    if (!again) {
        co_return;
    }
    std::optional<Rect> around;
    if (near) {
        around = toAx(*near);
    }
    auto bringing = self->bringBack(*again, read.elements, around, *target);
    const bool back = co_await bringing;
    if (!self) {
        co_return;
    }
    const json::object about{{"id", id}, {"label", again->suggestion.shortLabel}};
    if (back) {
        self->justInTime_.event(
            "a mark's words moved to another element (the app reused it): the mark moved with "
            "them");
        InSituDebug::note("a mark's words moved to another element: moved with them", about);
        co_return;
    }
    if (self->generation_ != generation) {
        overtaken();
        co_return;
    }
    self->putAway_.insert(id);
    self->justInTime_.event("a mark's words aren't on screen anymore: it's put away till they're "
                            "back");
    InSituDebug::note("a mark's words aren't on screen: put away", about);
}

identity::AppTask<void> InSituMarker::restore(std::vector<Marked> marks, capture::RunningApp app) {
    QPointer<InSituMarker> self(this);
    if (!mayMark() || InSituFrontRead::holdsBack(app, deps_.desktop, deps_.paused)) {
        co_return;
    }
    const auto desktop = deps_.desktop;
    auto finding = InSituLocator::focusedWindow(app.pid, desktop);
    const auto window = co_await finding;
    if (!self || !window) {
        co_return;
    }
    forget();
    overlay_.begin(*window);
    follower_.begin(*window);
    const auto generation = generation_;
    auto reading = InSituFrontRead::readText(*window, app.bundleIdentifier, desktop);
    auto read = co_await reading;
    if (!self || generation_ != generation || read.reading.excluded) {
        co_return;
    }
    auto filtering = follower_.showing(std::move(read.reading), *window);
    const auto visible = co_await filtering;
    if (!self) {
        co_return;
    }
    std::vector<Marked> kept;
    for (const auto& m : marks) {
        if (m.inPage) {
            continue;
        }
        if (generation_ != generation) {
            co_return;
        }
        auto bringing = bringBack(m, visible, std::nullopt, *window);
        const bool back = co_await bringing;
        if (!self) {
            co_return;
        }
        if (back) {
            kept.push_back(m);
        }
    }
    if (generation_ != generation) {
        co_return;
    }
    const auto back = kept.size();
    justInTime_.mark(std::move(kept), window->id);
    InSituDebug::note("marks put back",
                      json::object{{"window", window->id ? std::to_string(*window->id) : "none"},
                                   {"back", back},
                                   {"of", marks.size()}});
}

void InSituMarker::forget() {
    ++generation_;
    asking_.reset();
    follower_.end();
    if (page_) {
        page_->clear();
    }
    overlay_.end();
    justInTime_.reset();
    putAway_.clear();
}

std::optional<std::string> InSituMarker::windowOffText(const Rect& frame, const Rect& server) {
    const double dx = frame.x - server.x;
    const double dy = frame.y - server.y;
    const double dw = frame.width - server.width;
    const double dh = frame.height - server.height;
    if (std::abs(dx) <= windowOff && std::abs(dy) <= windowOff && std::abs(dw) <= windowOff &&
        std::abs(dh) <= windowOff) {
        return std::nullopt;
    }
    return "Accessibility puts the window " + whole(dx) + ", " + whole(dy) +
           " pt from where it's drawn";
}

void InSituMarker::checkWindow(const InSituWindow& window) {
    if (!window.id) {
        return;
    }
    const auto info =
        capture::windowServerInfo(window.pid, std::int64_t(*window.id), deps_.desktop.capture);
    if (!info || !info->bounds) {
        return;
    }
    const auto at = now();
    if (const auto last = windowSnapshots_.find(window.pid);
        last != windowSnapshots_.end() && at - last->second < windowOffSpacing) {
        return;
    }
    const auto& b = *info->bounds;
    const auto text = windowOffText(window.frame, Rect{b.x, b.y, b.width, b.height});
    if (!text) {
        return;
    }
    windowSnapshots_[window.pid] = at;
    const auto file =
        InSituDebug::save("window-off", *text,
                          json::object{{"window", InSituDebug::developerMode()
                                                      ? json::value(InSituDebug::window(window))
                                                      : json::value(nullptr)}});
    justInTime_.event(*text + (file ? ": saved " + *file : std::string()));
}

// ---- what is sent, as text -------------------------------------------------------------------

std::string InSituMarker::asSent(const std::vector<contracts::JustInTimeElement>& elements,
                                 const std::vector<contracts::JustInTimeGroup>& groups,
                                 const std::set<std::size_t>& marked) {
    const bool regions = std::any_of(elements.begin(), elements.end(),
                                     [](const auto& e) { return e.region.has_value(); });
    const std::string base = regions ? "\t" : "";
    const auto count = std::int64_t(groups.size());
    // The lines are written straight into the text, one after another, into room made once for
    // each element's own line (its text, number and marks; the groups' lines may add to it).
    std::string out;
    std::size_t room = 0;
    for (const auto& e : elements) {
        room += e.text.size() + 16;
    }
    out.reserve(room);
    auto line = [&out] {
        if (!out.empty()) {
            out += '\n';
        }
    };
    std::vector<std::int64_t> path;
    std::vector<std::int64_t> written;
    std::optional<std::string> region;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        if (regions && (i == 0 || e.region != region)) {
            line();
            if (i != 0) {
                out += '\n';
            }
            out += "In ";
            out += e.region.value_or("the rest of the window");
            out += ':';
            written.clear();
        }
        region = e.region;
        path.clear();
        for (auto g = e.group; g && *g >= 0 && *g < count && path.size() < 50;) {
            path.push_back(*g);
            g = groups[std::size_t(*g)].parent;
        }
        std::reverse(path.begin(), path.end());
        if (path.size() > 8) {
            path.erase(path.begin(), path.end() - 8);
        }
        std::size_t same = 0;
        while (same < path.size() && same < written.size() && path[same] == written[same]) {
            ++same;
        }
        for (std::size_t depth = same; depth < path.size(); ++depth) {
            const auto& g = groups[std::size_t(path[depth])];
            line();
            out += base;
            out.append(depth, '\t');
            out += g.kind;
            if (g.name) {
                out += " \u201c";
                out += *g.name;
                out += "\u201d";
            }
            out += ':';
        }
        written.assign(path.begin(), path.end());
        line();
        out += base;
        out.append(path.size(), '\t');
        out += '[';
        out += std::to_string(i);
        out += ']';
        if (marked.count(i)) {
            out += " (marked)";
        }
        out += ' ';
        out += e.text;
    }
    return out;
}

} // namespace torvane::insitu
