#pragma once
// The view tests' handle on the models (QML singleton `Probe` of module RunsTest) on the real
// link to the stand-in host, and the setup that makes them before the tests' engine loads.

#include "Torvane/runs/ArtifactPages.h"
#include "tests/Torvane/runs/RunsHarness.h"

#include <QJsonDocument>
#include <QQmlEngine>
#include <QVariantMap>
#include <memory>

namespace runs_views_test {

using namespace torvane::runs;
using namespace torvane::runs::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions NOTIFY restarted)
    Q_PROPERTY(torvane::runs::BrowserModel* browser READ browser NOTIFY restarted)

public:
    ExecutionsModel* executions() const { return harness_->executions.get(); }
    BrowserModel* browser() const { return harness_->browser.get(); }

    // A fresh host with this scenario (JSON text) and fresh models.
    Q_INVOKABLE void restart(const QString& scenario) {
        artifacts_.clear();
        harness_.reset();
        harness_ = std::make_unique<RunsHarness>(scenario.toStdString());
        emit restarted();
    }
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness_->received(method.toStdString()));
    }
    // The parameters of the last request of `method`, as JSON text.
    Q_INVOKABLE QString lastParams(const QString& method) {
        const auto all = harness_->requests(method.toStdString());
        if (all.empty()) {
            return {};
        }
        return QString::fromStdString(boost::json::serialize(all.back().at("params")));
    }
    Q_INVOKABLE void push(const QString& event) { harness_->push(event.toStdString()); }
    // An artifact window's model for the run `execution` (JSON text), handed every event.
    Q_INVOKABLE torvane::runs::ArtifactModel* artifact(const QString& execution) {
        auto run = torvane::contracts::decode<torvane::contracts::Execution>(
            boost::json::parse(execution.toStdString()));
        artifacts_.push_back(
            std::make_unique<ArtifactModel>(*harness_->client, harness_->analytics, run));
        harness_->artifacts.push_back(artifacts_.back().get());
        QQmlEngine::setObjectOwnership(artifacts_.back().get(), QQmlEngine::CppOwnership);
        return artifacts_.back().get();
    }
    Q_INVOKABLE void release(const QString& answer) { harness_->release(answer.toStdString()); }

signals:
    void restarted();

private:
    std::vector<std::unique_ptr<ArtifactModel>> artifacts_;
    std::unique_ptr<RunsHarness> harness_ = std::make_unique<RunsHarness>();
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        ArtifactPages::prepare(*engine);
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("RunsTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace runs_views_test
