#pragma once
// The Home log's rows for the list view: headings and item rows keyed by id. A new list is
// applied as removals, moves, insertions and changes of single rows, never as a new list, so a
// row's delegate keeps its state and its measured height; a row whose drawn value (item id, start,
// preview, the card's record, whether the walkthrough points at it) did not change is not told
// at all, so it is neither redrawn nor measured again.
//
// GUI thread only.

#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/home/log/HomeLogEntries.h"
#include "Torvane/home/log/HomeLogRules.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::home {

// One entry as the list draws it.
struct HomeLogDrawn {
    HomeLogEntry entry;
    // Rows only.
    HomeLogRowShows shows;
    bool pointedAt = false;
    // Headings only: the detail line with the narrowing (out of line: the log draws a row for
    // every chat and a heading for a day), and the neighbour days.
    HeapOptional<std::string> detailLine;
    bool hasPrevious = false;
    bool hasNext = false;

    // Two drawn values are equal when nothing the row draws differs.
    friend bool operator==(const HomeLogDrawn& a, const HomeLogDrawn& b);
};

class HomeLogListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Home log owns its list.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        IsHeadingRole,
        TitleRole,
        DetailRole,
        DayRole,
        HasDayRole,
        HasPreviousRole,
        HasNextRole,
        ItemIdRole,
        ChatIdRole,
        SymbolRole,
        MessageRole,
        TimeRole,
        IsUnreadRole,
        IsOpenRole,
        IsInactiveRole,
        IsRunningRole,
        IsSavedRole,
        IsMorningBriefRole,
        IsPointedAtRole,
        DimmingRole,
        IconCountRole,
        HasChatRole,
        // The folder proposed for the row's chat (empty for none), and whether the thread pane
        // shows beside the log, which the folder slot decides by.
        SuggestedFolderIdRole,
        ThreadPaneShowsRole,
    };

    explicit HomeLogListModel(QObject* parent = nullptr);

    // Applies a new list by rows; true when anything changed. A row with a preview keeps no
    // message: the preview is what it shows.
    bool setEntries(std::vector<HomeLogDrawn> entries);
    const std::vector<HomeLogDrawn>& entries() const { return entries_; }
    int count() const { return int(entries_.size()); }

    struct Changes {
        int inserted = 0;
        int removed = 0;
        int moved = 0;
        int changed = 0;
        // Rows whose delegate measures itself again: new ones and changed ones.
        int measured() const { return inserted + changed; }
    };
    const Changes& lastChanges() const { return changes_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE int indexOf(const QString& id) const;

signals:
    void countChanged();

private:
    std::vector<HomeLogDrawn> entries_;
    Changes changes_;
};

} // namespace torvane::home
