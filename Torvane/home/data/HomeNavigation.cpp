#include "Torvane/home/data/HomeNavigation.h"

namespace torvane::home {

HomeNavigation::HomeNavigation(QObject* parent)
    : QObject(parent) {}

HomeItemList HomeNavigation::listed(HomeModel& model) {
    if (!model.listed.empty()) {
        return model.listed;
    }
    return model.logModel()->items();
}

std::optional<HomeItem> HomeNavigation::openChat(HomeModel& model) {
    if (!model.threadPaneShows()) {
        return std::nullopt;
    }
    return model.selected();
}

std::optional<std::size_t> HomeNavigation::openPlace(HomeModel& model, const HomeItemList& listed) {
    if (!model.showsThread()) {
        return std::nullopt;
    }
    const auto selected = model.selected();
    if (!selected) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const auto& item = listed[i];
        if (item.id == selected->id ||
            (item.chatID && selected->chatID && *item.chatID == *selected->chatID)) {
            return i;
        }
    }
    return std::nullopt;
}

void HomeNavigation::show(HomeModel& model, const HomeItem& item) {
    model.openThread(item, std::nullopt);
    model.requestNavigation(item.id);
}

void HomeNavigation::showAdjacent(HomeModel& model, int offset) {
    const auto items = listed(model);
    if (items.empty()) {
        return;
    }
    std::size_t target = items.size() - 1;
    if (const auto place = openPlace(model, items)) {
        const auto moved = static_cast<long long>(*place) + offset;
        if (moved < 0 || moved >= static_cast<long long>(items.size())) {
            return;
        }
        target = static_cast<std::size_t>(moved);
    }
    show(model, items[target]);
}

std::optional<std::string> HomeNavigation::showFirst(HomeModel& model) {
    const auto items = listed(model);
    if (items.empty()) {
        return std::nullopt;
    }
    show(model, items.front());
    return items.front().id;
}

bool HomeNavigation::canArchive(HomeModel& model, const HomeItem& item) {
    if (!item.chatID) {
        return false;
    }
    if (model.chat().isHidden(*item.chatID)) {
        return false;
    }
    return !model.isRunning(item);
}

bool HomeNavigation::canArchiveOpenChat(HomeModel& model) {
    const auto open = openChat(model);
    return open && canArchive(model, *open);
}

void HomeNavigation::archiveOpenChat(HomeModel& model) {
    if (!canArchiveOpenChat(model)) {
        return;
    }
    const auto open = *openChat(model);
    const auto items = listed(model);
    std::optional<HomeItem> next;
    if (const auto place = openPlace(model, items)) {
        next = neighbor(items, *place);
    }
    model.toggleHidden(open);
    if (next) {
        show(model, *next);
    }
}

void HomeNavigation::askToDeleteOpenChat(HomeModel& model) {
    if (const auto open = openChat(model); open && open->chatID) {
        model.setDeleting(open);
    }
}

std::optional<QUuid> HomeNavigation::focusRequest(const HomeModel& model, HomeFocus::Box box) {
    const auto& focused = model.focused();
    if (focused && focused->box == box) {
        return focused->id;
    }
    return std::nullopt;
}

std::optional<HomeFocus::Box> HomeNavigation::boxNamed(const QString& name) {
    if (name == QLatin1String("newChat")) {
        return HomeFocus::Box::newChat;
    }
    if (name == QLatin1String("search")) {
        return HomeFocus::Box::search;
    }
    if (name == QLatin1String("reply")) {
        return HomeFocus::Box::reply;
    }
    return std::nullopt;
}

void HomeNavigation::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    disconnect(focusConnection_);
    model_ = model;
    if (model_) {
        focusConnection_ =
            connect(model_, &HomeModel::focusedChanged, this, &HomeNavigation::focusedChanged);
    }
    emit modelChanged();
    emit focusedChanged();
}

void HomeNavigation::showAdjacent(int offset) {
    if (model_) {
        showAdjacent(*model_, offset);
    }
}

void HomeNavigation::archiveOpenChat() {
    if (model_) {
        archiveOpenChat(*model_);
    }
}

void HomeNavigation::askToDeleteOpenChat() {
    if (model_) {
        askToDeleteOpenChat(*model_);
    }
}

bool HomeNavigation::canArchiveOpenChat() {
    return model_ && canArchiveOpenChat(*model_);
}

void HomeNavigation::focus(const QString& box) {
    if (const auto named = boxNamed(box); named && model_) {
        model_->focus(*named);
    }
}

QString HomeNavigation::requestText(HomeFocus::Box box) const {
    if (!model_) {
        return {};
    }
    const auto id = focusRequest(*model_, box);
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

} // namespace torvane::home

#include "moc_HomeNavigation.cpp" // NOLINT(bugprone-suspicious-include)
