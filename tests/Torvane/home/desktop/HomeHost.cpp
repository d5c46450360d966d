// The Home window on the Home model linked to the stand-in host, which holds three chats, for a
// person or a desktop test to look at: the list of chats beside the first one's thread, where a
// finished run with its steps, result and rating footer follows the reply. Prints "ready" once
// the window is built and "opened" once the thread shows; "rated useful" and "result opened"
// once the host holds the run's rating or has opened its result. Arguments, all optional:
// a file path to save a picture of the window at three seconds, the zoom step to start at
// (stored as the Home's zoom before the window is made, as a launch would find it), the
// window's width, and "zoomed" to zoom in one step once the thread shows (the zoom badge then
// shows) or "zoomed-long" to do so on a first chat long enough to fill its pane (its reply row
// then sits at the pane's foot), or "right-now" to preview a just-in-time suggestion instead of
// the first chat: the watcher lists one, which the host accepts ("suggestions.acceptJustInTime")
// when the card engages it; "previewing" once the card shows, "engaged" once the accepted
// suggestion's chat is open, "saved" once that chat is saved and "dismissed" for a dismissal.
// "pictured" once the picture is saved.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "tests/Torvane/runtime/HostHarness.h"
#include "tests/Torvane/suggestions/JustInTimeWatcherProbe.h"

#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace {

using namespace torvane;

const char* scenario = R"json({"chat": {"agent": false, "chats": [
 {"createdAt": "2026-12-18T08:00:00Z", "engagements": [], "entries": [], "id": "c1",
  "isUnread": false, "textedAt": [], "title": "Quarterly report", "updatedAt": "2026-12-18T09:00:00Z",
  "messages": [
   {"capturedLocalTime": "09:00", "createdAt": "2026-12-18T08:59:00Z", "id": "m1", "role": "user",
    "text": "Where is the quarterly report?"},
   {"capturedLocalTime": "09:00", "createdAt": "2026-12-18T09:00:00Z", "id": "m2",
    "role": "assistant", "text": "Found it: **the quarterly report** is in your documents."}],
  "revisions": [
   {"kind": "execution", "revision": 1, "shortLabel": "Report summary", "executionId": "run-c1",
    "status": "succeeded", "createdAt": "2026-12-18T09:01:00Z",
    "completedAt": "2026-12-18T09:04:00Z", "text": "The summary is **two pages** long.",
    "timeSavedMinutes": 90, "updates": [
     {"id": "u1", "kind": "commentary", "text": "Read the quarterly report"},
     {"id": "u2", "kind": "commentary", "text": "Wrote a two-page summary"}]}]},
 {"createdAt": "2026-12-18T07:00:00Z", "engagements": [], "entries": [], "id": "c2",
  "isUnread": true, "textedAt": [], "title": "Trip to Lisbon", "updatedAt": "2026-12-18T08:30:00Z",
  "messages": [
   {"capturedLocalTime": "08:30", "createdAt": "2026-12-18T08:30:00Z", "id": "m3", "role": "user",
    "text": "Plan three days in Lisbon"}]},
 {"createdAt": "2026-12-17T07:00:00Z", "engagements": [], "entries": [], "id": "c3",
  "isUnread": false, "textedAt": [], "title": "Team lunch", "updatedAt": "2026-12-17T12:00:00Z",
  "messages": [
   {"capturedLocalTime": "12:00", "createdAt": "2026-12-17T12:00:00Z", "id": "m4", "role": "user",
    "text": "Book a table for six on Friday"}]}]},
 "runs": {"executions": [
  {"canOpen": true, "chatId": "c1", "createdAt": "2026-12-18T09:01:00Z", "id": "run-c1",
   "operationPoint": "browser_use", "revision": 1, "shortLabel": "Report summary",
   "status": "succeeded", "suggestionTitle": "Report summary",
   "updatedAt": "2026-12-18T09:04:00Z", "result": {"kind": "text"}}]}})json";

const char* window = R"qml(
import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat
import Torvane.Home

ApplicationWindow {
    id: root
    required property HomeModel home
    required property ChatModel chats
    title: "Home"
    width: 1200
    height: 760
    visible: true
    color: Theme.background

    HomeWindow {
        anchors.fill: parent
        model: root.home
        chats: root.chats
    }
}
)qml";

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    // The Home's stored sizes and zoom go to this run's own preferences.
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
    QApplication app(argc, argv);
    if (argc > 2) {
        identity::UserDefaults::standard().set(home::HomeZoom::key, std::string(argv[2]));
    }
    const bool longThread = argc > 4 && std::string(argv[4]) == "zoomed-long";
    std::string script = scenario;
    if (longThread) {
        // Thirty more exchanges ahead of the first chat's two messages.
        std::string more;
        for (int i = 0; i < 30; ++i) {
            const auto n = std::to_string(i);
            more +=
                R"({"capturedLocalTime": "08:00", "createdAt": "2026-12-18T08:00:00Z", "id": "q)" +
                n + R"(", "role": "user", "text": "Question )" + n + R"("},)";
            more +=
                R"({"capturedLocalTime": "08:00", "createdAt": "2026-12-18T08:00:01Z", "id": "a)" +
                n + R"(", "role": "assistant", "text": "Answer )" + n + R"("},)";
        }
        const std::string anchor = R"("messages": [
   {"capturedLocalTime": "09:00")";
        script.replace(script.find(anchor), anchor.size(),
                       R"("messages": [)" + more + R"({"capturedLocalTime": "09:00")");
    }
    runtime::testing::KeptAnalytics kept;
    auto& analytics = kept.analytics;

    auto timers = std::make_shared<runtime::SystemTimerSource>();
    runtime::RuntimeClient client(timers);
    client.start(runtime::testing::standInHostWith(
        folder, script, {{"HOME", folder.filePath("home").toStdString()}}));
    chat::ChatModel chats(client, analytics, {&identity::Clock::system(), timers});
    runs::ExecutionsModel executions(client, analytics);
    suggestions::SuggestionsModel feed(client, analytics);
    home::HomeModel model(chats, feed, executions, analytics,
                          {timers, &identity::Clock::system(), {}});
    auto events =
        runtime::testing::forwardEvents(client.events(), [&](const runtime::RuntimeEvent& event) {
            feed.apply(event);
            executions.apply(event);
            chats.apply(event);
        });
    auto runs = executions.load();
    // What the host holds of the run, for the desktop test: its rating and its result opened.
    bool rated = false;
    bool resultOpened = false;
    QObject::connect(&executions, &runs::ExecutionsModel::snapshotChanged, &app, [&] {
        const auto run = executions.firstExecution(std::string("c1"));
        if (run && run->useful == true && !rated) {
            rated = true;
            std::printf("rated useful\n");
            std::fflush(stdout);
        }
        if (run && run->openedAt && !resultOpened) {
            resultOpened = true;
            std::printf("result opened\n");
            std::fflush(stdout);
        }
    });

    // The right-now list and the host's acceptance, as the session's hooks give them.
    const bool rightNow = argc > 4 && std::string(argv[4]) == "right-now";
    suggestions::JustInTimeModel justInTime(client, analytics,
                                            {&identity::UserDefaults::standard()});
    auto& watcher = model.justInTimeWatcher();
    contracts::JustInTimeSuggestion offered;
    offered.id = "jit-1";
    offered.title = "Reply to Ana about the offsite";
    offered.shortLabel = "Reply to Ana";
    offered.message = "Ana asked whether **Thursday** still works for the offsite. Your "
                      "calendar is free that afternoon.";
    if (rightNow) {
        watcher.accept = [&justInTime](contracts::JustInTimeSuggestion s)
            -> identity::AppTask<suggestions::JustInTimeWatcher::Accepted> {
            auto accepting = justInTime.accept(std::move(s));
            auto record = co_await accepting;
            std::printf("%s %s\n", record ? "accepted" : "refused",
                        record ? record->id.c_str()
                               : justInTime.acceptError().value_or("").c_str());
            std::fflush(stdout);
            co_return suggestions::JustInTimeWatcher::Accepted{record, justInTime.acceptError()};
        };
        watcher.act = [](const contracts::JustInTimeSuggestion& s,
                         const suggestions::JustInTimeAction& action) {
            if (std::holds_alternative<suggestions::JustInTimeAction::Close>(action.kind)) {
                std::printf("dismissed %s\n", s.id.c_str());
                std::fflush(stdout);
            }
        };
        suggestions::JustInTimeWatcherProbe::list(watcher, {offered});
        // The chat the host made of it opens in the card's place, and a save reaches the host.
        QObject::connect(&model, &home::HomeModel::selectedIDChanged, &app, [&] {
            const auto id = model.selectedID();
            if (id && *id != "c1") {
                std::printf("engaged %s\n", id->c_str());
                std::fflush(stdout);
            }
        });
        QObject::connect(&chats, &chat::ChatModel::displayVersionChanged, &app, [&] {
            static bool said = false;
            const auto id = model.selectedID();
            if (!said && id && *id != "c1" && chats.isSaved(*id)) {
                said = true;
                std::printf("saved\n");
                std::fflush(stdout);
            }
        });
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("home"), QVariant::fromValue(&model)},
                                 {QStringLiteral("chats"), QVariant::fromValue(&chats)},
                                 {QStringLiteral("width"), argc > 3 ? std::atoi(argv[3]) : 1200}});
    const bool zoomsIn = argc > 4 && (std::string(argv[4]) == "zoomed" || longThread);
    engine.loadData(window);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // The first chat opens beside the list once its item is there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (auto item = model.item("c1")) {
            poll.stop();
            if (rightNow) {
                model.preview(offered);
                std::printf("previewing\n");
                std::fflush(stdout);
                return;
            }
            model.openThread(*item);
            if (zoomsIn) {
                // Late enough that the picture catches the badge's two seconds.
                QTimer::singleShot(2000, &app, [] { home::HomeZoom::shared().zoomIn(); });
            }
            std::printf("opened\n");
            std::fflush(stdout);
        }
    });
    poll.start(50);
    if (argc > 1 && argv[1][0] != '\0') {
        const QString path = QString::fromLocal8Bit(argv[1]);
        // A long thread takes longer to open; the picture still falls in the badge's showing.
        QTimer::singleShot(longThread ? 4000 : 3000, &app, [&engine, path] {
            if (auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().front())) {
                // Whole or not at all: a reader never sees half a file.
                const QString part = path + ".part.png";
                if (shown->grabWindow().save(part)) {
                    QFile::remove(path);
                    QFile::rename(part, path);
                    std::printf("pictured\n");
                    std::fflush(stdout);
                }
            }
        });
    }
    return app.exec();
}
