#include "Torvane/home/window/HomeReadTracking.h"

namespace torvane::home {

HomeReadTracking::HomeReadTracking(QObject* parent)
    : QObject(parent) {}

std::optional<std::string> HomeReadTracking::displayedUpdate(const HomeItem& item,
                                                             bool appearsActive) {
    if (!appearsActive || !item.isUnread) {
        return std::nullopt;
    }
    if (item.latestUpdateAt) {
        return item.latestUpdateAt->str();
    }
    if (item.meeting) {
        return item.meeting->id;
    }
    return std::nullopt;
}

void HomeReadTracking::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    disconnect(itemsConnection_);
    model_ = model;
    if (model_) {
        itemsConnection_ =
            connect(model_, &HomeModel::itemsChanged, this, &HomeReadTracking::update);
    }
    emit modelChanged();
    update();
}

void HomeReadTracking::setItemID(const QString& id) {
    if (itemID_ != id) {
        itemID_ = id;
        shown_.reset();
        emit itemIDChanged();
        update();
    }
}

void HomeReadTracking::setAppearsActive(bool active) {
    if (appearsActive_ != active) {
        appearsActive_ = active;
        if (!active) {
            shown_.reset();
        }
        emit appearsActiveChanged();
        update();
    }
}

void HomeReadTracking::update() {
    if (!model_) {
        return;
    }
    const auto id = itemID_.toStdString();
    std::optional<HomeItem> item;
    for (const auto& candidate : model_->items()) {
        if (candidate.id == id) {
            item = candidate;
            break;
        }
    }
    const auto now = item ? displayedUpdate(*item, appearsActive_) : std::nullopt;
    // The local read mark hides the item's unread state until the host confirms it; the same
    // update coming back meanwhile is not marked twice.
    if (!now || now == shown_) {
        return;
    }
    shown_ = now;
    if (item->suggestion) {
        identity::Properties properties;
        properties["chatId"] = item->id;
        properties["surface"] = "home";
        model_->analytics().capture("suggestion_impression", properties);
    }
    model_->markRead(*item, contracts::SuggestionSurface::home);
}

} // namespace torvane::home

#include "moc_HomeReadTracking.cpp" // NOLINT(bugprone-suspicious-include)
