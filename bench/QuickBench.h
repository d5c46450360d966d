#pragma once
// What the benchmarks of Qt Quick views share: their process's set-up and the memory a shown
// window holds once it has drawn.

#include "Torvane/kit/AppStyle.h"
#include "bench/ResidentMemory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace torvane::bench {

// Offscreen unless a display is asked for, and drawn on the processor in the one style, as the
// app draws without a GL driver, so that every run measures the same renderer.
template <typename Application = QGuiApplication>
int runQuickBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The process's resident size once the window has drawn what changed: five frames, with the
// events between them handled.
inline double drawnResidentMB(QQuickWindow& window) {
    for (int i = 0; i < 5; ++i) {
        window.grabWindow();
        QCoreApplication::processEvents();
    }
    return residentMB(getpid());
}

} // namespace torvane::bench
