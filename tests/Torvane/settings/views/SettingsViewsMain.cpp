// Runs the settings' view tests (Qt Quick Test) against a session signed in on the stand-in
// host, whose workspace lives in the cloud. QML reaches the session through `Probe` (module
// SettingsTest).

#include "Torvane/kit/AppStyle.h"
#include "Torvane/settings/SettingsContext.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/settings/views/SettingsProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using namespace torvane;

QObject* SettingsProbe::session() const {
    return &session_;
}

QObject* SettingsProbe::context() const {
    return session_.settings();
}

void SettingsProbe::reset() {
    harness_.defaults.remove("settingsTab");
    session_.settings()->setDevMode(false);
}

QStringList SettingsProbe::actions() const {
    QStringList out;
    for (const auto& e :
         harness_.sent("ui_action", {"controlId", "destination", "result", "enabled"})) {
        auto line = QString::fromStdString(std::string(e.at("controlId").as_string()));
        for (const char* key : {"destination", "result"}) {
            if (const auto* v = e.if_contains(key)) {
                line += " " + QString::fromStdString(std::string(v->as_string()));
            }
        }
        if (const auto* v = e.if_contains("enabled")) {
            line += v->as_bool() ? " true" : " false";
        }
        out << line;
    }
    return out;
}

SettingsSetup::SettingsSetup() = default;
SettingsSetup::~SettingsSetup() = default;

void SettingsSetup::qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral(":/qt/qml"));
    harness_ = std::make_unique<session::testing::SessionHarness>(session::testing::sourceDir());
    session_ = session::testing::startSignedIn(
        *harness_, R"({"research": {"enabled": true, "revision": "3", "cloud": true}})");
    probe_ = std::make_unique<SettingsProbe>(*harness_, *session_);
    qmlRegisterSingletonInstance("SettingsTest", 1, 0, "Probe", probe_.get());
}

void SettingsSetup::cleanupTestCase() {
    probe_.reset();
    if (session_) {
        runtime::testing::stopHostCleanly(session::AppSessionProbe(*session_).runtime());
    }
    session_.reset();
    harness_.reset();
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    SettingsSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "settings_views", TORVANE_VIEW_TESTS, &setup);
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_SettingsProbe.cpp"
