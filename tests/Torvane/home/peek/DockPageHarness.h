#pragma once
// The dock's model on the Home of the overlays' harness (the real link to the stand-in host),
// for the tests of the Home's dock page: chats c1 (newest) to cN are held by the host, and the
// dock's rail lists them by its own rules. Time is moved by hand.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace torvane::home::testing {

class DockPageHarness : public overlays::testing::OverlaysHarness {
public:
    DockPageHarness() {
        using namespace std::chrono_literals;
        // An hour after the chats' last change: nothing has aged out of the rail yet.
        chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 11h);
        store = std::make_unique<HomeLogDismissals>(chat.defaults);
        overlays::AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &chat.defaults;
        deps.timers = timers;
        deps.minuteTimers = minutes;
        deps.clock = &chat.clock;
        dock = std::make_unique<overlays::AmbientDockModel>(*model, nullptr, deps);
    }
    ~DockPageHarness() { dock.reset(); }

    // Chats `ids`, the first the newest, each a minute older than the one before it.
    static std::vector<contracts::ChatSummary> chats(const std::vector<std::string>& ids) {
        std::vector<contracts::ChatSummary> out;
        int minute = 59;
        for (const auto& id : ids) {
            char updated[32];
            std::snprintf(updated, sizeof updated, "2026-03-01T10:%02d:00Z", minute--);
            auto s = chatSummary(id, updated);
            s.title = "Chat " + id;
            s.shortLabel = s.title;
            out.push_back(std::move(s));
        }
        return out;
    }
    // The host holds these chats; the Home and the rail take them in.
    void hold(const std::vector<std::string>& ids) {
        chat.pushSnapshot(stateOf(chats(ids)));
        settle();
    }
    // Runs what the changes scheduled for the next turns.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    std::vector<std::string> rail() const {
        std::vector<std::string> out;
        for (const auto& row : dock->items()) {
            out.push_back(row.id());
        }
        return out;
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::shared_ptr<runtime::ManualTimerSource> minutes =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<HomeLogDismissals> store;
    std::unique_ptr<overlays::AmbientDockModel> dock;
};

} // namespace torvane::home::testing
