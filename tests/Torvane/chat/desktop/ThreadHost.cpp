// A window holding one chat thread, on the chat model linked to the stand-in host with its
// scripted agent, for the desktop test to read through the accessibility bus. It sends one
// message into the chat once the window is built; the agent works through its steps and replies.
// Prints "ready" once the window is built and "sent" once the message went. With a file path
// as its argument it saves a picture of the window there after three seconds, for a person to
// look at.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>

Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

namespace {

using namespace torvane;

const char* scenario = R"json({"chat": {"agent": {
  "steps": ["Reading your message", "Opening the report"],
  "reply": "Found it: **the quarterly report** is in your documents.", "stepMs": 150}}})json";

const char* window = R"qml(
import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Chat

ApplicationWindow {
    id: root
    required property ChatModel chats
    title: "Thread"
    width: 640
    height: 560
    visible: true
    color: Theme.background

    ChatView {
        anchors.fill: parent
        chats: root.chats
        itemID: "chat-desk"
        chatID: "chat-desk"
    }
}
)qml";

session::OwnedTask readEvents(chat::ChatModel* model, runtime::RuntimeEventStream& stream) {
    for (;;) {
        auto next = stream.next();
        runtime::RuntimeEvent event = co_await next;
        model->apply(event);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const auto scenarioPath = folder.filePath("scenario.json").toStdString();
    std::ofstream(scenarioPath) << scenario;

    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient analyticsClient;
    identity::UserDefaults defaults(folder.filePath("d.ini"));
    identity::NativeAnalytics analytics(analyticsClient, defaults, clock, scheduler, {});

    runtime::RuntimeClient client(std::make_shared<runtime::SystemTimerSource>());
    client.start(runtime::testing::standInHost(TORVANE_SOURCE_DIR_PATH,
                                               {{"TORVANE_RUNTIME_SCENARIO", scenarioPath},
                                                {"HOME", folder.filePath("home").toStdString()}}));
    chat::ChatModel model(
        client, analytics,
        {&identity::Clock::system(), std::make_shared<runtime::SystemTimerSource>()});
    auto events = readEvents(&model, client.events());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("chats"), QVariant::fromValue(&model)}});
    engine.loadData(window);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    auto load = model.load();
    auto sending = model.send("Where is the quarterly report?", "chat-desk");
    std::printf("sent\n");
    std::fflush(stdout);
    if (argc > 1) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(3000, &app, [&engine, path] {
            if (auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().front())) {
                shown->grabWindow().save(path);
            }
        });
    }
    return app.exec();
}
