// The keyed list model: an update removes, moves, inserts and changes only the rows that
// differ, so a view's delegates keep their state.

#include "Torvane/permissions/KeyedRows.h"

#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using torvane::permissions::KeyedRows;

namespace {

QList<QVariantMap> rows(const QString& keys, const QString& text = "") {
    QList<QVariantMap> out;
    for (const auto& key : keys.split(' ', Qt::SkipEmptyParts)) {
        out << QVariantMap{{"id", key}, {"text", text + key}};
    }
    return out;
}

QString keys(const KeyedRows& model) {
    QStringList out;
    for (const auto& r : model.rows()) {
        out << r["id"].toString();
    }
    return out.join(' ');
}

} // namespace

TEST(KeyedRows, UpdatesOnlyWhatChangedAndEndsInTheNewOrder) {
    torvane::runtime::testing::app();
    KeyedRows model({"id", "text"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &KeyedRows::countChanged);

    struct Step {
        QString to;
        QString text;
        int inserts, removes, moves, changes;
    };
    const Step steps[] = {
        {"a b c", "", 3, 0, 0, 0},     {"a b c", "", 0, 0, 0, 0}, // the same rows: nothing at all
        {"a b c", "new ", 0, 0, 0, 3},                            // same keys, other values
        {"c a b", "new ", 0, 0, 1, 0},                            // one row moved up
        {"c x b", "new ", 1, 1, 0, 0},                            // one gone, one new in its place
        {"b c b", "new ", 0, 1, 1, 0}, // a repeated key keeps its first row
        {"", "", 0, 2, 0, 0},
    };
    for (const auto& s : steps) {
        inserted.clear();
        removed.clear();
        moved.clear();
        changed.clear();
        model.update(rows(s.to, s.text));
        EXPECT_EQ(inserted.count(), s.inserts) << s.to.toStdString();
        EXPECT_EQ(removed.count(), s.removes) << s.to.toStdString();
        EXPECT_EQ(moved.count(), s.moves) << s.to.toStdString();
        EXPECT_EQ(changed.count(), s.changes) << s.to.toStdString();
    }
    EXPECT_EQ(keys(model), "");
    EXPECT_EQ(count.count(), 3) << "3, then 2 after the repeat, then 0";
    model.update(rows("k"));
    EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 2).toString(), "k");
    EXPECT_EQ(model.get(0)["id"].toString(), "k");
    EXPECT_TRUE(model.get(5).isEmpty());
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 1), "id");
}
