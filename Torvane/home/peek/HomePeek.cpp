#include "Torvane/home/peek/HomePeek.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/focus/FocusDesktop.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <chrono>
#include <cmath>

Q_LOGGING_CATEGORY(peekLog, "torvane.home.peek")

namespace torvane::home::peek {

namespace {

using namespace std::chrono;

runtime::TimerSource::Duration seconds(double s) {
    return duration_cast<runtime::TimerSource::Duration>(duration<double>(s));
}

// The timing curves of the animations: ease-out and ease-in-ease-out as cubic Béziers.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QRectF between(const QRectF& from, const QRectF& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

// Text items that take typing: Qt Quick's text input and text edit, and what derives from them.
bool editableText(const QQuickItem& item) {
    if (!item.inherits("QQuickTextInput") && !item.inherits("QQuickTextEdit")) {
        return false;
    }
    return !item.property("readOnly").toBool() && item.isVisible() && item.isEnabled();
}

// The text items of an item, depth first: those inside each child (in order) before the item.
void collectText(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (auto* child : item->childItems()) {
        collectText(child, out);
    }
    if (editableText(*item)) {
        out.push_back(item);
    }
}

} // namespace

// A frame or an opacity moved over a fixed time on the injected timers, about 60 times a
// second; the progress comes from the timers' clock, so a late tick catches up.
class FrameAnimation {
public:
    FrameAnimation(runtime::TimerSource& timers, double duration, QEasingCurve curve,
                   std::function<void(double)> step, std::function<void()> done)
        : timers_(timers)
        , duration_(duration)
        , curve_(std::move(curve))
        , step_(std::move(step))
        , done_(std::move(done))
        , start_(timers.clock()) {
        schedule();
    }
    ~FrameAnimation() {
        if (timer_) {
            timers_.cancel(timer_);
        }
    }
    FrameAnimation(const FrameAnimation&) = delete;
    FrameAnimation& operator=(const FrameAnimation&) = delete;

private:
    static constexpr microseconds tick{16667};

    void schedule() {
        timer_ = timers_.start(tick, [this] { advance(); });
    }
    void advance() {
        timer_ = 0;
        const double elapsed = duration<double>(timers_.clock() - start_).count();
        const double t = duration_ > 0 ? std::clamp(elapsed / duration_, 0.0, 1.0) : 1.0;
        step_(curve_.valueForProgress(t));
        if (t < 1) {
            schedule();
            return;
        }
        // The completion may end this animation.
        auto done = std::move(done_);
        if (done) {
            done();
        }
    }

    runtime::TimerSource& timers_;
    double duration_;
    QEasingCurve curve_;
    std::function<void(double)> step_;
    std::function<void()> done_;
    runtime::TimerSource::Duration start_;
    runtime::TimerSource::TimerId timer_ = 0;
};

HomePeek::HomePeek(QObject* parent)
    : HomePeek(Dependencies{}, parent) {}

HomePeek::HomePeek(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {
    if (!deps_.windows) {
        deps_.windows = platform::desktopBackends().overlayWindows;
    }
    if (!deps_.activeWindows) {
        deps_.activeWindows = platform::desktopBackends().activeWindows;
    }
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    if (!deps_.pointer) {
        deps_.pointer = [] { return QPointF(QCursor::pos()); };
    }
    // The collapse steps on the peek's own timers, so that a test's clock drives it too.
    collapse_ = std::make_unique<overlays::CardCollapse>(deps_.timers);
    if (!deps_.raise) {
        // The desktop's own, made when first needed.
        deps_.raise =
            [desktop = std::shared_ptr<platform::focus::FocusDesktop>()](const Back& back) mutable {
                if (!desktop) {
                    desktop = platform::makeFocusDesktop();
                }
                desktop->bringBack(back.pid,
                                   platform::ax::Rect{back.bounds.x(), back.bounds.y(),
                                                      back.bounds.width(), back.bounds.height()});
            };
    }
    if (!deps_.visibleArea) {
        deps_.visibleArea = [](QPointF point) -> std::optional<QRectF> {
            const auto screens = QGuiApplication::screens();
            for (auto* screen : screens) {
                // Edges count: the pointer rests on a screen's last pixel.
                if (QRectF(screen->geometry()).contains(point)) {
                    return QRectF(screen->availableGeometry());
                }
            }
            if (auto* main = QGuiApplication::primaryScreen()) {
                return QRectF(main->availableGeometry());
            }
            return std::nullopt;
        };
    }
}

HomePeek::~HomePeek() {
    *alive_ = false;
    if (activating_ && deps_.activeWindows) {
        deps_.activeWindows->removeObserver(activating_->observer);
        deps_.timers->cancel(activating_->fallback);
    }
    frameAnimation_.reset();
    fade_.reset();
    card_.reset();
    panel_.reset();
}

void HomePeek::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    model_ = model;
    emit modelChanged();
}

void HomePeek::setEngine(QQmlEngine* engine) {
    if (deps_.engine == engine) {
        return;
    }
    // The card was made in the engine that goes.
    card_.reset();
    deps_.engine = engine;
}

void HomePeek::setPeeking(bool peeking) {
    if (isPeeking_ == peeking) {
        return;
    }
    isPeeking_ = peeking;
    emit isPeekingChanged();
}

bool HomePeek::isPeekingHere() const {
    return isPeeking_ && panel_ && panel_->isVisible() && onCurrentDesktop(*panel_);
}

bool HomePeek::onCurrentDesktop(QWindow& window) const {
    if (!deps_.windows || !window.handle()) {
        return true;
    }
    return deps_.windows->onCurrentDesktop(std::uint32_t(window.winId()));
}

bool HomePeek::isActive(QWindow& window) const {
    // The window manager's word: the toolkit keeps a window active for a while after the
    // window manager activated another app's.
    if (deps_.activeWindows && window.handle()) {
        if (const auto active = deps_.activeWindows->current().window) {
            return *active == std::uint32_t(window.winId());
        }
    }
    return window.isActive() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void HomePeek::setTourExamples(QStringList examples) {
    if (tourExamples_ == examples) {
        return;
    }
    tourExamples_ = std::move(examples);
    emit tourExamplesChanged();
}

void HomePeek::setLocksDraft(bool locks) {
    if (locksDraft_ == locks) {
        return;
    }
    locksDraft_ = locks;
    emit locksDraftChanged();
}

double HomePeek::cornerRadius(double composerHeight) {
    return std::min((composerHeight - 16) * 0.5, 20.0) + 8;
}

void HomePeek::setComposerHeight(double height) {
    if (height == composerHeight_) {
        return;
    }
    const double radius = cornerRadius();
    composerHeight_ = height;
    emit composerHeightChanged();
    emit peekHeightChanged();
    if (cornerRadius() != radius) {
        emit cornerRadiusChanged();
    }
    relayout(false);
}

void HomePeek::setRightNowHeight(double height) {
    if (height == rightNowHeight_) {
        return;
    }
    rightNowHeight_ = height;
    emit rightNowHeightChanged();
    emit peekHeightChanged();
    if (!placing_) {
        relayout(true);
    }
}

QSizeF HomePeek::homeSize(const QRectF& visible) {
    auto side = [](double share, double extent, double floor, double maximum) {
        double v = share * extent;
        if (v <= floor) {
            v = floor;
        } else if (v > maximum) {
            v = maximum;
        }
        // std::round takes halves away from zero.
        return std::round(std::min(v, extent));
    };
    return {side(homeWidthShare, visible.width(), homeFloor.width(), homeMaximum.width()),
            side(homeHeightShare, visible.height(), homeFloor.height(), homeMaximum.height())};
}

overlays::InteractionOverlayPanel* HomePeek::panel() const {
    return panel_.get();
}

runtime::TimerSource::TimerId HomePeek::after(double delay, std::function<void()> step) {
    std::weak_ptr<bool> alive = alive_;
    return deps_.timers->start(seconds(delay), [alive, step = std::move(step)] {
        if (auto held = alive.lock(); held && *held) {
            step();
        }
    });
}

std::optional<QRectF> HomePeek::visibleAreaUnderPointer() const {
    return deps_.visibleArea(deps_.pointer());
}

QRectF HomePeek::panelFrame() const {
    return panel_ ? QRectF(panel_->geometry()) : QRectF();
}

void HomePeek::setPanelFrame(const QRectF& frame) {
    panel_->setGeometry(frame.toRect());
}

void HomePeek::makePanel() {
    overlays::InteractionOverlayPanel::Dependencies panelDeps;
    panelDeps.windows = deps_.windows;
    panelDeps.activeWindows = deps_.activeWindows;
    panelDeps.pointer = deps_.pointer;
    panel_ = std::make_unique<overlays::InteractionOverlayPanel>(std::move(panelDeps));
    panel_->setObjectName(QStringLiteral("homePeekPanel"));
    panel_->setTitle(QString::fromLatin1(panelTitle));
    // It opens where the user asked and stays on that desktop.
    panel_->setSticky(false);
    panel_->setTakesKeys(true);
}

void HomePeek::makeCard() {
    if (card_ || !deps_.engine || !panel_) {
        return;
    }
    QQmlComponent component(deps_.engine, deps_.cardUrl);
    // (Qt 6.4 crashes making a component that failed to load.)
    if (!component.isReady()) {
        qCWarning(peekLog).noquote()
            << "[peek] the card could not be loaded:" << component.errorString();
        return;
    }
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("peek"), QVariant::fromValue(static_cast<QObject*>(this))}}));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        qCWarning(peekLog).noquote()
            << "[peek] the card could not be made:" << component.errorString();
        return;
    }
    made.release();
    card_.reset(item);
    auto* content = panel_->contentItem();
    item->setParentItem(content);
    // The card fills the panel; only the controller sets the panel's frame.
    auto fill = [item, content] { item->setSize(content->size()); };
    connect(content, &QQuickItem::widthChanged, item, fill);
    connect(content, &QQuickItem::heightChanged, item, fill);
    fill();
}

void HomePeek::ask(bool overHome) {
    if (!panel_) {
        makePanel();
    }
    makeCard();
    if (isPeekingHere()) {
        panel_->raise();
        panel_->takeKeys();
        focusComposer(panel_.get());
        return;
    }
    if (overHome) {
        if (home_ && home_->isVisible()) {
            home_->close();
        }
    } else if (home_ && isActive(*home_)) {
        focusComposer(home_);
        return;
    }
    if (rightNowHeight_ != 0) {
        rightNowHeight_ = 0;
        emit rightNowHeightChanged();
        emit peekHeightChanged();
    }
    setPeeking(true);
    ++opens_;
    emit opensChanged();
    place();
}

void HomePeek::place() {
    // A grow or a fade that was under way no longer holds the panel.
    frameAnimation_.reset();
    fade_.reset();
    const auto visible = visibleAreaUnderPointer().value_or(panelFrame());
    const QRectF frame(visible.center().x() - width / 2,
                       visible.bottom() - bottomInset * visible.height() - peekHeight(), width,
                       peekHeight());
    // A panel still shown on another desktop leaves it, to show on this one.
    if (panel_->isVisible() && !onCurrentDesktop(*panel_)) {
        panel_->hide();
    }
    setPanelFrame(frame);
    ++relayouts_;
    placing_ = true;
    panel_->setOpacity(0);
    panel_->show();
    panel_->raise();
    panel_->takeKeys();
    // Shown at its measured size on the next turn, without a visible jump.
    QPointer<overlays::InteractionOverlayPanel> panel(panel_.get());
    QPointer<HomePeek> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, panel] {
            if (!self || !panel) {
                return;
            }
            self->placing_ = false;
            self->relayout(false);
            panel->setOpacity(1);
        },
        Qt::QueuedConnection);
    if (tourExamples_.isEmpty()) {
        focusComposer(panel_.get());
    }
    if (!escapeFilter_) {
        escapeFilter_ = true;
        panel_->installEventFilter(this);
    }
}

void HomePeek::relayout(bool animated) {
    if (!isPeeking_ || !panel_ || !panel_->isVisible()) {
        return;
    }
    const auto current = panelFrame();
    // The peek grows and shrinks upwards about its horizontal centre.
    const QRectF frame(current.center().x() - width / 2, current.bottom() - peekHeight(), width,
                       peekHeight());
    ++relayouts_;
    frameAnimation_.reset();
    if (!animated) {
        setPanelFrame(frame);
        return;
    }
    frameAnimation_ = std::make_unique<FrameAnimation>(
        *deps_.timers, relayoutDuration, easeOut(),
        [this, current, frame](double t) { setPanelFrame(between(current, frame, t)); },
        [this] { frameAnimation_.reset(); });
}

QQuickItem* HomePeek::composerField(QQuickItem* content) {
    if (!content) {
        return nullptr;
    }
    std::vector<QQuickItem*> texts;
    collectText(content, texts);
    QQuickItem* pick = nullptr;
    QRectF picked;
    for (auto* candidate : texts) {
        const auto bounds = candidate->mapRectToScene(candidate->boundingRect());
        if (!pick) {
            pick = candidate;
            picked = bounds;
            continue;
        }
        // Top-left coordinates: the lowest on screen has the largest bottom edge.
        const bool sameRow = std::abs(bounds.bottom() - picked.bottom()) < rowTolerance;
        if (sameRow ? bounds.left() < picked.left() : bounds.bottom() > picked.bottom()) {
            pick = candidate;
            picked = bounds;
        }
    }
    return pick;
}

void HomePeek::focusComposer(QWindow* window) {
    QPointer<QWindow> target(window);
    after(focusDelay, [target] {
        auto* quick = qobject_cast<QQuickWindow*>(target.data());
        if (!quick) {
            return;
        }
        if (auto* field = composerField(quick->contentItem())) {
            field->forceActiveFocus(Qt::OtherFocusReason);
        }
    });
}

bool HomePeek::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && closesOnEscape(watched)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool HomePeek::closesOnEscape(QObject* window) {
    if (!isPeeking_ || !tourExamples_.isEmpty() || !panel_ || window != panel_.get()) {
        return false;
    }
    close();
    return true;
}

void HomePeek::raiseThenAsk(const Back& back, std::uint32_t window, std::function<void()> then) {
    if (!deps_.activeWindows || deps_.activeWindows->current().window != window) {
        deps_.raise(back);
    }
    ask(back.pid, std::move(then), window);
}

void HomePeek::ask(platform::ax::ProcessID onceActive, std::function<void()> then,
                   std::optional<std::uint32_t> window) {
    if (activating_) {
        if (deps_.activeWindows) {
            deps_.activeWindows->removeObserver(activating_->observer);
        }
        deps_.timers->cancel(activating_->fallback);
        activating_.reset();
        waitAction_ = nullptr;
    }
    const auto now = [this, &then] {
        if (then) {
            then();
        }
        ask(false);
    };
    if (!deps_.activeWindows) {
        now();
        return;
    }
    const auto number = ++nextWait_;
    // Listening before the look: an activation that lands between the two would otherwise be
    // heard by nobody, and the wait would run out its fallback.
    // The monitor tells on its own thread; the wait is served on this one.
    QPointer<HomePeek> self(this);
    const auto inFront = [onceActive, window](const platform::windows::ActiveWindow& active) {
        return active.pid == onceActive && (!window || active.window == window);
    };
    const int observer = deps_.activeWindows->addObserver(
        [self, number, inFront](const platform::windows::ActiveWindow& active) {
            if (!inFront(active)) {
                return;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, number] {
                    if (self) {
                        self->activated(number);
                    }
                },
                Qt::QueuedConnection);
        });
    if (inFront(deps_.activeWindows->current())) {
        // Already in front; a word the observer queued meanwhile finds no wait of its number.
        deps_.activeWindows->removeObserver(observer);
        now();
        return;
    }
    waitAction_ = std::move(then);
    activating_ = Wait{number, observer, 0};
    activating_->fallback = after(activationFallback, [this, number] { activated(number); });
}

void HomePeek::activated(std::uint64_t wait) {
    if (!activating_ || activating_->number != wait) {
        return;
    }
    if (deps_.activeWindows) {
        deps_.activeWindows->removeObserver(activating_->observer);
    }
    deps_.timers->cancel(activating_->fallback);
    activating_.reset();
    auto then = std::move(waitAction_);
    waitAction_ = nullptr;
    if (then) {
        then();
    }
    ask(false);
}

bool HomePeek::collapseRunning() const {
    return collapse_->id().has_value();
}

void HomePeek::close() {
    if (isPeeking_) {
        if (!collapseRunning() && onEnded) {
            onEnded();
        }
        setPeeking(false);
    }
    std::optional<Back> raise;
    if (panel_ && isActive(*panel_)) {
        raise = back_;
    }
    back_.reset();
    if (panel_) {
        // The keys go where the user went, or to `back` below; never to whatever had them
        // when the peek took them.
        panel_->dropKeys();
        panel_->hide();
    }
    if (raise && deps_.raise) {
        deps_.raise(*raise);
    }
}

void HomePeek::show() {
    if (onOpensHome) {
        onOpensHome();
    }
    if (isPeeking_ && panel_) {
        back_.reset();
        if (isPeekingHere() && (!home_ || onCurrentDesktop(*home_))) {
            expand();
            return;
        }
        close();
    }
    if (onShowWindow) {
        onShowWindow();
    }
}

void HomePeek::expand() {
    const auto from = panelFrame();
    const auto visible = deps_.visibleArea(from.center()).value_or(from);
    const QSizeF size = home_ ? QSizeF(home_->frameGeometry().size()) : homeSize(visible);
    const double w = std::min(visible.width(), size.width());
    const double h = std::min(visible.height(), size.height());
    const double x =
        std::min(std::max(visible.left(), from.center().x() - w / 2), visible.right() - w);
    // The grown frame keeps the peek's bottom edge, pushed inside the visible area.
    const double bottom = std::max(std::min(from.bottom(), visible.bottom()), visible.top() + h);
    const QRectF grown(x, bottom - h, w, h);
    if (onEnded) {
        onEnded();
    }
    setPeeking(false);
    fade_.reset();
    frameAnimation_ = std::make_unique<FrameAnimation>(
        *deps_.timers, growDuration, easeInOut(),
        [this, from, grown](double t) { setPanelFrame(between(from, grown, t)); },
        [this, grown] {
            frameAnimation_.reset();
            handOff(grown);
        });
}

void HomePeek::setHomeFrame(QWindow& window, const QRectF& frame) {
    // The frame includes the window manager's title bar and borders.
    const auto margins = window.frameMargins();
    window.resize(int(std::lround(frame.width())) - margins.left() - margins.right(),
                  int(std::lround(frame.height())) - margins.top() - margins.bottom());
    window.setFramePosition(frame.topLeft().toPoint());
}

void HomePeek::handOff(const QRectF& frame) {
    if (isPeeking_) {
        return;
    }
    if (home_) {
        setHomeFrame(*home_, frame);
    } else {
        grownFrame_ = frame;
    }
    if (onShowWindow) {
        onShowWindow();
    }
    after(fadeDelay, [this] {
        if (!panel_) {
            return;
        }
        fade_ = std::make_unique<FrameAnimation>(
            *deps_.timers, fadeDuration, easeInOut(),
            [this](double t) { panel_->setOpacity(1 - t); },
            [this] {
                fade_.reset();
                if (!isPeeking_) {
                    panel_->dropKeys();
                    panel_->hide();
                    panel_->setOpacity(1);
                }
            });
    });
}

void HomePeek::attach(QWindow& window) {
    if (home_ == &window) {
        return;
    }
    home_ = &window;
    if (grownFrame_) {
        setHomeFrame(window, *grownFrame_);
        grownFrame_.reset();
    }
}

void HomePeek::hopIntoDock(const QString& chatID) {
    if (!isPeeking_ || collapseRunning() || !panel_ || !dockHop_ || dockHop_->isBusy()) {
        return;
    }
    if (onEnded) {
        onEnded();
    }
    // The card closes once it has collapsed into the dot; the collapse is then running, so the
    // close does not end the ask a second time. A hop that does not start leaves the peek open.
    QPointer<HomePeek> self(this);
    dockHop_->send(hopKey, *collapse_, panelFrame(), std::nullopt, chatID.toStdString(), false,
                   [self] {
                       if (self) {
                           self->close();
                       }
                   });
}

} // namespace torvane::home::peek

#include "moc_HomePeek.cpp" // NOLINT(bugprone-suspicious-include)
