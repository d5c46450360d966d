// The keyed update of a list's rows, and the keyed list model on it: an update removes, moves,
// inserts and changes only the rows that differ, so a view's delegates keep their state.

#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/kit/KeyedRowsUpdate.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using torvane::kit::KeyedRowsModel;
using torvane::kit::updateKeyedRows;

namespace {

QList<QVariantMap> rows(const QString& keys, const QString& text = "") {
    QList<QVariantMap> out;
    for (const auto& key : keys.split(' ', Qt::SkipEmptyParts)) {
        out << QVariantMap{{"id", key}, {"text", text + key}};
    }
    return out;
}

QString keys(const KeyedRowsModel& model) {
    QStringList out;
    for (const auto& r : model.rows()) {
        out << r["id"].toString();
    }
    return out.join(' ');
}

struct Row {
    std::string key;
    int value = 0;
    int carried = 0; // what a shown row hands on to its new value
    bool operator==(const Row& other) const { return key == other.key && value == other.value; }
};

// "a b2 c": keys, each with its value (0 when none).
std::vector<Row> parse(const std::string& text) {
    std::vector<Row> out;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find(' ', at);
        end = end == std::string::npos ? text.size() : end;
        const auto word = text.substr(at, end - at);
        out.push_back({word.substr(0, 1), word.size() > 1 ? std::stoi(word.substr(1)) : 0});
        at = end + 1;
    }
    return out;
}

// The model's side: a view's copy of the keys, kept by the steps alone, as a view keeps its
// delegates; it must end equal to the rows.
struct Mirror {
    const std::vector<Row>& rows;
    std::vector<std::string> shown;
    int inserting = -1, insertingLast = -1, changes = 0;
    void beginRemove(int first, int last) {
        ASSERT_LE(first, last);
        shown.erase(shown.begin() + first, shown.begin() + last + 1);
    }
    void endRemove() {}
    // `to` as Qt's beginMoveRows takes it: the row before which the moved row goes, counted
    // before the move (so never the row itself nor the one after it).
    void beginMove(int from, int to) {
        ASSERT_TRUE(to < from || to > from + 1) << from << " before " << to;
        auto moved = shown[std::size_t(from)];
        shown.erase(shown.begin() + from);
        shown.insert(shown.begin() + (to > from ? to - 1 : to), moved);
    }
    void endMove() {}
    void beginInsert(int first, int last) {
        inserting = first;
        insertingLast = last;
    }
    void endInsert() {
        for (int r = inserting; r <= insertingLast; ++r) {
            shown.insert(shown.begin() + r, rows[std::size_t(r)].key);
        }
    }
    void changed(int) { ++changes; }
};

struct CarryingMirror : Mirror {
    void carry(const Row& shown, Row& next) { next.carried = shown.carried + 1; }
};

} // namespace

TEST(KeyedRowsUpdate, BringsTheRowsToTheNewListInFewSteps) {
    struct Case {
        std::string from, to;
        int inserted, removed, moved, changed;
    };
    const Case cases[] = {
        {"", "a b c", 3, 0, 0, 0},
        {"a b c", "a b c", 0, 0, 0, 0},
        {"a b c", "a b c d e", 2, 0, 0, 0},
        {"a b c", "a b1 c d", 1, 0, 0, 1},
        {"a b c", "a b1 c", 0, 0, 0, 1},
        {"a b c", "c a b", 0, 0, 1, 0},
        {"a b c d e", "e d c b a", 0, 0, 4, 0},
        {"a b c d", "b d", 0, 2, 0, 0},
        {"a b", "x a y z b w", 4, 0, 0, 0},
        {"a b c", "", 0, 3, 0, 0},
        {"a b c d e f", "f1 a c x e", 1, 2, 1, 1},
        {"a b c", "x y z", 3, 3, 0, 0},
        // A row that went down past the others moves down in one step, not every other row up.
        {"a b c d e f", "b c d e f a", 0, 0, 1, 0},
        {"a b c d e f", "a c d e b f", 0, 0, 1, 0},
        {"a b c d", "b c x d a", 1, 0, 1, 0},
        {"a b c d e", "b a d c e", 0, 0, 2, 0},
    };
    for (const auto& c : cases) {
        auto rows = parse(c.from);
        auto next = parse(c.to);
        const auto wanted = next;
        Mirror mirror{rows, {}};
        for (const auto& r : rows) {
            mirror.shown.push_back(r.key);
        }
        const auto done = updateKeyedRows(
            rows, next, [](const Row& r) { return r.key; }, mirror);
        const auto label = c.from + " -> " + c.to;
        EXPECT_EQ(rows, wanted) << label;
        std::vector<std::string> keys;
        keys.reserve(rows.size());
        for (const auto& r : rows) {
            keys.push_back(r.key);
        }
        EXPECT_EQ(mirror.shown, keys) << label << ": the steps a view saw end where the rows are";
        EXPECT_EQ(done.inserted, c.inserted) << label;
        EXPECT_EQ(done.removed, c.removed) << label;
        EXPECT_EQ(done.moved, c.moved) << label;
        EXPECT_EQ(done.changed, c.changed) << label;
        EXPECT_EQ(mirror.changes, c.changed) << label;
    }
}

TEST(KeyedRowsUpdate, KeepsARowThatShowsTheSameAndCarriesWhatTheModelHandsOn) {
    auto rows = parse("a b1 c");
    rows[1].carried = 5;
    auto next = parse("a b2 c");
    CarryingMirror mirror{{rows, {"a", "b", "c"}}};
    // Values that differ only in their last digit show the same: nothing changes.
    const auto sameTens = [](const Row& x, const Row& y) { return x.value / 10 == y.value / 10; };
    auto kept = updateKeyedRows(
        rows, next, [](const Row& r) { return r.key; }, mirror, sameTens);
    EXPECT_EQ(kept.changed, 0);
    EXPECT_EQ(rows[1].value, 1) << "a row that shows the same keeps its value";
    next = parse("a b20 c");
    auto changed = updateKeyedRows(
        rows, next, [](const Row& r) { return r.key; }, mirror, sameTens);
    EXPECT_EQ(changed.changed, 1);
    EXPECT_EQ(rows[1].value, 20);
    EXPECT_EQ(rows[1].carried, 6) << "the shown row's carried value, handed on before the compare";
}

TEST(KeyedRows, UpdatesOnlyWhatChangedAndEndsInTheNewOrder) {
    torvane::runtime::testing::app();
    KeyedRowsModel model({"id", "text"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &KeyedRowsModel::countChanged);

    struct Step {
        QString to;
        QString text;
        int inserts, removes, moves, changes;
    };
    const Step steps[] = {
        {"a b c", "", 1, 0, 0, 0},     {"a b c", "", 0, 0, 0, 0}, // the same rows: nothing at all
        {"a b c", "new ", 0, 0, 0, 3},                            // same keys, other values
        {"c a b", "new ", 0, 0, 1, 0},                            // one row moved up
        {"a b c", "new ", 0, 0, 1, 0},                            // and down again
        {"c a b", "new ", 0, 0, 1, 0},                            // and up once more
        {"c x b", "new ", 1, 1, 0, 0},                            // one gone, one new in its place
        {"b c b", "new ", 0, 1, 1, 0}, // a repeated key keeps its first row
        {"", "", 0, 1, 0, 0},          // a run of rows goes in one step, as it came in one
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
