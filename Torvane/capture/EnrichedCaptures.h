#pragma once
// The capture inspector's rows: the recorder's captures whose enrichment completed, in the
// host's order, each with what the inspector shows of it. Rows are kept by the capture's id: a
// new capture list inserts, removes, moves and changes rows instead of replacing them all, so a
// row that stays in the list keeps its delegate, and with it whether the user opened or closed
// it.
//
// GUI thread only.

#include "Torvane/runtime/RecorderRecords.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::capture {

class EnrichedCaptures : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The recording model owns the inspector's rows.")

public:
    enum Role {
        // What a row shows: {"id", "title", "time", "denseCaption", "actions", "hasTree",
        // "treeHeading", "treeReason", "tree"}; tree nodes are {"uiElement", "content",
        // "focused", "hasChildren", "children"}.
        CaptureRole = Qt::UserRole + 1,
        // The capture's id.
        CaptureIdRole,
    };

    explicit EnrichedCaptures(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the recorder's whole capture list, as received.
    void update(const std::vector<runtime::CaptureRecord>& captures);
    // What row `row` shows (CaptureRole).
    QVariantMap row(int row) const;

private:
    struct Row {
        // The capture's id; a later capture with an id seen before in the same list gets a
        // key of its own, so that neither row takes the other's place.
        QString key;
        QVariantMap shown;
    };

    std::vector<Row> rows_;
};

} // namespace torvane::capture
