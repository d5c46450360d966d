#pragma once
// The view tests' handle on the models (QML singleton `Probe` of module OverlaysTest): the Home,
// runs and browser models of the overlays' harness on the real link to the stand-in host, and
// the setup that makes them before the tests' engine loads.

#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QVariantMap>
#include <memory>

namespace overlay_fields_test {

using namespace torvane::overlays::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::home::HomeModel* home READ home NOTIFY restarted)
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions NOTIFY restarted)

public:
    torvane::home::HomeModel* home() const { return harness_->model.get(); }
    torvane::runs::ExecutionsModel* executions() const { return harness_->executions.get(); }

    // A fresh host holding the suggestions `ids` (runnable, their access known) and fresh models;
    // with `refusesRuns` the host takes no run and gives no reason.
    Q_INVOKABLE void restart(const QStringList& ids, bool refusesRuns = false) {
        harness_.reset();
        std::string list;
        std::vector<torvane::contracts::Suggestion> feed;
        for (const auto& id : ids) {
            feed.push_back(offer(id.toStdString()));
            list +=
                (list.empty() ? "" : ",") + torvane::runtime::JSONValue::encode(feed.back()).text();
        }
        std::string scenario =
            "{\"chat\": {\"agent\": false}, \"suggestions\": {\"suggestions\": [" + list + "]";
        if (refusesRuns) {
            scenario += ", \"refuseExecute\": \"\"";
        }
        scenario += "}}";
        harness_ = std::make_unique<OverlaysHarness>(scenario);
        harness_->feedOf(feed);
        harness_->know(torvane::contracts::OperationPoint::googleCalendar);
        emit restarted();
    }
    // The suggestions' operation point needs access that is not granted.
    Q_INVOKABLE void needsAccess() {
        harness_->know(torvane::contracts::OperationPoint::googleCalendar, false, true);
    }
    // A suggestion's record as the cards hand it on.
    Q_INVOKABLE QVariantMap suggestion(const QString& id) const {
        const auto json = torvane::runtime::JSONValue::encode(offer(id.toStdString())).text();
        return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
    }
    Q_INVOKABLE QString draft(const QString& id) const {
        const auto& drafts = harness_->model->drafts();
        const auto it = drafts.find(id.toStdString());
        return it == drafts.end() ? QString() : QString::fromStdString(it->second);
    }
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness_->chat.requests(method.toStdString()).size());
    }
    Q_INVOKABLE QString lastParams(const QString& method) {
        const auto all = harness_->chat.parameters(method.toStdString());
        return all.empty() ? QString() : QString::fromStdString(boost::json::serialize(all.back()));
    }
    // Runs the event loop until the host answered `count` requests of `method`.
    Q_INVOKABLE bool waitFor(const QString& method, int count) {
        return torvane::runtime::testing::spinUntil([&] { return received(method) >= count; });
    }

signals:
    void restarted();

private:
    std::unique_ptr<OverlaysHarness> harness_ = std::make_unique<OverlaysHarness>();
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("OverlaysTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace overlay_fields_test
