// A window holding the Home log and its composer, with the open chat's thread beside them, on
// the Home model linked to the stand-in host, which lists two chats, yesterday's and today's (with
// a question of the person's and the agent's answer), for the desktop test to read and press
// through the accessibility bus. Prints "ready" once the window is built. With a file path as its
// argument it saves a picture of the window there after two seconds, for a person to look at;
// TORVANE_LOG_ZOOM sets the Home's zoom (1 unless given) and TORVANE_LOG_OPEN the chat whose
// thread is open from the start.

#include "Torvane/home/data/HomeModel.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QApplication>
#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace {

using namespace torvane;

// Two chats: one yesterday, one today.
std::string scenario() {
    const auto at = [](int daysAgo) {
        return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(9, 30))
            .toUTC()
            .toString(Qt::ISODate)
            .toStdString();
    };
    const auto message = [&](const char* id, const char* role, const char* text) {
        return std::string(R"({"id":")") + id + R"(","role":")" + role + R"(","text":")" + text +
               R"(","createdAt":")" + at(0) + R"(","capturedLocalTime":")" + at(0) + R"("})";
    };
    const auto chat = [&](const char* id, const char* label, int daysAgo,
                          const std::string& messages) {
        return std::string(R"({"id":")") + id + R"(","title":")" + label + R"(","createdAt":")" +
               at(daysAgo) + R"(","updatedAt":")" + at(daysAgo) + R"(","messages":[)" + messages +
               "]}";
    };
    const auto today = message("message-1", "user", "Draft the memo for Thursday's offsite.") +
                       "," +
                       message("message-2", "assistant",
                               "Here is a first draft of the memo, with the agenda and the room.");
    return R"({"chat": {"agent": false, "chats": [)" + chat("chat-old", "Book flights", 1, "") +
           "," + chat("chat-new", "Draft the memo", 0, today) + "]}}";
}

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
    required property real zoom
    title: "Home log"
    width: 720 + 520 * Math.min(zoom, 1.5)
    height: 560 * Math.min(zoom, 1.5)
    visible: true
    color: Theme.background
    font: HomeFonts.defaultFont(zoom)

    HomeLogView {
        id: view
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.bottom: composer.top
        width: 720 * Math.min(root.zoom, 1.5)
        home: root.home
        zoom: root.zoom
    }
    HomeLogComposer {
        id: composer
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: view.width
        log: view.log
        zoom: root.zoom
    }
    HomeChatPane {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: view.right
        anchors.right: parent.right
        model: root.home
        chats: root.chats
        zoom: root.zoom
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
    client.start(runtime::testing::standInHostWith(
        folder, scenario(), {{"HOME", folder.filePath("home").toStdString()}}));
    chat::ChatModel chats(
        client, analytics,
        {&identity::Clock::system(), std::make_shared<runtime::SystemTimerSource>()});
    runs::ExecutionsModel runs(client, analytics);
    suggestions::SuggestionsModel feed(client, analytics);
    home::HomeModel home(
        chats, feed, runs, analytics,
        {std::make_shared<runtime::SystemTimerSource>(), &identity::Clock::system(), {}});
    auto events =
        runtime::testing::forwardEvents(client.events(), [&](const runtime::RuntimeEvent& event) {
            feed.apply(event);
            runs.apply(event);
            chats.apply(event);
        });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    const double zoom = qEnvironmentVariable("TORVANE_LOG_ZOOM", "1").toDouble();
    engine.setInitialProperties({{QStringLiteral("home"), QVariant::fromValue(&home)},
                                 {QStringLiteral("chats"), QVariant::fromValue(&chats)},
                                 {QStringLiteral("zoom"), zoom > 0 ? zoom : 1.0}});
    engine.loadData(window);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto load = chats.load();
    auto loadFeed = feed.load();
    if (const auto open = qEnvironmentVariable("TORVANE_LOG_OPEN"); !open.isEmpty()) {
        QObject::connect(&home, &home::HomeModel::itemsChanged, &home, [&home, open] {
            if (!home.showsThread()) {
                home.openThreadOf(open);
            }
        });
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (argc > 1) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(2000, &app, [&engine, path] {
            if (auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().front())) {
                shown->grabWindow().save(path);
            }
        });
    }
    return app.exec();
}
