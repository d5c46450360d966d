#pragma once
// The main of a benchmark of the whole app on the test desktop (run through scripts/bench.sh,
// which starts one): drawn in software in the one style, the app on the session's harness, set
// up, signed in and started against the stand-in host; then `run` sets up what it measures and
// runs the benchmarks, its result the program's.

#include "Torvane/kit/AppStyle.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace torvane::bench {

// `beforeStart` prepares the harness (the host's scenario) before the app starts.
inline int runAppBenchmarks(int argc, char** argv,
                            const std::function<void(shell::testing::AppHarness&)>& beforeStart,
                            const std::function<int(shell::testing::AppHarness&)>& run) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    messages::useAppStyle();
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!testing::onTestDesktop()) {
        std::fprintf(stderr, "run this benchmark on the test desktop (scripts/bench.sh)\n");
        return 1;
    }
    int result = 0;
    {
        shell::testing::AppHarness harness([](shell::AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.session.screens = &platform::applicationScreens();
        });
        if (beforeStart) {
            beforeStart(harness);
        }
        harness.harness.storeSignIn("u1", true);
        QSignalSpy launched(harness.delegate.get(), &shell::AppDelegate::launched);
        harness.app->start({}, false);
        if (!runtime::testing::spinUntil([&] { return launched.count() == 1; }) ||
            harness.session().phase() != session::AppPhase::ready) {
            std::fprintf(stderr, "the app did not start\n");
            return 1;
        }
        result = run(harness);
    }
    benchmark::Shutdown();
    return result;
}

} // namespace torvane::bench
