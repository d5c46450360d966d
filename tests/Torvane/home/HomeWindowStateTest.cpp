// The Home window's root decisions on the Home model linked to the stand-in host: which thread
// the pane holds, the connection banner's wait, and the delete confirmation, whose failure stays
// on screen with its text and is reported.

#include "Torvane/home/window/HomeWindowState.h"

#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/log/HomeLogListModel.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;

TEST(HomeWindowStateTest, ThePaneHoldsTheOpenThread) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    HomeWindowState state(h.chat.continuous);
    state.setModel(&model);
    EXPECT_FALSE(state.showsChat());

    model.openThread(h.itemOf("a"));
    EXPECT_TRUE(state.showsChat());
    EXPECT_EQ(state.threadItemID(), "a");
    EXPECT_EQ(state.threadChatID(), "a");
    model.openThread(h.itemOf("b"));
    EXPECT_EQ(state.threadItemID(), "b");

    // Open but with nothing selected any more: closed.
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    EXPECT_FALSE(state.showsChat());
    EXPECT_EQ(state.threadItemID(), "");
    model.openThread(h.itemOf("a"));
    model.closeThread();
    EXPECT_FALSE(state.showsChat());
}

// The Home's clock ticks only while the Home is on screen; a day that passed while it was off
// screen moves the log's headings on as soon as it shows again.
TEST(HomeWindowStateTest, TheClockTicksOnScreenOnlyAndTheHeadingsCatchUpWhenTheHomeShows) {
    HomeHarness h;
    auto& model = *h.model;
    // Noon of the day the chat was written in.
    h.chat.clock.set(identity::TimePoint(std::chrono::seconds(1'779'969'600)));
    auto chat = chatSummary("a", "2026-05-28T11:00:00Z");
    chat.createdAt = chat.updatedAt;
    h.chat.pushSnapshot(stateOf({chat}));
    HomeLog log;
    log.setModel(&model);
    const auto headings = [&] {
        std::vector<std::string> out;
        for (const auto& e : log.entries()->entries()) {
            if (const auto* heading = e.entry.heading()) {
                out.push_back(heading->title);
            }
        }
        return out;
    };
    ASSERT_EQ(headings(), std::vector<std::string>{"Today"});
    HomeWindowState state(h.chat.continuous);
    state.setModel(&model);
    QSignalSpy nows(model.homeClock(), &HomeClock::nowChanged);
    QSignalSpy todays(model.homeClock(), &HomeClock::todayChanged);

    state.setOnScreen(true);
    h.chat.clock.advance(10);
    h.chat.continuous->advance(HomeClock::interval);
    EXPECT_EQ(nows.count(), 2) << "read on coming on screen, then ticked";

    // Off screen over midnight: nothing ticks.
    state.setOnScreen(false);
    h.chat.clock.advance(86400);
    h.chat.continuous->advance(HomeClock::interval * 10);
    EXPECT_EQ(nows.count(), 2);
    EXPECT_EQ(todays.count(), 0);

    state.setOnScreen(true);
    EXPECT_EQ(todays.count(), 1);
    EXPECT_TRUE(spinUntil([&] {
        return headings() == std::vector<std::string>{"Yesterday", "Today"};
    })) << "the headings stayed on the old day";
}

TEST(HomeWindowStateTest, TheConnectionBannerWaitsTwoSeconds) {
    HomeHarness h;
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    HomeWindowState state(timers);
    using std::chrono::milliseconds;

    // A problem that clears within the wait never shows.
    state.setConnectionStatus("Connecting…");
    timers->advance(milliseconds(1900));
    EXPECT_EQ(state.shownStatus(), "");
    state.setConnectionStatus("");
    timers->advance(milliseconds(5000));
    EXPECT_EQ(state.shownStatus(), "");

    // One that lasts shows after two seconds; a changed text replaces it at once.
    state.setConnectionStatus("Connecting…");
    timers->advance(milliseconds(1000));
    // A change during the wait restarts it.
    state.setConnectionStatus("Still connecting: starting");
    timers->advance(milliseconds(1500));
    EXPECT_EQ(state.shownStatus(), "");
    timers->advance(milliseconds(500));
    EXPECT_EQ(state.shownStatus(), "Still connecting: starting");
    state.setConnectionStatus("The local runtime is not running.");
    EXPECT_EQ(state.shownStatus(), "The local runtime is not running.");
    // Connected: gone at once.
    state.setConnectionStatus("");
    EXPECT_EQ(state.shownStatus(), "");
}

// Timers handed in take over a wait under way: the old ones no longer show the banner, the new
// ones start the wait again; handing them back restores the timers the state was made with.
TEST(HomeWindowStateTest, HandedTimersTakeOverTheBannersWait) {
    auto made = std::make_shared<runtime::ManualTimerSource>();
    auto handed = std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers given(handed);
    HomeWindowState state(made);
    using std::chrono::milliseconds;

    state.setConnectionStatus("Connecting…");
    made->advance(milliseconds(1500));
    state.setTimers(&given);
    made->advance(milliseconds(5000));
    EXPECT_EQ(state.shownStatus(), "");
    handed->advance(milliseconds(1900));
    EXPECT_EQ(state.shownStatus(), "");
    handed->advance(milliseconds(100));
    EXPECT_EQ(state.shownStatus(), "Connecting…");

    state.setConnectionStatus("");
    state.setTimers(nullptr);
    state.setConnectionStatus("Connecting…");
    handed->advance(milliseconds(5000));
    EXPECT_EQ(state.shownStatus(), "");
    made->advance(milliseconds(2000));
    EXPECT_EQ(state.shownStatus(), "Connecting…");
}

TEST(HomeWindowStateTest, ConfirmedDeleteClosesTheConfirmation) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    HomeWindowState state(h.chat.continuous);
    state.setModel(&model);
    model.openThread(h.itemOf("a"));
    model.setDeleting(h.itemOf("a"));
    EXPECT_TRUE(state.confirmsDelete());

    state.confirmDelete();
    EXPECT_TRUE(state.deleteBusy());
    ASSERT_TRUE(spinUntil([&] { return !state.deleteBusy(); }));
    EXPECT_FALSE(state.confirmsDelete());
    EXPECT_EQ(state.deleteError(), "");
    EXPECT_FALSE(state.showsChat());
    EXPECT_EQ(h.chat.received("chat.delete"), 1u);
    const auto actions = h.chat.recorded("ui_action");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().at("controlId"), "HomeKeys.confirm_delete_chat");
    EXPECT_TRUE(h.chat.recorded("native_failure").empty());

    // Dismissing without choosing clears the waiting item.
    model.setDeleting(h.itemOf("a"));
    state.dismissDelete();
    EXPECT_FALSE(model.deleting());
}

TEST(HomeWindowStateTest, AFailedDeleteStaysWithItsErrorAndIsReported) {
    HomeHarness h(R"({"chat": {"agent": false, "refuseDelete": "No deleting today."}})");
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a"), chatSummary("b")}));
    HomeWindowState state(h.chat.continuous);
    state.setModel(&model);
    model.openThread(h.itemOf("a"));
    model.setDeleting(h.itemOf("a"));

    state.confirmDelete();
    ASSERT_TRUE(spinUntil([&] { return !state.deleteBusy(); }));
    EXPECT_TRUE(state.confirmsDelete());
    EXPECT_TRUE(state.deleteError().contains("No deleting today."))
        << state.deleteError().toStdString();
    EXPECT_TRUE(state.showsChat());
    const auto failures = h.chat.recorded("native_failure");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().at("workflow"), "delete_chat");

    // Another thread waiting, or none, does not carry the last one's error.
    model.setDeleting(h.itemOf("b"));
    EXPECT_EQ(state.deleteError(), "");
    model.setDeleting(h.itemOf("a"));
    state.confirmDelete();
    ASSERT_TRUE(spinUntil([&] { return !state.deleteBusy(); }));
    EXPECT_FALSE(state.deleteError().isEmpty());
    state.dismissDelete();
    EXPECT_FALSE(state.confirmsDelete());
    EXPECT_EQ(state.deleteError(), "");
}

TEST(HomeWindowStateTest, ResetAndUndoRunAsTheUsersActions) {
    HomeHarness h;
    auto& model = *h.model;
    h.chat.pushSnapshot(stateOf({chatSummary("a")}));
    HomeWindowState state(h.chat.continuous);
    state.setModel(&model);
    HomeZoom zoom(h.chat.defaults, h.chat.clock);
    state.zoom = &zoom;
    auto controls = [&] {
        std::vector<std::string> out;
        for (const auto& p : h.chat.recorded("ui_action")) {
            out.push_back(std::string(p.at("controlId").as_string()));
        }
        return out;
    };

    zoom.zoomIn();
    state.resetZoom();
    EXPECT_EQ(zoom.scale(), 1);
    EXPECT_EQ(controls(), std::vector<std::string>{"HomeZoomBadge.actual_size"});

    model.toggleHidden(h.itemOf("a"));
    ASSERT_TRUE(model.undo());
    EXPECT_TRUE(model.chat().isHidden("a"));
    state.takeUndo();
    EXPECT_FALSE(model.undo());
    EXPECT_FALSE(model.chat().isHidden("a"));
    EXPECT_EQ(controls(),
              (std::vector<std::string>{"HomeZoomBadge.actual_size", "HomeLogView.undo"}));
    // Nothing on offer: nothing runs.
    state.takeUndo();
    EXPECT_EQ(controls().size(), 2u);
}
