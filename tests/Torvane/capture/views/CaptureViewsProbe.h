#pragma once
// The view tests' handle on the models (QML singleton `Probe` of module CaptureTest) and the
// setup that makes them before the tests' QML engine loads the tests.

#include "Torvane/permissions/PermissionsModel.h"
#include "tests/Torvane/capture/views/CaptureModelsHarness.h"

#include <QQmlEngine>
#include <memory>

namespace capture_views_test {

using namespace torvane::capture;
using namespace torvane::capture::testing;

// The stand-in host's recorder with three captures (one enriched completely) and a wiki of a
// folder, an empty folder and two pages.
const char* scenario();

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::capture::RecordingModel* recording READ recording CONSTANT)
    Q_PROPERTY(torvane::capture::RoruzModel* roruz READ roruz CONSTANT)
    Q_PROPERTY(torvane::permissions::PermissionsModel* permissions READ permissions CONSTANT)

public:
    Probe()
        : harness_(scenario())
        , permissions_(&grants_, harness_.analytics) {}

    RecordingModel* recording() const { return harness_.recording.get(); }
    RoruzModel* roruz() const { return harness_.roruz.get(); }
    torvane::permissions::PermissionsModel* permissions() { return &permissions_; }

    // What the desktop grants from now on (read at the next refresh).
    Q_INVOKABLE void grant(bool accessibility, bool screenRecording) {
        grants_.setAccessibility(accessibility);
        grants_.setScreenCapture(screenRecording);
    }
    // The host pushes a recorder state.
    Q_INVOKABLE void pushState(const QString& state);
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness_.received(method.toStdString()));
    }
    // A stopped recorder, models forgotten, both permissions granted.
    Q_INVOKABLE void reset() {
        await(harness_.recording->stop());
        // The host's event for the stop can reach the model after the answer: let it land
        // before the models forget, or it brings the state back in the next test.
        harness_.drain();
        harness_.recording->showCaptures(false);
        harness_.recording->reset();
        harness_.roruz->reset();
        grant(true, true);
        permissions_.refresh();
    }

private:
    ModelsHarness harness_;
    torvane::platform::permissions::SimulatedPermissionChecks grants_;
    torvane::permissions::PermissionsModel permissions_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("CaptureTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace capture_views_test
