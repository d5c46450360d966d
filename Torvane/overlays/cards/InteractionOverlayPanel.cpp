#include "Torvane/overlays/cards/InteractionOverlayPanel.h"

#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"

#include <QBitmap>
#include <QCursor>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QSurfaceFormat>
#include <algorithm>
#include <map>
#include <vector>

namespace torvane::overlays {

namespace {

using Kind = OverlayPanelEvent::Kind;

// Every panel, in the order they were last raised.
std::vector<InteractionOverlayPanel*>& panels() {
    static std::vector<InteractionOverlayPanel*> all;
    return all;
}

// A text field the user can type into now.
bool takesTyping(const QQuickItem* item) {
    return item && item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod) &&
           item->isEnabled() && item->isVisible();
}

} // namespace

InteractionOverlayPanel::InteractionOverlayPanel(QWindow* parent)
    : InteractionOverlayPanel(Dependencies{}, parent) {}

InteractionOverlayPanel::InteractionOverlayPanel(Dependencies dependencies, QWindow* parent)
    : QQuickWindow()
    , deps_(std::move(dependencies)) {
    if (parent) {
        setTransientParent(parent);
    }
    setUp();
    // A tool window, never a popup: the accessibility bridge leaves popups out.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    panels().push_back(this);
}

InteractionOverlayPanel::InteractionOverlayPanel(Unmanaged, Dependencies dependencies)
    : QQuickWindow()
    , deps_(std::move(dependencies))
    , managed_(false) {
    setUp();
    // Override-redirect: the window manager's hints (WM_TAKE_FOCUS among them) do not apply.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
}

void InteractionOverlayPanel::setUp() {
    if (!deps_.windows) {
        deps_.windows = platform::desktopBackends().overlayWindows;
    }
    if (!deps_.activeWindows) {
        deps_.activeWindows = platform::desktopBackends().activeWindows;
    }
    if (!deps_.pointer) {
        deps_.pointer = [] { return QPointF(QCursor::pos()); };
    }
    if (!deps_.timestamp) {
        deps_.timestamp = [](const QMouseEvent& e) { return double(e.timestamp()) / 1000.0; };
    }
    auto surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    keepActiveColours();
    connect(this, &QQuickWindow::activeFocusItemChanged, this,
            &InteractionOverlayPanel::followActiveFocus);
}

InteractionOverlayPanel::~InteractionOverlayPanel() {
    auto& all = panels();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void InteractionOverlayPanel::setTakesKeys(bool takes) {
    if (takes == takesKeys_) {
        return;
    }
    takesKeys_ = takes;
    if (!takes) {
        giveKeysBack();
    }
    emit takesKeysChanged();
}

void InteractionOverlayPanel::setLevel(int level) {
    const int effective = walkthroughLevel_.value_or(level);
    if (effective != level_) {
        level_ = effective;
        emit levelChanged();
    }
    if (isVisible()) {
        restack();
    }
}

void InteractionOverlayPanel::setWalkthroughLevel(std::optional<int> level) {
    // The level itself changes only with the next assignment.
    if (level == walkthroughLevel_) {
        return;
    }
    walkthroughLevel_ = level;
    emit walkthroughLevelChanged();
}

void InteractionOverlayPanel::setIgnoresMouse(bool ignores) {
    if (ignores == ignoresMouse_) {
        return;
    }
    ignoresMouse_ = ignores;
    setFlag(Qt::WindowTransparentForInput, ignores);
    emit ignoresMouseChanged();
}

void InteractionOverlayPanel::setDragThreshold(double threshold) {
    if (threshold == tracker_.dragThreshold) {
        return;
    }
    tracker_.dragThreshold = threshold;
    emit dragThresholdChanged();
}

std::vector<InteractionOverlayPanel*> InteractionOverlayPanel::stacking() {
    std::vector<InteractionOverlayPanel*> shown;
    for (auto* p : panels()) {
        if (p->isVisible()) {
            shown.push_back(p);
        }
    }
    return shown;
}

namespace {

std::map<int, InteractionOverlayPanel::StackedWindow>& stackedWindows() {
    static std::map<int, InteractionOverlayPanel::StackedWindow> all;
    return all;
}

} // namespace

int InteractionOverlayPanel::addStackedWindow(StackedWindow window) {
    static int next = 0;
    stackedWindows().emplace(++next, std::move(window));
    return next;
}

void InteractionOverlayPanel::setStackedLevel(int token, int level) {
    auto it = stackedWindows().find(token);
    if (it == stackedWindows().end() || it->second.level == level) {
        return;
    }
    it->second.level = level;
    restack();
}

void InteractionOverlayPanel::removeStackedWindow(int token) {
    stackedWindows().erase(token);
}

void InteractionOverlayPanel::restack() {
    auto& all = panels();
    std::stable_sort(all.begin(), all.end(),
                     [](auto* a, auto* b) { return a->level_ < b->level_; });
    // The other windows go after the panels of their level; a raise may add or remove one, so
    // the raises work from a copy.
    std::vector<StackedWindow> others;
    for (const auto& [token, window] : stackedWindows()) {
        if (window.isShown && window.isShown()) {
            others.push_back(window);
        }
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const auto& a, const auto& b) { return a.level < b.level; });
    auto next = others.begin();
    const std::vector<InteractionOverlayPanel*> shown = stacking();
    for (auto* p : shown) {
        for (; next != others.end() && next->level < p->level_; ++next) {
            next->raise();
        }
        p->raise();
    }
    for (; next != others.end(); ++next) {
        next->raise();
    }
}

bool InteractionOverlayPanel::followsDrags() const {
    static const auto signal = QMetaMethod::fromSignal(&InteractionOverlayPanel::dragged);
    return bool(onDrag) || isSignalConnected(signal);
}

OverlayPanelEvent InteractionOverlayPanel::sorted(const QMouseEvent& e) const {
    OverlayPanelEvent out;
    out.global = deps_.pointer();
    out.timestamp = deps_.timestamp(e);
    switch (e.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        out.kind = e.button() == Qt::LeftButton ? Kind::leftDown : Kind::other;
        break;
    case QEvent::MouseMove:
        out.kind = e.buttons().testFlag(Qt::LeftButton) ? Kind::leftDragged : Kind::other;
        break;
    case QEvent::MouseButtonRelease:
        out.kind = e.button() == Qt::LeftButton ? Kind::leftUp : Kind::other;
        break;
    default:
        break;
    }
    return out;
}

bool InteractionOverlayPanel::track(QMouseEvent* event) {
    const auto e = sorted(*event);
    tracker_.onMouseDown = [this] {
        if (onMouseDown) {
            onMouseDown();
        }
        emit mouseDown();
    };
    if (followsDrags()) {
        tracker_.onDrag = [this](OverlayPanelDragPhase phase, QPointF at, double time) {
            if (onDrag) {
                onDrag(phase, at, time);
            }
            emit dragged(int(phase), at, time);
        };
    } else {
        tracker_.onDrag = nullptr;
    }
    switch (tracker_.handle(e)) {
    case OverlayPressTracker::Delivery::pass:
        return true;
    case OverlayPressTracker::Delivery::consume:
        if (e.kind == Kind::leftDown) {
            held_ = HeldPress{event->position(), event->scenePosition(), event->globalPosition(),
                              event->buttons(),  event->modifiers(),     event->pointingDevice(),
                              event->timestamp()};
        }
        event->accept();
        return false;
    case OverlayPressTracker::Delivery::heldThenCurrent:
        // The press and a copy of this release, back to back: the release as it came carries
        // no grab of the press it follows, which the content never saw.
        if (const auto held = std::exchange(held_, std::nullopt)) {
            // Made now, not kept from the press: an event's point shares the device's state,
            // which the release has moved on, and the press must read as a press.
            QMouseEvent press(QEvent::MouseButtonPress, held->position, held->scenePosition,
                              held->globalPosition, Qt::LeftButton, held->buttons | Qt::LeftButton,
                              held->modifiers, held->device);
            press.setTimestamp(held->timestamp);
            deliver(&press);
            QMouseEvent release(QEvent::MouseButtonRelease, event->position(),
                                event->scenePosition(), event->globalPosition(), event->button(),
                                event->buttons(), event->modifiers(), event->pointingDevice());
            release.setTimestamp(event->timestamp());
            QQuickWindow::event(&release);
        }
        event->accept();
        return false;
    }
    return true;
}

void InteractionOverlayPanel::deliver(QMouseEvent* press) {
    // Read before and after: what the press does to the focus is the content's to decide (a
    // field under a placeholder drawn over it takes it all the same).
    QPointer<QQuickItem> before = focusedItem();
    const bool left = press->button() == Qt::LeftButton;
    const QPointF at = press->scenePosition();
    QQuickWindow::event(press);
    if (left) {
        takeKeysFor(at, before);
    }
}

QQuickItem* InteractionOverlayPanel::focusedItem() const {
    if (auto* active = activeFocusItem()) {
        return active;
    }
    QQuickItem* item = contentItem();
    while (item && item->isFocusScope() && item->scopedFocusItem()) {
        item = item->scopedFocusItem();
    }
    return item == contentItem() ? nullptr : item;
}

void InteractionOverlayPanel::takeKeysFor(QPointF scenePoint, QQuickItem* focusedBefore) {
    auto* field = focusedItem();
    if (!takesTyping(field)) {
        return;
    }
    // A press outside the field that kept the focus from before (the user left for another
    // window) is a press on a plain part: the keys stay where they are.
    if (field == focusedBefore && !field->contains(field->mapFromScene(scenePoint))) {
        return;
    }
    fieldFocused(field);
}

void InteractionOverlayPanel::fieldFocused(QQuickItem* field) {
    if (!takesKeys_ || holdsKeys() || !isVisible() || !field || field->window() != this) {
        return;
    }
    takeKeys();
}

void InteractionOverlayPanel::followActiveFocus() {
    // Asked after the change has settled: a move from one field to the next passes through no
    // field for a moment, and a panel not active yet has no active focus to judge by.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (holdsKeys() && isActive() && !takesTyping(activeFocusItem())) {
                giveKeysBack();
            }
        },
        Qt::QueuedConnection);
}

void InteractionOverlayPanel::takeKeys() {
    if (!takesKeys_) {
        return;
    }
    if (!holdsKeys()) {
        keysFrom_ = deps_.activeWindows ? deps_.activeWindows->current().window : std::nullopt;
    }
    setFlag(Qt::WindowDoesNotAcceptFocus, false);
    focusSelf();
}

void InteractionOverlayPanel::focusSelf() {
    requestActivate();
}

void InteractionOverlayPanel::focusBack(std::uint32_t window) {
    if (deps_.windows) {
        deps_.windows->activate(window);
    }
}

void InteractionOverlayPanel::dropKeys() {
    keysFrom_.reset();
    setFlag(Qt::WindowDoesNotAcceptFocus, true);
}

void InteractionOverlayPanel::giveKeysBack() {
    if (!keysFrom_) {
        return;
    }
    const auto from = *keysFrom_;
    keysFrom_.reset();
    setFlag(Qt::WindowDoesNotAcceptFocus, true);
    if (from && *from != std::uint32_t(winId())) {
        focusBack(*from);
    }
}

void InteractionOverlayPanel::keepActiveColours() {
    // The active colours change with the group itself, the window's palette or the app's (the
    // theme turning dark or light: see event()).
    connect(this, &QQuickWindow::paletteChanged, this, &InteractionOverlayPanel::copyActiveColours);
    copyActiveColours();
}

void InteractionOverlayPanel::copyActiveColours() {
    // The window's palette is Qt Quick's own type, reached through its properties, and read
    // afresh each time (a palette set anew replaces its groups): each colour of the active group
    // is copied to the inactive one.
    auto* palette = property("palette").value<QObject*>();
    auto* active = palette ? palette->property("active").value<QObject*>() : nullptr;
    auto* inactive = palette ? palette->property("inactive").value<QObject*>() : nullptr;
    if (!active || !inactive) {
        return;
    }
    // The group's colour properties and its change signal, looked up once for its type: every
    // panel copies them as it is made.
    struct Colours {
        const QMetaObject* meta = nullptr;
        std::vector<QMetaProperty> properties;
        QMetaMethod changed;
    };
    static Colours colours;
    const auto* meta = active->metaObject();
    if (colours.meta != meta) {
        colours = Colours{meta, {}, {}};
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const auto p = meta->property(i);
            if (p.metaType().id() == QMetaType::QColor && p.isWritable()) {
                colours.properties.push_back(p);
            }
        }
        colours.changed = meta->method(meta->indexOfSignal("changed()"));
    }
    static const QMetaMethod copy =
        staticMetaObject.method(staticMetaObject.indexOfSlot("copyActiveColours()"));
    if (colours.changed.isValid()) {
        connect(active, colours.changed, this, copy, Qt::UniqueConnection);
    }
    const bool alike = inactive->metaObject() == meta;
    for (const auto& p : colours.properties) {
        const auto colour = p.read(active);
        if (alike) {
            if (p.read(inactive) != colour) {
                p.write(inactive, colour);
            }
        } else if (inactive->property(p.name()) != colour) {
            inactive->setProperty(p.name(), colour);
        }
    }
}

QRegion InteractionOverlayPanel::roundedRegion(QRect area, double radius) {
    if (area.isEmpty()) {
        return {};
    }
    QBitmap bits(area.size());
    bits.fill(Qt::color0);
    QPainter painter(&bits);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(area.size())), radius, radius);
    painter.end();
    return QRegion(bits).translated(area.topLeft());
}

void InteractionOverlayPanel::shapeTo(QRectF area, double radius) {
    shape_ = std::pair(area, radius);
    applyShape();
}

void InteractionOverlayPanel::shapeToRegion(std::optional<QRegion> region) {
    regionShape_ = std::move(region);
    applyShape();
}

void InteractionOverlayPanel::cutNothing() {
    shape_.reset();
    regionShape_.reset();
    applyShape();
}

void InteractionOverlayPanel::applyShape() {
    if ((!shape_ && !regionShape_) || translucent_) {
        if (!mask().isEmpty()) {
            setMask(QRegion());
        }
        return;
    }
    // An empty mask would show the whole window: one pixel stands for nothing.
    auto region =
        regionShape_ ? *regionShape_ : roundedRegion(shape_->first.toAlignedRect(), shape_->second);
    if (regionShape_ && region.isEmpty()) {
        region = QRegion(0, 0, 1, 1);
    }
    if (region != mask()) {
        setMask(region);
    }
}

void InteractionOverlayPanel::beginMove(QPointF pressedAt) {
    move_ = Move{position(), pressedAt};
    // A drag is begun once the pointer has gone some way, and the motion that began it may be
    // the last one for a while (the toolkit merges motions that queue up): the panel catches up
    // with the pointer at once instead of waiting for the next motion.
    followPointer();
}

void InteractionOverlayPanel::followPointer() {
    const QPointF travelled = deps_.pointer() - move_->pressedAt;
    const QPoint to = move_->origin + travelled.toPoint();
    if (to != position()) {
        setPosition(to);
    }
}

void InteractionOverlayPanel::followMove(const QMouseEvent& event) {
    if (!move_) {
        return;
    }
    followPointer();
    if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
        move_.reset();
        emit moveEnded(position());
    }
}

void InteractionOverlayPanel::markOverlay() {
    if (managed_ && deps_.windows) {
        if (sticky_) {
            deps_.windows->markOverlay(std::uint32_t(winId()));
        } else {
            deps_.windows->markOverlayHere(std::uint32_t(winId()));
        }
    }
}

void InteractionOverlayPanel::showEvent(QShowEvent* event) {
    // The native window exists and is not mapped yet: the window manager reads the states when
    // it maps it (and drops them when the window is withdrawn, so each showing marks it again).
    markOverlay();
    // A compositor may have started or ended since the panel last showed.
    const bool composited = deps_.windows && deps_.windows->composited();
    if (composited != translucent_) {
        translucent_ = composited;
        emit translucentChanged();
    }
    applyShape();
    QQuickWindow::showEvent(event);
    if (managed_) {
        QMetaObject::invokeMethod(
            this, [] { restack(); }, Qt::QueuedConnection);
    }
}

void InteractionOverlayPanel::hideEvent(QHideEvent* event) {
    giveKeysBack();
    held_.reset();
    tracker_.reset();
    move_.reset();
    QQuickWindow::hideEvent(event);
}

bool InteractionOverlayPanel::event(QEvent* event) {
    // The window hands pointer events to its delivery straight from here, so they are sorted
    // here rather than in the mouse event handlers.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        followMove(*mouse);
        if (!track(mouse)) {
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            deliver(mouse);
            return true;
        }
        return QQuickWindow::event(event);
    }
    default:
        break;
    }
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // After the window's own palette took the app's new colours.
        QMetaObject::invokeMethod(this, &InteractionOverlayPanel::copyActiveColours,
                                  Qt::QueuedConnection);
    }
    // The user went to another window: the focus is theirs, nothing is to be given back, and the
    // panel takes no focus until a field is pressed again.
    if (event->type() == QEvent::FocusOut && keysFrom_ && isVisible()) {
        keysFrom_.reset();
        setFlag(Qt::WindowDoesNotAcceptFocus, true);
    }
    return QQuickWindow::event(event);
}

} // namespace torvane::overlays

#include "moc_InteractionOverlayPanel.cpp" // NOLINT(bugprone-suspicious-include)
