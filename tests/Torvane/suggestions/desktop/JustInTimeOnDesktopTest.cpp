// The just-in-time watcher's window in front on the test desktop, against real windows of our
// test app whose titles change as an editor's or a mail app's do: which app and window are in
// front, the titles as the watcher keeps them, a window of its own app giving none, the desktop's
// word of each new window or title in front, and the watcher checking a window once it has
// settled under its title, on timers moved by hand, with nothing running in between.

#include "Torvane/suggestions/JustInTimeWatcher.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/X11Desktop.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using platform::desktopBackends;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

using Watcher = JustInTimeWatcher;

// A watcher on the desktop's front window, with timers moved by hand; `own` is the process whose
// windows it never reads.
struct OnDesktop {
    explicit OnDesktop(Watcher::ProcessID own = 1) {
        Watcher::Dependencies d;
        d.timers = timers;
        d.now = [t = timers] { return std::chrono::duration<double>(t->now()).count(); };
        d.windows = desktopBackends().frontWindows;
        d.identify = [](Watcher::ProcessID) { return std::optional<std::string>(); };
        d.ownPID = own;
        watcher = std::make_unique<Watcher>(std::move(d));
        watcher->shows = [] { return std::optional(Watcher::Shows::list); };
        watcher->read = [this](Watcher::ProcessID pid)
            -> identity::AppTask<std::optional<contracts::JustInTimeParameters>> {
            reads.push_back(pid);
            co_return std::nullopt;
        };
    }
    void advance(double seconds) {
        timers->advance(std::chrono::round<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
    }
    // Waits until the window in front is `pid`'s, titled `title` as the watcher keeps it.
    bool fronts(pid_t pid, const std::string& title) {
        return waitUntil([&] {
            const auto w = watcher->frontWindow();
            return w && w->pid == pid && w->title == title;
        });
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<Watcher> watcher;
    std::vector<Watcher::ProcessID> reads;
};

// The window server's number of `pid`'s window titled `title`.
std::optional<std::uint32_t> windowNumber(pid_t pid, const std::string& title) {
    std::optional<std::uint32_t> found;
    waitUntil([&] {
        for (const auto& w : desktopBackends()
                                 .x11->windowList(platform::windows::allWindows, 0)
                                 .value_or(std::vector<platform::windows::WindowInfo>{})) {
            if (w.ownerPID == pid && w.name == title && w.onScreen) {
                found = w.number;
                return true;
            }
        }
        return false;
    });
    return found;
}

void send(PeerApp& app, const std::string& line) {
    app.send(line);
    ASSERT_TRUE(app.waitForLine("ok " + line));
}

TEST(JustInTimeOnDesktop, TheWindowInFrontFollowsRealWindowsAndTheirTitles) {
    ASSERT_EQ(desktopBackends().kind, platform::DesktopBackends::Kind::x11)
        << desktopBackends().reason;
    ASSERT_NE(desktopBackends().frontWindows, nullptr);
    const auto& front = *desktopBackends().frontWindows;
    auto editor = PeerApp::startTestApp(
        {"--title", "\u25cf Report 12 draft", "--size", "500x400", "--pos", "40,40"});
    OnDesktop d;
    ASSERT_TRUE(d.fronts(editor.pid(), "Report draft"));
    // Told of every change of the window in front or of its title, on the desktop's thread.
    std::atomic<int> told = 0;
    const int watch = front.watch([&told] { ++told; });
    const auto toldOnce = [&](int before) { return waitUntil([&] { return told > before; }); };
    const auto number = windowNumber(editor.pid(), "\u25cf Report 12 draft");
    ASSERT_TRUE(number);
    EXPECT_EQ(d.watcher->frontWindow()->id, *number);
    EXPECT_EQ(front.frontWindow(editor.pid())->title, "\u25cf Report 12 draft");
    const auto key = d.watcher->frontWindow()->key();

    // Digits and the unsaved dot change the title, not the window the watcher follows.
    int before = told;
    send(editor, "title Report 13 draft");
    EXPECT_TRUE(toldOnce(before)) << "a new title is told";
    ASSERT_TRUE(waitUntil([&] {
        const auto w = front.frontWindow(editor.pid());
        return w && w->title == "Report 13 draft";
    }));
    EXPECT_EQ(d.watcher->frontWindow()->key(), key);
    // Another title is another window for the tick, under the same number.
    send(editor, "title Budget \u2014 Sheets");
    ASSERT_TRUE(d.fronts(editor.pid(), "Budget \u2014 Sheets"));
    EXPECT_NE(d.watcher->frontWindow()->key(), key);
    EXPECT_EQ(d.watcher->frontWindow()->id, *number);

    // The app's second window in front, then its first again.
    send(editor, "open-details");
    ASSERT_TRUE(waitUntil([&] {
        const auto w = d.watcher->frontWindow();
        return w && w->pid == editor.pid() && w->id != *number;
    }));
    send(editor, "close-details");
    ASSERT_TRUE(d.fronts(editor.pid(), "Budget \u2014 Sheets"));

    // Another app in front; a watcher of that app itself reads none of its windows.
    before = told;
    auto mail =
        PeerApp::startTestApp({"--title", "Inbox (3)", "--size", "400x300", "--pos", "600,80"});
    ASSERT_TRUE(d.fronts(mail.pid(), "Inbox ()"));
    EXPECT_TRUE(toldOnce(before)) << "another window in front is told";
    // The title followed is the new front window's.
    before = told;
    send(mail, "title Inbox (4) \u2014 Drafts");
    EXPECT_TRUE(toldOnce(before)) << "the new front window's title is told";
    ASSERT_TRUE(d.fronts(mail.pid(), "Inbox () \u2014 Drafts"));
    EXPECT_EQ(front.frontWindow(editor.pid()), std::nullopt) << "only the front app has one";
    OnDesktop inMail(mail.pid());
    EXPECT_EQ(inMail.watcher->frontWindow(), std::nullopt);
    send(editor, "raise");
    ASSERT_TRUE(d.fronts(editor.pid(), "Budget \u2014 Sheets"));
    EXPECT_TRUE(inMail.fronts(editor.pid(), "Budget \u2014 Sheets"));
    front.unwatch(watch);
}

TEST(JustInTimeOnDesktop, AWindowIsCheckedOnceItHasSettledUnderItsTitle) {
    auto editor =
        PeerApp::startTestApp({"--title", "Draft 1", "--size", "500x400", "--pos", "40,40"});
    OnDesktop d;
    ASSERT_TRUE(d.fronts(editor.pid(), "Draft"));
    d.watcher->start();
    d.advance(0.5); // the first look, at 0.5, finds the window in front
    // A counter in the title keeps the window: it settles all the same.
    send(editor, "title Draft 2");
    ASSERT_TRUE(waitUntil([&] {
        const auto w = desktopBackends().frontWindows->frontWindow(editor.pid());
        return w && w->title == "Draft 2";
    }));
    d.advance(1.0);
    EXPECT_TRUE(d.reads.empty());
    d.advance(0.5);
    ASSERT_EQ(d.reads, (std::vector<Watcher::ProcessID>{editor.pid()}));
    // Until the next check nothing runs but its one timer.
    EXPECT_EQ(d.timers->pendingCount(), 1u);
    EXPECT_EQ(d.timers->untilNext(), std::chrono::seconds(20));

    // Renamed, it waits to settle again from the rename before the next check: the desktop's
    // word of the title brings the look.
    send(editor, "title Final");
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents(); // the word comes to the watcher's thread
        return d.watcher->front() && d.watcher->front()->window.title == "Final";
    })) << "the new title is never seen";
    d.advance(1.4);
    EXPECT_EQ(d.reads.size(), 1u);
    d.advance(0.1);
    EXPECT_EQ(d.reads.size(), 2u);
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
