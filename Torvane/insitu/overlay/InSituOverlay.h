#pragma once
// Everything shown over one marked window of another app: a canvas panel over each display that
// shows marks, a small panel for each note, the line rectangles of every placed mark, and the
// state the views draw from. The session makes one overlay and keeps it for its life. A marking
// pass begins it over a window and places marks; the follower moves, reshapes, covers and
// removes them while the window scrolls or moves; `end` drops everything.
//
// Every change lays the items out (each note beside its mark, pushed below an earlier note it
// would overlap) and renders: panels are made, placed and retired to match the items, and reused
// while their display or id stays; the window of a note that went is kept hidden and empty (a
// bounded number of them) and becomes the window of the next new note. While a marking's pass
// reads and asks, the canvas and the windows of the notes that show with it are made ahead,
// hidden: making a window waits on the display server, and the turn that shows the first marks
// waits on it enough for showing them. The panels sit at the normal
// level directly above the marked window in the desktop's stacking order (`restack`): above it and
// below every window above it, the open card's note topmost. They hide while the window is
// minimised, closed or on another desktop, and while nothing asks for marks (no Ask open, ambient
// marks off, no mock marks); hiding keeps the items, so the same marks come back.
//
// While marking, a watch reads the window's frame every half second (on the continuous clock's
// timers) and lays out again when it moved; it stacks the panels again when the window was
// minimised, restored or raised over them, and a window that has gone retires every panel. A
// mouse-moved monitor follows the pointer's motion over other apps (motion over the app's own
// windows that take the pointer is passed over).
//
// Rectangles are global screen points with a top-left origin, as the displays' frames and the
// pointer are. The window list and the accessibility bus give the display server's pixels: the
// marked window's frame is turned into points where it comes in (`begin`, `setTarget`, the
// watch), and whoever places marks turns their lines into points first (at a screen scale of 1
// the two are the same).
//
// GUI thread only.

#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/insitu/overlay/InSituHighlight.h"
#include "Torvane/insitu/overlay/InSituReveal.h"
#include "Torvane/insitu/overlay/InSituState.h"
#include "Torvane/insitu/overlay/InSituSwipeMeter.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/windows/DisplayScreens.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QQuickItem;
class QWindow;

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::platform::windows {
class OverlayWindows;
class WindowServer;
struct WindowInfo;
} // namespace torvane::platform::windows

namespace torvane::insitu {

class InSituPanel;

// What the pointer is on over a mark a browser page draws itself.
enum class InSituPagePointer { mark, note };

class InSituOverlay : public QObject {
    Q_OBJECT

public:
    using ID = std::string;
    using Lines = std::vector<QRectF>;
    // Carries out what the user chose on a note.
    using Act = std::function<void(const contracts::JustInTimeSuggestion&,
                                   const suggestions::JustInTimeAction&)>;

    // What the overlay is built on; the desktop's own where a dependency is not given.
    struct Dependencies {
        // The settings of marks.
        AmbientMarks* marks = nullptr;
        // The displays; none: no display at all.
        platform::windows::DisplayScreens* screens = nullptr;
        const platform::windows::WindowServer* windowServer = nullptr;
        platform::windows::OverlayWindows* windows = nullptr;
        platform::input::PointerMotionSource* motion = nullptr;
        // The window watch's waits; the continuous clock when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
        // The global pointer position; QCursor::pos() when none is given.
        std::function<QPointF()> pointer;
        // The size of a note of a text (the same for the same text); the notes' own measure when
        // none is given.
        std::function<QSizeF(const std::string&)> noteSize;
        // The content of a new canvas (given the display's top-left corner) and of a new note
        // panel (given its id); the panels stay empty without them.
        std::function<QQuickItem*(InSituPanel&, QPointF origin)> canvasView;
        std::function<QQuickItem*(InSituPanel&, const ID&)> noteView;
        // Where the choices on notes are reported; none reports nothing.
        identity::NativeAnalytics* analytics = nullptr;
        // The picture of the marked window that tints are sampled from; the window server's
        // when none is given.
        InSituTintSampler::Capture capture;
        // The zoom of overlay cards (Home zoom halfway to 1); 1 when none is given.
        std::function<double()> cardZoom;
        // This process: its windows are never the window under the pointer.
        std::int64_t ownPID = 0;
    };

    // Where an open card is anchored and which way it grows (top-left coordinates: growing up,
    // the card's bottom edge is at the corner).
    struct Opening {
        QPointF corner;
        bool growsLeft = false;
        bool growsUp = false;
        friend bool operator==(const Opening&, const Opening&) = default;
    };

    // The card's footprint at zoom 1, for which way it grows from where it opens.
    static constexpr double cardFootprintWidth = 346;
    static constexpr double cardFootprintHeight = 336;
    // A mark this faint (or fainter) is neither hovered nor swept.
    static constexpr double drawnLevel = 0.05;
    // How much wider than its mark's box a mark's hover zone is.
    static constexpr double hoverReach = 4;
    // Around a note's panel: still on the note.
    static constexpr double noteReach = 3;
    // The shortest wait before swept notes go.
    static constexpr double dismissWait = 0.15;
    static constexpr std::chrono::milliseconds pageHoverInterval{100};
    static constexpr std::chrono::milliseconds pageNoteLinger{80};

    // Around each mark's lines: the rectangle a note is placed beside.
    static constexpr double markInsetX = 3;
    static constexpr double markInsetY = 1;
    // Around an earlier note: closer than this counts as overlapping.
    static constexpr double noteClearance = 4;
    // A note that overlaps an earlier one goes this far below it.
    static constexpr double pushDownGap = 6;
    // An open card's note stays this far inside the visible frame.
    static constexpr double cardMargin = 4;
    // How often the window watch reads the marked window's frame, unless set otherwise.
    static constexpr std::chrono::milliseconds watchInterval{500};
    // At most this many windows of notes that went are kept, hidden and empty, for notes to come.
    static constexpr std::size_t spareNoteLimit = 32;

    InSituOverlay(suggestions::JustInTimeModel& justInTime, Act act);
    InSituOverlay(suggestions::JustInTimeModel& justInTime, Act act, Dependencies dependencies,
                  QObject* parent = nullptr);
    ~InSituOverlay() override;

    suggestions::JustInTimeModel& justInTime() const { return justInTime_; }
    InSituState& state() const { return *state_; }
    const Act& act() const { return act_; }
    // What carries out the choices on notes; the session's, once the marker drives the overlay.
    void setAct(Act act) { act_ = std::move(act); }
    // The shared card-to-dock hop; the session sets it once the hop is built.
    overlays::DockHop* dockHop() const { return dockHop_; }
    void setDockHop(overlays::DockHop* hop) { dockHop_ = hop; }

    // Told as each layout, render, restack and closing of retired panels begins (true) and ends
    // (false), the nested ones too: what weighs the overlay's share of its callers' work (a
    // benchmark). Unset, none is told.
    std::function<void(bool)> onWork;

    // Set by the browser-page reader; called by the logic of marks a page draws itself.
    std::function<void(const ID&, bool)> onPageNote;
    std::function<void(const ID&)> onPagePointerTaken;

    // The views of new canvases and note panels (the app's, made in its engine).
    void setViews(std::function<QQuickItem*(InSituPanel&, QPointF origin)> canvasView,
                  std::function<QQuickItem*(InSituPanel&, const ID&)> noteView) {
        deps_.canvasView = std::move(canvasView);
        deps_.noteView = std::move(noteView);
    }

    // ---- lifecycle ----
    // Ends any earlier marking, then marks `window`.
    void begin(InSituWindow window);
    // Removes every mark and note and returns to the state after construction.
    void end();
    // Drops placed marks whose suggestion is gone, then lays out.
    void update();
    // The marked window as it was found, its frame in the display server's pixels.
    const std::optional<InSituWindow>& target() const { return target_; }
    void setTarget(std::optional<InSituWindow> target);
    // The marked window's frame in points; empty while nothing is marked.
    const QRectF& targetFrame() const { return targetFrame_; }
    // Marking: between `begin` and `end`.
    bool isMarking() const { return bool(watch_); }
    // How often the window watch reads the marked window from now on, a wait already begun
    // included. The tests of the whole app on a real desktop read it more often, so that each
    // change they make to the window is followed without waiting out the half second.
    void setWatchInterval(std::chrono::milliseconds interval);

    // ---- placed marks ----
    // Stores the lines of a mark (replacing earlier ones), then lays out.
    void place(const ID& id, Lines lines);
    // The same for the marks a pass placed together, laid out once.
    void place(std::map<ID, Lines> placed);
    // Every placed mark that has at least one line.
    std::map<ID, Lines> placedLines() const;
    // Every placed mark as stored, those without lines too (read without a copy).
    const std::map<ID, Lines>& places() const { return places_; }
    // Raised at every change of the placed marks' lines (one a call): whoever keeps what it read of
    // them knows when to read again.
    std::uint64_t placesRevision() const { return placesRevision_; }
    // Shifts placed marks by their offsets and replaces (or adds) the reshaped ones; nothing
    // when both are empty.
    void move(const std::map<ID, QPointF>& offsets, const std::map<ID, Lines>& reshaped = {});
    // Drops a placed mark and its colour; an id that is not placed changes nothing.
    void remove(const ID& id);
    // The same for many marks, laid out once.
    void remove(const std::vector<ID>& ids);
    // The marks hidden for now; an equal set changes nothing.
    void setCovered(std::set<ID> ids);
    const std::set<ID>& covered() const { return covered_; }
    // The items with lines, 0 while hidden.
    int drawnCount() const;
    // Merges colours into the state's tints; no layout.
    void setTints(std::map<ID, InSituTint> tints);

    // ---- showing ----
    // Shows the panels directly above the marked window, or hides them. Those that show in one
    // turn are stacked first, then shown notes before canvases.
    void restack();
    // The model's Ask opened or closed.
    void showsChanged();
    // Ambient marks were switched: the reveal runs while they are on over a marked window.
    void ambientChanged();
    // The reveal of resting marks this overlay starts with `begin` and stops with `end` (the
    // session's, which outlives the overlay's use of it); it reveals the placed marks.
    void setReveal(InSituReveal* reveal);
    InSituReveal* reveal() const { return reveal_; }
    bool isShowingMock() const { return mock_.has_value(); }
    // Shows made-up suggestions in place of the model's, with the lines of those that were
    // located, then lays out and stacks the panels (tints are sampled as for placed marks).
    void showMock(std::vector<contracts::JustInTimeSuggestion> mock,
                  const std::map<ID, Lines>& places);
    const std::optional<std::vector<contracts::JustInTimeSuggestion>>& mock() const {
        return mock_;
    }

    // ---- notes (the note cards' own logic drives these) ----
    const std::optional<ID>& openOverlayID() const { return openOverlayID_; }
    void setOpenOverlayID(std::optional<ID> id);
    const std::map<ID, Opening>& openings() const { return openings_; }
    void setOpening(const ID& id, std::optional<Opening> opening);
    // Puts the note panel of an item at its place, with the size its view reported (none: the
    // panel's own, or the layout's).
    void placeNote(const InSituItem& item, std::optional<QSizeF> size = std::nullopt);
    // Lets each note panel take or ignore the mouse as its note's visibility decides.
    void updateNoteMouse();
    // Where the card of `id` opens and which way it grows; none without its item.
    std::optional<Opening> opening(const ID& id) const;
    // The pointer is on the shown note panel of `id`, or within a few points of it.
    bool pointerOnNote(const ID& id) const;
    // The user chose an action on a card (or a swipe minimised it).
    void choose(const contracts::JustInTimeSuggestion& suggestion,
                const suggestions::JustInTimeAction& action);
    // Notes taken away by a swipe: they fade out, then are minimised.
    void dismiss(const std::set<ID>& ids);
    // Sends the card of a run into the dock.
    void runIntoDock(const contracts::JustInTimeSuggestion& suggestion);
    // A note's card opened or closed; the card set the state's open id itself.
    void noteOpened(const ID& id, bool open);
    // A note's view measured its size.
    void noteSized(const ID& id, QSizeF size);
    // The pointer left a note's panel.
    void pointerLeft(const ID& id);
    // The text "action" is reported with.
    static std::string actionText(const suggestions::JustInTimeAction& action);

    // ---- the pointer ----
    // One step for a move of the pointer over other apps: swipe-away, then hover.
    void pointerStep();
    const InSituSwipeMeter& swipeMeter() const { return swipeMeter_; }
    // How often the window list was read to tell whether a mark under the pointer shows.
    int windowReads() const { return windowReads_; }
    // A page-drawn mark's hover: the page's note rectangle and what the pointer is on (none:
    // it left the mark and the note).
    void pageHover(const contracts::JustInTimeSuggestion& suggestion, const QRectF& at,
                   std::optional<InSituPagePointer> on);
    void pageNoteMoved(const ID& id, std::optional<QRectF> to);
    const std::optional<InSituPagePointer>& pageHoverOn() const { return pageHoverOn_; }
    const std::map<ID, InSituItem>& pageNotes() const { return pageNotes_; }

    // The zoom of cards, the analytics and the timers the notes use.
    double cardZoom() const;
    identity::NativeAnalytics* analytics() const { return deps_.analytics; }
    runtime::TimerSource& timers() const { return *deps_.timers; }

    // ---- tints ----
    // Samples the colour behind every placed mark that has none yet (or only the neutral one
    // after a failed read), from one picture of the marked window.
    void sampleTints();
    InSituTintSampler& tintSampler() const { return *sampler_; }

    // ---- the panels ----
    const std::map<std::uint32_t, std::unique_ptr<InSituPanel>>& canvases() const {
        return canvases_;
    }
    const std::map<ID, std::unique_ptr<InSituPanel>>& notes() const { return notes_; }
    // The windows of notes that went, kept hidden and empty for the next notes.
    std::size_t spareNoteCount() const { return spareNotes_.size(); }
    // The canvases this marking took over from the one before and has not used yet.
    std::size_t spareCanvasCount() const { return spareCanvases_.size(); }
    // Closes the kept windows, and the panels retired now at their turn, instead of keeping
    // them: the session leaves (a sign-out, the host's exit, the quit) and may not come back.
    void letKeptWindowsGo();
    // Bottom to top, as `restack` orders them.
    std::vector<InSituPanel*> stack() const;
    // Panels wait for the next turn of the loop to show (a few show each turn).
    bool hasPanelsToShow() const { return restackNextTurn_; }
    // The topmost panel showing over that window (its id on the display); 0 when none shows.
    std::uint32_t topPanelOver(std::uint32_t window) const;

    // ---- geometry ----
    static QRectF markBounds(const QRectF& lines);
    // The first display whose frame holds the rectangle's centre, else the main one: one of
    // those given, none when there is neither.
    static const platform::windows::DisplayScreen*
    screen(const QRectF& rect, const std::vector<platform::windows::DisplayScreen>& screens,
           const std::optional<platform::windows::DisplayScreen>& main);
    // The visible frame of that display; without one, a square so large nothing is clamped.
    static QRectF visibleFrame(const QRectF& rect,
                               const std::vector<platform::windows::DisplayScreen>& screens,
                               const std::optional<platform::windows::DisplayScreen>& main);
    // Where a note of `size` goes beside `mark`: right of it, left of it or below it.
    static QRectF noteFrame(QSizeF size, const QRectF& mark,
                            const std::vector<platform::windows::DisplayScreen>& screens,
                            const std::optional<platform::windows::DisplayScreen>& main);
    // The window shows: viewable, not minimised, on the current desktop or on all of them.
    bool isOnScreen(std::uint32_t window) const;
    // The window's client bounds in points; none when the window server does not list it.
    std::optional<QRectF> frame(std::uint32_t window) const;

signals:
    // After every render, for views and tests that follow the panels.
    void rendered();
    // Made-up suggestions began or stopped showing (isShowingMock).
    void mockChanged();
    // The panels were ordered directly above the marked window, so what sits over them (the
    // Ask's glow) can be put back above them.
    void restacked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tells `onWork` of the scope it lives in.
    struct Working {
        explicit Working(const std::function<void(bool)>& told)
            : told_(told) {
            if (told_) {
                told_(true);
            }
        }
        ~Working() {
            if (told_) {
                told_(false);
            }
        }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;

    private:
        const std::function<void(bool)>& told_;
    };
    // The suggestions whose marks are drawn here, read where they are kept (valid until the model
    // or the mock changes).
    std::vector<const contracts::JustInTimeSuggestion*> drawnSuggestions() const;
    void layout();
    void render(const std::vector<platform::windows::DisplayScreen>& screens,
                const std::optional<platform::windows::DisplayScreen>& main);
    // The size of a note of that label, measured once a marking: every move lays the notes out
    // again, and shaping a label's text costs a move more than all the rest of it.
    QSizeF measuredNote(const std::string& label);
    void placeNote(InSituPanel& panel, const InSituItem& item, std::optional<QSizeF> size);
    // A turn after `begin` of `marking`, while it may show marks: the canvas of the marked
    // window's display, if none is there, and on the next turn the windows of the notes that show
    // with it, less those kept; made and their windows created, never shown.
    void makeAhead(std::uint64_t marking, bool notes);
    // How many windows of notes a marking makes ahead: those that show with the canvas, less the
    // notes' and the windows waiting for notes.
    std::size_t notesToMakeAhead() const;
    void setHidden(bool hidden);
    void hide();
    // A turn of the loop after panels were shown: the next few show.
    void nextTurn();
    std::unique_ptr<InSituPanel> makeCanvas(const platform::windows::DisplayScreen& screen);
    std::unique_ptr<InSituPanel> makeNote(const ID& id);
    void retire(std::unique_ptr<InSituPanel> panel);
    // The retired panels' later turn: notes' windows are emptied and kept, the others close.
    void closeRetired();
    // The centre of a mark's lines (their union) is inside the marked window.
    bool isInside(const QRectF& bounds) const;
    // Without a compositor a canvas is cut to what its marks cover.
    void shapeCanvas(InSituPanel& canvas, const std::vector<const InSituItem*>& items);
    // The window server's entry of one window: `answered` false when it gave no list at all.
    std::optional<platform::windows::WindowInfo> windowEntry(std::uint32_t window,
                                                             bool* answered) const;
    bool onCurrentDesktop(const platform::windows::WindowInfo& entry, std::uint32_t window) const;
    std::vector<platform::windows::DisplayScreen> screenList() const;
    std::optional<platform::windows::DisplayScreen> mainScreen() const;
    void scheduleWatch();
    void watchTick();
    // The marked window went above the panels since they were stacked.
    bool coveredByTarget() const;
    void pointerMoved();
    bool overOwnWindow(QPointF at) const;
    void pointerStep(QPointF at);
    void sweep(QPointF at);
    void hover();
    void hover(QPointF at);
    bool isTargetWindow(QPointF at);
    void updateHoverZones();
    void watchPageHover(const ID& id);
    void pageOverlay(const ID& id, bool open);
    double seconds() const;
    bool takenBySwipe(const InSituItem& item, const std::vector<QPointF>& path) const;

    suggestions::JustInTimeModel& justInTime_;
    Act act_;
    Dependencies deps_;
    AmbientMarks& marks_;
    // The session's; it may go first.
    QPointer<InSituReveal> reveal_;
    std::unique_ptr<InSituState> state_;
    QPointer<overlays::DockHop> dockHop_;
    std::map<std::uint32_t, std::unique_ptr<InSituPanel>> canvases_;
    std::map<ID, std::unique_ptr<InSituPanel>> notes_;
    // Panels off screen that close on the next turn of the loop.
    std::vector<std::unique_ptr<InSituPanel>> retired_;
    std::vector<std::unique_ptr<InSituPanel>> spareNotes_;
    // The canvases an `end` retired that the `begin` right after took over, hidden, for this
    // marking's marks: a pass over another window moves a canvas rather than closing one and
    // making another. They go with the next `end`, used or not.
    std::vector<std::unique_ptr<InSituPanel>> spareCanvases_;
    // False from `letKeptWindowsGo` until the retired panels have closed.
    bool keepRetired_ = true;
    std::map<ID, Lines> places_;
    std::uint64_t placesRevision_ = 0;
    // The items of the layout before the last, whose storage the next layout fills again.
    std::vector<InSituItem> spareItems_;
    // Each label's note size, for the marking.
    std::map<std::string, QSizeF> noteSizes_;
    // What a layout found for each drawn suggestion, by its place in the drawn order, for the
    // next layout to check rather than look up again: where its place is among the places in
    // their order (checked against its id), and its note's size (for the label it was measured
    // for).
    struct MarkRecord {
        std::size_t place = 0;
        std::string label;
        QSizeF noteSize;
        bool measured = false;
    };
    std::vector<MarkRecord> markRecords_;
    std::vector<const std::map<ID, Lines>::value_type*> placeOrder_;
    // A mark a layout keeps, read where its suggestion and lines are kept; `order` is its place
    // in the drawn order, which breaks ties of tops.
    struct Kept {
        const contracts::JustInTimeSuggestion* suggestion = nullptr;
        const Lines* lines = nullptr;
        // The union of the lines.
        QRectF bounds;
        double top = 0;
        QSizeF noteSize;
        std::size_t order = 0;
    };
    // Storage a layout fills again rather than allocates.
    std::vector<Kept> keptScratch_;
    std::vector<QRectF> placedScratch_;
    // What each item of a layout was filled from: the suggestion read, and the suggestions'
    // revision then. A later layout refilling the item from the same suggestion of the same
    // revision leaves its texts as they are. `shownFilled_` is of the state's items,
    // `spareFilled_` of `spareItems_`.
    struct Filled {
        const contracts::JustInTimeSuggestion* from = nullptr;
        std::uint64_t revision = 0;
    };
    std::vector<Filled> spareFilled_;
    std::vector<Filled> shownFilled_;
    // Bumped whenever the suggestions drawn may change (the model's marks or the mock).
    std::uint64_t suggestionsRevision_ = 1;
    // Bumped by every layout as it hands its items to the state.
    std::uint64_t layouts_ = 0;
    // Each item's note by its place in the items, among the notes in their order, for the next
    // render to check; and the notes in their order, kept for its storage.
    std::vector<std::size_t> noteRecords_;
    std::vector<std::map<ID, std::unique_ptr<InSituPanel>>::iterator> noteOrder_;
    std::set<ID> covered_;
    // The made-up suggestions while mock marks show.
    std::optional<std::vector<contracts::JustInTimeSuggestion>> mock_;
    // The mouse-moved monitor.
    std::optional<platform::input::PointerMotionSource::SubscriptionID> monitor_;
    // The window of ours the pointer is in, as its enter and leave events tell, while marking.
    QPointer<QWindow> pointerIn_;
    std::optional<InSituWindow> target_;
    QRectF targetFrame_;
    // The window watch's pending wait, and what the marked window last read as.
    std::optional<runtime::TimerSource::TimerId> watch_;
    std::chrono::milliseconds watchEvery_ = watchInterval;
    std::optional<bool> lastOnScreen_;
    // The panels shown in this turn of the loop (at most `panelsShownPerTurn`), and whether
    // some were left to show on the next.
    static constexpr int panelsShownPerTurn = 8;
    int shownThisTurn_ = 0;
    bool restackNextTurn_ = false;
    // After a new canvas shows, the panels left to show wait this many more turns of the loop.
    // The canvas's first frame fills a display-sized picture for the first time, the heaviest
    // drawing of a pass, and comes in the turn it shows (the exposure returns with the show's
    // round trip to the display server); making the next windows in the turn right after held
    // the loop for both before it read input or ran its timers again (the first pass's longest
    // gap on the test desktop about 21 ms; about 16 ms with the wait).
    static constexpr int turnsAfterANewCanvas = 2;
    int turnsToWait_ = 0;
    std::optional<int> desktopWatch_;
    std::optional<ID> openOverlayID_;
    std::map<ID, Opening> openings_;
    std::map<ID, InSituItem> pageNotes_;
    std::optional<InSituPagePointer> pageHoverOn_;
    std::optional<runtime::TimerSource::TimerId> pageHoverWatch_;
    InSituSwipeMeter swipeMeter_;
    // Each drawn item's hover zone, with its place in the state's items, in their order: made
    // when the items change rather than at every step of the pointer.
    struct HoverZone {
        QRectF zone;
        std::size_t item = 0;
    };
    std::vector<HoverZone> hoverZones_;
    int windowReads_ = 0;
    std::unique_ptr<InSituTintSampler> sampler_;
    // Marks painted in the neutral colour after a failed read: sampled again at the next pass.
    std::set<ID> untinted_;
    bool tintPending_ = false;
    // Bumped at `end`: delayed work of an earlier marking does nothing.
    std::uint64_t marking_ = 0;
};

} // namespace torvane::insitu
