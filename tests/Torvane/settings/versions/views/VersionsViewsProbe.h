#pragma once
// The view tests' handle (QML singleton `Probe` of module VersionsTest): the stand-in host on a
// scenario each test names, the suggestion feed on it and a settings context on hand-moved time,
// which the page reads as its session's `suggestions` and its hub's `context`.

#include "Torvane/kit/Theme.h"
#include "Torvane/settings/SettingsContext.h"
#include "tests/Torvane/settings/versions/VersionsHarness.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace versions_views_test {

using namespace torvane::settings;
using namespace torvane::settings::versions::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::suggestions::SuggestionsModel* suggestions READ suggestions NOTIFY started)
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context NOTIFY started)

public:
    torvane::suggestions::SuggestionsModel* suggestions() const {
        return harness_ ? harness_->feed.get() : nullptr;
    }
    SettingsContext* context() const { return context_.get(); }

    // A new host on `scenario` (JSON text); what the last one served goes.
    Q_INVOKABLE void start(const QString& scenario) {
        context_.reset();
        harness_.reset();
        harness_ = std::make_unique<VersionsHarness>(scenario.toStdString());
        SettingsContext::Dependencies deps;
        deps.analytics = &harness_->analytics;
        deps.defaults = &harness_->defaults;
        deps.timers = harness_->paneTimers;
        deps.clock = &harness_->clock;
        context_ = std::make_unique<SettingsContext>(std::move(deps));
        emit started();
    }
    // Moves the wall clock and the timers on by whole seconds, the polls answered.
    Q_INVOKABLE void wait(int seconds) { harness_->wait(seconds); }
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness_->received(method.toStdString()));
    }
    // The parameters of the requests of `method`, as JSON text.
    Q_INVOKABLE QStringList sent(const QString& method) {
        QStringList out;
        for (const auto& s : harness_->sent(method.toStdString())) {
            out << QString::fromStdString(s);
        }
        return out;
    }
    Q_INVOKABLE QStringList actions() const {
        QStringList out;
        for (const auto& a : harness_->actions()) {
            out << QString::fromStdString(a);
        }
        return out;
    }
    Q_INVOKABLE void setDark(bool dark) {
        torvane::messages::Theme::shared().setScheme(dark
                                                         ? torvane::messages::Theme::Scheme::dark
                                                         : torvane::messages::Theme::Scheme::light);
    }
    // Where a picture named `name` is saved: build/screenshots/<name>.png.
    Q_INVOKABLE QString picturePath(const QString& name) const {
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        return dir + "/" + name + ".png";
    }
    Q_INVOKABLE bool exists(const QString& path) const { return QFileInfo::exists(path); }
    void stop() {
        context_.reset();
        harness_.reset();
    }

signals:
    void started();

private:
    std::unique_ptr<VersionsHarness> harness_;
    std::unique_ptr<SettingsContext> context_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("VersionsTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_->stop(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace versions_views_test
