#pragma once
// The mark follower: keeps the marks of one marked window on their words while the user scrolls,
// types and moves windows, hides them while something covers their words (a window of another
// app, a panel of the desktop, the app's own popover or pinned bar) and lets them go when their
// words go.
//
// Each followed mark has an anchor (InSituAnchor); the follower's own reader thread
// (InSituReader) reads the anchors, and a frame timer at the target screen's refresh interval
// copies the readings once a frame, glides each drawn mark after its words on a critically damped
// spring, clips it to what its element shows, hides it when its words leave their element or
// scroll area, and hands the overlay one batch of moves and reshapes. Idle frames (no input, no
// movement for half a second) only compare readings, every second frame on displays faster than
// 83 Hz, and make no bus or overlay call. Cover checks run every 1/30 s while the user is active
// and every 0.5 s while idle; hit tests inside the app only after a click or key press and after
// activity settles, one pass of them at a time (InSituHitTurn).
//
// The global input monitor only learns an event's type and time: no key code, symbol or text
// crosses to the GUI thread. Nothing the follower reads of other apps is logged.
//
// GUI thread only. Times are seconds of the injected timer source's clock; rectangles are global
// screen points, top-left origin.

#include "Torvane/insitu/follow/InSituFollowedMarks.h"
#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "Torvane/insitu/follow/InSituHitTurn.h"
#include "Torvane/insitu/reading/InSituAnchor.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituReader.h"
#include "Torvane/insitu/reading/InSituReading.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/input/InputEvent.h"
#include "platform/windows/DisplayScreens.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <boost/container/flat_map.hpp>
#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace torvane::capture {
class InputEventTap;
}

namespace torvane::insitu {

class InSituOverlay;
class InSituQueue;
struct InSituHitsAhead;

class InSituFollower : public QObject {
public:
    using ID = std::string;
    using Lines = std::vector<QRectF>;

    using Handed = InSituHandedMark;
    using Marks = InSituFollowedMarks;
    // The marks of the overlay.
    static std::unique_ptr<Marks> marksOf(InSituOverlay& overlay);

    struct Dependencies {
        // The accessibility connection, window list, apps, screens, pointer and locator queue.
        InSituDesktop desktop;
        // The frames and the clock; the continuous clock's when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
        // Where clicks, keys and wheel turns are heard; none: no input is heard.
        capture::InputEventTap* input = nullptr;
        // The reader thread's own connection; the desktop's bus when none is given.
        InSituQueue::Connect readerConnection;
        platform::Clock* readerClock = &platform::SystemClock::shared();
        // Frames a second of the screen the target window is on; 60 without a screen.
        std::function<double(const InSituWindow&)> refreshRate;
        // Whether the app embeds Chromium.
        std::function<bool(platform::ax::ProcessID)> isChromium;
    };

    // The last sample of a mark's words.
    struct Sample {
        double t = 0;
        QRectF rect;
        std::optional<QRectF> visible;
    };
    struct Glide {
        QPointF point;
        QPointF speed;
    };
    struct Shape {
        // The usual mark's one line of `whole` and of `drawn`, kept here as well (when that list
        // has one line): a frame reads them without reaching the lists' storage.
        QRectF wholeLine;
        QRectF drawnLine;
        bool oneWhole = false;
        bool oneDrawn = false;
        // The bounds and the size (the sum of the lines' areas) of `whole`, kept beside it: a frame
        // tests every mark's words against them, and a shape moved as it stands keeps both.
        std::optional<QRectF> wholeBounds;
        double wholeSize = 0;
        // The lists last: a frame reads the fields above of the usual mark and not these.
        Lines whole;
        Lines drawn;

        Shape() = default;
        Shape(Lines w, Lines d) {
            whole = std::move(w);
            drawn = std::move(d);
            wholeBounds = bounds(whole);
            wholeSize = size(whole);
            oneWhole = whole.size() == 1;
            wholeLine = oneWhole ? whole.front() : QRectF();
            drawnChanged();
        }
        // After `drawn` was written.
        void drawnChanged() {
            oneDrawn = drawn.size() == 1;
            drawnLine = oneDrawn ? drawn.front() : QRectF();
        }
    };
    struct Occluder {
        platform::ax::Element element;
        QRectF rect;
    };
    // What can cover marks for one check.
    struct Surroundings {
        struct Window {
            QRectF rect;
            std::string owner;
        };
        struct Screen {
            QRectF frame;
            QRectF visible;
        };
        std::vector<Window> windows;
        std::vector<Screen> screens;
        // Whether one of the app's own normal windows lies above the target.
        bool ownAbove = false;
    };

    // ---- constants ----
    static constexpr double glide = 0.04;
    static constexpr double settle = 0.2;
    static constexpr double frameCap = 0.1;
    static constexpr double idleAfter = 0.5;
    static constexpr double fastFrame = 0.012;
    static constexpr double moveThreshold = 0.25;
    static constexpr double unansweredGrace = 1;
    static constexpr double springRate = 118.5;
    static constexpr double snapDistance = 0.3;
    static constexpr double snapSpeed = 3;
    static constexpr double visibleGrow = 1;
    static constexpr double insideWidth = 6;
    static constexpr double insideHeight = 4;
    static constexpr double areaGrow = 1;
    static constexpr double cutReport = 0.6;
    static constexpr double shapeReport = 4;
    static constexpr double moveHandOver = 0.1;
    static constexpr double occluderBand = 100;
    static constexpr double idleCoverInterval = 0.5;
    static constexpr double activeCoverInterval = 1.0 / 30;
    static constexpr double hitAfterInput = 0.15;
    static constexpr double appTimeout = 0.25;
    static constexpr std::size_t maxVerdicts = 64;
    // The window list's layer of the desktop's panels: windows below it can cover.
    static constexpr int panelLayer = 20;
    static constexpr double seeThroughAlpha = 0.05;

    InSituFollower(Marks& marks, Dependencies dependencies, QObject* parent = nullptr);
    ~InSituFollower() override;

    std::function<void(const ID&)> onLost;
    std::function<void(const ID&, std::optional<QRectF>)> onMoved;
    std::function<void(const std::string&)> onEvent;

    // ---- lifecycle ----
    void begin(const InSituWindow& window);
    // Follows a placed mark: its anchor, where its words stood, its whole and drawn lines.
    void follow(const ID& id, InSituAnchor anchor, QRectF placedAt, const Lines& whole,
                const Lines& drawn);
    struct Following {
        ID id;
        InSituAnchor anchor;
        QRectF placedAt;
        Lines whole;
        Lines drawn;
        // The anchored element's key where it was made with the anchor (on the thread that made
        // it); empty: made here.
        InSituElementKey key = {};
    };
    // Follows the marks a pass placed together: the reader is handed the anchors once.
    void follow(std::vector<Following> marks);
    void release(const ID& id);
    // Lets go of many marks at once: the reader is handed the anchors once and the marks change
    // once, so that the work grows with the marks rather than with their square.
    void release(std::vector<ID> ids);
    void end();

    // ---- queries ----
    bool isOutOfView(const ID& id) const;
    std::optional<std::string> whyHidden(const ID& id) const;
    const std::map<ID, InSituAnchor>& anchors() const { return anchors_; }
    // The marks the overlay is told to hide.
    std::set<ID> hidden() const;
    bool isFollowing() const { return frameTimer_.has_value(); }
    bool isMonitoring() const { return inputSubscription_.has_value(); }
    bool isCoverChecking() const { return coverCheck_; }
    const InSituHitTurn& hitTurn() const { return turn_; }
    const std::vector<Occluder>& occluders() const { return occluders_; }
    std::size_t verdictCount(const InSituElementKey& anchored) const;

    // ---- one frame ----
    // The frame timer's step; tests step frames by hand. `frameDuration` is the refresh interval.
    void frame();
    // Where to take the readings from instead of the reader's thread: readings published there by
    // hand (tests and benchmarks step both), taken as the reader's are. It must outlive the
    // follower's frames.
    void setReadings(InSituReader::Shared* source) { source_ = source; }
    // Input as the monitor hears it (the event's type and time alone).
    void heard(platform::input::InputEventType type);

    // ---- cover checks ----
    // The pieces of a fresh reading that show, in reading order; learns the app's occluders.
    QCoro::Task<std::vector<InSituElement>> showing(InSituReading reading, InSituWindow window);
    // Hides at once the marks about to show (id → where they will be drawn) that are covered.
    // With `ahead`, the hit tests made ahead are taken where they still answer this check.
    QCoro::Task<void> hideCoveredBeforeShowing(std::map<ID, QRectF> marks,
                                               std::shared_ptr<const InSituHitsAhead> ahead = {});
    // What the hit tests of that check are chosen by, copied for a job that makes them ahead
    // (the one that attaches a pass's marks); none without a window of an app to ask.
    std::shared_ptr<InSituHitsAhead> hitsAhead() const;
    // The check the frames run.
    void updateCovered();

    // ---- helpers (static for the tables) ----
    // Defined here, as every frame takes the bounds of each mark's lines a few times.
    static std::optional<QRectF> bounds(const Lines& lines) {
        if (lines.empty()) {
            return std::nullopt;
        }
        double left = lines.front().left();
        double top = lines.front().top();
        double right = lines.front().right();
        double bottom = lines.front().bottom();
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const QRectF& r = lines[k];
            left = std::min(left, r.left());
            top = std::min(top, r.top());
            right = std::max(right, r.right());
            bottom = std::max(bottom, r.bottom());
        }
        return QRectF(left, top, right - left, bottom - top);
    }
    // The bounds of one line, as bounds() gives them of a list of that line alone.
    static QRectF bounds(const QRectF& r) {
        return QRectF(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top());
    }
    // The lines shifted by `by`, each as a hand-over moves it.
    static void moved(Lines& lines, QPointF by) {
        for (auto& r : lines) {
            r.translate(by);
        }
    }
    static Lines fromCorner(const Lines& lines);
    static double size(const Lines& lines);
    static bool sameShape(const Lines& a, const Lines& b);
    // What a frame hands over of one mark once it knows where to draw it: the mark's whole shape
    // placed at `corner`, cut to `clip`, beside the lines drawn now (`drawn`, their bounds
    // `drawnBounds`).
    struct Handing {
        enum class Kind { stay, move, reshape };
        Kind kind = Kind::stay;
        QPointF shift;
        // Whether the drawn pieces' centre lies in `area`; none without an area.
        std::optional<bool> inArea;
        // The share a cut below 60 % left of a shape inside its area, to be reported.
        std::optional<int> cutShare;
        // Whether the pieces are the cut ones (HandLines::pieces) rather than the placed shape.
        bool cut = false;
        // The bounds of the mark's lines once handed over, as the overlay then keeps them.
        std::optional<QRectF> after;
    };
    // The hand-over's lines: the shape placed, and the pieces the cut kept. Written over, so that
    // one pair serves every mark.
    struct HandLines {
        Lines placed;
        Lines pieces;
    };
    static void handOver(const Shape& shape, const Lines& drawn, const QRectF& drawnBounds,
                         QPointF corner, const std::optional<QRectF>& clip,
                         const std::optional<QRectF>& area, HandLines& lines, Handing& out);
    // The same for the usual mark, a shape of one line drawn as one line, without the lists: the
    // lists are written only when a report or a new shape needs them.
    static void handOverOne(const Shape& shape, const QRectF& drawn, const QRectF& drawnBounds,
                            QPointF corner, const std::optional<QRectF>& clip,
                            const std::optional<QRectF>& area, HandLines& lines, Handing& out);
    static std::optional<std::string> outsideCover(const QRectF& rect, const Surroundings& s);
    Surroundings surroundings(std::uint32_t windowID) const;
    // The verdicts of one anchored element's hits: a few at most (the element itself, what lies
    // over it), kept in one block of their own rather than a table, which would make a fresh
    // mark's first verdict three blocks.
    using Verdicts = boost::container::flat_map<InSituElementKey, bool, InSituElementKeyLess>;
    // Stores one verdict of an anchored element's cache, emptying a cache of more than 64 first.
    static void storeVerdict(Verdicts& inner, const InSituElementKey& hit, bool own);
    // The spring's step: position and speed after dt towards target, snapped when close.
    static Glide spring(Glide state, QPointF target, double dt);
    // The same with the decay over dt, exp(-springRate × dt), given.
    // Defined here: every frame steps each mark's spring.
    static Glide spring(Glide state, QPointF target, double dt, double decay) {
        auto axis = [&](double p, double v, double goal, double& outP, double& outV) {
            const double d = p - goal;
            const double c = v + springRate * d;
            outP = goal + decay * (d + dt * c);
            outV = decay * (v - dt * springRate * c);
        };
        Glide next;
        double px = 0, py = 0, vx = 0, vy = 0;
        axis(state.point.x(), state.speed.x(), target.x(), px, vx);
        axis(state.point.y(), state.speed.y(), target.y(), py, vy);
        next.point = {px, py};
        next.speed = {vx, vy};
        // Squared lengths against squared limits: the same test without two square roots a mark.
        const double dx = px - target.x();
        const double dy = py - target.y();
        if (dx * dx + dy * dy < snapDistance * snapDistance &&
            vx * vx + vy * vy < snapSpeed * snapSpeed) {
            next.point = target;
            next.speed = {};
        }
        return next;
    }

    double now() const;

private:
    void start();
    void armFrame();
    void applyHidden();
    void scrolled();
    void fullStep(double now, double dt, const InSituReader::Readings& readings);
    // The drawn lines of the followed marks, by index, lent anew when the marks were added or
    // released; the indices of a frame's hand-over made so far follow the marks to their new
    // places.
    const std::vector<const Lines*>& lent();
    void lose(const ID& id, const char* message);
    // One diagnostic dump of a mark, once per kind until end(), and its line.
    void snapshot(const std::string& kind, const std::string& message, const ID& id,
                  const boost::json::object& more);
    // A frame's reports of a mark (its words measure otherwise than its shape; its element's frame
    // cut it below 60 % inside its scroll area), kept out of the frame's walk: whether the
    // listener followed or released marks meanwhile.
    bool reportShape(const ID& id, const QRectF& words, const QRectF& whole);
    bool reportCut(const ID& id, int share, const Lines& uncut, const Lines& cut);
    void refreshOccluders();
    void classifyStationary();
    void updateUnderOccluders();
    bool underOccluder(const QRectF& rect, const InSituAnchor& anchor) const;
    static bool underAny(const std::vector<Occluder>& occluders, const QRectF& rect,
                         const InSituAnchor& anchor);
    // Whether the check before showing asks the app what is at the centre of a mark drawn at
    // `rect` (one under no occluder, its centre in its region and under no window); in any
    // thread, for the state given.
    static bool asksTheApp(const QRectF& rect, const std::optional<QRectF>& region,
                           const InSituAnchor& anchor, const std::vector<Occluder>& occluders,
                           const Surroundings& around);
    // That hit test, with the hits already judged for the anchored element.
    static InSituText::HitProbe probeOf(const QRectF& rect, const InSituAnchor& anchor,
                                        const Verdicts* judged);
    void coverChecked(const std::map<ID, std::string>& result);
    QCoro::Task<void> inAppCheck(std::vector<std::pair<ID, QRectF>> marks, Surroundings around,
                                 platform::ax::Element app, std::uint64_t generation);
    // The reason a mark drawn at `bounds` is covered, or none, where it is known before the app
    // is asked: its centre outside its region (none), or a window or panel over it.
    static std::optional<std::optional<std::string>>
    coverBeforeTheApp(const std::optional<QRectF>& region, const QRectF& bounds,
                      const Surroundings& around);
    // The verdict kept of a hit on the anchored element; without one, `probedOwn` (kept).
    std::optional<bool> verdictOn(const InSituElementKey& anchored, const InSituElementKey& hit,
                                  std::optional<bool> probedOwn);
    // What coverReason answers, where it needs nothing of the app (no hit test, no judging, no
    // look for what covers the mark); none where it does.
    std::optional<std::optional<std::string>>
    coverKnown(const ID& id, const QRectF& bounds, const InSituAnchor& anchor,
               const Surroundings& around, const std::optional<InSituText::HitProbed>& probed);
    // With `probed`, the hit test (and the judging of a hit not judged before) made beforehand.
    // The anchor and the surroundings are the caller's, kept until the check is over.
    QCoro::Task<std::optional<std::string>>
    coverReason(ID id, QRectF bounds, const InSituAnchor& anchor, const Surroundings& around,
                platform::ax::Element app,
                std::optional<InSituText::HitProbed> probed = std::nullopt);
    void addOccluder(const platform::ax::Element& element, const QRectF& rect);
    // Where a mark's words show: its scroll area as last read, else its anchor's clip.
    std::optional<QRectF> region(const ID& id, const InSituAnchor& anchor) const;
    // Defined here: every cover check asks it of each mark.
    static std::optional<QRectF> region(const std::optional<QRectF>& area,
                                        const InSituAnchor& anchor) {
        if (area) {
            return area;
        }
        if (const auto& clip = anchor.clip()) {
            return follow::toQt(*clip);
        }
        return std::nullopt;
    }
    double refreshInterval() const;

    // Everything the follower keeps of one followed mark. What every frame reads comes first, side
    // by side and from the start of a cache line, so that a frame's walk touches as few lines a
    // mark as it can: six, up to the shape's fields (its lists come after them).
    struct alignas(64) Mark {
        ID id;
        // Hidden while Chromium scrolls it.
        bool moving = false;
        bool outOfElement = false;
        bool outOfArea = false;
        bool underOccluder = false;
        // Covered by an element of the app itself (as the last in-app check found).
        bool inAppCovered = false;
        // Whether its anchor has a range (of the anchor, kept here for the frames).
        bool ranged = false;
        // The last sample of its words; none before the first.
        std::optional<Sample> reported;
        std::optional<Glide> glide;
        std::optional<double> unansweredSince;
        // What the mark is clipped to (its element's frame as the last step left it).
        std::optional<QRectF> visible;
        // Its scroll or web area.
        std::optional<QRectF> area;
        Shape shape;
        // In how many cover checks in a row it was covered.
        int coverStreak = 0;
        // Why a cover check hid it.
        std::optional<std::string> coveredWhy;
        // Its anchor, the entry of anchors_ under its id (the map keeps the entry in place while
        // the id is followed; the entry and the mark go together).
        const InSituAnchor* anchor = nullptr;
        // The anchored element's key, for the cover checks' verdicts.
        InSituElementKey key;
        // Where its words stood when it was placed.
        QRectF placedAt;

        bool isHidden() const {
            return moving || coveredWhy.has_value() || outOfElement || outOfArea || underOccluder;
        }
    };
    Mark* find(const ID& id);
    const Mark* find(const ID& id) const;
    // The key of `element`: a followed mark's, named when it was followed, when it is that mark's
    // element.
    InSituElementKey keyOf(const ID& id, const platform::ax::Element& element) const;
    // The first mark whose id comes after `id`.
    std::size_t after(const ID& id) const;

    Marks& marks_;
    Dependencies deps_;
    InSituReader reader_;
    InSituReader::Shared* source_ = nullptr;

    // One record a mark, in the order of their ids (the order of the readings and the marks'
    // lines, so a frame walks them side by side); ids are looked up only to follow, release or
    // answer about one mark.
    std::vector<Mark> followed_;
    // Raised whenever a mark is added or released: a walk of the marks sees its listeners' edits.
    std::uint64_t edits_ = 0;
    // A window and screen check's drawn marks with their bounds (reused from check to check).
    std::vector<std::pair<const Mark*, QRectF>> checkScratch_;
    // The anchors as the reader and anchors() take them.
    std::map<ID, InSituAnchor> anchors_;
    // The reader's latest readings (its buffers trade places at every frame that finds new
    // ones), and this frame's moves, kept across frames so that the same ids reuse their nodes.
    InSituReader::Readings latest_;
    // Ids released or given a new anchor since the last frame: their readings in latest_ go.
    std::vector<ID> forgotten_;
    // The ids of followed_ as the marks were last asked to lend their lines, and the count of
    // edits then.
    std::vector<ID> order_;
    std::uint64_t orderEdits_ = ~std::uint64_t(0);
    // This frame's moves and new shapes (the first handedCount_ entries; their lists keep their
    // storage from frame to frame).
    std::vector<Handed> handed_;
    std::size_t handedCount_ = 0;
    // A step's lines of one mark (reused from mark to mark).
    HandLines handLines_;
    // The bounds of each followed mark's lines after this frame's hand-over (none: not drawn),
    // for the cover check the step runs; valid only while no listener changed the marks meanwhile.
    std::vector<std::optional<QRectF>> stepBounds_;
    bool stepBoundsValid_ = false;
    // The screens in pixels as the cover checks take them, kept from check to check: made again
    // when the display screens report a change or the app's screens scale otherwise.
    struct ScreensInPixels {
        bool current = false;
        std::vector<platform::windows::ScreenScale> scales;
        std::vector<Surroundings::Screen> screens;
    };
    mutable ScreensInPixels screensInPixels_;
    platform::ax::Element app_;
    bool chromium_ = false;
    std::optional<std::uint32_t> windowID_;
    std::optional<InSituWindow> window_;
    double lastScroll_ = 0;
    std::optional<runtime::TimerSource::TimerId> frameTimer_;
    std::optional<std::uint64_t> inputSubscription_;
    double lastActivity_ = 0;
    int stillFrames_ = 0;
    double lastCoverCheck_ = 0;
    double lastClickOrKey_ = 0;
    double lastHitCheck_ = 0;
    double lastFrame_ = 0;
    std::set<std::string> snapshotted_;
    InSituHitTurn turn_;
    std::vector<Occluder> occluders_;
    std::unordered_set<InSituElementKey, InSituElementKeyHash> seeThrough_;
    std::vector<Occluder> unclassified_;
    bool coverCheck_ = false;
    // Raised by end(): a check from before stops at its next step.
    std::uint64_t generation_ = 0;
    std::unordered_map<InSituElementKey, Verdicts, InSituElementKeyHash> verdicts_;
    // What the last check of a fresh reading found over its window (the window's id with it):
    // a pass's hit tests made ahead are chosen with it rather than reading the window list again.
    std::optional<std::pair<std::uint32_t, Surroundings>> shownAround_;
    friend struct InSituHitsAhead;
};

// The hit tests of the check before a pass's marks show, made ahead inside the job that attaches
// the marks, so that the pass waits for a queue once for both. What chooses them is copied from
// the follower on the GUI thread before the job; the job chooses and asks on its own thread and
// connection. The check then takes an answer only where, against the follower's state when the
// marks are about to show, it would ask the very same question, of the same app, with no other
// pass of hit tests between; everywhere else it asks then, as it does without them.
struct InSituHitsAhead {
    using ID = InSituFollower::ID;
    // Copied on the GUI thread.
    std::uint64_t generation = 0;
    bool turnHeld = false;
    std::uint64_t turnGiven = 0;
    platform::ax::Element app;
    bool chromium = false;
    platform::Clock* clock = nullptr;
    std::vector<InSituFollower::Occluder> occluders;
    InSituFollower::Surroundings around;
    std::unordered_map<InSituElementKey, InSituFollower::Verdicts, InSituElementKeyHash> verdicts;

    // In the job: the mark drawn at `rect`, followed with `anchor`, is hit-tested if the check
    // would ask about it (its region is the anchor's, as a freshly followed mark's is).
    void choose(const ID& id, const QRectF& rect, const InSituAnchor& anchor);
    // In the job, after every mark is chosen: asks the app, on the queue's connection.
    void ask(InSituQueue& queue, const platform::ax::Accessibility& connection);

    // Made in the job: each chosen mark's question and its answer.
    struct Asked {
        ID id;
        InSituText::HitProbe probe;
        InSituText::HitProbed answer;
    };
    std::vector<Asked> asked;
};

} // namespace torvane::insitu
