#include "Torvane/home/data/HomeItemsModel.h"

#include <QDateTime>
#include <limits>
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
    const bool sameMeeting =
        a.meeting == b.meeting || (a.meeting && b.meeting && *a.meeting == *b.meeting);
    return a.title == b.title && a.text == b.text && a.isUnread == b.isUnread && sameMeeting &&
           a.historyDate == b.historyDate;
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
    auto source = std::make_shared<const HomeItemList>(std::move(items));
    std::vector<const HomeItem*> rows;
    rows.reserve(source->size());
    for (const auto& item : *source) {
        rows.push_back(&item);
    }
    return setRows(std::move(source), rows);
}

bool HomeItemsModel::setRows(SharedItems source, const std::vector<const HomeItem*>& rows) {
    changes_ = {};
    const auto before = std::size_t(count());
    const auto n = rows.size();
    // The rows still listed point into the previous list until they are matched with the new.
    const auto previous = std::exchange(source_, std::move(source));
    // A row that stays where it is takes the new item, and tells the views when it shows
    // something else.
    const auto update = [&](Row& r, std::size_t row, const HomeItem* item) {
        if (r.item == item && (!r.derived || r.generation == derivedGeneration)) {
            return; // the same item, its derived values still current or never read
        }
        // The same item is the same object from one list to the next.
        bool changed = r.item != item && !sameItem(*r.item, *item);
        if (r.derived) {
            r.generation = derivedGeneration;
            auto d = derived(*item);
            if (!(*r.derived == d)) {
                *r.derived = std::move(d);
                changed = true;
            }
        }
        r.item = item;
        if (changed) {
            const auto index = createIndex(int(row), 0);
            emit dataChanged(index, index);
            ++changes_.changed;
        }
    };

    // The rows the same at the start and at the end of both lists stay; only the rows between
    // are matched, which is all of them for a filter and one or two for an edit of one item.
    std::size_t head = 0;
    const auto sameID = [](const HomeItem* a, const HomeItem* b) {
        return a == b || a->id == b->id;
    };
    while (head < n && head < before && sameID(at(head).item, rows[head])) {
        update(at(head), head, rows[head]);
        ++head;
    }
    std::size_t tail = 0;
    while (tail < n - head && tail < before - head &&
           sameID(at(before - 1 - tail).item, rows[n - 1 - tail])) {
        ++tail;
    }
    const auto newEnd = n - tail;
    std::unordered_map<std::string_view, std::size_t> newAt;
    newAt.reserve(newEnd - head);
    for (auto row = head; row < newEnd; ++row) {
        newAt.emplace(rows[row]->id, row);
    }

    // Rows no longer listed go first, from the end so the rows above keep their places; a run of
    // neighbouring rows goes as one removal.
    moveGap(before);
    for (auto row = qsizetype(before - tail) - 1; row >= qsizetype(head); --row) {
        if (newAt.contains(at(std::size_t(row)).item->id)) {
            continue;
        }
        auto first = row;
        while (first > qsizetype(head) && !newAt.contains(at(std::size_t(first - 1)).item->id)) {
            --first;
        }
        beginRemoveRows({}, int(first), int(row));
        moveGap(std::size_t(row) + 1);
        front_.erase(front_.begin() + first, front_.end());
        endRemoveRows();
        changes_.removed += int(row - first + 1);
        row = first;
    }

    // The rows left between keep their order: each new row learns which of them it is, and a
    // Fenwick tree counts the ones not placed yet, so a row's current place is found without a
    // search.
    moveGap(head);
    const auto kept = std::size_t(count()) - head - tail;
    constexpr auto none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> keptAs(newEnd - head, none);
    for (std::size_t k = 0; k < kept; ++k) {
        const auto j = newAt.find(at(head + k).item->id)->second;
        if (keptAs[j - head] == none) {
            keptAs[j - head] = k;
        }
    }
    std::vector<int> open(kept + 1, 0);
    for (std::size_t k = 1; k <= kept; ++k) {
        open[k] += 1;
        if (const auto up = k + (k & (~k + 1)); up <= kept) {
            open[up] += open[k];
        }
    }
    const auto openBefore = [&](std::size_t k) {
        int sum = 0;
        for (; k > 0; k -= k & (~k + 1)) {
            sum += open[k];
        }
        return std::size_t(sum);
    };
    const auto place = [&](std::size_t k) {
        for (auto i = k + 1; i <= kept; i += i & (~i + 1)) {
            open[i] -= 1;
        }
    };

    // Then the new rows between from the first: the rows before `row` are in place (front_),
    // the kept rows not placed yet follow in their order, then the rows at the end (back_).
    std::size_t placed = 0;
    for (auto row = head; row < newEnd; ++row) {
        const auto* item = rows[row];
        if (const auto k = keptAs[row - head]; k != none) {
            const auto from = row + openBefore(k);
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
            place(k);
            ++placed;
            update(front_.back(), row, item);
            continue;
        }
        // A run of new items goes in as one insertion.
        auto last = row;
        while (last + 1 < newEnd && keptAs[last + 1 - head] == none) {
            ++last;
        }
        beginInsertRows({}, int(row), int(last));
        for (auto r = row; r <= last; ++r) {
            front_.push_back({rows[r], {}, 0});
        }
        endInsertRows();
        changes_.inserted += int(last - row + 1);
        row = last;
    }
    // Kept rows the new list did not place (a second row of one id) go.
    if (const auto left = kept - placed; left > 0) {
        const auto first = int(front_.size());
        beginRemoveRows({}, first, first + int(left) - 1);
        back_.erase(back_.end() - qsizetype(left), back_.end());
        endRemoveRows();
        changes_.removed += int(left);
    }
    for (auto row = newEnd; row < n; ++row) {
        update(at(row), row, rows[row]);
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

const HomeItemsModel::Derived& HomeItemsModel::derivedOf(const Row& row) const {
    // Once read, the values are those the row announced: each update compares and tells.
    if (!row.derived) {
        row.derived = derived(*row.item);
        // Read after the work, which may have raised the generation.
        row.generation = derivedGeneration;
    }
    return *row.derived;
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
    const auto& d = derivedOf(row);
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
        return item.meeting != nullptr;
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

#include "moc_HomeItemsModel.cpp" // NOLINT(bugprone-suspicious-include)
