// The focus guard on its own thread, over a simulated desktop: signals sent from this thread
// and activations the desktop announces reach the rules there, its check timer runs in real
// time while the agent works, and its reports come back from that thread.

#include "Torvane/runs/FocusGuard.h"
#include "platform/focus/SimulatedFocusDesktop.h"
#include "tests/Torvane/runs/FocusGuardHarness.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace torvane::runs;
using namespace torvane::runs::testing;
using torvane::testing::waitUntil;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "torvane-guard-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                    : new QCoreApplication(argc, argv);
    return *app;
}

struct Reports {
    std::mutex mutex;
    std::vector<FocusGuardReport> all;
    std::thread::id thread;
    std::size_t size() {
        std::lock_guard lock(mutex);
        return all.size();
    }
};

TEST(FocusGuardThreadTest, TheGuardWorksOnItsOwnThreadFromSignalsActivationsAndItsTimer) {
    application();
    auto owned = std::make_unique<SimulatedFocusDesktop>(self);
    auto* desktop = owned.get();
    for (const auto& app : {user, chrome, other}) {
        desktop->addApp(app);
    }
    Reports reports;
    FocusGuard guard(std::move(owned), [&](FocusGuardReport r) {
        std::lock_guard lock(reports.mutex);
        reports.all.push_back(std::move(r));
        reports.thread = std::this_thread::get_id();
    });
    auto userApp = [&] {
        std::optional<ProcessID> pid;
        guard.inspect([&](const FocusGuardLogic& logic) {
            pid = logic.userApp() ? std::optional(logic.userApp()->pid) : std::nullopt;
        });
        return pid;
    };

    desktop->activate(user.pid);
    ASSERT_TRUE(waitUntil([&] { return userApp() == user.pid; }));

    guard.setActing(true);
    desktop->activate(other.pid);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports.all[0].outcome, "handed_back");
    EXPECT_NE(reports.thread, std::this_thread::get_id()) << "reports come from the guard's thread";
    EXPECT_EQ(desktop->broughtBack(), std::vector<ProcessID>{user.pid});

    // A change nobody announces is found by the check timer while the agent works.
    desktop->setFront(chrome.pid);
    ASSERT_TRUE(waitUntil([&] { return desktop->broughtBack().size() >= 2; }));
    EXPECT_EQ(userApp(), user.pid);

    bool checking = false;
    guard.setActing(false);
    guard.inspect([&](const FocusGuardLogic& logic) { checking = logic.checking(); });
    EXPECT_TRUE(checking) << "checks go on for a while after the agent stops";
}

} // namespace
