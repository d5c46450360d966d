#include "Torvane/capture/EnrichedCaptures.h"

#include "Torvane/capture/TimestampText.h"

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
    QSet<QString> nextKeys;
    for (const auto& row : next) {
        nextKeys.insert(row.key);
    }

    // Rows that left the list go first, a run of neighbours at a time.
    for (int last = rowCount() - 1; last >= 0; --last) {
        if (nextKeys.contains(rows_[static_cast<std::size_t>(last)].key)) {
            continue;
        }
        int first = last;
        while (first > 0 && !nextKeys.contains(rows_[static_cast<std::size_t>(first - 1)].key)) {
            --first;
        }
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first;
    }

    // Every row left is in the new list; put each in its place, and the new ones beside it.
    QSet<QString> kept;
    for (const auto& row : rows_) {
        kept.insert(row.key);
    }
    for (int at = 0; at < static_cast<int>(next.size()); ++at) {
        auto& wanted = next[static_cast<std::size_t>(at)];
        if (!kept.contains(wanted.key)) {
            int end = at + 1;
            while (end < static_cast<int>(next.size()) &&
                   !kept.contains(next[static_cast<std::size_t>(end)].key)) {
                ++end;
            }
            beginInsertRows({}, at, end - 1);
            rows_.insert(rows_.begin() + at, std::make_move_iterator(next.begin() + at),
                         std::make_move_iterator(next.begin() + end));
            endInsertRows();
            at = end - 1;
            continue;
        }
        const auto from = std::find_if(rows_.begin() + at, rows_.end(),
                                       [&](const Row& row) { return row.key == wanted.key; });
        const int fromRow = static_cast<int>(from - rows_.begin());
        if (fromRow != at) {
            beginMoveRows({}, fromRow, fromRow, {}, at);
            std::rotate(rows_.begin() + at, from, from + 1);
            endMoveRows();
        }
        auto& row = rows_[static_cast<std::size_t>(at)];
        if (row.shown != wanted.shown) {
            row.shown = std::move(wanted.shown);
            const auto changed = index(at);
            emit dataChanged(changed, changed, {CaptureRole});
        }
    }
}

} // namespace torvane::capture

#include "moc_EnrichedCaptures.cpp"
