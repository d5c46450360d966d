#include "Torvane/home/log/HomeLogCardIcons.h"

namespace torvane::home {

HomeLogCardIcons::HomeLogCardIcons(QObject* parent)
    : QObject(parent)
    , list_(HomeLogViews::iconList(this)) {}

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
    HomeLogViews::showIcons(*list_,
                            log_ && !itemId_.isEmpty() ? log_->icons(itemId_) : QVariantList());
}

} // namespace torvane::home

#include "moc_HomeLogCardIcons.cpp" // NOLINT(bugprone-suspicious-include)
