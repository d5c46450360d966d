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
#include <chrono>
#include <cmath>

namespace torvane::insitu {

namespace ax = platform::ax;
using follow::holds;
using follow::toAx;
using follow::toQt;

namespace {

// The intersection when the two overlap (a touching edge gives an empty one); none otherwise.
std::optional<QRectF> overlap(const QRectF& a, const QRectF& b) {
    const double x = std::max(a.left(), b.left());
    const double y = std::max(a.top(), b.top());
    const double r = std::min(a.right(), b.right());
    const double btm = std::min(a.bottom(), b.bottom());
    if (r < x || btm < y) {
        return std::nullopt;
    }
    return QRectF(x, y, r - x, btm - y);
}

// The follower reads where words are over the bus, in the display server's pixels; the overlay
// draws in points. The lines and moves cross here, so that each side keeps its own.
class OverlayMarks final : public InSituFollower::Marks {
public:
    explicit OverlayMarks(InSituOverlay& overlay)
        : overlay_(overlay) {}
    const std::optional<InSituWindow>& target() const override { return overlay_.target(); }
    std::map<InSituFollower::ID, InSituFollower::Lines> placedLines() const override {
        auto lines = overlay_.placedLines();
        const auto screens = platform::windows::applicationScreenScales();
        for (auto& [id, mark] : lines) {
            for (auto& line : mark) {
                line = platform::windows::pixelsFromPoints(line, screens);
            }
        }
        return lines;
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
            const auto placed = overlay_.placedLines();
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

void InSituFollower::follow(const ID& id, InSituAnchor anchor, QRectF placedAt, const Lines& whole,
                            const Lines& drawn) {
    if (anchor.clip()) {
        areas_[id] = toQt(*anchor.clip());
    } else {
        areas_.erase(id);
    }
    anchors_.insert_or_assign(id, std::move(anchor));
    placedAt_[id] = placedAt;
    shapes_[id] = Shape{fromCorner(whole), fromCorner(drawn)};
    reader_.follow(anchors_, window_ ? deps_.refreshRate(*window_) : 60.0);
    start();
}

void InSituFollower::release(const ID& id) {
    anchors_.erase(id);
    reader_.follow(anchors_);
    reported_.erase(id);
    gliding_.erase(id);
    shapes_.erase(id);
    visibleOf_.erase(id);
    unansweredSince_.erase(id);
    areas_.erase(id);
    outOfArea_.erase(id);
    moving_.erase(id);
    outOfElement_.erase(id);
    coveredWhy_.erase(id);
    coverStreak_.erase(id);
    inAppCovered_.erase(id);
    underOccluder_.erase(id);
    placedAt_.erase(id);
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
    reported_.clear();
    gliding_.clear();
    shapes_.clear();
    visibleOf_.clear();
    unansweredSince_.clear();
    outOfElement_.clear();
    areas_.clear();
    outOfArea_.clear();
    moving_.clear();
    coveredWhy_.clear();
    coverStreak_.clear();
    inAppCovered_.clear();
    verdicts_.clear();
    occluders_.clear();
    underOccluder_.clear();
    seeThrough_.clear();
    unclassified_.clear();
    placedAt_.clear();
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
    for (const auto& [id, anchor] : anchors_) {
        moving_.insert(id);
    }
    applyHidden();
}

// ---- the hidden set ----

std::set<InSituFollower::ID> InSituFollower::hidden() const {
    std::set<ID> out(moving_);
    for (const auto& [id, why] : coveredWhy_) {
        out.insert(id);
    }
    out.insert(outOfElement_.begin(), outOfElement_.end());
    out.insert(outOfArea_.begin(), outOfArea_.end());
    out.insert(underOccluder_.begin(), underOccluder_.end());
    return out;
}

void InSituFollower::applyHidden() {
    auto set = hidden();
    if (set != marks_.covered()) {
        marks_.setCovered(std::move(set));
    }
}

bool InSituFollower::isOutOfView(const ID& id) const {
    if (!anchors_.contains(id)) {
        return false;
    }
    if (outOfElement_.contains(id) || outOfArea_.contains(id)) {
        return true;
    }
    const auto placed = marks_.placedLines();
    const auto it = placed.find(id);
    if (it == placed.end()) {
        return false;
    }
    const auto b = bounds(it->second);
    if (!b) {
        return false;
    }
    const auto centre = b->center();
    if (auto area = areas_.find(id); area != areas_.end()) {
        return !holds(area->second, centre);
    }
    if (const auto& target = marks_.target()) {
        return !holds(toQt(target->frame), centre);
    }
    return false;
}

std::optional<std::string> InSituFollower::whyHidden(const ID& id) const {
    if (outOfElement_.contains(id) || outOfArea_.contains(id)) {
        return "scrolled out of view";
    }
    if (underOccluder_.contains(id)) {
        return "under something pinned over the page";
    }
    if (auto it = coveredWhy_.find(id); it != coveredWhy_.end()) {
        return it->second;
    }
    return std::nullopt;
}

// ---- helpers ----

std::optional<QRectF> InSituFollower::bounds(const Lines& lines) {
    if (lines.empty()) {
        return std::nullopt;
    }
    QRectF out = lines.front();
    for (const auto& r : lines) {
        const double x = std::min(out.left(), r.left());
        const double y = std::min(out.top(), r.top());
        out = QRectF(x, y, std::max(out.right(), r.right()) - x,
                     std::max(out.bottom(), r.bottom()) - y);
    }
    return out;
}

InSituFollower::Lines InSituFollower::fromCorner(const Lines& lines) {
    const auto b = bounds(lines);
    Lines out;
    out.reserve(lines.size());
    for (const auto& r : lines) {
        out.push_back(r.translated(-b->topLeft()));
    }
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
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::abs(a[k].x() - b[k].x()) > 1 || std::abs(a[k].y() - b[k].y()) > 1 ||
            std::abs(a[k].width() - b[k].width()) > 1 ||
            std::abs(a[k].height() - b[k].height()) > 1) {
            return false;
        }
    }
    return true;
}

InSituFollower::Glide InSituFollower::spring(Glide state, QPointF target, double dt) {
    const double e = std::exp(-springRate * dt);
    auto axis = [&](double p, double v, double goal, double& outP, double& outV) {
        const double d = p - goal;
        const double c = v + springRate * d;
        outP = goal + e * (d + dt * c);
        outV = e * (v - dt * springRate * c);
    };
    Glide next;
    double px = 0, py = 0, vx = 0, vy = 0;
    axis(state.point.x(), state.speed.x(), target.x(), px, vx);
    axis(state.point.y(), state.speed.y(), target.y(), py, vy);
    next.point = {px, py};
    next.speed = {vx, vy};
    if (std::hypot(px - target.x(), py - target.y()) < snapDistance &&
        std::hypot(vx, vy) < snapSpeed) {
        next.point = target;
        next.speed = {};
    }
    return next;
}

// ---- one frame ----

void InSituFollower::frame() {
    const double t = now();
    const double previous = lastFrame_;
    lastFrame_ = t;
    if (anchors_.empty()) {
        return;
    }
    const auto readings = readings_ ? readings_() : reader_.latest();
    const double dt = std::clamp(t - previous, 0.0, frameCap);
    if (t - lastActivity_ > idleAfter) {
        bool gliding = false;
        for (const auto& [id, g] : gliding_) {
            if (g.speed.x() != 0 || g.speed.y() != 0) {
                gliding = true;
                break;
            }
        }
        if (!gliding) {
            ++stillFrames_;
            if (refreshInterval() < fastFrame && stillFrames_ <= 1) {
                return;
            }
            stillFrames_ = 0;
            bool changed = false;
            for (const auto& [id, anchor] : anchors_) {
                const auto r = readings.find(id);
                const auto s = reported_.find(id);
                const auto* at =
                    r == readings.end() ? nullptr : std::get_if<InSituAnchor::At>(&r->second.place);
                // A mark that was silent and answers again takes a full step, which forgets its
                // silence: else a second short silence would count from the first.
                if (!at || s == reported_.end() || unansweredSince_.contains(id) ||
                    std::abs(at->rect.x - s->second.rect.x()) > moveThreshold ||
                    std::abs(at->rect.y - s->second.rect.y()) > moveThreshold) {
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
    const auto drawnLines = marks_.placedLines();
    std::map<ID, QPointF> moves;
    std::map<ID, Lines> reshapes;
    // Release calls change the anchors: walk a copy of the ids.
    std::vector<ID> ids;
    ids.reserve(anchors_.size());
    for (const auto& [id, anchor] : anchors_) {
        ids.push_back(id);
    }
    for (const auto& id : ids) {
        const auto anchorIt = anchors_.find(id);
        if (anchorIt == anchors_.end()) {
            continue;
        }
        const InSituAnchor& anchor = anchorIt->second;
        const auto drawnIt = drawnLines.find(id);
        if (drawnIt == drawnLines.end()) {
            reported_.erase(id);
            gliding_.erase(id);
            continue;
        }
        const auto drawnBounds = *bounds(drawnIt->second);
        const auto readingIt = readings.find(id);
        if (readingIt == readings.end()) {
            continue;
        }
        const auto& reading = readingIt->second;
        if (std::holds_alternative<InSituAnchor::Unanswered>(reading.place)) {
            const auto since = unansweredSince_.find(id);
            if (since == unansweredSince_.end() || t - since->second < unansweredGrace) {
                if (since == unansweredSince_.end()) {
                    unansweredSince_[id] = t;
                }
                continue;
            }
            lose(id, "Accessibility stopped answering for a mark's element: the mark went");
            continue;
        }
        if (std::holds_alternative<InSituAnchor::Gone>(reading.place)) {
            lose(id, unansweredSince_.contains(id)
                         ? "Accessibility stopped answering for a mark's element: the mark went"
                         : "a mark's element went: the mark went with it");
            continue;
        }
        if (std::holds_alternative<InSituAnchor::Changed>(reading.place)) {
            release(id);
            if (onMoved) {
                onMoved(id, drawnBounds);
            }
            continue;
        }
        const QRectF words = toQt(std::get<InSituAnchor::At>(reading.place).rect);
        unansweredSince_.erase(id);
        std::optional<QRectF> visible;
        if (anchor.range() && reading.visible) {
            visible = toQt(*reading.visible)
                          .adjusted(-visibleGrow, -visibleGrow, visibleGrow, visibleGrow);
        }
        const Sample fresh{t, words, visible};
        auto before = reported_.find(id);
        const Sample previous = before == reported_.end() ? fresh : before->second;
        const bool moved = std::abs(previous.rect.x() - words.x()) > moveThreshold ||
                           std::abs(previous.rect.y() - words.y()) > moveThreshold;
        // Moved words have a sample already: without one the previous sample is the fresh one.
        if (before == reported_.end()) {
            before = reported_.emplace(id, fresh).first;
        } else if (moved) {
            before->second = fresh;
        } else {
            before->second.visible = visible;
        }
        if (moved) {
            lastActivity_ = t;
            if (reading.area) {
                areas_[id] = toQt(*reading.area);
            }
        }
        const Sample& sample = before->second;
        const QPointF target = sample.rect.topLeft();
        QPointF position = target;
        if (chromium_) {
            if (moved && !moving_.contains(id)) {
                moving_.insert(id);
                applyHidden();
            }
            if (moving_.contains(id) && t - std::max(sample.t, lastScroll_) >= settle) {
                moving_.erase(id);
                applyHidden();
            }
        } else {
            const auto g = gliding_.find(id);
            const Glide next =
                spring(g == gliding_.end() ? Glide{target, {}} : g->second, target, dt);
            if (g == gliding_.end()) {
                gliding_.emplace(id, next);
            } else {
                g->second = next;
            }
            position = next.point;
        }
        const QRectF placed(position, sample.rect.size());
        // What the mark is clipped to: the id's entry in visibleOf_ as this step leaves it.
        std::optional<QRectF> clip;
        if (anchor.range()) {
            bool inside = true;
            if (!sample.visible) {
                visibleOf_.erase(id);
            } else {
                const QRectF shifted = sample.visible->translated(position - target);
                const auto cut = overlap(placed, shifted);
                inside = cut && cut->width() >= insideWidth && cut->height() >= insideHeight;
                if (inside) {
                    visibleOf_.insert_or_assign(id, shifted);
                    clip = shifted;
                } else {
                    visibleOf_.erase(id);
                }
            }
            const bool was = outOfElement_.contains(id);
            if (inside && was) {
                outOfElement_.erase(id);
                applyHidden();
            } else if (!inside && !was) {
                outOfElement_.insert(id);
                applyHidden();
            }
        }
        const Lines drawnShape = fromCorner(drawnIt->second);
        auto& shape = shapes_[id];
        if (!sameShape(shape.drawn, drawnShape)) {
            shape = Shape{drawnShape, drawnShape};
        }
        if (moved && anchor.range()) {
            if (const auto whole = bounds(shape.whole);
                whole && (std::abs(words.width() - whole->width()) > shapeReport ||
                          std::abs(words.height() - whole->height()) > shapeReport)) {
                const auto message = "a mark's words measure " +
                                     std::to_string(int(words.width())) + "×" +
                                     std::to_string(int(words.height())) + " pt, its shape " +
                                     std::to_string(int(whole->width())) + "×" +
                                     std::to_string(int(whole->height())) + " pt";
                snapshot("shape-off", message, id, {});
            }
        }
        Lines placedShape;
        placedShape.reserve(shape.whole.size());
        for (const auto& r : shape.whole) {
            placedShape.push_back(r.translated(placed.topLeft()));
        }
        if (!anchor.range()) {
            if (const auto v = visibleOf_.find(id); v != visibleOf_.end()) {
                clip = v->second;
            }
        }
        const auto area = areas_.find(id);
        Lines pieces = placedShape;
        if (clip) {
            pieces.clear();
            for (const auto& r : placedShape) {
                if (auto cut = overlap(r, *clip); cut && cut->width() >= 1 && cut->height() >= 1) {
                    pieces.push_back(*cut);
                }
            }
            if (area != areas_.end()) {
                const QRectF grown =
                    area->second.adjusted(-areaGrow, -areaGrow, areaGrow, areaGrow);
                const bool allInside =
                    std::all_of(placedShape.begin(), placedShape.end(),
                                [&](const QRectF& r) { return grown.contains(r); });
                if (allInside && size(pieces) < cutReport * size(placedShape)) {
                    const int share = int(size(pieces) / std::max(size(placedShape), 1.0) * 100);
                    boost::json::object more;
                    more["uncut"] = InSituDebug::rects(toAx(placedShape));
                    more["cut"] = InSituDebug::rects(toAx(pieces));
                    snapshot("cut-off",
                             "a mark was cut to " + std::to_string(share) +
                                 "% by its element's frame inside its scroll area",
                             id, more);
                }
            }
            if (pieces.empty()) {
                pieces = placedShape;
            }
        }
        if (area != areas_.end()) {
            if (const auto b = bounds(pieces)) {
                const bool in = holds(area->second, b->center());
                const bool was = outOfArea_.contains(id);
                if (in && was) {
                    outOfArea_.erase(id);
                    applyHidden();
                } else if (!in && !was) {
                    outOfArea_.insert(id);
                    applyHidden();
                }
            }
        }
        const Lines piecesShape = fromCorner(pieces);
        if (sameShape(piecesShape, drawnShape)) {
            const QPointF shift = bounds(pieces)->topLeft() - drawnBounds.topLeft();
            if (std::abs(shift.x()) > moveHandOver || std::abs(shift.y()) > moveHandOver) {
                moves[id] = shift;
            }
        } else {
            shape.drawn = piecesShape;
            reshapes[id] = pieces;
        }
    }
    if (!moves.empty() || !reshapes.empty()) {
        marks_.move(moves, reshapes);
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

void InSituFollower::snapshot(const std::string& kind, const std::string& message, const ID& id,
                              const boost::json::object& more) {
    const auto key = kind + " " + id;
    if (!snapshotted_.insert(key).second) {
        return;
    }
    std::optional<std::string> saved;
    // The describers read the other app: only when the dump is written at all.
    if (InSituDebug::developerMode()) {
        boost::json::object mark;
        const auto placed = placedAt_.find(id);
        mark["placedAt"] = InSituDebug::rect(placed == placedAt_.end()
                                                 ? std::nullopt
                                                 : std::optional<ax::Rect>(toAx(placed->second)));
        const auto shape = shapes_.find(id);
        mark["shape"] = InSituDebug::rects(shape == shapes_.end() ? std::vector<ax::Rect>{}
                                                                  : toAx(shape->second.whole));
        const auto lines = marks_.placedLines();
        const auto drawn = lines.find(id);
        mark["drawnLines"] = InSituDebug::rects(drawn == lines.end() ? std::vector<ax::Rect>{}
                                                                     : toAx(drawn->second));
        const auto sample = reported_.find(id);
        mark["followedRect"] = InSituDebug::rect(
            sample == reported_.end() ? std::nullopt
                                      : std::optional<ax::Rect>(toAx(sample->second.rect)));
        mark["elementFrameAtReport"] =
            InSituDebug::rect(sample == reported_.end() || !sample->second.visible
                                  ? std::nullopt
                                  : std::optional<ax::Rect>(toAx(*sample->second.visible)));
        const auto area = areas_.find(id);
        mark["area"] = InSituDebug::rect(
            area == areas_.end() ? std::nullopt : std::optional<ax::Rect>(toAx(area->second)));
        const auto g = gliding_.find(id);
        mark["gliding"] =
            g == gliding_.end()
                ? boost::json::value(nullptr)
                : boost::json::value(boost::json::array{g->second.point.x(), g->second.point.y()});
        for (const auto& [k, v] : more) {
            mark[k] = v;
        }
        boost::json::object dump;
        dump["mark"] = std::move(mark);
        if (const auto a = anchors_.find(id); a != anchors_.end()) {
            dump["element"] = InSituDebug::element(a->second.element(), a->second.range());
            dump["ancestry"] = InSituDebug::ancestry(a->second.ancestry());
        }
        dump["window"] = InSituDebug::window(marks_.target());
        saved = InSituDebug::save(kind, message, std::move(dump));
    }
    if (onEvent) {
        onEvent(saved ? message + ": saved " + *saved : message);
    }
}

} // namespace torvane::insitu
