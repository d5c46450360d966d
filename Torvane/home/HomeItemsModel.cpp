#include "Torvane/home/HomeItemsModel.h"

#include <QDateTime>
#include <unordered_map>
#include <unordered_set>

namespace torvane::home {

namespace {

// Two builds of one item show the same unless the item was rebuilt; pending and meeting items
// (revision 0) are compared by what they show.
bool sameItem(const HomeItem& a, const HomeItem& b) {
    if (a.revision != b.revision) {
        return false;
    }
    if (a.revision > 0) {
        return true;
    }
    return a.title == b.title && a.text == b.text && a.isUnread == b.isUnread &&
           a.meeting == b.meeting && a.historyDate == b.historyDate;
}

} // namespace

HomeItemsModel::HomeItemsModel(QObject* parent)
    : QAbstractListModel(parent) {}

bool HomeItemsModel::setItems(std::vector<HomeItem> items) {
    changes_ = {};
    const auto before = items_.size();
    std::unordered_set<std::string> wanted;
    wanted.reserve(items.size());
    for (const auto& item : items) {
        wanted.insert(item.id);
    }
    // Rows no longer listed go first, from the end so the rows above keep their places; a run of
    // neighbouring rows goes as one removal.
    for (auto row = qsizetype(items_.size()) - 1; row >= 0; --row) {
        if (wanted.contains(items_[row].id)) {
            continue;
        }
        auto first = row;
        while (first > 0 && !wanted.contains(items_[first - 1].id)) {
            --first;
        }
        beginRemoveRows({}, int(first), int(row));
        items_.erase(items_.begin() + first, items_.begin() + row + 1);
        derived_.erase(derived_.begin() + first, derived_.begin() + row + 1);
        endRemoveRows();
        changes_.removed += int(row - first + 1);
        row = first;
    }
    std::unordered_map<std::string, qsizetype> at;
    at.reserve(items_.size());
    for (qsizetype row = 0; row < qsizetype(items_.size()); ++row) {
        at.emplace(items_[row].id, row);
    }
    bool indexStale = false;
    for (qsizetype row = 0; row < qsizetype(items.size()); ++row) {
        auto& item = items[row];
        auto d = derived(item);
        if (row < qsizetype(items_.size()) && items_[row].id == item.id) {
            if (!sameItem(items_[row], item) || !(derived_[row] == d)) {
                items_[row] = std::move(item);
                derived_[row] = std::move(d);
                const auto index = createIndex(int(row), 0);
                emit dataChanged(index, index);
                ++changes_.changed;
            }
            continue;
        }
        if (indexStale) {
            at.clear();
            for (qsizetype r = row; r < qsizetype(items_.size()); ++r) {
                at.emplace(items_[r].id, r);
            }
            indexStale = false;
        }
        const auto found = at.find(item.id);
        if (found != at.end() && found->second > row) {
            const auto from = found->second;
            beginMoveRows({}, int(from), int(from), {}, int(row));
            auto moved = std::move(items_[from]);
            auto movedDerived = std::move(derived_[from]);
            items_.erase(items_.begin() + from);
            derived_.erase(derived_.begin() + from);
            items_.insert(items_.begin() + row, std::move(moved));
            derived_.insert(derived_.begin() + row, std::move(movedDerived));
            endMoveRows();
            ++changes_.moved;
            indexStale = true;
            if (!sameItem(items_[row], item) || !(derived_[row] == d)) {
                items_[row] = std::move(item);
                derived_[row] = std::move(d);
                const auto index = createIndex(int(row), 0);
                emit dataChanged(index, index);
                ++changes_.changed;
            }
            continue;
        }
        // A run of new items goes in as one insertion.
        auto last = row;
        while (last + 1 < qsizetype(items.size()) && !at.contains(items[last + 1].id)) {
            ++last;
        }
        std::vector<Derived> added{std::move(d)};
        for (auto r = row + 1; r <= last; ++r) {
            added.push_back(derived(items[r]));
        }
        beginInsertRows({}, int(row), int(last));
        items_.insert(items_.begin() + row, std::make_move_iterator(items.begin() + row),
                      std::make_move_iterator(items.begin() + last + 1));
        derived_.insert(derived_.begin() + row, std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
        endInsertRows();
        changes_.inserted += int(last - row + 1);
        row = last;
        indexStale = true;
    }
    if (items_.size() != before) {
        emit countChanged();
    }
    return changes_.inserted + changes_.removed + changes_.moved + changes_.changed > 0;
}

int HomeItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant HomeItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(items_.size())) {
        return {};
    }
    const auto& item = items_[index.row()];
    const auto& d = derived_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return QString::fromStdString(item.title);
    case IdRole:
        return QString::fromStdString(item.id);
    case TextRole:
        return QString::fromStdString(item.text);
    case ChatIdRole:
        return item.chatID ? QString::fromStdString(*item.chatID) : QString();
    case IsUnreadRole:
        return item.isUnread;
    case HistoryTitleRole:
        return QString::fromStdString(item.historyTitle());
    case DateRole:
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(item.date.time_since_epoch())
                .count(),
            Qt::UTC);
    case IsMeetingRole:
        return item.meeting.has_value();
    case IsSuggestionRole:
        return item.suggestion.has_value();
    case IsRunningRole:
        return d.isRunning;
    case SymbolRole:
        return d.symbol;
    case LogTitleRole:
        return d.logTitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeItemsModel::roleNames() const {
    return {{IdRole, "itemId"},
            {TitleRole, "title"},
            {TextRole, "text"},
            {ChatIdRole, "chatId"},
            {IsUnreadRole, "isUnread"},
            {HistoryTitleRole, "historyTitle"},
            {DateRole, "date"},
            {IsMeetingRole, "isMeeting"},
            {IsSuggestionRole, "isSuggestion"},
            {IsRunningRole, "isRunning"},
            {SymbolRole, "symbol"},
            {LogTitleRole, "logTitle"}};
}

QString HomeItemsModel::idAt(int row) const {
    return row >= 0 && row < int(items_.size()) ? QString::fromStdString(items_[row].id)
                                                : QString();
}

} // namespace torvane::home
