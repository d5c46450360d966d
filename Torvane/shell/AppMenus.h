#pragma once
// The app's menus: the tray icon's menu (in its order, with its shown and enabled rules and the
// control id each item reports) and the commands of the main window's menu bar. The items are
// worked out here from the session's state; TrayMenu keeps a real menu in step with them.
//
// GUI thread only.

#include "Torvane/session/AppPhase.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QAction;
class QSystemTrayIcon;

namespace torvane::shell {

struct MenuItem {
    // The item's control id ("" for the quit item and separators, which report nothing).
    std::string controlID;
    std::string title;
    bool separator = false;
    bool visible = true;
    bool enabled = true;
    // The interaction property "enabled", when the item reports one.
    std::optional<bool> enabledProperty;
    QKeySequence shortcut;

    bool operator==(const MenuItem&) const = default;
};

// What the tray menu is made from.
struct MenuState {
    bool updateRequired = false;
    bool updatesEnabled = false;
    session::AppPhase phase = session::AppPhase::starting;
    bool hasCompletedOnboarding = false;
    // The recorder: none before its first state arrives (and while capture is not part of the
    // app); recording or not; a change in flight.
    std::optional<bool> recording;
    bool recordingLoading = false;
    // The dock, when the app has one.
    std::optional<bool> dockVisible;
    // The meeting recorder, when the app has one: idle, recording or paused.
    enum class Meeting { idle, recording, paused };
    std::optional<Meeting> meeting;
    // The recorder can never record (its sound module is missing).
    bool meetingUnavailable = false;
};

namespace AppMenus {

inline constexpr const char* updateRequired = "TorvaneApp.update_required";
inline constexpr const char* openHome = "TorvaneApp.open_home";
inline constexpr const char* toggleDock = "TorvaneApp.toggle_dock";
inline constexpr const char* toggleRecording = "TorvaneApp.toggle_recording";
inline constexpr const char* toggleMeeting = "TorvaneApp.toggle_meeting";
inline constexpr const char* toggleMeetingPause = "TorvaneApp.toggle_meeting_pause";
inline constexpr const char* settings = "TorvaneApp.settings";
inline constexpr const char* checkForUpdates = "TorvaneApp.check_for_updates";
inline constexpr const char* quit = "quit";

// The tray menu's items, every one of them in order (hidden ones included).
std::vector<MenuItem> trayItems(const MenuState& state);

} // namespace AppMenus

// A real menu on the tray icon, rebuilt in place whenever the items change; it holds the items
// shown, in order. Choosing an item closes the menu and calls `onChosen` with the item.
class TrayMenu : public QObject {
    Q_OBJECT

public:
    explicit TrayMenu(QObject* parent = nullptr);
    ~TrayMenu() override;

    std::function<void(const MenuItem&)> onChosen;
    void update(const std::vector<MenuItem>& items);
    // The menu, made with the first call (the icon's showing makes it).
    QMenu* menu();
    // Shows the icon (with its menu) in the desktop's system tray.
    void showIcon(const QIcon& icon, const QString& accessibleName);
    // Whether the session shows tray icons at all: a StatusNotifierWatcher with a host on the
    // session bus, or an owner of the screen's _NET_SYSTEM_TRAY_S<n> selection (an XEmbed tray).
    // GNOME has neither unless an extension adds one.
    static bool trayAvailable();
    QSystemTrayIcon* icon() const { return icon_.get(); }

private:
    // Puts the shown actions into the menu, when there is one.
    void fillMenu();

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::vector<MenuItem> items_;
    // One action per item, hidden ones too.
    std::vector<QAction*> actions_;
    // The actions of the items shown, in order.
    QList<QAction*> shown_;
};

} // namespace torvane::shell
