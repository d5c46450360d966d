#include "Torvane/shell/AppMenus.h"

#include "Torvane/kit/WidgetPalette.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace torvane::shell {

namespace {

MenuItem item(std::string controlID, std::string title, bool visible = true, bool enabled = true,
              std::optional<bool> enabledProperty = std::nullopt) {
    MenuItem m;
    m.controlID = std::move(controlID);
    m.title = std::move(title);
    m.visible = visible;
    m.enabled = enabled;
    m.enabledProperty = enabledProperty;
    return m;
}

MenuItem separator(bool visible = true) {
    MenuItem m;
    m.separator = true;
    m.visible = visible;
    return m;
}

} // namespace

std::vector<MenuItem> AppMenus::trayItems(const MenuState& s) {
    using Meeting = MenuState::Meeting;
    const bool ready = s.phase == session::AppPhase::ready;
    const bool set = ready && s.hasCompletedOnboarding;
    const bool recording = s.recording.value_or(false);
    const Meeting meeting = s.meeting.value_or(Meeting::idle);
    const bool inMeeting = meeting != Meeting::idle;
    std::vector<MenuItem> items;
    items.push_back(
        item(updateRequired, "Update Required\u2026", s.updateRequired, s.updatesEnabled));
    items.push_back(separator(s.updateRequired));
    items.push_back(item(openHome, "Open Torvane"));
    // Without a dock in the app the item has nothing to toggle.
    items.push_back(item(toggleDock, s.dockVisible.value_or(false) ? "Hide Dock" : "Show Dock",
                         true, ready && s.dockVisible.has_value()));
    items.push_back(item(toggleRecording, recording ? "Pause Torvane" : "Resume Torvane", true,
                         set && s.recording.has_value() && !s.recordingLoading, !recording));
    items.push_back(item(toggleMeeting, "Stop Meeting Recording", inMeeting, true, false));
    items.push_back(
        item(toggleMeetingPause,
             meeting == Meeting::paused ? "Resume Meeting Recording" : "Pause Meeting Recording",
             inMeeting, true, meeting == Meeting::paused));
    // Without a meeting recorder in the app, or one that cannot record, there is nothing to
    // start.
    items.push_back(item(toggleMeeting, "Record Meeting", !inMeeting,
                         set && s.meeting.has_value() && !s.meetingUnavailable, true));
    items.push_back(separator());
    items.push_back(item(settings, "Settings\u2026"));
    items.push_back(item(checkForUpdates, "Check for Updates\u2026", true, s.updatesEnabled));
    items.push_back(separator());
    MenuItem quitItem = item(quit, "Quit Torvane");
    quitItem.shortcut = QKeySequence(Qt::CTRL | Qt::Key_Q);
    items.push_back(quitItem);
    return items;
}

TrayMenu::TrayMenu(QObject* parent)
    : QObject(parent) {}

QMenu* TrayMenu::menu() {
    if (!menu_) {
        messages::useWidgetStyle();
        menu_ = std::make_unique<QMenu>();
        menu_->setAccessibleName(QStringLiteral("Torvane"));
        fillMenu();
    }
    return menu_.get();
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::update(const std::vector<MenuItem>& items) {
    if (items == items_) {
        return;
    }
    const bool sameShape = items.size() == items_.size();
    items_ = items;
    if (!sameShape) {
        if (menu_) {
            for (QAction* action : menu_->actions()) {
                menu_->removeAction(action);
            }
        }
        qDeleteAll(actions_);
        actions_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            auto* action = new QAction(this);
            action->setSeparator(items_[i].separator);
            if (!items_[i].separator) {
                connect(action, &QAction::triggered, this, [this, i] {
                    // A click closes the menu itself; an item pressed through accessibility
                    // is only triggered, and the menu would stay open over the app.
                    if (menu_) {
                        menu_->hide();
                    }
                    if (onChosen && i < items_.size()) {
                        onChosen(items_[i]);
                    }
                });
            }
            actions_.push_back(action);
        }
    }
    shown_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        QAction* action = actions_[i];
        if (item.visible) {
            shown_.append(action);
        }
        if (item.separator) {
            continue;
        }
        // Plain text: "&" in a title is not a mnemonic.
        QString title = QString::fromStdString(item.title);
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        action->setText(title);
        action->setEnabled(item.enabled);
        action->setShortcut(item.shortcut);
    }
    fillMenu();
}

void TrayMenu::fillMenu() {
    // The menu holds only the items shown: screen readers list every item a menu holds, hidden
    // ones too.
    if (!menu_ || menu_->actions() == shown_) {
        return;
    }
    for (QAction* action : menu_->actions()) {
        menu_->removeAction(action);
    }
    menu_->addActions(shown_);
}

bool TrayMenu::trayAvailable() {
    // Qt asks both: the platform theme's StatusNotifierItem tray, then the X11 tray selection.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayMenu::showIcon(const QIcon& icon, const QString& accessibleName) {
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        // Without a tray now, the icon waits for one that may come later, and the menu for the
        // icon's first click there: made before, it would set up Qt Widgets' style for a menu
        // nobody can open.
        if (trayAvailable()) {
            icon_->setContextMenu(menu());
        }
        // A left click opens the menu too, as a menu-bar item does.
        connect(icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Context && !icon_->contextMenu()) {
                        icon_->setContextMenu(menu());
                        menu()->popup(QCursor::pos());
                    } else if (reason == QSystemTrayIcon::Trigger) {
                        menu()->popup(QCursor::pos());
                    }
                });
    }
    icon_->setIcon(icon);
    icon_->setToolTip(accessibleName);
    icon_->show();
}

} // namespace torvane::shell

#include "moc_AppMenus.cpp"
