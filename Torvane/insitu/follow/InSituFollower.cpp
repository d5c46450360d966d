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
inline bool sameShapeFrom(const InSituFollower::Lines& a, QPointF aCorner,
                          const InSituFollower::Lines& b, QPointF bCorner) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        const QRectF& x = a[k];
        const QRectF& y = b[k];
        if (std::abs((x.x() - aCorner.x()) - (y.x() - bCorner.x())) > 1 ||
            std::abs((x.y() - aCorner.y()) - (y.y() - bCorner.y())) > 1 ||
            std::abs(x.width() - y.width()) > 1 || std::abs(x.height() - y.height()) > 1) {
            return false;
        }
    }
    return true;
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

// Puts `value` under `id` in a map filled in id order over last frame's entries: an id put again
// keeps its node (and a list its storage); `slot` passes the entries of ids not put this frame,
// which go.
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

// The follower reads where words are over the bus, in the display server's pixels; the overlay
// draws in points. The lines and moves cross here, so that each side keeps its own.
class OverlayMarks final : public InSituFollower::Marks {
public:
    explicit OverlayMarks(InSituOverlay& overlay)
        : overlay_(overlay) {}
    const std::optional<InSituWindow>& target() const override { return overlay_.target(); }
    const std::map<InSituFollower::ID, InSituFollower::Lines>& placedLines() const override {
        const auto screens = platform::windows::applicationScreenScales();
        if (std::all_of(screens.begin(), screens.end(),
                        [](const auto& screen) { return screen.ratio == 1; })) {
            return overlay_.places();
        }
        pixels_ = overlay_.places();
        for (auto& [id, mark] : pixels_) {
            for (auto& line : mark) {
                line = platform::windows::pixelsFromPoints(line, screens);
            }
        }
        return pixels_;
    }
    void move(const std::map<InSituFollower::ID, QPointF>& offsets,
              const std::map<InSituFollower::ID, InSituFollower::Lines>& reshaped) override {
        if (offsets.empty() && reshaped.empty()) {
            return;
        }
        const auto screens = platform::windows::applicationScreenScales();
        // An offset in pixels is the move of the mark's first line's corner, in points.
        std::map<InSituFollower::ID, QPointF> by;
        if (!offsets.empty()) {
            const auto& placed = overlay_.places();
            for (const auto& [id, offset] : offsets) {
                const auto it = placed.find(id);
                if (it == placed.end() || it->second.empty()) {
                    continue;
                }
                const QPointF from = it->second.front().topLeft();
                const QPointF to = platform::windows::pixelsFromPoints(from, screens) + offset;
                by[id] = platform::windows::pointsFromPixels(to, screens) - from;
            }
        }
        std::map<InSituFollower::ID, InSituFollower::Lines> shapes;
        for (const auto& [id, lines] : reshaped) {
            auto& out = shapes[id];
            out.reserve(lines.size());
            for (const auto& line : lines) {
                out.push_back(platform::windows::pointsFromPixels(line, screens));
            }
        }
        overlay_.move(by, shapes);
    }
    void remove(const InSituFollower::ID& id) override { overlay_.remove(id); }
    const std::set<InSituFollower::ID>& covered() const override { return overlay_.covered(); }
    void setCovered(std::set<InSituFollower::ID> ids) override {
        overlay_.setCovered(std::move(ids));
    }
    int drawnCount() const override { return overlay_.drawnCount(); }
    void restack() override { overlay_.restack(); }

private:
    InSituOverlay& overlay_;
    // The placed lines in pixels, when a screen is scaled.
    mutable std::map<InSituFollower::ID, InSituFollower::Lines> pixels_;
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
    for (auto& f : marks) {
        const auto& id = f.id;
        auto at = std::lower_bound(followed_.begin(), followed_.end(), id,
                                   [](const Mark& m, const ID& k) { return m.id < k; });
        if (at == followed_.end() || at->id != id) {
            at = followed_.insert(at, Mark{});
            at->id = id;
            ++edits_;
        } else {
            // A new anchor of a followed id: the old one's last reading is none of its own.
            forgotten_.push_back(id);
        }
        Mark& mark = *at;
        mark.area = f.anchor.clip() ? std::optional(toQt(*f.anchor.clip())) : std::nullopt;
        mark.key = InSituElementKey::of(f.anchor.element());
        mark.anchor = f.anchor;
        mark.placedAt = f.placedAt;
        mark.shape = Shape{fromCorner(f.whole), fromCorner(f.drawn)};
        anchors_.insert_or_assign(id, std::move(f.anchor));
    }
    reader_.follow(anchors_, window_ ? deps_.refreshRate(*window_) : 60.0);
    start();
}

void InSituFollower::release(const ID& id) {
    anchors_.erase(id);
    reader_.follow(anchors_);
    forgotten_.push_back(id);
    if (auto* mark = find(id)) {
        followed_.erase(followed_.begin() + (mark - followed_.data()));
        ++edits_;
    }
    marks_.remove(id);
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
    moves_.clear();
    reshapes_.clear();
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
    const auto& drawnLines = marks_.placedLines();
    // The moves and reshapes are made in id order over last frame's: the same ids keep their nodes.
    auto moveSlot = moves_.begin();
    auto reshapeSlot = reshapes_.begin();
    // The spring's decay over this frame, the same for every mark.
    const double decay = std::exp(-springRate * dt);
    // The marks, the readings and the drawn lines are all in id order: walked side by side.
    auto readingIt = readings.begin();
    auto drawnIt = drawnLines.begin();
    std::size_t k = 0;
    // A mark released on the way (and whatever its listeners did): the walk goes on after it.
    auto goOnAfter = [&](const ID& id) {
        k = after(id);
        readingIt = readings.upper_bound(id);
        drawnIt = drawnLines.upper_bound(id);
    };
    while (k < followed_.size()) {
        Mark& mark = followed_[k];
        const ID& id = mark.id;
        const InSituAnchor& anchor = mark.anchor;
        const Lines* drawnOf = take(drawnLines, drawnIt, id);
        if (!drawnOf || drawnOf->empty()) {
            mark.reported.reset();
            mark.glide.reset();
            ++k;
            continue;
        }
        const Lines& drawn = *drawnOf;
        const auto drawnBounds = *bounds(drawn);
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
        std::optional<QRectF> visible;
        if (anchor.range() && reading.visible) {
            visible = toQt(*reading.visible)
                          .adjusted(-visibleGrow, -visibleGrow, visibleGrow, visibleGrow);
        }
        // Without a sample the previous one is the fresh one, so the words have not moved.
        const bool moved =
            mark.reported && (std::abs(mark.reported->rect.x() - words.x()) > moveThreshold ||
                              std::abs(mark.reported->rect.y() - words.y()) > moveThreshold);
        if (!mark.reported || moved) {
            mark.reported = Sample{t, words, visible};
        } else {
            mark.reported->visible = visible;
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
        if (anchor.range()) {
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
        if (!sameShapeFrom(shape.drawn, {}, drawn, drawnBounds.topLeft())) {
            const Lines drawnShape = fromCorner(drawn);
            shape = Shape{drawnShape, drawnShape};
        }
        if (moved && anchor.range()) {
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
        // The placed shape and its pieces are written over the scratch lists' entries: the same
        // counts of lines from mark to mark resize nothing.
        Lines& placedShape = placedScratch_;
        placedShape.resize(shape.whole.size());
        for (std::size_t n = 0; n < placedShape.size(); ++n) {
            placedShape[n] = shape.whole[n].translated(placed.topLeft());
        }
        if (!anchor.range() && mark.visible) {
            clip = mark.visible;
        }
        const Lines* pieces = &placedShape;
        if (clip) {
            piecesScratch_.resize(placedShape.size());
            std::size_t kept = 0;
            // The pieces' size, summed as size() sums it; the placed shape's is the whole's.
            double piecesSize = 0;
            for (const auto& r : placedShape) {
                if (auto cut = overlap(r, *clip); cut && cut->width() >= 1 && cut->height() >= 1) {
                    piecesScratch_[kept++] = *cut;
                    piecesSize += cut->width() * cut->height();
                }
            }
            piecesScratch_.resize(kept);
            // A mark inside its scroll area cut below 60 % by its element's frame is reported
            // (that frame is likely wrong); the share is asked first, as it is the cheaper test.
            if (mark.area && piecesSize < cutReport * shape.wholeSize) {
                const QRectF grown = mark.area->adjusted(-areaGrow, -areaGrow, areaGrow, areaGrow);
                if (std::all_of(placedShape.begin(), placedShape.end(),
                                [&](const QRectF& r) { return grown.contains(r); })) {
                    const int share = int(piecesSize / std::max(shape.wholeSize, 1.0) * 100);
                    const ID current = id;
                    if (reportCut(current, share, placedShape, piecesScratch_)) {
                        goOnAfter(current);
                        continue;
                    }
                }
            }
            if (!piecesScratch_.empty()) {
                pieces = &piecesScratch_;
            }
        }
        const auto piecesBounds = bounds(*pieces);
        if (mark.area && piecesBounds) {
            const bool in = holds(*mark.area, piecesBounds->center());
            if (in == mark.outOfArea) {
                mark.outOfArea = !in;
                applyHidden();
            }
        }
        if (piecesBounds &&
            sameShapeFrom(*pieces, piecesBounds->topLeft(), drawn, drawnBounds.topLeft())) {
            const QPointF shift = piecesBounds->topLeft() - drawnBounds.topLeft();
            if (std::abs(shift.x()) > moveHandOver || std::abs(shift.y()) > moveHandOver) {
                putInOrder(moves_, moveSlot, id, shift);
            }
        } else {
            fromCornerInto(*pieces, shape.drawn);
            putInOrder(reshapes_, reshapeSlot, id, *pieces);
        }
        ++k;
    }
    moves_.erase(moveSlot, moves_.end());
    reshapes_.erase(reshapeSlot, reshapes_.end());
    if (!moves_.empty() || !reshapes_.empty()) {
        marks_.move(moves_, reshapes_);
    }
    refreshOccluders();
    classifyStationary();
    updateUnderOccluders();
    const double interval = t - lastActivity_ > idleAfter ? idleCoverInterval : activeCoverInterval;
    if (t - lastCoverCheck_ >= interval) {
        lastCoverCheck_ = t;
        updateCovered();
    }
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
                InSituDebug::element(followed->anchor.element(), followed->anchor.range());
            dump["ancestry"] = InSituDebug::ancestry(followed->anchor.ancestry());
        }
        dump["window"] = InSituDebug::window(marks_.target());
        saved = InSituDebug::save(kind, message, std::move(dump));
    }
    if (onEvent) {
        onEvent(saved ? message + ": saved " + *saved : message);
    }
}

} // namespace torvane::insitu
