#pragma once
// The developer page that shows how the host generates suggestions: when the next event-driven
// query comes, the slow pass and its automatic runs, the agent's captured reasoning and the latest
// prefill. The texts are decided by the functions below; `GenerationDetails` binds them to the
// feed for the page, with the countdowns live on injected timers while the page shows.
//
// GUI thread only.

#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::suggestions {

namespace GenerationText {

// eventThreshold − pendingEventCount, never below 0.
std::string eventsUntilNextQuery(const contracts::SuggestionsSnapshot& snapshot);
// The instant a countdown runs to: none for an absent time or one that does not read.
std::optional<messages::Instant> countdownTarget(const std::optional<std::string>& timestamp);
// A timer's text: the time between `now` and `target` as "m:ss", or "h:mm:ss" from an hour on;
// it counts up again once the target has passed.
std::string timer(messages::Instant target, messages::Instant now);
// A countdown row: the timer to the time, "Not scheduled" without one.
std::string countdown(const std::optional<std::string>& timestamp, messages::Instant now);
// An abbreviated date with a short time in the user's locale; the text as it came when it does
// not read.
std::string date(const std::string& timestamp);
// "Running" or "Idle".
std::string slowStatus(const contracts::SlowSchedule& slow);
// "Never", or the date of the last pass.
std::string lastPass(const contracts::SlowSchedule& slow);
// The status ("staged" without one), the created date and the error, joined with " · ".
std::string autoRunCaption(const contracts::AutoRun& run);
// The caption is drawn in red: the status is exactly "failed".
bool autoRunFailed(const contracts::AutoRun& run);
std::string autoRunsTitle(std::size_t count);
std::string reasoningTitle(std::size_t count);
// The page's section titles in order.
std::vector<std::string> sectionTitles(const contracts::SuggestionsSnapshot& snapshot);

} // namespace GenerationText

class GenerationDetails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        torvane::suggestions::SuggestionsModel* feed READ feed WRITE setFeed NOTIFY feedChanged)
    // The countdowns tick while this is true.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY shownChanged)
    Q_PROPERTY(QString eventsUntilNextQuery READ eventsUntilNextQuery NOTIFY shownChanged)
    Q_PROPERTY(QString nextQuery READ nextQuery NOTIFY timersChanged)
    Q_PROPERTY(bool hasSlow READ hasSlow NOTIFY shownChanged)
    Q_PROPERTY(QString slowStatus READ slowStatus NOTIFY shownChanged)
    Q_PROPERTY(QString lastPass READ lastPass NOTIFY shownChanged)
    Q_PROPERTY(QString nextPass READ nextPass NOTIFY timersChanged)
    Q_PROPERTY(QString autoRunsTitle READ autoRunsTitle NOTIFY shownChanged)
    Q_PROPERTY(QString reasoningTitle READ reasoningTitle NOTIFY shownChanged)
    Q_PROPERTY(bool hasPrefill READ hasPrefill NOTIFY shownChanged)
    Q_PROPERTY(QString prefill READ prefill NOTIFY shownChanged)
    // {id, title, caption, failed} and {id, text, date}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* autoRuns READ autoRuns CONSTANT)
    Q_PROPERTY(torvane::kit::KeyedRowsModel* reasoning READ reasoning CONSTANT)

public:
    explicit GenerationDetails(QObject* parent = nullptr);
    ~GenerationDetails() override;

    // The ticks of the countdowns and "now"; real time unless a test sets them before `live`.
    std::shared_ptr<runtime::TimerSource> timers;
    std::function<messages::Instant()> now;

    SuggestionsModel* feed() const { return feed_; }
    void setFeed(SuggestionsModel* feed);
    bool live() const { return live_; }
    void setLive(bool live);
    bool hasSnapshot() const { return shown_.hasSnapshot; }
    QString eventsUntilNextQuery() const { return shown_.events; }
    QString nextQuery() const { return nextQuery_; }
    bool hasSlow() const { return shown_.hasSlow; }
    QString slowStatus() const { return shown_.slowStatus; }
    QString lastPass() const { return shown_.lastPass; }
    QString nextPass() const { return nextPass_; }
    QString autoRunsTitle() const { return shown_.autoRunsTitle; }
    QString reasoningTitle() const { return shown_.reasoningTitle; }
    bool hasPrefill() const { return shown_.hasPrefill; }
    QString prefill() const { return shown_.prefill; }
    kit::KeyedRowsModel* autoRuns() const { return autoRuns_.get(); }
    kit::KeyedRowsModel* reasoning() const { return reasoning_.get(); }

signals:
    void feedChanged();
    void liveChanged();
    void shownChanged();
    void timersChanged();

private:
    struct Shown {
        bool hasSnapshot = false;
        QString events;
        bool hasSlow = false;
        QString slowStatus;
        QString lastPass;
        QString autoRunsTitle;
        QString reasoningTitle;
        bool hasPrefill = false;
        QString prefill;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    void update();
    void tick();
    void schedule();
    messages::Instant currentTime() const;

    QPointer<SuggestionsModel> feed_;
    std::vector<QMetaObject::Connection> connections_;
    bool live_ = false;
    Shown shown_;
    QString nextQuery_;
    QString nextPass_;
    std::optional<runtime::TimerSource::TimerId> tick_;
    std::unique_ptr<kit::KeyedRowsModel> autoRuns_;
    std::unique_ptr<kit::KeyedRowsModel> reasoning_;
};

} // namespace torvane::suggestions
