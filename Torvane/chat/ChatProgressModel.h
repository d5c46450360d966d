#pragma once
// The progress of one agent turn as its views show it: while the turn runs, what the agent does
// now and whether it can be stopped; once it has ended, the one-line summary that opens into the
// recorded steps, loaded from the host on demand. In an overlay card the same turn shows as a
// summary that sends the user to the thread.
//
// Every value the views read is derived here from the inputs, the chat model and the loaded
// history, and announced (`changed`) only when one of them really changed.
//
// A run (`run`, which the Home hands in as a `ChatRunProgress`) shows the same way: its steps come
// with the run instead of being loaded, and its status says whether it works, failed or stopped.
//
// GUI thread only.

#include "Torvane/chat/ChatActivity.h"
#include "Torvane/chat/ChatModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <string>

namespace torvane::chat {

// What the progress of a run shows: the steps it reported (live while it works, else the updates
// it recorded), its status (running while pending or running, then completed, failed or
// cancelled), and the line to show while it works and reports no step yet.
struct ChatRunProgress {
    Q_GADGET
    QML_VALUE_TYPE(chatRunProgress)
    Q_PROPERTY(bool isActive READ isActive)

public:
    contracts::ChatActivity activity;
    std::string title;
    // The run stopped to ask the user something.
    bool needsInput = false;

    bool isActive() const { return activity.status == contracts::BrowserTaskStatus::running; }
    friend bool operator==(const ChatRunProgress&, const ChatRunProgress&) = default;
};

class ChatProgressModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // ---- inputs ----
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats WRITE setChats NOTIFY inputsChanged)
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY inputsChanged)
    // The message that started a finished turn (empty for the turn in progress).
    Q_PROPERTY(QString messageID READ messageID WRITE setMessageID NOTIFY inputsChanged)
    Q_PROPERTY(bool isStopped READ isStopped WRITE setStopped NOTIFY inputsChanged)
    Q_PROPERTY(bool isInterrupted READ isInterrupted WRITE setInterrupted NOTIFY inputsChanged)
    Q_PROPERTY(bool isEarlierWork READ isEarlierWork WRITE setEarlierWork NOTIFY inputsChanged)
    Q_PROPERTY(QString after READ after WRITE setAfter NOTIFY inputsChanged)
    Q_PROPERTY(QString until READ until WRITE setUntil NOTIFY inputsChanged)
    Q_PROPERTY(QStringList updates READ updates WRITE setUpdates NOTIFY inputsChanged)
    // A run's progress (a `ChatRunProgress`); anything else shows the chat's turn.
    Q_PROPERTY(QVariant run READ run WRITE setRun NOTIFY inputsChanged)
    Q_PROPERTY(bool isRun READ isRun NOTIFY inputsChanged)
    // Shown in an overlay card: no step list of its own.
    Q_PROPERTY(bool overlay READ overlay WRITE setOverlay NOTIFY inputsChanged)
    // Each new non-empty value opens the step list (not in an overlay).
    Q_PROPERTY(QString expansionRequest READ expansionRequest WRITE setExpansionRequest NOTIFY
                   inputsChanged)
    // ---- what the views show ----
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // "steps", "now", "stopped" or "" (nothing).
    Q_PROPERTY(QString block READ block NOTIFY changed)
    Q_PROPERTY(QStringList shownUpdates READ shownUpdates NOTIFY changed)
    // The step list: [{rowId, text, isCommentary, failed, count, icon, app}].
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString toggleSymbol READ toggleSymbol NOTIFY changed)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY changed)
    Q_PROPERTY(QString toggleLabel READ toggleLabel NOTIFY changed)
    // The line shown instead of steps when there are none.
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool noteIsFailure READ noteIsFailure NOTIFY changed)
    // The now line: its title and the current step ({} when there is none).
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed)
    Q_PROPERTY(QVariantMap latest READ latest NOTIFY changed)
    // A run that waits for the user's answer: the now and working lines say so, the running mark
    // reads "Needs your input", and the current step shows without its own working mark.
    Q_PROPERTY(bool waitsForInput READ waitsForInput NOTIFY changed)
    // The stop control shows (over the now line, or over the steps while the reply is written):
    // for a chat's turn while the host reports progress for the chat, for a run while its thread
    // can be stopped. A chat's stop shows under way while the chat model stops the chat.
    Q_PROPERTY(bool canStop READ canStop NOTIFY changed)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY changed)
    Q_PROPERTY(QString stopError READ stopError NOTIFY changed)
    // The overlay's summary.
    Q_PROPERTY(QString summarySymbol READ summarySymbol NOTIFY changed)
    Q_PROPERTY(QString summaryTitle READ summaryTitle NOTIFY changed)
    Q_PROPERTY(QString summaryLabel READ summaryLabel NOTIFY changed)
    Q_PROPERTY(QString countsText READ countsText NOTIFY changed)
    Q_PROPERTY(QString workingText READ workingText NOTIFY changed)

public:
    static constexpr const char* activityFailed =
        "Couldn’t load activity. Collapse and reopen to retry.";
    static constexpr const char* activityUnavailable = "Activity isn’t available on this device.";

    explicit ChatProgressModel(QObject* parent = nullptr);
    ~ChatProgressModel() override;

    ChatModel* chats() const { return chats_; }
    void setChats(ChatModel* chats);
    QString chatID() const { return chatID_; }
    void setChatID(const QString& id);
    QString messageID() const { return messageID_; }
    void setMessageID(const QString& id);
    bool isStopped() const { return stopped_; }
    void setStopped(bool stopped);
    bool isInterrupted() const { return interrupted_; }
    void setInterrupted(bool interrupted);
    bool isEarlierWork() const { return earlierWork_; }
    void setEarlierWork(bool earlier);
    QString after() const { return after_; }
    void setAfter(const QString& id);
    QString until() const { return until_; }
    void setUntil(const QString& id);
    QStringList updates() const { return updates_; }
    void setUpdates(const QStringList& updates);
    QVariant run() const { return run_ ? QVariant::fromValue(*run_) : QVariant(); }
    void setRun(const QVariant& run);
    bool isRun() const { return run_.has_value(); }
    bool overlay() const { return overlay_; }
    void setOverlay(bool overlay);
    QString expansionRequest() const { return expansionRequest_; }
    void setExpansionRequest(const QString& request);

    bool expanded() const { return expanded_; }
    bool running() const { return shown_.running; }
    QString block() const { return shown_.block; }
    QStringList shownUpdates() const { return shown_.shownUpdates; }
    QVariantList steps() const { return shown_.steps; }
    QString toggleSymbol() const { return shown_.toggleSymbol; }
    QString toggleText() const { return shown_.toggleText; }
    QString toggleLabel() const { return shown_.toggleLabel; }
    QString note() const { return shown_.note; }
    bool noteIsFailure() const { return shown_.note == QString::fromUtf8(activityFailed); }
    QString nowTitle() const { return shown_.nowTitle; }
    QVariantMap latest() const { return shown_.latest; }
    bool waitsForInput() const { return shown_.waitsForInput; }
    bool canStop() const { return shown_.canStop; }
    bool isStopping() const { return shown_.isStopping; }
    QString stopError() const { return shown_.stopError; }
    QString summarySymbol() const { return shown_.summarySymbol; }
    QString summaryTitle() const { return shown_.summaryTitle; }
    QString summaryLabel() const { return shown_.summaryLabel; }
    QString countsText() const { return shown_.countsText; }
    QString workingText() const { return shown_.workingText; }

    // Opens or closes the step list as the user's action ("ChatProgressView.expand_progress");
    // opening a finished turn loads its steps unless held.
    Q_INVOKABLE void toggle();
    // Stops the chat's turn as the user's action ("stop_reply").
    Q_INVOKABLE void stop();
    // The overlay's summary: asks for the thread (showMoreRequested) as the user's action
    // "ChatProgressView.expand_progress".
    Q_INVOKABLE void showMore();

signals:
    void inputsChanged();
    void changed();
    // The view is about to change its own height at the user's request (opening or closing the
    // steps, a loaded turn's steps or note arriving): its list keeps the reader's place.
    void willResize();
    void showMoreRequested();

private:
    struct Shown {
        bool running = false;
        QString block;
        QStringList shownUpdates;
        QVariantList steps;
        QString toggleSymbol;
        QString toggleText;
        QString toggleLabel;
        QString note;
        QString nowTitle;
        QVariantMap latest;
        bool waitsForInput = false;
        bool canStop = false;
        bool isStopping = false;
        QString stopError;
        QString summarySymbol;
        QString summaryTitle;
        QString summaryLabel;
        QString countsText;
        QString workingText;
        QString liveTurn; // the client message id of the live activity
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    bool isRunning() const;
    const contracts::ChatActivity* current() const;
    Shown derive() const;
    // Recomputes, reacts to the turn ending or a new live turn, and announces a change.
    void update();
    void setExpanded(bool expanded);
    // Starts the load of a finished turn's steps when the list is open and has none.
    void loadIfNeeded();
    static identity::AppTask<void> load(QPointer<ChatProgressModel> self, std::uint64_t generation,
                                        std::string chatID, std::string messageID);
    void input();

    QPointer<ChatModel> chats_;
    std::vector<QMetaObject::Connection> connections_;
    QString chatID_;
    QString messageID_;
    bool stopped_ = false;
    bool interrupted_ = false;
    bool earlierWork_ = false;
    QString after_;
    QString until_;
    QStringList updates_;
    std::optional<ChatRunProgress> run_;
    bool overlay_ = false;
    QString expansionRequest_;

    bool expanded_ = false;
    std::optional<contracts::ChatActivity> history_;
    QString historyNote_;
    // Raised whenever what a load is for changes; a load that finds it moved drops its result.
    std::uint64_t loadGeneration_ = 0;
    bool loading_ = false;
    Shown shown_;
};

} // namespace torvane::chat
