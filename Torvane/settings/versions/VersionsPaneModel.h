#pragma once
// The state of the developer pane that shows which version of the runtime runs and switches it:
// the last status the runtime returned, the unsaved edits of the running version and the
// runtime's objections to them, the pane's dialogs, and its one way of making a runtime call,
// `request`, which refuses a second call while one is in flight or the runtime restarts (it
// never queues). After a switch that restarts the runtime the pane polls the status once a
// second until the runtime is back, and the status line counts the time.
//
// Every runtime call goes through the session's suggestion feed. Tasks that buttons start
// outlive the page: each holds the model weakly and stops after every await. The first load,
// the restart poll and the draft check end with the model.
//
// GUI thread only.

#include "Torvane/contracts/VersionsRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/versions/VersionCard.h"
#include "Torvane/settings/versions/VersionEditing.h"
#include "Torvane/settings/versions/VersionsProblems.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::settings::versions {

class VersionsPaneModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Set once, before the pane appears: the feed every call goes through, and the settings'
    // context for analytics, the clock and the continuous timers.
    Q_PROPERTY(torvane::suggestions::SuggestionsModel* suggestions READ suggestions WRITE
                   setSuggestions NOTIFY servicesChanged)
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context WRITE setContext NOTIFY
                   servicesChanged)

    // What the pane shows: loading, unavailable (a failure before any status) or loaded.
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(Tab tab READ tab WRITE setTab NOTIFY tabChanged)
    // The text of the last failed request; empty when none.
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // "Changing data · m:ss. …", counted from when the restart began; redrawn each second only
    // while the runtime restarts.
    Q_PROPERTY(QString restartLine READ restartLine NOTIFY restartLineChanged)
    // The keyboard hint shows on the active tab unless the timer takes its place.
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY showsHintChanged)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    // A status whose version names no known version.
    Q_PROPERTY(bool noneRunning READ noneRunning NOTIFY statusChanged)
    // The running version's name; empty without one.
    Q_PROPERTY(QString runningName READ runningName NOTIFY statusChanged)
    // Unsaved edits of the running version that differ from it.
    Q_PROPERTY(bool edited READ edited NOTIFY editedChanged)
    // The runtime's problems with the current edits.
    Q_PROPERTY(QStringList refused READ refused NOTIFY refusedChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(bool naming READ naming WRITE setNaming NOTIFY namingChanged)
    Q_PROPERTY(bool savingState READ savingState WRITE setSavingState NOTIFY savingStateChanged)
    Q_PROPERTY(bool showingParts READ showingParts WRITE setShowingParts NOTIFY showingPartsChanged)
    Q_PROPERTY(QString stateName READ stateName WRITE setStateName NOTIFY stateNameChanged)
    // Whether the snapshot prompt's name, trimmed of spaces and tabs, follows the name rule.
    Q_PROPERTY(bool stateNameAccepted READ stateNameAccepted NOTIFY stateNameChanged)
    // The one-button confirmation, while one asks.
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmingChanged)
    Q_PROPERTY(QString confirmButton READ confirmButton NOTIFY confirmingChanged)
    // The versions guide; empty when the build names no documentation address.
    Q_PROPERTY(QUrl guide READ guide CONSTANT)
    // The problems list's entries (VersionsProblems.h gives the roles).
    Q_PROPERTY(torvane::kit::KeyedRowsModel* problems READ problems CONSTANT)

    // The version card: its lines (roles: key, kind, first, firstStyle, value, valueStyle,
    // about, aboutStyle, help, selected, divider), the line of the selected row (-1: none),
    // the data popover's rows (key, name, about, lines, help), and the header and footer.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* lines READ lines CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(torvane::kit::KeyedRowsModel* stored READ stored CONSTANT)
    Q_PROPERTY(bool runningMine READ runningMine NOTIFY statusChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY statusChanged)
    Q_PROPERTY(QString pillHelp READ pillHelp NOTIFY statusChanged)
    Q_PROPERTY(QString followLabel READ followLabel NOTIFY statusChanged)
    // No objections from the runtime: the footer's saves may act.
    Q_PROPERTY(bool canSave READ canSave NOTIFY refusedChanged)
    // What the new-version sheet opens with: empty from the footer; after a save the runtime
    // refused, the name and description typed and the runtime's text.
    Q_PROPERTY(QString sheetName READ sheetName NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetDescription READ sheetDescription NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetError READ sheetError NOTIFY sheetChanged)
    // The names a new version can't take.
    Q_PROPERTY(QStringList taken READ taken NOTIFY statusChanged)
    // The versions list (roles of VersionsList.h's ListedVersion, "key" the name) and the saved
    // snapshots (key, name).
    Q_PROPERTY(torvane::kit::KeyedRowsModel* listed READ listed CONSTANT)
    Q_PROPERTY(torvane::kit::KeyedRowsModel* snapshots READ snapshots CONSTANT)

public:
    // Upper case, as QML reads enumerations.
    enum class Content { Loading, Unavailable, Loaded };
    Q_ENUM(Content)
    enum class Tab { Active, All };
    Q_ENUM(Tab)

    static constexpr const char* surface = "settings";
    // The app-info key of the address under which the repository's docs/ documents are
    // published.
    static constexpr const char* docsKey = "TorvaneDocsURL";
    static constexpr const char* hintText = "↑↓ move · space toggle · ←→ change · Ctrl+S save";

    // The one-button confirmation: its text, its button's label and what the button does.
    struct Confirm {
        std::string title;
        std::string button;
        std::function<void()> action;
    };

    struct Dependencies {
        suggestions::SuggestionsModel* suggestions = nullptr;
        identity::NativeAnalytics* analytics = nullptr;
        // "Now" for the restart's start and the timer.
        const identity::Clock* clock = &identity::Clock::system();
        // The restart poll's waits and the timer's seconds.
        std::shared_ptr<runtime::TimerSource> continuousTimers;
    };

    // A runtime call of the pane: makes the call's task.
    using Body = std::function<identity::AppTask<VersionsStatus>()>;

    // For QML: the services come from `suggestions` and `context`.
    explicit VersionsPaneModel(QObject* parent = nullptr);
    explicit VersionsPaneModel(Dependencies dependencies, QObject* parent = nullptr);
    ~VersionsPaneModel() override;

    void classBegin() override {}
    // The pane appears: the first load.
    void componentComplete() override;

    suggestions::SuggestionsModel* suggestions() const { return deps_.suggestions; }
    void setSuggestions(suggestions::SuggestionsModel* suggestions);
    SettingsContext* context() const { return context_; }
    void setContext(SettingsContext* context);

    // ---- state ----
    const std::optional<VersionsStatus>& status() const { return status_; }
    const VersionsStatus::Version* running() const;
    const std::optional<Editing>& draft() const { return draft_; }
    // Stores the edits; a different value restarts the draft check.
    void setDraft(std::optional<Editing> draft);
    const std::optional<std::string>& error() const { return error_; }
    const std::vector<std::string>& refusedList() const { return refused_; }
    const std::optional<Confirm>& confirmation() const { return confirming_; }
    identity::TimePoint restartStartedAt() const { return restartStartedAt_; }

    Content content() const;
    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    QString errorText() const;
    bool working() const { return working_; }
    bool restarting() const { return restarting_; }
    bool busy() const { return working_ || restarting_; }
    QString restartLine() const { return restartLine_; }
    bool showsHint() const { return !restarting_ && tab_ == Tab::Active; }
    QString hint() const { return QString::fromUtf8(hintText); }
    bool noneRunning() const { return status_ && !running(); }
    QString runningName() const;
    bool edited() const { return status_ && versions::edited(draft_, *status_); }
    QStringList refused() const;
    bool focused() const { return focused_; }
    void setFocused(bool focused);
    bool naming() const { return naming_; }
    void setNaming(bool naming);
    bool savingState() const { return savingState_; }
    void setSavingState(bool saving);
    bool showingParts() const { return showingParts_; }
    void setShowingParts(bool showing);
    QString stateName() const { return stateName_; }
    void setStateName(const QString& name);
    bool stateNameAccepted() const;
    bool confirming() const { return confirming_.has_value(); }
    QString confirmTitle() const;
    QString confirmButton() const;
    QUrl guide() const;
    kit::KeyedRowsModel* problems() const { return problems_; }
    kit::KeyedRowsModel* lines() const { return lines_; }
    kit::KeyedRowsModel* stored() const { return stored_; }
    kit::KeyedRowsModel* listed() const { return listed_; }
    kit::KeyedRowsModel* snapshots() const { return snapshots_; }
    const std::optional<Row>& selected() const { return selected_; }
    int selectedIndex() const { return selectedIndex_; }
    bool runningMine() const;
    QString pillText() const;
    QString pillHelp() const;
    QString followLabel() const;
    bool canSave() const { return refused_.empty(); }
    QString sheetName() const { return sheetName_; }
    QString sheetDescription() const { return sheetDescription_; }
    QString sheetError() const { return sheetError_; }

    // The status line's time for `elapsed` (0 when negative): minutes, ":" and two-digit
    // seconds.
    static QString restartLine(std::chrono::seconds elapsed);
    // The versions guide under a documentation address; empty for an empty or unusable one.
    static QUrl guideAddress(const QString& base);

    // ---- requests ----
    // Makes one runtime call and takes in its answer; false when refused (busy or restarting)
    // or failed. A failure keeps its text in `error` and reloads the status once.
    identity::AppTask<bool> request(Body body);
    // Switches to `version` (none: the assigned version, else the default) as the user action
    // "VersionsView." + control, asking first when the switch moves to other data while work
    // runs. Returns at once.
    void run(std::optional<std::string> version, const std::string& control);
    // The same for a named version, as the views call it.
    Q_INVOKABLE void runVersion(const QString& version, const QString& control) {
        run(version.toStdString(), control.toStdString());
    }
    // Starts the restart wait unless one runs.
    void awaitRestart();
    // Polls the status once a second until the runtime is back.
    identity::AppTask<void> pollRestart();

    // ---- the pane's controls ----
    // The first load.
    Q_INVOKABLE void load();
    // "Check again": asks the analytics service again.
    Q_INVOKABLE void checkAgain();
    // "Run default on main data", asking first when saved versions could not be read.
    Q_INVOKABLE void runDefault();
    // The confirmation's button, and its dismissal.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void dismissConfirmation();
    // Opens the snapshot prompt with an empty name.
    Q_INVOKABLE void promptSnapshot();
    // The prompt's "Save" (when the name is accepted) and "Cancel".
    Q_INVOKABLE void saveSnapshot();
    Q_INVOKABLE void cancelSnapshot();
    // Saves the edits as a new version and switches to it.
    Q_INVOKABLE void saveNew(const QString& name, const QString& description);
    // The problems list's commands: "Try again", "Forget “…”" and "Remove".
    Q_INVOKABLE void retryFile();
    Q_INVOKABLE void forgetPick();
    Q_INVOKABLE void remove(const QString& name);

    // ---- the version card ----
    // One key press of the card (Qt's key code): true when handled; a key the card does not
    // take, and every key while busy, passes on.
    Q_INVOKABLE bool key(int qtKey);
    bool key(CardKey pressed);
    // A click on the line `lineKey`: selects its row, gives the card the focus, and toggles it.
    Q_INVOKABLE void press(const QString& lineKey);
    // The footer: "Discard", "Save" (over a version of the user's own), "Save as new version…",
    // and Ctrl+S, which takes the footer's default save.
    Q_INVOKABLE void discard();
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveAsNew();
    Q_INVOKABLE void saveShortcut();
    // The header's menu: its first line as of now, "Ask PostHog again" and the follow entry.
    Q_INVOKABLE QString answerLine() const;
    Q_INVOKABLE void askAgain();
    Q_INVOKABLE void follow();
    // The new-version sheet's problem with what is typed, beside the names taken; empty when
    // it can save.
    Q_INVOKABLE static QString sheetProblem(const QString& name, const QString& description,
                                            const QStringList& taken);
    QStringList taken() const;

    // ---- the versions list ----
    // Puts the version's code entry on the clipboard; a failure says so in the pane's error.
    Q_INVOKABLE bool copyAsCode(const QString& name);
    // Deletes a version of the user's own, asking first when it owns separate data.
    Q_INVOKABLE void deleteVersion(const QString& name);
    // Asks, then deletes the saved snapshot.
    Q_INVOKABLE void deleteSnapshot(const QString& name);
    // The clipboard the copy writes to; the application's by default.
    void setClipboardWriter(std::function<bool(const QString&)> writer) {
        clipboard_ = std::move(writer);
    }

signals:
    void servicesChanged();
    void contentChanged();
    void statusChanged();
    void tabChanged();
    void errorChanged();
    void workingChanged();
    void restartingChanged();
    void busyChanged();
    void restartLineChanged();
    void showsHintChanged();
    void editedChanged();
    void draftChanged();
    void refusedChanged();
    void focusedChanged();
    void namingChanged();
    void savingStateChanged();
    void showingPartsChanged();
    void stateNameChanged();
    void confirmingChanged();
    void selectionChanged();
    void sheetChanged();

private:
    bool ready() const;
    void setContinuousTimers(std::shared_ptr<runtime::TimerSource> timers);
    // Runs `perform` as the user action "VersionsView." + control.
    void act(const std::string& control, const std::function<void()>& perform);
    // Starts `request(body)` as a task counted on the current interaction.
    void requestTask(Body body);
    identity::AppTask<void> switchTo(std::optional<std::string> version);
    identity::AppTask<void> saveAndRun(QString name, QString description, Draft draft);
    void setSheet(QString name, QString description, QString error);
    identity::AppTask<void> check(Editing draft, std::uint64_t generation);
    void finish();
    identity::AppTask<void> saveOver(std::string name, Draft draft);
    // Brings the card's lines, the popover's rows and the list up to date.
    void updateCard();
    void setSelected(std::optional<Row> row);
    void tick();

    void setStatus(std::optional<VersionsStatus> status);
    void setError(std::optional<std::string> error);
    void setWorking(bool working);
    void setRestarting(bool restarting);
    void setRefused(std::vector<std::string> refused);
    void setConfirming(std::optional<Confirm> confirm);
    void setRestartLine(QString line);
    // Emits what a change of the status, the draft, the flags or the tab may have moved.
    void derivedChanged();

    Dependencies deps_;
    QPointer<SettingsContext> context_;
    bool completed_ = false;
    bool loaded_ = false;

    std::optional<VersionsStatus> status_;
    Tab tab_ = Tab::Active;
    std::optional<Editing> draft_;
    std::vector<std::string> refused_;
    bool focused_ = false;
    bool naming_ = false;
    bool savingState_ = false;
    bool showingParts_ = false;
    QString stateName_;
    bool restarting_ = false;
    identity::TimePoint restartStartedAt_;
    std::optional<Confirm> confirming_;
    bool working_ = false;
    std::optional<std::string> error_;

    QString restartLine_;
    std::optional<runtime::TimerSource::TimerId> tickTimer_;
    // The restart poll's waits on the continuous timers, ended with the model (or when its
    // timers change): a poll still waiting then unwinds with the cancellation instead of staying
    // suspended on a timer that may never fire.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    // Raised by every new draft and every restart wait: an older check's answer or an older
    // poll is dropped.
    std::uint64_t checkGeneration_ = 0;
    std::uint64_t pollGeneration_ = 0;
    // The last values the derived properties were announced with.
    Content shownContent_ = Content::Loading;
    bool shownBusy_ = false;
    bool shownHint_ = true;
    bool shownEdited_ = false;
    kit::KeyedRowsModel* problems_;
    kit::KeyedRowsModel* lines_;
    kit::KeyedRowsModel* stored_;
    kit::KeyedRowsModel* listed_;
    kit::KeyedRowsModel* snapshots_;
    std::optional<Row> selected_;
    int selectedIndex_ = -1;
    std::function<bool(const QString&)> clipboard_;
    QString sheetName_;
    QString sheetDescription_;
    QString sheetError_;
};

} // namespace torvane::settings::versions
