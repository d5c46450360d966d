// The Home's dock page on the dock's model and the Home of the stand-in host's link: the rows it
// takes from the rail and when it builds them again, the order it tells the Home, the heading's
// count, the empty page while loading and after, the Home's navigation requests it takes or
// hands back to the log, the "All chats" link, and the cards that know they sit on the page.

#include "Torvane/home/peek/HomeDockPage.h"

#include "tests/Torvane/home/peek/DockPageHarness.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using torvane::home::peek::HomeDockPage;
using torvane::runtime::testing::spinUntil;

namespace {

using IDs = std::vector<std::string>;

IDs listedIDs(const HomeModel& model) {
    IDs out;
    for (const auto& item : model.listed) {
        out.push_back(item.id);
    }
    return out;
}

// The entries the page's list draws: the heading's id and detail, then the rows' item ids.
IDs drawn(const HomeDockPage& page) {
    IDs out;
    for (const auto& d : page.entries()->entries()) {
        if (const auto* h = d.entry.heading()) {
            out.push_back(h->id + (h->detail && !h->detail->empty() ? ": " + *h->detail : ""));
        } else {
            out.push_back(d.entry.row()->item->id);
        }
    }
    return out;
}

HomeItem item(std::string id, std::string title) {
    HomeItem i;
    i.id = std::move(id);
    i.title = std::move(title);
    return i;
}

struct Page {
    DockPageHarness h;
    HomeDockPage page;
    explicit Page(const IDs& chats) {
        h.hold(chats);
        h.model->setShowsDock(true);
        page.setModel(h.model.get());
        page.setDock(h.dock.get());
    }
};

} // namespace

TEST(HomeDockPage, CountsItsThreadsAndTakesTheRailsItemsInOrderTheFirstOfAnIdWinning) {
    EXPECT_EQ(HomeDockPage::threadCount(0), "");
    EXPECT_EQ(HomeDockPage::threadCount(1), "1 thread");
    EXPECT_EQ(HomeDockPage::threadCount(3), "3 threads");
    EXPECT_EQ(HomeDockPage::threadCount(12), "12 threads");

    const HomeItemList items{item("a", "first a"), item("b", "b"), item("a", "second a"),
                             item("c", "c")};
    struct Case {
        const char* name;
        IDs rail;
        std::vector<std::string> titles;
    } cases[] = {
        {"rail order, not the Home's", {"c", "a", "b"}, {"c", "first a", "b"}},
        {"an id the Home lacks is left out", {"gone", "b", "deleted"}, {"b"}},
        {"an empty rail", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> titles;
        for (const auto& shared : HomeDockPage::itemsOf(items, c.rail)) {
            titles.push_back(shared->title);
        }
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

TEST(HomeDockPage, FollowsTheRailsOrderAndBuildsAgainOnlyWhenItsIdsChange) {
    Page p({"c1", "c2", "c3"});
    ASSERT_EQ(p.h.rail(), (IDs{"c1", "c2", "c3"}));
    EXPECT_EQ(drawn(p.page), (IDs{"home-heading: 3 threads", "c1", "c2", "c3"}));
    EXPECT_EQ(p.page.stickyRows(), QStringList{"home-heading"});
    EXPECT_EQ(p.page.countText(), "3 threads");
    // The previous and next chat commands walk the page's order.
    EXPECT_EQ(listedIDs(*p.h.model), (IDs{"c1", "c2", "c3"}));

    // The rail rebuilt with the same rows reaches nothing.
    const int builds = p.page.builds();
    p.h.dock->refreshItems();
    DockPageHarness::settle();
    EXPECT_EQ(p.page.builds(), builds);

    // c3 is now the newest: the rail puts it first, and so do the page and the Home's order.
    QSignalSpy rows(&p.page, &HomeDockPage::rowsChanged);
    p.h.hold({"c3", "c1", "c2"});
    ASSERT_EQ(p.h.rail(), (IDs{"c3", "c1", "c2"}));
    EXPECT_EQ(drawn(p.page), (IDs{"home-heading: 3 threads", "c3", "c1", "c2"}));
    EXPECT_EQ(listedIDs(*p.h.model), (IDs{"c3", "c1", "c2"}));
    EXPECT_EQ(rows.count(), 1);

    // One entry left: "1 thread".
    p.h.hold({"c2"});
    EXPECT_EQ(drawn(p.page), (IDs{"home-heading: 1 thread", "c2"}));
}

TEST(HomeDockPage, AnEmptyRailShowsTheSpinnerWhileTheHomeLoadsThenAllClear) {
    DockPageHarness h;
    HomeDockPage page;
    page.setModel(h.model.get());
    page.setDock(h.dock.get());
    EXPECT_EQ(drawn(page), (IDs{"home-heading"}));
    EXPECT_EQ(page.countText(), "");

    auto load = h.model->load();
    ASSERT_TRUE(h.model->isLoading());
    EXPECT_TRUE(page.showsSpinner());
    EXPECT_FALSE(page.showsEmpty());
    ASSERT_TRUE(spinUntil([&] { return !h.model->isLoading(); }));
    EXPECT_FALSE(page.showsSpinner());
    EXPECT_TRUE(page.showsEmpty());
    EXPECT_EQ(page.emptyTitle(), "All clear!");
    EXPECT_EQ(page.emptyDetail(),
              "See your full history under [All chats](torvane-home://all-chats)");
}

TEST(HomeDockPage, TakesRequestsForItsRowsAndHandsTheOthersToTheLogWhereTheyWait) {
    // Six chats: the rail lists four, so c5 and c6 are not on the page.
    Page p({"c1", "c2", "c3", "c4", "c5", "c6"});
    ASSERT_EQ(drawn(p.page), (IDs{"home-heading: 4 threads", "c1", "c2", "c3", "c4"}));
    auto& model = *p.h.model;
    QSignalSpy scrolls(&p.page, &HomeDockPage::scrollRequested);

    // An item on the page: its row is scrolled to the middle and the request is used up.
    model.requestNavigation("c3");
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toString(), "c3");
    EXPECT_EQ(scrolls.at(0).at(1).toString(), "center");
    EXPECT_FALSE(model.navigationRequest());
    EXPECT_TRUE(model.showsDock());

    // No target and nothing selected: cleared, nothing scrolled.
    model.requestNavigation("not-an-item");
    EXPECT_FALSE(model.navigationRequest());
    EXPECT_FALSE(p.page.pendingJump());
    EXPECT_EQ(scrolls.count(), 1);

    // An item the dock does not list: the Home goes back to the log and the request waits for
    // it; the log on screen again takes it.
    HomeLog log;
    log.setListing(false);
    log.setModel(&model);
    model.requestNavigation("c6");
    EXPECT_FALSE(model.showsDock());
    ASSERT_TRUE(model.navigationRequest());
    EXPECT_EQ(model.navigationTargetID(), std::optional<std::string>("c6"));
    EXPECT_EQ(scrolls.count(), 1);
    log.setListing(true);
    EXPECT_FALSE(model.navigationRequest());
    EXPECT_EQ(log.pendingJump().value_or("c6"), "c6");
}

TEST(HomeDockPage, AJumpWaitsForItsRowAndTheLogOffScreenTakesNoRequest) {
    Page p({"c1", "c2"});
    auto& model = *p.h.model;
    QSignalSpy scrolls(&p.page, &HomeDockPage::scrollRequested);
    // The log kept under the page lists nothing and leaves requests alone.
    HomeLog hidden;
    hidden.setListing(false);
    hidden.setModel(&model);

    // A chat the host just made, whose row the rail has but has not told the page of yet: the
    // request for it waits, and the page scrolls to it once the rail's news arrives.
    {
        const QSignalBlocker quiet(p.h.dock.get());
        p.h.hold({"c0", "c1", "c2"});
        ASSERT_EQ(p.h.rail(), (IDs{"c0", "c1", "c2"}));
        ASSERT_EQ(p.page.rowIDs(), (IDs{"c1", "c2"}));
        model.requestNavigation("c0");
    }
    EXPECT_FALSE(model.navigationRequest());
    EXPECT_TRUE(model.showsDock());
    EXPECT_EQ(p.page.pendingJump(), std::optional<std::string>("c0"));
    EXPECT_EQ(scrolls.count(), 0);
    p.h.hold({"c0", "c1", "c2", "c3"});
    ASSERT_TRUE(spinUntil([&] { return scrolls.count() == 1; }));
    EXPECT_EQ(scrolls.at(0).at(0).toString(), "c0");
    EXPECT_FALSE(p.page.pendingJump());
    EXPECT_EQ(hidden.pendingJump(), std::nullopt);
    EXPECT_EQ(listedIDs(model), (IDs{"c0", "c1", "c2", "c3"}));
}

TEST(HomeDockPage, AllChatsShowsEveryChatAndTheWholeLogAndLeavesThePage) {
    Page p({"c1"});
    auto& model = *p.h.model;
    int allChats = 0;
    model.folders.enabled = [] { return true; };
    model.folders.showAllChats = [&] { ++allChats; };
    model.setShowing(HomeModel::List::saved);
    allChats = 0;
    model.setShowsDock(true);
    ASSERT_TRUE(model.showsDockPage());

    // The empty state's link router: whatever the address, it is "All chats", handled here.
    EXPECT_EQ(p.page.open("torvane-home://all-chats"), "handled");
    EXPECT_EQ(allChats, 1);
    EXPECT_EQ(model.showing(), HomeModel::List::all);
    EXPECT_FALSE(model.showsDock());
    const auto actions = p.h.chat.recorded("ui_action");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().at("controlId"), "HomeDockView.all_chats");
    EXPECT_EQ(actions.back().at("surface"), "home");
}

TEST(HomeDockPage, ItsCardsOfferDismissingFromTheRailAndTheLogsOfferArchiving) {
    Page p({"c1"});
    std::vector<std::string> hidden;
    const auto dockSides = [&](HomeLog& log) {
        log.sources.railDismissal = [](const HomeItem&) {
            return HomeLogSources::RailDismissal{std::string("v1"), false};
        };
        log.sources.hideActivity = [&](const HomeItem& i, const std::string&) {
            hidden.push_back(i.id);
        };
    };
    HomeLog screenLog;
    screenLog.setModel(p.h.model.get());
    dockSides(screenLog);
    dockSides(*p.page.log());
    const auto actions = [](HomeLog& log) {
        std::vector<std::string> out;
        for (const auto& icon : log.icons("c1")) {
            out.push_back(icon.toMap().value("action").toString().toStdString());
        }
        return out;
    };
    const auto onPage = actions(*p.page.log());
    const auto inLog = actions(screenLog);
    EXPECT_NE(std::find(onPage.begin(), onPage.end(), "dismiss_thread"), onPage.end());
    EXPECT_EQ(std::find(onPage.begin(), onPage.end(), "hide_thread"), onPage.end());
    EXPECT_NE(std::find(inLog.begin(), inLog.end(), "hide_thread"), inLog.end());
    EXPECT_EQ(std::find(inLog.begin(), inLog.end(), "dismiss_thread"), inLog.end());
    p.page.log()->perform("c1", "dismiss_thread");
    EXPECT_EQ(hidden, (IDs{"c1"}));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
