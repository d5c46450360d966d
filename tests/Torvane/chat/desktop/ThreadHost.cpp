// A window holding one chat thread, on the chat and Home models linked to the stand-in host with
// its scripted agent, for the desktop test to read through the accessibility bus. The chat holds a
// suggestion revision, a finished run and a send to the phone from earlier in the year; the host
// sends one message into it once the window is built, and the agent works through its steps and
// replies. A reply half written in the Home waits in the thread's reply box.
// Prints "ready" once the window is built and "sent" once the message went. With a file path
// as its argument it saves a picture of the window there after three seconds, for a person to
// look at.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace {

using namespace torvane;

// "STEP_MS" stands for the time each step of the agent takes.
const char* scenario = R"json({"chat": {"agent": {
  "steps": ["Reading your message", "Opening the report"],
  "reply": "Found it: **the quarterly report** is in your documents.", "stepMs": STEP_MS},
  "chats": [{"id": "chat-desk", "title": "Reports", "createdAt": "2026-01-05T09:00:00Z",
    "updatedAt": "2026-01-05T09:30:00Z", "messages": [], "engagements": [], "entries": [],
    "isUnread": false,
    "revisions": [
      {"kind": "suggestion", "revision": 1, "shortLabel": "Report", "title": "Quarterly report",
       "message": "The quarterly report is due on Friday.", "createdAt": "2026-01-05T09:00:00Z"},
      {"kind": "execution", "revision": 2, "shortLabel": "Report draft", "executionId": "run-desk",
       "status": "succeeded", "createdAt": "2026-01-05T09:20:00Z",
       "completedAt": "2026-01-05T09:25:00Z"}],
    "textedAt": ["2026-01-05T09:10:00Z"]}]}})json";

const char* window = R"qml(
import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat

ApplicationWindow {
    id: root
    required property ChatModel chats
    required property ChatThreadHome home
    title: "Thread"
    width: 640
    height: 560
    visible: true
    color: Theme.background

    ChatView {
        anchors.fill: parent
        chats: root.chats
        home: root.home
        itemID: "chat-desk"
        chatID: "chat-desk"
    }
}
)qml";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    runtime::testing::KeptAnalytics kept;
    auto& analytics = kept.analytics;

    runtime::RuntimeClient client(std::make_shared<runtime::SystemTimerSource>());
    // "--slow": the agent takes half a minute over its turn, so that the turn can be stopped.
    const bool slow = argc > 1 && std::string(argv[1]) == "--slow";
    std::string script = scenario;
    script.replace(script.find("STEP_MS"), 7, slow ? "5000" : "150");
    client.start(runtime::testing::standInHostWith(
        folder, script, {{"HOME", folder.filePath("home").toStdString()}}));
    chat::ChatModel model(
        client, analytics,
        {&identity::Clock::system(), std::make_shared<runtime::SystemTimerSource>()});
    auto events = runtime::testing::forwardEvents(
        client.events(), [&model](const runtime::RuntimeEvent& event) { model.apply(event); });
    runs::ExecutionsModel executions(client, analytics);
    suggestions::SuggestionsModel feed(client, analytics);
    home::HomeModel home(
        model, feed, executions, analytics,
        {std::make_shared<runtime::SystemTimerSource>(), &identity::Clock::system(), {}});

    home.setReplyDraft("chat-desk", "Please send it to Dana too.");

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("chats"), QVariant::fromValue(&model)},
                                 {QStringLiteral("home"), QVariant::fromValue(home.threads())}});
    engine.loadData(window);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Tells the test once the chat's stop is on its way to the host.
    if (slow) {
        QObject::connect(&model, &chat::ChatModel::stoppingChanged, &app, [&model] {
            static bool told = false;
            if (!told && model.stopping().contains("chat-desk")) {
                told = true;
                std::printf("stopped\n");
                std::fflush(stdout);
            }
        });
    }
    auto load = model.load();
    auto sending = model.send("Where is the quarterly report?", "chat-desk");
    std::printf("sent\n");
    std::fflush(stdout);
    if (argc > 1 && !slow) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(3000, &app, [&engine, path] {
            if (auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().front())) {
                shown->grabWindow().save(path);
            }
        });
    }
    return app.exec();
}
