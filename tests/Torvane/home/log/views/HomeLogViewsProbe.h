#pragma once
// The log view tests' handle on the world around the view (QML singleton `Probe` of module
// HomeLogTest): the Home model on the stand-in host, chats the host lists, and what the host was
// asked.

#include "tests/Torvane/home/HomeHarness.h"
#include "tests/support/WindowCursor.h"

#include <QQmlEngine>
#include <QVariantList>
#include <memory>

namespace home_log_views_test {

using namespace torvane::home;
using namespace torvane::home::testing;

class Probe : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QObject* home() {
        auto* model = harness().model.get();
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        return model;
    }
    // The host lists these chats: each {id, title, at (ISO time), waits (an open question),
    // running (its agent at work), brief (a morning brief)}.
    Q_INVOKABLE void showChats(const QVariantList& chats) {
        std::vector<torvane::contracts::ChatSummary> list;
        std::map<std::string, torvane::contracts::ThreadState> threads;
        for (const auto& c : chats) {
            const auto map = c.toMap();
            auto s = chatSummary(map.value("id").toString().toStdString(),
                                 map.value("at").toString().toStdString());
            s.createdAt = s.updatedAt;
            s.title = map.value("title").toString().toStdString();
            s.shortLabel = s.title;
            if (map.value("brief").toBool()) {
                s.suggestionUpdatedAt = s.updatedAt;
                s.suggestionMorningBrief = true;
            }
            if (map.value("waits").toBool()) {
                auto t = torvane::chat::testing::thread(ThreadPhase::idle);
                t.inputRequest = torvane::chat::testing::question("q-" + s.id);
                threads.emplace(s.id, t);
            } else if (map.value("running").toBool()) {
                threads.emplace(s.id, torvane::chat::testing::thread(ThreadPhase::thinking));
            }
            list.push_back(std::move(s));
        }
        harness().chat.pushSnapshot(stateOf(std::move(list), std::move(threads)));
    }
    // Where to save a picture of the view, from TORVANE_LOG_PICTURE; empty for none.
    Q_INVOKABLE QString picturePath() const { return qEnvironmentVariable("TORVANE_LOG_PICTURE"); }
    // The suggestion feed holds one suggestion of this id in this phase ("rejected", "ran", …).
    Q_INVOKABLE void suggest(const QString& id, const QString& phase) {
        torvane::contracts::Suggestion s;
        s.id = id.toStdString();
        s.title = "A suggestion";
        s.createdAt = "2026-03-01T09:00:00Z";
        s.updatedAt = "2026-03-01T09:00:00Z";
        const std::map<QString, torvane::contracts::SuggestionPhase> phases = {
            {"rejected", torvane::contracts::SuggestionPhase::rejected},
            {"ran", torvane::contracts::SuggestionPhase::ran},
            {"expired", torvane::contracts::SuggestionPhase::expired},
            {"shown", torvane::contracts::SuggestionPhase::shown}};
        s.state.phase = phases.at(phase);
        harness().setSuggestions(std::vector{s});
    }
    // The Home model on a host told this scenario (JSON text), when it is the first call of the
    // test file; later calls give the model already made.
    Q_INVOKABLE QObject* homeOn(const QString& scenario) {
        if (!harness_) {
            harness_ = std::make_unique<HomeHarness>(scenario.toStdString());
        }
        return home();
    }
    // The host lists one chat that carries a suggestion, and the feed holds the suggestion:
    // {id, title, text, phase ("shown", "rejected", "expired", …), kind ("offer", "note"),
    // canRun, close ("record", "reject" or none), revision}. Other chats the host listed go.
    Q_INVOKABLE void showSuggestion(const QVariantMap& map) {
        using namespace torvane::contracts;
        const auto id = map.value("id").toString().toStdString();
        const auto title = map.value("title").toString().toStdString();
        auto summary = chatSummary(id);
        summary.createdAt = summary.updatedAt;
        summary.suggestionUpdatedAt = summary.updatedAt;
        RevisionEntry entry;
        entry.createdAt = summary.updatedAt;
        entry.kind = FluffyKind::suggestion;
        entry.revision = map.value("revision", 1).toLongLong();
        entry.shortLabel = title;
        entry.title = title;
        entry.message = map.value("text").toString().toStdString();
        summary.entries = {entry};
        harness().chat.pushSnapshot(stateOf(
            {summary},
            {{id, torvane::chat::testing::thread(ThreadPhase::idle, ThreadKind::suggestion)}}));
        const std::map<QString, SuggestionPhase> phases = {
            {"accepted", SuggestionPhase::accepted}, {"hidden", SuggestionPhase::hidden},
            {"ran", SuggestionPhase::ran},           {"shown", SuggestionPhase::shown},
            {"rejected", SuggestionPhase::rejected}, {"expired", SuggestionPhase::expired}};
        Suggestion s;
        s.id = id;
        s.title = title;
        s.message = entry.message.value_or("");
        s.createdAt = summary.updatedAt;
        s.updatedAt = summary.updatedAt;
        s.state.phase = phases.at(map.value("phase", "shown").toString());
        s.state.kind = map.value("kind", "offer").toString() == "note" ? SuggestionKind::note
                                                                       : SuggestionKind::offer;
        s.state.canRun = map.value("canRun").toBool();
        const auto close = map.value("close").toString();
        if (close == "record") {
            s.state.close = SuggestionClose::record;
        } else if (close == "reject") {
            s.state.close = SuggestionClose::reject;
        }
        harness().setSuggestions(std::vector{s});
    }
    // The feed no longer holds any suggestion.
    Q_INVOKABLE void dropSuggestions() {
        harness().setSuggestions(std::vector<torvane::contracts::Suggestion>{});
    }
    // The shape of the pointer over the item's window, as the window last set it.
    Q_INVOKABLE int cursorShape(QQuickItem* item) const {
        return torvane::testing::windowCursorShape(item);
    }
    Q_INVOKABLE int received(const QString& method) {
        return int(harness().chat.received(method.toStdString()));
    }
    // An ISO time `days` days before the Home's today, at `hour` o'clock local time.
    Q_INVOKABLE QString daysAgo(int days, int hour) {
        const auto now =
            QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               harness().chat.clock.now().time_since_epoch())
                                               .count());
        const auto at = QDateTime(now.date().addDays(-days), QTime(hour, 0));
        return at.toUTC().toString(Qt::ISODate);
    }

private:
    HomeHarness& harness() {
        if (!harness_) {
            harness_ = std::make_unique<HomeHarness>();
        }
        return *harness_;
    }
    std::unique_ptr<HomeHarness> harness_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("HomeLogTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace home_log_views_test
