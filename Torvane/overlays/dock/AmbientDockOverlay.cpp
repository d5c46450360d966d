#include "Torvane/overlays/dock/AmbientDockOverlay.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockGuideWindow.h"
#include "Torvane/overlays/dock/AmbientDockKeys.h"
#include "Torvane/overlays/dock/AmbientDockLayout.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

namespace torvane::overlays {

namespace {

const char* railViewUrl = "qrc:/qt/qml/Torvane/Overlays/AmbientDockRailView.qml";
const char* cardViewUrl = "qrc:/qt/qml/Torvane/Overlays/AmbientDockDetailView.qml";
const char* guideViewUrl = "qrc:/qt/qml/Torvane/Overlays/AmbientDockGuideView.qml";

QRectF rectOf(const platform::ax::Rect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

// Qt's screens, numbered from 1 in Qt's order, the primary first; for a process without the
// display server's screens.
std::vector<AmbientDockScreen> qtScreens() {
    std::vector<AmbientDockScreen> out;
    const auto all = QGuiApplication::screens();
    auto* primary = QGuiApplication::primaryScreen();
    for (int i = 0; i < all.size(); ++i) {
        const AmbientDockScreen s{std::uint32_t(i + 1), QRectF(all[i]->availableGeometry())};
        if (all[i] == primary) {
            out.insert(out.begin(), s);
        } else {
            out.push_back(s);
        }
    }
    return out;
}

// Asks where the pointer is, for an answer in Qt's coordinates. On X11 the desktop backend asks
// on a connection of its own without waiting: the toolkit's question waits for the display
// server, and as the rail comes to rest the server is still taking a move of its window for
// every tick of its spring.
void askPointer(platform::windows::OverlayWindows* windows, std::function<void(QPointF)> answer) {
    if (!windows || QGuiApplication::platformName() != QLatin1String("xcb")) {
        answer(QPointF(QCursor::pos()));
        return;
    }
    windows->askPointer([answer = std::move(answer)](std::optional<platform::ax::Point> p) {
        // The display server answers in its pixels.
        answer(p ? platform::windows::pointsFromPixels(QPointF(p->x, p->y))
                 : QPointF(QCursor::pos()));
    });
}

} // namespace

// The panel's view of the dock model.
class AmbientDockOverlay::Source final : public AmbientDockPanelModel {
public:
    explicit Source(AmbientDockModel& model)
        : model_(model) {}

    std::function<void()> changed;

    bool isVisible() const override { return model_.isVisible(); }
    AmbientDockPanelPlace placement() const override {
        const auto& placement = model_.placement();
        return {placement.displayID, isTop(placement.corner), isLeft(placement.corner)};
    }
    std::optional<int> rowOfItem(const std::string& id) const override {
        const auto& rows = model_.items();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id() == id) {
                return int(i);
            }
        }
        return std::nullopt;
    }
    double rowHeight() const override { return model_.rowHeight(); }
    bool isRepositioning() const override { return model_.isRepositioning(); }
    std::optional<std::string> openItemID() const override {
        // Kept for the questions of the same render that follow.
        open_ = model_.openItem();
        return open_ ? std::optional<std::string>(open_->id()) : std::nullopt;
    }
    bool openItemHasSuggestion() const override {
        return open_ && open_->item.suggestion.has_value();
    }
    bool showsIconLabels() const override { return model_.showsIconLabels(); }
    bool showsHideRow() const override { return model_.showsHideRow(); }
    QSizeF openPanelSize() const override { return model_.openPanelSizeValue(); }
    double dockHeight() const override { return model_.dockPanelHeight(); }
    bool isCardHovered() const override { return model_.isCardHovered(); }
    void setCardHovered(bool hovered) override { model_.setCardHovered(hovered); }
    bool isCardAway() const override { return model_.isCardAway(); }
    void setCardAway(bool away) override { model_.setCardAway(away); }
    std::optional<std::string> pinnedItemID() const override { return model_.pinnedItemID(); }
    bool hasCard(const std::string& id) const override { return model_.hasCard(id); }
    void pin(const std::string& id) override { model_.pin(QString::fromStdString(id)); }
    void markRead(const std::string& id) override {
        if (open_ && open_->id() == id) {
            model_.home().markRead(open_->item, contracts::SuggestionSurface::dock);
        }
    }
    void installPointerTests(std::function<bool()> rail, std::function<bool()> detail) override {
        model_.isPointerInsideRail = std::move(rail);
        model_.isPointerInsideDetail = std::move(detail);
        if (!model_.isPointerInsideRail) {
            model_.isPointerInsideDock = nullptr;
            return;
        }
        QPointer<AmbientDockModel> model(&model_);
        model_.isPointerInsideDock = [model] {
            if (!model) {
                return false;
            }
            if (model->isPointerInsideRail && model->isPointerInsideRail()) {
                return true;
            }
            return model->isPointerInsideDetail && model->isPointerInsideDetail();
        };
    }
    void observe(std::function<void()> c) override { changed = std::move(c); }

private:
    AmbientDockModel& model_;
    mutable std::optional<AmbientDockItem> open_;
};

// What the corner placement moves: the panel's rail and its window.
class AmbientDockOverlay::CornersPanel final : public AmbientDockCornersPanel {
public:
    explicit CornersPanel(AmbientDockOverlay& overlay)
        : overlay_(overlay) {}

    std::optional<QPointF> railOriginOverride() const override {
        return overlay_.panel_->railOriginOverride();
    }
    void setRailOriginOverride(std::optional<QPointF> origin) override {
        overlay_.panel_->setRailOriginOverride(origin);
    }
    QRectF dockFrame() const override { return overlay_.panel_->dockFrame(); }
    std::optional<QRectF> railFrame(const AmbientDockPlacement& placement) const override {
        return overlay_.panel_->railFrame(
            {placement.displayID, isTop(placement.corner), isLeft(placement.corner)},
            int(overlay_.model_.items().size()));
    }
    bool isRailShown() const override { return overlay_.panel_->isRailShown(); }
    void setDragHook(DragHook hook) override {
        if (auto* rail = dynamic_cast<AmbientDockPanelWindow*>(&overlay_.panel_->railWindow())) {
            rail->panel().onDrag = std::move(hook);
        }
    }
    void setLifted(bool lifted) override {
        // The dragged rail floats over the guides, then goes back among the other overlays.
        if (auto* rail = dynamic_cast<AmbientDockPanelWindow*>(&overlay_.panel_->railWindow())) {
            rail->panel().setLevel(lifted ? InteractionOverlayPanel::draggingLevel
                                          : InteractionOverlayPanel::floatingLevel);
        } else if (lifted) {
            overlay_.panel_->railWindow().orderFront();
        }
    }
    std::unique_ptr<AmbientDockGuidePanel> makeGuidePanel(AmbientDockGuideModel& model,
                                                          const QRectF& screenFrame) override {
        auto view = overlay_.makeView(
            QString::fromLatin1(guideViewUrl),
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model))},
             {QStringLiteral("screenFrame"), screenFrame}});
        return std::make_unique<AmbientDockGuideWindow>(std::move(view), screenFrame,
                                                        overlay_.deps_.windows);
    }
    QPointF pointer() const override { return overlay_.panel_->pointer(); }
    void whenPointerKnown(std::function<void(QPointF)> then) override {
        auto* panel = overlay_.panel_.get();
        panel->whenPointerKnown([panel, then = std::move(then)] { then(panel->pointer()); });
    }

private:
    AmbientDockOverlay& overlay_;
};

AmbientDockOverlay::AmbientDockOverlay(AmbientDockModel& model, Dependencies dependencies,
                                       QObject* parent)
    : QObject(parent)
    , model_(model)
    , deps_(std::move(dependencies)) {
    if (!deps_.windows) {
        deps_.windows = platform::desktopBackends().overlayWindows;
    }
    // The app's own screens, numbered as the corner placement numbers them.
    if (!deps_.screens && !deps_.displays &&
        qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        deps_.displays = &platform::applicationScreens();
    }
    if (!deps_.screens && deps_.displays) {
        auto* displays = deps_.displays;
        deps_.screens = [displays] {
            std::vector<AmbientDockScreen> out;
            const auto main = displays->mainScreen();
            if (main) {
                out.push_back({main->displayNumber, rectOf(main->visibleFrame)});
            }
            for (const auto& s : displays->screens()) {
                if (!main || s != *main) {
                    out.push_back({s.displayNumber, rectOf(s.visibleFrame)});
                }
            }
            return out;
        };
    }
    if (!deps_.screens) {
        deps_.screens = qtScreens;
    }
    if (!deps_.homeZoom) {
        deps_.homeZoom = [] { return 1.0; };
    }
    source_ = std::make_unique<Source>(model_);

    AmbientDockCard::Hooks hooks;
    QPointer<AmbientDockModel> weak(&model_);
    hooks.openItem = [weak]() -> std::optional<AmbientDockCard::OpenItem> {
        const auto open = weak ? weak->openItem() : std::nullopt;
        if (!open) {
            return std::nullopt;
        }
        return AmbientDockCard::OpenItem{open->id(), open->chatID(), open->meeting() != nullptr};
    };
    hooks.state = [weak](const std::string& id) -> std::optional<PillState> {
        const auto open = weak ? weak->openItem() : std::nullopt;
        if (!open || open->id() != id) {
            return std::nullopt;
        }
        return weak->state(*open);
    };
    hooks.dismissOpenItem = [weak](contracts::OverlayDismissMethod method) {
        if (weak) {
            weak->dismissOpenItem(method);
        }
    };
    hooks.cardActed = [weak](const std::string& id, OverlayOutcome outcome) {
        return weak ? weak->cardActed(id, outcome) : std::function<void()>([] {});
    };
    hooks.hover = [weak](const std::string& id) {
        if (weak) {
            weak->hover(QString::fromStdString(id));
        }
    };
    hooks.endHover = [weak](const std::string& id) {
        if (weak) {
            weak->endHover(QString::fromStdString(id));
        }
    };
    hooks.isCardHovered = [weak] { return weak && weak->isCardHovered(); };
    hooks.setCardHovered = [weak](bool hovered) {
        if (weak) {
            weak->setCardHovered(hovered);
        }
    };
    hooks.homeZoom = deps_.homeZoom;
    hooks.closeOpenItem = [weak](OverlayOutcome outcome) {
        if (weak) {
            weak->closeOpenItem(outcome);
        }
    };
    card_ = std::make_unique<AmbientDockCard>(&model_, std::move(hooks), deps_.meetingCardUrl);

    auto makeWindow = [this](std::unique_ptr<QQuickItem> view,
                             bool isCard) -> std::unique_ptr<AmbientDockWindow> {
        if (deps_.makeWindow) {
            return deps_.makeWindow(std::move(view), isCard);
        }
        // The rail never takes the keys; the card takes them when one of its fields is pressed.
        // Without a compositor the rail's window is cut to its rounded surface; the card cuts
        // its own.
        return std::make_unique<AmbientDockPanelWindow>(
            std::move(view), QString::fromLatin1(isCard ? cardTitle : railTitle), isCard,
            deps_.windows, isCard ? QString() : QStringLiteral("dockSurface"), isCard ? 0.0 : 18.0);
    };
    AmbientDockPanel::Dependencies panel;
    panel.rail = makeWindow(
        makeView(QString::fromLatin1(railViewUrl),
                 {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model_))},
                  {QStringLiteral("recording"), QVariant::fromValue(deps_.recording)}}),
        false);
    panel.card = makeWindow(makeView(QString::fromLatin1(cardViewUrl),
                                     {{QStringLiteral("card"),
                                       QVariant::fromValue(static_cast<QObject*>(card_.get()))}}),
                            true);
    panel.screens = deps_.screens;
    panel.pointer = [] { return QPointF(QCursor::pos()); };
    auto* windows = deps_.windows;
    panel.askPointer = [windows](std::function<void(QPointF)> answer) {
        askPointer(windows, std::move(answer));
    };
    panel.buttonsDown = [windows] { return windows && windows->pointerButtonsDown(); };
    panel.homeZoom = deps_.homeZoom;
    panel.analytics = deps_.analytics;
    // The dock's keys, held while the pointer rests on the dock after a click into it.
    AmbientDockKeys::Dock keysDock;
    keysDock.isPointerInsideDock = [weak] {
        return weak && weak->isPointerInsideDock && weak->isPointerInsideDock();
    };
    keysDock.hasItems = [weak] { return weak && weak->hasItems(); };
    keysDock.hasOpenItem = [weak] { return weak && weak->openItem().has_value(); };
    keysDock.openAdjacent = [weak](int step) {
        if (weak) {
            weak->openAdjacent(step);
        }
    };
    keysDock.archiveOpenItem = [weak] {
        if (weak) {
            weak->archiveOpenItem();
        }
    };
    AmbientDockKeys::Dependencies keysDeps;
    keysDeps.analytics = deps_.analytics;
    keysDeps.grab = deps_.keyGrab;
    auto keys = std::make_unique<AmbientDockKeys>(std::move(keysDock), std::move(keysDeps));
    auto* held = keys.get();
    if (auto* card = dynamic_cast<AmbientDockPanelWindow*>(panel.card.get())) {
        held->setCardWindow(&card->panel());
    }
    panel.setKeys = [held](bool on) { held->setKeys(on); };
    panel.giveBackKeys = [held] { held->giveBackKeys(); };
    panel.removeKeys = [held] { held->remove(); };
    panel.keys = std::move(keys);
    panel_ = std::make_unique<AmbientDockPanel>(*source_, std::move(panel));

    // Every change the model announces, whatever it is, asks for the one render of the turn.
    const auto* meta = model_.metaObject();
    const auto relay = metaObject()->method(metaObject()->indexOfSlot("modelChanged()"));
    for (int i = HomeItemDetailHost::staticMetaObject.methodOffset(); i < meta->methodCount();
         ++i) {
        const auto m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0) {
            connect(&model_, m, this, relay);
        }
    }
    if (auto* rows = model_.itemList()) {
        connect(rows, &QAbstractItemModel::modelReset, this, &AmbientDockOverlay::modelChanged);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &AmbientDockOverlay::modelChanged);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &AmbientDockOverlay::modelChanged);
        connect(rows, &QAbstractItemModel::rowsMoved, this, &AmbientDockOverlay::modelChanged);
        connect(rows, &QAbstractItemModel::dataChanged, this, &AmbientDockOverlay::modelChanged);
    }
    // The hop reads where the rail is, as the rail marks itself for the walkthrough.
    QPointer<AmbientDockPanel> shown(panel_.get());
    model_.railScreenFrame = [shown]() -> std::optional<QRectF> {
        if (!shown || !shown->isRailShown()) {
            return std::nullopt;
        }
        return onboarding::anchors::FirstSuggestionAnchor::screenFrame(
            onboarding::anchors::FirstSuggestionTarget::dock());
    };
    followScreens();
    // The rail's corner, moved by dragging it; only where the placement is remembered.
    if (deps_.placementDefaults && deps_.displays) {
        cornersPanel_ = std::make_unique<CornersPanel>(*this);
        AmbientDockCorners::Dependencies corners;
        corners.panel = cornersPanel_.get();
        corners.screens = deps_.displays;
        corners.defaults = deps_.placementDefaults;
        corners.timers =
            deps_.timers ? deps_.timers : std::make_shared<runtime::SystemTimerSource>();
        corners_ = std::make_unique<AmbientDockCorners>(model_, std::move(corners));
    }
    if (deps_.windows) {
        desktopWatch_ = deps_.windows->watchDesktops([shown, this] {
            if (shown) {
                shown->moveToActiveDesktop();
                if (corners_) {
                    corners_->desktopChanged();
                }
            }
        });
    }
    // The first render comes at the next turn, as after any update.
    update();
}

AmbientDockOverlay::~AmbientDockOverlay() {
    corners_.reset();
    if (deps_.windows && desktopWatch_) {
        deps_.windows->unwatchDesktops(desktopWatch_);
    }
    model_.railScreenFrame = nullptr;
    panel_->remove();
}

void AmbientDockOverlay::update() {
    card_->refresh();
    panel_->scheduleRender();
}

void AmbientDockOverlay::modelChanged() {
    if (source_->changed) {
        card_->refresh();
        source_->changed();
    }
}

void AmbientDockOverlay::followScreens() {
    // A screen that comes, goes or changes its free area moves the dock to where it now rests.
    auto moved = [this] { panel_->moveToActiveDesktop(); };
    if (deps_.displays) {
        connect(deps_.displays, &platform::windows::DisplayScreens::screensChanged, this, moved);
        return;
    }
    auto follow = [this, moved](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, moved);
        connect(screen, &QScreen::geometryChanged, this, moved);
    };
    for (auto* s : QGuiApplication::screens()) {
        follow(s);
    }
    auto* app = qGuiApp;
    if (!app) {
        return;
    }
    connect(app, &QGuiApplication::screenAdded, this, [follow, moved](QScreen* s) {
        follow(s);
        moved();
    });
    connect(app, &QGuiApplication::screenRemoved, this, moved);
    connect(app, &QGuiApplication::primaryScreenChanged, this, moved);
}

std::unique_ptr<QQuickItem> AmbientDockOverlay::makeView(const QString& url,
                                                         const QVariantMap& properties) {
    if (!deps_.engine) {
        return nullptr;
    }
    QQmlComponent component(deps_.engine, QUrl(url));
    // A component that did not load is not asked to create anything (Qt would crash on it).
    if (!component.isReady()) {
        qWarning("The dock's view %s could not be loaded: %s", qPrintable(url),
                 qPrintable(component.errorString()));
        return nullptr;
    }
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        qWarning("The dock's view %s could not be made: %s", qPrintable(url),
                 qPrintable(component.errorString()));
        return nullptr;
    }
    made.release();
    return std::unique_ptr<QQuickItem>(item);
}

} // namespace torvane::overlays

#include "moc_AmbientDockOverlay.cpp" // NOLINT(bugprone-suspicious-include)
