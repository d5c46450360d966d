#pragma once
// The view tests' handle (QML singleton `Probe` of module ExperimentsTest): a signed-in session
// on the stand-in host with a scenario each test names, the settings context on its analytics,
// and flags, announcements, ambient marks and thread pane of their own over the session's
// preferences, which the page takes in place of the process's shared ones.

#include "Torvane/home/window/HomeThreadPane.h"
#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/experiments/InteractionPlayground.h"
#include "Torvane/settings/experiments/SwipePadMark.h"
#include "Torvane/settings/experiments/SwipeTestPad.h"
#include "Torvane/shell/AppFlags.h"
#include "Torvane/shell/WhatsNew.h"
// Its braces are past moc's reading; the class needs nothing of it that moc reads.
#ifndef Q_MOC_RUN
#include "tests/Torvane/session/SessionTest.h"
#endif

#include <QDir>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace experiments_views_test {

namespace tv = torvane;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* session READ session NOTIFY started)
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context NOTIFY started)
    Q_PROPERTY(QObject* flags READ flags NOTIFY started)
    Q_PROPERTY(QObject* ambient READ ambient NOTIFY started)
    Q_PROPERTY(QObject* pane READ pane NOTIFY started)

public:
    QObject* session() const { return session_.get(); }
    tv::settings::SettingsContext* context() const { return context_.get(); }
    QObject* flags() const { return flags_.get(); }
    QObject* ambient() const { return ambient_.get(); }
    QObject* pane() const { return pane_.get(); }

    // A new signed-in session on `scenario` (JSON text); the last one ends.
    Q_INVOKABLE void start(const QString& scenario) {
        stop();
        harness_ = std::make_unique<tv::session::testing::SessionHarness>(
            tv::session::testing::sourceDir());
        harness_->continuous = continuous_;
        session_ = tv::session::testing::startSignedIn(*harness_, scenario.toStdString());
        flags_ = std::make_unique<tv::shell::AppFlags>(harness_->defaults);
        whatsNew_ = std::make_unique<tv::shell::WhatsNew>(tv::shell::WhatsNew::builtInIntros(),
                                                          harness_->defaults, harness_->analytics);
        ambient_ = std::make_unique<tv::insitu::AmbientMarks>(harness_->defaults);
        zoom_ = std::make_unique<tv::home::HomeZoom>(harness_->defaults, harness_->clock);
        pane_ = std::make_unique<tv::home::HomeThreadPane>(harness_->defaults, *zoom_);
        tv::settings::SettingsContext::Dependencies deps;
        deps.analytics = &harness_->analytics;
        deps.defaults = &harness_->defaults;
        deps.timers = harness_->timers;
        deps.clock = &harness_->clock;
        context_ = std::make_unique<tv::settings::SettingsContext>(std::move(deps));
        tv::home::HomeOrganization::setShared(session_->folders());
        // The folders arrive with the session; the link's state comes as the app's link tells.
        tv::runtime::testing::spinUntil([&] { return session_->folders()->loaded(); });
        push(R"({"type":"runtime.connection","connected":true})");
        tv::settings::experiments::InteractionPlayground::Environment e;
        auto* flags = flags_.get();
        auto* whatsNew = whatsNew_.get();
        e.flags.notifier = flags;
        e.flags.changed = SIGNAL(currentChanged());
        e.flags.current = [flags] { return flags->current().justInTimeShows; };
        e.flags.fromVersion = [flags] { return flags->fromVersion().justInTimeShows; };
        e.flags.setOverride = [flags](std::optional<tv::contracts::JustInTimeShows> shows) {
            flags->setJustInTimeShowsOverride(shows);
        };
        e.announcements.notifier = whatsNew;
        e.announcements.changed = SIGNAL(statesChanged());
        e.announcements.hasSeen = [whatsNew](const std::string& id) {
            return whatsNew->hasSeen(id);
        };
        e.announcements.isDue = [whatsNew](const std::string& id) { return whatsNew->isDue(id); };
        e.announcements.show = [whatsNew](const std::string& id) { whatsNew->show(id); };
        e.ambient = ambient_.get();
        e.pane = pane_.get();
        tv::settings::experiments::InteractionPlayground::useEnvironment(std::move(e));
        tv::settings::experiments::SwipeTestPad::useTimers(padTimers_);
        tv::settings::experiments::SwipePadMark::useMarks(ambient_.get());
        emit started();
    }
    void stop() {
        tv::settings::experiments::InteractionPlayground::useEnvironment({});
        tv::settings::experiments::SwipePadMark::useMarks(nullptr);
        if (session_) {
            tv::home::HomeOrganization::setShared(nullptr);
            tv::runtime::testing::stopHostCleanly(
                tv::session::AppSessionProbe(*session_).runtime());
        }
        // A page the last test let go is deleted only later, and still reads what its
        // environment lent it (the flags, the announcements, the marks, the pane) when the next
        // session comes: what each session lent is kept, its host stopped, until the probe goes.
        retired_.push_back({std::move(harness_), std::move(ambient_), std::move(session_),
                            std::move(flags_), std::move(whatsNew_), std::move(zoom_),
                            std::move(pane_), std::move(context_)});
    }

    // Has the host push one event, and waits until the session has taken it.
    Q_INVOKABLE void push(const QString& event) {
        auto& link = tv::session::AppSessionProbe(*session_).runtime();
        const auto actions = "[{\"event\":" + event.toStdString() + "},{\"respond\":{}}]";
        const auto out = tv::runtime::testing::await(link.call(
            "test.run",
            tv::runtime::JSONValue::object({{"actions", tv::runtime::JSONValue::parse(actions)}})));
        if (out.error) {
            qWarning("the host did not push the event");
        }
        tv::runtime::testing::spinUntil([&] { return link.events().buffered() == 0; });
    }
    // The analytics events of `name` sent so far, each its named properties as JSON text.
    Q_INVOKABLE QStringList sent(const QString& name, const QStringList& keys) const {
        std::vector<std::string> keep;
        for (const auto& k : keys) {
            keep.push_back(k.toStdString());
        }
        QStringList out;
        for (const auto& o : harness_->sent(name.toStdString(), keep)) {
            out << QString::fromStdString(boost::json::serialize(o));
        }
        return out;
    }
    Q_INVOKABLE QStringList actions() const {
        QStringList out;
        for (const auto& o : harness_->sent("ui_action", {"controlId"})) {
            if (const auto* id = o.if_contains("controlId"); id && id->is_string()) {
                out << QString::fromStdString(std::string(id->as_string()));
            }
        }
        return out;
    }
    // The requests of `method` the host has received.
    Q_INVOKABLE int received(const QString& method) const {
        return int(tv::session::testing::sentParams(*session_, method.toStdString()).size());
    }
    // A stored preference as text; "(none)" when nothing is stored.
    Q_INVOKABLE QString stored(const QString& key) const {
        const auto k = key.toStdString();
        return harness_->defaults.contains(k) ? harness_->defaults.value(k).toString()
                                              : QStringLiteral("(none)");
    }
    // How many times the preferences file was written.
    Q_INVOKABLE int syncs() const { return harness_->defaults.syncs(); }
    // Asks about an empty reading, as an Ask does; the host answers from the scenario.
    Q_INVOKABLE void ask() {
        asks_.push_back(tv::session::testing::watch(
            session_->justInTime()->ask(tv::contracts::JustInTimeParameters{}, true)));
    }
    // Marks `count` suggestions on the window, the first `inPage` of them drawn by the page.
    Q_INVOKABLE void mark(int count, int inPage) {
        std::vector<tv::suggestions::JustInTimeModel::Marked> marked;
        for (int i = 0; i < count; ++i) {
            tv::suggestions::JustInTimeModel::Marked m;
            m.suggestion.id = "s" + std::to_string(i);
            m.suggestion.title = "Title " + std::to_string(i);
            m.suggestion.message = "Message " + std::to_string(i);
            m.suggestion.annotation.quote = "quote " + std::to_string(i);
            m.inPage = i < inPage;
            marked.push_back(std::move(m));
        }
        session_->justInTime()->mark(std::move(marked), std::nullopt);
    }
    // Shows a suggestion live, as the host's pointer feed does.
    Q_INVOKABLE void showSuggestion() {
        auto& link = tv::session::AppSessionProbe(*session_).runtime();
        const auto out = tv::runtime::testing::await(
            link.call("test.suggestions.show",
                      tv::runtime::JSONValue::parse(R"({"suggestion": {"title": "Reply to Ana",
                "message": "She asked about Friday.", "shortLabel": "Reply"}})")));
        if (out.error) {
            qWarning("the host did not show the suggestion");
        }
    }
    // The made-up marks' waits on the continuous clock, and moving it on.
    Q_INVOKABLE int pendingWaits() const { return int(continuous_->pendingCount()); }
    Q_INVOKABLE void passContinuous(int ms) { continuous_->advance(std::chrono::milliseconds(ms)); }
    // The pad's clock.
    Q_INVOKABLE void passPad(double seconds) {
        padTimers_->advance(std::chrono::duration_cast<tv::runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    Q_INVOKABLE void setDark(bool dark) {
        tv::messages::Theme::shared().setScheme(dark ? tv::messages::Theme::Scheme::dark
                                                     : tv::messages::Theme::Scheme::light);
    }
    Q_INVOKABLE QString picturePath(const QString& name) const {
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        return dir + "/" + name + ".png";
    }

signals:
    void started();

private:
    std::shared_ptr<tv::runtime::ManualTimerSource> continuous_ =
        std::make_shared<tv::runtime::ManualTimerSource>();
    std::shared_ptr<tv::runtime::ManualTimerSource> padTimers_ =
        std::make_shared<tv::runtime::ManualTimerSource>();
    std::unique_ptr<tv::session::testing::SessionHarness> harness_;
    std::unique_ptr<tv::session::AppSession> session_;
    std::unique_ptr<tv::shell::AppFlags> flags_;
    std::unique_ptr<tv::shell::WhatsNew> whatsNew_;
    std::unique_ptr<tv::insitu::AmbientMarks> ambient_;
    std::unique_ptr<tv::home::HomeZoom> zoom_;
    std::unique_ptr<tv::home::HomeThreadPane> pane_;
    std::unique_ptr<tv::settings::SettingsContext> context_;
    std::vector<std::shared_ptr<tv::runtime::testing::Outcome<tv::contracts::JustInTimeResult>>>
        asks_;
    // Gone last to first: the page's objects, then the session, the marks and the harness.
    struct Retired {
        std::unique_ptr<tv::session::testing::SessionHarness> harness;
        std::unique_ptr<tv::insitu::AmbientMarks> ambient;
        std::unique_ptr<tv::session::AppSession> session;
        std::unique_ptr<tv::shell::AppFlags> flags;
        std::unique_ptr<tv::shell::WhatsNew> whatsNew;
        std::unique_ptr<tv::home::HomeZoom> zoom;
        std::unique_ptr<tv::home::HomeThreadPane> pane;
        std::unique_ptr<tv::settings::SettingsContext> context;
    };
    std::vector<Retired> retired_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("ExperimentsTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_->stop(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace experiments_views_test
