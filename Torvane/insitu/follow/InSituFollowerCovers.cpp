// The follower's cover checks: what lies over the target window, the reasons of covered marks,
// the hit tests inside the app (one pass at a time), the occluders the app pins over its text,
// and the checks a marking pass runs before it shows anything.

#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/follow/InSituFollowerGeometry.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/desktopapps/DesktopApps.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/WindowServer.h"

#include <QPointer>
#include <algorithm>

namespace torvane::insitu {

namespace ax = platform::ax;
using follow::holds;
using follow::take;
using follow::toAx;
using follow::toQt;

namespace {

// At least `w` by `h` of overlap.
bool overlapsBy(const QRectF& a, const QRectF& b, double w, double h) {
    const double x = std::max(a.left(), b.left());
    const double y = std::max(a.top(), b.top());
    return std::min(a.right(), b.right()) - x >= w && std::min(a.bottom(), b.bottom()) - y >= h;
}
bool amongElements(const ax::Element& e, const std::vector<ax::Element>& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ax::Element& x) { return platform::sameElement(x, e); });
}

std::string ownerOf(const platform::windows::WindowInfo& w,
                    const platform::desktopapps::DesktopApps* apps) {
    if (w.ownerPID && apps) {
        if (auto p = apps->process(*w.ownerPID)) {
            if (p->accessibleName && !p->accessibleName->empty()) {
                return *p->accessibleName;
            }
            if (p->commandName && !p->commandName->empty()) {
                return *p->commandName;
            }
        }
    }
    return "another app";
}

} // namespace

InSituFollower::Surroundings InSituFollower::surroundings(std::uint32_t windowID) const {
    Surroundings out;
    const auto ownPID = deps_.desktop.capture.ownPID;
    if (deps_.desktop.screens) {
        // The displays are in points; the follower's boxes and the window list in pixels.
        auto scales = platform::windows::applicationScreenScales();
        auto& kept = screensInPixels_;
        if (!kept.current || scales != kept.scales) {
            kept.screens.clear();
            for (const auto& s : deps_.desktop.screens->screens()) {
                kept.screens.push_back(
                    {platform::windows::pixelsFromPoints(toQt(s.frame), scales),
                     platform::windows::pixelsFromPoints(toQt(s.visibleFrame), scales)});
            }
            kept.scales = std::move(scales);
            kept.current = true;
        }
        out.screens = kept.screens;
    }
    const auto* server = deps_.desktop.capture.windows;
    const auto list = server ? server->windowList(platform::windows::onScreenAboveWindow |
                                                      platform::windows::excludeDesktopElements,
                                                  windowID)
                             : std::nullopt;
    for (const auto& w : list.value_or(std::vector<platform::windows::WindowInfo>{})) {
        const int layer = w.layer.value_or(0);
        if (w.ownerPID == ownPID) {
            if (layer == 0) {
                out.ownAbove = true;
            }
            continue;
        }
        if (layer >= panelLayer || (w.alpha && *w.alpha <= seeThroughAlpha) || !w.bounds) {
            continue;
        }
        const QRectF rect = toQt(*w.bounds);
        // A window above the normal ones that spans a whole display (full screen) is no cover.
        if (layer > 0 &&
            std::any_of(out.screens.begin(), out.screens.end(), [&](const Surroundings::Screen& d) {
                return rect.contains(d.frame.adjusted(1, 1, -1, -1));
            })) {
            continue;
        }
        out.windows.push_back({rect, ownerOf(w, deps_.desktop.capture.apps)});
    }
    return out;
}

namespace {

// What covers the point: the index of the first window over it, or the windows' count for a
// panel of the desktop (the point inside a screen but outside its work area); none. Without the
// reason's text, so that a check of every mark makes none for a mark nothing covers.
[[gnu::always_inline]] inline std::optional<std::size_t>
coverAt(QPointF centre, const InSituFollower::Surroundings& s) {
    for (std::size_t k = 0; k < s.windows.size(); ++k) {
        if (holds(s.windows[k].rect, centre)) {
            return k;
        }
    }
    for (const auto& screen : s.screens) {
        if (holds(screen.frame, centre)) {
            if (holds(screen.visible, centre)) {
                return std::nullopt;
            }
            return s.windows.size();
        }
    }
    return std::nullopt;
}

std::string coverReasonOf(std::size_t cover, const InSituFollower::Surroundings& s) {
    if (cover < s.windows.size()) {
        return "a " + s.windows[cover].owner + " window is over it";
    }
    return "it's under a panel of the desktop";
}

} // namespace

std::optional<std::string> InSituFollower::outsideCover(const QRectF& rect, const Surroundings& s) {
    if (const auto cover = coverAt(rect.center(), s)) {
        return coverReasonOf(*cover, s);
    }
    return std::nullopt;
}

std::optional<QRectF> InSituFollower::region(const ID& id, const InSituAnchor& anchor) const {
    const auto* mark = find(id);
    return region(mark ? mark->area : std::nullopt, anchor);
}

std::size_t InSituFollower::verdictCount(const InSituElementKey& anchored) const {
    const auto it = verdicts_.find(anchored);
    return it == verdicts_.end() ? 0 : it->second.size();
}

void InSituFollower::storeVerdict(Verdicts& inner, const InSituElementKey& hit, bool own) {
    if (inner.size() > maxVerdicts) {
        inner.clear();
    }
    inner[hit] = own;
}

void InSituFollower::addOccluder(const ax::Element& element, const QRectF& rect) {
    if (std::any_of(occluders_.begin(), occluders_.end(),
                    [&](const Occluder& o) { return platform::sameElement(o.element, element); })) {
        return;
    }
    if (element.backend()) {
        element.backend()->setMessagingTimeout(element, InSituAnchor::messagingTimeout);
    }
    occluders_.push_back({element, rect});
}

namespace {

// The element on the GUI thread's connection (hit tests answer on the locator's).
ax::Element onGui(const ax::Element& e, const InSituDesktop& desktop) {
    return desktop.capture.accessibility ? platform::onConnection(e, *desktop.capture.accessibility)
                                         : e;
}

// The elements as the locator queue's connection knows them (on that queue).
std::vector<ax::Element> adoptAll(InSituQueue& queue, const std::vector<ax::Element>& list) {
    std::vector<ax::Element> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        out.push_back(queue.adopt(e));
    }
    return out;
}

// Runs accessibility work on the locator queue with its own connection.
template <class R>
QCoro::Task<R> onLocator(const InSituDesktop& desktop, std::function<R()> work) {
    if (!desktop.locator) {
        co_return R{};
    }
    std::function<R(const ax::Accessibility*)> job =
        [work = std::move(work)](const ax::Accessibility*) { return work(); };
    auto running = desktop.locator->run<R>(std::move(job));
    co_return co_await running;
}

} // namespace

std::optional<std::optional<std::string>>
InSituFollower::coverBeforeTheApp(const std::optional<QRectF>& region, const QRectF& bounds,
                                  const Surroundings& around) {
    if (region && !holds(*region, bounds.center())) {
        return std::optional<std::string>();
    }
    if (auto reason = outsideCover(bounds, around)) {
        return reason;
    }
    return std::nullopt;
}

std::optional<bool> InSituFollower::verdictOn(const InSituElementKey& anchored,
                                              const InSituElementKey& hit,
                                              std::optional<bool> probedOwn) {
    if (probedOwn) {
        // Looked up once, made where the element has none yet: a verdict made ahead is kept
        // unless one is kept already.
        auto& inner = verdicts_[anchored];
        if (auto h = inner.find(hit); h != inner.end()) {
            return h->second;
        }
        storeVerdict(inner, hit, *probedOwn);
        return probedOwn;
    }
    const auto v = verdicts_.find(anchored);
    if (v != verdicts_.end()) {
        if (auto h = v->second.find(hit); h != v->second.end()) {
            return h->second;
        }
    }
    return std::nullopt;
}

std::optional<std::optional<std::string>>
InSituFollower::coverKnown(const ID& id, const QRectF& bounds, const InSituAnchor& anchor,
                           const Surroundings& around,
                           const std::optional<InSituText::HitProbed>& probed) {
    // The mark is looked up once, for its region and its element's key.
    const auto* mark = find(id);
    if (auto before =
            coverBeforeTheApp(region(mark ? mark->area : std::nullopt, anchor), bounds, around)) {
        return before;
    }
    if (!probed) {
        return std::nullopt;
    }
    if (!probed->hit) {
        return std::optional<std::string>();
    }
    const auto& hit = *probed->hit;
    // As keyOf names them; the mark's own key is read in place.
    const bool keyed = mark && mark->anchor->element() == anchor.element();
    std::optional<bool> own;
    if (keyed && hit == anchor.element()) {
        own = verdictOn(mark->key, mark->key, probed->own);
    } else {
        const auto anchoredKey = keyed ? mark->key : InSituElementKey::of(anchor.element());
        const auto hitKey = hit == anchor.element() ? anchoredKey : InSituElementKey::of(hit);
        own = verdictOn(anchoredKey, hitKey, probed->own);
    }
    if (own == true) {
        return std::optional<std::string>();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<std::string>>
InSituFollower::coverReason(ID id, QRectF bounds, const InSituAnchor& anchor,
                            const Surroundings& around, ax::Element app,
                            std::optional<InSituText::HitProbed> probed) {
    const auto centre = bounds.center();
    if (auto before = coverBeforeTheApp(region(id, anchor), bounds, around)) {
        co_return std::move(*before);
    }
    const auto desktop = deps_.desktop;
    std::optional<ax::Element> hit;
    if (probed) {
        hit = probed->hit;
    } else {
        // Every awaited task is named first: GCC 12 destroys temporaries of a co_await twice.
        auto hitting = InSituText::realHit(app, platform::ax::Point{centre.x(), centre.y()},
                                           chromium_, desktop);
        hit = co_await hitting;
    }
    if (!hit) {
        co_return std::nullopt;
    }
    QPointer<InSituFollower> self(this);
    const auto anchoredKey = keyOf(id, anchor.element());
    const auto hitKey = *hit == anchor.element() ? anchoredKey : InSituElementKey::of(*hit);
    auto own = verdictOn(anchoredKey, hitKey, probed ? probed->own : std::nullopt);
    auto queue = desktop.locator;
    if (!own) {
        const auto hitElement = *hit;
        const auto element = anchor.element();
        const auto& ancestry = anchor.ancestry();
        // A hit made ahead came on another queue's connection: each is taken over here.
        std::function<bool()> judge = [queue, hitElement, element, ancestry] {
            const auto up = adoptAll(*queue, ancestry);
            return InSituText::samePlace(queue->adopt(hitElement), queue->adopt(element), up);
        };
        auto judging = onLocator<bool>(desktop, std::move(judge));
        own = co_await judging;
        if (!self) {
            co_return std::nullopt;
        }
        storeVerdict(verdicts_[anchoredKey], hitKey, *own);
    }
    if (*own) {
        co_return std::nullopt;
    }
    std::optional<QRectF> lifting = region(id, anchor);
    if (!lifting && marks_.target()) {
        lifting = toQt(marks_.target()->frame);
    }
    struct Cover {
        std::optional<std::string> role;
        std::optional<std::pair<ax::Element, ax::Rect>> lifted;
    };
    const auto& ancestry = anchor.ancestry();
    std::function<Cover()> find = [queue, hit = *hit, ancestry, lifting] {
        Cover out;
        const auto hitElement = queue->adopt(hit);
        if (hitElement.backend()) {
            auto role = hitElement.backend()->copyAttributeValue(hitElement, "AXRole");
            if (auto* s = role.isOk() ? std::get_if<std::string>(&*role.value) : nullptr) {
                out.role = *s;
            }
        }
        if (lifting) {
            const auto up = adoptAll(*queue, ancestry);
            out.lifted = InSituText::lift(hitElement, up, toAx(*lifting));
        }
        return out;
    };
    auto finding = onLocator<Cover>(desktop, std::move(find));
    const auto cover = co_await finding;
    if (!self) {
        co_return std::nullopt;
    }
    if (cover.lifted) {
        addOccluder(onGui(cover.lifted->first, desktop), toQt(cover.lifted->second));
    }
    std::string role = cover.role.value_or("an element");
    if (cover.role) {
        for (auto at = role.find("AX"); at != std::string::npos; at = role.find("AX")) {
            role.erase(at, 2);
        }
    }
    co_return "the app has " + role + " over it";
}

void InSituFollower::updateCovered() {
    if (!windowID_ || !app_ || coverCheck_) {
        return;
    }
    const auto around = surroundings(*windowID_);
    if (marks_.drawnCount() > 0 && !around.ownAbove) {
        marks_.restack();
    }
    std::erase_if(occluders_, [](Occluder& o) {
        const auto frame = InSituText::readFrame(o.element).frame;
        if (!frame) {
            return true;
        }
        o.rect = toQt(*frame);
        return false;
    });
    updateUnderOccluders();
    if (!verdicts_.empty()) {
        std::erase_if(verdicts_, [&](const auto& entry) {
            return std::none_of(followed_.begin(), followed_.end(),
                                [&](const Mark& m) { return m.key == entry.first; });
        });
    }
    // The drawn marks with their bounds; the list keeps its storage from check to check, and the
    // ids are copied only for a check in the app. Inside a frame's step the bounds are the ones
    // the step worked out of the lines it handed over, which are the lines the marks then lend.
    auto& checked = checkScratch_;
    checked.clear();
    const bool fromStep = stepBoundsValid_ && stepBounds_.size() == followed_.size();
    const auto* drawnLines = fromStep ? nullptr : &lent();
    for (std::size_t k = 0; k < followed_.size(); ++k) {
        const Mark& mark = followed_[k];
        if (mark.underOccluder) {
            continue;
        }
        std::optional<QRectF> b;
        if (fromStep) {
            b = stepBounds_[k];
        } else if (const auto* drawn = (*drawnLines)[k]) {
            b = bounds(*drawn);
        }
        if (b) {
            checked.emplace_back(&mark, *b);
        }
    }
    const double t = now();
    const bool due = (t - lastClickOrKey_ >= hitAfterInput && lastHitCheck_ < lastClickOrKey_) ||
                     (t - lastActivity_ > idleAfter && lastHitCheck_ < lastActivity_);
    if (due) {
        lastHitCheck_ = t;
        if (!checked.empty()) {
            std::vector<std::pair<ID, QRectF>> toCheck;
            toCheck.reserve(checked.size());
            for (const auto& [mark, b] : checked) {
                toCheck.emplace_back(mark->id, b);
            }
            coverCheck_ = true;
            // Runs on by itself; it clears coverCheck_ on every way out.
            [[maybe_unused]] auto check = inAppCheck(std::move(toCheck), around, app_, generation_);
        } else if (std::any_of(followed_.begin(), followed_.end(),
                               [](const Mark& m) { return m.coveredWhy.has_value(); })) {
            coverChecked({});
        }
        return;
    }
    std::map<ID, std::string> result;
    for (const auto& [mark, b] : checked) {
        if (const auto r = region(mark->area, *mark->anchor); r && !holds(*r, b.center())) {
            continue;
        }
        if (const auto cover = coverAt(b.center(), around)) {
            result.emplace_hint(result.end(), mark->id, coverReasonOf(*cover, around));
        }
    }
    for (const auto& mark : followed_) {
        if (mark.inAppCovered && mark.coveredWhy) {
            result.try_emplace(mark.id, *mark.coveredWhy);
        }
    }
    coverChecked(result);
}

QCoro::Task<void> InSituFollower::inAppCheck(std::vector<std::pair<ID, QRectF>> marks,
                                             Surroundings around, ax::Element app,
                                             std::uint64_t generation) {
    QPointer<InSituFollower> self(this);
    // The check is over on every way out (a return, a throw, end() meanwhile).
    struct Over {
        QPointer<InSituFollower> self;
        std::uint64_t generation = 0;
        ~Over() {
            if (self && self->generation_ == generation) {
                self->coverCheck_ = false;
            }
        }
    } over{self, generation};
    auto taking = turn_.take();
    auto held = co_await taking;
    if (!self || generation_ != generation) {
        co_return;
    }
    std::map<ID, std::string> result;
    std::set<ID> inApp;
    for (const auto& [id, b] : marks) {
        const auto a = anchors_.find(id);
        if (a == anchors_.end()) {
            continue;
        }
        // The anchor as it is now: the check may outlast it.
        const auto anchor = a->second;
        auto reasoning = coverReason(id, b, anchor, around, app);
        auto reason = co_await reasoning;
        if (!self || generation_ != generation) {
            co_return; // ended meanwhile: the turn goes with `held`
        }
        if (reason) {
            result[id] = *reason;
            if (!outsideCover(b, around)) {
                inApp.insert(id);
            }
        } else {
            result.erase(id);
        }
    }
    held.release();
    coverCheck_ = false;
    for (auto& mark : followed_) {
        mark.inAppCovered = inApp.contains(mark.id);
    }
    std::erase_if(result, [&](const auto& entry) { return !find(entry.first); });
    coverChecked(result);
}

void InSituFollower::coverChecked(const std::map<ID, std::string>& result) {
    // The marks and the result are both in id order: walked side by side. A mark covered in two
    // checks in a row, or covered already, is hidden.
    bool fresh = false;
    // Told once the walk is over: a listener may follow or release marks.
    std::vector<std::string> hiddenWhy;
    auto r = result.begin();
    for (auto& mark : followed_) {
        const auto* reason = take(result, r, mark.id);
        if (!reason) {
            mark.coverStreak = 0;
            mark.coveredWhy.reset();
            continue;
        }
        ++mark.coverStreak;
        const auto& why = *reason;
        if (!mark.coveredWhy) {
            fresh = true;
        }
        if (mark.coverStreak > 1 || mark.coveredWhy) {
            if (mark.coveredWhy != why) {
                hiddenWhy.push_back(why);
            }
            mark.coveredWhy = why;
        }
    }
    if (fresh) {
        lastActivity_ = now();
    }
    applyHidden();
    if (onEvent) {
        for (const auto& why : hiddenWhy) {
            onEvent("a mark was hidden: " + why);
        }
    }
}

void InSituFollower::refreshOccluders() {
    if (occluders_.empty()) {
        return;
    }
    std::vector<QRectF> drawn;
    for (const auto& [id, lines] : marks_.placedLines()) {
        if (auto b = bounds(lines)) {
            drawn.push_back(b->adjusted(0, -occluderBand, 0, occluderBand));
        }
    }
    for (auto& o : occluders_) {
        if (std::any_of(drawn.begin(), drawn.end(),
                        [&](const QRectF& b) { return b.intersects(o.rect); })) {
            if (auto frame = InSituText::readFrame(o.element).frame) {
                o.rect = toQt(*frame);
            }
        }
    }
}

void InSituFollower::classifyStationary() {
    if (unclassified_.empty()) {
        return;
    }
    const auto& placed = marks_.placedLines();
    auto lines = placed.begin();
    for (const auto& mark : followed_) {
        const auto* drawn = take(placed, lines, mark.id);
        if (!drawn) {
            continue;
        }
        const auto b = bounds(*drawn);
        if (!b || std::abs(mark.placedAt.y() - b->y()) < 4) {
            continue;
        }
        std::erase_if(unclassified_, [&](const Occluder& block) {
            return !std::any_of(followed_.begin(), followed_.end(), [&](const Mark& m) {
                if (!m.area) {
                    return false;
                }
                const QRectF grown = m.area->adjusted(-1, -1, 1, 1);
                return grown.contains(block.rect) && block.rect.width() >= m.area->width() / 2;
            });
        });
        for (int k = 0; k < 10 && !unclassified_.empty(); ++k) {
            const Occluder block = unclassified_.back();
            unclassified_.pop_back();
            const auto frame = InSituText::readFrame(block.element).frame;
            if (frame && std::abs(frame->x - block.rect.x()) < 0.5 &&
                std::abs(frame->y - block.rect.y()) < 0.5) {
                occluders_.push_back({block.element, toQt(*frame)});
            }
        }
        updateUnderOccluders();
        return;
    }
}

bool InSituFollower::underOccluder(const QRectF& rect, const InSituAnchor& anchor) const {
    return underAny(occluders_, rect, anchor);
}

bool InSituFollower::underAny(const std::vector<Occluder>& occluders, const QRectF& rect,
                              const InSituAnchor& anchor) {
    return std::any_of(occluders.begin(), occluders.end(), [&](const Occluder& o) {
        return overlapsBy(o.rect, rect, 1, 1) && !amongElements(o.element, anchor.ancestry());
    });
}

void InSituFollower::updateUnderOccluders() {
    bool changed = false;
    if (occluders_.empty()) {
        for (auto& mark : followed_) {
            changed = changed || mark.underOccluder;
            mark.underOccluder = false;
        }
    } else {
        const auto& placed = marks_.placedLines();
        auto lines = placed.begin();
        for (auto& mark : followed_) {
            std::optional<QRectF> b;
            if (const auto* drawn = take(placed, lines, mark.id)) {
                b = bounds(*drawn);
            }
            const bool under = b && underOccluder(*b, *mark.anchor);
            changed = changed || under != mark.underOccluder;
            mark.underOccluder = under;
        }
    }
    if (changed) {
        applyHidden();
    }
}

// ---- before showing ----

QCoro::Task<std::vector<InSituElement>> InSituFollower::showing(InSituReading reading,
                                                                InSituWindow window) {
    if (!window.id) {
        co_return std::move(reading.elements);
    }
    QPointer<InSituFollower> self(this);
    const auto around = surroundings(*window.id);
    shownAround_.emplace(*window.id, around);
    ax::Element app;
    if (const auto* accessibility = deps_.desktop.capture.accessibility) {
        app = accessibility->applicationElement(window.pid);
        if (app) {
            accessibility->setMessagingTimeout(app, appTimeout);
        }
    }
    const bool chromium = deps_.isChromium(window.pid);
    const auto desktop = deps_.desktop;
    std::unordered_map<InSituElementKey, bool, InSituElementKeyHash> verdicts;
    std::vector<Occluder> found;
    // The pieces kept, by index: they are moved out of the reading once every one is judged, so
    // that a way out on the way still gives the reading whole.
    std::vector<std::size_t> kept;
    std::size_t leftOut = 0;
    {
        auto taking = turn_.take();
        auto held = co_await taking;
        if (!self) {
            co_return reading.elements;
        }
        for (std::size_t index = 0; index < reading.elements.size(); ++index) {
            const auto& piece = reading.elements[index];
            const QRectF rect = toQt(piece.rect);
            if (outsideCover(rect, around)) {
                ++leftOut;
                continue;
            }
            auto verdictOf = [&](const InSituElement::Overlap& o) {
                const auto it = verdicts.find(InSituElementKey::of(o.element));
                return it == verdicts.end() ? std::optional<bool>() : std::optional(it->second);
            };
            const bool unjudged = std::any_of(piece.overlaps.begin(), piece.overlaps.end(),
                                              [&](const auto& o) { return !verdictOf(o); });
            bool out = false;
            if (piece.ax && unjudged) {
                const auto centre = rect.center();
                auto hitting = InSituText::realHit(app, platform::ax::Point{centre.x(), centre.y()},
                                                   chromium, desktop);
                const auto hit = co_await hitting;
                if (!self) {
                    co_return reading.elements;
                }
                if (hit) {
                    auto queue = desktop.locator;
                    const auto hitElement = *hit;
                    const auto element = *piece.ax;
                    const auto ancestry = piece.ancestry;
                    struct Judged {
                        bool own = false;
                        std::vector<ax::Element> up;
                    };
                    std::function<Judged()> judge = [queue, hitElement, element, ancestry] {
                        const auto chain = adoptAll(*queue, ancestry);
                        Judged j;
                        j.own = InSituText::samePlace(hitElement, queue->adopt(element), chain);
                        if (!j.own) {
                            j.up = InSituText::parents(hitElement, 12);
                        }
                        return j;
                    };
                    auto judging = onLocator<Judged>(desktop, std::move(judge));
                    const auto judged = co_await judging;
                    if (!self) {
                        co_return reading.elements;
                    }
                    if (!judged.own) {
                        std::optional<Occluder> cover;
                        for (const auto& o : piece.overlaps) {
                            if (amongElements(o.element, judged.up)) {
                                verdicts[InSituElementKey::of(o.element)] = true;
                                cover = Occluder{o.element, toQt(o.rect)};
                                break;
                            }
                        }
                        if (!cover && piece.area) {
                            const auto area = *piece.area;
                            using Lifted = std::optional<std::pair<ax::Element, ax::Rect>>;
                            std::function<Lifted()> lift = [queue, hitElement, ancestry, area] {
                                const auto chain = adoptAll(*queue, ancestry);
                                return InSituText::lift(hitElement, chain, area);
                            };
                            auto lifting = onLocator<Lifted>(desktop, std::move(lift));
                            const auto lifted = co_await lifting;
                            if (!self) {
                                co_return reading.elements;
                            }
                            if (lifted) {
                                cover =
                                    Occluder{onGui(lifted->first, desktop), toQt(lifted->second)};
                            }
                        }
                        if (cover &&
                            !std::any_of(found.begin(), found.end(), [&](const Occluder& o) {
                                return platform::sameElement(o.element, cover->element);
                            })) {
                            found.push_back(*cover);
                        }
                        out = true;
                    } else {
                        for (const auto& o : piece.overlaps) {
                            verdicts.try_emplace(InSituElementKey::of(o.element), false);
                        }
                    }
                }
            }
            if (!out) {
                out = std::any_of(piece.overlaps.begin(), piece.overlaps.end(),
                                  [&](const auto& o) { return verdictOf(o) == true; });
            }
            if (out) {
                ++leftOut;
            } else {
                kept.push_back(index);
            }
        }
    }
    for (const auto& o : found) {
        if (o.element.backend()) {
            o.element.backend()->setMessagingTimeout(o.element, InSituAnchor::messagingTimeout);
        }
    }
    for (const auto& block : reading.blocks) {
        if (block.element.backend()) {
            block.element.backend()->setMessagingTimeout(block.element,
                                                         InSituAnchor::messagingTimeout);
        }
    }
    occluders_ = found;
    seeThrough_.clear();
    for (const auto& [key, covers] : verdicts) {
        if (!covers) {
            seeThrough_.insert(key);
        }
    }
    unclassified_.clear();
    for (const auto& block : reading.blocks) {
        if (seeThrough_.contains(InSituElementKey::of(block.element)) ||
            std::any_of(found.begin(), found.end(), [&](const Occluder& o) {
                return platform::sameElement(o.element, block.element);
            })) {
            continue;
        }
        unclassified_.push_back({block.element, toQt(block.rect)});
    }
    if (leftOut > 0 && onEvent) {
        onEvent("left out " + std::to_string(leftOut) + " covered pieces of text");
    }
    // The kept pieces move down within the reading's own list (their indices only rise): the list
    // the text thread read is the one handed on, to be given back to that thread to free, and no
    // second list is made here.
    auto& shown = reading.elements;
    std::size_t next = 0;
    for (const auto index : kept) {
        if (index != next) {
            shown[next] = std::move(shown[index]);
        }
        ++next;
    }
    shown.erase(shown.begin() + std::ptrdiff_t(next), shown.end());
    co_return std::move(shown);
}

bool InSituFollower::asksTheApp(const QRectF& rect, const std::optional<QRectF>& region,
                                const InSituAnchor& anchor, const std::vector<Occluder>& occluders,
                                const Surroundings& around) {
    if (underAny(occluders, rect, anchor)) {
        return false;
    }
    if (region && !holds(*region, rect.center())) {
        return false;
    }
    return !outsideCover(rect, around);
}

InSituText::HitProbe InSituFollower::probeOf(const QRectF& rect, const InSituAnchor& anchor,
                                             const Verdicts* judged) {
    const auto centre = rect.center();
    InSituText::HitProbe p{{centre.x(), centre.y()}, anchor.element(), anchor.ancestry(), {}};
    if (judged) {
        for (const auto& [key, own] : *judged) {
            p.judged.push_back(key);
        }
    }
    return p;
}

std::shared_ptr<InSituHitsAhead> InSituFollower::hitsAhead() const {
    if (!windowID_ || !app_ || !deps_.desktop.locator) {
        return nullptr;
    }
    auto ahead = std::make_shared<InSituHitsAhead>();
    ahead->generation = generation_;
    ahead->turnHeld = turn_.isHeld();
    ahead->turnGiven = turn_.given();
    ahead->app = app_;
    ahead->chromium = chromium_;
    ahead->clock = &deps_.desktop.capture.clock();
    ahead->occluders = occluders_;
    ahead->around = shownAround_ && shownAround_->first == *windowID_ ? shownAround_->second
                                                                      : surroundings(*windowID_);
    ahead->verdicts = verdicts_;
    return ahead;
}

void InSituHitsAhead::choose(const ID& id, const QRectF& rect, const InSituAnchor& anchor) {
    if (!InSituFollower::asksTheApp(rect, InSituFollower::region(std::nullopt, anchor), anchor,
                                    occluders, around)) {
        return;
    }
    const auto v = verdicts.find(InSituElementKey::of(anchor.element()));
    asked.push_back(
        {id,
         InSituFollower::probeOf(rect, anchor, v == verdicts.end() ? nullptr : &v->second),
         {}});
}

void InSituHitsAhead::ask(InSituQueue& queue, const ax::Accessibility& connection) {
    if (asked.empty()) {
        return;
    }
    std::vector<InSituText::HitProbe> probes;
    probes.reserve(asked.size());
    for (const auto& a : asked) {
        probes.push_back(a.probe);
    }
    auto answers = InSituText::probeOn(queue, connection, app, probes, chromium, *clock);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        asked[i].answer = answers[i];
    }
}

namespace {

// Whether `a` is the hit test probeOf makes of a mark drawn at `rect` on `anchor`.
bool sameQuestion(const InSituText::HitProbe& a, const QRectF& rect, const InSituAnchor& anchor) {
    const auto centre = rect.center();
    return a.point == platform::ax::Point{centre.x(), centre.y()} &&
           a.element == anchor.element() && a.ancestry == anchor.ancestry();
}

} // namespace

QCoro::Task<void>
InSituFollower::hideCoveredBeforeShowing(std::map<ID, QRectF> marks,
                                         std::shared_ptr<const InSituHitsAhead> ahead) {
    if (!windowID_ || !app_) {
        co_return;
    }
    QPointer<InSituFollower> self(this);
    const auto generation = generation_;
    const auto around = surroundings(*windowID_);
    lastHitCheck_ = now();
    const auto app = app_;
    {
        auto taking = turn_.take();
        auto held = co_await taking;
        if (!self || generation_ != generation) {
            co_return;
        }
        // The answers made ahead hold when they were asked of this app in this following, with
        // the turn given to no pass between their copy and this one.
        if (ahead && (ahead->generation != generation || ahead->turnHeld ||
                      turn_.given() != ahead->turnGiven + 1 || !(ahead->app == app) ||
                      ahead->chromium != chromium_)) {
            ahead.reset();
        }
        // Every mark that will ask the app what is at its centre is hit-tested (and the hit
        // judged) in one job first, unless it was asked the same ahead; the marks are then gone
        // through in order as before. The answers are kept by the mark's place in `marks`, which
        // this check owns and never changes.
        std::vector<std::optional<InSituText::HitProbed>> probed(marks.size());
        // Each mark's anchor as found below, while no await came between (one may release marks).
        std::vector<std::map<ID, InSituAnchor>::const_iterator> anchorOf(marks.size(),
                                                                         anchors_.cend());
        bool awaited = false;
        {
            std::vector<std::size_t> asked;
            std::vector<InSituText::HitProbe> probes;
            std::size_t at = 0;
            for (auto mark = marks.begin(); mark != marks.end(); ++mark, ++at) {
                const auto& [id, rect] = *mark;
                const auto a = anchors_.find(id);
                anchorOf[at] = a;
                if (a == anchors_.end() ||
                    !asksTheApp(rect, region(id, a->second), a->second, occluders_, around)) {
                    continue;
                }
                // The hits judged are not compared: a verdict only spares a question. One
                // dropped since costs the check a question of its own; the answer is the same.
                // The question is made only when none was asked the same ahead.
                const InSituHitsAhead::Asked* made = nullptr;
                if (ahead) {
                    for (const auto& m : ahead->asked) {
                        if (m.id == id && sameQuestion(m.probe, rect, a->second)) {
                            made = &m;
                            break;
                        }
                    }
                }
                if (made) {
                    probed[at] = made->answer;
                    continue;
                }
                const auto v = verdicts_.find(keyOf(id, a->second.element()));
                asked.push_back(at);
                probes.push_back(
                    probeOf(rect, a->second, v == verdicts_.end() ? nullptr : &v->second));
            }
            if (!probes.empty()) {
                auto probing =
                    InSituText::probeHits(app, std::move(probes), chromium_, deps_.desktop);
                auto answers = co_await probing;
                if (!self || generation_ != generation) {
                    co_return;
                }
                awaited = true;
                for (std::size_t i = 0; i < asked.size(); ++i) {
                    probed[asked[i]] = answers[i];
                }
            }
        }
        std::size_t at = 0;
        for (auto entry = marks.begin(); entry != marks.end(); ++entry, ++at) {
            const auto& [id, rect] = *entry;
            const auto a = awaited ? anchors_.find(id) : anchorOf[at];
            if (a == anchors_.end()) {
                continue;
            }
            if (underOccluder(rect, a->second)) {
                find(id)->underOccluder = true;
                continue;
            }
            // Most marks are decided by what the check knows already (their region, the windows
            // over them, the hit made ahead and its verdict): only a mark that needs the app
            // awaits it, on a copy of its anchor as it is now.
            auto known = coverKnown(id, rect, a->second, around, probed[at]);
            std::optional<std::string> reason;
            if (known) {
                reason = std::move(*known);
            } else {
                const auto anchor = a->second;
                auto reasoning = coverReason(id, rect, anchor, around, app, probed[at]);
                reason = co_await reasoning;
                if (!self || generation_ != generation) {
                    co_return;
                }
                awaited = true;
            }
            if (auto* mark = reason ? find(id) : nullptr) {
                mark->coveredWhy = *reason;
                mark->coverStreak = 2;
                if (!outsideCover(rect, around)) {
                    mark->inAppCovered = true;
                }
            }
        }
    }
    applyHidden();
}

} // namespace torvane::insitu
