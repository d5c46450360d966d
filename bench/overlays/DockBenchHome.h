#pragma once
// The dock's benchmarks' common ground: a Home of four idle chats, given as one "chat.updated"
// from the runtime, and the dock model over it on one simulated screen, with its settings in a
// file of the benchmark's own.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <memory>
#include <string>

namespace torvane::overlays::bench {

struct DockBenchHome {
    DockBenchHome(const QString& settingsFile, platform::windows::DisplayScreen screen)
        : defaults(QDir::tempPath() + QLatin1Char('/') + settingsFile)
        , analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(link, analytics,
                chat::ChatModel::Dependencies{&identity::Clock::system(),
                                              std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics)
        , feed(link, analytics)
        , home(chats, feed, runs, analytics,
               home::HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(), &clock,
                                             [](std::function<void()>) {}})
        , screens({std::move(screen)}, 0) {
        clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours(11));
        contracts::ChatSnapshot snapshot;
        for (int i = 1; i <= 4; ++i) {
            contracts::ChatSummary s;
            s.id = "c" + std::to_string(i);
            s.createdAt = "2026-03-01T10:0" + std::to_string(i) + ":00Z";
            s.updatedAt = s.createdAt;
            s.title = "Topic " + std::to_string(i);
            s.shortLabel = s.title;
            snapshot.chats.push_back(s);
            contracts::ThreadState t;
            t.phase = contracts::ThreadPhase::idle;
            t.controls = contracts::ThreadControls::reply;
            snapshot.threads[s.id] = t;
        }
        const auto update = contracts::ChatUpdate{{}, std::nullopt, snapshot};
        const std::string line = R"({"kind":"event","event":{"type":"chat.updated","update":)" +
                                 runtime::JSONValue::encode(update).text() + "}}";
        chats.apply(*decoder.decode(line).event);
        store = std::make_unique<home::HomeLogDismissals>(defaults);
        AmbientDockModel::Dependencies deps;
        deps.dismissals = store.get();
        deps.defaults = &defaults;
        deps.timers = timers;
        deps.minuteTimers = minuteTimers;
        deps.clock = &clock;
        deps.screens = &screens;
        model = std::make_unique<AmbientDockModel>(home, nullptr, deps);
        QCoreApplication::processEvents();
    }

    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    home::HomeModel home;
    runtime::MessageDecoder decoder;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::shared_ptr<runtime::ManualTimerSource> minuteTimers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::windows::SimulatedDisplayScreens screens;
    std::unique_ptr<home::HomeLogDismissals> store;
    std::unique_ptr<AmbientDockModel> model;
};

} // namespace torvane::overlays::bench
