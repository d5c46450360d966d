#pragma once
// The right-now card of the Home's chat pane: one just-in-time suggestion that the user opened
// from the Home, with its reply draft and files, its save, run and dismiss, and the watcher's
// error. Replying, saving and running first engage the suggestion (the host makes it a suggestion
// with a chat of its own and the Home opens that chat's item), then act on the new item; dismiss
// closes it without engaging it.
//
// An engagement is a `RightNowEngagement`, a child of the Home model rather than of the card: the
// card is gone as soon as the engagement succeeds (the pane shows the new chat instead), and the
// engagement still has to apply the reply, the save or the run. It holds its own copy of what the
// card had (the suggestion, the text, the files) and deletes itself when it ends. While one runs,
// the card that started it is `engaging` and drops every further reply, save and run.
//
// The draft and files belong to the card; a new suggestion gets a new card. GUI thread only.

#include "Torvane/chat/ComposerModel.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/home/data/HomeModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

// One engagement and the act that follows it; see above.
class RightNowEngagement : public QObject {
    Q_OBJECT

public:
    // What is done with the engaged item and the suggestion the host made.
    using Act = std::function<identity::AppTask<void>(QPointer<HomeModel>, HomeItem,
                                                      contracts::Suggestion)>;

    // The Home model's child.
    explicit RightNowEngagement(HomeModel& model);

    // Starts at once as a task of the user action current now, which therefore completes only
    // after the engagement and its act have ended.
    void start(contracts::JustInTimeSuggestion suggestion, Act act);

signals:
    // The engagement ended, whether it was taken or not; the object goes right after.
    void ended();

private:
    static identity::AppTask<void> running(QPointer<HomeModel> model,
                                           QPointer<RightNowEngagement> self,
                                           contracts::JustInTimeSuggestion suggestion, Act act);
    void end();
};

class RightNowPreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The card's identity: the id of the just-in-time suggestion it shows.
    Q_PROPERTY(
        QString suggestionID READ suggestionID WRITE setSuggestionID NOTIFY suggestionIDChanged)
    Q_PROPERTY(QString title READ title NOTIFY suggestionChanged)
    Q_PROPERTY(QString message READ message NOTIFY suggestionChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(torvane::chat::ComposerAttachmentList* attachments READ attachments CONSTANT)
    Q_PROPERTY(torvane::chat::ComposerDrop* drop READ drop CONSTANT)
    Q_PROPERTY(bool engaging READ engaging NOTIFY engagingChanged)
    // The watcher's error (a refused engagement), empty while there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The chat model, whose analytics hear of the composer's sends.
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats NOTIFY modelChanged)

public:
    enum class Act { reply, save, run };

    // ---- the rules ----
    // The reply's text: the draft without white space and line ends at either end.
    static std::string replyText(const QString& draft);
    // Whether an act starts an engagement now: never while one runs, and a reply only with text
    // or files.
    static bool engages(Act act, bool engaging, const QString& draft, int attachmentCount);
    // Save never unsaves: the engaged item is saved only when it is not yet.
    static bool savesOnEngage(bool isSaved) { return !isSaved; }

    explicit RightNowPreviewState(QObject* parent = nullptr);
    ~RightNowPreviewState() override;

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QString suggestionID() const { return suggestionID_; }
    void setSuggestionID(const QString& id);
    // The suggestion shown: the watcher's record of that id, kept after it leaves the list.
    const std::optional<contracts::JustInTimeSuggestion>& suggestion() const { return suggestion_; }
    QString title() const;
    QString message() const;
    QString draft() const { return draft_; }
    void setDraft(const QString& text);
    chat::ComposerAttachmentList* attachments() const { return attachments_; }
    chat::ComposerDrop* drop() const { return drop_; }
    bool engaging() const { return engaging_; }
    QString error() const;
    chat::ChatModel* chats() const;

    // The composer's send (the composer reports it as the user's action itself).
    Q_INVOKABLE void send();
    // The icons, each as the user's action "RightNowPreview.<name>" on "right_now".
    Q_INVOKABLE void save();
    Q_INVOKABLE void run();
    Q_INVOKABLE void dismiss();

signals:
    void modelChanged();
    void suggestionIDChanged();
    void suggestionChanged();
    void draftChanged();
    void engagingChanged();
    void errorChanged();

private:
    void readSuggestion();
    void engageThenAct(Act act);
    void userAction(const std::string& name, const std::function<void()>& perform);
    void setEngaging(bool engaging);

    QPointer<HomeModel> model_;
    QList<QMetaObject::Connection> watches_;
    QString suggestionID_;
    std::optional<contracts::JustInTimeSuggestion> suggestion_;
    QString draft_;
    chat::ComposerAttachmentList* attachments_;
    chat::ComposerDrop* drop_;
    bool engaging_ = false;
    QPointer<RightNowEngagement> engagement_;
};

} // namespace torvane::home
