#include "Torvane/capture/EnrichedCaptures.h"

#include "Torvane/capture/TimestampText.h"
#include "Torvane/kit/KeyedRowsUpdate.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <algorithm>

namespace torvane::capture {

namespace {

using runtime::CaptureEnrichmentStatus;
using runtime::CaptureRecord;
using runtime::CaptureSemanticTreeUpdate;
using runtime::SemanticUITreeNode;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QVariantList treeRows(const std::vector<SemanticUITreeNode>& nodes) {
    QVariantList out;
    for (const auto& node : nodes) {
        QVariantMap row;
        row["uiElement"] = q(node.uiElement);
        row["content"] = q(node.content);
        row["focused"] = node.isUserFocused;
        row["children"] = node.children ? treeRows(*node.children) : QVariantList();
        row["hasChildren"] = node.children.has_value();
        out << row;
    }
    return out;
}

QString kindWords(CaptureSemanticTreeUpdate::Kind kind) {
    return q(std::string(contracts::jsonString(kind))).replace('_', ' ');
}

QVariantMap inspectorRow(const CaptureRecord& capture) {
    const auto& enrichment = *capture.enrichment;
    QVariantMap row;
    row["id"] = q(capture.id);
    row["title"] = enrichment.denseCaption ? q(*enrichment.denseCaption) : "Screen capture";
    row["time"] = timestampText(capture.completedAt);
    row["denseCaption"] = enrichment.denseCaption ? q(*enrichment.denseCaption) : QString();
    QStringList actions;
    if (enrichment.actions) {
        int n = 0;
        for (const auto& action : *enrichment.actions) {
            actions << QString::number(++n) + ". " + q(action.caption);
        }
    }
    row["actions"] = actions;
    const auto& update = enrichment.semanticTreeUpdate;
    row["hasTree"] = update.has_value();
    if (update) {
        row["treeHeading"] = QString("Semantic tree \u00b7 ") + kindWords(update->kind);
        row["treeReason"] = update->reason ? q(*update->reason) : QString();
        row["tree"] = update->tree ? treeRows(*update->tree) : QVariantList();
    }
    return row;
}

} // namespace

EnrichedCaptures::EnrichedCaptures(QObject* parent)
    : QAbstractListModel(parent) {}

int EnrichedCaptures::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant EnrichedCaptures::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case CaptureRole:
        return row.shown;
    case CaptureIdRole:
        return row.shown.value("id");
    default:
        return {};
    }
}

QHash<int, QByteArray> EnrichedCaptures::roleNames() const {
    return {{CaptureRole, "capture"}, {CaptureIdRole, "captureId"}};
}

QVariantMap EnrichedCaptures::row(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].shown
                                        : QVariantMap();
}

void EnrichedCaptures::update(const std::vector<runtime::CaptureRecord>& captures) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    std::vector<Row> next;
    QHash<QString, int> seen;
    for (const auto& capture : captures) {
        if (!capture.enrichment ||
            capture.enrichment->status != CaptureEnrichmentStatus::complete) {
            continue;
        }
        const QString id = q(capture.id);
        const int earlier = seen[id]++;
        next.push_back(
            {earlier == 0 ? id : id + QChar(0) + QString::number(earlier), inspectorRow(capture)});
    }
    struct Steps {
        EnrichedCaptures& m;
        void beginRemove(int first, int last) { m.beginRemoveRows({}, first, last); }
        void endRemove() { m.endRemoveRows(); }
        void beginMove(int from, int to) { m.beginMoveRows({}, from, from, {}, to); }
        void endMove() { m.endMoveRows(); }
        void beginInsert(int first, int last) { m.beginInsertRows({}, first, last); }
        void endInsert() { m.endInsertRows(); }
        void changed(int row) {
            const auto changed = m.index(row);
            emit m.dataChanged(changed, changed, {CaptureRole});
        }
    } steps{*this};
    kit::updateKeyedRows(
        rows_, next, [](const Row& row) -> const QString& { return row.key; }, steps,
        [](const Row& shown, const Row& row) { return shown.shown == row.shown; });
}

} // namespace torvane::capture

#include "moc_EnrichedCaptures.cpp"
