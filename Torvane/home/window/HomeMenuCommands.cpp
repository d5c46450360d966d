#include "Torvane/home/window/HomeMenuCommands.h"

#include "Torvane/home/data/HomeNavigation.h"

#include <QMetaProperty>
#include <QVariantMap>

namespace torvane::home {

const std::vector<HomeMenuItem>& HomeMenuCommands::items() {
    static const std::vector<HomeMenuItem> all = {
        {"File", "New Chat", "Ctrl+N", "new_chat"},
        {"Edit", "", "", ""},
        {"Edit", "Search", "Ctrl+F", "search"},
        {"View", "Zoom In", "Ctrl++", "zoom_in"},
        {"View", "Zoom Out", "Ctrl+-", "zoom_out"},
        {"View", "Actual Size", "Ctrl+0", "actual_size"},
        {"View", "", "", ""},
        {"Chat", "Previous Chat", "", "previous_chat", "Up"},
        {"Chat", "Next Chat", "", "next_chat", "Down"},
        {"Chat", "", "", ""},
        {"Chat", "Reply", "", "reply", "Return"},
        {"Chat", "Archive", "", "archive", "E"},
        {"Chat", "Delete Chat\u2026", "", "delete_chat", "Ctrl+Backspace"},
        {"Chat", "", "", ""},
        {"Chat", "Close Chat", "", "close_chat", "Esc"},
    };
    return all;
}

bool HomeMenuCommands::enabled(const std::string& action, const HomeMenuState& s) {
    if (action == "new_chat") {
        return true;
    }
    if (!s.hasHome) {
        return false;
    }
    if (action == "zoom_in") {
        return s.canZoomIn;
    }
    if (action == "zoom_out") {
        return s.canZoomOut;
    }
    if (action == "actual_size") {
        return !s.actualSize;
    }
    if (action == "reply" || action == "archive" || action == "delete_chat" ||
        action == "close_chat") {
        // The thread pane's flag alone: the operations check the rest for themselves.
        return s.showsThread;
    }
    return action == "search" || action == "previous_chat" || action == "next_chat";
}

HomeMenuCommands::HomeMenuCommands(QObject* parent)
    : QObject(parent) {}

void HomeMenuCommands::setModel(HomeModel* model) {
    if (model_ != model) {
        model_ = model;
        emit modelChanged();
    }
}

void HomeMenuCommands::setHome(HomeModel* home) {
    if (home_ == home) {
        return;
    }
    disconnect(homeConnection_);
    home_ = home;
    if (home_) {
        homeConnection_ =
            connect(home_, &HomeModel::showsThreadChanged, this, &HomeMenuCommands::bump);
    }
    emit homeChanged();
    bump();
}

void HomeMenuCommands::setZoom(QObject* zoom) {
    if (zoom_ == zoom) {
        return;
    }
    for (const auto& c : zoomConnections_) {
        disconnect(c);
    }
    zoomConnections_.clear();
    zoom_ = zoom;
    if (zoom_) {
        // Follows whatever the zoom announces for the properties the items read.
        const auto* meta = zoom_->metaObject();
        const int bumpIndex = metaObject()->indexOfMethod("bump()");
        for (const char* name : {"scale", "canZoomIn", "canZoomOut"}) {
            const int index = meta->indexOfProperty(name);
            if (index >= 0 && meta->property(index).hasNotifySignal()) {
                zoomConnections_.push_back(connect(zoom_, meta->property(index).notifySignal(),
                                                   this, metaObject()->method(bumpIndex)));
            }
        }
    }
    emit zoomChanged();
    bump();
}

HomeMenuState HomeMenuCommands::state() const {
    HomeMenuState s;
    s.hasHome = home_ != nullptr;
    s.showsThread = home_ && home_->showsThread();
    if (zoom_) {
        s.canZoomIn = zoom_->property("canZoomIn").toBool();
        s.canZoomOut = zoom_->property("canZoomOut").toBool();
        s.actualSize = zoom_->property("scale").toDouble() == 1.0;
    }
    return s;
}

void HomeMenuCommands::bump() {
    ++revision_;
    emit changed();
}

QVariantList HomeMenuCommands::menu(const QString& name) const {
    QVariantList out;
    for (const auto& item : items()) {
        if (QString::fromStdString(item.menu) != name) {
            continue;
        }
        out.push_back(QVariantMap{{"title", QString::fromStdString(item.title)},
                                  {"shortcut", QString::fromStdString(item.shortcut)},
                                  {"homeKey", QString::fromStdString(item.homeKey)},
                                  {"action", QString::fromStdString(item.action)}});
    }
    return out;
}

bool HomeMenuCommands::isEnabled(const QString& action) const {
    return enabled(action.toStdString(), state());
}

void HomeMenuCommands::trigger(const QString& name) {
    const auto action = name.toStdString();
    if (action.empty() || !enabled(action, state())) {
        return;
    }
    HomeModel* reporter = home_ ? home_.data() : model_.data();
    if (!reporter) {
        return;
    }
    QPointer<HomeMenuCommands> self(this);
    reporter->analytics().action("HomeCommands." + action, "menu", {}, [self, action] {
        if (!self) {
            return;
        }
        if (action == "new_chat") {
            emit self->openHomeRequested();
            if (self->model_) {
                self->model_->focus(HomeFocus::Box::newChat);
            }
            return;
        }
        if (action == "zoom_in" || action == "zoom_out" || action == "actual_size") {
            if (self->zoom_) {
                QMetaObject::invokeMethod(self->zoom_, action == "zoom_in"    ? "zoomIn"
                                                       : action == "zoom_out" ? "zoomOut"
                                                                              : "reset");
            }
            return;
        }
        // Read when the command runs: with no Home in focus by then, nothing happens.
        HomeModel* home = self->home_;
        if (!home) {
            return;
        }
        if (action == "search") {
            home->focus(HomeFocus::Box::search);
        } else if (action == "previous_chat") {
            HomeNavigation::showAdjacent(*home, -1);
        } else if (action == "next_chat") {
            HomeNavigation::showAdjacent(*home, 1);
        } else if (action == "reply") {
            home->focus(HomeFocus::Box::reply);
        } else if (action == "archive") {
            HomeNavigation::archiveOpenChat(*home);
        } else if (action == "delete_chat") {
            HomeNavigation::askToDeleteOpenChat(*home);
        } else if (action == "close_chat") {
            home->closeThread();
        }
    });
}

} // namespace torvane::home

#include "moc_HomeMenuCommands.cpp" // NOLINT(bugprone-suspicious-include)
