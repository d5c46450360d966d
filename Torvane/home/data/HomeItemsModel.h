#pragma once
// A list of Home items for the views, keyed by item id: a new list is applied as row removals,
// moves, insertions and changes of single rows, so a delegate keeps its state while the items
// around it change. Besides the item's own fields each row carries a few values the Home model
// derives (running, symbol, log title): worked out when a reader first asks for the row, and from
// then on compared on every update; a row nobody has read holds none.
//
// The rows share the items of the list they were given instead of copying them, and a new list
// is applied in one walk from each end, so a filter that removes or brings back thousands of
// rows costs a pass over the rows, not a copy of every item or a shift of the rows per change.

#include "Torvane/home/data/HomeItem.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <vector>

namespace torvane::home {

class HomeItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Home model owns its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // What the Home model says about an item beyond its own fields.
    struct Derived {
        bool isRunning = false;
        QString symbol;
        QString logTitle;
        friend bool operator==(const Derived&, const Derived&) = default;
    };
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        TextRole,
        ChatIdRole,
        IsUnreadRole,
        HistoryTitleRole,
        DateRole,
        IsMeetingRole,
        IsSuggestionRole,
        IsRunningRole,
        SymbolRole,
        LogTitleRole,
    };

    explicit HomeItemsModel(QObject* parent = nullptr);

    std::function<Derived(const HomeItem&)> derive;
    // Raised by the owner whenever `derive` may answer otherwise for an unchanged item: a row
    // that shows the same item object as before keeps its derived values while this stays.
    std::int64_t derivedGeneration = 0;

    // Applies a new list by rows; true when anything changed.
    bool setItems(std::vector<HomeItem> items);
    // The same with rows that point into `source`, which the model keeps while it lists them.
    bool setRows(SharedItems source, const std::vector<const HomeItem*>& rows);
    std::vector<HomeItem> items() const;
    const HomeItem& itemAt(int row) const { return *at(std::size_t(row)).item; }
    int count() const { return int(front_.size() + back_.size()); }
    // Rows announced by the last setItems: inserted, removed, moved, changed.
    struct Changes {
        int inserted = 0;
        int removed = 0;
        int moved = 0;
        int changed = 0;
    };
    const Changes& lastChanges() const { return changes_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString idAt(int row) const;

signals:
    void countChanged();

private:
    Derived derived(const HomeItem& item) const { return derive ? derive(item) : Derived{}; }

    struct Row {
        const HomeItem* item = nullptr;
        // Out of line, and only once the row has been read.
        mutable HeapOptional<Derived> derived;
        mutable std::int64_t generation = 0;
    };
    // The row's derived values, worked out at its first read.
    const Derived& derivedOf(const Row& row) const;
    // The rows around a gap: the rows before it in `front_`, the rows after it in `back_` in
    // reverse order. Removals walk from the last row and insertions from the first, so the gap
    // follows them and each row moves across it at most once per walk.
    const Row& at(std::size_t row) const {
        return row < front_.size() ? front_[row] : back_[back_.size() - 1 - (row - front_.size())];
    }
    Row& at(std::size_t row) {
        return row < front_.size() ? front_[row] : back_[back_.size() - 1 - (row - front_.size())];
    }
    void moveGap(std::size_t row);

    std::vector<Row> front_;
    std::vector<Row> back_;
    SharedItems source_;
    Changes changes_;
};

} // namespace torvane::home
