// Runs the sharing views' tests (Qt Quick Test): the share popovers, the message sheet and the
// feedback form, on share models linked to the stand-in host and on the app's one feedback
// store, with analytics configured so that "Share feedback" shows. QML reaches the test's tools
// through the singleton `Probe` of module SharingTest; pictures go to build/screenshots.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/sharing/ArtifactShareModel.h"
#include "Torvane/sharing/ChatShareModel.h"
#include "tests/Torvane/runtime/HostHarness.h"
#include "tests/Torvane/sharing/SharingTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)

namespace sharing_views_test {

using namespace torvane;
using namespace torvane::runtime::testing;

// One chat of three messages, with artifact revisions 1, 3 and 12.
constexpr const char* chats = R"("chat": {"agent": false, "chats": [
    {"createdAt": "2026-03-01T09:00:00Z", "engagements": [], "entries": [], "id": "chat-1",
     "isUnread": false, "textedAt": [], "title": "Plans", "updatedAt": "2026-03-01T09:05:00Z",
     "messages": [
       {"capturedLocalTime": "", "createdAt": "2026-03-01T09:00:00Z", "id": "m1", "role": "user", "text": "Hi"},
       {"capturedLocalTime": "", "createdAt": "2026-03-01T09:01:00Z", "id": "m2", "role": "assistant", "text": "Hello"},
       {"capturedLocalTime": "", "createdAt": "2026-03-01T09:02:00Z", "id": "m3", "role": "user", "text": "More"}]}]},
  "runs": {"artifacts": {"chat-1": {"1": {"path": "/tmp/a1.html"}, "3": {"path": "/tmp/a3.html"},
                                    "12": {"path": "/tmp/a12.html"}}}})";

class Host : public HostHarness {
public:
    explicit Host(const std::string& more) {
        startHost(std::string("{") + chats + (more.empty() ? "" : ", " + more) + "}");
    }
    ~Host() { stopHost(Ending::cleanly); }
};

class Probe : public QObject {
    Q_OBJECT

public:
    Probe() {
        // The app's store reports to analytics that are on, and kept here.
        sharing::FeedbackRequests::shared().setAnalytics(&analytics_.analytics);
    }
    ~Probe() override { sharing::FeedbackRequests::shared().setAnalytics(nullptr); }

    // A new stand-in host with `more` members in its scenario ("methods", "sequence"); models
    // of an earlier host must not be used again.
    Q_INVOKABLE void useHost(const QString& more) {
        host_.reset();
        host_ = std::make_unique<Host>(more.toStdString());
    }
    // A share model of the chat (empty ids: the whole chat), owned by the script engine.
    Q_INVOKABLE QObject* chatShares(const QString& message, const QString& through) {
        const auto given = [](const QString& s) {
            return s.isEmpty() ? std::nullopt : std::optional(s.toStdString());
        };
        return new sharing::ChatShareModel(*host().client, "chat-1", given(message), given(through),
                                           "Ada", &analytics_.analytics);
    }
    Q_INVOKABLE QObject* artifactShares() {
        return new sharing::ArtifactShareModel(*host().client, "chat-1", &analytics_.analytics);
    }
    // Answers the host's held requests with `answer` (test.release's parameters, JSON text).
    Q_INVOKABLE void release(const QString& answer) { host().release(answer.toStdString()); }
    Q_INVOKABLE int received(const QString& method) {
        return int(host().received(method.toStdString()));
    }
    Q_INVOKABLE QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    // Opens feedback: {trigger, shown, chatID, attachment ("chat"/"message"), text, json}.
    Q_INVOKABLE void openFeedback(const QVariantMap& m) {
        using sharing::FeedbackRequest;
        const auto given = [&](const char* key) {
            const auto v = m.value(key).toString();
            return v.isEmpty() ? std::nullopt : std::optional(v.toStdString());
        };
        std::optional<FeedbackRequest::Attachment> attachment;
        if (const auto kind = sharing::kindFrom(m.value("attachment").toString().toStdString())) {
            attachment.emplace(*kind, m.value("text").toString().toStdString(), given("json"));
        }
        sharing::FeedbackRequests::shared().open(
            FeedbackRequest(sharing::triggerFrom(m.value("trigger").toString().toStdString())
                                .value_or(FeedbackRequest::Trigger::menu),
                            given("shown"), given("chatID"), given("attemptID"),
                            std::move(attachment), "Tests/tst_sharing.qml", 1));
    }
    // The properties of the last event `name` that reached the analytics client; empty without.
    Q_INVOKABLE QVariantMap lastEvent(const QString& name) const {
        const auto sent = analytics_.sent(name.toStdString());
        if (sent.empty()) {
            return {};
        }
        QVariantMap out;
        for (const auto& kv : sent.back()) {
            const auto& v = kv.value();
            out.insert(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())),
                       v.is_string() ? QVariant(QString::fromStdString(std::string(v.as_string())))
                                     : QVariant(QString::fromStdString(boost::json::serialize(v))));
        }
        return out;
    }
    Q_INVOKABLE int count(const QString& name) const {
        return int(analytics_.sent(name.toStdString()).size());
    }
    // Where the picture `name` goes: build/screenshots/sharing-<name>.png, when
    // TORVANE_SHARING_PICTURES is set; empty (no picture) otherwise.
    Q_INVOKABLE QString picture(const QString& name) const {
        if (qEnvironmentVariableIsEmpty("TORVANE_SHARING_PICTURES")) {
            return {};
        }
        const auto dir = qEnvironmentVariable("TORVANE_BINARY_DIR") + "/screenshots";
        QDir().mkpath(dir);
        return dir + "/sharing-" + name + ".png";
    }

private:
    Host& host() {
        if (!host_) {
            useHost({});
        }
        return *host_;
    }

    sharing::testing::RecordedAnalytics analytics_;
    std::unique_ptr<Host> host_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        qmlRegisterSingletonType<Probe>("SharingTest", 1, 0, "Probe",
                                        [](QQmlEngine*, QJSEngine*) { return new Probe; });
    }
};

} // namespace sharing_views_test

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style.
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    sharing_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "sharing_views", TORVANE_VIEW_TESTS, &setup);
}

#include "SharingViewsMain.moc"
