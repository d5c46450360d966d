#pragma once
// The peek card tests' handle on the world around the card (QML singleton `Probe` of module
// HomePeekCardTest): a Home peek on a simulated desktop and timers with the Home model on the
// stand-in host, a second peek without a model, the just-in-time watcher's list, its loading and
// the choices it was handed, and the user actions reported.

#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace home_peek_card_test {

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using torvane::home::peek::HomePeek;

class Probe : public QObject {
    Q_OBJECT

public:
    Probe() {
        peek_ = makePeek();
        peek_->setModel(harness_.model.get());
        peek_->onShowWindow = [this] { ++windowShows_; };
        bare_ = makePeek();
        harness_.model->justInTimeWatcher().act = [this](const contracts::JustInTimeSuggestion& s,
                                                         const suggestions::JustInTimeAction& a) {
            acts_.push_back(QString::fromStdString(s.id) + " " + name(a));
        };
        // The peek's composer sends into the dock: the card's log reports the chat it queued.
    }

    Q_INVOKABLE QObject* peek() { return own(peek_.get()); }
    Q_INVOKABLE QObject* barePeek() { return own(bare_.get()); }
    Q_INVOKABLE void openPeek() { peek_->ask(false); }
    Q_INVOKABLE void closePeek() { peek_->close(); }
    Q_INVOKABLE void setLocksDraft(bool locks) { peek_->setLocksDraft(locks); }
    Q_INVOKABLE int windowShows() const { return windowShows_; }
    // The hand-driven clock of the peek and of its card's collapse.
    Q_INVOKABLE QObject* timers() { return own(&overlayTimers_); }
    Q_INVOKABLE void advance(double seconds) {
        timers_->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    // Collapses the peek's card of this size into a dot, as its hop into the dock does.
    Q_INVOKABLE void collapsePeek(double width, double height) {
        collapsing_.emplace(
            peek_->collapse()->run(QStringLiteral("peek"), QRectF(100, 400, width, height)));
    }
    Q_INVOKABLE void resetCollapse() { peek_->collapse()->reset(); }
    // The Home is asked to show an item, as a link or the dock asks the Home window.
    Q_INVOKABLE void requestNavigation(const QString& id) {
        harness_.model->requestNavigation(id.toStdString());
    }
    Q_INVOKABLE bool navigationPending() const {
        return harness_.model->navigationRequest().has_value();
    }

    // The watcher's right-now list: each {id, title, message}.
    Q_INVOKABLE void listRightNow(const QVariantList& list) {
        std::vector<contracts::JustInTimeSuggestion> out;
        for (const auto& v : list) {
            const auto map = v.toMap();
            contracts::JustInTimeSuggestion s;
            s.id = map.value("id").toString().toStdString();
            s.title = map.value("title").toString().toStdString();
            s.message = map.value("message").toString().toStdString();
            out.push_back(std::move(s));
        }
        harness_.setRightNow(std::move(out));
    }
    Q_INVOKABLE QStringList rightNowIDs() const {
        QStringList ids;
        for (const auto& s : harness_.model->justInTimeWatcher().suggestions()) {
            ids << QString::fromStdString(s.id);
        }
        return ids;
    }
    Q_INVOKABLE void setLoading(bool loading) {
        suggestions::JustInTimeWatcherProbe::loading(harness_.model->justInTimeWatcher(), loading);
    }
    // What the watcher was told to do, as "<id> <action>".
    Q_INVOKABLE QStringList acts() const { return acts_; }
    Q_INVOKABLE void clearActs() { acts_.clear(); }
    // How many user actions of this control were reported.
    Q_INVOKABLE int actions(const QString& controlID) const {
        int n = 0;
        for (const auto& p : harness_.chat.recorded("ui_action")) {
            if (const auto* id = p.if_contains("controlId");
                id && id->is_string() && id->as_string() == controlID.toStdString()) {
                ++n;
            }
        }
        return n;
    }
    // Where to save pictures of the card, from TORVANE_PEEK_PICTURE; empty for none.
    Q_INVOKABLE QString picturePath() const { return qEnvironmentVariable("TORVANE_PEEK_PICTURE"); }

private:
    static QString name(const suggestions::JustInTimeAction& a) {
        using A = suggestions::JustInTimeAction;
        if (std::holds_alternative<A::OpenThread>(a.kind)) {
            return "openThread";
        }
        if (std::holds_alternative<A::Run>(a.kind)) {
            return "run";
        }
        if (std::holds_alternative<A::Close>(a.kind)) {
            return "close";
        }
        return "minimize";
    }
    std::unique_ptr<HomePeek> makePeek() {
        HomePeek::Dependencies deps;
        deps.windows = &windows_;
        deps.activeWindows = &active_;
        deps.timers = timers_;
        deps.pointer = [] { return QPointF(400, 300); };
        deps.visibleArea = [](QPointF) -> std::optional<QRectF> { return QRectF(0, 0, 1000, 700); };
        deps.raise = [](const HomePeek::Back&) {};
        return std::make_unique<HomePeek>(std::move(deps));
    }
    static QObject* own(QObject* o) {
        QQmlEngine::setObjectOwnership(o, QQmlEngine::CppOwnership);
        return o;
    }

    HomeHarness harness_;
    platform::windows::SimulatedOverlayWindows windows_;
    platform::windows::SimulatedActiveWindowMonitor active_;
    std::shared_ptr<runtime::ManualTimerSource> timers_ =
        std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers overlayTimers_{timers_};
    std::unique_ptr<HomePeek> peek_;
    std::unique_ptr<HomePeek> bare_;
    std::optional<QCoro::Task<QPointF>> collapsing_;
    int windowShows_ = 0;
    QStringList acts_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("HomePeekCardTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace home_peek_card_test
