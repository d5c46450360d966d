#include "Torvane/home/HomeItemsModel.h"

#include <QDateTime>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

void HomeItemsModel::moveGap(std::size_t row) {
    while (front_.size() > row) {
        back_.push_back(std::move(front_.back()));
        front_.pop_back();
    }
    while (front_.size() < row && !back_.empty()) {
        front_.push_back(std::move(back_.back()));
        back_.pop_back();
    }
}

bool HomeItemsModel::setItems(std::vector<HomeItem> items) {
    auto source = std::make_shared<const std::vector<HomeItem>>(std::move(items));
    std::vector<const HomeItem*> rows;
    rows.reserve(source->size());
    for (const auto& item : *source) {
        rows.push_back(&item);
    }
    return setRows(std::move(source), rows);
}

bool HomeItemsModel::setRows(std::shared_ptr<const std::vector<HomeItem>> source,
                             const std::vector<const HomeItem*>& rows) {
    changes_ = {};
    const auto before = std::size_t(count());
    // The rows still listed point into the previous list until they are matched with the new.
    const auto previous = std::exchange(source_, std::move(source));
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(rows.size());
    for (const auto* item : rows) {
        wanted.insert(item->id);
    }
    // Rows no longer listed go first, from the end so the rows above keep their places; a run of
    // neighbouring rows goes as one removal.
    moveGap(before);
    for (auto row = qsizetype(before) - 1; row >= 0; --row) {
        if (wanted.contains(at(std::size_t(row)).item->id)) {
            continue;
        }
        auto first = row;
        while (first > 0 && !wanted.contains(at(std::size_t(first - 1)).item->id)) {
            --first;
        }
        beginRemoveRows({}, int(first), int(row));
        moveGap(std::size_t(row) + 1);
        front_.erase(front_.begin() + first, front_.end());
        endRemoveRows();
        changes_.removed += int(row - first + 1);
        row = first;
    }

    // The rows left keep their order: each one's place among them, and which of them the walk
    // below has not placed yet, so that a row's current place is found without a search.
    moveGap(0);
    const auto kept = back_.size();
    std::unordered_map<std::string_view, std::size_t> keptAt;
    keptAt.reserve(kept);
    for (std::size_t k = 0; k < kept; ++k) {
        keptAt.emplace(back_[kept - 1 - k].item->id, k);
    }
    // A Fenwick tree over the kept rows: 1 for each row not placed yet.
    std::vector<int> open(kept + 1, 0);
    for (std::size_t k = 1; k <= kept; ++k) {
        open[k] += 1;
        if (const auto up = k + (k & (~k + 1)); up <= kept) {
            open[up] += open[k];
        }
    }
    std::vector<bool> placed(kept, false);
    const auto openBefore = [&](std::size_t k) {
        int sum = 0;
        for (; k > 0; k -= k & (~k + 1)) {
            sum += open[k];
        }
        return std::size_t(sum);
    };
    const auto place = [&](std::size_t k) {
        placed[k] = true;
        for (auto i = k + 1; i <= kept; i += i & (~i + 1)) {
            open[i] -= 1;
        }
    };
    const auto waiting = [&](const HomeItem& item) -> std::optional<std::size_t> {
        const auto found = keptAt.find(item.id);
        if (found == keptAt.end() || placed[found->second]) {
            return std::nullopt;
        }
        return found->second;
    };

    // Then the new list from its first row: the rows before `row` are in place (front_), the
    // kept rows not placed yet follow in their order (back_).
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto* item = rows[row];
        if (const auto k = waiting(*item)) {
            const auto from = row + openBefore(*k);
            if (from != row) {
                beginMoveRows({}, int(from), int(from), {}, int(row));
                const auto taken = back_.end() - 1 - qsizetype(from - row);
                auto moving = std::move(*taken);
                back_.erase(taken);
                front_.push_back(std::move(moving));
                endMoveRows();
                ++changes_.moved;
            } else {
                front_.push_back(std::move(back_.back()));
                back_.pop_back();
            }
            place(*k);
            auto& r = front_.back();
            auto d = derived(*item);
            const bool changed = !sameItem(*r.item, *item) || !(r.derived == d);
            r.item = item;
            if (changed) {
                r.derived = std::move(d);
                const auto index = createIndex(int(row), 0);
                emit dataChanged(index, index);
                ++changes_.changed;
            }
            continue;
        }
        // A run of new items goes in as one insertion.
        auto last = row;
        while (last + 1 < rows.size() && !waiting(*rows[last + 1])) {
            ++last;
        }
        beginInsertRows({}, int(row), int(last));
        for (auto r = row; r <= last; ++r) {
            front_.push_back({rows[r], derived(*rows[r])});
        }
        endInsertRows();
        changes_.inserted += int(last - row + 1);
        row = last;
    }
    // Kept rows the new list did not place (a second row of one id) go last.
    if (!back_.empty()) {
        const auto first = int(front_.size());
        beginRemoveRows({}, first, first + int(back_.size()) - 1);
        changes_.removed += int(back_.size());
        back_.clear();
        endRemoveRows();
    }
    if (std::size_t(count()) != before) {
        emit countChanged();
    }
    return changes_.inserted + changes_.removed + changes_.moved + changes_.changed > 0;
}

std::vector<HomeItem> HomeItemsModel::items() const {
    std::vector<HomeItem> out;
    out.reserve(std::size_t(count()));
    for (std::size_t row = 0; row < std::size_t(count()); ++row) {
        out.push_back(*at(row).item);
    }
    return out;
}

int HomeItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant HomeItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const auto& row = at(std::size_t(index.row()));
    const auto& item = *row.item;
    const auto& d = row.derived;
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
    return row >= 0 && row < count() ? QString::fromStdString(at(std::size_t(row)).item->id)
                                     : QString();
}

} // namespace torvane::home
