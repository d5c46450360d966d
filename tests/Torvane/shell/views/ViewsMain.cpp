// Runs the shell's view tests (Qt Quick Test) against the real application object on the
// session's harness. QML reaches the app as `App` and the test's handle on the session as
// `Probe` (module ShellTest).

#include "Torvane/kit/AppStyle.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/Torvane/shell/views/ViewProbe.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using torvane::session::AppPhase;

void ViewProbe::setPhase(const QString& phase) {
    static const std::map<QString, AppPhase> phases = {{"starting", AppPhase::starting},
                                                       {"signedOut", AppPhase::signedOut},
                                                       {"needsInvite", AppPhase::needsInvite},
                                                       {"needsPairing", AppPhase::needsPairing},
                                                       {"ready", AppPhase::ready},
                                                       {"failed", AppPhase::failed}};
    app_.probe().setPhase(phases.at(phase));
}

void ViewProbe::setStartupError(const QString& text) {
    app_.probe().setStartupError(text.isNull() ? std::nullopt : std::optional(text.toStdString()));
}

void ViewProbe::setPairingBusy(bool busy) {
    app_.probe().setPairingBusy(busy);
}

void ViewProbe::setPairingError(const QString& text) {
    app_.probe().setPairingError(text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
}

void ViewProbe::reset() {
    app_.probe().resetUserState();
    setStartupError(QString());
    setPhase("signedOut");
}

QStringList ViewProbe::actions() const {
    QStringList out;
    for (const auto& e : app_.harness.sent("ui_action", {"controlId", "surface"})) {
        out << QString::fromStdString(std::string(e.at("controlId").as_string()) + " " +
                                      std::string(e.at("surface").as_string()));
    }
    return out;
}

ViewSetup::ViewSetup() = default;
ViewSetup::~ViewSetup() = default;

void ViewSetup::qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral(":/qt/qml"));
    app_ = std::make_unique<torvane::shell::testing::AppHarness>(
        [](torvane::shell::AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
        });
    probe_ = std::make_unique<ViewProbe>(*app_);
    qmlRegisterSingletonInstance("ShellTest", 1, 0, "Probe", probe_.get());
}

void ViewSetup::cleanupTestCase() {
    probe_.reset();
    app_.reset();
}

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    ViewSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "shell_views", TORVANE_VIEW_TESTS, &setup);
    // The harness's own checks (how the host ended) run outside any test case.
    return failed != 0 ? failed : ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

#include "moc_ViewProbe.cpp"
