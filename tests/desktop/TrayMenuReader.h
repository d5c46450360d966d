#pragma once
// The app's tray menu on the test desktop, as a screen reader reaches it: the tray's embedded
// icon of the app, a right click on it, and the menu that shows, read and pressed through our
// AT-SPI backend.

#include "platform/accessibility/Accessibility.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class QDBusConnection;
class QDBusMessage;

namespace torvane::testing {

// A Qt popup menu is no child of its app on the accessibility bus (Qt lists no popup among an
// app's windows), so a screen reader learns of it from the event that it shows. This listens
// for that event on the accessibility bus; the menu it names is then read and pressed through
// our accessibility backend like any other element.
class PopupWatcher : public QObject {
    Q_OBJECT

public:
    PopupWatcher();
    ~PopupWatcher() override;

    // The newest menu shown after the first `skipped` shows, when one was.
    std::optional<platform::ax::Element> menu(std::size_t skipped = 0);
    // How many elements have shown so far.
    std::size_t shownCount() const { return shown_.size(); }
    // Whether the element is on screen now (the bus's "showing" state).
    bool showing(const platform::ax::Element& e);

private slots:
    void stateChanged(const QDBusMessage& message);

private:
    std::unique_ptr<QDBusConnection> bus_;
    std::vector<std::pair<QString, QString>> shown_;
    // Whether each shown element is a menu, once asked.
    std::vector<std::optional<bool>> menus_;
};

// One item of a menu: its role, title and enabled state.
struct MenuEntry {
    std::string role;
    std::string title;
    bool enabled = false;
};

// A right click on a window, made as a user makes it (the pointer moves there).
void rightClick(unsigned window);
// The tray menu, opened by a right click on the app's tray icon once the app's window titled
// "Torvane" shows (a click before the app answers is not seen).
platform::ax::Element openTrayMenu(PopupWatcher& popups, pid_t pid);
// Every child of the menu.
std::vector<std::pair<MenuEntry, platform::ax::Element>> itemsOf(const platform::ax::Element& menu);
// Opens the tray menu and presses its enabled item titled `title`; false when there is none.
bool pressTrayItem(PopupWatcher& popups, pid_t pid, const std::string& title);

} // namespace torvane::testing
