// The question card, the multiple-choice input and the browser setup panel in one window (with
// "--artifact": an artifact view of a chat with two text revisions), on the real models and the
// stand-in host, for the accessibility test on the test desktop. Lines on standard input ask
// what the host received and what the artifact view did:
//   count <method>    answers "count <method> <n>"
//   params <method>   answers "params <method> <the last request's parameters as JSON>"
//   selected          answers "selected <the artifact's selected revision, -1 for none>"
//   chats             answers "chats <how often the artifact view asked to open its chat>"

#include "Torvane/runs/ArtifactPages.h"
#include "tests/Torvane/runs/RunsHarness.h"
#include "tests/Torvane/runs/desktop/GalleryModels.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QSocketNotifier>
#include <iostream>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

namespace {

constexpr const char* scenario = R"({"runs": {
  "questions": [{"id": "q1", "chatId": "c1"}, {"id": "q2", "chatId": "c1"},
                {"id": "q3", "chatId": "c1"}]}})";

constexpr const char* window = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Runs
import RunsGallery

ApplicationWindow {
    title: "Runs Gallery"
    width: 1000
    height: 760
    visible: true
    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 16
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 12
            ExecutionInputView {
                Layout.preferredWidth: 460
                executions: Gallery.executions
                browser: Gallery.browser
                chatId: "c1"
                request: ({"askedAt": "a", "id": "q1", "question": "Which table?",
                           "options": ["Window", "Terrace"]})
            }
            ExecutionInputView {
                Layout.preferredWidth: 460
                executions: Gallery.executions
                browser: Gallery.browser
                chatId: "c1"
                request: ({"askedAt": "a", "id": "q2", "question": "May I read your files?",
                           "access": "local_filesystem"})
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 12
            BrowserSetupView {
                Layout.preferredWidth: 460
                model: Gallery.browser
            }
            ExecutionOptionsInput {
                Layout.preferredWidth: 420
                options: ["Yes", "No"]
                executions: Gallery.executions
                request: ({"askedAt": "a", "id": "q3", "question": "Go on?",
                           "options": ["Yes", "No"]})
                chatId: "c1"
                hasStop: true
            }
        }
    }
}
)";

constexpr const char* artifactScenario = R"({"chat": {"agent": false, "chats": [{
  "createdAt": "2026-12-01T10:00:00Z", "engagements": [], "id": "c1", "isUnread": false,
  "messages": [], "textedAt": [], "title": "Trip", "updatedAt": "2026-12-01T10:00:00Z",
  "entries": [
    {"kind": "execution", "revision": 1, "status": "succeeded", "resultKind": "text",
     "text": "The first plan."},
    {"kind": "execution", "revision": 2, "status": "succeeded", "resultKind": "text",
     "text": "The second plan."}]}]}})";

constexpr const char* artifactRun = R"({"canOpen": true, "chatId": "c1",
  "createdAt": "2026-12-01T10:00:00Z", "id": "e1", "operationPoint": "browser_use",
  "revision": 1, "shortLabel": "Run", "status": "succeeded", "suggestionTitle": "Trip",
  "updatedAt": "2026-12-01T10:00:00Z"})";

constexpr const char* artifactWindow = R"(
import QtQuick
import QtQuick.Controls
import Torvane.Runs
import RunsGallery

ApplicationWindow {
    title: "Artifact Gallery"
    width: 900
    height: 680
    visible: true
    ArtifactView {
        anchors.fill: parent
        model: Gallery.artifact
    }
}
)";

} // namespace

int main(int argc, char** argv) {
    torvane::runs::ArtifactPages::chooseRenderer();
    QGuiApplication app(argc, argv);
    const bool artifact = QCoreApplication::arguments().contains(QStringLiteral("--artifact"));
    torvane::runs::testing::RunsHarness harness(artifact ? artifactScenario : scenario);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    torvane::runs::ArtifactPages::prepare(engine);
    runs_gallery::GalleryModels models;
    models.executions = harness.executions.get();
    models.browser = harness.browser.get();
    int chatsOpened = 0;
    std::unique_ptr<torvane::runs::ArtifactModel> artifactModel;
    if (artifact) {
        artifactModel = std::make_unique<torvane::runs::ArtifactModel>(
            *harness.client, harness.analytics,
            torvane::contracts::decode<torvane::contracts::Execution>(
                boost::json::parse(artifactRun)));
        artifactModel->onOpenChat = [&] { ++chatsOpened; };
        models.artifact = artifactModel.get();
    }
    qmlRegisterSingletonInstance("RunsGallery", 1, 0, "Gallery", &models);
    engine.loadData(artifact ? artifactWindow : window);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string method = space == std::string::npos ? "" : line.substr(space + 1);
        if (command == "selected") {
            std::cout << "selected "
                      << (artifactModel ? artifactModel->selectedRevisionNumber() : -1)
                      << std::endl;
        } else if (command == "chats") {
            std::cout << "chats " << chatsOpened << std::endl;
        } else if (command == "count") {
            std::cout << "count " << method << " " << harness.received(method) << std::endl;
        } else if (command == "params") {
            const auto all = harness.requests(method);
            std::cout << "params " << method << " "
                      << (all.empty() || !all.back().contains("params")
                              ? "null"
                              : boost::json::serialize(all.back().at("params")))
                      << std::endl;
        }
    });
    std::cout << "ready" << std::endl;
    return app.exec();
}

#include "moc_GalleryModels.cpp"
