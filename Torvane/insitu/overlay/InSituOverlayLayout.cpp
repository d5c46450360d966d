// The overlay between its placed marks and what shows: layout turns the placed lines into the
// drawn items with their notes' places, render keeps the panels in step with the items.

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "platform/windows/OverlayWindows.h"

#include <QRegion>
#include <algorithm>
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

bool InSituOverlay::isInside(const Lines& lines) const {
    if (!target_) {
        return true;
    }
    const QPointF centre = unionOf(lines).center();
    const auto& f = targetFrame_;
    return centre.x() >= f.left() && centre.x() < f.right() && centre.y() >= f.top() &&
           centre.y() < f.bottom();
}

void InSituOverlay::layout() {
    // The suggestions are read where they are kept while the kept marks are sorted: each is
    // copied once, into its item.
    struct Kept {
        const contracts::JustInTimeSuggestion* suggestion;
        const Lines* lines;
        double top;
    };
    const auto all = drawnSuggestions();
    std::vector<Kept> kept;
    kept.reserve(all.size());
    for (const auto* s : all) {
        const auto it = places_.find(s->id);
        if (it == places_.end() || it->second.empty() || covered_.count(s->id) ||
            !isInside(it->second)) {
            continue;
        }
        double top = it->second.front().top();
        for (const auto& line : it->second) {
            top = std::min(top, line.top());
        }
        kept.push_back({s, &it->second, top});
    }
    // By the marks' tops; marks with the same top keep the model's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return a.top < b.top; });

    const auto screens = screenList();
    const auto main = mainScreen();
    std::vector<QRectF> placed;
    placed.reserve(kept.size());
    // The last layout's items are filled again, every field of each, so that a move allocates
    // no new texts or lines.
    std::vector<InSituItem> items = std::move(spareItems_);
    items.resize(kept.size());
    items.reserve(kept.size() + pageNotes_.size());
    auto item = items.begin();
    for (auto& k : kept) {
        const QRectF mark = markBounds(unionOf(*k.lines));
        const QSizeF size = measuredNote(k.suggestion->shortLabel);
        QRectF f = noteFrame(size, mark, screens, main);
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
        item->suggestion = *k.suggestion;
        item->note = k.suggestion->shortLabel;
        item->lines = *k.lines;
        item->noteFrame = f;
        ++item;
    }
    for (const auto& [id, note] : pageNotes_) {
        items.push_back(note);
    }
    // Nothing is being swept away at most layouts: the ids are gathered only when something is.
    std::set<ID> ids;
    if (!state_->dismissing().empty()) {
        for (const auto& item : items) {
            ids.insert(item.suggestion.id);
        }
    }
    spareItems_ = state_->exchangeItems(std::move(items));
    if (!std::includes(ids.begin(), ids.end(), state_->dismissing().begin(),
                       state_->dismissing().end())) {
        state_->keepDismissing(ids);
    }
    render();
}

QSizeF InSituOverlay::measuredNote(const std::string& label) {
    auto it = noteSizes_.find(label);
    if (it == noteSizes_.end()) {
        it = noteSizes_.emplace(label, deps_.noteSize(label)).first;
    }
    return it->second;
}

void InSituOverlay::render() {
    const auto screens = screenList();
    const auto main = mainScreen();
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

    // Each item's note, looked up once; the notes no item has are retired first (and as what is
    // told of a retired note may change the notes, they are looked up again after one).
    const auto& items = state_->items();
    std::vector<decltype(notes_)::iterator> found;
    found.reserve(items.size());
    std::vector<const InSituPanel*> kept;
    kept.reserve(items.size());
    for (const auto& item : items) {
        const auto it = notes_.find(item.suggestion.id);
        found.push_back(it);
        if (it != notes_.end()) {
            kept.push_back(it->second.get());
        }
    }
    std::sort(kept.begin(), kept.end());
    bool retired = false;
    for (auto it = notes_.begin(); it != notes_.end();) {
        if (std::binary_search(kept.begin(), kept.end(), it->second.get())) {
            ++it;
            continue;
        }
        retired = true;
        const ID id = it->first;
        retire(std::move(it->second));
        it = notes_.erase(it);
        openings_.erase(id);
        if (openOverlayID_ == id) {
            openOverlayID_.reset();
        }
        if (state_->openID() == id) {
            state_->setOpenID(std::nullopt);
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        auto it = retired || i >= found.size() ? notes_.find(item.suggestion.id) : found[i];
        if (it == notes_.end()) {
            it = notes_.try_emplace(item.suggestion.id).first;
            if (!it->second) {
                it->second = makeNote(item.suggestion.id);
            }
        }
        placeNote(*it->second, item, std::nullopt);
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
