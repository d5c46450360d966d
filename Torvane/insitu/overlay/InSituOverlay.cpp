// The overlay's data and lifecycle: begin, end and update, the placed marks, showing the panels
// above the marked window, the window watch and the mouse-moved monitor, and the notes' mouse.

#include "Torvane/insitu/overlay/InSituOverlay.h"

#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "Torvane/insitu/overlay/InSituNoteSize.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/runtime/ContinuousTimerSource.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/WindowServer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>
#include <algorithm>
#include <array>
#include <utility>

Q_LOGGING_CATEGORY(lcInSitu, "torvane.insitu")

namespace torvane::insitu {

InSituOverlay::InSituOverlay(suggestions::JustInTimeModel& justInTime, Act act)
    : InSituOverlay(justInTime, std::move(act), Dependencies{}) {}

InSituOverlay::InSituOverlay(suggestions::JustInTimeModel& justInTime, Act act,
                             Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , justInTime_(justInTime)
    , act_(std::move(act))
    , deps_(std::move(dependencies))
    , marks_(deps_.marks ? *deps_.marks : AmbientMarks::shared())
    , state_(std::make_unique<InSituState>(marks_)) {
    const auto& desktop = platform::desktopBackends();
    if (!deps_.windowServer) {
        deps_.windowServer = desktop.windows;
    }
    if (!deps_.windows) {
        deps_.windows = desktop.overlayWindows;
    }
    if (!deps_.motion) {
        deps_.motion = desktop.pointerMotion;
    }
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::ContinuousTimerSource>();
    }
    if (!deps_.pointer) {
        deps_.pointer = [] { return QPointF(QCursor::pos()); };
    }
    if (!deps_.noteSize) {
        deps_.noteSize = [](const std::string& text) { return noteSize(text); };
    }
    if (!deps_.capture) {
        deps_.capture = InSituTintSampler::windowCapture(deps_.windowServer);
    }
    if (deps_.ownPID == 0) {
        deps_.ownPID = QCoreApplication::applicationPid();
    }
    sampler_ = std::make_unique<InSituTintSampler>(deps_.capture);
    // An item's texts are copied from its suggestion again once the marks change.
    connect(&justInTime_, &suggestions::JustInTimeModel::markedChanged, this,
            [this] { ++suggestionsRevision_; });
    // Connected before any view, so that a view's handler that hovers finds the new zones.
    connect(state_.get(), &InSituState::itemsChanged, this, &InSituOverlay::updateHoverZones);
    // Without a compositor each canvas is cut to what its marks draw in their style: a change of
    // what they draw cuts it again.
    for (auto signal : {&AmbientMarks::styleChanged, &AmbientMarks::askedStyleChanged,
                        &AmbientMarks::gapChanged, &AmbientMarks::weightChanged}) {
        connect(&marks_, signal, this, [this] {
            if (target_ || mock_) {
                layout();
            }
        });
    }
}

InSituOverlay::~InSituOverlay() {
    // Nothing of a marking outlives the overlay: the monitor, the watch and the panels go now.
    if (monitor_ && deps_.motion) {
        deps_.motion->unsubscribe(*monitor_);
    }
    if (watch_) {
        deps_.timers->cancel(*watch_);
    }
    if (desktopWatch_ && deps_.windows) {
        deps_.windows->unwatchDesktops(*desktopWatch_);
    }
}

void InSituOverlay::begin(InSituWindow window) {
    end();
    // The canvases the end just retired have not closed yet: this marking takes them over.
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->kind() == InSituPanel::Kind::canvas) {
            spareCanvases_.push_back(std::move(*it));
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
    setTarget(window);
    // Motion over other apps; the pointer's own step reads it. Which of our windows the pointer
    // is in comes from their enter and leave events.
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
    if (deps_.motion) {
        QPointer<InSituOverlay> self(this);
        monitor_ = deps_.motion->subscribe([self](const platform::input::PointerMotion&) {
            if (self) {
                self->pointerMoved();
            }
        });
    }
    // A switch of desktop shows or hides the panels at once: they bypass the window manager,
    // which would leave them on every desktop.
    if (deps_.windows) {
        QPointer<InSituOverlay> self(this);
        desktopWatch_ = deps_.windows->watchDesktops([self] {
            if (self && self->target_) {
                self->restack();
            }
        });
    }
    lastOnScreen_.reset();
    scheduleWatch();
    restack();
    layout();
    if (reveal_ && marks_.isOn()) {
        reveal_->start();
    }
    // While the pass reads the window and asks, the windows its first marks will need are made
    // on turns of their own, hidden.
    QMetaObject::invokeMethod(
        this, [this, marking = marking_] { makeAhead(marking, false); }, Qt::QueuedConnection);
}

void InSituOverlay::makeAhead(std::uint64_t marking, bool notes) {
    // Nothing may show: nothing is made.
    if (marking != marking_ || !isMarking() || !target_ || (lastOnScreen_ && !*lastOnScreen_) ||
        (!justInTime_.asked() && !marks_.isOn() && !mock_)) {
        return;
    }
    const Working working(onWork);
    if (!notes) {
        if (canvases_.empty() && spareCanvases_.empty()) {
            const auto screens = screenList();
            if (const auto* s = screen(targetFrame_, screens, mainScreen())) {
                auto canvas = makeCanvas(*s);
                canvas->create();
                spareCanvases_.push_back(std::move(canvas));
            }
        }
        // The notes' turn only where it has windows to make (a turn of the loop for nothing
        // otherwise): while this marking lasts, what the notes and the waiting windows number
        // falls below a turn's panels never once it has reached them (the session lets its kept
        // windows go only after ending the marking).
        if (notesToMakeAhead() > 0) {
            QMetaObject::invokeMethod(
                this, [this, marking] { makeAhead(marking, true); }, Qt::QueuedConnection);
        }
        return;
    }
    // The notes that show with the canvas, less the windows waiting for notes.
    for (auto n = notesToMakeAhead(); n > 0; --n) {
        auto panel = std::make_unique<InSituPanel>(InSituPanel::Kind::note, deps_.windows);
        panel->create();
        spareNotes_.push_back(std::move(panel));
    }
}

std::size_t InSituOverlay::notesToMakeAhead() const {
    // The notes that show with the canvas in its turn: all but the canvas of a turn's panels.
    const auto shown = std::size_t(panelsShownPerTurn) - 1;
    const auto have = notes_.size() + spareNotes_.size();
    return have < shown ? shown - have : 0;
}

void InSituOverlay::end() {
    // The reveal stops first (it clears levels, peeking and spots).
    if (reveal_) {
        reveal_->stop();
    }
    ++marking_;
    sampler_->cancel();
    untinted_.clear();
    swipeMeter_.reset();
    if (pageHoverWatch_) {
        deps_.timers->cancel(*pageHoverWatch_);
        pageHoverWatch_.reset();
    }
    if (monitor_) {
        if (deps_.motion) {
            deps_.motion->unsubscribe(*monitor_);
        }
        monitor_.reset();
    }
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
    pointerIn_.clear();
    if (watch_) {
        deps_.timers->cancel(*watch_);
        watch_.reset();
    }
    if (desktopWatch_) {
        if (deps_.windows) {
            deps_.windows->unwatchDesktops(*desktopWatch_);
        }
        desktopWatch_.reset();
    }
    lastOnScreen_.reset();
    setTarget(std::nullopt);
    openOverlayID_.reset();
    const bool mocked = mock_.has_value();
    mock_.reset();
    ++suggestionsRevision_;
    openings_.clear();
    places_.clear();
    ++placesRevision_;
    covered_.clear();
    state_->setTints({});
    state_->drawn().clear();
    state_->noted().clear();
    setHidden(false);
    state_->setOpenID(std::nullopt);
    state_->setHoveredID(std::nullopt);
    state_->setMarkHoverID(std::nullopt);
    state_->setPageHoverID(std::nullopt);
    state_->setDismissing({});
    pageNotes_.clear();
    state_->setItems({});
    spareItems_.clear();
    spareFilled_.clear();
    shownFilled_.clear();
    noteSizes_.clear();
    markRecords_.clear();
    render(screenList(), mainScreen());
    // Nothing of the marking stays past its end: the canvases it took over and did not use go.
    for (auto& canvas : std::exchange(spareCanvases_, {})) {
        retire(std::move(canvas));
    }
    if (mocked) {
        emit mockChanged();
    }
}

void InSituOverlay::setTarget(std::optional<InSituWindow> target) {
    target_ = target;
    targetFrame_ =
        target_ ? platform::windows::pointsFromPixels(follow::toQt(target_->frame)) : QRectF();
}

void InSituOverlay::update() {
    // The ids drawn, sorted: one block rather than one an id.
    const auto drawn = drawnSuggestions();
    std::vector<ID> drawable;
    drawable.reserve(drawn.size());
    for (const auto* s : drawn) {
        drawable.push_back(s->id);
    }
    std::sort(drawable.begin(), drawable.end());
    std::vector<ID> gone;
    for (auto it = places_.begin(); it != places_.end();) {
        if (std::binary_search(drawable.begin(), drawable.end(), it->first)) {
            ++it;
            continue;
        }
        gone.push_back(it->first);
        it = places_.erase(it);
        ++placesRevision_;
    }
    // Their colours go together, told once.
    if (!gone.empty()) {
        state_->removeTints(gone);
    }
    // Only the page's marks have notes kept here: a pass over the bus lists no ids for none.
    if (!pageNotes_.empty()) {
        std::set<ID> marked;
        for (const auto& m : justInTime_.marked()) {
            marked.insert(m.suggestion.id);
        }
        std::erase_if(pageNotes_, [&](const auto& entry) { return !marked.count(entry.first); });
    }
    layout();
}

void InSituOverlay::place(const ID& id, Lines lines) {
    std::map<ID, Lines> one;
    one.emplace(id, std::move(lines));
    place(std::move(one));
}

void InSituOverlay::place(std::map<ID, Lines> placed) {
    if (placed.empty()) {
        return;
    }
    // The new lines replace a mark's earlier ones: the earlier marks not placed again join them.
    placed.merge(places_);
    places_ = std::move(placed);
    ++placesRevision_;
    layout();
    // One picture for every mark placed in this turn of the loop.
    if (!tintPending_) {
        tintPending_ = true;
        QPointer<InSituOverlay> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->tintPending_ = false;
                    self->sampleTints();
                }
            },
            Qt::QueuedConnection);
    }
}

void InSituOverlay::showMock(std::vector<contracts::JustInTimeSuggestion> mock,
                             const std::map<ID, Lines>& places) {
    const bool mocked = mock_.has_value();
    mock_ = std::move(mock);
    ++suggestionsRevision_;
    for (const auto& [id, lines] : places) {
        places_[id] = lines;
    }
    ++placesRevision_;
    layout();
    sampleTints();
    restack();
    if (!mocked) {
        emit mockChanged();
    }
}

std::map<InSituOverlay::ID, InSituOverlay::Lines> InSituOverlay::placedLines() const {
    std::map<ID, Lines> out;
    for (const auto& [id, lines] : places_) {
        if (!lines.empty()) {
            out.emplace(id, lines);
        }
    }
    return out;
}

void InSituOverlay::move(const std::map<ID, QPointF>& offsets,
                         const std::map<ID, Lines>& reshaped) {
    if (offsets.empty() && reshaped.empty()) {
        return;
    }
    // Both are in the order of their ids: the places are walked along with the offsets rather
    // than looked up for each.
    auto it = places_.begin();
    for (const auto& [id, by] : offsets) {
        while (it != places_.end() && it->first < id) {
            ++it;
        }
        if (it == places_.end()) {
            break;
        }
        if (it->first != id) {
            continue;
        }
        for (auto& line : it->second) {
            line.translate(by);
        }
        ++it;
    }
    for (const auto& [id, lines] : reshaped) {
        places_[id] = lines;
    }
    ++placesRevision_;
    layout();
}

void InSituOverlay::remove(const ID& id) {
    remove(std::vector<ID>{id});
}

void InSituOverlay::remove(const std::vector<ID>& ids) {
    std::vector<ID> removed;
    for (const auto& id : ids) {
        if (places_.erase(id)) {
            removed.push_back(id);
        }
    }
    if (removed.empty()) {
        return;
    }
    ++placesRevision_;
    state_->removeTints(removed);
    layout();
}

void InSituOverlay::setCovered(std::set<ID> ids) {
    if (ids == covered_) {
        return;
    }
    covered_ = std::move(ids);
    layout();
}

int InSituOverlay::drawnCount() const {
    if (state_->isHidden()) {
        return 0;
    }
    int n = 0;
    for (const auto& item : state_->items()) {
        n += item.lines.empty() ? 0 : 1;
    }
    return n;
}

void InSituOverlay::setTints(std::map<ID, InSituTint> tints) {
    state_->mergeTints(std::move(tints));
}

void InSituOverlay::restack() {
    const Working working(onWork);
    if (target_ && target_->id) {
        lastOnScreen_ = isOnScreen(*target_->id);
        if (!*lastOnScreen_) {
            hide();
            return;
        }
    }
    if (!justInTime_.asked() && !marks_.isOn() && !mock_) {
        hide();
        return;
    }
    setHidden(false);
    const auto panels = stack();
    if (panels.empty()) {
        return;
    }
    // Each panel takes its place in the stack before it shows: mapped first, it would show for a
    // moment above every window, over those that cover the marked one too (which then paint
    // their covered part again). A window not yet shown is made first so that it can be stacked.
    //
    // Making and mapping a window waits on the display server a few times, so a pass that shows
    // all its notes in one turn of the loop would hold the loop for their sum: a few panels show
    // each turn, the rest on the turns after, each stacked in its place as it shows.
    InSituPanel* below = nullptr;
    std::array<InSituPanel*, panelsShownPerTurn> toShow{};
    std::size_t showCount = 0;
    for (auto* panel : panels) {
        const bool showing = panel->isVisible();
        if (!showing && shownThisTurn_ + int(showCount) == panelsShownPerTurn) {
            restackNextTurn_ = true;
            continue;
        }
        panel->prepareToShow();
        const bool made = !panel->handle();
        if (made) {
            panel->create();
        }
        if (below) {
            deps_.windows->orderAbove(*panel, *below);
        } else if (!deps_.windows->orderAbove(*panel, target_ ? target_->id : std::nullopt)) {
            // The window went away since it was last read: the watch retires the panels.
            hide();
            return;
        }
        if (!showing) {
            toShow[showCount++] = panel;
        }
        below = panel;
    }
    // The frames of the panels about to show (held while they were hidden) go first.
    deps_.windows->flushFrames();
    // Stacked, they show: the notes before the canvases. A new canvas's first frame hands the
    // display server a display-sized picture, and the first frame of a note shown after it waited
    // on the server's answer (about 5 ms on the test desktop) until it had taken that picture, in
    // the same turn of the loop: before it, the note's frame is answered at once. All of them show
    // in this turn either way.
    const auto showOne = [this](InSituPanel& panel) {
        panel.show();
        if (shownThisTurn_++ == 0) {
            QMetaObject::invokeMethod(this, &InSituOverlay::nextTurn, Qt::QueuedConnection);
        }
        if (panel.isUnshown() && panel.kind() == InSituPanel::Kind::canvas) {
            turnsToWait_ = turnsAfterANewCanvas;
        }
        panel.setShown();
    };
    for (const bool canvases : {false, true}) {
        for (std::size_t i = 0; i < showCount; ++i) {
            if ((toShow[i]->kind() == InSituPanel::Kind::canvas) == canvases) {
                showOne(*toShow[i]);
            }
        }
    }
    emit restacked();
}

std::uint32_t InSituOverlay::topPanelOver(std::uint32_t window) const {
    if (!target_ || target_->id != window) {
        return 0;
    }
    const auto panels = stack();
    if (panels.empty() || !panels.back()->isVisible()) {
        return 0;
    }
    return std::uint32_t(panels.back()->winId());
}

void InSituOverlay::nextTurn() {
    // Still this turn's budget while the panels left wait after a new canvas.
    if (turnsToWait_ > 0 && restackNextTurn_) {
        --turnsToWait_;
        QMetaObject::invokeMethod(this, &InSituOverlay::nextTurn, Qt::QueuedConnection);
        return;
    }
    turnsToWait_ = 0;
    shownThisTurn_ = 0;
    if (std::exchange(restackNextTurn_, false)) {
        restack();
    }
}

void InSituOverlay::hide() {
    // Panels still to show stay off screen.
    restackNextTurn_ = false;
    setHidden(true);
    for (auto* panel : stack()) {
        panel->hide();
    }
}

void InSituOverlay::showsChanged() {
    state_->setAsked(justInTime_.asked());
    updateNoteMouse();
    restack();
}

void InSituOverlay::ambientChanged() {
    if (reveal_) {
        if (marks_.isOn() && target_) {
            reveal_->start();
        } else {
            reveal_->stop();
        }
    }
    updateNoteMouse();
    restack();
}

void InSituOverlay::setReveal(InSituReveal* reveal) {
    reveal_ = reveal;
    if (!reveal_) {
        return;
    }
    QPointer<InSituOverlay> self(this);
    reveal_->marks = [self] {
        std::vector<InSituReveal::Mark> marks;
        if (!self) {
            return marks;
        }
        for (const auto& [id, lines] : self->placedLines()) {
            QRectF bounds;
            for (const auto& line : lines) {
                bounds = bounds.isNull() ? line : bounds.united(line);
            }
            marks.push_back({id, bounds});
        }
        return marks;
    };
}

void InSituOverlay::setOpenOverlayID(std::optional<ID> id) {
    openOverlayID_ = std::move(id);
}

void InSituOverlay::setOpening(const ID& id, std::optional<Opening> opening) {
    if (opening) {
        openings_[id] = *opening;
    } else {
        openings_.erase(id);
    }
}

void InSituOverlay::updateNoteMouse() {
    for (const auto& [id, panel] : notes_) {
        bool ignores = true;
        if (state_->isHidden()) {
            ignores = true;
        } else if (state_->noteVisibility(id) >= 0.5) {
            ignores = false;
        } else {
            ignores = state_->openID() != id && openOverlayID_ != id;
        }
        // Written only when it changes.
        panel->setIgnoresMouse(ignores);
    }
}

// ---- the window watch --------------------------------------------------------------------

void InSituOverlay::setWatchInterval(std::chrono::milliseconds interval) {
    watchEvery_ = interval;
    if (watch_) {
        deps_.timers->cancel(*watch_);
        scheduleWatch();
    }
}

void InSituOverlay::scheduleWatch() {
    QPointer<InSituOverlay> self(this);
    watch_ = deps_.timers->start(watchEvery_, [self] {
        if (self) {
            self->watchTick();
        }
    });
}

void InSituOverlay::watchTick() {
    watch_.reset();
    if (target_ && target_->id) {
        const auto id = *target_->id;
        bool answered = false;
        const auto entry = windowEntry(id, &answered);
        if (answered && !entry) {
            // The window server no longer has the window: nothing would show these marks again.
            qCInfo(lcInSitu).nospace() << "[in-situ] the marked window " << Qt::hex << Qt::showbase
                                       << id << " is gone; its marks are retired";
            end();
            return;
        }
        // A window whose frame cannot be read keeps its last one.
        if (entry && entry->bounds) {
            const bool shown = onCurrentDesktop(*entry, id);
            // Minimised, restored or sent to another desktop, a window keeps its frame: what it
            // shows changes all the same.
            const bool showChanged = lastOnScreen_ != shown;
            const bool moved = !(*entry->bounds == target_->frame);
            if (moved) {
                auto window = *target_;
                window.frame = *entry->bounds;
                setTarget(window);
                layout();
            }
            if (moved || showChanged) {
                restack();
            } else if (shown && coveredByTarget()) {
                restack();
            }
        }
    }
    scheduleWatch();
}

bool InSituOverlay::coveredByTarget() const {
    // The marked window raised (the user went back to it) goes over the panels, which the window
    // manager does not know: the first panel is then no longer directly above it.
    if (state_->isHidden() || !deps_.windows || !target_ || !target_->id) {
        return false;
    }
    const auto panels = stack();
    if (panels.empty() || !panels.front()->isVisible()) {
        return false;
    }
    return deps_.windows->isDirectlyAbove(*panels.front(), *target_->id) == false;
}

// ---- the mouse-moved monitor -----------------------------------------------------------

void InSituOverlay::pointerMoved() {
    const QPointF at = deps_.pointer();
    if (overOwnWindow(at)) {
        return; // a monitor of other apps' events sees none of these
    }
    pointerStep(at);
}

bool InSituOverlay::overOwnWindow(QPointF at) const {
    // The display server tells which of our windows the pointer is in (stacking and input
    // shapes counted): a window of ours whose frame merely holds the point may lie under the
    // marked window.
    QWindow* window = pointerIn_.data();
    if (!window || !window->isVisible() ||
        window->flags().testFlag(Qt::WindowTransparentForInput)) {
        return false;
    }
    const QRegion mask = window->mask();
    // A panel is where it was last asked to be: the window's own position lags a move.
    const auto* panel = qobject_cast<const InSituPanel*>(window);
    const QPointF origin = panel ? panel->frame().topLeft() : QPointF(window->position());
    return mask.isEmpty() || mask.contains((at - origin).toPoint());
}

bool InSituOverlay::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            if (type == QEvent::Enter) {
                pointerIn_ = window;
            } else if (pointerIn_ == window) {
                pointerIn_.clear();
                // The motion that left the window comes on another connection and may have been
                // read first, while the pointer still seemed ours, and skipped: the step it
                // missed is taken now, or a single move onto a mark would never hover it.
                if (target_) {
                    pointerMoved();
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace torvane::insitu

#include "moc_InSituOverlay.cpp" // NOLINT(bugprone-suspicious-include)
