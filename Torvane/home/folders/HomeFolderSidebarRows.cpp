#include "Torvane/home/folders/HomeFolderSidebarRows.h"

#include "Torvane/kit/KeyedRowsUpdate.h"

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
    struct Steps {
        HomeFolderSidebarRows& m;
        void beginRemove(int first, int last) { m.beginRemoveRows({}, first, last); }
        void endRemove() { m.endRemoveRows(); }
        void beginMove(int from, int to) { m.beginMoveRows({}, from, from, {}, to); }
        void endMove() { m.endMoveRows(); }
        void beginInsert(int first, int last) { m.beginInsertRows({}, first, last); }
        void endInsert() { m.endInsertRows(); }
        void changed(int row) {
            const auto index = m.createIndex(row, 0);
            emit m.dataChanged(index, index);
            if (m.rows_[std::size_t(row)].kind == SidebarRowShows::Kind::chat) {
                ++m.changes_.changedChats;
                ++m.changes_.drawnChats;
            }
        }
        void inserted(int row) {
            if (m.rows_[std::size_t(row)].kind == SidebarRowShows::Kind::chat) {
                ++m.changes_.drawnChats;
            }
        }
    } steps{*this};
    const auto done = kit::updateKeyedRows(
        rows_, next, [](const SidebarRowShows& r) -> const std::string& { return r.key; }, steps);
    changes_.inserted = done.inserted;
    changes_.removed = done.removed;
    changes_.moved = done.moved;
    changes_.changed = done.changed;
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

#include "moc_HomeFolderSidebarRows.cpp" // NOLINT(bugprone-suspicious-include)
