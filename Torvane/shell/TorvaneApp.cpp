#include "Torvane/shell/TorvaneApp.h"

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/core/FreedMemory.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/folders/HomeFolderImages.h"
#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/insitu/handoff/InSituHandOffPanel.h"
#include "Torvane/insitu/overlay/InSituNoteModel.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/onboarding/showme/TourNotePanel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/overlays/pointer/CursorTrackingPanel.h"
#include "Torvane/overlays/pointer/PointerDevice.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/runs/ArtifactModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/shell/AppIcon.h"
#include "Torvane/shell/ControlAccessible.h"
#include "Torvane/shell/InstallLocation.h"
#include "Torvane/shell/WindowPlacement.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QScreen>
#include <vector>

// The shell's screens are drawn with the kit's theme, icons and controls.
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
// The ready phase shows the Home window, which holds the thread views, with the recording's
// permission guard over it.
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
// The Home's folder sidebar, prompts and drag source, which it places by their URLs.
Q_IMPORT_QML_PLUGIN(Torvane_Home_FoldersPlugin)
// Every screen's "Share feedback", the feedback window and the share popovers.
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
// The meeting page the Home places by its URL, and the dock's meeting card.
Q_IMPORT_QML_PLUGIN(Torvane_MeetingsPlugin)
// The Home's dock page, which the Home window places by its URL.
Q_IMPORT_QML_PLUGIN(Torvane_Home_PeekPlugin)
// The walkthrough's marks, which the overlays, the dock, the peek and the Home place.
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_InSituPlugin)
// The setup steps' scenes and the sign-in tour's pointer pieces.
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)

namespace torvane::shell {

Q_DECLARE_LOGGING_CATEGORY(shellLog)

namespace {

TorvaneApp* instance = nullptr;

QString windowFile(const QString& id) {
    if (id == QLatin1String(TorvaneApp::mainWindow)) {
        return QStringLiteral("MainWindow.qml");
    }
    if (id == QLatin1String(TorvaneApp::settingsWindow)) {
        return QStringLiteral("SettingsWindow.qml");
    }
    if (id == QLatin1String(TorvaneApp::updatesWindow)) {
        return QStringLiteral("UpdatesWindow.qml");
    }
    if (id == QLatin1String(TorvaneApp::feedbackWindow)) {
        return QStringLiteral("SendFeedbackWindow.qml");
    }
    return {};
}

// Deletes one of the app's windows. Qt Quick Controls 6.4 deletes a menu bar's items only once
// the bar itself is half gone, and an item that then tells a listening accessibility client
// (a screen reader) that it hides reaches freed memory: the app crashed at quit whenever one
// listened. The bar's menus therefore leave it first, each taking its bar item along while the
// bar and the window are whole.
void deleteWindow(QQuickWindow* window) {
    if (auto* bar = window->property("menuBar").value<QObject*>()) {
        while (bar->property("count").toInt() > 0) {
            QQuickItem* item = nullptr;
            QObject* menu = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, 0));
            // Taking the menu removes its item from the bar, to be deleted later; the menu stays
            // the bar's child.
            if (!QMetaObject::invokeMethod(
                    bar, "takeMenu", QGenericReturnArgument("QQuickMenu*", &menu), Q_ARG(int, 0)) ||
                !menu) {
                break;
            }
            // No event loop runs any more at quit: the item goes now.
            delete item;
        }
    }
    delete window;
}

} // namespace

TorvaneApp::TorvaneApp(AppDelegate& delegate, QQmlEngine& engine, QObject* parent)
    : QObject(parent)
    , delegate_(delegate)
    , engine_(engine)
    , shell_(std::make_unique<AppShell>(delegate.session(), delegate.analytics(),
                                        &delegate.updater(), InstallLocation::needsMove())) {
    instance = this;
    // What the app's threads free goes back to the system as the C library started out giving
    // it back, rather than above the largest block the app has freed so far.
    holdHeapThresholds();
    // Before any window exists, so that every control gets an interface that acts and tells its
    // state, every text field one that edits, and every secret field a silent one.
    installControlAccessibility();
    // The folder menus' colour and folder images.
    home::HomeFolderImages::install(engine_);
    openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    exit = [] { QCoreApplication::quit(); };
    shell_->moveToApplications = [this] {
        return InstallLocation::moveToApplications([this] { quit(); });
    };
    // Every path that opens the Home goes through the Home peek, which grows an open peek into
    // the Home window or asks for the window; the peek's card is made in the app's engine.
    delegate_.showHome = [this] { delegate_.session().openHome(); };
    shell_->releaseAfterHomeShown = [this] {
        engine_.collectGarbage();
        engine_.trimComponentCache();
        returnFreedMemory();
    };
    delegate_.session().peek()->setEngine(&engine_);
    auto& coordinator = delegate_.session().windows();
    coordinator.makeArtifactWindow = [this](runs::ArtifactModel& model) -> QWindow* {
        // The window owns the model once made; until then QML must not collect it.
        QJSEngine::setObjectOwnership(&model, QJSEngine::CppOwnership);
        QQmlComponent component(
            &engine_, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Runs/ArtifactWindow.qml")));
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(&model)},
             {QStringLiteral("emptyStateSource"),
              QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Home/HomeEmptyState.qml"))}});
        auto* window = qobject_cast<QWindow*>(made);
        if (!window) {
            qCWarning(shellLog).noquote()
                << "[shell] the artifact window could not be made:" << component.errorString();
            delete made;
        }
        return window;
    };
    // The coordinator has selected the chat in the Home: the Home comes forward.
    coordinator.onOpenChat = [this](const std::string&) { delegate_.showHome(); };
    connect(&delegate_.updater(), &Updater::presentRequested, this,
            [this] { show(QLatin1String(updatesWindow)); });
    // Feedback reports go to the session's analytics; every opening brings the window up, also
    // of the request it shows already.
    auto& feedback = sharing::FeedbackRequests::shared();
    feedback.setAnalytics(&delegate_.analytics());
    connect(&feedback, &sharing::FeedbackRequests::openedChanged, this,
            [this] { show(QLatin1String(feedbackWindow)); });
    tray_.onChosen = [this](const MenuItem& item) { choose(item); };
    wasSettingsHubAvailable_ = settingsHubAvailable();
    makeOverlays();
    react();
    refreshTray();
}

void TorvaneApp::makeOverlays() {
    // The hand-off button's window and view, made in the app's engine when first shown; the
    // button follows the Home's zoom for its tooltip's lift.
    if (auto* handOff = delegate_.session().handOff()) {
        handOff->setSurfaceMaker(
            [this](insitu::InSituHandOffState& state, overlays::CardCollapse& collapse)
                -> std::unique_ptr<insitu::InSituHandOffSurface> {
                auto panel = std::make_unique<insitu::InSituHandOffPanel>(
                    platform::desktopBackends().overlayWindows);
                panel->follow(state);
                QQmlComponent component(
                    &engine_,
                    QUrl(QStringLiteral("qrc:/qt/qml/Torvane/InSitu/InSituHandOffButton.qml")));
                if (!component.isReady()) {
                    qWarning("The hand-off button could not be loaded: %s",
                             qPrintable(component.errorString()));
                    return panel;
                }
                std::unique_ptr<QObject> made(component.createWithInitialProperties(
                    {{"handOff", QVariant::fromValue(&state)},
                     {"collapse", QVariant::fromValue(&collapse)},
                     {"zoom", home::HomeZoom::shared().scale()}}));
                if (auto* item = qobject_cast<QQuickItem*>(made.get())) {
                    static_cast<void>(made.release());
                    panel->setView(item);
                }
                return panel;
            });
    }
    // The show-me step's pretend document, its view made in the app's engine.
    if (auto* showMe = delegate_.session().showMe()) {
        showMe->setMakePanel([this](onboarding::showme::TourNote& note)
                                 -> std::unique_ptr<onboarding::showme::ShowMePanel> {
            QQmlComponent component(
                &engine_,
                QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Onboarding/showme/TourNoteView.qml")));
            if (!component.isReady()) {
                qWarning("The pretend document could not be loaded: %s",
                         qPrintable(component.errorString()));
                return nullptr;
            }
            std::unique_ptr<QObject> made(component.createWithInitialProperties(
                {{QStringLiteral("note"), QVariant::fromValue(&note)}}));
            if (!qobject_cast<QQuickItem*>(made.get())) {
                return nullptr;
            }
            overlays::InteractionOverlayPanel::Dependencies deps;
            deps.windows = platform::desktopBackends().overlayWindows;
            return std::make_unique<onboarding::showme::TourNotePanel>(
                std::unique_ptr<QQuickItem>(static_cast<QQuickItem*>(made.release())),
                std::move(deps));
        });
    }
    // The in-situ overlay's canvases and note cards, made in the app's engine.
    if (auto* inSitu = delegate_.session().inSitu()) {
        QPointer<insitu::InSituOverlay> overlay(inSitu);
        const auto make = [this](const QString& url, const QVariantMap& properties) -> QQuickItem* {
            QQmlComponent component(&engine_, QUrl(url));
            if (!component.isReady()) {
                qWarning("The in-situ view %s could not be loaded: %s", qPrintable(url),
                         qPrintable(component.errorString()));
                return nullptr;
            }
            std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
            auto* item = qobject_cast<QQuickItem*>(made.get());
            if (item) {
                // The panel holds the view from here on.
                static_cast<void>(made.release());
            }
            return item;
        };
        inSitu->setViews(
            [make, overlay](insitu::InSituPanel& panel, QPointF origin) -> QQuickItem* {
                if (!overlay) {
                    return nullptr;
                }
                return make(QStringLiteral("qrc:/qt/qml/Torvane/InSitu/InSituCanvas.qml"),
                            {{"state", QVariant::fromValue(&overlay->state())},
                             {"justInTime", QVariant::fromValue(&overlay->justInTime())},
                             {"origin", origin},
                             {"panel", QVariant::fromValue<QObject*>(&panel)}});
            },
            [make, overlay](insitu::InSituPanel& panel, const std::string& id) -> QQuickItem* {
                if (!overlay) {
                    return nullptr;
                }
                // The model lives as long as its panel's view.
                auto* model = new insitu::InSituNoteModel(*overlay, id, &panel);
                // Each note panel is named by its note.
                QPointer<insitu::InSituPanel> window(&panel);
                const auto name = [window, model] {
                    if (window) {
                        window->setTitle(model->accessibleName());
                    }
                };
                name();
                QObject::connect(model, &insitu::InSituNoteModel::itemChanged, &panel, name);
                auto* view = make(QStringLiteral("qrc:/qt/qml/Torvane/InSitu/InSituNoteHost.qml"),
                                  {{"model", QVariant::fromValue(model)}});
                // Gone after its view, whose bindings would otherwise read it gone as the
                // panel's children are deleted in turn.
                if (view) {
                    model->setParent(view);
                } else {
                    // No view, no model: a panel kept for the next note must not carry this
                    // one's model, which would go on naming it.
                    delete model;
                }
                return view;
            });
    }
    // The pointer's icon and card show in the pointer-following panel, their views made in the
    // app's engine; the card scales with the Home's zoom, half as far from 1.
    overlays_ = std::make_unique<session::SessionOverlays>(
        delegate_.session(), overlays::PointerDevice::shared(),
        [this] {
            auto panel = std::make_unique<overlays::CursorTrackingPanel>(engine_);
            auto* shown = panel.get();
            overlays::CursorAugmentationOverlay::Dependencies deps;
            deps.analytics = &delegate_.analytics();
            deps.home = delegate_.session().home();
            deps.scale = [] { return home::HomeZoom::shared().cardScale(); };
            deps.iconSize = [](const overlays::CursorIconParameters& icon, double fontSize,
                               const std::optional<overlays::RightClickGesture>& reminder) {
                return overlays::cursoricon::size(icon, fontSize, reminder);
            };
            auto card =
                std::make_unique<overlays::CursorAugmentationOverlay>(std::move(panel), deps);
            shown->attach(*card);
            return card;
        },
        nullptr,
        // The dock's rail and card, their views made in the app's engine; the card follows the
        // Home's zoom.
        [this](overlays::AmbientDockModel& model) {
            overlays::AmbientDockOverlay::Dependencies deps;
            deps.engine = &engine_;
            deps.analytics = &delegate_.analytics();
            deps.homeZoom = [] { return home::HomeZoom::shared().scale(); };
            deps.placementDefaults = &delegate_.defaults();
            deps.meetingCardUrl =
                QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Meetings/MeetingDockOverlay.qml"));
            deps.recording = delegate_.session().recording();
            auto overlay = std::make_unique<overlays::AmbientDockOverlay>(model, std::move(deps));
            auto* shown = overlay.get();
            connect(&home::HomeZoom::shared(), &home::HomeZoom::scaleChanged, shown,
                    [shown] { shown->update(); });
            return overlay;
        },
        // The walkthrough's spotlight, its views made in the app's engine, its presses guarded
        // with the accessibility trust.
        [this](onboarding::walkthrough::FirstSuggestionOnboardingModel& tour)
            -> std::unique_ptr<QObject> {
            onboarding::walkthrough::FirstSuggestionSpotlightPanel::Dependencies deps;
            deps.makeView = [this](const QString& name,
                                   const QVariantMap& properties) -> std::unique_ptr<QQuickItem> {
                const QUrl url(QStringLiteral("qrc:/qt/qml/Torvane/Onboarding/walkthrough/") +
                               name + QStringLiteral(".qml"));
                QQmlComponent component(&engine_, url);
                if (!component.isReady()) {
                    qWarning("The walkthrough view %s could not be loaded: %s", qPrintable(name),
                             qPrintable(component.errorString()));
                    return nullptr;
                }
                std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
                if (!qobject_cast<QQuickItem*>(made.get())) {
                    return nullptr;
                }
                return std::unique_ptr<QQuickItem>(static_cast<QQuickItem*>(made.release()));
            };
            const auto& backends = platform::desktopBackends();
            deps.screens = &platform::applicationScreens();
            deps.windows = backends.overlayWindows;
            deps.guard = backends.pressGuard;
            auto* checks = backends.permissions;
            deps.trusted = [checks] { return checks && checks->accessibilityGranted(); };
            return std::make_unique<onboarding::walkthrough::FirstSuggestionSpotlightPanel>(
                tour, std::move(deps));
        });
    connect(&home::HomeZoom::shared(), &home::HomeZoom::scaleChanged, this, [this] {
        if (auto* host = overlays_->host()) {
            host->refresh();
        }
    });
}

TorvaneApp::~TorvaneApp() {
    // The pointer's panels go before the windows and the engine their views were made in.
    overlays_.reset();
    delegate_.session().peek()->setEngine(nullptr);
    // The feedback store lives as long as the process; it must not keep reporting to the
    // analytics of a session that ends with this app.
    auto& feedback = sharing::FeedbackRequests::shared();
    if (&feedback.analytics() == &delegate_.analytics()) {
        feedback.setAnalytics(nullptr);
    }
    for (auto& [id, window] : windows_) {
        if (window) {
            deleteWindow(window);
        }
    }
    if (instance == this) {
        instance = nullptr;
    }
}

TorvaneApp* TorvaneApp::create(QQmlEngine*, QJSEngine*) {
    Q_ASSERT_X(instance, Q_FUNC_INFO, "the application object is made before QML asks for it");
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool TorvaneApp::presentsMainWindowAtLaunch(bool hasCompletedOnboarding, bool offersInstall,
                                            Launch launch) {
    if (!hasCompletedOnboarding || offersInstall) {
        return true;
    }
    return !launch.atLogin || !launch.trayAvailable;
}

void TorvaneApp::start(Launch launch, bool showTrayIcon) {
    auto& session = delegate_.session();
    if (presentsMainWindowAtLaunch(session.hasCompletedOnboarding(), shell_->offersInstall(),
                                   launch)) {
        show(QLatin1String(mainWindow));
    }
    if (showTrayIcon) {
        tray_.showIcon(AppIcon::icon(), QStringLiteral("Torvane"));
    }
    delegate_.launch();
}

runs::BrowserModel* TorvaneApp::browser() const {
    return delegate_.session().browser();
}

bool TorvaneApp::settingsHubAvailable() const {
    auto& session = delegate_.session();
    return session.phase() == session::AppPhase::ready && session.hasCompletedOnboarding();
}

void TorvaneApp::react() {
    auto& session = delegate_.session();
    using S = session::AppSession;
    // None of these fires for the value present at launch; each fires on every later change.
    connect(&session, &S::homeRequestsChanged, this, [this] { show(QLatin1String(mainWindow)); });
    connect(&session, &S::updateRequiredChanged, this, [this, &session] {
        if (!session.updateRequired()) {
            return;
        }
        show(QLatin1String(mainWindow));
        delegate_.updater().checkInBackground();
    });
    connect(&session, &S::phaseChanged, this, [this, &session] {
        const auto phase = session.phase();
        if (phase != session::AppPhase::starting && phase != session::AppPhase::ready) {
            show(QLatin1String(mainWindow));
        }
    });
    // A shared chat waiting for the user's go-ahead, or one that could not be opened, is shown
    // in the main window.
    connect(&session, &S::sharedChatOfferChanged, this, [this, &session] {
        if (session.sharedChatOffer()) {
            show(QLatin1String(mainWindow));
        }
    });
    connect(&session, &S::sharedChatFailureChanged, this, [this, &session] {
        if (session.sharedChatFailure()) {
            show(QLatin1String(mainWindow));
        }
    });
    // The recording item follows the recorder's state and its changes in flight.
    for (auto signal :
         {&capture::RecordingModel::snapshotChanged, &capture::RecordingModel::isLoadingChanged}) {
        connect(session.recording(), signal, this, [this] { refreshTray(); });
    }
    // The dock item says whether the dock shows.
    if (auto* dock = session.dock()) {
        connect(dock, &overlays::AmbientDockModel::isVisibleChanged, this,
                [this] { refreshTray(); });
    }
    // The meeting items follow the meeting recorder's state.
    connect(session.meeting(), &meetings::MeetingRecorder::stateChanged, this,
            [this] { refreshTray(); });
    for (auto signal : std::initializer_list<void (S::*)()>{
             &S::phaseChanged, &S::updateRequiredChanged, &S::hasCompletedOnboardingChanged}) {
        connect(&session, signal, this, [this] {
            refreshTray();
            const bool available = settingsHubAvailable();
            if (available != wasSettingsHubAvailable_) {
                wasSettingsHubAvailable_ = available;
                emit settingsHubAvailableChanged();
            }
        });
    }
}

std::vector<MenuItem> TorvaneApp::trayItems() const {
    auto& session = delegate_.session();
    MenuState state;
    state.updateRequired = session.updateRequired().has_value();
    state.updatesEnabled = delegate_.updater().enabled();
    state.phase = session.phase();
    state.hasCompletedOnboarding = session.hasCompletedOnboarding();
    if (const auto& snapshot = session.recording()->snapshot()) {
        state.recording = snapshot->state == runtime::RecorderState::recording;
    }
    state.recordingLoading = session.recording()->isLoading();
    if (const auto* dock = session.dock()) {
        state.dockVisible = dock->isVisible();
    }
    if (const auto* meeting = session.meeting()) {
        using S = meetings::MeetingRecorder::State;
        state.meeting = meeting->state() == S::recording ? MenuState::Meeting::recording
                        : meeting->state() == S::paused  ? MenuState::Meeting::paused
                                                         : MenuState::Meeting::idle;
        // Asked only once set up: the question loads the sound module.
        state.meetingUnavailable =
            state.phase == session::AppPhase::ready && !meeting->recordingAvailable();
    }
    return AppMenus::trayItems(state);
}

void TorvaneApp::refreshTray() {
    tray_.update(trayItems());
}

QQuickWindow* TorvaneApp::window(const QString& id) const {
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

void TorvaneApp::show(const QString& id) {
    QQuickWindow* window = this->window(id);
    if (!window) {
        const QString file = windowFile(id);
        if (file.isEmpty()) {
            return;
        }
        QQmlComponent component(&engine_,
                                QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Shell/") + file));
        QObject* made = component.create();
        window = qobject_cast<QQuickWindow*>(made);
        if (!window) {
            qWarning().noquote() << "[shell] window" << id
                                 << "could not be made:" << component.errorString();
            delete made;
            return;
        }
        windows_[id] = window;
        if (id == QLatin1String(mainWindow)) {
            // Start-up is measured to this line (the benchmark reads it).
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(window, &QQuickWindow::frameSwapped, this, [once] {
                disconnect(*once);
                qCInfo(shellLog) << "[shell] first frame of the main window";
            });
        }
    }
    const bool opening = id != QLatin1String(mainWindow) && !window->isVisible();
    if (opening) {
        placeOverMainWindow(*window);
    }
    window->show();
    if (opening) {
        keepCentredWhileOpening(*window);
    }
    window->raise();
    window->requestActivate();
    emit shown(id);
}

void TorvaneApp::keepCentredWhileOpening(QQuickWindow& window) {
    // A window's content may take its size only once the window shows (the feedback form is made
    // for the open window and laid out for its first frame), when the window server already has
    // the window at the corner worked out for its empty size; left there it would grow down from
    // that corner instead of opening centred. Each new size the window server gives it places it
    // again, until a frame has been shown at the size it was placed for: from then on a size is
    // the user's and the window stays where it is. Closing it ends the watch.
    struct Watch {
        QSize placedFor;
        QSize shown;
        std::vector<QMetaObject::Connection> links;
        void end() {
            for (const auto& link : links) {
                disconnect(link);
            }
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->placedFor = window.size();
    QPointer<QQuickWindow> w(&window);
    const auto resized = [this, w, watch] {
        if (!w || w->size() == watch->placedFor) {
            return;
        }
        watch->placedFor = w->size();
        centreOverMainWindow(*w);
        if (watch->shown == watch->placedFor) {
            watch->end();
        }
    };
    watch->links = {
        connect(&window, &QWindow::widthChanged, this, resized),
        connect(&window, &QWindow::heightChanged, this, resized),
        // Emitted on the render thread: read on this one.
        connect(&window, &QQuickWindow::frameSwapped, this,
                [w, watch] {
                    if (!w) {
                        return;
                    }
                    watch->shown = w->size();
                    if (watch->shown == watch->placedFor) {
                        watch->end();
                    }
                }),
        connect(&window, &QWindow::visibleChanged, this,
                [watch](bool visible) {
                    if (!visible) {
                        watch->end();
                    }
                }),
    };
}

void TorvaneApp::placeOverMainWindow(QQuickWindow& window) const {
    // A secondary window belongs to the main window while that shows (WM_TRANSIENT_FOR): the
    // window manager keeps it above its parent and a task list groups it there. It opens
    // centred over the parent, as a desktop's dialogs do; with the main window closed it has no
    // parent and opens where the window manager puts it.
    // A dialog's type: Qt marks only a dialog's window with its parent.
    const Qt::WindowFlags dialog = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (window.flags() != dialog) {
        window.setFlags(dialog);
    }
    QQuickWindow* main = this->window(QLatin1String(mainWindow));
    if (!main || !main->isVisible()) {
        window.setTransientParent(nullptr);
        return;
    }
    window.setTransientParent(main);
    centreOverMainWindow(window);
}

void TorvaneApp::centreOverMainWindow(QQuickWindow& window) const {
    QQuickWindow* main = this->window(QLatin1String(mainWindow));
    if (!main || !main->isVisible() || window.transientParent() != main) {
        return;
    }
    QScreen* screen = main->screen();
    if (!screen) {
        return;
    }
    // The window manager draws the same frame around both windows.
    const QMargins edges = main->frameMargins();
    const QSize frame = window.size().grownBy(edges);
    const QPoint corner =
        WindowPlacement::centredOver(frame, main->frameGeometry(), screen->availableGeometry());
    window.setFramePosition(corner);
}

void TorvaneApp::checkForUpdatesIn(const char* surface) {
    delegate_.analytics().action(AppMenus::checkForUpdates, surface, {},
                                 [this] { delegate_.updater().checkForUpdates(); });
}

void TorvaneApp::command(const QString& controlID) {
    auto& analytics = delegate_.analytics();
    const std::string id = controlID.toStdString();
    if (id == AppMenus::settings) {
        analytics.action(id, "app", {}, [this] { show(QLatin1String(settingsWindow)); });
    } else if (id == AppMenus::checkForUpdates) {
        if (delegate_.updater().enabled()) {
            checkForUpdatesIn("app");
        }
    } else if (id == "TorvaneApp.send_feedback") {
        analytics.action(id, "app", {}, [] {
            sharing::FeedbackRequests::shared().open(sharing::FeedbackRequest(
                sharing::FeedbackRequest::Trigger::menu, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, "Shell/TorvaneApp.cpp", __LINE__));
        });
    } else if (id == "TorvaneApp.system_status") {
        analytics.action(id, "app", {}, [this] {
            if (const QUrl page = statusPage(); page.isValid() && !page.isEmpty()) {
                openURL(page);
            }
        });
    }
}

void TorvaneApp::choose(const MenuItem& item) {
    if (!item.enabled || item.separator) {
        return;
    }
    auto& analytics = delegate_.analytics();
    if (item.controlID == AppMenus::quit) {
        quit();
        return;
    }
    identity::Properties properties;
    if (item.enabledProperty) {
        properties["enabled"] = *item.enabledProperty;
    }
    analytics.action(item.controlID, "menu_bar", properties, [this, &item] {
        const std::string& id = item.controlID;
        if (id == AppMenus::updateRequired) {
            show(QLatin1String(mainWindow));
            delegate_.updater().checkForUpdates();
        } else if (id == AppMenus::openHome) {
            delegate_.showHome();
        } else if (id == AppMenus::settings) {
            show(QLatin1String(settingsWindow));
        } else if (id == AppMenus::checkForUpdates) {
            delegate_.updater().checkForUpdates();
        } else if (id == AppMenus::toggleRecording) {
            toggleRecording();
        } else if (id == AppMenus::toggleMeeting) {
            toggleMeeting();
        } else if (id == AppMenus::toggleMeetingPause) {
            delegate_.session().meeting()->togglePause();
        } else if (id == AppMenus::toggleDock) {
            if (auto* dock = delegate_.session().dock()) {
                dock->toggle(contracts::DockToggleTrigger::menuBar);
            }
        }
    });
}

void TorvaneApp::toggleRecording() {
    auto& session = delegate_.session();
    QPointer<capture::RecordingModel> recording(session.recording());
    const auto& snapshot = recording->snapshot();
    if (snapshot && snapshot->state == runtime::RecorderState::recording) {
        delegate_.analytics().task([recording]() -> identity::AppTask<void> {
            if (recording) {
                auto paused = recording->pause();
                co_await paused;
            }
        });
        return;
    }
    // Recording starts only with both capture permissions; else the main window shows why.
    QPointer<permissions::PermissionsModel> permissions(session.permissions());
    const bool resumed = recording->resume([permissions] {
        if (!permissions) {
            return capture::NativeCapturePermissionSnapshot{};
        }
        permissions->refresh();
        return permissions->snapshot();
    });
    if (!resumed) {
        show(QLatin1String(mainWindow));
    }
}

void TorvaneApp::toggleMeeting() {
    QPointer<meetings::MeetingRecorder> meeting(delegate_.session().meeting());
    if (meeting->state() != meetings::MeetingRecorder::State::idle) {
        meeting->stop("user");
        return;
    }
    // The tray alone records in person: without a call, or when the call app leaves the
    // microphone alone.
    delegate_.analytics().task([meeting]() -> identity::AppTask<void> {
        if (!meeting) {
            co_return;
        }
        if (meeting->accessMessage()) {
            auto asked = meeting->requestAccess();
            co_await asked;
            if (!meeting) {
                co_return;
            }
        }
        auto started = meeting->start(true);
        co_await started;
    });
}

void TorvaneApp::quit() {
    delegate_.requestTermination([this] { exit(); });
}

QUrl TorvaneApp::statusPage() const {
    const auto bundle = platform::AppBundle::main();
    return QUrl(bundle.infoValueString(QStringLiteral("TorvaneStatusPageURL")).value_or(QString()));
}

} // namespace torvane::shell

#include "moc_TorvaneApp.cpp"
