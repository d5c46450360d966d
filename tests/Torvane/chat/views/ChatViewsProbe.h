#pragma once
// The composer view tests' handle on the world around the view (QML singleton `Probe` of module
// ChatTest): files to attach, the clipboard, drops delivered to a drop target as a drag would,
// and the chat model on the stand-in host, which the tests' owner sends through.

#include "Torvane/chat/ComposerAttachment.h"
#include "Torvane/home/data/HomeModel.h"
#include "tests/Torvane/chat/ChatHarness.h"
#include "tests/support/WindowCursor.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace chat_views_test {

using namespace torvane::chat;
using namespace torvane::chat::testing;

class Probe : public QObject {
    Q_OBJECT

public:
    // A file of `size` bytes (sparse) in the tests' folder.
    Q_INVOKABLE QString makeFile(const QString& name, qint64 size) {
        QFile file(QDir(dir_.path()).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        return file.fileName();
    }
    Q_INVOKABLE QString makeImage(const QString& name) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const auto path = QDir(dir_.path()).filePath(name);
        image.save(path, "png");
        return path;
    }
    // An image on the clipboard, with a caption beside it when `withText`.
    Q_INVOKABLE void copyImage(bool withText) {
        auto* data = new QMimeData;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        data->setImageData(image);
        if (withText) {
            data->setText("caption");
        }
        QGuiApplication::clipboard()->setMimeData(data);
    }
    Q_INVOKABLE void copyText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    Q_INVOKABLE QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    // A drag of these files entering `item`: whether the item offered to take it.
    Q_INVOKABLE bool dragOver(QQuickItem* item, const QStringList& paths) {
        QMimeData data;
        fill(data, paths);
        QDragEnterEvent enter(centre(item).toPoint(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &enter);
        if (!enter.isAccepted()) {
            dragAway(item); // a refused drag moves on and leaves the window
        }
        return enter.isAccepted();
    }
    // The drag leaves without a drop.
    Q_INVOKABLE void dragAway(QQuickItem* item) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(item->window(), &leave);
    }
    // Drops these files (and, when `withImage`, an image beside them) on `item`, as a drag
    // would: enter, move, drop. Answers whether the drop was taken.
    Q_INVOKABLE bool dropOn(QQuickItem* item, const QStringList& paths, bool withImage = false) {
        QMimeData data;
        fill(data, paths);
        if (withImage) {
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            data.setImageData(image);
        }
        const auto at = centre(item);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &enter);
        if (!enter.isAccepted()) {
            dragAway(item); // a refused drag moves on and leaves the window
            return false;
        }
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &drop);
        return drop.isAccepted();
    }

    // The owner's send: the text and files go to the chat model on the stand-in host.
    Q_INVOKABLE void send(const QString& text, const QStringList& paths,
                          const QString& chatID = QStringLiteral("chat_composer")) {
        ChatModel::SendOptions options;
        for (const auto& p : paths) {
            options.attachments.emplace_back(p);
        }
        sent_ = watch(harness().model->send(text.toStdString(), chatID.toStdString(), options));
    }
    Q_INVOKABLE bool sendDone() const { return sent_ && sent_->done; }
    Q_INVOKABLE bool sendAccepted() const { return sent_ && sent_->value == true; }
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness().received(method.toStdString()));
    }
    // The message text the host got with "chat.send", newest last.
    Q_INVOKABLE QString lastSentText() {
        const auto sent = harness().requests("chat.send");
        if (sent.empty()) {
            return {};
        }
        return QString::fromStdString(std::string(sent.back().as_object().at("text").as_string()));
    }
    // The attachment paths at the end of a message text.
    Q_INVOKABLE QStringList attachmentPaths(const QString& text) {
        QStringList out;
        for (const auto& p : MessageFiles::split(text.toStdString()).paths) {
            out << QString::fromStdString(p);
        }
        return out;
    }
    // The content of the host's copy of an attachment path.
    Q_INVOKABLE int copiedBytes(const QString& path) {
        QFileInfo copy(QDir(harness().home()).filePath("Torvane/" + path));
        return copy.exists() ? static_cast<int>(copy.size()) : -1;
    }

    // ---- the thread views ----
    // The chat model the thread views read.
    Q_INVOKABLE QObject* chats() {
        auto* model = harness().model.get();
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        return model;
    }
    // The host pushes the chat `chatID` with these messages ([{id, role, text, turn}], one
    // minute apart), in `phase` ("idle", "thinking"), with the running turn's steps
    // ([{id, kind, text, app, status}]) and, when `question` is given, that question.
    Q_INVOKABLE void showChat(const QString& chatID, const QVariantList& messages,
                              const QString& phase, const QVariantList& steps = {},
                              const QString& question = {}) {
        std::vector<ChatMessage> list;
        int minute = 0;
        for (const auto& m : messages) {
            const auto map = m.toMap();
            const auto at = QStringLiteral("2026-03-01T10:%1:00Z")
                                .arg(minute++, 2, 10, QLatin1Char('0'))
                                .toStdString();
            const auto turn = map.value("turn").toString().toStdString();
            list.push_back(message(map.value("id").toString().toStdString(),
                                   map.value("role").toString() == "user" ? ChatRole::user
                                                                          : ChatRole::assistant,
                                   map.value("text").toString().toStdString(), at,
                                   turn.empty() ? std::nullopt : std::optional(turn)));
        }
        const auto id = chatID.toStdString();
        auto state = torvane::chat::testing::thread(phase == "idle" ? ThreadPhase::idle
                                                                    : ThreadPhase::thinking);
        if (!question.isEmpty()) {
            state.inputRequest = torvane::chat::testing::question("q-" + question.toStdString());
            state.inputRequest->question = question.toStdString();
        }
        std::map<std::string, ChatActivity> running;
        if (!steps.isEmpty()) {
            std::vector<ChatActivityEntry> entries;
            for (const auto& e : steps) {
                const auto map = e.toMap();
                const auto kind = map.value("kind").toString();
                auto entry = step(map.value("id").toString().toStdString(),
                                  kind == "commentary" ? ChatActivityEntryKind::commentary
                                  : kind == "reply"    ? ChatActivityEntryKind::reply
                                                       : ChatActivityEntryKind::action,
                                  map.value("text").toString().toStdString());
                if (map.contains("app")) {
                    entry.app = map.value("app").toString().toStdString();
                }
                if (map.value("status").toString() == "failed") {
                    entry.status = torvane::contracts::BrowserTaskStatus::failed;
                }
                entries.push_back(entry);
            }
            running.emplace(id, activity("Q", std::move(entries)));
        }
        auto snapshot = stateOf({summary(id)}, std::map<std::string, ThreadState>{{id, state}},
                                std::move(running));
        // The host reports progress for a chat while its turn runs.
        if (phase != "idle") {
            snapshot.status.progress[id] = "Thinking";
        }
        harness().pushSnapshot(std::move(snapshot), {chatRecord(id, std::move(list))});
    }
    // The sent messages whose reply the user has not seen yet (lower-case ids).
    Q_INVOKABLE QStringList awaitingReplies() {
        QStringList out;
        for (const auto& [id, awaiting] : harness().model->awaitingResponse()) {
            out << QString::fromStdString(id);
        }
        return out;
    }
    // How many times the host was asked to stop a chat.
    Q_INVOKABLE int stops() { return int(harness().received("chat.stop")); }

    // ---- the Home's part of a thread ----
    // What the Home model on the same chat model gives the thread views.
    Q_INVOKABLE QObject* home() {
        auto* threads = homeModel().threads();
        QQmlEngine::setObjectOwnership(threads, QQmlEngine::CppOwnership);
        return threads;
    }
    // The host pushes the chat `chatID` with a suggestion revision ("Book the 9:40", titled
    // "Revision 1") at 9:00, a finished run ("Flights is ready.") at 9:30, then a user message at
    // 10:00 (which the user may edit: it came after the run) and its answer at 10:01.
    Q_INVOKABLE void showHomeChat(const QString& chatID) {
        const auto id = chatID.toStdString();
        auto s = summary(id, "2026-03-01T10:30:00Z");
        torvane::contracts::RevisionEntry revision;
        revision.kind = torvane::contracts::FluffyKind::suggestion;
        revision.revision = 1;
        revision.createdAt = "2026-03-01T09:00:00Z";
        revision.message = "Book the 9:40";
        revision.title = "Revision 1";
        torvane::contracts::RevisionEntry run;
        run.kind = torvane::contracts::FluffyKind::execution;
        run.executionId = "run-" + id;
        run.createdAt = "2026-03-01T09:30:00Z";
        run.status = torvane::contracts::ExecutionStatus::succeeded;
        run.shortLabel = "Flights";
        s.entries = {revision, run};
        // The summary counts the record's messages, so the model keeps the record it is given.
        s.messageCount = 2;
        // The Home's items are the chats the host lists: every chat shown so far stays listed.
        homeChats_.insert_or_assign(id, s);
        std::vector<ChatSummary> listed;
        std::map<std::string, ThreadState> threads;
        for (const auto& [chatID, listedSummary] : homeChats_) {
            listed.push_back(listedSummary);
            threads.emplace(chatID, torvane::chat::testing::thread(ThreadPhase::idle));
        }
        harness().pushSnapshot(
            stateOf(listed, threads),
            {chatRecord(
                id,
                {user("U-" + id, "Find me a flight", "2026-03-01T10:00:00Z"),
                 assistant("A-" + id, "Here are three.", "T-" + id, "2026-03-01T10:01:00Z")},
                "2026-03-01T10:30:00Z")});
    }
    // The Home opens the thread of `itemID` at this entry.
    Q_INVOKABLE void openEntry(const QString& itemID, const QString& entryID) {
        auto& home = homeModel();
        if (auto item = home.item(itemID.toStdString())) {
            home.select(*item, entryID.toStdString());
        }
    }
    Q_INVOKABLE QString homeDraft(const QString& itemID) {
        const auto& drafts = homeModel().drafts();
        const auto found = drafts.find(itemID.toStdString());
        return found == drafts.end() ? QString() : QString::fromStdString(found->second);
    }
    // The message being edited in the thread of `itemID`; empty for none.
    Q_INVOKABLE QString homeEdit(const QString& itemID) {
        const auto& editing = homeModel().editing();
        const auto found = editing.find(itemID.toStdString());
        return found == editing.end() ? QString() : QString::fromStdString(found->second.messageID);
    }
    // The pointer's shape over the window of `item`, as the window last set it.
    Q_INVOKABLE int cursorShape(QQuickItem* item) {
        return torvane::testing::windowCursorShape(item);
    }
    // Moves the continuous clock the highlight waits on.
    Q_INVOKABLE void advance(int ms) {
        harness().continuous->advance(std::chrono::milliseconds(ms));
    }

private:
    ChatHarness& harness() {
        if (!harness_) {
            harness_ = std::make_unique<ChatHarness>();
        }
        return *harness_;
    }
    torvane::home::HomeModel& homeModel() {
        if (!home_) {
            auto& h = harness();
            executions_ = std::make_unique<torvane::runs::ExecutionsModel>(*h.client, h.analytics);
            feed_ =
                std::make_unique<torvane::suggestions::SuggestionsModel>(*h.client, h.analytics);
            home_ = std::make_unique<torvane::home::HomeModel>(
                *h.model, *feed_, *executions_, h.analytics,
                torvane::home::HomeModel::Dependencies{h.continuous, &h.clock, {}});
        }
        return *home_;
    }
    static void fill(QMimeData& data, const QStringList& paths) {
        QList<QUrl> urls;
        for (const auto& p : paths) {
            urls << (p.startsWith("http") ? QUrl(p) : QUrl::fromLocalFile(p));
        }
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
    }
    static QPointF centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }

    QTemporaryDir dir_;
    std::unique_ptr<ChatHarness> harness_;
    std::unique_ptr<torvane::runs::ExecutionsModel> executions_;
    std::unique_ptr<torvane::suggestions::SuggestionsModel> feed_;
    std::unique_ptr<torvane::home::HomeModel> home_;
    std::map<std::string, ChatSummary> homeChats_;
    std::shared_ptr<torvane::runtime::testing::Outcome<bool>> sent_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("ChatTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace chat_views_test
