#include "Torvane/kit/KeyedRowsModel.h"

#include "Torvane/kit/KeyedRowsUpdate.h"

#include <QSet>

namespace torvane::kit {

KeyedRowsModel::KeyedRowsModel(QList<QByteArray> roles, QString key, QObject* parent)
    : QAbstractListModel(parent)
    , roles_(std::move(roles))
    , key_(std::move(key)) {}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
    const int r = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= int(rows_.size()) || r < 0 || r >= roles_.size()) {
        return {};
    }
    return rows_[std::size_t(index.row())].value(QString::fromUtf8(roles_[r]));
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const {
    QHash<int, QByteArray> out;
    for (int i = 0; i < roles_.size(); ++i) {
        out[Qt::UserRole + 1 + i] = roles_[i];
    }
    return out;
}

QVariantMap KeyedRowsModel::get(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)] : QVariantMap();
}

void KeyedRowsModel::update(QList<QVariantMap> rows) {
    // One row a key: the first one stands.
    std::vector<QVariantMap> next;
    next.reserve(std::size_t(rows.size()));
    QSet<QString> keys;
    for (auto& row : rows) {
        if (auto key = keyOf(row); !keys.contains(key)) {
            keys.insert(std::move(key));
            next.push_back(std::move(row));
        }
    }
    const int before = count();
    struct Steps {
        KeyedRowsModel& m;
        void beginRemove(int first, int last) { m.beginRemoveRows({}, first, last); }
        void endRemove() { m.endRemoveRows(); }
        void beginMove(int from, int to) { m.beginMoveRows({}, from, from, {}, to); }
        void endMove() { m.endMoveRows(); }
        void beginInsert(int first, int last) { m.beginInsertRows({}, first, last); }
        void endInsert() { m.endInsertRows(); }
        void changed(int row) { emit m.dataChanged(m.index(row), m.index(row)); }
    } steps{*this};
    updateKeyedRows(
        rows_, next, [this](const QVariantMap& row) { return keyOf(row); }, steps);
    if (count() != before) {
        emit countChanged();
    }
}

} // namespace torvane::kit

#include "moc_KeyedRowsModel.cpp" // NOLINT(bugprone-suspicious-include)
