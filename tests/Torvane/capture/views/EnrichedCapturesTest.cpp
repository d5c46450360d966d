// The capture inspector's rows: a new capture list becomes the row inserts, removes, moves and
// changes that take the old rows to the new ones, so that views keep the rows that stay.

#include "Torvane/capture/EnrichedCaptures.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using torvane::capture::EnrichedCaptures;
using torvane::runtime::CaptureRecord;

namespace {

struct Shot {
    std::string id;
    std::string caption = "x";
    // "complete", "failed" or "skipped"; empty: no enrichment yet.
    std::string status = "complete";
};

std::vector<CaptureRecord> records(const std::vector<Shot>& shots) {
    std::vector<CaptureRecord> out;
    for (const auto& shot : shots) {
        std::string text = R"({"id":")" + shot.id + R"(","startedAt":"a","completedAt":"b")";
        if (!shot.status.empty()) {
            text += R"(,"enrichment":{"status":")" + shot.status +
                    R"(","provider":"p","model":"m","generatedAt":"g","denseCaption":")" +
                    shot.caption + R"("})";
        }
        out.push_back(torvane::contracts::decodeText<CaptureRecord>(text + "}"));
    }
    return out;
}

std::vector<std::string> ids(const EnrichedCaptures& rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.rowCount(); ++i) {
        out.push_back(rows.row(i)["id"].toString().toStdString() + ":" +
                      rows.row(i)["title"].toString().toStdString());
    }
    return out;
}

// The model's row signals, in order, as short lines.
std::vector<std::string> signalsOf(EnrichedCaptures& rows, const std::vector<Shot>& next) {
    std::vector<std::string> seen;
    const auto range = [](const char* what, int first, int last) {
        return std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last);
    };
    QObject scope;
    QObject::connect(
        &rows, &EnrichedCaptures::rowsInserted, &scope,
        [&](const QModelIndex&, int a, int b) { seen.push_back(range("insert", a, b)); });
    QObject::connect(
        &rows, &EnrichedCaptures::rowsRemoved, &scope,
        [&](const QModelIndex&, int a, int b) { seen.push_back(range("remove", a, b)); });
    QObject::connect(&rows, &EnrichedCaptures::rowsMoved, &scope,
                     [&](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                         seen.push_back(range("move", a, b) + " to " + std::to_string(to));
                     });
    QObject::connect(&rows, &EnrichedCaptures::dataChanged, &scope,
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         seen.push_back(range("change", a.row(), b.row()));
                     });
    QObject::connect(&rows, &EnrichedCaptures::modelReset, &scope,
                     [&] { seen.push_back("reset"); });
    rows.update(records(next));
    return seen;
}

} // namespace

TEST(EnrichedCapturesTest, ANewListBecomesTheRowChangesThatLeadToIt) {
    struct Case {
        const char* name;
        std::vector<Shot> before;
        std::vector<Shot> after;
        std::vector<std::string> changes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"the first list inserts its rows at once",
         {},
         {{"a"}, {"b"}, {"c"}},
         {"insert 0-2"},
         {"a:x", "b:x", "c:x"}},
        {"the same list again changes nothing", {{"a"}, {"b"}}, {{"a"}, {"b"}}, {}, {"a:x", "b:x"}},
        {"a changed caption changes its row alone",
         {{"a"}, {"b"}},
         {{"a"}, {"b", "y"}},
         {"change 1-1"},
         {"a:x", "b:y"}},
        {"a capture gone is removed",
         {{"a"}, {"b"}, {"c"}},
         {{"a"}, {"c"}},
         {"remove 1-1"},
         {"a:x", "c:x"}},
        {"neighbours gone leave together",
         {{"a"}, {"b"}, {"c"}, {"d"}},
         {{"a"}, {"d"}},
         {"remove 1-2"},
         {"a:x", "d:x"}},
        {"new captures go in their places",
         {{"a"}, {"c"}},
         {{"a"}, {"b"}, {"c"}, {"d"}},
         {"insert 1-1", "insert 3-3"},
         {"a:x", "b:x", "c:x", "d:x"}},
        {"a capture that moved takes its row along",
         {{"a"}, {"b"}, {"c"}},
         {{"c"}, {"a"}, {"b"}},
         {"move 2-2 to 0"},
         {"c:x", "a:x", "b:x"}},
        {"a moved row that changed is moved, then changed",
         {{"a"}, {"b"}},
         {{"b", "y"}, {"a"}},
         {"move 1-1 to 0", "change 0-0"},
         {"b:y", "a:x"}},
        {"an enrichment only shows once it completes",
         {{"a"}, {"b", "x", "failed"}, {"c", "x", ""}},
         {{"a"}, {"b", "x", "failed"}, {"c"}},
         {"insert 1-1"},
         {"a:x", "c:x"}},
        {"a row whose enrichment no longer counts leaves",
         {{"a"}, {"b"}},
         {{"a", "x", "skipped"}, {"b"}},
         {"remove 0-0"},
         {"b:x"}},
        {"an emptied list removes every row", {{"a"}, {"b"}}, {}, {"remove 0-1"}, {}},
        {"a list of other captures replaces the rows",
         {{"a"}, {"b"}},
         {{"c"}},
         {"remove 0-1", "insert 0-0"},
         {"c:x"}},
        {"a repeated id keeps a row of its own",
         {{"a"}, {"a", "y"}},
         {{"a"}, {"b"}, {"a", "y"}},
         {"insert 1-1"},
         {"a:x", "b:x", "a:y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnrichedCaptures rows;
        QAbstractItemModelTester tester(&rows,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        rows.update(records(c.before));
        // Where each row that stays was: the same row must still carry the same capture.
        std::map<std::string, QPersistentModelIndex> stay;
        for (int i = 0; i < rows.rowCount(); ++i) {
            stay.emplace(rows.row(i)["id"].toString().toStdString() + "@" + std::to_string(i),
                         QPersistentModelIndex(rows.index(i)));
        }
        EXPECT_EQ(signalsOf(rows, c.after), c.changes);
        EXPECT_EQ(ids(rows), c.rows);
        for (const auto& [was, index] : stay) {
            if (index.isValid()) {
                EXPECT_EQ(index.data(EnrichedCaptures::CaptureIdRole).toString().toStdString(),
                          was.substr(0, was.find('@')))
                    << was;
            }
        }
    }
}

TEST(EnrichedCapturesTest, RowsShowTheirCaptureUnderRoleNamesTheViewsUse) {
    EnrichedCaptures rows;
    rows.update(records({{"a", "Writing a mail"}}));
    const auto names = rows.roleNames();
    ASSERT_EQ(rows.rowCount(), 1);
    const auto capture = rows.index(0).data(names.key("capture")).toMap();
    EXPECT_EQ(capture["title"], "Writing a mail");
    EXPECT_EQ(capture["denseCaption"], "Writing a mail");
    EXPECT_EQ(rows.index(0).data(names.key("captureId")), "a");
    EXPECT_FALSE(rows.index(1).data(names.key("capture")).isValid());
}
