#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"

#include "platform/windows/OverlayWindows.h"

#include <QEvent>
#include <QQuickWindow>
#include <algorithm>

namespace torvane::onboarding::anchors {

// ---- the mark ----------------------------------------------------------------------------------

FirstSuggestionAnchor::FirstSuggestionAnchor(QQuickItem* parent)
    : QQuickItem(parent) {
    // Nothing to draw and nothing to press: clicks and hovers go to the view it marks.
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    setActiveFocusOnTab(false);
    // Made inside a parent, the mark saw no parent or window change of its own.
    if (parent) {
        followAncestors();
        followWindow();
        fillParent();
    }
}

FirstSuggestionAnchor::~FirstSuggestionAnchor() {
    for (const auto& link : ancestors_) {
        disconnect(link);
    }
    for (const auto& link : windowLinks_) {
        disconnect(link);
    }
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    FirstSuggestionAnchors::shared().forget(*this);
}

QVariant FirstSuggestionAnchor::targetValue() const {
    return target_ ? target_->toVariant() : QVariant();
}

void FirstSuggestionAnchor::setTargetValue(const QVariant& value) {
    setTarget(FirstSuggestionTarget::from(value));
}

void FirstSuggestionAnchor::setTarget(std::optional<FirstSuggestionTarget> target) {
    if (target == target_) {
        return;
    }
    target_ = std::move(target);
    emit targetChanged();
    FirstSuggestionAnchors::shared().registerAnchor(*this);
}

QRectF FirstSuggestionAnchor::elementRect() const {
    return mapRectToScene(QRectF(0, 0, width(), height()));
}

void FirstSuggestionAnchor::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    moved();
}

void FirstSuggestionAnchor::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    switch (change) {
    case ItemParentHasChanged:
        followAncestors();
        fillParent();
        moved();
        break;
    case ItemSceneChange:
        followWindow();
        moved();
        break;
    case ItemVisibleHasChanged:
        moved();
        break;
    default:
        break;
    }
}

void FirstSuggestionAnchor::fillParent() {
    if (auto* p = parentItem()) {
        setPosition({0, 0});
        setSize({p->width(), p->height()});
    }
}

void FirstSuggestionAnchor::followAncestors() {
    for (const auto& link : ancestors_) {
        disconnect(link);
    }
    ancestors_.clear();
    auto* p = parentItem();
    if (!p) {
        return;
    }
    // The parent's size is the mark's.
    ancestors_.push_back(connect(p, &QQuickItem::widthChanged, this, [this] { fillParent(); }));
    ancestors_.push_back(connect(p, &QQuickItem::heightChanged, this, [this] { fillParent(); }));
    // Every ancestor's move or scale moves the mark on screen without changing its geometry.
    for (auto* a = p; a; a = a->parentItem()) {
        ancestors_.push_back(connect(a, &QQuickItem::xChanged, this, [this] { moved(); }));
        ancestors_.push_back(connect(a, &QQuickItem::yChanged, this, [this] { moved(); }));
        ancestors_.push_back(connect(a, &QQuickItem::scaleChanged, this, [this] { moved(); }));
        ancestors_.push_back(connect(a, &QQuickItem::parentChanged, this, [this] {
            followAncestors();
            moved();
        }));
    }
}

void FirstSuggestionAnchor::followWindow() {
    for (const auto& link : windowLinks_) {
        disconnect(link);
    }
    windowLinks_.clear();
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    auto* w = QQuickItem::window();
    watched_ = w;
    if (!w) {
        return;
    }
    exposed_ = w->isExposed();
    w->installEventFilter(this);
    const auto relay = [this] { moved(); };
    windowLinks_.push_back(connect(w, &QWindow::xChanged, this, relay));
    windowLinks_.push_back(connect(w, &QWindow::yChanged, this, relay));
    windowLinks_.push_back(connect(w, &QWindow::widthChanged, this, relay));
    windowLinks_.push_back(connect(w, &QWindow::heightChanged, this, relay));
    windowLinks_.push_back(connect(w, &QWindow::visibleChanged, this, relay));
    windowLinks_.push_back(connect(w, &QWindow::visibilityChanged, this, relay));
}

bool FirstSuggestionAnchor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == watched_.data() &&
        watched_->isExposed() != exposed_) {
        exposed_ = watched_->isExposed();
        moved();
    }
    return QQuickItem::eventFilter(watched, event);
}

void FirstSuggestionAnchor::moved() {
    emit geometryChanged();
    FirstSuggestionAnchors::shared().moved(*this);
}

std::optional<QRectF> FirstSuggestionAnchor::screenFrame(const FirstSuggestionTarget& target) {
    return FirstSuggestionAnchors::shared().screenFrame(target);
}

QWindow* FirstSuggestionAnchor::window(const FirstSuggestionTarget& target) {
    return FirstSuggestionAnchors::shared().window(target);
}

bool FirstSuggestionAnchor::contains(const QWindow* window) {
    return FirstSuggestionAnchors::shared().contains(window);
}

// ---- the registry ------------------------------------------------------------------------------

FirstSuggestionAnchors& FirstSuggestionAnchors::shared() {
    static auto* registry = new FirstSuggestionAnchors;
    return *registry;
}

void FirstSuggestionAnchors::prune() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto& marks = it.value();
        const auto& key = it.key();
        // Freed marks, and marks that carry another target now, leave the entry.
        marks.erase(std::remove_if(marks.begin(), marks.end(),
                                   [&](const Mark& a) { return !a || a->target() != key; }),
                    marks.end());
        it = marks.empty() ? entries_.erase(it) : std::next(it);
    }
}

void FirstSuggestionAnchors::registerAnchor(FirstSuggestionAnchor& anchor) {
    prune();
    if (!anchor.target()) {
        return;
    }
    auto& marks = entries_[*anchor.target()];
    if (std::none_of(marks.begin(), marks.end(), [&](const Mark& a) { return a == &anchor; })) {
        marks.emplace_back(&anchor);
    }
    emit geometryChanged(&anchor);
}

void FirstSuggestionAnchors::forget(FirstSuggestionAnchor& anchor) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto& marks = it.value();
        marks.erase(std::remove_if(marks.begin(), marks.end(),
                                   [&](const Mark& a) { return !a || a == &anchor; }),
                    marks.end());
        it = marks.empty() ? entries_.erase(it) : std::next(it);
    }
}

std::size_t FirstSuggestionAnchors::markCount() const {
    std::size_t count = 0;
    for (const auto& marks : entries_) {
        count += marks.size();
    }
    return count;
}

bool FirstSuggestionAnchors::showsHere(const QWindow& window) const {
    if (!window.isVisible() || !window.isExposed()) {
        return false;
    }
    // A window not made on the display yet has no number to ask about.
    if (!desktop_ || !window.handle()) {
        return true;
    }
    return desktop_->onCurrentDesktop(static_cast<std::uint32_t>(window.winId()));
}

FirstSuggestionAnchor* FirstSuggestionAnchors::liveAnchor(const FirstSuggestionTarget& target,
                                                          QRectF* sceneRect) const {
    ++lookups_;
    const auto it = entries_.constFind(target);
    if (it == entries_.constEnd()) {
        return nullptr;
    }
    for (const auto& a : it.value()) {
        if (!a || a->target() != target || !a->isVisible()) {
            continue;
        }
        const auto* w = a->QQuickItem::window();
        if (!w || !showsHere(*w)) {
            continue;
        }
        const auto rect = a->elementRect();
        if (rect.isEmpty()) {
            continue;
        }
        if (sceneRect) {
            *sceneRect = rect;
        }
        return a.data();
    }
    return nullptr;
}

std::optional<QRectF>
FirstSuggestionAnchors::screenFrame(const FirstSuggestionTarget& target) const {
    QRectF rect;
    const auto* a = liveAnchor(target, &rect);
    if (!a) {
        return std::nullopt;
    }
    const auto* w = a->QQuickItem::window();
    if (target.kind() == FirstSuggestionTarget::Kind::mainApp) {
        return QRectF(w->frameGeometry());
    }
    return QRectF(w->mapToGlobal(rect.topLeft()), rect.size());
}

QWindow* FirstSuggestionAnchors::window(const FirstSuggestionTarget& target) const {
    auto* a = liveAnchor(target);
    return a ? a->QQuickItem::window() : nullptr;
}

bool FirstSuggestionAnchors::contains(const QWindow* window) const {
    if (!window) {
        return false;
    }
    for (const auto& marks : entries_) {
        for (const auto& a : marks) {
            if (a && a->QQuickItem::window() == window) {
                return true;
            }
        }
    }
    return false;
}

} // namespace torvane::onboarding::anchors

#include "moc_FirstSuggestionAnchor.cpp" // NOLINT(bugprone-suspicious-include)
