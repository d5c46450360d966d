#pragma once
// The application object: the app's windows (main, settings, feedback, the updater's), its tray
// icon with its menu, the main window's menu commands, and the reactions that bring a window
// forward when the session asks for it. It keeps no state of its own: titles, enabled states and
// actions read or call the delegate's session and the models it owns, and each user action runs
// inside a traced interaction. QML reaches it as the singleton `App`.
//
// GUI thread only.

#include "Torvane/session/SessionOverlays.h"
#include "Torvane/shell/AppDelegate.h"
#include "Torvane/shell/AppMenus.h"
#include "Torvane/shell/AppShell.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <map>
#include <memory>
#include <qqmlintegration.h>

Q_MOC_INCLUDE("Torvane/runs/BrowserModel.h")

class QQmlEngine;
class QJSEngine;

namespace torvane::runs {
class BrowserModel;
}

namespace torvane::shell {

class TorvaneApp : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(torvane::shell::AppShell* shell READ shell CONSTANT)
    Q_PROPERTY(torvane::shell::Updater* updater READ updater CONSTANT)
    Q_PROPERTY(torvane::shell::AppFlags* flags READ flags CONSTANT)
    // The browser extension's connection, which the settings' Chrome section shows.
    Q_PROPERTY(torvane::runs::BrowserModel* browser READ browser CONSTANT)
    // The session, whose models and operations the settings pages use.
    Q_PROPERTY(torvane::session::AppSession* session READ session CONSTANT)
    // The app's announcements of features, which the Home opens while it is on screen.
    Q_PROPERTY(torvane::shell::WhatsNew* whatsNew READ whatsNew CONSTANT)
    // The settings hub is for a ready session whose setup is complete.
    Q_PROPERTY(
        bool settingsHubAvailable READ settingsHubAvailable NOTIFY settingsHubAvailableChanged)

public:
    // The windows the app opens by name.
    static constexpr const char* mainWindow = "main";
    static constexpr const char* settingsWindow = "settings";
    static constexpr const char* updatesWindow = "updates";
    static constexpr const char* feedbackWindow = "feedback";

    TorvaneApp(AppDelegate& delegate, QQmlEngine& engine, QObject* parent = nullptr);
    ~TorvaneApp() override;

    // The instance QML gets; set before any QML that uses `App` is created.
    static TorvaneApp* create(QQmlEngine* engine, QJSEngine* script);

    // How the process was started, for the main window's rule at launch.
    struct Launch {
        // By the XDG autostart entry at login, not by the user.
        bool atLogin = false;
        // The session shows tray icons (TrayMenu::trayAvailable()).
        bool trayAvailable = true;
    };
    // Whether a launch presents the main window: always for a first run and for the install
    // offer; after that only a start at login leaves it closed, and only when the tray icon can
    // bring it back. A user who starts the app wants to see it, and without a tray the window is
    // the only way in.
    static bool presentsMainWindowAtLaunch(bool hasCompletedOnboarding, bool offersInstall,
                                           Launch launch);

    // Presents the windows and tray icon of a launch and starts the launch sequence.
    void start(Launch launch, bool showTrayIcon = true);

    AppShell* shell() const { return shell_.get(); }
    Updater* updater() const { return &delegate_.updater(); }
    AppFlags* flags() const { return &delegate_.flags(); }
    runs::BrowserModel* browser() const;
    session::AppSession* session() const { return &delegate_.session(); }
    WhatsNew* whatsNew() const { return &delegate_.whatsNew(); }
    session::SessionOverlays* overlays() const { return overlays_.get(); }
    bool settingsHubAvailable() const;

    // Brings a window forward, creating it the first time.
    Q_INVOKABLE void show(const QString& id);
    // The main menu's commands, by control id; each runs as a traced user action.
    Q_INVOKABLE void command(const QString& controlID);
    // Asks the app to quit (deferred until the session has shut down).
    Q_INVOKABLE void quit();

    QQuickWindow* window(const QString& id) const;
    TrayMenu& trayMenu() { return tray_; }
    std::vector<MenuItem> trayItems() const;
    // A tray menu item was chosen.
    void choose(const MenuItem& item);
    // The recording item: pauses a recording recorder, else resumes it when both capture
    // permissions are granted, and otherwise brings the main window forward.
    void toggleRecording();
    // The meeting item: stops a meeting being recorded, else (asking for microphone access
    // first when it is missing) records one in person.
    void toggleMeeting();
    // Where "System Status" goes, from the app's settings.
    QUrl statusPage() const;

    // Opens a web address with the desktop's handler; tests replace it.
    std::function<void(const QUrl&)> openURL;
    // Ends the process's event loop; tests replace it.
    std::function<void()> exit;

signals:
    void settingsHubAvailableChanged();
    // A window was brought forward (its id).
    void shown(const QString& id);

private:
    void refreshTray();
    void react();
    void makeOverlays();
    void checkForUpdatesIn(const char* surface);
    // Gives a secondary window the main window as its parent and centres it over it.
    void placeOverMainWindow(QQuickWindow& window) const;
    void centreOverMainWindow(QQuickWindow& window) const;
    // Centres an opening secondary window again on each size it takes before it is seen.
    void keepCentredWhileOpening(QQuickWindow& window);

    AppDelegate& delegate_;
    QQmlEngine& engine_;
    std::unique_ptr<AppShell> shell_;
    TrayMenu tray_;
    std::map<QString, QPointer<QQuickWindow>> windows_;
    // The pointer's icon and card, while the session is ready and set up.
    std::unique_ptr<session::SessionOverlays> overlays_;
    bool wasSettingsHubAvailable_ = false;
};

} // namespace torvane::shell
