#pragma once
// What the run view of a thread shows of one run and how it ended: whether this part is earlier
// work, the outcome line (the failure, or the stop row of a cancelled run), the result text, the
// error note, the open-result button with its title, and the completion footer of a succeeded
// run with its rating and the time saved. It sends the stop, the rating and the open-result
// request; the view draws.
//
// GUI thread only.

#include "Torvane/chat/ChatProgressModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/runs/BrowserModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::home {

// How one part of a run ends in the thread.
struct HomeRunEnding {
    enum class Outcome { none, failure, stopped };
    bool isEarlierWork = false;
    Outcome outcome = Outcome::none;
    std::string outcomeText;
    std::optional<std::string> resultText;
    std::optional<std::string> errorNote;
    bool showsOpenResult = false;
    bool showsFooter = false;
    friend bool operator==(const HomeRunEnding&, const HomeRunEnding&) = default;
};

class HomeRunState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(
        torvane::runs::BrowserModel* browser READ browser WRITE setBrowser NOTIFY browserChanged)
    Q_PROPERTY(QString itemID READ itemID WRITE setItemID NOTIFY inputsChanged)
    Q_PROPERTY(QString executionID READ executionID WRITE setExecutionID NOTIFY inputsChanged)
    // Closing words the thread supplies; they take the place of the failure and stop texts.
    Q_PROPERTY(QString ending READ ending WRITE setEnding NOTIFY inputsChanged)
    Q_PROPERTY(bool isLastPart READ isLastPart WRITE setIsLastPart NOTIFY inputsChanged)
    // The Home's chat model, which the progress view reads the run's chat from.
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats NOTIFY modelChanged)

    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString chatID READ chatIDText NOTIFY changed)
    Q_PROPERTY(bool isEarlierWork READ isEarlierWork NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    // While it works: its progress, else its status line.
    Q_PROPERTY(QString activityText READ activityText NOTIFY changed)
    // Its steps and status for the progress view (a `ChatRunProgress`; none without the run).
    Q_PROPERTY(QVariant progress READ progress NOTIFY changed)
    Q_PROPERTY(QString outcome READ outcome NOTIFY changed)
    Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QString errorNote READ errorNote NOTIFY changed)
    Q_PROPERTY(bool showsOpenResult READ showsOpenResult NOTIFY changed)
    Q_PROPERTY(QString openResultTitle READ openResultTitle NOTIFY changed)
    Q_PROPERTY(bool isOpening READ isOpening NOTIFY changed)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY changed)
    Q_PROPERTY(bool showsFooter READ showsFooter NOTIFY changed)
    // -1 without a rating, 0 not useful, 1 useful.
    Q_PROPERTY(int useful READ useful NOTIFY changed)
    Q_PROPERTY(QString timeSaved READ timeSaved NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY savingChanged)
    Q_PROPERTY(QString ratingError READ ratingError NOTIFY savingChanged)

public:
    explicit HomeRunState(QObject* parent = nullptr);

    static HomeRunEnding endingOf(const HomeExecutionActivity& activity,
                                  const std::optional<std::string>& ending, bool isLastPart);
    // "Saved 1 hr 30 min": at most two units of days, hours and minutes, zeros left out; none
    // for no time or none saved.
    static std::optional<std::string> savedText(std::optional<std::int64_t> minutes);
    // The rating a thumb sends: none (clearing it) when it is the one selected.
    static std::optional<bool> ratingToSend(std::optional<bool> current, bool thumb);
    static std::string openResultTitle(const contracts::Execution& execution, bool hasOpenTab);
    // The steps a run reported, live while it works, else its recorded updates, with its status.
    static chat::ChatRunProgress progressOf(const HomeExecutionActivity& activity);

    static constexpr const char* ratingFailed = "Couldn't save feedback. Try again.";

    HomeModel* model() const { return model_; }
    chat::ChatModel* chats() const { return model_ ? &model_->chat() : nullptr; }
    void setModel(HomeModel* model);
    runs::BrowserModel* browser() const { return browser_; }
    void setBrowser(runs::BrowserModel* browser);
    QString itemID() const { return itemID_; }
    void setItemID(const QString& id);
    QString executionID() const { return executionID_; }
    void setExecutionID(const QString& id);
    QString ending() const { return ending_; }
    void setEnding(const QString& ending);
    bool isLastPart() const { return isLastPart_; }
    void setIsLastPart(bool last);

    const std::optional<HomeExecutionActivity>& activity() const { return activity_; }
    bool found() const { return activity_.has_value(); }
    QString chatIDText() const { return QString::fromStdString(chatID_); }
    bool isEarlierWork() const { return shown_.isEarlierWork; }
    QString outcome() const;
    bool isActive() const { return activity_ && activity_->isActive(); }
    QString activityText() const {
        return activity_ ? QString::fromStdString(activity_->progress.value_or(activity_->text()))
                         : QString();
    }
    QVariant progress() const {
        return activity_ ? QVariant::fromValue(progressOf(*activity_)) : QVariant();
    }
    QString outcomeText() const { return QString::fromStdString(shown_.outcomeText); }
    QString resultText() const { return QString::fromStdString(shown_.resultText.value_or("")); }
    QString errorNote() const { return QString::fromStdString(shown_.errorNote.value_or("")); }
    bool showsOpenResult() const { return shown_.showsOpenResult; }
    QString openResultTitle() const;
    bool isOpening() const;
    bool isStopping() const;
    bool showsFooter() const { return shown_.showsFooter; }
    int useful() const;
    QString timeSaved() const;
    bool isSaving() const { return isSaving_; }
    QString ratingError() const { return QString::fromStdString(ratingError_.value_or("")); }

    Q_INVOKABLE void stop();
    Q_INVOKABLE void rate(bool thumb);
    Q_INVOKABLE void openResult();
    // Opens feedback about the run: its chat and run, with its result as a message attachment
    // (the run's record as JSON) when it has one.
    Q_INVOKABLE void sendFeedback();
    std::optional<sharing::FeedbackRequest> feedbackRequest() const;
    // Where the feedback goes; the process's own store unless a test sets one.
    void setFeedbackStore(sharing::FeedbackRequests* store) { feedbackStore_ = store; }

signals:
    void modelChanged();
    void browserChanged();
    void inputsChanged();
    void changed();
    void savingChanged();

private:
    void refresh();

    QPointer<HomeModel> model_;
    QPointer<runs::BrowserModel> browser_;
    QString itemID_;
    QString executionID_;
    QString ending_;
    bool isLastPart_ = true;
    std::optional<HomeExecutionActivity> activity_;
    std::string chatID_;
    HomeRunEnding shown_;
    bool isSaving_ = false;
    std::optional<std::string> ratingError_;
    std::vector<QMetaObject::Connection> connections_;
    QPointer<sharing::FeedbackRequests> feedbackStore_;
};

} // namespace torvane::home
