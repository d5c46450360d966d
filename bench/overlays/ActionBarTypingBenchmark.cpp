// Typing into the open action bar of a floating card, beside its limits in the same run: 200
// characters typed, one key press at a time, into the field of a reply bar at the foot of a
// detail card in a window of its own (offscreen). Counted: how often the card's text block is
// laid out again (a change of the width, font, text or laid-out size of the card's title and
// text; goal: never). Beside it, for reference, the key presses' time and that of the same 200
// characters typed into a bare text area in the same window. The field grows to three lines and
// scrolls beyond; the card grows with it, and its text stays as it was.

#include "Torvane/kit/AppStyle.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace {

constexpr int typed = 200;
constexpr int measuresGoal = 0;

QGuiApplication& application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "overlay-bar-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = [] {
        torvane::messages::useAppStyle();
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

const char* const scene = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Torvane.Overlays

Window {
    width: 420
    height: 700
    visible: true
    InteractionDetailOverlay {
        objectName: "card"
        title: "Found three flights"
        text: "Three direct flights to Lisbon on Friday morning, the cheapest at 7:05, with a "
              + "seat by the window and a bag included. **Book** it before noon."
        environment: OverlayEnvironment { presentedIn: "cursor"; dismissalLabel: "Close" }
        footer: ExpandableOverlayActions {
            objectName: "bar"
            source: OverlayActionSource {}
            placeholder: "Reply or give feedback\u2026"
            actionLabel: "Send reply"
            hasOpenResult: true
        }
    }
    TextArea {
        objectName: "bare"
        y: 600
        width: 340
        height: 80
    }
}
)";

struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* card = nullptr;
    QQuickItem* field = nullptr;
    QQuickItem* bare = nullptr;
    int measures = 0;
    std::vector<QQuickItem*> texts;
    std::vector<QVariant> shown;

    Scene() {
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(scene, QUrl::fromLocalFile(QStringLiteral("/bench/ActionBarTyping.qml")));
        if (component.isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::abort();
        }
        card = window->findChild<QQuickItem*>("card");
        field = window->findChild<QQuickItem*>("overlay-text-input");
        bare = window->findChild<QQuickItem*>("bare");
        if (!QTest::qWaitForWindowExposed(window.get())) {
            std::fprintf(stderr, "the card's window never showed\n");
            std::abort();
        }
        // Opened as the pointer opens it.
        auto* bar = window->findChild<QQuickItem*>("bar");
        bar->property("barState").value<QObject*>()->setProperty("barHovered", true);
        QCoreApplication::processEvents();
        for (const char* name : {"overlayTitle", "overlayText"}) {
            texts.push_back(card->findChild<QQuickItem*>(name));
        }
        shown = layout();
    }

    // Every output of the text block's layout; a change of any is a new measure.
    std::vector<QVariant> layout() const {
        std::vector<QVariant> values;
        for (auto* text : texts) {
            for (const char* property :
                 {"width", "font", "text", "contentWidth", "contentHeight", "lineCount"}) {
                values.push_back(text->property(property));
            }
        }
        return values;
    }
    void countMeasures() {
        auto now = layout();
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] != shown[i]) {
                ++measures;
            }
        }
        shown = std::move(now);
    }

    // Types `count` letters into `item`, one key press at a time, each handled before the next.
    double type(QQuickItem* item, int count) {
        item->forceActiveFocus();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(window.get(), static_cast<char>('a' + i % 26));
            QCoreApplication::processEvents();
            if (item == field) {
                countMeasures();
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void clear(QQuickItem* item) {
        item->setProperty("text", QString());
        QCoreApplication::processEvents();
    }
};

void BM_TypingIntoAnOpenBar(benchmark::State& state) {
    application();
    Scene s;
    double barSeconds = 0;
    double bareSeconds = 0;
    int runs = 0;
    int measures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.clear(s.field);
        state.ResumeTiming();
        s.measures = 0;
        barSeconds += s.type(s.field, typed);
        measures = std::max(measures, s.measures);
        state.PauseTiming();
        s.clear(s.bare);
        bareSeconds += s.type(s.bare, typed);
        state.ResumeTiming();
        ++runs;
    }
    const double ratio = barSeconds / bareSeconds;
    const bool allTyped = s.field->property("text").toString().size() == typed;
    state.counters["content_measures"] = measures;
    state.counters["content_measures_goal"] = measuresGoal;
    state.counters["bar_ms_per_200"] = 1000 * barSeconds / runs;
    state.counters["bare_ms_per_200"] = 1000 * bareSeconds / runs;
    state.counters["ratio"] = ratio;
    if (!allTyped) {
        state.SkipWithError("the field did not take every key");
    } else if (measures > measuresGoal) {
        state.SkipWithError("the card's text was laid out again");
    }
}
BENCHMARK(BM_TypingIntoAnOpenBar)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
