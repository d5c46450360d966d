#pragma once
// What the detail card of one Home item shows and does, for any host (HomeItemDetailHost): its
// title and text, the progress of its latest run or reply with the live text, the error line, and
// which control its action area holds (an answer box, the steering bar, the suggestion's input,
// the access row alone, or the reply box and the result row). Every value is read afresh from the
// host and the models whenever one of them changes; the card keeps no state of its own but for
// the access refresh it asked for.
//
// GUI thread only.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/ExpandableOverlayActions.h"
#include "Torvane/overlays/cards/HomeItemDetailHost.h"
#include "Torvane/overlays/cards/OverlayPresentation.h"
#include "Torvane/runs/ExecutionsModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::overlays {

class HomeItemDetailState;

// The steering bar's owner: its text is the Home's reply draft of the item, and a submission
// sends that draft to the item's chat from the dock row.
class HomeItemSteering : public OverlayActionSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by HomeItemDetailState.steering")

public:
    explicit HomeItemSteering(HomeItemDetailState& card);

    QString text() const override;
    void setText(const QString& text) override;
    identity::AppTask<void> submit(std::string text) override;
    identity::NativeAnalytics* analytics() const override;

private:
    HomeItemDetailState& card_;
};

class HomeItemDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        torvane::overlays::HomeItemDetailHost* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString itemID READ itemID WRITE setItemID NOTIFY itemIDChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY zoomChanged)
    Q_PROPERTY(double maximumContentHeight READ maximumContentHeight NOTIFY zoomChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString liveText READ liveText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The card shows a run's or a reply's progress, and grows downward.
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
    Q_PROPERTY(QString chatID READ chatID NOTIFY changed)
    // The progress view shows: the item has a chat and a run or a reply to show.
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    // The progress view's inputs: the run's steps (a run activity), else the reply's message.
    Q_PROPERTY(QVariant progressRun READ progressRun NOTIFY changed)
    Q_PROPERTY(QString progressMessageID READ progressMessageID NOTIFY changed)
    Q_PROPERTY(bool progressStopped READ progressStopped NOTIFY changed)
    // "answerInput", "steer", "runSuggestion", "none" (the access row stands in its place) or
    // "history".
    Q_PROPERTY(QString mainControl READ mainControlName NOTIFY changed)
    Q_PROPERTY(QString suggestionID READ suggestionID NOTIFY changed)
    Q_PROPERTY(QVariant inputRequest READ inputRequest NOTIFY changed)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY changed)
    Q_PROPERTY(bool canOpenResult READ canOpenResult NOTIFY changed)
    // The Home's reply draft of the item, which the steering bar edits.
    Q_PROPERTY(QString steerDraft READ steerDraft WRITE setSteerDraft NOTIFY changed)
    Q_PROPERTY(bool showsAccessRow READ showsAccessRow NOTIFY changed)
    Q_PROPERTY(bool accessRowOpensThread READ accessRowOpensThread NOTIFY changed)
    Q_PROPERTY(QString accessMessage READ accessMessage NOTIFY changed)
    Q_PROPERTY(bool accessBusy READ accessBusy NOTIFY changed)
    // The controls inside the area get the card's dismissal, except while the access prompt
    // shows: the access row then holds the dismiss button itself.
    Q_PROPERTY(bool innerDismissal READ innerDismissal NOTIFY changed)
    // What the controls are built on: the host's Home model with its chats and runs.
    Q_PROPERTY(torvane::home::HomeModel* home READ homeModel NOTIFY hostChanged)
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats NOTIFY hostChanged)
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions NOTIFY hostChanged)
    // The suggestion's record (as JSON) for its input; empty without one.
    Q_PROPERTY(QVariantMap suggestion READ suggestionRecord NOTIFY changed)
    Q_PROPERTY(torvane::overlays::HomeItemSteering* steering READ steering CONSTANT)

public:
    enum class MainControl { answerInput, steer, runSuggestion, none, history };
    static std::string_view name(MainControl control);

    // ---- the rules ----
    static MainControl mainControl(contracts::ThreadControls controls, bool hasInputRequest,
                                   bool hasChatID, bool hasSuggestion, bool hasAccessPrompt);
    // 323 + 2 × 8.5 points, and the larger of 80 and 336 − 120 points.
    static double cardWidth(double zoom) { return (323 + 2 * 8.5) * zoom; }
    static double maximumContentHeight(double zoom) { return std::max(80.0, 336.0 - 120) * zoom; }
    // The host's error, else the Home's error line of the item, else the run's failure.
    static std::optional<std::string> errorOf(const std::optional<std::string>& host,
                                              const std::optional<std::string>& home,
                                              const std::optional<std::string>& failure);

    explicit HomeItemDetailState(QObject* parent = nullptr);

    HomeItemDetailHost* host() const { return host_; }
    void setHost(HomeItemDetailHost* host);
    QString itemID() const { return itemID_; }
    void setItemID(const QString& id);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    double cardWidth() const { return cardWidth(zoom_); }
    double maximumContentHeight() const { return maximumContentHeight(zoom_); }

    bool hasItem() const { return shown_.hasItem; }
    QString title() const { return shown_.title; }
    QString text() const { return shown_.text; }
    QString liveText() const { return shown_.liveText; }
    QString error() const { return shown_.error; }
    bool hasProgress() const { return shown_.hasProgress; }
    QString chatID() const { return shown_.chatID; }
    bool showsProgress() const { return shown_.progressEntryID.has_value(); }
    QVariant progressRun() const { return shown_.progressRun; }
    QString progressMessageID() const { return shown_.progressMessageID; }
    bool progressStopped() const { return shown_.progressStopped; }
    MainControl mainControl() const { return shown_.mainControl; }
    QString mainControlName() const { return QString::fromUtf8(name(shown_.mainControl).data()); }
    QString suggestionID() const { return shown_.suggestionID; }
    QVariant inputRequest() const { return shown_.inputRequest; }
    bool isStopping() const { return shown_.isStopping; }
    bool canOpenResult() const { return shown_.canOpenResult; }
    QString steerDraft() const { return shown_.steerDraft; }
    void setSteerDraft(const QString& text);
    bool showsAccessRow() const { return shown_.showsAccessRow; }
    bool accessRowOpensThread() const { return shown_.accessRowOpensThread; }
    QString accessMessage() const { return shown_.accessMessage; }
    bool accessBusy() const { return shown_.accessBusy; }
    bool innerDismissal() const { return !shown_.hasAccessPrompt; }
    home::HomeModel* homeModel() const;
    chat::ChatModel* chats() const;
    runs::ExecutionsModel* executions() const;
    QVariantMap suggestionRecord() const { return shown_.suggestionRecord; }
    HomeItemSteering* steering() const { return steering_; }

    // The card's showing, whose properties the access row's actions report.
    OverlayContext context;

    // ---- actions ----
    Q_INVOKABLE void openChat();
    // The progress view's "show more": the thread at that entry, its activity expanded.
    Q_INVOKABLE void showMore();
    Q_INVOKABLE void openResult();
    Q_INVOKABLE void stop();
    // The steering bar's submit: the item's reply draft goes to its chat from the dock row.
    Q_INVOKABLE void steer();
    // The suggestion's input was submitted: the card closes unless the thread asks a question.
    Q_INVOKABLE void suggestionSubmitted();
    // The access row's "Open thread" and access button, each as the user's action.
    Q_INVOKABLE void openThreadFromAccessRow();
    Q_INVOKABLE void requestAccess();
    // Reads everything again (the views call it when a model they show changed).
    Q_INVOKABLE void refresh();

    std::optional<home::HomeItem> item() const;

signals:
    void hostChanged();
    void itemIDChanged();
    void zoomChanged();
    void changed();

private:
    struct Shown {
        bool hasItem = false;
        QString title, text, liveText, error;
        bool hasProgress = false;
        QString chatID;
        QVariant progressRun;
        QString progressMessageID;
        std::optional<std::string> progressEntryID;
        bool progressStopped = false;
        MainControl mainControl = MainControl::history;
        QString suggestionID;
        QVariant inputRequest;
        bool isStopping = false;
        bool canOpenResult = false;
        QString steerDraft;
        bool showsAccessRow = false;
        bool accessRowOpensThread = false;
        QString accessMessage;
        bool accessBusy = false;
        bool hasAccessPrompt = false;
        std::optional<contracts::OperationPoint> operationPoint;
        bool canRun = false;
        QVariantMap suggestionRecord;
        bool operator==(const Shown&) const = default;
    };
    Shown read() const;
    std::optional<contracts::Execution> openableRun() const;
    void refreshAccess();
    void watch();

    QPointer<HomeItemDetailHost> host_;
    QList<QMetaObject::Connection> watches_;
    QString itemID_;
    double zoom_ = 1;
    Shown shown_;
    // The operation point whose access was last refreshed; none until the first refresh.
    std::optional<std::optional<contracts::OperationPoint>> refreshedFor_;
    HomeItemSteering* steering_;
};

} // namespace torvane::overlays
