// The settings sections in one window, on models a test can reach: the workspace and synced-
// folder models on the real link to the stand-in host (a connected account, one synced folder),
// a phone pairing set here (not paired, with a number to text), and the meetings switch over
// private preferences. A test on the test desktop drives the window through the accessibility
// bus.
//
// Prints "ready" once the window is built. On the line "actions" on its standard input it prints
// "actions: " and the user actions reported so far, comma-separated; on "phone", "phone: " and
// the pairing steps asked so far; on "shot <file>", it saves a picture of the window there and
// prints "shot: <file>"; on "pairing", the phone shows a pairing code and its QR code.

#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/session/OwnedTask.h"
#include "Torvane/settings/sections/MeetingPrompts.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"
#include "tests/Torvane/settings/sections/FakePhonePairing.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)

namespace {

using namespace torvane;

const char* scenario = R"json({
  "workspace": {"consent": "browser", "snapshot": {"state": "connected",
    "email": "ada@example.com", "readGrants": ["gmail"], "writeGrants": [],
    "observers": {"gmail": {"lastSyncAt": "2026-12-18T06:30:00Z"}}}},
  "syncedFolders": {"folders": [{"id": "f1", "kind": "folder", "name": "Notes",
    "path": "/home/ada/Notes", "state": "synced", "files": 12, "bytes": 48000,
    "syncedAt": "2026-12-18T06:00:00Z"}]}})json";

const char* window = R"qml(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Torvane.Kit
import Torvane.Settings.Sections

Window {
    id: root
    required property WorkspaceSettingsModel workspace
    required property SyncedFoldersModel folders
    required property PhonePairing phone
    required property MeetingPrompts meetings
    title: "Settings sections"
    width: 1300
    height: 900
    visible: true
    color: Theme.background
    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 30
        ColumnLayout {
            Layout.preferredWidth: 600
            Layout.alignment: Qt.AlignTop
            spacing: 20
            WorkspaceSection { model: root.workspace }
            SyncedFolderSections { model: root.folders }
        }
        ColumnLayout {
            Layout.preferredWidth: 600
            Layout.alignment: Qt.AlignTop
            spacing: 20
            PhoneSection { phone: root.phone }
            MeetingsSection { prompts: root.meetings }
            TimeBackView {
                Layout.fillWidth: true
                minutes: 125
                runs: 3
                ideas: [{ title: "Take a walk", detail: "Twenty minutes outside.", symbol: "figure.walk" }]
            }
        }
    }
}
)qml";

session::OwnedTask forward(settings::WorkspaceSettingsModel* workspace,
                           settings::SyncedFoldersModel* folders,
                           runtime::RuntimeEventStream& stream) {
    for (;;) {
        auto next = stream.next();
        runtime::RuntimeEvent event = co_await next;
        workspace->apply(event);
        folders->apply(event);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    settings::testing::FakePhonePairing phone;
    phone.show(
        contracts::PhoneSnapshot{.number = "+15550100", .state = contracts::PhoneState::off});
    auto& probe = phone.probe;
    settings::MeetingPrompts meetings(probe.defaults, probe.analytics);

    QTemporaryDir folder;
    const auto scenarioPath = folder.filePath("scenario.json").toStdString();
    std::ofstream(scenarioPath) << scenario;
    runtime::RuntimeClient client(std::make_shared<runtime::SystemTimerSource>());
    client.start(runtime::testing::standInHost(TORVANE_SOURCE_DIR_PATH,
                                               {{"TORVANE_RUNTIME_SCENARIO", scenarioPath}}));
    settings::WorkspaceSettingsModel workspace(client, probe.analytics);
    platform::workspace::SimulatedWorkspace desktop;
    settings::SyncedFoldersModel::Services services;
    services.workspace = &desktop;
    services.dataFolders = [&folder] {
        return std::vector<std::filesystem::path>{folder.path().toStdString()};
    };
    services.analytics = &probe.analytics;
    settings::SyncedFoldersModel folders(client, std::move(services));
    auto events = forward(&workspace, &folders, client.events());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{"workspace", QVariant::fromValue(&workspace)},
                                 {"folders", QVariant::fromValue(&folders)},
                                 {"phone", QVariant::fromValue(&phone)},
                                 {"meetings", QVariant::fromValue(&meetings)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* created) {
        if (!created) {
            std::fprintf(stderr, "the window could not be built\n");
            std::exit(1);
        }
    });
    engine.loadData(window);
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, std::size_t(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const auto line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::vector<std::string> items;
            if (line.rfind("shot ", 0) == 0) {
                const auto file = line.substr(5);
                auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
                if (shown) {
                    shown->grabWindow().save(QString::fromStdString(file));
                }
                std::printf("shot: %s\n", file.c_str());
                std::fflush(stdout);
                continue;
            }
            if (line == "pairing") {
                phone.show(contracts::PhoneSnapshot{.code = "482913",
                                                    .number = "+15550100",
                                                    .state = contracts::PhoneState::pairing,
                                                    .token = "pair_7f3a9c"});
                continue;
            }
            if (line == "actions") {
                items = probe.actions();
            } else if (line == "phone") {
                items = phone.steps;
            } else {
                continue;
            }
            std::string joined;
            for (const auto& a : items) {
                joined += (joined.empty() ? "" : ",") + a;
            }
            std::printf("%s: %s\n", line.c_str(), joined.c_str());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
