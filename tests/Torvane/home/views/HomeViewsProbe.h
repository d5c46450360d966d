#pragma once
// The view tests' handle on the Home model (QML singleton `Probe` of module HomeTest), on the
// real link to the stand-in host, and the setup that makes it before the tests' engine loads.

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/home/window/HomeAnnouncements.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/runs/ArtifactModel.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "tests/Torvane/home/HomeHarness.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <algorithm>
#include <boost/json.hpp>
#include <memory>

namespace home_views_test {

using namespace torvane::home;
using namespace torvane::home::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::home::HomeModel* home READ home NOTIFY restarted)
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats NOTIFY restarted)
    // How many links the host was asked to open; read anew on every access.
    Q_PROPERTY(int openedLinks READ openedLinks NOTIFY restarted)

public:
    HomeModel* home() const { return harness_->model.get(); }
    torvane::chat::ChatModel* chats() const { return harness_->chat.model.get(); }

    // A fresh host and Home holding chats with these ids, listed in this order.
    Q_INVOKABLE void restart(const QStringList& ids) {
        artifacts_.clear();
        refuseWaiting();
        harness_.reset();
        harness_ = std::make_unique<HomeHarness>();
        std::vector<ChatSummary> chats;
        for (const auto& id : ids) {
            auto s = chatSummary(id.toStdString());
            s.title = "Chat " + id.toStdString();
            s.shortLabel.reset();
            chats.push_back(s);
        }
        harness_->chat.pushSnapshot(stateOf(chats));
        known_ = chats;
        for (const auto& id : ids) {
            harness_->model->listed.push_back(harness_->itemOf(id.toStdString()));
        }
        emit restarted();
    }
    // A fresh host and Home holding one chat "r" whose run "x1" succeeded with a result text,
    // two recorded updates, 90 minutes saved and no rating, and whose result can be opened; the
    // host holds no such run, so rating it or opening its result fails.
    Q_INVOKABLE void restartWithRun() {
        artifacts_.clear();
        refuseWaiting();
        harness_.reset();
        harness_ = std::make_unique<HomeHarness>();
        auto s = chatSummary("r");
        torvane::contracts::RevisionEntry run;
        run.kind = torvane::contracts::FluffyKind::execution;
        run.executionId = "x1";
        run.status = torvane::contracts::ExecutionStatus::succeeded;
        run.text = "The plan.";
        run.timeSavedMinutes = 90;
        run.title = "Plan";
        run.shortLabel = "Plan";
        run.updates = std::vector<torvane::contracts::RunUpdate>{
            {"u1", torvane::contracts::RunUpdateKind::commentary, "Read the notes"},
            {"u2", torvane::contracts::RunUpdateKind::commentary, "Wrote the plan"}};
        s.entries = {run};
        harness_->chat.pushSnapshot(stateOf({s}));
        torvane::contracts::CodingPath path;
        harness_->executions->apply(torvane::runtime::RuntimeEvent::decode(
            boost::json::parse(R"({"type": "executions.updated", "snapshot": {"executions": [
                {"canOpen": true, "chatId": "r", "createdAt": "2026-03-01T10:00:00Z",
                 "id": "x1", "operationPoint": "browser_use", "revision": 1,
                 "shortLabel": "Plan", "status": "succeeded", "suggestionTitle": "Plan",
                 "updatedAt": "2026-03-01T10:00:00Z", "result": {"kind": "text"}}]}})"),
            path));
        emit restarted();
    }
    // A fresh host and Home holding one chat "long" of 40 messages, more than a pane shows.
    Q_INVOKABLE void restartWithLongChat() {
        std::vector<ChatMessage> messages;
        for (int i = 0; i < 40; ++i) {
            const auto id = "m" + std::to_string(i);
            messages.push_back(i % 2 == 0 ? user(id, "Question " + std::to_string(i))
                                          : assistant(id, "Answer " + std::to_string(i)));
        }
        auto chat = chatRecord("long", messages);
        artifacts_.clear();
        refuseWaiting();
        harness_.reset();
        harness_ = std::make_unique<HomeHarness>(holding({chat}));
        auto s = chatSummary("long");
        s.title = "Long chat";
        harness_->chat.pushSnapshot(stateOf({s}), {chat});
        emit restarted();
    }
    // Offers an undo with this text on the current Home; taking it up counts in undone().
    Q_INVOKABLE void offerUndo(const QString& text) {
        home()->offerUndo(text.toStdString(), [this] { ++undone_; });
    }
    Q_INVOKABLE int undone() const { return undone_; }
    // Timers for a window's own waits, moved only by advanceWindow().
    Q_INVOKABLE torvane::messages::OverlayTimers* windowTimers() {
        QQmlEngine::setObjectOwnership(&windowTimers_, QQmlEngine::CppOwnership);
        return &windowTimers_;
    }
    Q_INVOKABLE void advanceWindow(int milliseconds) {
        windowSource_->advance(std::chrono::milliseconds(milliseconds));
    }
    int openedLinks() { return static_cast<int>(harness_->chat.received("chat.openLink")); }
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness_->chat.received(method.toStdString()));
    }
    Q_INVOKABLE void open(const QString& id) {
        harness_->model->openThread(harness_->itemOf(id.toStdString()));
    }
    Q_INVOKABLE QString searchText() const {
        return QString::fromStdString(harness_->model->searchText());
    }
    Q_INVOKABLE bool filter(const QString& name) const {
        const auto& f = harness_->model->filters();
        return name == "dismissed" ? f.dismissed
               : name == "expired" ? f.expired
               : name == "hidden"  ? f.hidden
                                   : f.results;
    }
    // The control ids of the user actions reported so far, in order.
    Q_INVOKABLE QStringList actions() const {
        QStringList out;
        for (const auto& p : harness_->chat.recorded("ui_action")) {
            out.push_back(QString::fromStdString(std::string(p.at("controlId").as_string())));
        }
        return out;
    }

    // ---- the right-now card, through a watcher with hooks of the test's own ----
    // The watcher lists these just-in-time suggestions ("Reply to <id>"); each acceptance waits
    // for acceptAs() or refuse(), and each call of the watcher's act hook is kept.
    Q_INVOKABLE void listRightNow(const QStringList& ids) {
        std::vector<torvane::contracts::JustInTimeSuggestion> list;
        for (const auto& id : ids) {
            torvane::contracts::JustInTimeSuggestion s;
            s.id = id.toStdString();
            s.title = "Reply to " + s.id;
            s.message = "Answer **the question** in the thread.";
            list.push_back(std::move(s));
        }
        harness_->setRightNow(std::move(list));
        auto& watcher = harness_->model->justInTimeWatcher();
        refuseWaiting();
        acted_.clear();
        watcher.accept = [this](torvane::contracts::JustInTimeSuggestion s)
            -> torvane::identity::AppTask<torvane::suggestions::JustInTimeWatcher::Accepted> {
            accepted_.push_back(QString::fromStdString(s.id));
            torvane::identity::test::Gate<torvane::suggestions::JustInTimeWatcher::Accepted> gate;
            accepting_.push_back(gate);
            co_return co_await gate;
        };
        watcher.act = [this, &watcher](const torvane::contracts::JustInTimeSuggestion& s,
                                       const torvane::suggestions::JustInTimeAction& action) {
            using A = torvane::suggestions::JustInTimeAction;
            const std::string name = std::holds_alternative<A::Close>(action.kind) ? "close"
                                     : std::holds_alternative<A::Run>(action.kind) ? "run"
                                     : std::holds_alternative<A::Minimize>(action.kind)
                                         ? "minimize"
                                         : "openThread";
            acted_.push_back(QString::fromStdString(s.id + " " + name + " previewing " +
                                                    watcher.previewing().value_or("none")));
        };
        accepted_.clear();
    }
    Q_INVOKABLE void preview(const QString& id) {
        for (const auto& s : harness_->model->justInTimeWatcher().suggestions()) {
            if (s.id == id.toStdString()) {
                harness_->model->preview(s);
            }
        }
    }
    Q_INVOKABLE QString previewing() const {
        return QString::fromStdString(
            harness_->model->justInTimeWatcher().previewing().value_or(""));
    }
    Q_INVOKABLE int listedRightNow() const {
        return static_cast<int>(harness_->model->justInTimeWatcher().suggestions().size());
    }
    // The ids of the suggestions whose acceptance was asked, in order.
    Q_INVOKABLE QStringList accepted() const { return accepted_; }
    Q_INVOKABLE QStringList acted() const { return acted_; }
    // The oldest waiting acceptance gives a suggestion with a chat of this id, which the host
    // lists at once.
    Q_INVOKABLE void acceptAs(const QString& chatID) {
        addChat(chatID);
        torvane::contracts::Suggestion record;
        record.id = chatID.toStdString();
        record.title = "Reply";
        // One that needs no access of its own, so a run goes straight to the host.
        record.operationPoint = torvane::contracts::OperationPoint::torvane;
        nextAcceptance().open({record, std::nullopt});
    }
    // The host lists a chat of this id, unless it does already.
    Q_INVOKABLE void addChat(const QString& chatID) {
        const auto id = chatID.toStdString();
        if (std::any_of(known_.begin(), known_.end(), [&](const auto& c) { return c.id == id; })) {
            return;
        }
        auto s = chatSummary(id);
        s.title = "Chat " + s.id;
        known_.push_back(s);
        harness_->chat.pushSnapshot(stateOf(known_));
    }
    // A file of that name with a line of text, in a folder of the test's own.
    Q_INVOKABLE QString makeFile(const QString& name) {
        const auto path = files_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("a line\n") < 0) {
            ADD_FAILURE() << "could not write " << path.toStdString();
        }
        return path;
    }
    // The oldest waiting acceptance is refused, with this text (none when empty).
    Q_INVOKABLE void refuse(const QString& text) {
        nextAcceptance().open(
            {std::nullopt, text.isEmpty() ? std::nullopt : std::optional(text.toStdString())});
    }
    Q_INVOKABLE bool isSaved(const QString& chatID) {
        return harness_->model->chat().isSaved(chatID.toStdString());
    }
    Q_INVOKABLE void save(const QString& chatID) {
        harness_->model->toggleSaved(harness_->itemOf(chatID.toStdString()));
    }
    Q_INVOKABLE QString selectedID() const {
        return QString::fromStdString(harness_->model->selectedID().value_or(""));
    }
    // The requests of this method the host got, as JSON texts.
    Q_INVOKABLE QStringList requests(const QString& method) {
        QStringList out;
        for (const auto& r : harness_->chat.requests(method.toStdString())) {
            out.push_back(QString::fromStdString(boost::json::serialize(r)));
        }
        return out;
    }
    // The properties of each recorded event of that name, as JSON texts.
    Q_INVOKABLE QStringList events(const QString& name) const {
        QStringList out;
        for (const auto& p : harness_->chat.recorded(name.toStdString())) {
            out.push_back(QString::fromStdString(boost::json::serialize(p)));
        }
        return out;
    }

    // An artifact window's model for a finished run whose artifact has not come yet.
    Q_INVOKABLE torvane::runs::ArtifactModel* artifact() {
        auto run = torvane::contracts::decode<torvane::contracts::Execution>(boost::json::parse(
            R"({"canOpen": true, "chatId": "c1", "createdAt": "2026-12-01T10:00:00Z",
                "id": "e1", "operationPoint": "browser_use", "revision": 1, "shortLabel": "Run",
                "status": "succeeded", "suggestionTitle": "Trip",
                "updatedAt": "2026-12-01T10:00:00Z"})"));
        artifacts_.push_back(std::make_unique<torvane::runs::ArtifactModel>(
            *harness_->chat.client, harness_->chat.analytics, run));
        QQmlEngine::setObjectOwnership(artifacts_.back().get(), QQmlEngine::CppOwnership);
        return artifacts_.back().get();
    }

signals:
    void restarted();

public:
    ~Probe() override { refuseWaiting(); }

private:
    int undone_ = 0;
    std::shared_ptr<torvane::runtime::ManualTimerSource> windowSource_ =
        std::make_shared<torvane::runtime::ManualTimerSource>();
    torvane::messages::OverlayTimers windowTimers_{windowSource_};
    // Every acceptance still waiting ends refused, so that no engagement is left suspended.
    void refuseWaiting() {
        for (auto& gate : std::exchange(accepting_, {})) {
            gate.open({std::nullopt, std::nullopt});
        }
    }
    torvane::identity::test::Gate<torvane::suggestions::JustInTimeWatcher::Accepted>
    nextAcceptance() {
        if (accepting_.empty()) {
            ADD_FAILURE() << "no acceptance waits";
            return {};
        }
        auto gate = accepting_.front();
        accepting_.erase(accepting_.begin());
        return gate;
    }

    std::unique_ptr<HomeHarness> harness_ = std::make_unique<HomeHarness>();
    std::vector<torvane::identity::test::Gate<torvane::suggestions::JustInTimeWatcher::Accepted>>
        accepting_;
    QStringList accepted_;
    QStringList acted_;
    std::vector<ChatSummary> known_;
    QTemporaryDir files_;
    // Made on the harness's link, so they go before it.
    std::vector<std::unique_ptr<torvane::runs::ArtifactModel>> artifacts_;
};

// The app's announcements as the Home sees them: intros made due by the test open one at a time,
// and the one that shows leaves the list empty until it is closed, answered or not.
class TestAnnouncements : public HomeAnnouncements {
    Q_OBJECT
    Q_PROPERTY(int opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(QString showing READ showing NOTIFY openedChanged)

public:
    using HomeAnnouncements::HomeAnnouncements;
    QStringList openableList() const override { return showing_.isEmpty() ? due_ : QStringList(); }
    void openIfDue() override {
        const auto ids = openableList();
        if (ids.isEmpty()) {
            return;
        }
        showing_ = ids.front();
        ++opened_;
        emit openedChanged();
        emit openableChanged();
    }
    int opened() const { return opened_; }
    QString showing() const { return showing_; }
    Q_INVOKABLE void makeDue(const QString& id) {
        due_.push_back(id);
        if (showing_.isEmpty()) {
            emit openableChanged();
        }
    }
    // The shown intro goes away; an answer takes it off the list for good.
    Q_INVOKABLE void close(bool answered) {
        if (answered) {
            due_.removeAll(showing_);
        }
        showing_.clear();
        emit openedChanged();
        emit openableChanged();
    }

signals:
    void openedChanged();

private:
    QStringList due_;
    QString showing_;
    int opened_ = 0;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("HomeTest", 1, 0, "Probe", probe_.get());
        qmlRegisterType<TestAnnouncements>("HomeTest", 1, 0, "TestAnnouncements");
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace home_views_test
