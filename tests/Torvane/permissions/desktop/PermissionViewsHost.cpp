// The access and privacy pages in one window, on models a test can reach: the permissions over
// grants set here (Accessibility and Screen Recording missing, granted when asked), a permission
// row as the browser setup builds one, and the privacy model on the real link to the stand-in
// host. A test on the test desktop drives the window through the accessibility bus.
//
// With "--errors", what the pages ask for fails: the desktop grants nothing, the host cannot read
// today's record and refuses every change of the exclusions.
//
// Prints "ready" once the window is built. On the line "actions" on its standard input it prints
// "actions: " and the user actions reported so far, comma-separated; on "granted", the two
// capture permissions as the model holds them; on "shot <name> <light|dark>", it saves the window
// in that scheme as $TORVANE_BINARY_DIR/screenshots/permissions-<name>-<scheme>.png and prints
// "shot <name> <light|dark>: ok" (or "failed"). A permission row's button prints "requested".

#include "Torvane/kit/Theme.h"
#include "Torvane/kit/WidgetPalette.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)

namespace {

using namespace torvane;

const char* scenario = R"json({"privacy": {
  "alwaysProtected": [{"excluded": false, "kind": "app", "name": "KeePassXC",
                       "protected": true, "value": "org.keepassxc.keepassxc"}],
  "activity": [{"id": "a1", "outcome": "blocked", "reason": "Excluded by you",
                "timestamp": "2026-12-18T09:30:00Z", "appName": "Diary"}],
  "captured": 1204, "blocked": 3}})json";

const char* errorScenario = R"json({"privacy": {
  "auditError": "Today's record could not be read.", "captured": 0, "blocked": 0},
  "methods": {"privacy.setExcluded": [{"respond": {"ok": false,
                                                   "error": "The list could not be saved."}}]}})json";

const char* window = R"qml(
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Torvane.Kit
import Torvane.Permissions

Window {
    id: root
    required property PermissionsModel permissions
    required property PrivacyModel privacy
    title: "Permission views"
    width: 1100
    height: 900
    visible: true
    RowLayout {
        anchors.fill: parent
        ColumnLayout {
            Layout.preferredWidth: 500
            Layout.fillHeight: true
            AccessSettingsView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                permissions: root.permissions
            }
            PermissionRow {
                Layout.margins: 20
                title: "Chrome extension"
                description: "Lets Torvane work in your browser."
                actionTitle: "Install"
                permissions: root.permissions
                request: function() { console.info("requested") }
            }
        }
        PrivacySettingsView {
            Layout.preferredWidth: 600
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.privacy
        }
    }
}
)qml";

// The row's request says "requested" through the QML console; the test reads it on stdout.
void passOn(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::FILE* out = message == QLatin1String("requested") ? stdout : stderr;
    std::fprintf(out, "%s\n", message.toLocal8Bit().constData());
    std::fflush(out);
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(passOn);
    QGuiApplication app(argc, argv);
    const bool errors = QCoreApplication::arguments().contains(QStringLiteral("--errors"));

    permissions::testing::AnalyticsProbe probe;
    platform::permissions::SimulatedPermissionChecks checks;
    checks.setAccessibility(false);
    checks.setScreenCapture(false);
    checks.setRequestsGrant(!errors);
    permissions::PermissionsModel permissionsModel(&checks, probe.analytics);

    QTemporaryDir folder;
    const auto scenarioPath = folder.filePath("scenario.json").toStdString();
    std::ofstream(scenarioPath) << (errors ? errorScenario : scenario);
    runtime::RuntimeClient client(std::make_shared<runtime::SystemTimerSource>());
    client.start(runtime::testing::standInHost(TORVANE_SOURCE_DIR_PATH,
                                               {{"TORVANE_RUNTIME_SCENARIO", scenarioPath}}));
    permissions::PrivacyModel::Services services;
    services.analytics = &probe.analytics;
    permissions::PrivacyModel privacyModel(client, std::move(services));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.setInitialProperties({{"permissions", QVariant::fromValue(&permissionsModel)},
                                 {"privacy", QVariant::fromValue(&privacyModel)}});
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
            if (line == "granted") {
                std::printf("granted: accessibility=%d screenRecording=%d\n",
                            int(permissionsModel.accessibility()),
                            int(permissionsModel.screenRecording()));
                std::fflush(stdout);
            } else if (line.rfind("shot ", 0) == 0) {
                const auto space = line.rfind(' ');
                const auto name = line.substr(5, space - 5);
                const bool dark = line.substr(space + 1) == "dark";
                auto& theme = messages::Theme::shared();
                theme.setScheme(dark ? messages::Theme::Scheme::dark
                                     : messages::Theme::Scheme::light);
                // The controls' own colours, from the theme as the app's windows take them.
                QGuiApplication::setPalette(messages::widgetPalette(theme));
                QCoreApplication::processEvents();
                auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
                const auto dir =
                    QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
                QDir().mkpath(dir);
                const bool saved =
                    shown &&
                    shown->grabWindow().save(dir + "/permissions-" + QString::fromStdString(name) +
                                             (dark ? "-dark" : "-light") + ".png");
                std::printf("%s: %s\n", line.c_str(), saved ? "ok" : "failed");
                std::fflush(stdout);
            } else if (line == "actions") {
                std::string joined;
                for (const auto& a : probe.actions()) {
                    joined += (joined.empty() ? "" : ",") + a;
                }
                std::printf("actions: %s\n", joined.c_str());
                std::fflush(stdout);
            }
        }
    });
    return app.exec();
}
