#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightPanel.h"

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/onboarding/walkthrough/WalkthroughLog.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/PointerPressGuard.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <algorithm>

namespace torvane::onboarding::walkthrough {

namespace {

using anchors::FirstSuggestionAnchor;
using anchors::FirstSuggestionSurface;
using anchors::FirstSuggestionTarget;
using overlays::InteractionOverlayPanel;
namespace rules = FirstSuggestionSpotlightRules;

QRectF spotlightRect(const platform::ax::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The moments whose backdrops take the presses that miss the lifted windows.
bool backdropsTakePresses(Moment m) {
    return m == Moment::clickAsk || m == Moment::bar || m == Moment::clickThread ||
           m == Moment::thread;
}

// The moments in which the main window is one of the lifted windows and is brought to the
// walkthrough's screen.
bool bringsMainWindow(Moment m) {
    return m >= Moment::clickThread;
}

bool contains(const std::vector<QWindow*>& windows, const QWindow* w) {
    return std::find(windows.begin(), windows.end(), w) != windows.end();
}

} // namespace

struct FirstSuggestionSpotlightPanel::Window {
    std::unique_ptr<InteractionOverlayPanel> panel;
    QPointer<QQuickItem> view;
    ~Window() {
        if (view) {
            view->setParentItem(nullptr);
            delete view.data();
        }
    }
};

FirstSuggestionSpotlightPanel::FirstSuggestionSpotlightPanel(
    FirstSuggestionOnboardingModel& onboarding, Dependencies deps, QObject* parent)
    : QObject(parent)
    , onboarding_(onboarding)
    , deps_(std::move(deps))
    , state_(std::make_unique<FirstSuggestionSpotlightState>(&onboarding)) {
    if (!deps_.pointer) {
        deps_.pointer = [] { return QPointF(QCursor::pos()); };
    }
    // The right button goes to the pointer's right-click catcher as soon as `pointer` begins,
    // before the catcher asks for it.
    connect(&onboarding_, &FirstSuggestionOnboardingModel::momentChanged, this, [this] {
        if (guarding_ && deps_.guard && onboarding_.moment() == Moment::pointer) {
            deps_.guard->grab(false);
        }
    });
    for (auto signal :
         {&FirstSuggestionOnboardingModel::changed, &FirstSuggestionOnboardingModel::momentChanged,
          &FirstSuggestionOnboardingModel::handedChatIDChanged,
          &FirstSuggestionOnboardingModel::suggestionChanged}) {
        connect(&onboarding_, signal, this, [this] {
            state_->modelChanged();
            update();
        });
    }
    update();
}

FirstSuggestionSpotlightPanel::~FirstSuggestionSpotlightPanel() {
    *alive_ = false;
    hide();
}

FirstSuggestionSpotlightPanel::Window*
FirstSuggestionSpotlightPanel::spotlightPanel(bool attached) {
    auto& slot = attached ? attachedPanel_ : screenPanel_;
    if (!slot) {
        slot = makeWindow(QStringLiteral("FirstSuggestionSpotlightView"),
                          {{QStringLiteral("state"), QVariant::fromValue(state_.get())},
                           {QStringLiteral("onboarding"), QVariant::fromValue(&onboarding_)}},
                          QStringLiteral("Walkthrough spotlight"),
                          InteractionOverlayPanel::spotlightLevel);
    }
    return slot.get();
}

std::unique_ptr<FirstSuggestionSpotlightPanel::Window>
FirstSuggestionSpotlightPanel::makeWindow(const QString& view, const QVariantMap& props,
                                          const QString& title, int level) {
    if (!deps_.makeView) {
        return nullptr;
    }
    auto item = deps_.makeView(view, props);
    if (!item) {
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    InteractionOverlayPanel::Dependencies panelDeps;
    panelDeps.windows = deps_.windows;
    w->panel = std::make_unique<InteractionOverlayPanel>(std::move(panelDeps));
    w->panel->setTitle(title);
    // The walkthrough's windows never take the keys from the app in front.
    w->panel->setTakesKeys(false);
    w->panel->setLevel(level);
    w->view = item.release();
    auto* content = w->panel->contentItem();
    w->view->setParentItem(content);
    w->view->setParent(w->panel.get());
    auto* shown = w->view.data();
    auto fit = [content, shown] { shown->setSize(content->size()); };
    connect(content, &QQuickItem::widthChanged, shown, fit);
    connect(content, &QQuickItem::heightChanged, shown, fit);
    // A view with a rounded surface of its own (the bar's capsule) has its window cut to it
    // where no compositing manager blends the window's transparent parts.
    if (auto* surface = shown->findChild<QQuickItem*>(QStringLiteral("surface"))) {
        auto* window = w->panel.get();
        auto cut = [window, surface] {
            const auto area = surface->mapRectToScene(surface->boundingRect());
            window->shapeTo(area, surface->property("radius").toDouble());
        };
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged}) {
            connect(surface, signal, window, cut);
        }
        connect(shown, &QQuickItem::widthChanged, window, cut);
        connect(shown, &QQuickItem::heightChanged, window, cut);
        cut();
    }
    return w;
}

overlays::InteractionOverlayPanel* FirstSuggestionSpotlightPanel::screenWindow() const {
    return screenPanel_ ? screenPanel_->panel.get() : nullptr;
}
overlays::InteractionOverlayPanel* FirstSuggestionSpotlightPanel::attachedWindow() const {
    return attachedPanel_ ? attachedPanel_->panel.get() : nullptr;
}
overlays::InteractionOverlayPanel* FirstSuggestionSpotlightPanel::controlsWindow() const {
    return controlsPanel_ ? controlsPanel_->panel.get() : nullptr;
}
overlays::InteractionOverlayPanel* FirstSuggestionSpotlightPanel::spotlightWindow() const {
    return shown_ && panel_ ? panel_->panel.get() : nullptr;
}

std::vector<overlays::InteractionOverlayPanel*>
FirstSuggestionSpotlightPanel::backdropWindows() const {
    std::vector<InteractionOverlayPanel*> out;
    for (const auto& b : backdrops_) {
        out.push_back(b->panel.get());
    }
    return out;
}

std::vector<QWindow*> FirstSuggestionSpotlightPanel::raisedWindows() const {
    std::vector<QWindow*> out;
    for (const auto& r : raised_) {
        if (r.window) {
            out.push_back(r.window);
        }
    }
    return out;
}

std::vector<FirstSuggestionSpotlightRules::Screen> FirstSuggestionSpotlightPanel::screens() const {
    std::vector<rules::Screen> out;
    if (!deps_.screens) {
        return out;
    }
    for (const auto& s : deps_.screens->screens()) {
        out.push_back({spotlightRect(s.frame), spotlightRect(s.visibleFrame), s.displayNumber});
    }
    return out;
}

void FirstSuggestionSpotlightPanel::update() {
    pressRulesChanged();
    if (passQueued_) {
        return;
    }
    passQueued_ = true;
    QMetaObject::invokeMethod(this, &FirstSuggestionSpotlightPanel::pass, Qt::QueuedConnection);
}

void FirstSuggestionSpotlightPanel::queueRefresh() {
    pressRulesChanged();
    if (!shown_ || refreshQueued_ || passQueued_) {
        return;
    }
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!refreshQueued_) {
                return;
            }
            refreshQueued_ = false;
            if (shown_ && onboarding_.moment()) {
                refresh();
                publishPressRules();
            }
        },
        Qt::QueuedConnection);
}

void FirstSuggestionSpotlightPanel::pass() {
    passQueued_ = false;
    ++passes_;
    const auto moment = onboarding_.moment();
    // The spotlight window is made as a moment shows; without one nothing shows.
    if (!moment || !spotlightPanel(*moment == Moment::suggestionOpen)) {
        hide();
        return;
    }
    if (!shown_) {
        qCInfo(lcWalkthrough) << "[walkthrough] spotlight shown";
    }
    shown_ = true;
    refreshQueued_ = false;
    refresh();
    for (const auto& b : backdrops_) {
        b->panel->setIgnoresMouse(!backdropsTakePresses(*moment));
    }
    guardPresses();
    publishPressRules();
    if (observers_.empty()) {
        observers_.push_back(connect(&anchors::FirstSuggestionAnchors::shared(),
                                     &anchors::FirstSuggestionAnchors::geometryChanged, this,
                                     [this] { queueRefresh(); }));
        if (deps_.screens) {
            observers_.push_back(connect(deps_.screens,
                                         &platform::windows::DisplayScreens::screensChanged, this,
                                         [this] { update(); }));
        }
        if (deps_.windows) {
            std::weak_ptr<bool> alive = alive_;
            desktopWatch_ = deps_.windows->watchDesktops([this, alive] {
                if (auto a = alive.lock(); a && *a) {
                    update();
                }
            });
        }
    }
}

void FirstSuggestionSpotlightPanel::refresh() {
    if (refreshing_ || !onboarding_.moment()) {
        return;
    }
    refreshing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{refreshing_};
    ++refreshes_;
    const Moment moment = *onboarding_.moment();
    const Phase phase = onboarding_.phase();

    // The spotlight window: around the pointer's card while it is open, else over the screen.
    QWindow* parent = nullptr;
    if (moment == Moment::suggestionOpen) {
        parent = FirstSuggestionAnchor::window(
            FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor));
        if (!parent) {
            return;
        }
    }
    Window* chosen = spotlightPanel(parent != nullptr);
    if (!chosen) {
        return;
    }
    const bool changed = chosen != panel_;
    const bool switched = changed || !panel_->panel->isVisible();
    if (changed) {
        // Hidden, the other would still hold the picture it last drew, a screen's worth for
        // the one over the screen: it is made again when it is next in use.
        if (panel_) {
            panel_->panel->hide();
        }
        (parent ? screenPanel_ : attachedPanel_).reset();
        panel_ = chosen;
    }
    bool reattached = false;
    if (attachedTo_.data() != parent) {
        for (const auto& c : followCard_) {
            disconnect(c);
        }
        followCard_.clear();
        attachedTo_ = parent;
        reattached = true;
        if (parent) {
            // The window follows the card's moves itself, with no refresh.
            auto follow = [this] {
                if (!attachedTo_ || !panel_ || panel_ != attachedPanel_.get()) {
                    return;
                }
                auto frame = rules::attachedFrame(QRectF(attachedTo_->geometry()));
                if (framedScreen_) {
                    frame &= *framedScreen_;
                }
                const auto wanted = frame.toAlignedRect();
                if (panel_->panel->geometry() != wanted) {
                    panel_->panel->setGeometry(wanted);
                }
            };
            followCard_ = {connect(parent, &QWindow::xChanged, this, follow),
                           connect(parent, &QWindow::yChanged, this, follow)};
        }
    }

    // The main window, brought to the walkthrough's screen once per step.
    if (broughtWindowPhase_ != phase) {
        broughtWindowPhase_ = phase;
        broughtWindow_ = false;
    }
    const auto all = screens();
    if (!broughtWindow_ && bringsMainWindow(moment)) {
        if (auto* main = FirstSuggestionAnchor::window(FirstSuggestionTarget::mainApp())) {
            std::optional<rules::Screen> target;
            if (const auto dock = onboarding_.dockScreen()) {
                target = rules::Screen{spotlightRect(dock->frame),
                                       spotlightRect(dock->visibleFrame), dock->displayNumber};
            }
            const QRectF frame(main->geometry());
            std::optional<rules::Screen> own;
            for (const auto& s : all) {
                if (s.frame.contains(frame.center())) {
                    own = s;
                    break;
                }
            }
            if (!target) {
                target = own;
            }
            if (!target && !all.empty()) {
                target = all.front();
            }
            if (target) {
                broughtWindow_ = true;
                if (own) {
                    if (const auto origin = rules::broughtOrigin(frame, *own, *target)) {
                        main->setPosition(origin->toPoint());
                    }
                }
            }
        }
    }

    // The lifted windows.
    std::vector<QWindow*> wanted;
    for (const auto& t : onboarding_.highlightTargets()) {
        auto* w = FirstSuggestionAnchor::window(t);
        if (w && !contains(wanted, w)) {
            wanted.push_back(w);
        }
    }
    auto keep = wanted;
    for (const auto& r : raised_) {
        if (r.window && !r.window->isVisible()) {
            keep.push_back(r.window);
        }
    }
    restoreWindows(keep);
    std::vector<QWindow*> pointerWindows;
    for (const auto& t : {FirstSuggestionTarget::cursorHint(),
                          FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor),
                          FirstSuggestionTarget::run(FirstSuggestionSurface::cursor)}) {
        if (auto* w = FirstSuggestionAnchor::window(t)) {
            pointerWindows.push_back(w);
        }
    }
    for (auto* w : wanted) {
        raise(*w, rules::raisedLevel(contains(pointerWindows, w)));
    }

    // The targets on screen, and the screen they are on.
    FirstSuggestionSpotlightState::Frames global;
    std::optional<QRectF> first;
    for (const auto& t : onboarding_.spotlightTargets()) {
        if (const auto frame = FirstSuggestionAnchor::screenFrame(t)) {
            global.insert(t, *frame);
            if (!first) {
                first = *frame;
            }
        }
    }
    std::optional<std::size_t> mainIndex;
    if (deps_.screens) {
        if (const auto main = deps_.screens->mainScreen()) {
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all[i].displayNumber == main->displayNumber) {
                    mainIndex = i;
                    break;
                }
            }
        }
    }
    const auto index = rules::walkthroughScreen(all, first, deps_.pointer(), mainIndex);
    if (!index) {
        return;
    }
    const auto& screen = all[*index];
    walkthroughScreen_ = index;
    showBackdrops(*index);

    // Framing: per step and screen, or with the card.
    auto& window = *panel_->panel;
    bool reframed = false;
    if (parent || changed || framedPhase_ != phase || framedScreen_ != screen.frame) {
        framedPhase_ = phase;
        framedScreen_ = screen.frame;
        // The card's window grown, within the screen: X11 has no child windows, and the window
        // manager pushes a top-level window that reaches past the screen back onto it, away from
        // where its frames were reckoned.
        const auto frame = (parent ? rules::attachedFrame(QRectF(parent->geometry())) & screen.frame
                                   : screen.frame)
                               .toAlignedRect();
        if (window.geometry() != frame) {
            window.setGeometry(frame);
            reframed = true;
        }
    }
    if (window.level() != InteractionOverlayPanel::spotlightLevel) {
        window.setLevel(InteractionOverlayPanel::spotlightLevel);
    }
    // Local frames, bounds, placements and where the window takes presses.
    const QPointF origin = QRectF(window.geometry()).topLeft();
    FirstSuggestionSpotlightState::Frames local;
    for (auto it = global.constBegin(); it != global.constEnd(); ++it) {
        local.insert(it.key(), it.value().translated(-origin));
    }
    const auto bounds = rules::localBounds(screen.visible, origin);
    const auto placed = FirstSuggestionSpotlightLayout::placements(onboarding_, local, bounds);
    clickable_ = rules::clickableRects(placed, onboarding_.endsHere());
    setInputRegion(window, clickable_);
    // Without a compositing manager the window's transparent parts would show black: it is cut
    // to what it draws, and stays off while it draws nothing.
    const bool composited = deps_.windows && deps_.windows->composited();
    std::optional<QRect> ring;
    if (moment == Moment::bar) {
        const auto live = local.constFind(FirstSuggestionTarget::askHome());
        if (live != local.constEnd()) {
            ring = live.value().toAlignedRect();
        }
    }
    const auto drawn = rules::drawnRegion(placed, ring, onboarding_.endsHere());
    if (!composited && drawn.isEmpty()) {
        if (window.isVisible()) {
            window.hide();
        }
    } else {
        window.shapeToRegion(composited ? std::nullopt : std::optional<QRegion>(drawn));
    }

    if ((switched || !window.isVisible()) && (composited || !drawn.isEmpty())) {
        window.show();
        if (parent && deps_.windows) {
            deps_.windows->orderAbove(window, *parent);
        }
        InteractionOverlayPanel::restack();
    }

    // The views' state, a turn later.
    std::weak_ptr<bool> alive = alive_;
    const bool setsBounds = reframed || reattached || state_->bounds().isEmpty();
    const QRectF screenFrame = screen.frame;
    QMetaObject::invokeMethod(
        this,
        [this, alive, setsBounds, bounds, local, screenFrame] {
            if (auto a = alive.lock(); !a || !*a || !shown_) {
                return;
            }
            if (setsBounds) {
                state_->setBounds(bounds);
            }
            state_->setFrames(local);
            state_->setScreenFrame(screenFrame);
        },
        Qt::QueuedConnection);

    // The tutorial bar, made with the first moment that shows: someone who finished the
    // walkthrough never has it.
    if (!controlsPanel_) {
        controlsPanel_ =
            makeWindow(QStringLiteral("FirstSuggestionTopBar"),
                       {{QStringLiteral("onboarding"), QVariant::fromValue(&onboarding_)}},
                       QStringLiteral("Tutorial"), InteractionOverlayPanel::tutorialBarLevel);
    }
    if (controlsPanel_) {
        auto& bar = *controlsPanel_->panel;
        const auto placement = onboarding_.dock().placement();
        const bool topRightHere = placement.displayID == screen.displayNumber &&
                                  placement.corner == overlays::AmbientDockCorner::topRight;
        const auto frame = rules::controlsFrame(screen.visible, topRightHere).toAlignedRect();
        if (bar.geometry() != frame) {
            bar.setGeometry(frame);
        }
        if (!bar.isVisible()) {
            bar.show();
            InteractionOverlayPanel::restack();
        }
    }
}

void FirstSuggestionSpotlightPanel::showBackdrops(std::size_t walkthroughScreen) {
    const auto all = screens();
    const bool composited = deps_.windows && deps_.windows->composited();
    while (backdrops_.size() < all.size()) {
        auto b = makeWindow(QStringLiteral("FirstSuggestionBackdrop"),
                            {{QStringLiteral("state"), QVariant::fromValue(state_.get())}},
                            QStringLiteral("Walkthrough backdrop"),
                            InteractionOverlayPanel::backdropLevel);
        if (!b) {
            return;
        }
        b->panel->setIgnoresMouse(true);
        // The notice shows a turn after the screen is known: the windows follow it.
        if (b->view->metaObject()->indexOfSignal("noticeWidthChanged()") >= 0) {
            connect(b->view.data(), SIGNAL(noticeWidthChanged()), this,
                    SLOT(backdropNoticeChanged()));
        }
        backdrops_.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < backdrops_.size(); ++i) {
        auto& b = *backdrops_[i];
        auto& w = *b.panel;
        if (i >= all.size()) {
            if (w.isVisible()) {
                w.hide(); // its screen went
            }
            continue;
        }
        const auto frame = all[i].frame;
        if (b.view->property("screenFrame").toRectF() != frame) {
            b.view->setProperty("screenFrame", frame);
        }
        if (b.view->property("dims").toBool() != composited) {
            b.view->setProperty("dims", composited);
        }
        // Without a compositing manager a full-screen dimming would hide the desktop: only
        // the other screens' notices show, each window cut to its notice's rounded outline.
        const QSizeF notice(b.view->property("noticeWidth").toDouble(),
                            b.view->property("noticeHeight").toDouble());
        const bool shows = composited || (i != walkthroughScreen && !notice.isEmpty());
        if (!shows) {
            if (w.isVisible()) {
                w.hide();
            }
            continue;
        }
        if (w.geometry() != frame.toAlignedRect()) {
            w.setGeometry(frame.toAlignedRect());
        }
        if (!composited) {
            const QRectF cut(QPointF((frame.width() - notice.width()) / 2,
                                     (frame.height() - notice.height()) / 2),
                             notice);
            // The notice's surface is rounded as the callouts' are.
            w.shapeToRegion(InteractionOverlayPanel::roundedRegion(cut.toAlignedRect(), 18));
        } else {
            w.shapeToRegion(std::nullopt);
        }
        if (!w.isVisible()) {
            w.show();
            InteractionOverlayPanel::restack();
        }
    }
    // A hidden window keeps the picture it last drew, a screen's worth for a backdrop, for as
    // long as it exists: the backdrops of screens that went are let go.
    if (backdrops_.size() > all.size()) {
        backdrops_.resize(all.size());
    }
}

void FirstSuggestionSpotlightPanel::backdropNoticeChanged() {
    if (shown_ && walkthroughScreen_) {
        showBackdrops(*walkthroughScreen_);
    }
}

void FirstSuggestionSpotlightPanel::raise(QWindow& window, int level) {
    auto found = std::find_if(raised_.begin(), raised_.end(),
                              [&](const Raised& r) { return r.window.data() == &window; });
    auto* panel = qobject_cast<InteractionOverlayPanel*>(&window);
    if (found == raised_.end()) {
        Raised r;
        r.window = &window;
        if (panel) {
            r.level = panel->level();
        } else {
            r.level = level;
            r.wasAbove = window.flags().testFlag(Qt::WindowStaysOnTopHint);
            QPointer<QWindow> w(&window);
            r.token = InteractionOverlayPanel::addStackedWindow(
                {level, [w] { return w && w->isVisible(); },
                 [w] {
                     if (w) {
                         w->raise();
                     }
                 }});
            platform::setKeptAbove(window, true);
            InteractionOverlayPanel::restack();
        }
        raised_.push_back(r);
        found = raised_.end() - 1;
    }
    if (panel) {
        panel->setWalkthroughLevel(level);
        if (panel->level() != level) {
            panel->setLevel(level);
        }
    } else if (found->level != level) {
        found->level = level;
        InteractionOverlayPanel::setStackedLevel(found->token, level);
    }
}

void FirstSuggestionSpotlightPanel::restoreWindows(const std::vector<QWindow*>& except) {
    for (auto it = raised_.begin(); it != raised_.end();) {
        if (it->window && contains(except, it->window.data())) {
            ++it;
            continue;
        }
        if (auto* panel = qobject_cast<InteractionOverlayPanel*>(it->window.data())) {
            panel->setWalkthroughLevel(std::nullopt);
            panel->setLevel(it->level);
        } else {
            InteractionOverlayPanel::removeStackedWindow(it->token);
            if (it->window) {
                platform::setKeptAbove(*it->window, it->wasAbove);
            }
        }
        it = raised_.erase(it);
    }
}

void FirstSuggestionSpotlightPanel::setInputRegion(overlays::InteractionOverlayPanel& panel,
                                                   const std::vector<QRectF>& rects) {
    std::vector<QRect> region;
    region.reserve(rects.size());
    for (const auto& r : rects) {
        region.push_back(r.toAlignedRect());
    }
    if (inputRegion_ == region && inputRegionOf_ == &panel) {
        return;
    }
    inputRegionOf_ = &panel;
    inputRegion_ = region;
    if (deps_.windows) {
        deps_.windows->setInputRegion(panel, region);
    }
}

void FirstSuggestionSpotlightPanel::guardPresses() {
    auto* guard = deps_.guard;
    if (!guard) {
        return;
    }
    if (!deps_.trusted || !deps_.trusted()) {
        releaseGuard();
        return;
    }
    guard->setHandlers({[this](const platform::input::PointerPress& p) { return lands(p); }, this});
    // At `pointer` every right press goes on: the right button is left to the pointer's
    // right-click catcher, which takes it there.
    const bool wasGuarding = guarding_;
    guarding_ = guard->grab(onboarding_.moment() != Moment::pointer);
    if (wasGuarding && guarding_) {
        return;
    }
    if (guarding_) {
        refusedSaid_ = false;
        // Our windows' moves, resizes, showing, hiding and levels change where presses go on.
        qApp->installEventFilter(this);
        for (auto* w : QGuiApplication::topLevelWindows()) {
            followWindowRules(w);
        }
        return;
    }
    qApp->removeEventFilter(this);
    if (!refusedSaid_) {
        refusedSaid_ = true;
        const auto why = guard->lastError();
        qCWarning(lcWalkthrough).noquote()
            << "[walkthrough] presses are not guarded:"
            << (why.empty() ? QStringLiteral("the desktop refused the grab")
                            : QString::fromStdString(why));
    }
}

void FirstSuggestionSpotlightPanel::releaseGuard() {
    auto* guard = deps_.guard;
    if (guard && guard->owner() == this) {
        guard->publish(nullptr);
        guard->ungrab();
        guard->setHandlers({});
    }
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    guarding_ = false;
    pressRulesQueued_ = false;
}

void FirstSuggestionSpotlightPanel::followWindowRules(QWindow* window) {
    if (auto* p = qobject_cast<InteractionOverlayPanel*>(window)) {
        connect(p, &InteractionOverlayPanel::levelChanged, this,
                &FirstSuggestionSpotlightPanel::pressRulesChanged, Qt::UniqueConnection);
        connect(p, &InteractionOverlayPanel::ignoresMouseChanged, this,
                &FirstSuggestionSpotlightPanel::pressRulesChanged, Qt::UniqueConnection);
    }
}

bool FirstSuggestionSpotlightPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
        if (watched->isWindowType()) {
            auto* w = static_cast<QWindow*>(watched);
            if (event->type() == QEvent::Show) {
                followWindowRules(w);
            }
            pressRulesChanged();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FirstSuggestionSpotlightPanel::pressRulesChanged() {
    auto* guard = deps_.guard;
    if (!guarding_ || !guard || guard->owner() != this) {
        return;
    }
    // Until they are worked out again, the GUI thread decides each press as it comes.
    guard->publish(nullptr);
    if (pressRulesQueued_) {
        return;
    }
    pressRulesQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pressRulesQueued_) {
                publishPressRules();
            }
        },
        Qt::QueuedConnection);
}

void FirstSuggestionSpotlightPanel::publishPressRules() {
    pressRulesQueued_ = false;
    auto* guard = deps_.guard;
    if (guarding_ && guard && guard->owner() == this) {
        guard->publish(pressRules());
    }
}

bool FirstSuggestionSpotlightPanel::lands(const platform::input::PointerPress& press) const {
    const auto rules = pressRules();
    return !rules || rules->lands(press);
}

std::shared_ptr<const platform::input::PointerPressRules>
FirstSuggestionSpotlightPanel::pressRules() const {
    const auto moment = onboarding_.moment();
    if (!moment) {
        return nullptr;
    }
    const qreal ratio = qApp && QGuiApplication::primaryScreen()
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    std::vector<rules::GuardWindow> ours;
    if (shown_) {
        for (auto* w : QGuiApplication::topLevelWindows()) {
            if (!w->isVisible() || w->flags().testFlag(Qt::WindowTransparentForInput)) {
                continue;
            }
            const auto raised = std::find_if(raised_.begin(), raised_.end(),
                                             [&](const Raised& r) { return r.window.data() == w; });
            int level = 0;
            if (auto* p = qobject_cast<InteractionOverlayPanel*>(w)) {
                level = p->level();
            } else if (raised != raised_.end()) {
                level = raised->level;
                // A lifted window of the Home's kind stays on its own desktop.
                if (deps_.windows && !deps_.windows->onCurrentDesktop(std::uint32_t(w->winId()))) {
                    continue;
                }
            } else {
                continue; // at the normal level, under the backdrops
            }
            if (level <= InteractionOverlayPanel::backdropLevel) {
                continue;
            }
            rules::GuardWindow g;
            g.raised = raised != raised_.end();
            const QRectF frame(w->geometry());
            if (panel_ && w == panel_->panel.get()) {
                for (const auto& r : clickable_) {
                    g.takes.push_back(r.translated(frame.topLeft()));
                }
            } else {
                g.takes.push_back(frame);
            }
            ours.push_back(std::move(g));
        }
    }
    std::vector<QRectF> targets;
    for (const auto& t : onboarding_.clickTargets()) {
        if (const auto frame = FirstSuggestionAnchor::screenFrame(t)) {
            targets.push_back(*frame);
        }
    }
    return std::make_shared<const platform::input::PointerPressRules>(
        rules::pressRules(*moment, ours, targets, ratio));
}

void FirstSuggestionSpotlightPanel::hide() {
    releaseGuard();
    refreshQueued_ = false;
    for (auto& c : observers_) {
        disconnect(c);
    }
    observers_.clear();
    if (desktopWatch_ && deps_.windows) {
        deps_.windows->unwatchDesktops(desktopWatch_);
    }
    desktopWatch_ = 0;
    broughtWindowPhase_.reset();
    for (const auto& c : followCard_) {
        disconnect(c);
    }
    followCard_.clear();
    attachedTo_ = nullptr;
    for (auto* w : {screenPanel_.get(), attachedPanel_.get(), controlsPanel_.get()}) {
        if (w && w->panel->isVisible()) {
            w->panel->hide();
        }
    }
    for (auto& b : backdrops_) {
        if (b->panel->isVisible()) {
            b->panel->hide();
        }
    }
    // Hidden, the backdrops and spotlight windows would each still hold the screen-sized picture
    // they last drew: they are made again at the next moment.
    backdrops_.clear();
    panel_ = nullptr;
    screenPanel_.reset();
    attachedPanel_.reset();
    restoreWindows({});
    if (shown_) {
        qCInfo(lcWalkthrough) << "[walkthrough] spotlight hidden";
    }
    shown_ = false;
}

} // namespace torvane::onboarding::walkthrough

#include "moc_FirstSuggestionSpotlightPanel.cpp" // NOLINT(bugprone-suspicious-include)
