// The question card, the multiple-choice input and the browser setup panel in one window (with
// "--artifact": an artifact view of a chat with two text revisions in Markdown; with "--errors":
// a question card and the setup panel over a host that refuses answers, access and the
// browser), on the real models and the stand-in host, for the accessibility test on the test
// desktop. Lines on standard input ask what the host received and what the artifact view did,
// and picture the window:
//   count <method>    answers "count <method> <n>"
//   params <method>   answers "params <method> <the last request's parameters as JSON>"
//   selected          answers "selected <the artifact's selected revision, -1 for none>"
//   chats             answers "chats <how often the artifact view asked to open its chat>"
//   shot <name> <light|dark> [developer]
//                     saves the window in that scheme (and developer mode) as
//                     $TORVANE_BINARY_DIR/screenshots/runs-<name>-<scheme>.png and answers
//                     "shot <name> ok" (or "shot <name> failed")

#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/kit/WidgetPalette.h"
#include "Torvane/runs/ArtifactPages.h"
#include "tests/Torvane/runs/RunsHarness.h"
#include "tests/Torvane/runs/desktop/GalleryModels.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

namespace {

constexpr const char* scenario = R"({"runs": {
  "questions": [{"id": "q1", "chatId": "c1"}, {"id": "q2", "chatId": "c1"},
                {"id": "q3", "chatId": "c1"}]}})";

// The two question cards both windows show: one with options, one asking for access.
constexpr const char* questionCards = R"(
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
)";

constexpr const char* windowHead = R"(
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
)";

constexpr const char* windowTail = R"(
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

// The host refuses every answer and every request for access, and the browser's link reports
// an error while the extension is missing.
constexpr const char* errorScenario = R"({"runs": {
  "questions": [{"id": "q1", "chatId": "c1"}, {"id": "q2", "chatId": "c1"}],
  "refuseAnswer": "The run has already ended.",
  "failAccess": "The access service did not answer.",
  "browser": {"connection": {"enabled": false, "profiles": [], "state": "error",
                             "error": "Chrome could not be reached."}, "tasks": []}}})";

constexpr const char* errorWindowHead = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Runs
import RunsGallery

ApplicationWindow {
    title: "Runs Errors Gallery"
    width: 1000
    height: 520
    visible: true
    color: Theme.background
    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 16
)";

constexpr const char* errorWindowTail = R"(
        BrowserSetupView {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 460
            model: Gallery.browser
        }
    }
}
)";

constexpr const char* artifactScenario = R"json({"chat": {"agent": false, "chats": [{
  "createdAt": "2026-12-01T10:00:00Z", "engagements": [], "id": "c1", "isUnread": false,
  "messages": [], "textedAt": [], "title": "Trip", "updatedAt": "2026-12-01T10:00:00Z",
  "entries": [
    {"kind": "execution", "revision": 1, "status": "succeeded", "resultKind": "text",
     "text": "The first plan."},
    {"kind": "execution", "revision": 2, "status": "succeeded", "resultKind": "text",
     "text": "## The second plan\n\nTwo days in **Lisbon**, by train:\n\n- Book the *hotel* near the river\n- Ask [the office](https://example.com/office) for the dates\n\n1. Thursday: the museum\n2. Friday: `10:00` the tram\n\n![a remote picture](https://example.com/tram.png)"}]}]}})json";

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
    const bool errors = QCoreApplication::arguments().contains(QStringLiteral("--errors"));
    torvane::runs::testing::RunsHarness harness(artifact ? artifactScenario
                                                : errors ? errorScenario
                                                         : scenario);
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
    // The "Share feedback" links report through the harness's analytics, set up as in the app
    // (their client a stand-in that sends nothing), so that the links show.
    harness.analytics.configure({{"POSTHOG_API_KEY", "gallery"}}, "gallery");
    torvane::sharing::FeedbackRequests::shared().setAnalytics(&harness.analytics);
    const auto page = [](const char* head, const char* tail) {
        return QByteArray(head) + questionCards + tail;
    };
    engine.loadData(artifact ? QByteArray(artifactWindow)
                    : errors ? page(errorWindowHead, errorWindowTail)
                             : page(windowHead, windowTail));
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
        } else if (command == "shot") {
            std::istringstream words(method);
            std::string name;
            std::string scheme;
            std::string developer;
            words >> name >> scheme >> developer;
            auto& theme = torvane::messages::Theme::shared();
            theme.setScheme(scheme == "dark" ? torvane::messages::Theme::Scheme::dark
                                             : torvane::messages::Theme::Scheme::light);
            theme.setDeveloperMode(developer == "developer");
            // The controls' own colours, from the theme as the app's windows take them.
            QGuiApplication::setPalette(torvane::messages::widgetPalette(theme));
            auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
            const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
            QDir().mkpath(dir);
            QCoreApplication::processEvents();
            const bool saved =
                shown &&
                shown->grabWindow().save(dir + "/runs-" + QString::fromStdString(name) + "-" +
                                         QString::fromStdString(scheme) +
                                         (developer == "developer" ? "-developer" : "") + ".png");
            std::cout << "shot " << name << (saved ? " ok" : " failed") << std::endl;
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
    const int code = app.exec();
    torvane::sharing::FeedbackRequests::shared().setAnalytics(nullptr);
    return code;
}

#include "moc_GalleryModels.cpp"
