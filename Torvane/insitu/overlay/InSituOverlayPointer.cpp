// The overlay between the pointer and its notes: hover over the marks it draws, swipe-away,
// the notes of marks a browser page draws itself, where a card opens and which way it grows,
// what a choice on a card does, how swept notes go and how a run's card goes into the dock.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "platform/windows/WindowServer.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace torvane::insitu {

namespace {

QRectF rectOf(const platform::ax::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

bool within(const platform::ax::Rect& r, QPointF p) {
    return p.x() >= r.minX() && p.x() < r.maxX() && p.y() >= r.minY() && p.y() < r.maxY();
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

double InSituOverlay::seconds() const {
    return std::chrono::duration<double>(deps_.timers->clock()).count();
}

double InSituOverlay::cardZoom() const {
    return deps_.cardZoom ? deps_.cardZoom() : 1.0;
}

// ---- the pointer -------------------------------------------------------------------------

void InSituOverlay::pointerStep() {
    pointerStep(deps_.pointer());
}

void InSituOverlay::pointerStep(QPointF at) {
    // One reading of the pointer for the whole step: on X11 each is a round trip to the display.
    sweep(at);
    hover(at);
}

void InSituOverlay::sweep(QPointF at) {
    // A stroke is measured only while swipe-away can apply: one begun before counts for nothing.
    if (!marks_.isOn() || !marks_.swipeAway() || state_->isHidden()) {
        swipeMeter_.reset();
        return;
    }
    // The points passed are worked out only for a stroke fast enough to sweep.
    const auto speed = swipeMeter_.record(at, seconds());
    if (!speed || *speed < marks_.swipeSpeed()) {
        return;
    }
    const auto crossed = swipeMeter_.crossed();
    std::set<ID> taken;
    for (const auto& item : state_->items()) {
        if (takenBySwipe(item, crossed)) {
            taken.insert(item.suggestion.id);
        }
    }
    dismiss(taken);
}

bool InSituOverlay::takenBySwipe(const InSituItem& item, const std::vector<QPointF>& path) const {
    const auto& id = item.suggestion.id;
    if (state_->openID() == id || item.lines.empty() || !(state_->level(id) > drawnLevel)) {
        return false;
    }
    const bool noteCounts = state_->noteVisibility(id) >= 0.5;
    for (const auto& p : path) {
        for (const auto& line : item.lines) {
            if (line.adjusted(-markInsetX, -markInsetY, markInsetX, markInsetY).contains(p)) {
                return true;
            }
        }
        if (noteCounts && item.noteFrame.contains(p)) {
            return true;
        }
    }
    return false;
}

void InSituOverlay::hover() {
    hover(deps_.pointer());
}

void InSituOverlay::hover(QPointF p) {
    if (state_->isHidden()) {
        return;
    }
    // The hovered mark's id in the items; copied only when the hover changes.
    const ID* hovered = nullptr;
    const auto& items = state_->items();
    for (const auto& z : hoverZones_) {
        // The zone first: it rules out nearly every mark, and the level is the dearer test.
        if (!z.zone.contains(p)) {
            continue;
        }
        const auto& id = items[z.item].suggestion.id;
        if (!(state_->level(id) > drawnLevel)) {
            continue;
        }
        // The window list is read only when the pointer comes onto a mark not hovered yet.
        if (state_->markHoverID() == id || isTargetWindow(p)) {
            hovered = &id;
        }
        break;
    }
    const auto& was = state_->markHoverID();
    if (hovered ? was != *hovered : was.has_value()) {
        state_->setMarkHoverID(hovered ? std::optional<ID>(*hovered) : std::nullopt);
    }
}

void InSituOverlay::updateHoverZones() {
    hoverZones_.clear();
    const auto& items = state_->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A note without a mark of its own has no zone.
        if (items[i].lines.empty()) {
            continue;
        }
        hoverZones_.push_back({markBounds(unionOf(items[i].lines))
                                   .adjusted(-hoverReach, -hoverReach, hoverReach, hoverReach),
                               i});
    }
}

bool InSituOverlay::isTargetWindow(QPointF p) {
    if (!target_ || !target_->id) {
        return true;
    }
    ++windowReads_;
    const auto list =
        deps_.windowServer
            ? deps_.windowServer->windowList(
                  platform::windows::onScreenOnly | platform::windows::excludeDesktopElements, 0)
            : std::nullopt;
    if (!list) {
        return false;
    }
    // The list's frames are the display server's pixels.
    const QPointF at = platform::windows::pixelsFromPoints(p);
    for (const auto& w : *list) {
        if (w.ownerPID && *w.ownerPID == deps_.ownPID) {
            continue;
        }
        if (!w.layer || *w.layer != 0 || !w.bounds || !within(*w.bounds, at)) {
            continue;
        }
        return w.number && *w.number == *target_->id;
    }
    return false;
}

void InSituOverlay::pointerLeft(const ID& id) {
    hover();
    if (state_->pageHoverID() == id && pageHoverOn_ == InSituPagePointer::note) {
        const auto it = notes_.find(id);
        if (it != notes_.end() && it->second->frame().contains(deps_.pointer())) {
            return;
        }
        state_->setPageHoverID(std::nullopt);
    }
}

bool InSituOverlay::pointerOnNote(const ID& id) const {
    const auto it = notes_.find(id);
    if (it == notes_.end() || !it->second->isVisible()) {
        return false;
    }
    return it->second->frame()
        .adjusted(-noteReach, -noteReach, noteReach, noteReach)
        .contains(deps_.pointer());
}

// ---- marks a page draws itself ----------------------------------------------------------

void InSituOverlay::pageHover(const contracts::JustInTimeSuggestion& suggestion, const QRectF& at,
                              std::optional<InSituPagePointer> on) {
    const ID id = suggestion.id;
    if (on || pageNotes_.count(id)) {
        // A page-drawn mark's note shows at once, without fading in.
        state_->noted().insert(id);
        InSituItem item;
        item.suggestion = suggestion;
        item.note = suggestion.shortLabel;
        item.noteFrame = at;
        pageNotes_[id] = std::move(item);
    }
    if (on) {
        state_->setPageHoverID(id);
        pageHoverOn_ = on;
        watchPageHover(id);
        layout();
        return;
    }
    if (state_->pageHoverID() == id && pageHoverOn_ == InSituPagePointer::mark &&
        !pointerOnNote(id)) {
        state_->setPageHoverID(std::nullopt);
    }
    layout();
}

void InSituOverlay::watchPageHover(const ID& id) {
    if (pageHoverWatch_) {
        deps_.timers->cancel(*pageHoverWatch_);
        pageHoverWatch_.reset();
    }
    QPointer<InSituOverlay> self(this);
    pageHoverWatch_ = deps_.timers->start(pageHoverInterval, [self, id] {
        if (!self) {
            return;
        }
        self->pageHoverWatch_.reset();
        if (self->state_->pageHoverID() != id) {
            return;
        }
        if (self->pointerOnNote(id)) {
            if (self->pageHoverOn_ != InSituPagePointer::note) {
                self->pageHoverOn_ = InSituPagePointer::note;
                if (self->onPagePointerTaken) {
                    self->onPagePointerTaken(id);
                }
            }
        } else if (self->pageHoverOn_ == InSituPagePointer::note) {
            self->state_->setPageHoverID(std::nullopt);
            return;
        }
        self->watchPageHover(id);
    });
}

void InSituOverlay::pageNoteMoved(const ID& id, std::optional<QRectF> to) {
    const auto it = pageNotes_.find(id);
    if (it == pageNotes_.end()) {
        return;
    }
    if (!to) {
        pageNotes_.erase(it);
        if (state_->pageHoverID() == id) {
            state_->setPageHoverID(std::nullopt);
        }
        if (onPageNote) {
            onPageNote(id, false);
        }
    } else {
        it->second.noteFrame = *to;
    }
    layout();
}

void InSituOverlay::pageOverlay(const ID& id, bool open) {
    if (!pageNotes_.count(id)) {
        return;
    }
    if (onPageNote) {
        onPageNote(id, open);
    }
    if (open) {
        return;
    }
    QPointer<InSituOverlay> self(this);
    const auto marking = marking_;
    deps_.timers->start(pageNoteLinger, [self, id, marking] {
        if (!self || self->marking_ != marking || self->openOverlayID_ == id ||
            self->state_->pageHoverID() == id) {
            return;
        }
        if (self->pageNotes_.erase(id)) {
            self->layout();
        }
    });
}

// ---- opening, choosing and dismissing --------------------------------------------------

void InSituOverlay::noteOpened(const ID& id, bool open) {
    if (open) {
        openOverlayID_ = id;
        setOpening(id, opening(id));
    } else {
        if (openOverlayID_ == id) {
            openOverlayID_.reset();
        }
        openings_.erase(id);
    }
    for (const auto& item : state_->items()) {
        if (item.suggestion.id == id) {
            placeNote(item);
            break;
        }
    }
    updateNoteMouse();
    restack();
    pageOverlay(id, open);
}

void InSituOverlay::noteSized(const ID& id, QSizeF size) {
    const double w = std::ceil(size.width());
    const double h = std::ceil(size.height());
    if (!(w > 0) || !(h > 0)) {
        return;
    }
    for (const auto& item : state_->items()) {
        if (item.suggestion.id == id) {
            placeNote(item, QSizeF(w, h));
            return;
        }
    }
}

std::optional<InSituOverlay::Opening> InSituOverlay::opening(const ID& id) const {
    const InSituItem* item = nullptr;
    for (const auto& i : state_->items()) {
        if (i.suggestion.id == id) {
            item = &i;
            break;
        }
    }
    if (!item) {
        return std::nullopt;
    }
    const bool atPointer = state_->hoveredID() == id || state_->markHoverID() == id ||
                           (state_->pageHoverID() == id && pageHoverOn_ == InSituPagePointer::mark);
    double left = 0, right = 0, hang = 0, stand = 0;
    if (atPointer) {
        const QPointF p = deps_.pointer();
        QRectF line(p.x(), p.y() - 10, 0, 20);
        if (!item->lines.empty()) {
            const QRectF* chosen = nullptr;
            for (const auto& l : item->lines) {
                if (l.adjusted(-4, -4, 4, 4).contains(p)) {
                    chosen = &l;
                    break;
                }
            }
            if (!chosen) {
                double best = std::numeric_limits<double>::infinity();
                for (const auto& l : item->lines) {
                    const double d = std::abs(l.center().y() - p.y());
                    if (d < best) {
                        best = d;
                        chosen = &l;
                    }
                }
            }
            line = *chosen;
        }
        left = p.x() - 16;
        right = p.x() + 16;
        // Hanging just under the line, or standing just above it.
        hang = line.bottom() + 4;
        stand = line.top() - 4;
    } else {
        const QRectF r = item->noteFrame;
        left = r.left();
        right = r.right();
        hang = r.top();
        stand = r.bottom();
    }
    QRectF v(-1e9, -1e9, 2e9, 2e9);
    const auto screens = screenList();
    std::optional<platform::windows::DisplayScreen> at;
    for (const auto& s : screens) {
        if (within(s.frame, QPointF(left, hang))) {
            at = s;
            break;
        }
    }
    if (!at) {
        at = mainScreen();
    }
    if (at) {
        v = rectOf(at->visibleFrame);
    }
    const double s = cardZoom();
    Opening o;
    o.growsLeft = v.right() < left + cardFootprintWidth * s;
    o.growsUp = hang + cardFootprintHeight * s > v.bottom();
    o.corner = QPointF(o.growsLeft ? right : left, o.growsUp ? stand : hang);
    return o;
}

std::string InSituOverlay::actionText(const suggestions::JustInTimeAction& action) {
    using A = suggestions::JustInTimeAction;
    if (const auto* run = std::get_if<A::Run>(&action.kind)) {
        return run->instructions
                   ? "run(instructions: Optional(\"" + escaped(*run->instructions) + "\"))"
                   : "run(instructions: nil)";
    }
    if (std::holds_alternative<A::OpenThread>(action.kind)) {
        return "openThread";
    }
    if (std::holds_alternative<A::Close>(action.kind)) {
        return "close";
    }
    return "minimize";
}

void InSituOverlay::choose(const contracts::JustInTimeSuggestion& suggestion,
                           const suggestions::JustInTimeAction& action) {
    using A = suggestions::JustInTimeAction;
    if (deps_.analytics) {
        identity::Properties properties;
        properties["action"] = actionText(action);
        properties["mock"] = mock_.has_value();
        deps_.analytics->action("JustInTime.inSitu.choose", "in_situ", properties);
    }
    const bool isRun = std::holds_alternative<A::Run>(action.kind);
    if (mock_) {
        if (isRun || std::holds_alternative<A::OpenThread>(action.kind)) {
            end();
        } else {
            std::erase_if(*mock_, [&](const auto& s) { return s.id == suggestion.id; });
            layout();
        }
        return;
    }
    const auto collapsing = state_->collapse().id();
    if (justInTime_.acceptingID() == suggestion.id ||
        (collapsing && collapsing->toStdString() == suggestion.id)) {
        return;
    }
    if (isRun) {
        runIntoDock(suggestion);
    }
    if (act_) {
        act_(suggestion, action);
    }
}

void InSituOverlay::dismiss(const std::set<ID>& ids) {
    std::set<ID> fresh;
    std::set_difference(ids.begin(), ids.end(), state_->dismissing().begin(),
                        state_->dismissing().end(), std::inserter(fresh, fresh.end()));
    if (fresh.empty()) {
        return;
    }
    if (deps_.analytics) {
        identity::Properties properties;
        properties["count"] = std::int64_t(fresh.size());
        deps_.analytics->action("JustInTime.inSitu.swipe_away", "in_situ", properties);
    }
    auto all = state_->dismissing();
    all.insert(fresh.begin(), fresh.end());
    state_->setDismissing(std::move(all));
    if (state_->markHoverID() && fresh.count(*state_->markHoverID())) {
        state_->setMarkHoverID(std::nullopt);
    }
    if (state_->openID() && fresh.count(*state_->openID())) {
        state_->setOpenID(std::nullopt);
    }
    updateNoteMouse();
    // Long enough for the notes to fade out.
    const double wait = std::max(marks_.fadeOut(), dismissWait);
    QPointer<InSituOverlay> self(this);
    const auto marking = marking_;
    deps_.timers->start(std::chrono::duration_cast<runtime::TimerSource::Duration>(
                            std::chrono::duration<double>(wait)),
                        [self, fresh, marking] {
                            if (!self || self->marking_ != marking) {
                                return;
                            }
                            for (const auto& id : fresh) {
                                if (!self->state_->dismissing().count(id)) {
                                    continue;
                                }
                                std::optional<contracts::JustInTimeSuggestion> s;
                                for (const auto& item : self->state_->items()) {
                                    if (item.suggestion.id == id) {
                                        s = item.suggestion;
                                        break;
                                    }
                                }
                                if (s) {
                                    self->choose(*s, suggestions::JustInTimeAction::minimize());
                                }
                            }
                        });
}

void InSituOverlay::runIntoDock(const contracts::JustInTimeSuggestion& suggestion) {
    if (!dockHop_) {
        return;
    }
    using onboarding::anchors::FirstSuggestionAnchor;
    using onboarding::anchors::FirstSuggestionSurface;
    using onboarding::anchors::FirstSuggestionTarget;
    const auto& id = suggestion.id;
    if (state_->openID() == id) {
        const auto card = FirstSuggestionAnchor::screenFrame(
            FirstSuggestionTarget::detail(FirstSuggestionSurface::inSitu));
        const auto run = FirstSuggestionAnchor::screenFrame(
            FirstSuggestionTarget::run(FirstSuggestionSurface::inSitu));
        if (card && run) {
            dockHop_->send(id, state_->collapse(), *card, *run, std::nullopt, true, [] {});
            return;
        }
    }
    if (!dockHop_->begin(id, std::nullopt, true)) {
        return;
    }
    const auto it = notes_.find(id);
    const QPointF departure = it != notes_.end() ? it->second->frame().center() : deps_.pointer();
    dockHop_->show(id, departure, true);
}

// ---- tints -------------------------------------------------------------------------------

void InSituOverlay::sampleTints() {
    if (!target_ || !target_->id) {
        return;
    }
    std::map<ID, QRectF> of;
    // The displays' scales, read once for all the marks.
    std::optional<std::vector<platform::windows::ScreenScale>> scales;
    for (const auto& [id, lines] : places_) {
        if (lines.empty() || (state_->tints().count(id) && !untinted_.count(id))) {
            continue;
        }
        if (!scales) {
            scales = platform::windows::applicationScreenScales();
        }
        // The picture is in the display server's pixels, as the window's frame is. The ids come
        // in order, each after the last.
        of.emplace_hint(of.end(), id, platform::windows::pixelsFromPoints(unionOf(lines), *scales));
    }
    if (of.empty()) {
        return;
    }
    // The window's own picture: its top-left corner is the frame's.
    const QRectF area = rectOf(target_->frame);
    QPointer<InSituOverlay> self(this);
    const auto marking = marking_;
    // The ids asked about, in order: the answer is gone through once, and the list moves into the
    // callback rather than being copied with it.
    std::vector<ID> asked;
    asked.reserve(of.size());
    for (const auto& [id, rect] : of) {
        asked.push_back(id);
    }
    sampler_->sample(
        *target_->id, area, std::move(of),
        [self, marking, asked = std::move(asked)](std::map<std::string, InSituTint> tints) {
            if (!self || self->marking_ != marking) {
                return;
            }
            // A tint read moves on with its entry; only the neutral ones are made here. The ids
            // asked, the places and the tints read are all in the ids' order: each is walked
            // along with the ids rather than looked up for each.
            std::map<ID, InSituTint> all;
            const auto& places = self->places_;
            auto place = places.begin();
            auto read = tints.begin();
            for (const auto& id : asked) {
                while (place != places.end() && place->first < id) {
                    ++place;
                }
                while (read != tints.end() && read->first < id) {
                    ++read;
                }
                if (place == places.end() || place->first != id) {
                    continue;
                }
                if (read != tints.end() && read->first == id) {
                    all.insert(all.end(), tints.extract(read++));
                    self->untinted_.erase(id);
                } else {
                    // The neutral colour until a later pass reads it.
                    all.emplace_hint(all.end(), id, InSituTint::fallback());
                    self->untinted_.insert(id);
                }
            }
            self->setTints(std::move(all));
        });
}

} // namespace torvane::insitu
