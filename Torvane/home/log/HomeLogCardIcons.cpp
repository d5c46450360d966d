#include "Torvane/home/log/HomeLogCardIcons.h"

namespace torvane::home {

HomeLogCardIcons::HomeLogCardIcons(QObject* parent)
    : QObject(parent)
    , list_(new kit::KeyedRowsModel(
          {"action", "symbol", "isOn", "tooltip", "accessibleName", "enabled"},
          QStringLiteral("action"), this)) {}

HomeLogCardIcons::~HomeLogCardIcons() = default;

void HomeLogCardIcons::setLog(HomeLog* log) {
    if (log == log_) {
        return;
    }
    disconnect(revision_);
    log_ = log;
    if (log_) {
        revision_ = connect(log_, &HomeLog::revisionChanged, this, &HomeLogCardIcons::refresh);
    }
    emit logChanged();
    refresh();
}

void HomeLogCardIcons::setItemId(const QString& itemId) {
    if (itemId == itemId_) {
        return;
    }
    itemId_ = itemId;
    emit itemIdChanged();
    refresh();
}

void HomeLogCardIcons::refresh() {
    QList<QVariantMap> icons;
    if (log_ && !itemId_.isEmpty()) {
        for (const auto& icon : log_->icons(itemId_)) {
            icons << icon.toMap();
        }
    }
    list_->update(std::move(icons));
}

} // namespace torvane::home
