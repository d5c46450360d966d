#include "Torvane/onboarding/demos/DemoTabs.h"

#include <QVariantMap>
#include <algorithm>

namespace torvane::onboarding::demos {

std::vector<bool> demoGroupBefore(const std::vector<DemoTab>& tabs) {
    std::vector<bool> before(tabs.size(), false);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        before[i] = tabs[i].isTorvane && (i == 0 || !tabs[i - 1].isTorvane);
    }
    return before;
}

int DemoTabModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tabs_.size());
}

QVariant DemoTabModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case TitleRole:
        return tabs_[row].title;
    case IsTorvaneRole:
        return tabs_[row].isTorvane;
    case SelectedRole:
        return index.row() == active_;
    case GroupBeforeRole:
        return bool(groupBefore_[row]);
    default:
        return {};
    }
}

QHash<int, QByteArray> DemoTabModel::roleNames() const {
    return {{TitleRole, "title"},
            {IsTorvaneRole, "isTorvane"},
            {SelectedRole, "selected"},
            {GroupBeforeRole, "groupBefore"}};
}

void DemoTabModel::setTabs(std::vector<DemoTab> tabs) {
    if (tabs == tabs_) {
        return;
    }
    const std::size_t common = std::min(tabs.size(), tabs_.size());
    std::size_t head = 0;
    while (head < common && tabs[head] == tabs_[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < common - head && tabs[tabs.size() - 1 - tail] == tabs_[tabs_.size() - 1 - tail]) {
        ++tail;
    }
    const int first = static_cast<int>(head);
    const int removed = static_cast<int>(tabs_.size() - head - tail);
    const int added = static_cast<int>(tabs.size() - head - tail);
    if (removed > 0) {
        beginRemoveRows({}, first, first + removed - 1);
        tabs_.erase(tabs_.begin() + first, tabs_.begin() + first + removed);
        groupBefore_.erase(groupBefore_.begin() + first, groupBefore_.begin() + first + removed);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows({}, first, first + added - 1);
        tabs_.insert(tabs_.begin() + first, tabs.begin() + first, tabs.begin() + first + added);
        groupBefore_.insert(groupBefore_.begin() + first, static_cast<std::size_t>(added), false);
        endInsertRows();
    }
    refreshRoles(demoGroupBefore(tabs_), active_);
    // Rows that moved keep their delegates; which of them is selected goes by index.
    if ((removed > 0 || added > 0) && !tabs_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    }
    emit tabsChanged();
}

QVariantList DemoTabModel::tabList() const {
    QVariantList list;
    for (const DemoTab& tab : tabs_) {
        list << QVariantMap{{QStringLiteral("title"), tab.title},
                            {QStringLiteral("isTorvane"), tab.isTorvane}};
    }
    return list;
}

void DemoTabModel::setTabList(const QVariantList& tabs) {
    std::vector<DemoTab> list;
    list.reserve(static_cast<std::size_t>(tabs.size()));
    for (const QVariant& v : tabs) {
        const QVariantMap m = v.toMap();
        list.push_back({m.value(QStringLiteral("title")).toString(),
                        m.value(QStringLiteral("isTorvane")).toBool()});
    }
    setTabs(std::move(list));
}

void DemoTabModel::setActive(int active) {
    if (active == active_) {
        return;
    }
    const int old = active_;
    active_ = active;
    refreshRoles(groupBefore_, old);
    emit activeChanged();
}

void DemoTabModel::refreshRoles(const std::vector<bool>& groupsBefore, int oldActive) {
    for (std::size_t i = 0; i < groupsBefore.size(); ++i) {
        if (groupBefore_[i] != groupsBefore[i]) {
            groupBefore_[i] = groupsBefore[i];
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {GroupBeforeRole});
        }
    }
    for (const int row : {oldActive, active_}) {
        if (row >= 0 && row < rowCount()) {
            const QModelIndex at = index(row);
            emit dataChanged(at, at, {SelectedRole});
        }
    }
}

} // namespace torvane::onboarding::demos

#include "moc_DemoTabs.cpp" // NOLINT(bugprone-suspicious-include)
