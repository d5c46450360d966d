#include "Torvane/permissions/KeyedRows.h"

#include <QSet>

namespace torvane::permissions {

KeyedRows::KeyedRows(QList<QByteArray> roles, QString key, QObject* parent)
    : QAbstractListModel(parent)
    , roles_(std::move(roles))
    , key_(std::move(key)) {}

int KeyedRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KeyedRows::data(const QModelIndex& index, int role) const {
    const int r = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || r < 0 || r >= roles_.size()) {
        return {};
    }
    return rows_[index.row()].value(QString::fromUtf8(roles_[r]));
}

QHash<int, QByteArray> KeyedRows::roleNames() const {
    QHash<int, QByteArray> out;
    for (int i = 0; i < roles_.size(); ++i) {
        out[Qt::UserRole + 1 + i] = roles_[i];
    }
    return out;
}

QVariantMap KeyedRows::get(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row] : QVariantMap();
}

void KeyedRows::update(QList<QVariantMap> next) {
    // One row a key: the first one stands.
    QSet<QString> keys;
    for (int i = 0; i < next.size();) {
        const auto key = keyOf(next[i]);
        if (keys.contains(key)) {
            next.removeAt(i);
            continue;
        }
        keys.insert(key);
        ++i;
    }
    const int before = count();
    // Rows that went.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (!keys.contains(keyOf(rows_[i]))) {
            beginRemoveRows({}, i, i);
            rows_.removeAt(i);
            endRemoveRows();
        }
    }
    // Then, place by place: the row already there, one moved up from further down, or a new one.
    for (int i = 0; i < next.size(); ++i) {
        const auto key = keyOf(next[i]);
        int found = -1;
        for (int j = i; j < rows_.size(); ++j) {
            if (keyOf(rows_[j]) == key) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(i, next[i]);
            endInsertRows();
            continue;
        }
        if (found != i) {
            beginMoveRows({}, found, found, {}, i);
            rows_.move(found, i);
            endMoveRows();
        }
        if (rows_[i] != next[i]) {
            rows_[i] = next[i];
            emit dataChanged(index(i), index(i));
        }
    }
    if (count() != before) {
        emit countChanged();
    }
}

} // namespace torvane::permissions

#include "moc_KeyedRows.cpp"
