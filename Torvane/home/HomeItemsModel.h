#pragma once
// A list of Home items for the views, keyed by item id: a new list is applied as row removals,
// moves, insertions and changes of single rows, so a delegate keeps its state while the items
// around it change. Besides the item's own fields each row carries a few values the Home model
// derives (running, symbol, log title), compared on every update.

#include "Torvane/home/HomeItem.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <functional>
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

    // Applies a new list by rows; true when anything changed.
    bool setItems(std::vector<HomeItem> items);
    const std::vector<HomeItem>& items() const { return items_; }
    int count() const { return int(items_.size()); }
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

    std::vector<HomeItem> items_;
    std::vector<Derived> derived_;
    Changes changes_;
};

} // namespace torvane::home
