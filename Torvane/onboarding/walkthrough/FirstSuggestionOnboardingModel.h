#pragma once
// The first-suggestion walkthrough's state machine: the tutorial that follows setup over the live
// interface, in four steps ("Hands off", "Select and send", "Ask anywhere", "Suggestions") of
// fifteen moments. It holds the current moment, moves on the user's Next and Previous and on what
// the user does in the live interface (the watchers: the hand-off, the dock beat, the ask timer,
// the thread watch, the pointer's card), and while it moves it drives the pointer overlay, the
// dock, the Home peek and the Home, and the show-me demo and the session through its hooks. It
// records each run in the funnel "first_suggestion" and keeps two flags in the user defaults,
// read afresh at every use (a flag of another kind reads as not set).
//
// Every assignment of the moment runs its effects (the pointer's shortcuts, the dock's placement
// lock, the peek's draft lock, the walkthrough suggestion of the feed), equal or not; the
// properties notify only on a real change, and `changed()` tells of every assignment of the
// moment or the suggestion and of a re-arm. Which targets and callouts each moment shows is in
// FirstSuggestionCallouts.cpp; the watchers are in FirstSuggestionWatchers.cpp.
//
// Waits run on the injected continuous timer source; every tick re-checks the moment, and the
// hooks it hands out hold it weakly. GUI thread only.

#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/onboarding/OnboardingAnalytics.h"
#include "Torvane/onboarding/anchors/FirstSuggestionPlacement.h"
#include "Torvane/onboarding/anchors/FirstSuggestionTarget.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionCallout.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionMoment.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/runtime/TimerSource.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::identity {
class Clock;
class NativeAnalytics;
class UserDefaults;
} // namespace torvane::identity
namespace torvane::overlays {
class AmbientDockModel;
class CursorInteractionModel;
} // namespace torvane::overlays
namespace torvane::platform::windows {
class DisplayScreens;
struct DisplayScreen;
} // namespace torvane::platform::windows

namespace torvane::onboarding::walkthrough {

class FirstSuggestionOnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session makes the one walkthrough.")
    // The moment's case name ("hoverRow"); empty while no walkthrough runs.
    Q_PROPERTY(QString moment READ momentName NOTIFY momentChanged)
    // The step's case name ("idle" while none runs), its number (0 to 4) and its title.
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(int stepNumber READ stepNumber NOTIFY phaseChanged)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY phaseChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY phaseChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY canGoForwardChanged)
    Q_PROPERTY(bool endsHere READ endsHere NOTIFY endsHereChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY nothingFoundChanged)
    Q_PROPERTY(QString suggestionID READ suggestionIDText NOTIFY suggestionChanged)
    Q_PROPERTY(QString handedChatID READ handedChatIDText NOTIFY handedChatIDChanged)

public:
    static constexpr const char* completionKey = "onboarding.firstSuggestionV2Completed";
    static constexpr const char* exitedKey = "onboarding.firstSuggestionExited";
    // A dock item id that names no row: the dock shows its labels for the walkthrough.
    static constexpr const char* openDock = "walkthrough-open-dock";
    static constexpr const char* flow = "first_suggestion";
    static constexpr int steps = 4;
    // The watchers' beats.
    static constexpr std::chrono::milliseconds dockBeatDelay{1600};
    static constexpr std::chrono::milliseconds dockBeatPoll{100};
    static constexpr std::chrono::milliseconds askInterval{200};

    struct Dependencies {
        // Where the funnel goes, and its clock; required.
        identity::NativeAnalytics* analytics = nullptr;
        const identity::Clock* clock = nullptr;
        // The continuous clock's waits (the dock beat, the ask timer); required.
        std::shared_ptr<runtime::TimerSource> timers;
        // The connected screens (the dock's screen, which half of a screen a target is in);
        // none counts as no screen.
        platform::windows::DisplayScreens* screens = nullptr;
    };

    // The show-me demo's hooks.
    using DocUp = std::function<void()>;
    using Done = std::function<void(bool finished)>;
    using Ready = std::function<void()>;

    FirstSuggestionOnboardingModel(overlays::CursorInteractionModel& cursor,
                                   overlays::AmbientDockModel& dock,
                                   identity::UserDefaults& defaults, Dependencies dependencies,
                                   QObject* parent = nullptr);
    ~FirstSuggestionOnboardingModel() override;

    // ---- set by the session right after construction; each is skipped while unset ----
    void setPeek(home::peek::HomePeek* peek) { peek_ = peek; }
    home::peek::HomePeek* peek() const { return peek_; }
    void setDockHop(overlays::DockHop* hop) { dockHop_ = hop; }
    overlays::DockHop* dockHop() const { return dockHop_; }
    // The walkthrough has ended for good (completed, or left the first time).
    std::function<void()> onEnded;
    // Starts the show-me demo: `docUp` once its document is up, `done` once at its end.
    std::function<void(DocUp docUp, Done done)> onShowMe;
    std::function<void()> onStopShowMe;
    // Makes the pretend document selectable (after its typing rests); `ready` once it is.
    std::function<void(bool typingRest, Ready ready)> onSelectStep;
    // Starts the session's search for the last step's suggestion.
    std::function<void()> onWantsSuggestion;

    // ---- state ----
    const std::optional<Moment>& moment() const { return moment_; }
    Phase phase() const { return moment_ ? phaseOf(*moment_) : Phase::idle; }
    bool isPresented() const { return moment_.has_value(); }
    int stepNumber() const { return rawValue(phase()); }
    bool canGoBack() const { return phase() >= Phase::selectSend; }
    bool canGoForward() const { return moment_.has_value() && !endsHere(); }
    bool endsHere() const { return moment_ == Moment::suggestionOpen || moment_ == Moment::allSet; }
    bool hasCompleted() const;
    // Neither flag is set: the suggestions still wait for the walkthrough.
    bool usesOnboardingSuggestions() const;
    const std::optional<contracts::Suggestion>& suggestion() const { return suggestion_; }
    bool suggestionAsked() const { return suggestionAsked_; }
    bool nothingFound() const { return nothingFound_; }
    const std::optional<std::string>& handedChatID() const { return handedChatID_; }
    // Set by the session once the hand-off's chat exists (it checks the step).
    void setHandedChatID(std::optional<std::string> chatID);
    // The handed chat's thread, through the chat model's joined ids; else the chat itself.
    std::optional<std::string> handedThreadID() const;
    // The screen the dock is on, by display number; none when no screen has it.
    std::optional<platform::windows::DisplayScreen> dockScreen() const;
    overlays::CursorInteractionModel& cursor() const { return cursor_; }
    overlays::AmbientDockModel& dock() const { return dock_; }
    home::HomeModel& home() const;
    OnboardingAnalytics& analytics() { return analytics_; }
    // A dock beat, the ask timer, a thread observation is under way.
    bool dockBeatRuns() const { return dockBeat_.has_value(); }
    bool askTimerRuns() const { return askTimer_.has_value(); }
    bool watchesThread() const { return !threadWatch_.empty(); }

    // ---- entry points of the session ----
    void startAfterSetup();
    void resumeAfterRelaunch();
    void rearm();
    void dismiss(const std::string& reason);
    void handedOff();
    void showFound(const contracts::Suggestion& suggestion);
    void noSuggestion();

    // ---- operations of the interface ----
    Q_INVOKABLE void goForward();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void replay();
    Q_INVOKABLE void start();
    Q_INVOKABLE void exit(const QString& reason) { exit(reason.toStdString()); }
    void exit(const std::string& reason);
    void exit(const char* reason) { exit(std::string(reason)); }
    // The peek is opening the Home.
    void openedHome();
    // The pointer's item went (its host tells on each turn of `isInvoked` to false).
    void suggestionResolved();

    // ---- what each moment shows (FirstSuggestionCallouts.cpp) ----
    std::vector<anchors::FirstSuggestionTarget> spotlightTargets() const;
    std::vector<anchors::FirstSuggestionTarget> highlightTargets() const;
    std::vector<anchors::FirstSuggestionTarget> clickTargets() const;
    std::vector<FirstSuggestionCallout> callouts() const;
    std::optional<anchors::FirstSuggestionTarget> liveTarget() const;
    anchors::FirstSuggestionPlacement::Side dockInward() const;
    anchors::FirstSuggestionPlacement::Side dockInwardVertically() const;
    FirstSuggestionCallout allSetCallout() const;
    anchors::FirstSuggestionPlacement::Side
    verticalSide(const anchors::FirstSuggestionTarget& t) const;

signals:
    void momentChanged();
    void phaseChanged();
    void isPresentedChanged();
    void canGoForwardChanged();
    void endsHereChanged();
    void nothingFoundChanged();
    void suggestionChanged();
    void handedChatIDChanged();
    // Every assignment of the moment or the suggestion, and a re-arm.
    void changed();

private:
    friend class FirstSuggestionOnboardingProbe; // tests set a moment directly

    // ---- the steps ----
    void show(Phase phase, const std::string& reason);
    void leave(Phase old, Phase next);
    void setMoment(std::optional<Moment> moment);
    void setSuggestion(std::optional<contracts::Suggestion> suggestion);
    void setNothingFound(bool found);
    void syncWalkthroughSuggestion();
    void playShowMe();
    void allowSelection(bool typingRest);
    void askForSuggestion();
    void wrapUp();
    void complete();
    void setDockItem(std::optional<std::string> id);

    // ---- the watchers (FirstSuggestionWatchers.cpp) ----
    void watchDock();
    void dockBeat();
    void stopDockBeat();
    void startAskTimer();
    void stopAskTimer();
    void askTick();
    void watchThread();
    void stopThreadWatch();
    void sawThread();
    void openedThread();
    void openHandedThread();
    void showAtPointer();
    void offerAtPointer(const contracts::Suggestion& suggestion);
    void detailChanged();

    QString momentName() const;
    QString phaseName() const;
    QString stepTitle() const;
    int stepCount() const { return steps; }
    QString suggestionIDText() const;
    QString handedChatIDText() const;

    overlays::CursorInteractionModel& cursor_;
    overlays::AmbientDockModel& dock_;
    identity::UserDefaults& defaults_;
    Dependencies deps_;
    OnboardingAnalytics analytics_;

    std::optional<Moment> moment_;
    std::optional<contracts::Suggestion> suggestion_;
    std::optional<std::string> handedChatID_;
    bool suggestionAsked_ = false;
    bool nothingFound_ = false;
    QPointer<home::peek::HomePeek> peek_;
    QPointer<overlays::DockHop> dockHop_;

    // Each showing of the demo; a hook of an older one does nothing.
    std::uint64_t showMeToken_ = 0;
    // The dock beat's pending wait, and the ask timer's.
    std::optional<runtime::TimerSource::TimerId> dockBeat_;
    std::optional<runtime::TimerSource::TimerId> askTimer_;
    // The one-shot observation of the Home during `clickThread`.
    std::vector<QMetaObject::Connection> threadWatch_;
    // The subscription to the pointer's card.
    QMetaObject::Connection detailWatch_;
    // Handed to the hooks and timers: they do nothing once the model is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::onboarding::walkthrough
