#pragma once
// The view tests' handle on the models (QML singleton `Probe` of module RunsTest) on the real
// link to the stand-in host, and the setup that makes them before the tests' engine loads.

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
    Q_INVOKABLE void release(const QString& answer) { harness_->release(answer.toStdString()); }

signals:
    void restarted();

private:
    std::unique_ptr<RunsHarness> harness_ = std::make_unique<RunsHarness>();
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("RunsTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace runs_views_test
