// The mark follower: its lifecycle, the input monitor, the hidden set and the per-frame step.
// The cover checks are in InSituFollowerCovers.cpp.

#include "Torvane/insitu/follow/InSituFollower.h"

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/windows/DisplayScreens.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace torvane::insitu {

namespace ax = platform::ax;
using follow::holds;
using follow::take;
using follow::toAx;
using follow::toQt;

namespace {

// The intersection when the two overlap (a touching edge gives an empty one); none otherwise.
inline std::optional<QRectF> overlap(const QRectF& a, const QRectF& b) {
    const double x = std::max(a.left(), b.left());
    const double y = std::max(a.top(), b.top());
    const double r = std::min(a.right(), b.right());
    const double btm = std::min(a.bottom(), b.bottom());
    if (r < x || btm < y) {
        return std::nullopt;
    }
    return QRectF(x, y, r - x, btm - y);
}

// Whether two sets of lines, each seen from its own corner, have one shape (every edge within
// 1 pt), as sameShape finds it of the lines moved to their corners: compared without a copy.
inline bool sameLineFrom(const QRectF& x, QPointF xCorner, const QRectF& y, QPointF yCorner) {
    return !(std::abs((x.x() - xCorner.x()) - (y.x() - yCorner.x())) > 1 ||
             std::abs((x.y() - xCorner.y()) - (y.y() - yCorner.y())) > 1 ||
             std::abs(x.width() - y.width()) > 1 || std::abs(x.height() - y.height()) > 1);
}
inline bool sameShapeFrom(const InSituFollower::Lines& a, QPointF aCorner,
                          const InSituFollower::Lines& b, QPointF bCorner) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!sameLineFrom(a[k], aCorner, b[k], bCorner)) {
            return false;
        }
    }
    return true;
}

// The bounds of the lines once each is shifted by `by`, as bounds() gives them of the shifted
// lines: the lines the overlay keeps after a move, measured without a copy.
std::optional<QRectF> boundsMoved(const InSituFollower::Lines& lines, QPointF by) {
    if (lines.empty()) {
        return std::nullopt;
    }
    const QRectF first = lines.front().translated(by);
    double left = first.left();
    double top = first.top();
    double right = first.right();
    double bottom = first.bottom();
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const QRectF r = lines[k].translated(by);
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    return QRectF(left, top, right - left, bottom - top);
}

// The lines moved so that their bounds start at (0, 0), written over `out` (its storage kept).
void fromCornerInto(const InSituFollower::Lines& lines, InSituFollower::Lines& out) {
    out.clear();
    if (lines.empty()) {
        return;
    }
    const QPointF corner = InSituFollower::bounds(lines)->topLeft();
    for (const auto& r : lines) {
        out.push_back(r.translated(-corner));
    }
}

// The lines moved so that their bounds start at (0, 0), as fromCorner makes them, in place.
void toCorner(InSituFollower::Lines& lines) {
    if (lines.empty()) {
        return;
    }
    const QPointF corner = InSituFollower::bounds(lines)->topLeft();
    for (auto& r : lines) {
        r.translate(-corner);
    }
}

// Puts `value` under `id` in a map filled in id order over last time's entries: an id put again
// keeps its node; `slot` passes the entries of ids not put this time, which go.
template <class Map, class Value>
void putInOrder(Map& map, typename Map::iterator& slot, const InSituFollower::ID& id,
                const Value& value) {
    // The same id first, the usual case from frame to frame.
    while (slot != map.end()) {
        if (slot->first == id) {
            slot->second = value;
            ++slot;
            return;
        }
        if (id < slot->first) {
            break;
        }
        slot = map.erase(slot);
    }
    map.emplace_hint(slot, id, value);
}

// A mark whose pieces keep the drawn shape moves by the shift of their corner, unless it is within
// 0.1 pt, where it stays; `movedBounds` gives the bounds of the drawn lines moved by a shift, which
// go to `after` (Handing::after, or where the frame keeps them).
template <class MovedBounds>
[[gnu::always_inline]] inline void
moveOrStay(InSituFollower::Handing& out, std::optional<QRectF>& after, QPointF shift,
           const QRectF& drawnBounds, const MovedBounds& movedBounds) {
    if (std::abs(shift.x()) > InSituFollower::moveHandOver ||
        std::abs(shift.y()) > InSituFollower::moveHandOver) {
        out.kind = InSituFollower::Handing::Kind::move;
        out.shift = shift;
        after = movedBounds(shift);
    } else {
        out.shift = {};
        after = drawnBounds;
    }
}

// The hand-over of a one-line mark, inlined into the frame's walk. The bounds after it go to
// `after` rather than to out.after: the frame has them written where it keeps them, as a copy of
// the just written optional reads it back in wider pieces and stalls on every mark.
[[gnu::always_inline]] inline void
handOverOneLine(const InSituFollower::Shape& shape, const QRectF& drawn, const QRectF& drawnBounds,
                QPointF corner, const std::optional<QRectF>& clip,
                const std::optional<QRectF>& area, InSituFollower::HandLines& lines,
                InSituFollower::Handing& out, std::optional<QRectF>& after) {
    using F = InSituFollower;
    using Handing = F::Handing;
    // `out` comes as Handing{} makes it.
    const QRectF placed = shape.wholeLine.translated(corner);
    QRectF piece = placed;
    if (clip) {
        const auto cut = overlap(placed, *clip);
        const bool kept = cut && cut->width() >= 1 && cut->height() >= 1;
        // The sum of one piece's size, as handOver sums it from 0.
        const double pieceSize = kept ? 0 + cut->width() * cut->height() : 0;
        if (area && pieceSize < F::cutReport * shape.wholeSize) {
            const QRectF grown =
                area->adjusted(-F::areaGrow, -F::areaGrow, F::areaGrow, F::areaGrow);
            if (grown.contains(placed)) {
                out.cutShare = int(pieceSize / std::max(shape.wholeSize, 1.0) * 100);
                // The report shows both lists.
                lines.placed.assign(1, placed);
                lines.pieces.assign(kept ? 1 : 0, kept ? *cut : QRectF());
            }
        }
        if (kept) {
            piece = *cut;
            out.cut = true;
        }
    }
    const QRectF pieceBounds = F::bounds(piece);
    if (area) {
        out.inArea = holds(*area, pieceBounds.center());
    }
    if (sameLineFrom(piece, pieceBounds.topLeft(), drawn, drawnBounds.topLeft())) {
        moveOrStay(out, after, pieceBounds.topLeft() - drawnBounds.topLeft(), drawnBounds,
                   [&](QPointF by) { return F::bounds(drawn.translated(by)); });
    } else {
        out.kind = Handing::Kind::reshape;
        after = pieceBounds;
        (out.cut ? lines.pieces : lines.placed).assign(1, piece);
    }
}

// The follower reads where words are over the bus, in the display server's pixels; the overlay
// draws in points. The lines and moves cross here, so that each side keeps its own: the marks'
// lines in pixels are kept here, read anew from the overlay only when something else changed its
// marks or a screen's scale changed, and moved here as the follower moved them.
class OverlayMarks final : public InSituFollower::Marks {
public:
    using ID = InSituFollower::ID;
    using Lines = InSituFollower::Lines;

    explicit OverlayMarks(InSituOverlay& overlay)
        : overlay_(overlay) {}
    const std::optional<InSituWindow>& target() const override { return overlay_.target(); }
    const std::map<ID, Lines>& placedLines() const override {
        read();
        return pixels_;
    }
    const std::vector<const Lines*>& lend(const std::vector<ID>& order,
                                          std::uint64_t revision) override {
        // The screens' scales are read once a frame, here.
        auto scales = platform::windows::applicationScreenScales();
        if (!sameScales(scales, scales_)) {
            scales_ = std::move(scales);
            readPlaces_.reset();
        }
        read();
        if (lentOrder_ != revision || lentRead_ != reads_) {
            lentOrder_ = revision;
            order_ = order;
            relend();
        }
        return lent_;
    }
    void hand(std::span<const InSituFollower::Handed> handed) override {
        if (handed.empty()) {
            return;
        }
        // Something else changed the overlay's marks since the lend: the same marks are found
        // again in what it has now.
        read();
        // The maps handed to the overlay keep their nodes from frame to frame.
        auto bySlot = by_.begin();
        auto shapeSlot = shapes_.begin();
        for (const auto& h : handed) {
            const ID& id = order_[h.index];
            auto* mine = const_cast<Lines*>(lent_[h.index]);
            const Lines* theirs = points_[h.index];
            if (!mine || !theirs) {
                continue;
            }
            if (h.reshaped) {
                *mine = h.lines;
                Lines shape;
                shape.reserve(h.lines.size());
                for (const auto& line : h.lines) {
                    shape.push_back(platform::windows::pointsFromPixels(line, scales_));
                }
                putInOrder(shapes_, shapeSlot, id, shape);
            } else if (!theirs->empty()) {
                InSituFollower::moved(*mine, h.by);
                // An offset in pixels is the move of the mark's first line's corner, in points.
                const QPointF from = theirs->front().topLeft();
                const QPointF to = platform::windows::pixelsFromPoints(from, scales_) + h.by;
                putInOrder(by_, bySlot, id,
                           platform::windows::pointsFromPixels(to, scales_) - from);
            }
        }
        by_.erase(bySlot, by_.end());
        shapes_.erase(shapeSlot, shapes_.end());
        const auto before = overlay_.placesRevision();
        overlay_.move(by_, shapes_);
        // The overlay's change is this one, which the lines kept here already have.
        if (readPlaces_ == before && overlay_.placesRevision() <= before + 1) {
            readPlaces_ = overlay_.placesRevision();
        }
    }
    void removeAll(const std::vector<ID>& ids) override { overlay_.remove(ids); }
    const std::set<ID>& covered() const override { return overlay_.covered(); }
    void setCovered(std::set<ID> ids) override { overlay_.setCovered(std::move(ids)); }
    int drawnCount() const override { return overlay_.drawnCount(); }
    void restack() override { overlay_.restack(); }

private:
    static bool sameScales(const std::vector<platform::windows::ScreenScale>& a,
                           const std::vector<platform::windows::ScreenScale>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
            return x.frame == y.frame && x.ratio == y.ratio;
        });
    }
    // The lend made again of the marks as last read: it always points into them.
    void relend() const {
        lentRead_ = reads_;
        lent_.assign(order_.size(), nullptr);
        points_.assign(order_.size(), nullptr);
        const auto& places = overlay_.places();
        const auto& mine = pixels_;
        auto pixels = mine.begin();
        auto points = places.begin();
        for (std::size_t k = 0; k < order_.size(); ++k) {
            lent_[k] = follow::take(mine, pixels, order_[k]);
            points_[k] = follow::take(places, points, order_[k]);
        }
    }
    // The overlay's marks in pixels, read anew when they changed since the last reading.
    void read() const {
        if (readPlaces_ == overlay_.placesRevision()) {
            return;
        }
        if (!readPlaces_) {
            // Before the first lend: the scales as they are now.
            if (scales_.empty()) {
                scales_ = platform::windows::applicationScreenScales();
            }
        }
        readPlaces_ = overlay_.placesRevision();
        ++reads_;
        pixels_ = overlay_.places();
        if (std::all_of(scales_.begin(), scales_.end(),
                        [](const auto& screen) { return screen.ratio == 1; })) {
            relend();
            return;
        }
        for (auto& [id, mark] : pixels_) {
            for (auto& line : mark) {
                line = platform::windows::pixelsFromPoints(line, scales_);
            }
        }
        relend();
    }

    InSituOverlay& overlay_;
    // The screens' scales at the last lend.
    mutable std::vector<platform::windows::ScreenScale> scales_;
    // The placed lines in pixels, the overlay's revision they were read at, and a count of
    // readings.
    mutable std::map<ID, Lines> pixels_;
    mutable std::optional<std::uint64_t> readPlaces_;
    mutable std::uint64_t reads_ = 0;
    // The last lend: the follower's order and revision, the reading it was made of, the lines in
    // pixels and the overlay's own lines of each mark.
    std::vector<ID> order_;
    std::uint64_t lentOrder_ = ~std::uint64_t(0);
    mutable std::uint64_t lentRead_ = ~std::uint64_t(0);
    mutable std::vector<const Lines*> lent_;
    mutable std::vector<const Lines*> points_;
    // The moves and shapes handed to the overlay.
    std::map<ID, QPointF> by_;
    std::map<ID, Lines> shapes_;
};

} // namespace

std::unique_ptr<InSituFollower::Marks> InSituFollower::marksOf(InSituOverlay& overlay) {
    return std::make_unique<OverlayMarks>(overlay);
}

InSituFollower::InSituFollower(Marks& marks, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , marks_(marks)
    , deps_(std::move(dependencies))
    , reader_({deps_.readerConnection ? deps_.readerConnection : InSituQueue::desktopConnection(),
               deps_.readerClock}) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    if (!deps_.isChromium) {
        deps_.isChromium = [](ax::ProcessID pid) { return InSituText::isChromium(pid); };
    }
    if (!deps_.refreshRate) {
        // The screen the window's centre is on; 60 without one.
        deps_.refreshRate = [](const InSituWindow& w) {
            const QPoint centre(int(w.frame.x + w.frame.width / 2),
                                int(w.frame.y + w.frame.height / 2));
            auto* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                               ? QGuiApplication::screenAt(centre)
                               : nullptr;
            const double rate = screen ? screen->refreshRate() : 0;
            return rate > 0 ? rate : 60.0;
        };
    }
    if (deps_.desktop.screens) {
        connect(deps_.desktop.screens, &platform::windows::DisplayScreens::screensChanged, this,
                [this] { screensInPixels_.current = false; });
    }
}

InSituFollower::~InSituFollower() {
    end();
}

double InSituFollower::now() const {
    return std::chrono::duration<double>(deps_.timers->clock()).count();
}

double InSituFollower::refreshInterval() const {
    const double rate = window_ ? deps_.refreshRate(*window_) : 60.0;
    return 1.0 / (rate > 0 ? rate : 60.0);
}

// ---- lifecycle ----

void InSituFollower::begin(const InSituWindow& window) {
    end();
    window_ = window;
    windowID_ = window.id;
    if (const auto* accessibility = deps_.desktop.capture.accessibility) {
        app_ = accessibility->applicationElement(window.pid);
        if (app_) {
            accessibility->setMessagingTimeout(app_, appTimeout);
        }
    }
    chromium_ = deps_.isChromium(window.pid);
}

InSituFollower::Mark* InSituFollower::find(const ID& id) {
    const auto it = std::lower_bound(followed_.begin(), followed_.end(), id,
                                     [](const Mark& m, const ID& k) { return m.id < k; });
    return it != followed_.end() && it->id == id ? &*it : nullptr;
}

const InSituFollower::Mark* InSituFollower::find(const ID& id) const {
    return const_cast<InSituFollower*>(this)->find(id);
}

InSituElementKey InSituFollower::keyOf(const ID& id, const ax::Element& element) const {
    if (const auto* mark = find(id); mark && mark->anchor->element() == element) {
        return mark->key;
    }
    return InSituElementKey::of(element);
}

std::size_t InSituFollower::after(const ID& id) const {
    return std::size_t(std::upper_bound(followed_.begin(), followed_.end(), id,
                                        [](const ID& k, const Mark& m) { return k < m.id; }) -
                       followed_.begin());
}

void InSituFollower::follow(const ID& id, InSituAnchor anchor, QRectF placedAt, const Lines& whole,
                            const Lines& drawn) {
    std::vector<Following> one;
    one.push_back(Following{id, std::move(anchor), placedAt, whole, drawn});
    follow(std::move(one));
}

void InSituFollower::follow(std::vector<Following> marks) {
    if (marks.empty()) {
        return;
    }
    // Taken in the order of their ids, the new marks never move one another along the sorted
    // list as they join it, only the marks followed before them; marks of one id keep their
    // order, so the last still wins.
    std::vector<std::size_t> order(marks.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&marks](std::size_t a, std::size_t b) { return marks[a].id < marks[b].id; });
    for (const auto index : order) {
        auto& f = marks[index];
        const auto& id = f.id;
        auto at = std::lower_bound(followed_.begin(), followed_.end(), id,
                                   [](const Mark& m, const ID& k) { return m.id < k; });
        if (at == followed_.end() || at->id != id) {
            at = followed_.emplace(at);
            at->id = id;
            ++edits_;
        } else {
            // A new anchor of a followed id: the old one's last reading is none of its own.
            forgotten_.push_back(id);
        }
        Mark& mark = *at;
        mark.area = f.anchor.clip() ? std::optional(toQt(*f.anchor.clip())) : std::nullopt;
        // An element keeps its key: a mark followed again on its element is not named again.
        if (mark.key.address.empty() || !mark.anchor ||
            !(mark.anchor->element() == f.anchor.element())) {
            mark.key =
                f.key.address.empty() ? InSituElementKey::of(f.anchor.element()) : std::move(f.key);
        }
        mark.ranged = f.anchor.range().has_value();
        mark.placedAt = f.placedAt;
        // The lines are this call's own: moved to their corner where they are.
        toCorner(f.whole);
        toCorner(f.drawn);
        mark.shape = Shape{std::move(f.whole), std::move(f.drawn)};
        // One anchor for both: the entry the reader and anchors() take, which the mark points
        // at (an entry keeps its place in the map while its id is followed).
        mark.anchor = &anchors_.insert_or_assign(id, std::move(f.anchor)).first->second;
    }
    reader_.follow(anchors_, window_ ? deps_.refreshRate(*window_) : 60.0);
    start();
}

void InSituFollower::release(const ID& id) {
    release(std::vector<ID>{id});
}

void InSituFollower::release(std::vector<ID> ids) {
    if (ids.empty()) {
        return;
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const auto& id : ids) {
        anchors_.erase(id);
    }
    reader_.follow(anchors_);
    forgotten_.insert(forgotten_.end(), ids.begin(), ids.end());
    // The records go in one walk, in their order, each record's anchor with it.
    const auto kept = std::remove_if(followed_.begin(), followed_.end(), [&ids](const Mark& m) {
        return std::binary_search(ids.begin(), ids.end(), m.id);
    });
    if (kept != followed_.end()) {
        followed_.erase(kept, followed_.end());
        ++edits_;
    }
    marks_.removeAll(ids);
    applyHidden();
}

void InSituFollower::end() {
    if (frameTimer_) {
        deps_.timers->cancel(*frameTimer_);
        frameTimer_.reset();
    }
    if (inputSubscription_ && deps_.input) {
        deps_.input->unsubscribe(*inputSubscription_);
    }
    inputSubscription_.reset();
    anchors_.clear();
    reader_.stop();
    followed_.clear();
    ++edits_;
    latest_.clear();
    forgotten_.clear();
    handedCount_ = 0;
    stepBoundsValid_ = false;
    verdicts_.clear();
    occluders_.clear();
    seeThrough_.clear();
    unclassified_.clear();
    checkScratch_.clear();
    // A running check stops at its next step; its turn goes with it.
    ++generation_;
    coverCheck_ = false;
    app_ = {};
    windowID_.reset();
    window_.reset();
    snapshotted_.clear();
}

void InSituFollower::start() {
    if (!inputSubscription_ && deps_.input) {
        QPointer<InSituFollower> self(this);
        // Only the event's type crosses to the GUI thread: nothing of a key is read or kept.
        inputSubscription_ = deps_.input->subscribe([self](const capture::CapturedInputEvent& e) {
            using T = platform::input::InputEventType;
            const auto type = e->type;
            if (type != T::leftMouseDown && type != T::leftMouseUp && type != T::rightMouseDown &&
                type != T::leftMouseDragged && type != T::keyDown && type != T::scrollWheel) {
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, type] {
                    if (self) {
                        self->heard(type);
                    }
                },
                Qt::QueuedConnection);
        });
    }
    armFrame();
}

void InSituFollower::armFrame() {
    if (frameTimer_ || anchors_.empty()) {
        return;
    }
    const auto interval = std::chrono::duration_cast<runtime::TimerSource::Duration>(
        std::chrono::duration<double>(refreshInterval()));
    frameTimer_ = deps_.timers->start(interval, [this] {
        frameTimer_.reset();
        frame();
        armFrame();
    });
}

void InSituFollower::heard(platform::input::InputEventType type) {
    const double t = now();
    lastActivity_ = t;
    if (type == platform::input::InputEventType::scrollWheel) {
        if (chromium_) {
            scrolled();
        }
        return;
    }
    lastClickOrKey_ = t;
}

void InSituFollower::scrolled() {
    const auto& target = marks_.target();
    if (anchors_.empty() || !target || !deps_.desktop.pointer) {
        return;
    }
    const auto at = deps_.desktop.pointer();
    // The pointer is in points, the window's frame in the display server's pixels.
    if (!at ||
        !holds(toQt(target->frame), platform::windows::pixelsFromPoints(QPointF(at->x, at->y)))) {
        return;
    }
    lastScroll_ = now();
    for (auto& mark : followed_) {
        mark.moving = true;
    }
    applyHidden();
}

// ---- the hidden set ----

std::set<InSituFollower::ID> InSituFollower::hidden() const {
    std::set<ID> out;
    for (const auto& mark : followed_) {
        if (mark.isHidden()) {
            out.emplace_hint(out.end(), mark.id);
        }
    }
    return out;
}

void InSituFollower::applyHidden() {
    // The marks and the overlay's hidden set are both in id order: compared side by side, and a
    // new set is made only when they differ.
    const auto& covered = marks_.covered();
    auto c = covered.begin();
    bool same = true;
    for (const auto& mark : followed_) {
        if (!mark.isHidden()) {
            continue;
        }
        if (c == covered.end() || *c != mark.id) {
            same = false;
            break;
        }
        ++c;
    }
    if (same && c == covered.end()) {
        return;
    }
    marks_.setCovered(hidden());
}

bool InSituFollower::isOutOfView(const ID& id) const {
    const auto* mark = find(id);
    if (!mark) {
        return false;
    }
    if (mark->outOfElement || mark->outOfArea) {
        return true;
    }
    const auto& placed = marks_.placedLines();
    const auto it = placed.find(id);
    if (it == placed.end()) {
        return false;
    }
    const auto b = bounds(it->second);
    if (!b) {
        return false;
    }
    const auto centre = b->center();
    if (mark->area) {
        return !holds(*mark->area, centre);
    }
    if (const auto& target = marks_.target()) {
        return !holds(toQt(target->frame), centre);
    }
    return false;
}

std::optional<std::string> InSituFollower::whyHidden(const ID& id) const {
    const auto* mark = find(id);
    if (!mark) {
        return std::nullopt;
    }
    if (mark->outOfElement || mark->outOfArea) {
        return "scrolled out of view";
    }
    if (mark->underOccluder) {
        return "under something pinned over the page";
    }
    return mark->coveredWhy;
}

// ---- helpers ----

InSituFollower::Lines InSituFollower::fromCorner(const Lines& lines) {
    Lines out;
    out.reserve(lines.size());
    fromCornerInto(lines, out);
    return out;
}

double InSituFollower::size(const Lines& lines) {
    double total = 0;
    for (const auto& r : lines) {
        total += r.width() * r.height();
    }
    return total;
}

bool InSituFollower::sameShape(const Lines& a, const Lines& b) {
    return sameShapeFrom(a, {}, b, {});
}

InSituFollower::Glide InSituFollower::spring(Glide state, QPointF target, double dt) {
    return spring(state, target, dt, std::exp(-springRate * dt));
}

void InSituFollower::handOver(const Shape& shape, const Lines& drawn, const QRectF& drawnBounds,
                              QPointF corner, const std::optional<QRectF>& clip,
                              const std::optional<QRectF>& area, HandLines& lines, Handing& out) {
    out = {};
    // Written over the lists' entries: the same counts of lines from mark to mark resize nothing.
    Lines& placed = lines.placed;
    placed.resize(shape.whole.size());
    for (std::size_t n = 0; n < placed.size(); ++n) {
        placed[n] = shape.whole[n].translated(corner);
    }
    if (clip) {
        lines.pieces.resize(placed.size());
        std::size_t kept = 0;
        // The pieces' size, summed as size() sums it; the placed shape's is the whole's.
        double piecesSize = 0;
        for (const auto& r : placed) {
            if (auto cut = overlap(r, *clip); cut && cut->width() >= 1 && cut->height() >= 1) {
                lines.pieces[kept++] = *cut;
                piecesSize += cut->width() * cut->height();
            }
        }
        lines.pieces.resize(kept);
        // The share is asked first, as it is the cheaper test.
        if (area && piecesSize < cutReport * shape.wholeSize) {
            const QRectF grown = area->adjusted(-areaGrow, -areaGrow, areaGrow, areaGrow);
            if (std::all_of(placed.begin(), placed.end(),
                            [&](const QRectF& r) { return grown.contains(r); })) {
                out.cutShare = int(piecesSize / std::max(shape.wholeSize, 1.0) * 100);
            }
        }
        out.cut = !lines.pieces.empty();
    }
    const Lines& pieces = out.cut ? lines.pieces : placed;
    const auto piecesBounds = bounds(pieces);
    if (area && piecesBounds) {
        out.inArea = holds(*area, piecesBounds->center());
    }
    if (piecesBounds &&
        sameShapeFrom(pieces, piecesBounds->topLeft(), drawn, drawnBounds.topLeft())) {
        moveOrStay(out, out.after, piecesBounds->topLeft() - drawnBounds.topLeft(), drawnBounds,
                   [&](QPointF by) { return boundsMoved(drawn, by); });
    } else {
        out.kind = Handing::Kind::reshape;
        out.after = piecesBounds;
    }
}

void InSituFollower::handOverOne(const Shape& shape, const QRectF& drawn, const QRectF& drawnBounds,
                                 QPointF corner, const std::optional<QRectF>& clip,
                                 const std::optional<QRectF>& area, HandLines& lines,
                                 Handing& out) {
    out = {};
    handOverOneLine(shape, drawn, drawnBounds, corner, clip, area, lines, out, out.after);
}

const std::vector<const InSituFollower::Lines*>& InSituFollower::lent() {
    if (orderEdits_ != edits_) {
        std::vector<ID> order;
        order.reserve(followed_.size());
        for (const auto& mark : followed_) {
            order.push_back(mark.id);
        }
        // The hand-over made so far follows its marks to their new places; a mark released
        // meanwhile drops out of it.
        std::size_t kept = 0;
        for (std::size_t n = 0; n < handedCount_; ++n) {
            const ID& id = order_[handed_[n].index];
            const auto at = std::lower_bound(order.begin(), order.end(), id);
            if (at == order.end() || *at != id) {
                continue;
            }
            if (kept != n) {
                std::swap(handed_[kept], handed_[n]);
            }
            handed_[kept++].index = std::size_t(at - order.begin());
        }
        handedCount_ = kept;
        order_ = std::move(order);
        orderEdits_ = edits_;
    }
    return marks_.lend(order_, orderEdits_);
}

// ---- one frame ----

void InSituFollower::frame() {
    const double t = now();
    const double previous = lastFrame_;
    lastFrame_ = t;
    if (followed_.empty()) {
        return;
    }
    if (source_) {
        source_->take(latest_);
    } else {
        reader_.latest(latest_);
    }
    // The reader drops the readings of ids no longer followed from what it has not handed over
    // yet; these it has handed over (a pass that overlapped a release may also have).
    for (const auto& id : forgotten_) {
        latest_.erase(id);
    }
    forgotten_.clear();
    const auto& readings = latest_;
    const double dt = std::clamp(t - previous, 0.0, frameCap);
    if (t - lastActivity_ > idleAfter) {
        const bool gliding = std::any_of(followed_.begin(), followed_.end(), [](const Mark& m) {
            return m.glide && (m.glide->speed.x() != 0 || m.glide->speed.y() != 0);
        });
        if (!gliding) {
            ++stillFrames_;
            if (refreshInterval() < fastFrame && stillFrames_ <= 1) {
                return;
            }
            stillFrames_ = 0;
            bool changed = false;
            auto r = readings.begin();
            for (const auto& mark : followed_) {
                const auto* reading = take(readings, r, mark.id);
                const auto* at = reading ? std::get_if<InSituAnchor::At>(&reading->place) : nullptr;
                // A mark that was silent and answers again takes a full step, which forgets its
                // silence: else a second short silence would count from the first.
                if (!at || !mark.reported || mark.unansweredSince ||
                    std::abs(at->rect.x - mark.reported->rect.x()) > moveThreshold ||
                    std::abs(at->rect.y - mark.reported->rect.y()) > moveThreshold) {
                    changed = true;
                    break;
                }
            }
            if (!changed) {
                if (t - lastCoverCheck_ >= idleCoverInterval) {
                    lastCoverCheck_ = t;
                    updateCovered();
                }
                return;
            }
        }
    }
    fullStep(t, dt, readings);
}

void InSituFollower::lose(const ID& id, const char* message) {
    if (onEvent) {
        onEvent(message);
    }
    release(id);
    if (onLost) {
        onLost(id);
    }
}

void InSituFollower::fullStep(double t, double dt, const InSituReader::Readings& readings) {
    handedCount_ = 0;
    // The drawn lines by index beside the marks; the bounds of each mark's lines as this frame
    // leaves them, for the cover check below.
    const std::vector<const Lines*>* drawnLines = &lent();
    // Every mark's entry is written below.
    stepBounds_.resize(followed_.size());
    stepBoundsValid_ = true;
    // The spring's decay over this frame, the same for every mark.
    const double decay = std::exp(-springRate * dt);
    // The marks and the readings are both in id order: walked side by side.
    auto readingIt = readings.begin();
    std::size_t k = 0;
    // A mark released on the way (and whatever its listeners did): the walk goes on after it.
    auto goOnAfter = [&](const ID& id) {
        k = after(id);
        readingIt = readings.upper_bound(id);
        drawnLines = &lent();
        // The marks may be more or fewer now: the bounds are kept beside them still, though the
        // check below no longer takes them.
        stepBounds_.resize(followed_.size());
        stepBoundsValid_ = false;
    };
    while (k < followed_.size()) {
        Mark& mark = followed_[k];
        const ID& id = mark.id;
        const Lines* drawnOf = (*drawnLines)[k];
        if (!drawnOf || drawnOf->empty()) {
            mark.reported.reset();
            mark.glide.reset();
            stepBounds_[k].reset();
            ++k;
            continue;
        }
        const Lines& drawn = *drawnOf;
        const auto drawnBounds = drawn.size() == 1 ? bounds(drawn.front()) : *bounds(drawn);
        // Until the mark is handed over, its lines stay as they are drawn.
        stepBounds_[k] = drawnBounds;
        const auto* readingOf = take(readings, readingIt, id);
        if (!readingOf) {
            ++k;
            continue;
        }
        const auto& reading = *readingOf;
        if (std::holds_alternative<InSituAnchor::Unanswered>(reading.place)) {
            if (!mark.unansweredSince || t - *mark.unansweredSince < unansweredGrace) {
                if (!mark.unansweredSince) {
                    mark.unansweredSince = t;
                }
                ++k;
                continue;
            }
            const ID gone = id;
            lose(gone, "Accessibility stopped answering for a mark's element: the mark went");
            goOnAfter(gone);
            continue;
        }
        if (std::holds_alternative<InSituAnchor::Gone>(reading.place)) {
            const ID gone = id;
            lose(gone, mark.unansweredSince
                           ? "Accessibility stopped answering for a mark's element: the mark went"
                           : "a mark's element went: the mark went with it");
            goOnAfter(gone);
            continue;
        }
        if (std::holds_alternative<InSituAnchor::Changed>(reading.place)) {
            const ID changed = id;
            release(changed);
            if (onMoved) {
                onMoved(changed, drawnBounds);
            }
            goOnAfter(changed);
            continue;
        }
        const QRectF words = toQt(std::get<InSituAnchor::At>(reading.place).rect);
        mark.unansweredSince.reset();
        // Without a sample the previous one is the fresh one, so the words have not moved.
        const bool moved =
            mark.reported && (std::abs(mark.reported->rect.x() - words.x()) > moveThreshold ||
                              std::abs(mark.reported->rect.y() - words.y()) > moveThreshold);
        // The sample is written in place, field by field: one made whole and copied in is read
        // back in wider pieces than it was just written in, which stalls the frame on each mark.
        const bool first = !mark.reported;
        if (first) {
            mark.reported = Sample{};
        }
        Sample& fresh = *mark.reported;
        if (first || moved) {
            fresh.t = t;
            fresh.rect = words;
        }
        if (mark.ranged && reading.visible) {
            fresh.visible = toQt(*reading.visible)
                                .adjusted(-visibleGrow, -visibleGrow, visibleGrow, visibleGrow);
        } else {
            fresh.visible.reset();
        }
        if (moved) {
            lastActivity_ = t;
            if (reading.area) {
                mark.area = toQt(*reading.area);
            }
        }
        const Sample& sample = *mark.reported;
        const QPointF target = sample.rect.topLeft();
        QPointF position = target;
        if (chromium_) {
            if (moved && !mark.moving) {
                mark.moving = true;
                applyHidden();
            }
            if (mark.moving && t - std::max(sample.t, lastScroll_) >= settle) {
                mark.moving = false;
                applyHidden();
            }
        } else {
            mark.glide = spring(mark.glide.value_or(Glide{target, {}}), target, dt, decay);
            position = mark.glide->point;
        }
        const QRectF placed(position, sample.rect.size());
        // What the mark is clipped to: its visible frame as this step leaves it.
        std::optional<QRectF> clip;
        if (mark.ranged) {
            bool inside = true;
            if (!sample.visible) {
                mark.visible.reset();
            } else {
                const QRectF shifted = sample.visible->translated(position - target);
                const auto cut = overlap(placed, shifted);
                inside = cut && cut->width() >= insideWidth && cut->height() >= insideHeight;
                if (inside) {
                    mark.visible = shifted;
                    clip = shifted;
                } else {
                    mark.visible.reset();
                }
            }
            if (inside == mark.outOfElement) {
                mark.outOfElement = !inside;
                applyHidden();
            }
        }
        auto& shape = mark.shape;
        // (A mark of one line drawn as one line compares the two lines as sameShapeFrom does.)
        if (!(shape.oneDrawn && drawn.size() == 1
                  ? sameLineFrom(shape.drawnLine, {}, drawn.front(), drawnBounds.topLeft())
                  : sameShapeFrom(shape.drawn, {}, drawn, drawnBounds.topLeft()))) {
            const Lines drawnShape = fromCorner(drawn);
            shape = Shape{drawnShape, drawnShape};
        }
        if (moved && mark.ranged) {
            if (const auto& whole = shape.wholeBounds;
                whole && (std::abs(words.width() - whole->width()) > shapeReport ||
                          std::abs(words.height() - whole->height()) > shapeReport)) {
                const ID current = id;
                // Its listener followed or released marks: the walk goes on after this one.
                if (reportShape(current, words, *whole)) {
                    goOnAfter(current);
                    continue;
                }
            }
        }
        // The bounds of the mark's lines after the hand-over go to stepBounds_[k].
        Handing handing;
        if (shape.oneWhole && drawn.size() == 1) {
            handOverOneLine(shape, drawn.front(), drawnBounds, placed.topLeft(), clip, mark.area,
                            handLines_, handing, stepBounds_[k]);
        } else {
            handOver(shape, drawn, drawnBounds, placed.topLeft(), clip, mark.area, handLines_,
                     handing);
            stepBounds_[k] = handing.after;
        }
        // A mark inside its scroll area cut below 60 % by its element's frame is reported (that
        // frame is likely wrong).
        if (handing.cutShare) {
            const ID current = id;
            if (reportCut(current, *handing.cutShare, handLines_.placed, handLines_.pieces)) {
                goOnAfter(current);
                continue;
            }
        }
        if (handing.inArea && *handing.inArea == mark.outOfArea) {
            mark.outOfArea = !*handing.inArea;
            applyHidden();
        }
        if (handing.kind != Handing::Kind::stay) {
            if (handedCount_ == handed_.size()) {
                handed_.emplace_back();
            }
            Handed& out = handed_[handedCount_++];
            out.index = k;
            out.by = handing.shift;
            out.reshaped = handing.kind == Handing::Kind::reshape;
            if (out.reshaped) {
                const Lines& pieces = handing.cut ? handLines_.pieces : handLines_.placed;
                fromCornerInto(pieces, shape.drawn);
                shape.drawnChanged();
                out.lines = pieces;
            }
        }
        ++k;
    }
    if (handedCount_ > 0) {
        marks_.hand(std::span<const Handed>(handed_.data(), handedCount_));
    }
    refreshOccluders();
    classifyStationary();
    updateUnderOccluders();
    const double interval = t - lastActivity_ > idleAfter ? idleCoverInterval : activeCoverInterval;
    if (t - lastCoverCheck_ >= interval) {
        lastCoverCheck_ = t;
        updateCovered();
    }
    stepBoundsValid_ = false;
}

bool InSituFollower::reportShape(const ID& id, const QRectF& words, const QRectF& whole) {
    const auto message = "a mark's words measure " + std::to_string(int(words.width())) + "×" +
                         std::to_string(int(words.height())) + " pt, its shape " +
                         std::to_string(int(whole.width())) + "×" +
                         std::to_string(int(whole.height())) + " pt";
    const auto edits = edits_;
    snapshot("shape-off", message, id, {});
    return edits_ != edits;
}

bool InSituFollower::reportCut(const ID& id, int share, const Lines& uncut, const Lines& cut) {
    boost::json::object more;
    more["uncut"] = InSituDebug::rects(toAx(uncut));
    more["cut"] = InSituDebug::rects(toAx(cut));
    const auto edits = edits_;
    snapshot("cut-off",
             "a mark was cut to " + std::to_string(share) +
                 "% by its element's frame inside its scroll area",
             id, more);
    return edits_ != edits;
}

void InSituFollower::snapshot(const std::string& kind, const std::string& message, const ID& id,
                              const boost::json::object& more) {
    const auto key = kind + " " + id;
    if (!snapshotted_.insert(key).second) {
        return;
    }
    std::optional<std::string> saved;
    // The describers read the other app: only when the dump is written at all.
    if (InSituDebug::developerMode()) {
        const auto* followed = find(id);
        auto rect = [](const std::optional<QRectF>& r) {
            return InSituDebug::rect(r ? std::optional<ax::Rect>(toAx(*r)) : std::nullopt);
        };
        const auto* sample = followed && followed->reported ? &*followed->reported : nullptr;
        boost::json::object mark;
        mark["placedAt"] = rect(followed ? std::optional(followed->placedAt) : std::nullopt);
        mark["shape"] =
            InSituDebug::rects(followed ? toAx(followed->shape.whole) : std::vector<ax::Rect>{});
        const auto& lines = marks_.placedLines();
        const auto drawn = lines.find(id);
        mark["drawnLines"] = InSituDebug::rects(drawn == lines.end() ? std::vector<ax::Rect>{}
                                                                     : toAx(drawn->second));
        mark["followedRect"] = rect(sample ? std::optional(sample->rect) : std::nullopt);
        mark["elementFrameAtReport"] = rect(sample ? sample->visible : std::nullopt);
        mark["area"] = rect(followed ? followed->area : std::nullopt);
        mark["gliding"] = followed && followed->glide
                              ? boost::json::value(boost::json::array{followed->glide->point.x(),
                                                                      followed->glide->point.y()})
                              : boost::json::value(nullptr);
        for (const auto& [k, v] : more) {
            mark[k] = v;
        }
        boost::json::object dump;
        dump["mark"] = std::move(mark);
        if (followed) {
            dump["element"] =
                InSituDebug::element(followed->anchor->element(), followed->anchor->range());
            dump["ancestry"] = InSituDebug::ancestry(followed->anchor->ancestry());
        }
        dump["window"] = InSituDebug::window(marks_.target());
        saved = InSituDebug::save(kind, message, std::move(dump));
    }
    if (onEvent) {
        onEvent(saved ? message + ": saved " + *saved : message);
    }
}

} // namespace torvane::insitu
