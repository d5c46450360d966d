// The overlay between its placed marks and what shows: layout turns the placed lines into the
// drawn items with their notes' places, render keeps the panels in step with the items.

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "platform/windows/OverlayWindows.h"

#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace torvane::insitu {

std::vector<const contracts::JustInTimeSuggestion*> InSituOverlay::drawnSuggestions() const {
    std::vector<const contracts::JustInTimeSuggestion*> out;
    if (mock_) {
        out.reserve(mock_->size());
        for (const auto& s : *mock_) {
            out.push_back(&s);
        }
        return out;
    }
    // Marks a browser page draws itself are not drawn here; only their notes come, as page notes.
    const auto& marked = justInTime_.marked();
    const bool anyInPage =
        std::any_of(marked.begin(), marked.end(), [](const auto& m) { return m.inPage; });
    const auto inPage = anyInPage ? justInTime_.inPage() : std::set<std::string>{};
    out.reserve(marked.size());
    for (const auto& m : marked) {
        if (!inPage.count(m.suggestion.id)) {
            out.push_back(&m.suggestion);
        }
    }
    return out;
}

bool InSituOverlay::isInside(const QRectF& bounds) const {
    if (!target_) {
        return true;
    }
    const QPointF centre = bounds.center();
    const auto& f = targetFrame_;
    return centre.x() >= f.left() && centre.x() < f.right() && centre.y() >= f.top() &&
           centre.y() < f.bottom();
}

void InSituOverlay::layout() {
    const Working working(onWork);
    // The suggestions are read where they are kept while the kept marks are sorted: each is
    // copied into its item only when it changed since that item was last filled.
    const auto all = drawnSuggestions();
    // The places in their order, and each suggestion's among them where the layout before found
    // it: a move keeps both, so a mark's place is checked against its id rather than looked up.
    placeOrder_.clear();
    for (const auto& entry : places_) {
        placeOrder_.push_back(&entry);
    }
    markRecords_.resize(all.size());
    // The storage of the layout before, taken while this one runs (one run meanwhile, by someone
    // told of the items, makes its own).
    auto kept = std::exchange(keptScratch_, {});
    kept.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto* s = all[i];
        auto& record = markRecords_[i];
        if (record.place >= placeOrder_.size() || placeOrder_[record.place]->first != s->id) {
            const auto at = std::lower_bound(
                placeOrder_.begin(), placeOrder_.end(), s->id,
                [](const auto* entry, const ID& key) { return entry->first < key; });
            record.place = at != placeOrder_.end() && (*at)->first == s->id
                               ? std::size_t(at - placeOrder_.begin())
                               : placeOrder_.size();
        }
        if (record.place >= placeOrder_.size()) {
            continue;
        }
        const Lines& lines = placeOrder_[record.place]->second;
        if (lines.empty() || (!covered_.empty() && covered_.count(s->id))) {
            continue;
        }
        const QRectF bounds = unionOf(lines);
        if (!isInside(bounds)) {
            continue;
        }
        double top = lines.front().top();
        for (const auto& line : lines) {
            top = std::min(top, line.top());
        }
        if (!record.measured || record.label != s->shortLabel) {
            record.label = s->shortLabel;
            record.noteSize = measuredNote(s->shortLabel);
            record.measured = true;
        }
        kept.push_back({s, &lines, bounds, top, record.noteSize, kept.size()});
    }
    // By the marks' tops; marks with the same top keep the model's order. Sorted in place (a
    // stable sort takes a buffer each time), on an order that is total whatever the tops.
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        const auto key = [](double top) {
            return std::isnan(top) ? -std::numeric_limits<double>::infinity() : top;
        };
        const double ta = key(a.top), tb = key(b.top);
        return ta < tb || (ta == tb && a.order < b.order);
    });

    const auto screens = screenList();
    const auto main = mainScreen();
    auto placed = std::exchange(placedScratch_, {});
    placed.clear();
    // The last layout's items are filled again, every field of each, so that a move allocates
    // no new texts or lines; a suggestion read from the same place while the suggestions did not
    // change is the one the item already holds.
    std::vector<InSituItem> items = std::move(spareItems_);
    if (spareFilled_.size() != items.size()) {
        spareFilled_.assign(items.size(), {});
    }
    items.resize(kept.size());
    spareFilled_.resize(kept.size());
    items.reserve(kept.size() + pageNotes_.size());
    auto item = items.begin();
    auto filled = spareFilled_.begin();
    for (auto& k : kept) {
        const QRectF mark = markBounds(k.bounds);
        QRectF f = noteFrame(k.noteSize, mark, screens, main);
        // Below the earlier note it would touch, from the first one again each time it moved.
        for (std::size_t i = 0; i < placed.size();) {
            const QRectF around =
                placed[i].adjusted(-noteClearance, -noteClearance, noteClearance, noteClearance);
            if (around.intersects(f)) {
                f.moveTop(placed[i].bottom() + pushDownGap);
                i = 0;
                continue;
            }
            ++i;
        }
        placed.push_back(f);
        if (filled->from != k.suggestion || filled->revision != suggestionsRevision_) {
            item->suggestion = *k.suggestion;
            item->note = k.suggestion->shortLabel;
            *filled = {k.suggestion, suggestionsRevision_};
        }
        item->lines = *k.lines;
        item->noteFrame = f;
        ++item;
        ++filled;
    }
    for (const auto& [id, note] : pageNotes_) {
        items.push_back(note);
        spareFilled_.push_back({});
    }
    // Nothing is being swept away at most layouts: the ids are gathered only when something is.
    std::set<ID> ids;
    if (!state_->dismissing().empty()) {
        for (const auto& item : items) {
            ids.insert(item.suggestion.id);
        }
    }
    // The state hands back the items it showed, filled as `shownFilled_` says; a layout run
    // meanwhile by someone told of the new items leaves neither record sure.
    const auto stamp = ++layouts_;
    spareItems_ = state_->exchangeItems(std::move(items));
    if (layouts_ == stamp) {
        std::swap(spareFilled_, shownFilled_);
    } else {
        spareFilled_.clear();
        shownFilled_.clear();
    }
    if (!std::includes(ids.begin(), ids.end(), state_->dismissing().begin(),
                       state_->dismissing().end())) {
        state_->keepDismissing(ids);
    }
    keptScratch_ = std::move(kept);
    placedScratch_ = std::move(placed);
    render(screens, main);
}

QSizeF InSituOverlay::measuredNote(const std::string& label) {
    auto it = noteSizes_.find(label);
    if (it == noteSizes_.end()) {
        it = noteSizes_.emplace(label, deps_.noteSize(label)).first;
    }
    return it->second;
}

void InSituOverlay::render(const std::vector<platform::windows::DisplayScreen>& screens,
                           const std::optional<platform::windows::DisplayScreen>& main) {
    const Working working(onWork);
    // The displays that show marks, each with the items whose marks it shows.
    struct Wanted {
        const platform::windows::DisplayScreen* screen = nullptr;
        std::vector<const InSituItem*> items;
    };
    std::map<std::uint32_t, Wanted> wanted;
    for (const auto& item : state_->items()) {
        if (item.lines.empty()) {
            continue;
        }
        if (const auto* s = screen(item.bounds(), screens, main)) {
            auto& w = wanted[s->displayNumber];
            if (w.items.empty()) {
                w.items.reserve(state_->items().size());
            }
            w.screen = s;
            w.items.push_back(&item);
        }
    }
    for (auto it = canvases_.begin(); it != canvases_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        retire(std::move(it->second));
        it = canvases_.erase(it);
    }
    for (const auto& [number, w] : wanted) {
        auto& canvas = canvases_[number];
        if (!canvas) {
            canvas = makeCanvas(*w.screen);
        }
        const auto& f = w.screen->frame;
        canvas->setFrame(QRectF(f.x, f.y, f.width, f.height));
        shapeCanvas(*canvas, w.items);
    }

    // Each item's note, found once: the notes in their order, and each item's among them where
    // the render before found it, checked against its id (a move keeps both). The notes no item
    // has are retired first (and as what is told of a retired note may change the notes, they
    // are looked up again after one).
    const auto& items = state_->items();
    // Held across what retiring tells, which may render again: that render takes its own.
    auto noteOrder = std::exchange(noteOrder_, {});
    noteOrder.clear();
    for (auto it = notes_.begin(); it != notes_.end(); ++it) {
        noteOrder.push_back(it);
    }
    noteRecords_.resize(items.size());
    std::vector<bool> kept(noteOrder.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& id = items[i].suggestion.id;
        auto& at = noteRecords_[i];
        if (at >= noteOrder.size() || noteOrder[at]->first != id) {
            const auto found =
                std::lower_bound(noteOrder.begin(), noteOrder.end(), id,
                                 [](const auto& note, const ID& key) { return note->first < key; });
            at = found != noteOrder.end() && (*found)->first == id
                     ? std::size_t(found - noteOrder.begin())
                     : noteOrder.size();
        }
        if (at < noteOrder.size()) {
            kept[at] = true;
        }
    }
    // By id: what is told of one retired note may retire others meanwhile.
    std::vector<ID> unkept;
    for (std::size_t j = 0; j < noteOrder.size(); ++j) {
        if (!kept[j]) {
            unkept.push_back(noteOrder[j]->first);
        }
    }
    const bool retired = !unkept.empty();
    for (const auto& id : unkept) {
        const auto it = notes_.find(id);
        if (it == notes_.end()) {
            continue;
        }
        retire(std::move(it->second));
        notes_.erase(it);
        openings_.erase(id);
        if (openOverlayID_ == id) {
            openOverlayID_.reset();
        }
        if (state_->openID() == id) {
            state_->setOpenID(std::nullopt);
        }
    }
    // The new notes' panels are made in the order they show (the windows made ahead go to the
    // first to show), after every item has its entry.
    std::vector<std::size_t> unmade;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        auto it = retired || i >= noteRecords_.size() || noteRecords_[i] >= noteOrder.size()
                      ? notes_.find(item.suggestion.id)
                      : noteOrder[noteRecords_[i]];
        if (it == notes_.end()) {
            it = notes_.try_emplace(item.suggestion.id).first;
        }
        if (!it->second) {
            unmade.push_back(i);
            continue;
        }
        placeNote(*it->second, item, std::nullopt);
    }
    if (!unmade.empty()) {
        for (auto& [id, note] : notes_) {
            if (!note) {
                note = makeNote(id);
            }
        }
        for (const auto i : unmade) {
            const auto it = notes_.find(items[i].suggestion.id);
            if (it != notes_.end() && it->second) {
                placeNote(*it->second, items[i], std::nullopt);
            }
        }
    }
    // The panels' new frames go to the display server together, before any of them shows.
    deps_.windows->flushFrames();
    updateNoteMouse();
    if (!state_->isHidden()) {
        for (auto* panel : stack()) {
            if (!panel->isVisible()) {
                restack();
                break;
            }
        }
    }
    noteOrder_ = std::move(noteOrder);
    emit rendered();
}

void InSituOverlay::placeNote(const InSituItem& item, std::optional<QSizeF> size) {
    const auto it = notes_.find(item.suggestion.id);
    // A note's view may report its size while its panel is still being made.
    if (it == notes_.end() || !it->second) {
        return;
    }
    placeNote(*it->second, item, size);
    deps_.windows->flushFrames();
}

void InSituOverlay::placeNote(InSituPanel& panel, const InSituItem& item,
                              std::optional<QSizeF> size) {
    const QRectF r = item.noteFrame;
    const QSizeF current = panel.frame().size();
    const QSizeF s = size ? *size : current.width() > 0 ? current : r.size();
    double x = r.left();
    double y = r.top();
    if (const auto open = openings_.find(item.suggestion.id); open != openings_.end()) {
        const auto& o = open->second;
        x = o.growsLeft ? o.corner.x() - s.width() : o.corner.x();
        y = o.growsUp ? o.corner.y() - s.height() : o.corner.y();
        const auto screens = screenList();
        std::optional<platform::windows::DisplayScreen> at;
        for (const auto& candidate : screens) {
            const auto& f = candidate.frame;
            if (o.corner.x() >= f.minX() && o.corner.x() < f.maxX() && o.corner.y() >= f.minY() &&
                o.corner.y() < f.maxY()) {
                at = candidate;
                break;
            }
        }
        if (!at) {
            at = mainScreen();
        }
        if (at) {
            // The right and top edges win when the card does not fit.
            const auto& v = at->visibleFrame;
            x = std::max(x, v.minX() + cardMargin);
            x = std::min(x, v.maxX() - s.width() - cardMargin);
            y = std::min(y, v.maxY() - s.height() - cardMargin);
            y = std::max(y, v.minY() + cardMargin);
        }
    }
    // Placing never shows or hides a panel: that is restack's.
    panel.setFrame(QRectF(QPointF(x, y), s));
}

std::vector<InSituPanel*> InSituOverlay::stack() const {
    std::vector<InSituPanel*> out;
    out.reserve(canvases_.size() + notes_.size());
    for (const auto& [number, canvas] : canvases_) {
        out.push_back(canvas.get());
    }
    InSituPanel* open = nullptr;
    for (const auto& [id, note] : notes_) {
        if (openOverlayID_ == id) {
            open = note.get();
        } else {
            out.push_back(note.get());
        }
    }
    if (open) {
        out.push_back(open);
    }
    return out;
}

void InSituOverlay::setHidden(bool hidden) {
    if (state_->isHidden() == hidden) {
        return;
    }
    state_->setHidden(hidden);
    for (const auto& [id, note] : notes_) {
        note->setIgnoresMouse(hidden);
    }
    if (hidden) {
        state_->setHoveredID(std::nullopt);
        state_->setMarkHoverID(std::nullopt);
        state_->setPageHoverID(std::nullopt);
    }
    updateNoteMouse();
}

std::unique_ptr<InSituPanel> InSituOverlay::makeCanvas(const platform::windows::DisplayScreen& s) {
    const QPointF origin(s.frame.x, s.frame.y);
    // A canvas the last marking left is moved here: making a window costs a pass more than its
    // own work on the marks.
    if (!spareCanvases_.empty()) {
        auto panel = std::move(spareCanvases_.back());
        spareCanvases_.pop_back();
        // Its content keeps the corner it was made for: another display's gets its own.
        const bool moved = panel->frame().topLeft() != origin;
        panel->setFrame(QRectF(s.frame.x, s.frame.y, s.frame.width, s.frame.height));
        if (moved && deps_.canvasView) {
            panel->setView(deps_.canvasView(*panel, origin));
        }
        return panel;
    }
    auto panel = std::make_unique<InSituPanel>(InSituPanel::Kind::canvas, deps_.windows);
    panel->setFrame(QRectF(s.frame.x, s.frame.y, s.frame.width, s.frame.height));
    panel->setIgnoresMouse(true);
    if (deps_.canvasView) {
        // Fixed when the canvas is made; a later resize changes only the frame.
        panel->setView(deps_.canvasView(*panel, origin));
    }
    return panel;
}

std::unique_ptr<InSituPanel> InSituOverlay::makeNote(const ID& id) {
    // A window a note had before is used again: making a window costs a marking pass more than
    // all its own work on the notes.
    std::unique_ptr<InSituPanel> panel;
    if (!spareNotes_.empty()) {
        panel = std::move(spareNotes_.back());
        spareNotes_.pop_back();
    } else {
        panel = std::make_unique<InSituPanel>(InSituPanel::Kind::note, deps_.windows);
    }
    if (deps_.noteView) {
        panel->setView(deps_.noteView(*panel, id));
    }
    return panel;
}

void InSituOverlay::retire(std::unique_ptr<InSituPanel> panel) {
    if (!panel) {
        return;
    }
    panel->hide();
    // Closed on a later turn of the loop: the panel may be the one whose handler runs now.
    retired_.push_back(std::move(panel));
    if (retired_.size() == 1) {
        QMetaObject::invokeMethod(
            this, [this] { closeRetired(); }, Qt::QueuedConnection);
    }
}

void InSituOverlay::letKeptWindowsGo() {
    spareNotes_.clear();
    spareCanvases_.clear();
    if (!retired_.empty()) {
        keepRetired_ = false;
    }
}

void InSituOverlay::closeRetired() {
    const Working working(onWork);
    auto retired = std::move(retired_);
    retired_.clear();
    const bool keep = std::exchange(keepRetired_, true);
    for (auto& panel : retired) {
        // Emptied of its note, a note's window waits for the next note; the others close.
        if (keep && panel->kind() == InSituPanel::Kind::note &&
            spareNotes_.size() < spareNoteLimit) {
            panel->clear();
            spareNotes_.push_back(std::move(panel));
        }
    }
}

void InSituOverlay::shapeCanvas(InSituPanel& canvas, const std::vector<const InSituItem*>& items) {
    // Made from the marks' rectangles, never from an image of the display.
    const QPointF origin = canvas.frame().topLeft();
    // What each mark draws in its style, solid: the words between stay uncovered.
    const auto style = state_->style();
    const double weight = state_->isAskedFor() ? 1.0 : marks_.weight();
    std::vector<QRectF> areas;
    areas.reserve(items.size());
    for (const auto* item : items) {
        InSituCanvasLayers::addSolidArea(style, item->lines, marks_.gap(), weight, areas);
    }
    std::vector<QRect> parts;
    parts.reserve(areas.size());
    for (const auto& area : areas) {
        parts.push_back(area.translated(-origin).toAlignedRect());
    }
    canvas.setDrawnRects(std::move(parts));
}

std::vector<platform::windows::DisplayScreen> InSituOverlay::screenList() const {
    return deps_.screens ? deps_.screens->screens()
                         : std::vector<platform::windows::DisplayScreen>{};
}

std::optional<platform::windows::DisplayScreen> InSituOverlay::mainScreen() const {
    return deps_.screens ? deps_.screens->mainScreen() : std::nullopt;
}

} // namespace torvane::insitu
