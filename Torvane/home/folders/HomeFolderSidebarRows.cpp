#include "Torvane/home/folders/HomeFolderSidebarRows.h"

#include <unordered_map>
#include <unordered_set>

namespace torvane::home {

namespace {

QString kindName(SidebarRowShows::Kind kind) {
    switch (kind) {
    case SidebarRowShows::Kind::folder:
        return QStringLiteral("folder");
    case SidebarRowShows::Kind::chat:
        return QStringLiteral("chat");
    case SidebarRowShows::Kind::more:
        return QStringLiteral("more");
    case SidebarRowShows::Kind::unfiled:
        break;
    }
    return QStringLiteral("unfiled");
}

} // namespace

HomeFolderSidebarRows::HomeFolderSidebarRows(QObject* parent)
    : QAbstractListModel(parent) {}

bool HomeFolderSidebarRows::setRows(std::vector<SidebarRowShows> next) {
    changes_ = {};
    const auto before = rows_.size();
    std::unordered_set<std::string> wanted;
    wanted.reserve(next.size());
    for (const auto& r : next) {
        wanted.insert(r.key);
    }
    // Rows no longer listed go first, from the end, a run of neighbours as one removal.
    for (auto row = qsizetype(rows_.size()) - 1; row >= 0; --row) {
        if (wanted.contains(rows_[row].key)) {
            continue;
        }
        auto first = row;
        while (first > 0 && !wanted.contains(rows_[first - 1].key)) {
            --first;
        }
        beginRemoveRows({}, int(first), int(row));
        rows_.erase(rows_.begin() + first, rows_.begin() + row + 1);
        endRemoveRows();
        changes_.removed += int(row - first + 1);
        row = first;
    }
    std::unordered_map<std::string, qsizetype> at;
    const auto reindex = [&](qsizetype from) {
        at.clear();
        for (qsizetype r = from; r < qsizetype(rows_.size()); ++r) {
            at.emplace(rows_[r].key, r);
        }
    };
    reindex(0);
    bool stale = false;
    const auto update = [&](qsizetype row, SidebarRowShows& value) {
        if (!(rows_[row] == value)) {
            rows_[row] = std::move(value);
            const auto index = createIndex(int(row), 0);
            emit dataChanged(index, index);
            ++changes_.changed;
            if (rows_[row].kind == SidebarRowShows::Kind::chat) {
                ++changes_.changedChats;
                ++changes_.drawnChats;
            }
        }
    };
    for (qsizetype row = 0; row < qsizetype(next.size()); ++row) {
        auto& value = next[row];
        if (row < qsizetype(rows_.size()) && rows_[row].key == value.key) {
            update(row, value);
            continue;
        }
        if (stale) {
            reindex(row);
            stale = false;
        }
        const auto found = at.find(value.key);
        if (found != at.end() && found->second > row) {
            const auto from = found->second;
            beginMoveRows({}, int(from), int(from), {}, int(row));
            auto moved = std::move(rows_[from]);
            rows_.erase(rows_.begin() + from);
            rows_.insert(rows_.begin() + row, std::move(moved));
            endMoveRows();
            ++changes_.moved;
            stale = true;
            update(row, value);
            continue;
        }
        // A run of new rows goes in as one insertion.
        auto last = row;
        while (last + 1 < qsizetype(next.size()) && !at.contains(next[last + 1].key)) {
            ++last;
        }
        for (auto r = row; r <= last; ++r) {
            if (next[r].kind == SidebarRowShows::Kind::chat) {
                ++changes_.drawnChats;
            }
        }
        beginInsertRows({}, int(row), int(last));
        rows_.insert(rows_.begin() + row, std::make_move_iterator(next.begin() + row),
                     std::make_move_iterator(next.begin() + last + 1));
        endInsertRows();
        changes_.inserted += int(last - row + 1);
        row = last;
        stale = true;
    }
    if (rows_.size() != before) {
        emit countChanged();
    }
    return changes_.inserted + changes_.removed + changes_.moved + changes_.changed > 0;
}

int HomeFolderSidebarRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant HomeFolderSidebarRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) {
        return {};
    }
    const auto& r = rows_[std::size_t(index.row())];
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    switch (role) {
    case KeyRole:
        return q(r.key);
    case KindRole:
        return kindName(r.kind);
    case FolderIDRole:
        return q(r.folderID);
    case TitleRole:
        return q(r.title);
    case ColorRole:
        return qint64(r.color);
    case OpenRole:
        return r.open;
    case SelectedRole:
        return r.selected;
    case ItemIDRole:
        return q(r.itemID);
    case ChatIDRole:
        return q(r.chatID.value_or(""));
    case HasChatRole:
        return r.chatID.has_value();
    case ThreadOpenRole:
        return r.threadOpen;
    case ScopeKeyRole:
        return q(r.scopeKey);
    case ShowsMoreRole:
        return r.showsMore;
    case ShowsLessRole:
        return r.showsLess;
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeFolderSidebarRows::roleNames() const {
    return {{KeyRole, "key"},
            {KindRole, "kind"},
            {FolderIDRole, "folderID"},
            {TitleRole, "title"},
            {ColorRole, "colorIndex"},
            {OpenRole, "isOpen"},
            {SelectedRole, "selected"},
            {ItemIDRole, "itemID"},
            {ChatIDRole, "chatID"},
            {HasChatRole, "hasChat"},
            {ThreadOpenRole, "threadOpen"},
            {ScopeKeyRole, "scopeKey"},
            {ShowsMoreRole, "showsMore"},
            {ShowsLessRole, "showsLess"}};
}

} // namespace torvane::home
