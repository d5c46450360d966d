#pragma once
// The folder first run: the card the Home lays over its content while the folder model has a
// folder modal to show. Its stage follows the model's `modal` alone: the choice between sorting
// automatically and making one's own folders, the confirmation of a sort, or the progress and
// outcome of a sort run with undo, retry and leave. The close button (and Escape) puts the offer
// off while choosing and otherwise only hides the card; Return is the stage's default button.
//
// The decisions are tables here; the state below is what the views read. While the progress
// stage shows, the folders a run has proposed come in one by one (one every 0.22 s) and, while
// the run proposes, the bar creeps toward 55 % (a 0.25 s tick), both on the given timers and
// only while the stage is on screen.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/runtime/TimerSource.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace HomeFolderFirstRunRules {

enum class Stage { choice, confirm, progress };
// The stage by `modal`; with none, the choice (the Home shows no card then).
Stage stageOf(const std::optional<organization::FolderModal>& modal);
// The card shows while folders are on and a modal is set.
bool shows(bool enabled, const std::optional<organization::FolderModal>& modal);

// What the close button (and Escape) does: put the offer off while choosing (or with no modal),
// else only hide the card (a confirmation starts nothing, a run goes on).
enum class Close { putOff, hide };
Close closeAction(const std::optional<organization::FolderModal>& modal);

// What a stage's button does.
enum class Press { none, closeCard, startSort, undoSort, abandonSort, retrySort };

// The confirmation of a sort: with a blocker (only a sort of Other has one) its reason and OK;
// else the question, Cancel and the start button, which needs the model connected and loaded.
struct Confirmation {
    std::string title;
    std::string body;
    bool blocked = false;
    std::string startText;
    bool startEnabled = false;
    friend bool operator==(const Confirmation&, const Confirmation&) = default;
};
Confirmation confirmation(organization::SortKind kind,
                          const std::optional<std::string>& unfiledBlocker,
                          std::int64_t unfiledCount, bool canEdit);
// Return in the confirmation: OK when blocked, the start while it is enabled, else nothing.
Press confirmDefault(const Confirmation& confirmation);

// The progress stage's two buttons by the run's phase, secondary (left) and primary (right,
// Return); no buttons without a run.
struct ProgressButtons {
    std::string secondary;
    Press secondaryPress = Press::none;
    std::string primary;
    Press primaryPress = Press::none;
    friend bool operator==(const ProgressButtons&, const ProgressButtons&) = default;
};
std::optional<ProgressButtons> progressButtons(const std::optional<organization::SortRun>& run);

// What the progress stage shows of a run besides its buttons.
struct ProgressShows {
    // "running", "done" or "failed"; with no run nothing shows but the demo.
    std::string phase;
    std::string title;
    // The summary of a finished run, the failure text of a failed one.
    std::string detail;
    bool showsChips = false;
    friend bool operator==(const ProgressShows&, const ProgressShows&) = default;
};
std::optional<ProgressShows> progressShows(const std::optional<organization::SortRun>& run);

// The proposing band and the creep of the bar inside it.
inline constexpr double bandStart = 0.12;
inline constexpr double bandEnd = 0.6;
inline constexpr double creepTarget = 0.55;
inline constexpr double creepSeconds = 25;
// Reported progress for the bar and the row: within 0 to 1 (not a number counts as 0).
double clamped(double progress);
// The band's start as the watcher keeps it: kept (or `now`) while a run that is not a sort of
// Other reports progress inside the band, else none.
std::optional<double> proposingSince(std::optional<double> since, bool unfiled, double progress,
                                     double now);
// shown(at:): the reported progress, or inside the band the creep toward 55 %.
double shown(double progress, std::optional<double> since, double at);
// The percentage as the row reads it: rounded, halves away from zero, and "%".
std::string percent(double shown);

// The card's measures.
inline constexpr double cardRadius = 18;
inline constexpr double closeSide = 26;
inline constexpr double closeInset = 12;
inline constexpr double stageTop = 26;
inline constexpr double choiceWidth = 640;
inline constexpr double confirmWidth = 560;
inline constexpr double progressWidth = 560;
inline constexpr double choiceCardRadius = 14;
inline constexpr double buttonHeight = 34;
inline constexpr double buttonPadding = 18;
inline constexpr double revealSeconds = 0.22;
inline constexpr double tickSeconds = 0.25;

} // namespace HomeFolderFirstRunRules

// The folders a run proposed, as many as have come in: one chip each.
class FirstRunChips : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the first run's state")

public:
    enum Role { FolderIdRole = Qt::UserRole + 1, NameRole, ColorRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows these folders, inserting and removing at the end where the rest stays.
    void show(std::vector<organization::Folder> folders);
    const std::vector<organization::Folder>& folders() const { return folders_; }

private:
    std::vector<organization::Folder> folders_;
};

// How many proposed folders show: the first at once, one more every 0.22 s; a list that grows
// carries on from there (the next at once), an emptied list starts over.
class FirstRunReveal {
public:
    FirstRunReveal(std::shared_ptr<runtime::TimerSource> timers, std::function<void()> changed);
    ~FirstRunReveal();
    FirstRunReveal(const FirstRunReveal&) = delete;
    FirstRunReveal& operator=(const FirstRunReveal&) = delete;

    int revealed() const { return revealed_; }
    // The number of proposed folders now; a change starts the reveal anew.
    void setCount(int count);
    // Off screen: no wait runs, and the next showing starts from none.
    void stop();
    bool waiting() const { return timer_.has_value(); }

private:
    void restart();
    void stepOn();

    std::shared_ptr<runtime::TimerSource> timers_;
    std::function<void()> changed_;
    std::optional<runtime::TimerSource::TimerId> timer_;
    int count_ = 0;
    int revealed_ = 0;
};

class HomeFolderFirstRunState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(
        torvane::messages::OverlayTimers* timers READ timers WRITE setTimers NOTIFY timersChanged)
    // The card shows: folders on and a modal set.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "choice", "confirm" or "progress".
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    // The model is connected and loaded: the choice cards and the confirmation take clicks.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(QString confirmBody READ confirmBody NOTIFY changed)
    Q_PROPERTY(bool confirmBlocked READ confirmBlocked NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(bool startEnabled READ startEnabled NOTIFY changed)
    // "", "running", "done" or "failed".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY changed)
    Q_PROPERTY(QString progressDetail READ progressDetail NOTIFY changed)
    Q_PROPERTY(bool showsChips READ showsChips NOTIFY changed)
    Q_PROPERTY(QString secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    // The bar's fraction and the row's percentage, of the same value.
    Q_PROPERTY(double bar READ bar NOTIFY barChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY barChanged)
    Q_PROPERTY(torvane::home::FirstRunChips* chips READ chips CONSTANT)
    // The fixed texts of the stages.
    Q_PROPERTY(QString choiceTitle READ choiceTitle CONSTANT)
    Q_PROPERTY(QString choiceSubtitle READ choiceSubtitle CONSTANT)
    Q_PROPERTY(QString autoTitle READ autoTitle CONSTANT)
    Q_PROPERTY(QString autoNote READ autoNote CONSTANT)
    Q_PROPERTY(QString autoButton READ autoButton CONSTANT)
    Q_PROPERTY(QString manualTitle READ manualTitle CONSTANT)
    Q_PROPERTY(QString manualNote READ manualNote CONSTANT)
    Q_PROPERTY(QString manualButton READ manualButton CONSTANT)
    Q_PROPERTY(QString closeText READ closeText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString okText READ okText CONSTANT)
    Q_PROPERTY(QString undoLaterText READ undoLaterText CONSTANT)

public:
    explicit HomeFolderFirstRunState(QObject* parent = nullptr);
    ~HomeFolderFirstRunState() override;

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    messages::OverlayTimers* timers() const { return timers_; }
    void setTimers(messages::OverlayTimers* timers);

    bool shown() const { return shown_; }
    QString stage() const;
    HomeFolderFirstRunRules::Stage stageValue() const { return stage_; }
    bool ready() const { return ready_; }
    QString confirmTitle() const;
    QString confirmBody() const;
    bool confirmBlocked() const { return confirmation_.blocked; }
    QString startText() const;
    bool startEnabled() const { return confirmation_.startEnabled; }
    QString phase() const;
    QString progressTitle() const;
    QString progressDetail() const;
    bool showsChips() const { return progress_ && progress_->showsChips; }
    QString secondaryText() const;
    QString primaryText() const;
    QString stepText() const;
    double bar() const { return bar_; }
    QString percentText() const;
    FirstRunChips* chips() const { return chips_; }
    static QString choiceTitle();
    static QString choiceSubtitle();
    static QString autoTitle();
    static QString autoNote();
    static QString autoButton();
    static QString manualTitle();
    static QString manualNote();
    static QString manualButton();
    static QString closeText();
    static QString cancelText();
    static QString okText();
    static QString undoLaterText();
    int revealed() const { return reveal_ ? reveal_->revealed() : 0; }
    std::optional<double> proposingSinceSeconds() const { return since_; }

    // The close button and Escape.
    Q_INVOKABLE void close();
    // Return: the stage's default button; false when it has none now.
    Q_INVOKABLE bool pressDefault();
    Q_INVOKABLE void chooseAutomatic();
    Q_INVOKABLE void chooseManual();
    // The confirmation's Cancel or OK, and its start button.
    Q_INVOKABLE void cancelConfirm();
    Q_INVOKABLE void startConfirmed();
    // The progress stage's buttons.
    Q_INVOKABLE void pressSecondary();
    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void refresh();

signals:
    void organizationChanged();
    void timersChanged();
    void changed();
    void barChanged();

private:
    void perform(HomeFolderFirstRunRules::Press press);
    void watchProgress();
    void updateBar();
    void tick();
    void stopTimers();
    double now() const;
    runtime::TimerSource& source() const;
    std::shared_ptr<runtime::TimerSource> sharedSource() const;

    QPointer<HomeOrganization> organization_;
    QPointer<messages::OverlayTimers> timers_;
    std::vector<QMetaObject::Connection> connections_;
    bool shown_ = false;
    bool ready_ = false;
    HomeFolderFirstRunRules::Stage stage_ = HomeFolderFirstRunRules::Stage::choice;
    std::optional<organization::SortKind> confirmKind_;
    HomeFolderFirstRunRules::Confirmation confirmation_;
    std::optional<HomeFolderFirstRunRules::ProgressShows> progress_;
    std::optional<HomeFolderFirstRunRules::ProgressButtons> buttons_;
    std::string step_;
    std::optional<double> since_;
    double bar_ = 0;
    FirstRunChips* chips_;
    std::unique_ptr<FirstRunReveal> reveal_;
    std::shared_ptr<runtime::TimerSource> revealTimers_;
    std::optional<runtime::TimerSource::TimerId> tick_;
};

} // namespace torvane::home
