#pragma once
// What the action strip around one message of a chat thread shows and does: whether its hover
// icons show, which icons and menu entries it offers and whether each is enabled, the inline
// error of the last failed action, the deletion waiting for confirmation, and, for the thread's
// suggestion message once the suggestion is no longer active, the one-line inactive form with
// its label, title, run entry and expansion. Every action runs as one user action with the
// control id "HomeMessageActions.<name>" and the surface "chat".
//
// The view sets the inputs (the message's item, its place in its group, its texts and ids, the
// pointer and the list's scrolling); the derived values change together and notify once, only
// when one of them really changed. The icons are worked out only while they show, and the menu
// only when it opens, so a long thread does not look its item up for every message on every
// change of the Home.
//
// GUI thread only.

#include "Torvane/core/AppTask.h"
#include "Torvane/home/log/HomeLogRules.h"
#include "Torvane/home/log/HomeLogTools.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/sharing/ChatShareModel.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

class HomeModel;
struct HomeItem;

class HomeMessageActionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY inputChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY inputChanged)
    // The revision number of the suggestion the message shows, -1 for none. The message is the
    // thread's current suggestion message (`includesSuggestion`) when it shows the last revision
    // of its item's suggestion: only then is a suggestion read.
    Q_PROPERTY(int suggestionRevision READ suggestionRevision WRITE setSuggestionRevision NOTIFY
                   inputChanged)
    // The expansion of the inactive form is the thread's (the Home model keeps it per thread),
    // as the chat view gives it for the current suggestion message; else this strip keeps its own.
    Q_PROPERTY(
        bool threadExpansion READ threadExpansion WRITE setThreadExpansion NOTIFY inputChanged)
    Q_PROPERTY(bool isThinking READ isThinking WRITE setIsThinking NOTIFY inputChanged)
    Q_PROPERTY(bool continues READ continues WRITE setContinues NOTIFY inputChanged)
    Q_PROPERTY(bool continued READ continued WRITE setContinued NOTIFY inputChanged)
    // Empty for none; copying falls back to the item's text.
    Q_PROPERTY(QString copyText READ copyText WRITE setCopyText NOTIFY inputChanged)
    Q_PROPERTY(QString shareId READ shareId WRITE setShareId NOTIFY inputChanged)
    Q_PROPERTY(QString shareThrough READ shareThrough WRITE setShareThrough NOTIFY inputChanged)
    Q_PROPERTY(bool sharesChat READ sharesChat WRITE setSharesChat NOTIFY inputChanged)
    Q_PROPERTY(QString editId READ editId WRITE setEditId NOTIFY inputChanged)
    // The host's id of the message the row shows, whose record a feedback report carries; empty
    // for none.
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY inputChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY inputChanged)
    // The thread's function that gives what a feedback report about the row carries (its message,
    // revision entry and run record as one JSON text; empty for nothing), called only when the
    // report is made. Without it, or when it gives no text, the report carries the message
    // record of `messageId`.
    Q_PROPERTY(
        QJSValue feedbackJSON READ feedbackJSON WRITE setFeedbackJSON NOTIFY feedbackJSONChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY inputChanged)
    Q_PROPERTY(bool scrolling READ scrolling WRITE setScrolling NOTIFY inputChanged)

    // Derived.
    Q_PROPERTY(bool includesSuggestion READ includesSuggestion NOTIFY shownChanged)
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY shownChanged)
    Q_PROPERTY(QVariantList icons READ icons NOTIFY shownChanged)
    // The same icons as a list the strip repeats, changed icon by icon.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* iconList READ iconList CONSTANT)
    Q_PROPERTY(bool inactive READ inactive NOTIFY shownChanged)
    Q_PROPERTY(QString inactiveLabel READ inactiveLabel NOTIFY shownChanged)
    Q_PROPERTY(QString inactiveLine READ inactiveLine NOTIFY shownChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY shownChanged)
    Q_PROPERTY(QString inactiveText READ inactiveText NOTIFY shownChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded NOTIFY shownChanged)
    Q_PROPERTY(QString toggleName READ toggleName NOTIFY shownChanged)
    Q_PROPERTY(QString expandLabel READ expandLabel NOTIFY shownChanged)
    Q_PROPERTY(bool offersRun READ offersRun NOTIFY shownChanged)
    Q_PROPERTY(QString runLabel READ runLabel NOTIFY shownChanged)
    Q_PROPERTY(bool runEnabled READ runEnabled NOTIFY shownChanged)
    Q_PROPERTY(QString error READ error NOTIFY shownChanged)
    Q_PROPERTY(bool showsError READ showsError NOTIFY shownChanged)
    Q_PROPERTY(bool isDismissing READ isDismissing NOTIFY shownChanged)
    // "message", "thread" or empty: the deletion waiting for the person's confirmation.
    Q_PROPERTY(QString deleting READ deleting NOTIFY shownChanged)
    Q_PROPERTY(QString deletionTitle READ deletionTitle NOTIFY shownChanged)
    Q_PROPERTY(QString deletionDetail READ deletionDetail NOTIFY shownChanged)
    // Counts the updates, for the suggestion's status line, which reads it as the Home log's.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // The share sheet's model while the sheet is open.
    Q_PROPERTY(torvane::sharing::ChatShareModel* share READ share NOTIFY shareChanged)
    // "Delete" was chosen and the deletion runs: the confirmation stays until it is done, and
    // with the error's text when it failed.
    Q_PROPERTY(bool deleteBusy READ deleteBusy NOTIFY shownChanged)
    Q_PROPERTY(QString deletionError READ deletionError NOTIFY shownChanged)

public:
    explicit HomeMessageActionsModel(QObject* parent = nullptr);
    ~HomeMessageActionsModel() override;

    // The suggestion feed, sharing and feedback; empty members keep their actions disabled.
    HomeLogSources sources;

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QString itemId() const { return itemID_; }
    void setItemId(const QString& id);
    int suggestionRevision() const { return suggestionRevision_; }
    void setSuggestionRevision(int revision);
    bool includesSuggestion() const { return shown_.includesSuggestion; }
    bool threadExpansion() const { return threadExpansion_; }
    void setThreadExpansion(bool value);
    bool isThinking() const { return isThinking_; }
    void setIsThinking(bool value);
    bool continues() const { return continues_; }
    void setContinues(bool value);
    bool continued() const { return continued_; }
    void setContinued(bool value);
    QString copyText() const { return copyText_; }
    void setCopyText(const QString& text);
    QString shareId() const { return shareID_; }
    void setShareId(const QString& id);
    QString shareThrough() const { return shareThrough_; }
    void setShareThrough(const QString& id);
    bool sharesChat() const { return sharesChat_; }
    void setSharesChat(bool value);
    QString editId() const { return editID_; }
    void setEditId(const QString& id);
    QString messageId() const { return messageID_; }
    void setMessageId(const QString& id);
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QJSValue feedbackJSON() const { return feedbackJSON_; }
    void setFeedbackJSON(const QJSValue& function);
    bool hovered() const { return hovered_; }
    void setHovered(bool value);
    bool scrolling() const { return scrolling_; }
    void setScrolling(bool value);

    bool stripShown() const { return shown_.stripShown; }
    QVariantList icons() const { return shown_.icons; }
    kit::KeyedRowsModel* iconList() const { return iconList_; }
    bool inactive() const { return !shown_.inactiveLabel.isEmpty(); }
    QString inactiveLabel() const { return shown_.inactiveLabel; }
    QString inactiveLine() const { return shown_.inactiveLine; }
    QString statusSymbol() const { return shown_.statusSymbol; }
    QString inactiveText() const { return shown_.inactiveText; }
    bool isExpanded() const { return shown_.isExpanded; }
    QString toggleName() const { return shown_.toggleName; }
    QString expandLabel() const { return shown_.expandLabel; }
    bool offersRun() const { return shown_.offersRun; }
    QString runLabel() const { return shown_.runLabel; }
    bool runEnabled() const { return shown_.runEnabled; }
    QString error() const { return shown_.error; }
    bool showsError() const { return shown_.showsError; }
    bool isDismissing() const { return isDismissing_; }
    QString deleting() const { return deleting_; }
    QString deletionTitle() const { return shown_.deletionTitle; }
    QString deletionDetail() const { return shown_.deletionDetail; }
    sharing::ChatShareModel* share() const { return share_.get(); }
    // The feedback report of "send_feedback": about the message, with its text (and its record,
    // when the chat holds it) as the attachment; none without the item.
    std::optional<sharing::FeedbackRequest> feedbackRequest() const;
    // Where feedback goes; the process's own store unless a test sets one.
    void setFeedbackStore(sharing::FeedbackRequests* store) { feedbackStore_ = store; }
    bool deleteBusy() const { return deleteBusy_; }
    QString deletionError() const { return deletionError_; }

    // The message's context menu as maps {divider, label, symbol, enabled, action}; empty while
    // the message is thinking. The inactive form's menu.
    Q_INVOKABLE QVariantList menu();
    Q_INVOKABLE QVariantList inactiveMenu();
    // Runs an icon's or a menu entry's action by its analytics name ("copymessage",
    // "delete_thread", "confirm_delete_thread", …); a disabled or unknown one does nothing.
    Q_INVOKABLE void perform(const QString& action);
    // Expands or collapses the inactive form; `resizing` comes first.
    Q_INVOKABLE void toggleExpansion();
    // The confirmation closed without "Delete" (a deletion that runs goes on, and its failure
    // shows under the message).
    Q_INVOKABLE void cancelDeletion();
    // The status line under the thread's suggestion message and its access notice's press, as
    // the Home log gives them.
    int revision() const { return revision_; }
    Q_INVOKABLE QVariantMap suggestionStatus(const QString& itemID);
    Q_INVOKABLE void performAccess(const QString& itemID);
    // The share sheet closed: its model goes (a call still in flight is dropped with it).
    Q_INVOKABLE void closeShare();

signals:
    void inputChanged();
    void feedbackJSONChanged();
    void shownChanged();
    // The row is about to change its height at the person's request.
    void resizing();
    void revisionChanged();
    void shareChanged();

private:
    struct Shown {
        bool includesSuggestion = false;
        bool stripShown = false;
        QVariantList icons;
        QString inactiveLabel;
        QString inactiveLine;
        QString statusSymbol;
        QString inactiveText;
        bool isExpanded = false;
        QString toggleName;
        QString expandLabel;
        bool offersRun = false;
        QString runLabel;
        bool runEnabled = false;
        QString error;
        bool showsError = false;
        QString deletionTitle;
        QString deletionDetail;
        std::optional<contracts::OperationPoint> preparing;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    template <class T>
    void setInput(T& field, const T& value);
    void update();
    Shown work();
    std::optional<HomeItem> item() const;
    const contracts::Suggestion* inactiveSuggestion() const;
    std::optional<contracts::Suggestion> actionable(const HomeItem& item) const;
    std::optional<SuggestionActionState> actionState(const contracts::Suggestion& s) const;
    MessageToolsRules::MenuInput menuInput(const HomeItem& item) const;
    bool offered(const std::string& action);
    void run(contracts::Suggestion suggestion);
    void dismiss(const HomeItem& item, contracts::Suggestion suggestion);
    void confirmDeletion(const HomeItem& item);
    void copy(const HomeItem& item);
    void openShare(const HomeItem& item);
    std::string toolsCopyText(const HomeItem& item) const;
    void setError(std::optional<std::string> error);

    QPointer<HomeModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    QString itemID_;
    int suggestionRevision_ = -1;
    // Worked out with the rest, read by the lookups.
    bool includesSuggestion_ = false;
    bool threadExpansion_ = false;
    bool isThinking_ = false;
    bool continues_ = false;
    bool continued_ = false;
    QString copyText_;
    QString shareID_;
    QString shareThrough_;
    bool sharesChat_ = false;
    QString editID_;
    QString messageID_;
    QString kind_;
    QJSValue feedbackJSON_;
    bool hovered_ = false;
    bool scrolling_ = false;

    bool localExpansion_ = false;
    std::optional<std::string> lastInactiveLabel_;
    bool labelSeen_ = false;
    bool isDismissing_ = false;
    std::optional<std::string> error_;
    QString deleting_;
    std::string deletingMessageID_;
    bool deleteBusy_ = false;
    QString deletionError_;
    Shown shown_;
    kit::KeyedRowsModel* iconList_;
    int revision_ = 0;
    // The access preparation of the expanded inactive form, cancelled when it goes away.
    std::optional<identity::AppTask<void>> preparation_;
    std::unique_ptr<sharing::ChatShareModel> share_;
    QPointer<sharing::FeedbackRequests> feedbackStore_;
};

} // namespace torvane::home
