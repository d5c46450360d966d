// A long session in one thread, in the whole app on the test desktop (run through
// scripts/bench.sh, which starts one), against the stand-in host's scripted agent: 1,000 messages
// of about 200 characters sent one after another from the open thread's reply box, each answered
// with about as much, the process's resident memory read every 100 once the last answer has been
// drawn (the thread following its end, so the rows scrolled away have been let go); then the
// thread closed. In the same run, the same texts held in a plain list model (a QStringListModel)
// beside it, as the floor of keeping the words themselves.
// Before it the user has had a short exchange in another thread (15 messages, closed again): what
// the app makes the first time a thread fills its window (the rows' types, their compiled
// functions, the drawing's and the bindings' pools at a screenful of rows) it keeps for every
// later thread, whichever; read apart as first_thread_MB, beside the Home as it started.
// Figures: the growth over the thread opened with its first message, per 100 messages and in
// all, and from the first reading on, beside the texts' own size (UTF-16, as a QString holds
// them) and the list model's growth; goal: within 4 times the texts' size. The growth is also
// given between the two readings furthest apart with as many rows made (same_rows), the rows on
// screen being views of their own whose number does not grow with the thread. After the close: the
// growth left, whose goal is the same (the chat's record stays, its views go), read once the closed
// view has been deleted as the app's loop deletes it (closed_view_pending: as read before, with
// the view deleted only within the reading's own settling); then opened again at its end and
// closed again (closed_again), which tells pages the allocator holds for the next thread to reuse
// from memory that each opening adds. The test's analytics client, which keeps every event for
// tests to read, is emptied before each reading and what it held is given apart
// (test_client_events_MB).

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatThreadModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/messages/MessageListScroll.h"
#include "Torvane/messages/MessageListView.h"
#include "bench/AppBenchmarks.h"
#include "bench/FrameLog.h"
#include "bench/ResidentMemory.h"
#include "tests/Torvane/shell/AppHarness.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStringListModel>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

using namespace torvane;
using namespace torvane::shell::testing;

namespace {

// TORVANE_LONG_THREAD_MESSAGES sets a shorter run (a multiple of 100) for profiling, and
// TORVANE_LONG_THREAD_EXIT_OPEN ends the process at the last reading, the thread still open, so
// that a heap profiler's blocks left at the exit are those the open thread holds;
// TORVANE_LONG_THREAD_EXIT_CLOSED ends it at the reading after the close, for what stays then.
// TORVANE_LONG_THREAD_POINTER_AWAY moves the pointer off the window before the run, to tell what
// a pointer resting over the thread costs from what the thread keeps.
// TORVANE_LONG_THREAD_FIRST_EXCHANGES sets the messages of the thread before (0: none, the long
// thread is the app's first).
int messageCountFromEnvironment() {
    const int asked = qEnvironmentVariableIntValue("TORVANE_LONG_THREAD_MESSAGES");
    return asked >= 100 ? asked : 1000;
}
const int messageCount = messageCountFromEnvironment();
int firstExchangesFromEnvironment() {
    bool set = false;
    const int asked = qEnvironmentVariableIntValue("TORVANE_LONG_THREAD_FIRST_EXCHANGES", &set);
    return set && asked >= 0 ? asked : 15;
}
const int firstExchanges = firstExchangesFromEnvironment();
constexpr int readEvery = 100;
constexpr double growthGoal = 4.0;
const std::string chatID = "long-chat";
const std::string earlierChatID = "earlier-chat";

AppHarness* app = nullptr;

// The host beside the app stamps what it stores with the machine's clock, and the app stamps a
// message it sends with its own, which the harness holds still; the thread orders its rows by
// these times. Held to the machine's clock, as on a desktop, a message sent goes in after the
// messages stored before it rather than among the oldest until its stored record comes back.
void keepToMachineClock(AppHarness& harness) {
    harness.harness.clock.set(std::chrono::system_clock::now());
}

// About 200 characters, different for each message.
std::string message(int i) {
    std::string text = "Message " + std::to_string(i) +
                       ": please look again at the figures for the quarter, compare them with "
                       "the plan we agreed on last week, and tell me which of the three regions "
                       "moved the most and why that might be.";
    text.resize(200, '.');
    return text;
}
// The agent repeats the message: the reply is the same 200 characters and eight more.
std::string reply(const std::string& text) {
    return "Noted: " + text + ".";
}

std::string scenario() {
    return R"({"chat": {"agent": {"steps": ["Reading your note"], "reply": "Noted: $text.",
        "stepMs": 2}, "chats": [{"id": ")" +
           chatID +
           R"(", "title": "A long thread", "createdAt": "2026-03-01T10:00:00Z",
        "updatedAt": "2026-03-01T10:00:00Z", "engagements": [], "entries": [],
        "isUnread": false, "textedAt": [], "messages": [{"id": "m0", "role": "user",
        "text": "Let us begin.", "createdAt": "2026-03-01T10:00:00Z",
        "capturedLocalTime": "10:00"}]}, {"id": ")" +
           earlierChatID +
           R"(", "title": "An earlier thread", "createdAt": "2026-02-01T10:00:00Z",
        "updatedAt": "2026-02-01T10:00:00Z", "engagements": [], "entries": [],
        "isUnread": false, "textedAt": [], "messages": [{"id": "e0", "role": "user",
        "text": "Hello.", "createdAt": "2026-02-01T10:00:00Z",
        "capturedLocalTime": "10:00"}]}]}})";
}

// What the allocator holds in live blocks.
double liveHeapMB() {
    const auto info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

// The live heap the test's analytics client's kept events took, over the run.
double testEventsMB = 0;

// The process's resident size once what is left to draw has been drawn and the heap's free ends
// given back, as the other memory figures read it. `heap` gets what the allocator holds in live
// blocks, telling what is kept from what the heap holds free.
double settledMB(QQuickWindow* window, double* heap = nullptr) {
    torvane::bench::runFor(0.3);
    if (window) {
        window->grabWindow();
        if (auto* engine = qmlEngine(window->contentItem())) {
            engine->collectGarbage();
        }
    }
    QCoreApplication::processEvents();
    // What the collection and the closed views handed to deleteLater, which a loop run from
    // outside any event handler would otherwise leave for later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The test's analytics client keeps every event it is given, for tests to read; the app's
    // own client sends them on in batches and holds a bounded queue. What the events took is
    // counted apart.
    if (app) {
        const double before = liveHeapMB();
        // Exchanged for an empty list rather than assigned one, which would keep the list's
        // storage at its largest among the app's blocks.
        std::exchange(app->harness.analyticsClient.captured, {});
        testEventsMB += before - liveHeapMB();
    }
    malloc_trim(0);
    if (heap) {
        *heap = liveHeapMB();
    }
    return torvane::bench::ownResidentMB();
}

// The rows the window's message lists hold made: bounded by what is on screen.
int loadedRows(QQuickWindow& window) {
    int rows = 0;
    for (const auto* list : window.findChildren<messages::MessageListView*>()) {
        rows += list->loadedRows();
    }
    return rows;
}

// Whether the open thread's list shows its end, as the readings assume: the rows scrolled away
// are let go only while the thread follows its end.
bool threadAtEnd(QQuickWindow& window) {
    for (const auto* list : window.findChildren<messages::MessageListView*>()) {
        if (list->objectName() == QStringLiteral("threadList")) {
            return list->scroll() && list->scroll()->isAtBottom();
        }
    }
    return false;
}

// The first and last of the two readings furthest apart with the same number of rows made (the
// later pair on a tie); the same reading twice when no two agree.
std::pair<std::size_t, std::size_t> widestSpanOfEqualRows(const std::vector<int>& rows) {
    std::pair<std::size_t, std::size_t> widest{0, 0};
    for (std::size_t last = 0; last < rows.size(); ++last) {
        for (std::size_t first = 0; first <= last; ++first) {
            if (rows[first] == rows[last] && last - first >= widest.second - widest.first) {
                widest = {first, last};
                break;
            }
        }
    }
    return widest;
}

// The chat's thread as the window shows it: its view is in the window. A closed thread's view
// leaves the window at once and is deleted later, still the window's child until then.
chat::ChatThreadModel* openThread(QQuickWindow& home, const std::string& id = chatID) {
    for (auto* thread : home.findChildren<chat::ChatThreadModel*>()) {
        if (thread->chatIDText() != QString::fromStdString(id)) {
            continue;
        }
        for (auto* up = thread->parent(); up; up = up->parent()) {
            if (auto* view = qobject_cast<QQuickItem*>(up)) {
                if (view->window() == &home) {
                    return thread;
                }
                break;
            }
        }
    }
    return nullptr;
}

std::size_t storedMessages(const std::string& id = chatID) {
    const auto* record = app->session().chats()->chat(id);
    return record ? record->messages.size() : 0;
}

// A short exchange in the earlier chat's thread, closed and deleted again; false when it did not
// open, answer or close.
bool exchangeInEarlierThread(QQuickWindow& home, home::HomeModel& model) {
    const auto item = model.item(earlierChatID);
    if (!item) {
        return false;
    }
    model.openThread(*item);
    chat::ChatThreadModel* thread = nullptr;
    if (!runtime::testing::spinUntil([&] {
            thread = openThread(home, earlierChatID);
            return thread && thread->count() > 0;
        })) {
        return false;
    }
    for (int i = 0; i < firstExchanges; ++i) {
        const auto stored = storedMessages(earlierChatID);
        thread->setDraft(QStringLiteral("A first question, number %1.").arg(i + 1));
        keepToMachineClock(*app);
        thread->reply();
        if (!runtime::testing::spinUntil(
                [&] {
                    return storedMessages(earlierChatID) >= stored + 2 &&
                           thread->draft().isEmpty() && !model.isRunning(*item);
                },
                std::chrono::seconds(30))) {
            return false;
        }
    }
    const QPointer<chat::ChatThreadModel> closing = thread;
    model.closeThread();
    return runtime::testing::spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return openThread(home, earlierChatID) == nullptr && closing.isNull();
    });
}

// A corner of the window's screen outside the window, where the pointer rests over nothing of
// the app's.
void parkPointerAwayFrom(QQuickWindow& window) {
    const auto frame = window.frameGeometry();
    const auto screen = window.screen()->geometry();
    for (const auto& corner :
         {screen.bottomRight(), screen.bottomLeft(), screen.topRight(), screen.topLeft()}) {
        if (!frame.contains(corner)) {
            QCursor::setPos(window.screen(), corner);
            runtime::testing::spinUntil([&] { return QCursor::pos() == corner; });
            return;
        }
    }
}

void BM_LongThread(benchmark::State& state) {
    auto* home = app->app->window(QStringLiteral("main"));
    auto& model = *app->session().home();
    const auto item = model.item(chatID);
    if (!home || !item) {
        state.SkipWithError("the Home does not list the chat");
        return;
    }
    std::vector<double> readings;
    double textMB = 0;
    double listMB = 0;
    double startMB = 0;
    double openedMB = 0;
    double openedHeapMB = 0;
    std::vector<double> heapReadings;
    std::vector<int> rowsAtReadings;
    int readingsAtEnd = 0;
    double closedMB = 0;
    double closedHeapMB = 0;
    double closedViewPendingMB = 0;
    double closedViewPendingHeapMB = 0;
    double reopenedMB = 0;
    double closedAgainMB = 0;
    double closedAgainHeapMB = 0;
    double eventsMB = 0;
    int sent = 0;
    // Rows the thread's list inserted, moved, removed or changed for the last 100 messages, each
    // message a turn of its own: the rows a turn touches beside the rows the thread has.
    double touchedPerMessage = 0;
    std::size_t rowsAtEnd = 0;
    for (auto _ : state) {
        startMB = settledMB(home);
        if (firstExchanges > 0 && !exchangeInEarlierThread(*home, model)) {
            state.SkipWithError("the earlier thread did not open, answer or close");
            return;
        }
        model.openThread(*item);
        chat::ChatThreadModel* thread = nullptr;
        if (!runtime::testing::spinUntil([&] {
                thread = openThread(*home);
                return thread && thread->count() > 0;
            })) {
            state.SkipWithError("the thread did not open");
            return;
        }
        openedMB = settledMB(home, &openedHeapMB);
        const double eventsAtOpen = testEventsMB;
        std::size_t texts = 0;
        QElapsedTimer clock;
        clock.start();
        std::size_t touchedAtReading = thread->touched();
        for (int i = 0; i < messageCount; ++i) {
            const auto text = message(i);
            const auto stored = storedMessages();
            thread->setDraft(QString::fromStdString(text));
            keepToMachineClock(*app);
            thread->reply();
            // Sent and answered: the host holds both, and the thread's turn is over.
            if (!runtime::testing::spinUntil(
                    [&] {
                        return storedMessages() >= stored + 2 && thread->draft().isEmpty() &&
                               !model.isRunning(*item);
                    },
                    std::chrono::seconds(30))) {
                std::fprintf(stderr, "message %d: %zu stored of %zu, draft %d, running %d\n", i,
                             storedMessages(), stored + 2, int(thread->draft().isEmpty()),
                             int(model.isRunning(*item)));
                state.SkipWithError("a message was not answered");
                return;
            }
            ++sent;
            texts += text.size() + reply(text).size();
            if ((i + 1) % readEvery == 0) {
                double heap = 0;
                readings.push_back(settledMB(home, &heap) - openedMB);
                heapReadings.push_back(heap - openedHeapMB);
                rowsAtReadings.push_back(loadedRows(*home));
                const bool atEnd = threadAtEnd(*home);
                readingsAtEnd += atEnd ? 1 : 0;
                touchedPerMessage = double(thread->touched() - touchedAtReading) / readEvery;
                touchedAtReading = thread->touched();
                rowsAtEnd = thread->rows().size();
                std::fprintf(stderr,
                             "%d messages: +%.1f MB, live heap +%.1f MB (+%.1f MB with the test "
                             "client's events), %d rows made, %.1f s, %.0f of %zu rows touched a "
                             "message%s\n",
                             i + 1, readings.back(), heapReadings.back(),
                             heapReadings.back() + testEventsMB - eventsAtOpen,
                             rowsAtReadings.back(), double(clock.elapsed()) / 1000,
                             touchedPerMessage, rowsAtEnd,
                             atEnd ? "" : ", the thread not at its end");
            }
        }
        if (qEnvironmentVariableIsSet("TORVANE_LONG_THREAD_EXIT_OPEN")) {
            std::fflush(stderr);
            std::exit(0);
        }
        textMB = double(texts) * 2 / 1048576.0;
        const QPointer<chat::ChatThreadModel> closing = thread;
        model.closeThread();
        if (!runtime::testing::spinUntil([&] { return openThread(*home) == nullptr; })) {
            state.SkipWithError("the thread did not close");
            return;
        }
        // As this benchmark read it before: the closed view is left to the reading's own
        // settling, which deletes it after the reading's collection, so that what the app does
        // once the view has gone comes after the reading.
        double heap = 0;
        closedViewPendingMB = settledMB(home, &heap) - openedMB;
        closedViewPendingHeapMB = heap - openedHeapMB;
        std::fprintf(stderr,
                     "closed, read before the view had gone: +%.1f MB, live heap +%.1f MB\n",
                     closedViewPendingMB, closedViewPendingHeapMB);
        // As the app's loop runs: it deletes the closed view as soon as the close has been
        // handled, and runs what follows (this loop, run from outside the app's own, would leave
        // the view for the next reading).
        if (!runtime::testing::spinUntil([&] { return closing.isNull(); })) {
            state.SkipWithError("the closed thread was not deleted");
            return;
        }
        closedMB = settledMB(home, &heap) - openedMB;
        closedHeapMB = heap - openedHeapMB;
        eventsMB = testEventsMB - eventsAtOpen;
        std::fprintf(stderr, "closed: +%.1f MB, live heap +%.1f MB, %d rows made\n", closedMB,
                     closedHeapMB, loadedRows(*home));
        if (qEnvironmentVariableIsSet("TORVANE_LONG_THREAD_EXIT_CLOSED")) {
            std::fflush(stderr);
            std::exit(0);
        }

        // Opened once more at its end and closed again: whether what the first close kept is
        // held for the next thread to reuse, or grows with each opening.
        model.openThread(*item);
        if (!runtime::testing::spinUntil([&] {
                thread = openThread(*home);
                return thread && thread->rows().size() >= rowsAtEnd && threadAtEnd(*home);
            })) {
            state.SkipWithError("the thread did not open again");
            return;
        }
        reopenedMB = settledMB(home) - openedMB;
        const QPointer<chat::ChatThreadModel> closingAgain = thread;
        model.closeThread();
        // Deleted as the app's loop deletes it, which this loop leaves to whoever sends the
        // deferred deletions.
        if (!runtime::testing::spinUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return openThread(*home) == nullptr && closingAgain.isNull();
            })) {
            state.SkipWithError("the thread opened again was not closed and deleted");
            return;
        }
        closedAgainMB = settledMB(home, &heap) - openedMB;
        closedAgainHeapMB = heap - openedHeapMB;
        std::fprintf(stderr, "opened again: +%.1f MB; closed again: +%.1f MB, live heap +%.1f MB\n",
                     reopenedMB, closedAgainMB, closedAgainHeapMB);

        // The floor: the same texts in a plain list model.
        const double before = settledMB(nullptr);
        {
            QStringList all;
            for (int i = 0; i < messageCount; ++i) {
                const auto text = message(i);
                all << QString::fromStdString(text) << QString::fromStdString(reply(text));
            }
            QStringListModel list(all);
            all.clear();
            listMB = settledMB(nullptr) - before;
            benchmark::DoNotOptimize(list.rowCount());
        }
    }
    state.counters["messages_sent"] = sent;
    // Whether the pointer rests over the window through the run (1): Qt Quick then hovers the
    // items under it again after each frame that changed an item, and the list this Qt keeps of
    // the handlers each hover reached grows by them at every such frame.
    state.counters["pointer_over_window"] = home->frameGeometry().contains(QCursor::pos()) ? 1 : 0;
    state.counters["rows_touched_per_message"] = touchedPerMessage;
    state.counters["thread_rows"] = double(rowsAtEnd);
    // The readings taken with the thread at its end (all of them, or the figures above read a
    // thread whose rows in view were not the last ones).
    state.counters["readings_at_end"] = readingsAtEnd;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        state.counters["after_" + std::to_string((i + 1) * readEvery) + "_MB"] = readings[i];
        state.counters["after_" + std::to_string((i + 1) * readEvery) + "_rows_made"] =
            rowsAtReadings[i];
        state.counters["after_" + std::to_string((i + 1) * readEvery) + "_live_heap_MB"] =
            heapReadings[i];
    }
    const double grown = readings.empty() ? 0 : readings.back();
    state.counters["start_MB"] = startMB;
    state.counters["first_exchanges"] = firstExchanges;
    // What the earlier thread left, kept for every thread after it: the long thread's figures
    // start from it.
    state.counters["first_thread_MB"] = openedMB - startMB;
    state.counters["opened_MB"] = openedMB;
    state.counters["text_MB"] = textMB;
    state.counters["list_model_MB"] = listMB;
    state.counters["grown_MB"] = grown;
    state.counters["grown_per_pair_kB"] = sent ? grown * 1024 / sent : 0;
    state.counters["grown_over_text"] = textMB > 0 ? grown / textMB : 0;
    // From the first reading on: what the later messages keep, once the first rows of each kind
    // have loaded what the thread's views load once.
    if (readings.size() > 1) {
        const double later = textMB * double(messageCount - readEvery) / messageCount;
        state.counters["grown_after_first_100_MB"] = grown - readings.front();
        state.counters["grown_after_first_100_over_text"] =
            later > 0 ? (grown - readings.front()) / later : 0;
        // The same of the allocator's live blocks, which leave out the pages it holds free.
        const double heapLater = heapReadings.back() - heapReadings.front();
        state.counters["live_heap_after_first_100_MB"] = heapLater;
        state.counters["live_heap_after_first_100_over_text"] = later > 0 ? heapLater / later : 0;
        // The same between the two readings furthest apart that have as many rows made: what
        // the thread keeps once the off-screen rows are released. Each row on screen is a view
        // of its own (its items, bindings, text layout and drawing: about 1 to 2 MB), and whether
        // 13 or 14 are made at a reading depends on where the rows' edges fall against the visible
        // area, not on how long the thread is; the figures above move by a whole row's view with
        // it.
        const auto [first, last] = widestSpanOfEqualRows(rowsAtReadings);
        const double spanText = textMB * double((last - first) * readEvery) / messageCount;
        if (spanText > 0) {
            state.counters["same_rows_from"] = double((first + 1) * readEvery);
            state.counters["same_rows_to"] = double((last + 1) * readEvery);
            state.counters["grown_same_rows_over_text"] =
                (readings[last] - readings[first]) / spanText;
            state.counters["live_heap_same_rows_over_text"] =
                (heapReadings[last] - heapReadings[first]) / spanText;
        }
    }
    state.counters["closed_MB"] = closedMB;
    // Over the Home as it started: the earlier thread's share and the long one's together.
    state.counters["closed_from_start_MB"] = closedMB + openedMB - startMB;
    state.counters["closed_live_heap_MB"] = closedHeapMB;
    // The figure as read before the app's own steps after the view's deletion could run.
    state.counters["closed_view_pending_MB"] = closedViewPendingMB;
    state.counters["closed_view_pending_live_heap_MB"] = closedViewPendingHeapMB;
    // Not in the figures above: the test client's kept events (the live heap figures were this
    // much higher with them).
    state.counters["test_client_events_MB"] = eventsMB;
    state.counters["closed_over_text"] = textMB > 0 ? closedMB / textMB : 0;
    // Opened again at its end and closed again: the second close beside the first.
    state.counters["reopened_MB"] = reopenedMB;
    state.counters["closed_again_MB"] = closedAgainMB;
    state.counters["closed_again_live_heap_MB"] = closedAgainHeapMB;
    state.counters["goal_over_text"] = growthGoal;
}
BENCHMARK(BM_LongThread)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return torvane::bench::runAppBenchmarks(
        argc, argv,
        [](AppHarness& harness) {
            keepToMachineClock(harness);
            harness.harness.writeScenario(scenario());
        },
        [](AppHarness& harness) {
            app = &harness;
            harness.app->show(QStringLiteral("main"));
            auto* home = harness.app->window(QStringLiteral("main"));
            if (!home || !runtime::testing::spinUntil([&] {
                    return home->isExposed() && harness.session().home()->item(chatID);
                })) {
                std::fprintf(stderr, "the Home did not show the chat\n");
                return 1;
            }
            home->resize(1300, 820);
            torvane::bench::runFor(1.0);
            if (qEnvironmentVariableIsSet("TORVANE_LONG_THREAD_POINTER_AWAY")) {
                parkPointerAwayFrom(*home);
            }
            benchmark::RunSpecifiedBenchmarks();
            harness.app->quit();
            runtime::testing::spinUntil([&] { return harness.exits == 1; });
            return 0;
        });
}
