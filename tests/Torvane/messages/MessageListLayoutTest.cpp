// The transcript list's layout engine, driven as its view drives it: a small stand-in view loads
// the rows the engine makes visible and reports the heights their content takes, passes run only
// when the engine asked for one (a turn of the event loop), and the clock and timers are the
// test's own.

#include "Torvane/messages/MessageListLayout.h"

#include "Torvane/messages/MessageListScroll.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace torvane::messages;

namespace {

using ID = MessageListID;
using Change = MessageListChange;

std::vector<ID> rows(std::initializer_list<const char*> keys) {
    std::vector<ID> out;
    for (const char* k : keys) {
        out.push_back(ID::message(k));
    }
    return out;
}

std::vector<ID> numbered(int count, int from = 0) {
    std::vector<ID> out;
    for (int i = from; i < from + count; ++i) {
        out.push_back(ID::message(QString::number(i)));
    }
    return out;
}

// A view of the engine: it loads every row the engine makes visible and reports the height its
// content takes at once, as a Qt Quick row does when it is made.
struct StandInView {
    StandInView(bool followsBottom = true, double estimated = 100, bool arrivals = false)
        : scroll(followsBottom) {
        MessageListLayout::Host host;
        host.schedule = [this] { ++scheduled; };
        host.now = [this] { return now; };
        host.after = [this](double delay, std::function<void()> action) {
            timers.push_back({now + delay, std::move(action)});
        };
        host.placed = [this] { load(); };
        host.startArrival = [this](const ID& id, double delay) { started[id.key] = delay; };
        host.isLoaded = [this](const ID& id) { return loaded.count(name(id)) > 0; };
        layout = std::make_unique<MessageListLayout>(&scroll, estimated, arrivals, host);
        layout->resize(400, 300);
    }

    static QString name(const ID& id) {
        return id.kind == ID::Kind::footer   ? QStringLiteral("footer")
               : id.kind == ID::Kind::header ? QStringLiteral("header")
                                             : id.key;
    }
    void load() {
        const auto [first, last] = layout->visibleRows();
        for (int r = first; r < last; ++r) {
            const auto& id = layout->idAt(r);
            if (loaded.insert(name(id)).second) {
                layout->reportHeight(id, heightOf(name(id)), 400);
            }
        }
    }
    double heightOf(const QString& key) const {
        auto it = heights.find(key);
        return it == heights.end() ? 50 : it->second;
    }
    // The content of a loaded row takes a new height.
    void grow(const QString& key, double height) {
        heights[key] = height;
        if (loaded.count(key)) {
            layout->reportHeight(ID::message(key), height, 400);
        }
    }
    // One turn of the event loop: the pass the engine asked for, if any.
    bool turn() {
        if (scheduled == 0) {
            return false;
        }
        EXPECT_EQ(scheduled, 1) << "more than one pass asked for in one turn";
        scheduled = 0;
        layout->layoutPass();
        return true;
    }
    int settle() {
        int turns = 0;
        while (turn()) {
            ++turns;
            EXPECT_LT(turns, 50) << "the layout never settles";
            if (turns >= 50) {
                break;
            }
        }
        return turns;
    }
    void advance(double seconds) {
        now += seconds;
        auto due = std::move(timers);
        timers.clear();
        for (auto& [at, action] : due) {
            if (at <= now) {
                action();
            } else {
                timers.push_back({at, std::move(action)});
            }
        }
    }
    double bottomGap() const {
        return layout->contentHeight() - (layout->contentY() + layout->viewportHeight());
    }
    double offsetOf(const QString& key) const {
        return layout->rowTop(*layout->rowOf(ID::message(key))) - layout->contentY();
    }

    MessageListScroll scroll;
    std::unique_ptr<MessageListLayout> layout;
    int scheduled = 0;
    double now = 100;
    std::vector<std::pair<double, std::function<void()>>> timers;
    std::set<QString> loaded;
    std::map<QString, double> heights;
    std::map<QString, double> started;
};

} // namespace

TEST(MessageListDifference, TurnsOneListIntoAnotherWithTheFewestRemovalsAndInsertions) {
    using K = Change::Kind;
    struct Case {
        const char* name;
        std::vector<ID> from, to;
        std::vector<Change> expected;
    };
    const Case cases[] = {
        {"nothing to nothing", {}, {}, {}},
        {"first population",
         {},
         rows({"a", "b"}),
         {{K::insertion, 0, ID::message("a")}, {K::insertion, 1, ID::message("b")}}},
        {"same rows", rows({"a", "b"}), rows({"a", "b"}), {}},
        {"append", rows({"a", "b"}), rows({"a", "b", "c"}), {{K::insertion, 2, ID::message("c")}}},
        {"prepend", rows({"a", "b"}), rows({"z", "a", "b"}), {{K::insertion, 0, ID::message("z")}}},
        {"remove from the middle, highest first",
         rows({"a", "b", "c", "d"}),
         rows({"a", "d"}),
         {{K::removal, 2, ID::message("c")}, {K::removal, 1, ID::message("b")}}},
        {"move is one removal and one insertion",
         rows({"a", "b", "c"}),
         rows({"b", "c", "a"}),
         {{K::removal, 0, ID::message("a")}, {K::insertion, 2, ID::message("a")}}},
        {"replace one",
         rows({"a", "b", "c"}),
         rows({"a", "x", "c"}),
         {{K::removal, 1, ID::message("b")}, {K::insertion, 1, ID::message("x")}}},
        {"header and footer around rows",
         {ID::header(), ID::message("a")},
         {ID::header(), ID::message("a"), ID::footer()},
         {{K::insertion, 2, ID::footer()}}},
        {"a repeated identity pairs in order",
         rows({"a", "a", "b"}),
         rows({"a", "b"}),
         {{K::removal, 1, ID::message("a")}}},
        {"a repeated identity pairs in order past a common start that holds it",
         rows({"a", "a", "b"}),
         rows({"a", "b", "a"}),
         {{K::removal, 2, ID::message("b")}, {K::insertion, 1, ID::message("b")}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(difference(c.from, c.to), c.expected) << c.name;
    }
}

TEST(MessageListDifference, ReordersOfLongListsStayMinimal) {
    // Reversing keeps one row; every other row moves.
    auto from = numbered(2000);
    auto to = from;
    std::reverse(to.begin(), to.end());
    const auto changes = difference(from, to);
    EXPECT_EQ(changes.size(), 2u * 1999u);
    // Applying the changes to the old list gives the new one.
    auto applied = from;
    for (const auto& c : changes) {
        if (c.kind == Change::Kind::removal) {
            applied.erase(applied.begin() + c.offset);
        } else {
            applied.insert(applied.begin() + c.offset, c.id);
        }
    }
    EXPECT_EQ(applied, to);
}

TEST(MessageListLayout, EverythingWithinOneTurnIsAppliedByOnePass) {
    StandInView v;
    v.layout->update(numbered(3));
    v.layout->update(numbered(4));
    v.layout->reportHeight(ID::message("0"), 30, 400);
    v.scroll.scrollToBottom();
    EXPECT_EQ(v.scheduled, 1);
    EXPECT_EQ(v.layout->rowCount(), 0);
    EXPECT_EQ(v.layout->listed(), numbered(4)) << "the rows told last, before the pass";
    v.turn();
    EXPECT_EQ(v.layout->rowCount(), 4);
    EXPECT_EQ(v.layout->listed(), numbered(4));
    EXPECT_EQ(v.layout->passes(), 1u);
    v.settle();
    // Once settled nothing asks for another pass.
    EXPECT_EQ(v.scheduled, 0);
}

TEST(MessageListLayout, HeightReportsFollowTheirRules) {
    struct Case {
        const char* name;
        double height;
        bool schedules;
        std::optional<double> stored;
    };
    const Case cases[] = {
        {"a new height", 42.2, true, 43},
        {"zero is one point", 0, true, 1},
        {"less than a point is one point", 0.4, true, 1},
        {"the same height after rounding up", 49.5, false, 50},
        {"negative", -3, false, 50},
        {"not a number", std::nan(""), false, 50},
        {"infinite", INFINITY, false, 50},
    };
    for (const auto& c : cases) {
        StandInView v;
        v.layout->update(rows({"a"}));
        v.settle();
        ASSERT_EQ(v.layout->measured(ID::message("a"))->first, 50) << c.name;
        v.layout->reportHeight(ID::message("a"), c.height, 400);
        EXPECT_EQ(v.scheduled == 1, c.schedules) << c.name;
        v.settle();
        EXPECT_EQ(v.layout->measured(ID::message("a"))->first, *c.stored) << c.name;
    }
}

// A long list's heights are kept by identity for the list's life: reported for thousands of rows,
// they stay each with its row when the rows are reversed, when one leaves and when it comes back.
TEST(MessageListLayout, HeightsStayWithTheirRowsAsALongListGrowsAndIsReordered) {
    constexpr int count = 3000;
    const auto heightOf = [](int i) { return double(10 + i % 97); };
    StandInView v;
    for (int i = 0; i < count; ++i) {
        v.heights[QString::number(i)] = heightOf(i);
    }
    auto ids = numbered(count);
    v.layout->update(ids);
    v.settle();
    for (int i = 0; i < count; ++i) {
        v.layout->reportHeight(ID::message(QString::number(i)), heightOf(i), 400);
    }
    v.settle();
    const auto expectKept = [&](const char* step) {
        double total = 0;
        for (int r = 0; r < v.layout->rowCount(); ++r) {
            const int i = v.layout->idAt(r).key.toInt();
            ASSERT_EQ(v.layout->rowHeight(r), heightOf(i)) << step << ": row " << i;
            total += heightOf(i);
        }
        EXPECT_EQ(v.layout->contentHeight(), total) << step;
    };
    expectKept("grown");

    std::reverse(ids.begin(), ids.end());
    v.layout->update(ids);
    v.settle();
    expectKept("reversed");

    const auto gone = std::find(ids.begin(), ids.end(), ID::message(QStringLiteral("7")));
    ASSERT_NE(gone, ids.end());
    ids.erase(gone);
    v.layout->update(ids);
    v.settle();
    EXPECT_FALSE(v.layout->rowOf(ID::message(QStringLiteral("7"))));
    expectKept("one gone");

    ids.insert(ids.begin(), ID::message(QStringLiteral("7")));
    v.layout->update(ids);
    v.settle();
    EXPECT_EQ(v.layout->measured(ID::message(QStringLiteral("7")))->first, heightOf(7));
    expectKept("back");
}

TEST(MessageListLayout, TwoReportsForOneRowWithinOneTurnLeadToOnePassWithTheLatest) {
    StandInView v;
    v.layout->update(rows({"a", "b"}));
    v.settle();
    const auto passes = v.layout->passes();
    v.layout->reportHeight(ID::message("a"), 70, 400);
    v.layout->reportHeight(ID::message("a"), 90, 400);
    v.settle();
    EXPECT_EQ(v.layout->passes(), passes + 1);
    EXPECT_EQ(v.layout->rowHeight(0), 90);
}

TEST(MessageListLayout, ANewListOpensAtItsEndOrItsStart) {
    for (bool follows : {true, false}) {
        StandInView v(follows);
        v.layout->update(numbered(40));
        v.settle();
        if (follows) {
            // The end exactly, though rows near it were measured only after the first pass.
            EXPECT_EQ(v.bottomGap(), 0);
            EXPECT_EQ(v.layout->contentY(), v.layout->contentHeight() - 300);
        } else {
            EXPECT_EQ(v.layout->contentY(), 0);
        }
        EXPECT_FALSE(v.scroll.request().has_value()) << "the opening request is carried out";
    }
}

TEST(MessageListLayout, AnEmptyListHasNoRowsAndIgnoresRequests) {
    StandInView v;
    v.layout->update({});
    v.scroll.scrollTo("x", 0.5);
    v.settle();
    EXPECT_EQ(v.layout->rowCount(), 0);
    EXPECT_EQ(v.layout->contentY(), 0);
    EXPECT_EQ(v.layout->visibleRows(), std::pair(0, 0));
    EXPECT_TRUE(v.scroll.request().has_value()) << "a target that cannot be reached waits";
}

// The reader's place (the first visible row's distance from the top of the visible area) across
// programme-driven changes, for a reader in the middle of a long list.
TEST(MessageListLayout, ChangesAboveTheVisibleAreaDoNotMoveTheVisibleRows) {
    struct Case {
        const char* name;
        std::function<void(StandInView&)> change;
    };
    const Case cases[] = {
        {"rows inserted above",
         [](StandInView& v) {
             auto ids = numbered(3, 100);
             auto rest = numbered(60);
             ids.insert(ids.end(), rest.begin(), rest.end());
             v.layout->update(ids);
         }},
        {"a row above removed",
         [](StandInView& v) {
             auto ids = numbered(60);
             ids.erase(ids.begin() + 2);
             v.layout->update(ids);
         }},
        {"a row above grows",
         [](StandInView& v) { v.layout->reportHeight(ID::message("25"), 400, 400); }},
        {"rows appended at the end", [](StandInView& v) { v.layout->update(numbered(70)); }},
    };
    for (const auto& c : cases) {
        StandInView v;
        v.layout->update(numbered(60));
        v.settle();
        // The reader scrolls up into the middle, and the rows there are measured.
        v.layout->scrollByUser(1500);
        v.settle();
        ASSERT_GT(v.bottomGap(), 80) << c.name;
        const auto [first, last] = v.layout->visibleRows();
        const QString key = v.layout->idAt(first).key;
        const double before = v.offsetOf(key);
        c.change(v);
        v.settle();
        EXPECT_EQ(v.offsetOf(key), before) << c.name;
    }
}

TEST(MessageListLayout, AReaderAtTheEndStaysThereWhenContentGrowsOrArrives) {
    StandInView v;
    v.layout->update(numbered(30));
    v.settle();
    ASSERT_EQ(v.bottomGap(), 0);
    // The last message streams: it grows again and again.
    for (int i = 1; i <= 20; ++i) {
        v.grow("29", 50 + 17 * i);
        v.settle();
        EXPECT_EQ(v.bottomGap(), 0) << "after growth " << i;
    }
    v.layout->update(numbered(32));
    v.settle();
    EXPECT_EQ(v.bottomGap(), 0);
    // Within 80 points of the end still counts as the end.
    v.layout->scrollByUser(v.layout->contentY() - 60);
    v.settle();
    v.layout->update(numbered(33));
    v.settle();
    EXPECT_EQ(v.bottomGap(), 0);
}

TEST(MessageListLayout, WhileTheUserDragsNewRowsDoNotPullTheView) {
    StandInView v;
    v.layout->update(numbered(30));
    v.settle();
    v.layout->liveScrollBegan();
    v.layout->scrollByUser(v.layout->contentY() - 40);
    v.settle();
    const double y = v.layout->contentY();
    v.layout->update(numbered(32));
    v.settle();
    EXPECT_EQ(v.layout->contentY(), y) << "the rows at the top of the view stay";
    v.layout->liveScrollEnded();
    v.settle();
    // Back within 80 points of the end: the next update follows the end again.
    v.layout->scrollByUser(v.layout->contentHeight() - 300 - 70);
    v.settle();
    v.layout->update(numbered(33));
    v.settle();
    EXPECT_EQ(v.bottomGap(), 0);
}

TEST(MessageListLayout, AListThatDoesNotFollowItsEndKeepsItsTop) {
    StandInView v(false);
    v.layout->update(numbered(30));
    v.settle();
    ASSERT_EQ(v.layout->contentY(), 0);
    auto ids = numbered(2, 100);
    auto rest = numbered(30);
    ids.insert(ids.end(), rest.begin(), rest.end());
    v.layout->update(ids);
    v.settle();
    EXPECT_EQ(v.layout->contentY(), 0);
    EXPECT_EQ(v.layout->idAt(v.layout->visibleRows().first).key, "100");
}

TEST(MessageListLayout, ARowResizedAtTheUsersRequestKeepsTheFirstVisibleRowInsteadOfTheEnd) {
    StandInView v;
    v.layout->update(numbered(30));
    v.settle();
    const QString first = v.layout->idAt(v.layout->visibleRows().first).key;
    const double before = v.offsetOf(first);
    // The last row opens a section: it tells the list first, then reports its new height.
    v.layout->prepareForUserResize();
    v.grow("29", 400);
    v.settle();
    EXPECT_EQ(v.offsetOf(first), before);
    EXPECT_GT(v.bottomGap(), 0) << "the new content below is not scrolled into view";
}

TEST(MessageListLayout, AResizeKeepsTheFirstVisibleRowInPlace) {
    StandInView v;
    v.layout->update(numbered(60));
    v.settle();
    v.layout->scrollByUser(1000);
    v.settle();
    const QString first = v.layout->idAt(v.layout->visibleRows().first).key;
    const double before = v.offsetOf(first);
    v.layout->resize(400, 200);
    // The narrower rows above grow as they are measured again.
    v.layout->reportHeight(ID::message("5"), 90, 300);
    v.settle();
    EXPECT_EQ(v.offsetOf(first), before);
}

TEST(MessageListScroll, RequestsWaitForTheirRowAndTheLatestWins) {
    StandInView v;
    v.layout->update(numbered(40));
    v.settle();
    // A row that arrives only with a later update.
    v.scroll.scrollTo("late", 0.5);
    v.settle();
    EXPECT_TRUE(v.scroll.request().has_value());
    auto ids = numbered(20);
    ids.push_back(ID::message("late"));
    auto rest = numbered(20, 20);
    ids.insert(ids.end(), rest.begin(), rest.end());
    v.layout->update(ids);
    v.settle();
    EXPECT_FALSE(v.scroll.request().has_value());
    EXPECT_DOUBLE_EQ(v.offsetOf("late") + 25, 150) << "centred: the row's middle in the middle";

    // Two requests before a pass: only the latter is carried out.
    v.scroll.scrollTo("3", 0);
    v.scroll.scrollTo("30", 0);
    v.settle();
    EXPECT_EQ(v.offsetOf("30"), 0);

    // A user's scroll cancels a request that waits for its row.
    v.scroll.scrollTo("later", 0);
    v.layout->wheelBegan();
    v.layout->scrollByUser(v.layout->contentY() - 10);
    v.layout->wheelEnded();
    EXPECT_FALSE(v.scroll.request().has_value());
}

TEST(MessageListScroll, ARequestForTheEndIsCarriedOutAgainUntilHeightsSettle) {
    StandInView v;
    for (int i = 0; i < 40; ++i) {
        v.heights[QString::number(i)] = 20 + (i * 37) % 200;
    }
    v.layout->update(numbered(40));
    v.settle();
    v.layout->scrollByUser(0);
    v.settle();
    v.scroll.scrollToBottom();
    v.settle();
    EXPECT_EQ(v.bottomGap(), 0);
    EXPECT_FALSE(v.scroll.request().has_value());
}

TEST(MessageListScroll, PublishesWhetherTheViewIsAtTheEndAndWhereTheFooterIs) {
    // A list that does not follow its end, so that rows measured on the way do not pull it.
    StandInView v(false);
    std::vector<ID> ids = numbered(30);
    ids.push_back(ID::footer());
    v.heights["footer"] = 40;
    v.layout->update(ids);
    v.settle();
    EXPECT_FALSE(v.scroll.isAtBottom());
    EXPECT_FALSE(v.scroll.footerSpan().has_value());
    for (const auto& id : ids) {
        v.layout->reportHeight(id, v.heightOf(StandInView::name(id)), 400);
    }
    v.layout->scrollByUser(v.layout->contentHeight());
    v.settle();
    EXPECT_TRUE(v.scroll.isAtBottom());
    ASSERT_TRUE(v.scroll.footerSpan().has_value());
    EXPECT_EQ(*v.scroll.footerSpan(), std::pair(0.0, 40.0));

    struct Case {
        double gap;
        bool atBottom;
        std::optional<std::pair<double, double>> span;
    };
    const Case cases[] = {
        {80, true, std::nullopt},
        {81, false, std::nullopt},
        {30, true, std::pair(0.0, 10.0)},
        {0, true, std::pair(0.0, 40.0)},
    };
    for (const auto& c : cases) {
        v.layout->scrollByUser(v.layout->contentHeight() - 300 - c.gap);
        v.settle();
        ASSERT_EQ(v.bottomGap(), c.gap);
        EXPECT_EQ(v.scroll.isAtBottom(), c.atBottom) << c.gap;
        EXPECT_EQ(v.scroll.footerSpan(), c.span) << c.gap;
    }
}

TEST(MessageListScroll, AFooterInViewAboveTheVisibleBottomTellsTheGapBelowIt) {
    StandInView v(false);
    v.layout->update({ID::message("a"), ID::footer()});
    v.settle();
    // Rows of 50 points: the footer spans 50 to 100 of a 300-point view.
    ASSERT_TRUE(v.scroll.footerSpan().has_value());
    EXPECT_EQ(*v.scroll.footerSpan(), std::pair(200.0, 250.0));
}

TEST(MessageListArrival, OnlySmallBatchesOfPureInsertionsArrive) {
    struct Case {
        const char* name;
        std::vector<ID> before;
        std::vector<ID> after;
        std::map<QString, double> delays;
    };
    auto withFooter = numbered(5);
    withFooter.push_back(ID::message("new"));
    withFooter.push_back(ID::footer());
    const Case cases[] = {
        {"one row", numbered(5), numbered(6), {{"5", 0}}},
        {"three rows start 0.15 s apart",
         numbered(5),
         numbered(8),
         {{"5", 0}, {"6", 0.15}, {"7", 0.30}}},
        {"four rows", numbered(5), numbered(9), {}},
        {"a removal and an insertion", numbered(5), numbered(5, 1), {}},
        {"the footer with a new row", numbered(5), withFooter, {}},
        {"the first population", {}, numbered(2), {}},
    };
    for (const auto& c : cases) {
        StandInView v(true, 100, true);
        if (!c.before.empty()) {
            v.layout->update(c.before);
            v.settle();
        }
        v.layout->update(c.after);
        v.turn();
        std::map<QString, double> marked;
        for (const auto& id : c.after) {
            if (v.layout->isArriving(id)) {
                marked[id.key] = 0;
            }
        }
        v.settle();
        for (auto& [key, delay] : v.started) {
            delay = std::round(delay * 100) / 100;
        }
        EXPECT_EQ(v.started, c.delays) << c.name;
        EXPECT_EQ(marked.size(), c.delays.size()) << c.name;
    }
}

TEST(MessageListArrival, ABatchDuringAnEarlierOneContinuesItsSequence) {
    StandInView v(true, 100, true);
    v.layout->update(numbered(5));
    v.settle();
    v.layout->update(numbered(7));
    v.settle();
    v.now += 0.1;
    v.layout->update(numbered(8));
    v.settle();
    EXPECT_NEAR(v.started["5"], 0, 1e-9);
    EXPECT_NEAR(v.started["6"], 0.15, 1e-9);
    // The sequence would start the next row at 0.30 s after the first batch: 0.20 s from now.
    EXPECT_NEAR(v.started["7"], 0.20, 1e-9);
}

// Rows that come one at a time faster than the sequence staggers them (a quick agent's replies)
// still start one after another, but none waits longer than the last row of a full batch: the
// sequence does not run ever further ahead of the clock.
TEST(MessageListArrival, RowsComingFasterThanTheyAreStaggeredWaitNoLongerThanAFullBatch) {
    StandInView v(true, 100, true);
    v.layout->update(numbered(5));
    v.settle();
    for (int n = 6; n <= 45; ++n) {
        v.layout->update(numbered(n));
        v.settle();
        v.advance(0.05);
    }
    ASSERT_EQ(v.started.size(), 40u);
    const double fullBatch =
        (MessageListLayout::arrivalBatchLimit - 1) * MessageListLayout::arrivalStagger;
    for (const auto& [key, delay] : v.started) {
        EXPECT_LE(delay, fullBatch + 1e-9) << key.toStdString();
    }
    EXPECT_NEAR(v.started["44"], fullBatch, 1e-9) << "still one after another";
}

TEST(MessageListArrival, ANewRowTakesOnePointUntilMeasuredAndTheTimerEndsUnseenArrivals) {
    StandInView v(false, 100, true);
    v.layout->update(numbered(30));
    v.settle();
    // At the top of a list that does not follow its end, a row appended at the end is not
    // loaded: it stays arriving, one point tall, until the timer.
    v.layout->update(numbered(31));
    v.settle();
    const auto id = ID::message("30");
    EXPECT_TRUE(v.layout->isArriving(id));
    EXPECT_EQ(v.layout->rowHeight(30), 1);
    v.advance(0.39);
    EXPECT_TRUE(v.layout->isArriving(id));
    v.advance(0.02);
    EXPECT_FALSE(v.layout->isArriving(id));
    EXPECT_TRUE(v.started.empty()) << "a row without a loaded view is not animated";
    v.settle();
    EXPECT_EQ(v.layout->rowHeight(30), 100) << "the estimated height";
}

// Rows that arrive where they are not in view (the thread's model places a sent message and its
// answer by their times first, and moves them to the end when the host has them) are ended by
// the timer, unseen: they leave their one point for the estimated height, and the rows in view
// stay where they are.
TEST(MessageListArrival, UnseenArrivalsEndedByTheTimerKeepTheReadersPlace) {
    struct Case {
        const char* name;
        // Where the reader is: at the end, or this far up from it.
        double upFromEnd;
        // Rows inserted (in one turn) after this many of the 40.
        int at;
        int count;
    };
    const Case cases[] = {
        {"at the end, two rows far above", 0, 2, 2},
        {"at the end, three rows just above the view", 0, 33, 3},
        {"within the end's slack, one row above", 60, 10, 1},
        {"reading further up, three rows above", 900, 5, 3},
    };
    for (const auto& c : cases) {
        StandInView v(true, 100, true);
        v.layout->update(numbered(40));
        v.settle();
        if (c.upFromEnd > 0) {
            v.layout->scrollByUser(v.layout->contentY() - c.upFromEnd);
            v.settle();
        }
        const bool atEnd = c.upFromEnd <= MessageListLayout::bottomSlack;
        const QString first = v.layout->idAt(v.layout->visibleRows().first).key;
        const double firstOffset = v.offsetOf(first);
        auto ids = numbered(40);
        const auto added = numbered(c.count, 100);
        ids.insert(ids.begin() + c.at, added.begin(), added.end());
        v.layout->update(ids);
        v.settle();
        ASSERT_TRUE(v.layout->isArriving(added.front())) << c.name;
        v.advance(MessageListLayout::arrivalTimeout + 0.01);
        v.settle();
        ASSERT_FALSE(v.layout->isArriving(added.front())) << c.name;
        ASSERT_EQ(v.layout->rowHeight(c.at), 100) << c.name << ": the estimated height";
        if (atEnd) {
            EXPECT_EQ(v.bottomGap(), 0) << c.name;
            EXPECT_TRUE(v.scroll.isAtBottom()) << c.name;
        } else {
            EXPECT_EQ(v.offsetOf(first), firstOffset) << c.name;
            EXPECT_FALSE(v.scroll.isAtBottom()) << c.name;
        }
    }
}

// Messages sent one after another as fast as they are answered, each a row and its answer placed
// by their times first and moved to the end a turn or two later, of heights that vary and with
// the timer ending the arrivals at any point: a reader at the end stays there; one who scrolled
// up is not pulled down.
TEST(MessageListArrival, RowsSentInQuickSuccessionKeepTheEndOnlyForAReaderThere) {
    StandInView v(true, 100, true);
    std::vector<ID> ids = numbered(20);
    v.layout->update(ids);
    v.settle();
    const double steps[] = {0.05, 0.41, 0.2, 0.5, 0.1, 0.45};
    int sent = 0;
    const auto send = [&] {
        const auto mine = ID::message(QStringLiteral("sent%1").arg(sent));
        const auto answer = ID::message(QStringLiteral("answer%1").arg(sent));
        v.heights[mine.key] = 40 + (sent * 37) % 120;
        v.heights[answer.key] = 60 + (sent * 53) % 200;
        const double step = steps[sent % std::size(steps)];
        ++sent;
        ids.insert(ids.begin() + 1, {mine, answer});
        v.layout->update(ids);
        v.settle();
        v.advance(step);
        v.settle();
        ids.erase(ids.begin() + 1, ids.begin() + 3);
        ids.push_back(mine);
        ids.push_back(answer);
        v.layout->update(ids);
        v.settle();
        v.advance(0.5 - step);
        v.settle();
    };
    for (int i = 0; i < 12; ++i) {
        send();
        EXPECT_EQ(v.bottomGap(), 0) << "after message " << i;
    }
    v.layout->scrollByUser(v.layout->contentY() - 500);
    v.settle();
    const QString first = v.layout->idAt(v.layout->visibleRows().first).key;
    const double firstOffset = v.offsetOf(first);
    for (int i = 0; i < 6; ++i) {
        send();
        EXPECT_EQ(v.offsetOf(first), firstOffset) << "after message " << i << " with the reader up";
        EXPECT_GT(v.bottomGap(), MessageListLayout::bottomSlack);
    }
}

TEST(MessageListArrival, AListWithoutArrivalsNeverHasArrivingRows) {
    StandInView v(false, 100, false);
    v.layout->update(numbered(30));
    v.settle();
    v.layout->update(numbered(31));
    v.turn();
    EXPECT_FALSE(v.layout->isArriving(ID::message("30")));
    EXPECT_EQ(v.layout->rowHeight(30), 100);
}

TEST(MessageListLayout, StickyRowsFloatAtTheTopAndThenextOnePushesThemUp) {
    StandInView v(false);
    v.layout->update(numbered(40), {"0", "10"});
    v.settle();
    EXPECT_FALSE(v.layout->pinnedRow().has_value()) << "nothing floats at the very top";
    v.layout->scrollByUser(120);
    v.settle();
    ASSERT_TRUE(v.layout->pinnedRow().has_value());
    EXPECT_EQ(v.layout->pinnedRow()->first, 0);
    EXPECT_EQ(v.layout->pinnedRow()->second, 120);
    // Row 10 starts at 500: at 470 it pushes row 0 up by 20 points.
    v.layout->scrollByUser(470);
    v.settle();
    EXPECT_EQ(v.layout->pinnedRow()->second, 450);
    v.layout->scrollByUser(600);
    v.settle();
    EXPECT_EQ(v.layout->pinnedRow()->first, 10);
}

TEST(MessageListLayout, AfterTakingDownNothingRuns) {
    StandInView v(true, 100, true);
    v.layout->update(numbered(5));
    v.settle();
    v.layout->update(numbered(6));
    v.layout->disconnect();
    v.scheduled = 0;
    v.layout->layoutPass();
    EXPECT_EQ(v.layout->rowCount(), 5) << "the deferred update is dropped";
    v.layout->reportHeight(ID::message("0"), 300, 400);
    EXPECT_EQ(v.scheduled, 0);
    v.advance(1);
    EXPECT_TRUE(v.started.empty());
    EXPECT_EQ(v.scroll.coordinator(), nullptr);
}
