#pragma once
// The view tests' handle on a meetings model and its recorder (QML singleton `Probe` of module
// MeetingsTest), on the real link to the stand-in host, with time moved by hand; the pages'
// minute boundaries fall on the same timers.

#include "Torvane/meetings/MeetingViewState.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "tests/Torvane/meetings/MeetingsHarness.h"

#include <QQmlEngine>
#include <boost/json.hpp>
#include <memory>

namespace meeting_views_test {

using namespace torvane::meetings;
using namespace torvane::meetings::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::meetings::MeetingsModel* meetings READ meetings NOTIFY restarted)

public:
    MeetingsModel* meetings() const { return harness_ ? harness_->model.get() : nullptr; }

    // A fresh host whose scenario is `scenario` (JSON); its recorded meetings are listed.
    Q_INVOKABLE void restart(const QString& scenario) {
        harness_.reset();
        harness_ = std::make_unique<MeetingsHarness>(scenario.toStdString());
        MeetingViewState::setEnvironment(&harness_->analytics, harness_->continuous);
        // The dock would show the still-going question; here it is taken as shown.
        harness_->recorder->askStillGoing = [](const std::string&) { return true; };
        harness_->settle();
        emit restarted();
    }
    // Now on the harness's clock, in milliseconds.
    Q_INVOKABLE double nowMs() const {
        using namespace std::chrono;
        return double(
            duration_cast<milliseconds>(harness_->recorder->currentTime().time_since_epoch())
                .count());
    }
    Q_INVOKABLE void pass(double seconds) { harness_->pass(seconds, 1.0); }
    Q_INVOKABLE void settle() { harness_->settle(); }
    Q_INVOKABLE bool record() { return harness_->record(true); }
    Q_INVOKABLE void startCall() { harness_->startCall(); }
    Q_INVOKABLE QString recordingID() const {
        return QString::fromStdString(harness_->recorder->recordingID().value_or(""));
    }
    Q_INVOKABLE QString nextRecordingID() const {
        return QString::fromStdString(harness_->recorder->nextRecordingID());
    }
    Q_INVOKABLE QString state() const { return harness_->recorder->property("state").toString(); }
    // The runtime tells of a meeting's transcript.
    Q_INVOKABLE void transcript(const QString& id, const QStringList& lines) {
        boost::json::array list;
        for (const auto& l : lines) {
            list.emplace_back(l.toStdString());
        }
        boost::json::object event{
            {"type", "meeting.updated"},
            {"update", {{"recordingId", id.toStdString()}, {"transcript", list}}}};
        apply(std::move(event));
    }
    // The runtime tells of its recorded meetings (a JSON array of records).
    Q_INVOKABLE void snapshot(const QString& meetings) {
        boost::json::object event{
            {"type", "meetings.updated"},
            {"snapshot", {{"meetings", boost::json::parse(meetings.toStdString())}}}};
        apply(std::move(event));
    }

signals:
    void restarted();

private:
    void apply(boost::json::object event) {
        torvane::contracts::CodingPath path;
        harness_->model->apply(
            torvane::runtime::RuntimeEvent::decode(boost::json::value(std::move(event)), path));
    }

public:
private:
    std::unique_ptr<MeetingsHarness> harness_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        qmlRegisterSingletonInstance("MeetingsTest", 1, 0, "Probe", &probe);
    }
    void cleanupTestCase() { probe.restart(QStringLiteral("{}")); }

public:
    Probe probe;
};

} // namespace meeting_views_test
