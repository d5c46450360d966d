#pragma once
// A list model of rows that carry their own key: each update brings the shown rows to the new
// ones by key (updateKeyedRows), so that a view's delegates keep their state across updates.
// Rows are maps from role name to value; the roles are fixed at construction.
//
// GUI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::kit {

class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each list belongs to the model that fills it.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles`: the role names; `key`: the role that tells rows apart.
    KeyedRowsModel(QList<QByteArray> roles, QString key = QStringLiteral("id"),
                   QObject* parent = nullptr);

    int count() const { return int(rows_.size()); }
    const std::vector<QVariantMap>& rows() const { return rows_; }
    // Makes the list show `rows`, in their order. Two rows of one key: the later is dropped.
    void update(QList<QVariantMap> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    QString keyOf(const QVariantMap& row) const { return row.value(key_).toString(); }

    QList<QByteArray> roles_;
    QString key_;
    std::vector<QVariantMap> rows_;
};

} // namespace torvane::kit
