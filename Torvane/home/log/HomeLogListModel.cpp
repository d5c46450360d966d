#include "Torvane/home/log/HomeLogListModel.h"

#include "Torvane/home/log/HomeLogLayout.h"
#include "Torvane/kit/KeyedRowsUpdate.h"
#include "Torvane/messages/TimeText.h"

#include <QDateTime>
#include <QLocale>

namespace torvane::home {

bool operator==(const HomeLogDrawn& a, const HomeLogDrawn& b) {
    const auto* ra = a.entry.row();
    const auto* rb = b.entry.row();
    if (ra && rb) {
        return ra->item->id == rb->item->id && ra->start == rb->start &&
               ra->preview == rb->preview && a.shows == b.shows && a.pointedAt == b.pointedAt;
    }
    const auto* ha = a.entry.heading();
    const auto* hb = b.entry.heading();
    return ha && hb && *ha == *hb && a.detailLine == b.detailLine &&
           a.hasPrevious == b.hasPrevious && a.hasNext == b.hasNext;
}

HomeLogListModel::HomeLogListModel(QObject* parent)
    : QAbstractListModel(parent) {}

bool HomeLogListModel::setEntries(std::vector<HomeLogDrawn> next) {
    // A row with a preview shows that line in place of the card's message, which it then need
    // not hold: the log keeps a row for every chat.
    for (auto& d : next) {
        if (const auto* row = d.entry.row(); row && row->preview) {
            std::string().swap(d.shows.message);
        }
    }
    const auto before = entries_.size();
    struct Steps {
        HomeLogListModel& m;
        void beginRemove(int first, int last) { m.beginRemoveRows({}, first, last); }
        void endRemove() { m.endRemoveRows(); }
        void beginMove(int from, int to) { m.beginMoveRows({}, from, from, {}, to); }
        void endMove() { m.endMoveRows(); }
        void beginInsert(int first, int last) { m.beginInsertRows({}, first, last); }
        void endInsert() { m.endInsertRows(); }
        void changed(int row) {
            const auto index = m.createIndex(row, 0);
            emit m.dataChanged(index, index);
        }
        void inserted(int) {}
    } steps{*this};
    const auto done = kit::updateKeyedRows(
        entries_, next, [](const HomeLogDrawn& d) -> const std::string& { return d.entry.id(); },
        steps);
    changes_ = {done.inserted, done.removed, done.moved, done.changed};
    if (entries_.size() != before) {
        emit countChanged();
    }
    return changes_.inserted + changes_.removed + changes_.moved + changes_.changed > 0;
}

int HomeLogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant HomeLogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size())) {
        return {};
    }
    const auto& d = entries_[std::size_t(index.row())];
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    if (role == EntryIdRole) {
        return q(d.entry.id());
    }
    if (role == IsHeadingRole) {
        return !d.entry.isRow();
    }
    if (const auto* h = d.entry.heading()) {
        switch (role) {
        case TitleRole:
            return q(h->title);
        case DetailRole:
            return q(d.detailLine ? *d.detailLine : std::string());
        case HasDayRole:
            return h->day.has_value();
        case DayRole:
            if (!h->day) {
                return QDateTime();
            }
            return QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(h->day->time_since_epoch())
                    .count());
        case HasPreviousRole:
            return d.hasPrevious;
        case HasNextRole:
            return d.hasNext;
        case DimmingRole:
            return 1.0;
        case IconCountRole:
            return 0;
        case ItemIdRole:
        case ChatIdRole:
        case SymbolRole:
        case MessageRole:
        case TimeRole:
        case SuggestedFolderIdRole:
            return QString();
        default:
            // The row roles a heading does not have read as false.
            return false;
        }
    }
    const auto& row = *d.entry.row();
    const auto& s = d.shows;
    switch (role) {
    case ItemIdRole:
        return q(row.item->id);
    case ChatIdRole:
        return row.item->chatID ? q(*row.item->chatID) : QString();
    case HasChatRole:
        return row.item->chatID.has_value();
    case SuggestedFolderIdRole:
        return q(s.suggestedFolderID);
    case ThreadPaneShowsRole:
        return s.threadPaneShows;
    case TitleRole:
        return q(s.title);
    case SymbolRole:
        return q(s.symbol);
    case MessageRole:
        return q(row.preview.value_or(s.message));
    case TimeRole: {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(row.start.time_since_epoch());
        return messages::timeOfDayText(QDateTime::fromMSecsSinceEpoch(ms.count()).time());
    }
    case IsUnreadRole:
        return s.isUnread;
    case IsOpenRole:
        return s.isOpen;
    case IsInactiveRole:
        return s.isInactive;
    case IsRunningRole:
        return s.isRunning;
    case IsSavedRole:
        return s.isSaved;
    case IsMorningBriefRole:
        return s.isMorningBrief;
    case IsPointedAtRole:
        return d.pointedAt;
    case DimmingRole:
        return s.dimming;
    case IconCountRole:
        return s.iconCount;
    case DetailRole:
        return QString();
    case DayRole:
        return QDateTime();
    default:
        // The heading roles a row does not have read as false.
        return false;
    }
}

QHash<int, QByteArray> HomeLogListModel::roleNames() const {
    return {
        {EntryIdRole, "entryId"},
        {IsHeadingRole, "isHeading"},
        {TitleRole, "title"},
        {DetailRole, "detail"},
        {DayRole, "day"},
        {HasDayRole, "hasDay"},
        {HasPreviousRole, "hasPrevious"},
        {HasNextRole, "hasNext"},
        {ItemIdRole, "itemId"},
        {ChatIdRole, "chatId"},
        {HasChatRole, "hasChat"},
        {SymbolRole, "symbol"},
        {MessageRole, "message"},
        {TimeRole, "time"},
        {IsUnreadRole, "isUnread"},
        {IsOpenRole, "isOpen"},
        {IsInactiveRole, "isInactive"},
        {IsRunningRole, "isRunning"},
        {IsSavedRole, "isSaved"},
        {IsMorningBriefRole, "isMorningBrief"},
        {IsPointedAtRole, "isPointedAt"},
        {DimmingRole, "dimming"},
        {IconCountRole, "iconCount"},
        {SuggestedFolderIdRole, "suggestedFolderId"},
        {ThreadPaneShowsRole, "threadPaneShows"},
    };
}

int HomeLogListModel::indexOf(const QString& id) const {
    const auto wanted = id.toStdString();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].entry.id() == wanted) {
            return int(i);
        }
    }
    return -1;
}

} // namespace torvane::home

#include "moc_HomeLogListModel.cpp" // NOLINT(bugprone-suspicious-include)
