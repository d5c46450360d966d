#pragma once
// The app's one session object. It builds the services the app runs on once, takes the app
// through its phases (start-up, sign-in state, failure), routes the runtime host's events, reacts
// when the host dies and shuts everything down in order on quit. For the signed-in user it hands
// the session to the host (or withdraws it), makes backend requests through the host, unlocks
// the encrypted workspace on a new machine, keeps the recovery code, the contribution consent,
// the legal acceptance and the end of first-run setup, and opens shared chats the user confirms.
// Views read its state through the properties below; each notifies only when its value really
// changes, except `devicePairing`, `researchConsent` and `identity`, which announce every
// assignment. Awaited operations return an AppTask that runs at once; a view may drop it.
//
// GUI thread only.

#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/RuntimeSessionRecords.h"
#include "Torvane/contracts/SyncedFolderRecords.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/IdentityService.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/identity/ResearchConsent.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/onboarding/OnboardingAnalytics.h"
#include "Torvane/onboarding/OnboardingSession.h"
#include "Torvane/runtime/CallerRecords.h"
#include "Torvane/runtime/NetworkMonitor.h"
#include "Torvane/runtime/RuntimeHostLocator.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/session/AppLink.h"
#include "Torvane/session/AppPhase.h"
#include "Torvane/session/OwnedTask.h"
#include "Torvane/session/SessionRecords.h"
#include "Torvane/session/router/RouterServices.h"

#include <QDate>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

// The session's models and services are held by pointer; their views and tests include what
// they use. Moc sees the complete types of the properties through these.
Q_MOC_INCLUDE("Torvane/capture/RecordingModel.h")
Q_MOC_INCLUDE("Torvane/capture/RoruzModel.h")
Q_MOC_INCLUDE("Torvane/chat/ChatModel.h")
Q_MOC_INCLUDE("Torvane/home/data/HomeModel.h")
Q_MOC_INCLUDE("Torvane/home/folders/HomeOrganization.h")
Q_MOC_INCLUDE("Torvane/home/peek/HomePeek.h")
Q_MOC_INCLUDE("Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h")
Q_MOC_INCLUDE("Torvane/overlays/dock/AmbientDockModel.h")
Q_MOC_INCLUDE("Torvane/overlays/pointer/CursorInteractionModel.h")
Q_MOC_INCLUDE("Torvane/permissions/PermissionsModel.h")
Q_MOC_INCLUDE("Torvane/permissions/PrivacyModel.h")
Q_MOC_INCLUDE("Torvane/runs/BrowserModel.h")
Q_MOC_INCLUDE("Torvane/runs/ExecutionsModel.h")
Q_MOC_INCLUDE("Torvane/settings/PhoneSettingsModel.h")
Q_MOC_INCLUDE("Torvane/settings/SettingsContext.h")
Q_MOC_INCLUDE("Torvane/settings/sections/SyncedFoldersModel.h")
Q_MOC_INCLUDE("Torvane/settings/sections/WorkspaceSettingsModel.h")
Q_MOC_INCLUDE("Torvane/suggestions/JustInTimeModel.h")
Q_MOC_INCLUDE("Torvane/suggestions/SuggestionsModel.h")

namespace torvane::capture {
class RecordingModel;
class RoruzModel;
class ScreenPausedReminder;
} // namespace torvane::capture
namespace torvane::chat {
class ChatModel;
}
namespace torvane::contracts {
struct Execution;
struct Suggestion;
} // namespace torvane::contracts
namespace torvane::home {
class HomeLogDismissals;
class HomeModel;
class HomeOrganization;
} // namespace torvane::home
namespace torvane::home::peek {
class HomePeek;
}
namespace torvane::identity {
struct AppConfiguration;
class UserDefaults;
} // namespace torvane::identity
namespace torvane::insitu {
class AmbientMarks;
class InSituAmbient;
class InSituFollowedMarks;
class InSituFollower;
class InSituFrontRead;
struct InSituHandOffDependencies;
class InSituHandOffWatcher;
class InSituMarker;
class InSituMockMarks;
class InSituOverlay;
class InSituReveal;
struct InSituSelection;
} // namespace torvane::insitu
namespace torvane::meetings {
class ChunkFolder;
class MeetingRecorder;
class MeetingsModel;
} // namespace torvane::meetings
namespace torvane::onboarding::showme {
class ShowMeDemo;
}
namespace torvane::onboarding::walkthrough {
class FirstSuggestionOnboardingModel;
}
namespace torvane::overlays {
class AmbientDockModel;
class CursorInteractionModel;
class DockHop;
class DockRecorder;
} // namespace torvane::overlays
namespace torvane::permissions {
class PermissionsModel;
class PrivacyModel;
} // namespace torvane::permissions
namespace torvane::platform {
class LoginItem;
}
namespace torvane::platform::audio {
class SoundServer;
}
namespace torvane::platform::cursor {
class CursorDesktop;
}
namespace torvane::platform::input {
class InputEventSource;
}
namespace torvane::platform::permissions {
class PermissionChecks;
}
namespace torvane::platform::windows {
class DisplayScreens;
class GlowWindow;
} // namespace torvane::platform::windows
namespace torvane::runs {
class BrowserModel;
class ExecutionsModel;
} // namespace torvane::runs
namespace torvane::runtime {
class Latch;
class NativePlatformRouter;
class NetworkMonitor;
class RuntimeClient;
class RuntimeEvent;
class RuntimeEventStream;
} // namespace torvane::runtime
namespace torvane::settings {
class PhoneSettingsModel;
class SettingsContext;
class SyncedFoldersModel;
class WorkspaceSettingsModel;
} // namespace torvane::settings
namespace torvane::suggestions {
class JustInTimeModel;
class SuggestionsModel;
} // namespace torvane::suggestions
namespace torvane::session {
class WindowCoordinator;
}

namespace torvane::session {

class AppSession : public onboarding::OnboardingSession {
    Q_OBJECT
    Q_PROPERTY(torvane::session::AppPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString startupError READ startupErrorText NOTIFY startupErrorChanged)
    Q_PROPERTY(
        torvane::identity::IdentityService* identity READ identityObject NOTIFY identityChanged)
    Q_PROPERTY(QString updateRequired READ updateRequiredText NOTIFY updateRequiredChanged)
    Q_PROPERTY(bool runtimeConnected READ runtimeConnected NOTIFY runtimeConnectedChanged)
    Q_PROPERTY(QString runtimeConnectionError READ runtimeConnectionErrorText NOTIFY
                   runtimeConnectionErrorChanged)
    Q_PROPERTY(QString runtimeConnectionStatus READ runtimeConnectionStatusText NOTIFY
                   runtimeConnectionStatusChanged)
    Q_PROPERTY(QString runtimeConnectionLabel READ runtimeConnectionLabelText NOTIFY
                   runtimeConnectionLabelChanged)
    Q_PROPERTY(qint64 firstSuggestionCheckpoint READ firstSuggestionCheckpoint NOTIFY
                   firstSuggestionCheckpointChanged)
    // Counts the session's requests to bring the Home forward.
    Q_PROPERTY(qint64 homeRequests READ homeRequests NOTIFY homeRequestsChanged)
    Q_PROPERTY(
        QString inviteCode READ inviteCodeText WRITE setInviteCodeText NOTIFY inviteCodeChanged)
    Q_PROPERTY(
        QString pairingCode READ pairingCodeText WRITE setPairingCodeText NOTIFY pairingCodeChanged)
    Q_PROPERTY(bool pairingBusy READ pairingBusy NOTIFY pairingBusyChanged)
    Q_PROPERTY(QString pairingError READ pairingErrorText NOTIFY pairingErrorChanged)
    Q_PROPERTY(QString recoveryEntry READ recoveryEntryText WRITE setRecoveryEntryText NOTIFY
                   recoveryEntryChanged)
    Q_PROPERTY(QString recoveryCode READ recoveryCodeText NOTIFY recoveryCodeChanged)
    // null until the workspace has answered, then true or false.
    Q_PROPERTY(QVariant recoveryCodeSet READ recoveryCodeSetValue NOTIFY recoveryCodeSetChanged)
    Q_PROPERTY(bool recoveryBusy READ recoveryBusy NOTIFY recoveryBusyChanged)
    Q_PROPERTY(QString recoveryError READ recoveryErrorText NOTIFY recoveryErrorChanged)
    Q_PROPERTY(bool researchBusy READ researchBusy NOTIFY researchBusyChanged)
    Q_PROPERTY(QString researchError READ researchErrorText NOTIFY researchErrorChanged)
    Q_PROPERTY(bool rotatingWorkspace READ rotatingWorkspace NOTIFY rotatingWorkspaceChanged)
    Q_PROPERTY(bool researchEnabled READ researchEnabled NOTIFY researchEnabledChanged)
    Q_PROPERTY(bool signInPending READ signInPending NOTIFY signInPendingChanged)
    Q_PROPERTY(
        bool authenticationIsBusy READ authenticationIsBusy NOTIFY authenticationIsBusyChanged)
    Q_PROPERTY(
        QString authenticationError READ authenticationErrorText NOTIFY authenticationErrorChanged)
    // {"id", "email", "name", "picture"} of the signed-in account; empty when nobody is.
    Q_PROPERTY(QVariantMap account READ accountValue NOTIFY accountChanged)
    // {"code", "expiresAt", "done", "expired", "error"} of the code offered to another machine;
    // empty when none is.
    Q_PROPERTY(QVariantMap devicePairing READ devicePairingValue NOTIFY devicePairingChanged)
    // {"rotating" (only when known), "enabled", "revision", "cloud"}.
    Q_PROPERTY(QVariantMap researchConsent READ researchConsentValue NOTIFY researchConsentChanged)
    // [{"detail", "symbol", "title"}].
    Q_PROPERTY(QVariantList timeBackIdeas READ timeBackIdeasValue NOTIFY timeBackIdeasChanged)
    Q_PROPERTY(bool hasAcceptedLegal READ hasAcceptedLegal NOTIFY legalAcceptanceChanged)
    Q_PROPERTY(bool anyoneAcceptedLegal READ anyoneAcceptedLegal NOTIFY legalAcceptanceChanged)
    // The share id of a shared-chat link waiting for the user to confirm its import; empty when
    // none waits.
    Q_PROPERTY(QString sharedChatOffer READ sharedChatOfferText NOTIFY sharedChatOfferChanged)
    // Why the last confirmed shared chat could not be opened (the alert's informative text, under
    // sharedChatFailureTitle); empty when there is nothing to tell.
    Q_PROPERTY(QString sharedChatFailure READ sharedChatFailureText NOTIFY sharedChatFailureChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY
                   hasCompletedOnboardingChanged)
    Q_PROPERTY(bool isReplayingSetup READ isReplayingSetup NOTIFY isReplayingSetupChanged)
    // Why the last replay's fresh first run could not start; empty when it started.
    Q_PROPERTY(QString replaySetupError READ replaySetupErrorText NOTIFY replaySetupErrorChanged)
    // The feature models, one each for the life of the session.
    Q_PROPERTY(torvane::capture::RecordingModel* recording READ recording CONSTANT)
    Q_PROPERTY(torvane::capture::RoruzModel* roruz READ roruz CONSTANT)
    Q_PROPERTY(torvane::runs::BrowserModel* browser READ browser CONSTANT)
    Q_PROPERTY(torvane::suggestions::SuggestionsModel* suggestions READ suggestions CONSTANT)
    Q_PROPERTY(torvane::suggestions::JustInTimeModel* justInTime READ justInTime CONSTANT)
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions CONSTANT)
    Q_PROPERTY(torvane::permissions::PermissionsModel* permissions READ permissions CONSTANT)
    Q_PROPERTY(torvane::permissions::PrivacyModel* privacy READ privacy CONSTANT)
    Q_PROPERTY(torvane::settings::WorkspaceSettingsModel* workspace READ workspace CONSTANT)
    Q_PROPERTY(torvane::settings::SyncedFoldersModel* syncedFolders READ syncedFolders CONSTANT)
    Q_PROPERTY(torvane::settings::PhoneSettingsModel* phone READ phone CONSTANT)
    Q_PROPERTY(torvane::settings::SettingsContext* settings READ settings CONSTANT)
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats CONSTANT)
    Q_PROPERTY(torvane::home::HomeOrganization* folders READ folders CONSTANT)
    Q_PROPERTY(torvane::home::HomeModel* home READ home CONSTANT)
    Q_PROPERTY(torvane::home::peek::HomePeek* peek READ peek CONSTANT)
    Q_PROPERTY(torvane::overlays::CursorInteractionModel* cursor READ cursor CONSTANT)
    Q_PROPERTY(torvane::overlays::AmbientDockModel* dock READ dock CONSTANT)
    Q_PROPERTY(torvane::onboarding::walkthrough::FirstSuggestionOnboardingModel*
                   firstSuggestionOnboarding READ firstSuggestionOnboarding CONSTANT)

public:
    // What the session is built on. `current()` is the running app's; tests hand in their own
    // analytics, preferences, configuration, keychain, identity service, time and network.
    struct Dependencies {
        identity::NativeAnalytics* analytics = nullptr;
        identity::UserDefaults* defaults = nullptr;
        // The process environment ("TORVANE_FORCE_ONBOARDING", "TORVANE_MEETING_CHUNK_SECONDS",
        // "TORVANE_MEETING_MUTE_GRACE_SECONDS", "TORVANE_TOUR_SPEED").
        std::map<std::string, std::string> environment;
        // Reads the configuration afresh on every start; throws its own errors.
        std::function<identity::AppConfiguration()> loadConfiguration;
        // This machine's id and name, created on first use; fails when the keychain refuses.
        std::function<identity::AppTask<contracts::DeviceIdentity>()> loadDevice;
        // Where the runtime host is looked for.
        runtime::RuntimeHostLocator::Locations hostLocations;
        // A new, signed-out identity service.
        std::function<std::unique_ptr<identity::IdentityService>()> makeIdentity;
        // The runtime link's waits and time-outs.
        std::shared_ptr<runtime::TimerSource> timers;
        // The paused reminder's beat; real time when none is given.
        std::shared_ptr<runtime::TimerSource> reminderTimers;
        // Waits on the continuous clock (the chat model's); the boot-time clock when none is
        // given.
        std::shared_ptr<runtime::TimerSource> continuousTimers;
        // Planting's waits, on the continuous clock; the continuous timers when none is given.
        std::shared_ptr<runtime::TimerSource> plantingTimers;
        // Waits that stop while the machine sleeps (a meeting chunk's delivery window); real
        // time when none is given.
        std::shared_ptr<runtime::TimerSource> suspendingTimers;
        // The sound server the meetings follow and record from, and where their audio chunks
        // are written; without them no call is seen and nothing is recorded.
        platform::audio::SoundServer* sound = nullptr;
        // The connected screens the dock is placed on; none places it on no screen.
        platform::windows::DisplayScreens* screens = nullptr;
        // The screens and the window of the dock hop's dot; none draws no dot (hops still run).
        platform::cursor::CursorDesktop* hopDesktop = nullptr;
        // The settings of in-situ marks; the session keeps its own over `defaults` when none is
        // given.
        insitu::AmbientMarks* ambientMarks = nullptr;
        meetings::ChunkFolder* meetingChunks = nullptr;
        // Opens the desktop's sound input settings (the meetings' access request).
        std::function<bool()> openSoundSettings;
        // The system's view of the network.
        std::unique_ptr<runtime::NetworkPathMonitor> networkPath;
        // What the platform router answers the host's platform requests with.
        std::function<runtime::RouterServices()> platformServices;
        // What the readers of other apps' windows read with; none: the process's desktop.
        std::function<insitu::InSituDesktop()> inSituDesktop;
        // The glow layer around a window the user asks about; none: X11's on an X11 display,
        // else no glow.
        platform::windows::GlowWindow* glowWindow = nullptr;
        // What the hand-off of a selection hears and copies with (the raw input, the pointer's
        // shape, the PRIMARY selection); none: the desktop's own, unless `inSituDesktop` is
        // given, and then nothing is heard.
        std::function<void(insitu::InSituHandOffDependencies&)> handOffDesktop;
        // Where just-in-time suggestions show (the app's flags); none: in the list.
        std::function<contracts::JustInTimeShows()> justInTimeShows;
        // Dates (legal acceptance, a replayed setup) and durations (analytics).
        const identity::Clock* clock = &identity::Clock::system();
        // Opening the app at login, which completing onboarding asks for.
        platform::LoginItem* loginItem = nullptr;
        // The app runs from its installed package (not from a checkout's build).
        bool packaged = false;

        static Dependencies current();
    };

    AppSession();
    explicit AppSession(Dependencies dependencies, QObject* parent = nullptr);
    ~AppSession() override;

    // Runs the start-up sequence unless a run is under way or has succeeded; never fails to
    // its caller: a failure ends in the phase failed with its text in startupError.
    QCoro::Task<void> start();
    // Withdraws the session from the host, stops the host and clears the user's state. A second
    // call returns at once.
    QCoro::Task<void> shutdown();

    // The analytics properties that describe a failure: "errorType" always; "httpStatus" for a
    // backend reply; else "errorDomain" and "errorCode", and the underlying error's
    // "underlyingErrorDomain" and "underlyingErrorCode" when it wraps a system error.
    static identity::Properties classification(const std::exception_ptr& error);

    // The router of the host's platform requests, made once and kept for the process.
    runtime::NativePlatformRouter& platform() const { return *platform_; }
    platform::workspace::Workspace* systemWorkspace() const override;
    // ---- sign-in and sign-out ----
    // Runs the browser sign-in unless authentication is busy; never fails to its caller: a
    // failure shows through authenticationError, or startupError when the identity service keeps
    // no text of its own.
    Q_INVOKABLE identity::AppTask<void> signIn() override;
    // Signs out here and on the server; a second call joins the sign-out under way.
    Q_INVOKABLE identity::AppTask<void> signOut() override;
    // Start-up runs, a sign-in runs, or a stored sign-in is being restored.
    bool authenticationIsBusy() const override;
    std::optional<std::string> authenticationError() const;
    std::optional<identity::AccountProfile> account() const;

    // ---- invites, waitlist and access ----
    // Redeems inviteCode, trimmed at both ends (emptied once the backend took it), then
    // refreshes the access state; raises the backend call's or the refresh's error.
    identity::AppTask<void> redeemInvite() override;
    // Tells the backend how the user heard of the product; a failure is only reported.
    identity::AppTask<void> bumpWaitlist(std::string answer) override;
    Q_INVOKABLE void answerWaitlist(const QString& answer) { bumpWaitlist(answer.toStdString()); }
    // The user's invite link; raises the backend call's or the reply's decoding error.
    identity::AppTask<InviteLink> loadInviteLink() override;
    // Asks the identity service for a fresh token, whose access claim may admit the account.
    Q_INVOKABLE identity::AppTask<void> refreshAccess() override;

    // ---- unlocking this machine, pairing, recovery codes ----
    // Unlocks this machine with pairingCode, the code another machine of the account shows.
    Q_INVOKABLE identity::AppTask<void> pairDevice();
    // Asks for a code with which another machine joins this account's workspace.
    Q_INVOKABLE identity::AppTask<void> startDevicePairing();
    // Polled by the devices settings while they show a code.
    Q_INVOKABLE identity::AppTask<void> refreshDevicePairing();
    Q_INVOKABLE identity::AppTask<void> cancelDevicePairing();
    Q_INVOKABLE identity::AppTask<void> refreshRecoveryStatus() override;
    // Creates a recovery code, which replaces any earlier one and shows in recoveryCode.
    Q_INVOKABLE identity::AppTask<void> createRecoveryCode() override;
    // Unlocks this machine with recoveryEntry.
    Q_INVOKABLE identity::AppTask<void> useRecoveryCode();
    // Asks the workspace to re-encrypt its keys again.
    Q_INVOKABLE identity::AppTask<void> retryKeyRotation();
    // The text of the recovery-code file: fifteen lines, the code on the third, the day it was
    // made (in the user's locale's long date form) on the fifth.
    static std::string recoveryFile(const std::string& code, const QDate& today);
    // Writes the file of the code just created into `file`, readable by the user alone (0600),
    // which replaces what was at its path in one step, and then forgets the code. Returns why it
    // failed (naming the file), empty on success; a failure keeps the code.
    QString saveRecoveryCode(identity::PrivateFile& file) override;
    // The code has been shown: it is not kept any longer.
    Q_INVOKABLE void forgetRecoveryCode();

    // ---- data contribution ----
    // Reads (none) or sets the consent.
    identity::AppTask<void> updateResearch(std::optional<bool> enabled);
    Q_INVOKABLE void setContribution(bool enabled) { updateResearch(enabled); }
    Q_INVOKABLE void refreshContribution() { updateResearch(std::nullopt); }

    // ---- links, shared chats and time-back ideas ----
    // Handles a link of the app's own scheme: an invite code fills inviteCode, a shared chat is
    // queued for the user to confirm. False for a link that is not one of these or is malformed.
    Q_INVOKABLE bool openURL(const QUrl& url);
    // Opens a run's result through the window coordinator, as a task counted by the user's
    // current action; returns at once.
    void openExecutionResult(const contracts::Execution& run);
    // Queues a shared chat (ignored unless its id and key are well formed, and once the queue is
    // full) and offers the next one when the app is ready for it.
    void openSharedChat(const std::string& shareID, const std::string& key);
    // The user's answer to sharedChatOffer.
    Q_INVOKABLE void confirmSharedChat();
    Q_INVOKABLE void declineSharedChat();
    Q_INVOKABLE void dismissSharedChatFailure();
    static constexpr const char* sharedChatFailureTitle = "Torvane couldn't open the shared chat";
    // How many shared-chat links may wait at once; later ones are dropped.
    static constexpr std::size_t pendingSharedChatLimit = 10;
    Q_INVOKABLE identity::AppTask<void> loadTimeBackIdeas();

    // ---- legal acceptance ----
    // The current terms and privacy policy, by the date of their text.
    static constexpr const char* termsVersion = "2026-09-25";
    static constexpr const char* privacyVersion = "2026-09-25";
    // The signed-in user accepted the current versions on this machine.
    bool hasAcceptedLegal() const override;
    // Someone, whoever it was, accepted the current versions on this machine.
    bool anyoneAcceptedLegal() const;
    // Records the signed-in user's acceptance; false (and nothing stored) unless the phase is
    // ready and a user is signed in.
    Q_INVOKABLE bool acceptLegal() override;

    // ---- the end of first-run setup ----
    // Hands the session to the host with the proactive setting the walkthrough allows.
    Q_INVOKABLE identity::AppTask<void> finishSetup() override;
    // Completes onboarding once the setup has finished; `leaving` (the setup window's exit) runs
    // before onboarding is marked complete.
    identity::AppTask<void>
    completeOnboarding(std::function<identity::AppTask<void>()> leaving) override;
    // Starts the first run over, for this run of the app.
    Q_INVOKABLE identity::AppTask<void> replaySetup();
    // The process was started to show onboarding again ("TORVANE_FORCE_ONBOARDING" is "1").
    bool forcesOnboarding() const override;
    // The funnel of the first-run setup (9 steps), for the life of the session: the setup's
    // steps report into it, and so do sign-in, invite redemption, the start of recording and
    // the end of onboarding.
    onboarding::OnboardingAnalytics& onboardingAnalytics() const override {
        return *onboardingAnalytics_;
    }
    // The analytics every user action of the app's views reports through.
    identity::NativeAnalytics& analytics() const override { return analytics_; }
    // Waits on the continuous clock for the views' own timing (hand-driven in tests).
    const std::shared_ptr<runtime::TimerSource>& continuousTimers() const override {
        return continuousTimers_;
    }
    std::shared_ptr<runtime::TimerSource> continuousWaits() const override {
        return continuousWaits_;
    }
    // 1, or the whole number "TORVANE_TOUR_SPEED" gives, from 1 up to `fastestTour`.
    double tourSpeed() const override { return tourSpeed_; }
    // The sign-in tour loops for as long as it shows: at this speed its shortest wait is still
    // a few milliseconds, not a loop that takes the processor.
    static constexpr int fastestTour = 10;

    // ---- the first-suggestion walkthrough and the suggestions it drives ----
    // What the session asks of the first-suggestion walkthrough: the session fills it from its
    // walkthrough when it is built (tests may put their own in its place).
    struct Walkthrough {
        // The walkthrough may still run its first suggestion (its two keys decide whether it
        // has run).
        std::function<bool()> runs = [] { return false; };
        // One of its moments is on screen.
        std::function<bool()> hasMoment = [] { return false; };
        // The tour offer found a live suggestion to show.
        std::function<void(const contracts::Suggestion&)> showFound = [](const auto&) {};
        // The tour offer gave up: no suggestion came.
        std::function<void()> noSuggestion = [] {};
    };
    Walkthrough walkthrough;
    // Tells the Home whether to hold incoming suggestions back for the walkthrough.
    void holdSuggestions();
    // Once the walkthrough ends: proactive suggestions on, then, after the first slow pass (or
    // the walkthrough's last checkpoint, or about five minutes), the walkthrough's suggestion
    // state brought in line with the host.
    identity::AppTask<void> startProactive();
    // Asks the host for its version status (or a resync of its choice) and adopts the answer
    // for analytics and the feature flags; a failure changes nothing.
    identity::AppTask<void> syncVersion(bool askPostHog);
    // Plants the next built-in suggestion when it is due (one a day from 10:00, three in all,
    // only while the user is at the machine, observation runs and no walkthrough runs).
    identity::AppTask<void> plantDueSuggestion();
    // Starts a new search for a fresh offer to hand to the walkthrough, abandoning any earlier
    // one.
    void offerTourSuggestion();
    std::int64_t tourSearchGeneration() const { return tourSearch_; }
    // The walkthrough's part of a hand-off of selected text to the agent: right after the
    // message went, and once its chat exists (taken only during the step "Select and send").
    void handedToWalkthrough();
    void handedChatToWalkthrough(const std::string& chatID);
    // How often planting looks while it cannot know when the next entry is due (before the
    // session is ready, or once the entry is due and waits on the user), and how often a tour
    // search looks again.
    static constexpr std::chrono::seconds plantingInterval{30};
    // The longest planting waits for a due time it worked out: the due time is on the wall
    // clock, the wait on the continuous one, so a clock or time zone set meanwhile delays a
    // plant by this much at most.
    static constexpr std::chrono::minutes plantingLongestWait{5};
    // How long planting may wait before it looks again: until the next entry is due when it
    // knows that time, the usual interval while it does not; none once the schedule has ended.
    std::optional<std::chrono::milliseconds> plantingWait() const;
    static constexpr std::chrono::milliseconds tourInterval{500};
    static constexpr std::chrono::seconds proactiveCheck{1};
    static constexpr int proactiveChecks = 300;

    // ---- feature models ----
    // The user's result windows; they close when the host exits unexpectedly, when the user's
    // state is reset and at shutdown.
    WindowCoordinator& windows() const { return *windows_; }
    capture::RecordingModel* recording() const override { return recording_.get(); }
    capture::ScreenPausedReminder& pausedReminder() const { return *pausedReminder_; }
    capture::RoruzModel* roruz() const { return roruz_.get(); }
    runs::BrowserModel* browser() const override { return browser_.get(); }
    // The runtime's suggestion feed with the user's dismissals, runs and the access they need.
    suggestions::SuggestionsModel* suggestions() const { return suggestions_.get(); }
    // The just-in-time asks about the window in front, the marks drawn and their settings.
    suggestions::JustInTimeModel* justInTime() const { return justInTime_.get(); }
    runs::ExecutionsModel* executions() const { return executions_.get(); }
    chat::ChatModel* chats() const { return chats_.get(); }
    // The user's chat folders, in step with the host.
    home::HomeOrganization* folders() const { return folders_.get(); }
    // The meeting recorder and the meetings list.
    meetings::MeetingRecorder* meeting() const { return meeting_.get(); }
    meetings::MeetingsModel* meetings() const { return meetings_.get(); }
    // Every chat, run, suggestion and meeting as the Home shows them, built on the chat and
    // runs models.
    home::HomeModel* home() const { return home_.get(); }
    // What waits beside the pointer, built on the Home model.
    overlays::CursorInteractionModel* cursor() const { return cursor_.get(); }
    // The activity the user hid from the pointer card and the dock, by Home item.
    home::HomeLogDismissals* dismissals() const { return dismissals_.get(); }
    // The ambient dock's state, for the life of the session.
    overlays::AmbientDockModel* dock() const { return dock_.get(); }
    // The one hop that every sender hands a card into the dock with.
    overlays::DockHop* dockHop() const { return dockHop_.get(); }
    // The one Home peek, for the life of the session.
    home::peek::HomePeek* peek() const { return peek_.get(); }
    // The marks and notes over the one marked window of another app, for the life of the
    // session; they go on every way out of the session (sign-out, the host's exit, quit).
    insitu::InSituOverlay* inSitu() const { return inSitu_.get(); }
    // Keeps the overlay's marks on their words; the marker hands it each mark it places.
    insitu::InSituFollower* inSituFollower() const { return follower_.get(); }
    insitu::InSituMarker* inSituMarker() const { return marker_.get(); }
    insitu::InSituAmbient* inSituAmbient() const { return ambient_.get(); }
    insitu::InSituHandOffWatcher* handOff() const { return handOff_.get(); }
    // The user pressed the button beside a selection (with the question typed into its pill):
    // a new chat with that text and the current screen, the button's dot flying into its row.
    void handed(std::optional<insitu::InSituSelection> selection,
                std::optional<std::string> asking);
    // Ready and onboarded, no walkthrough on screen, and recording.
    bool handOffEnabled() const;
    // In-situ suggestions may show: ready and set up, and the recorder recording.
    bool inSituEnabled() const;
    insitu::AmbientMarks& ambientMarks() const { return *ambientMarks_; }
    // The first-suggestion walkthrough after setup, for the life of the session.
    onboarding::walkthrough::FirstSuggestionOnboardingModel* firstSuggestionOnboarding() const {
        return walkthrough_.get();
    }
    // The walkthrough's show-me step, for the life of the session.
    onboarding::showme::ShowMeDemo* showMe() const { return showMe_.get(); }
    // Opens the Home: an open peek grows into the Home window, else the Home window comes up.
    // Every path that opens the Home comes here.
    Q_INVOKABLE void openHome();
    // The on-demand ask (the dock's Ask, the modifier double tap): with `toggles`, an ask while
    // the peek is open here closes it.
    Q_INVOKABLE void ask(bool toggles);
    // Asks for marks over a window of another app (none: the front one) and opens the Ask.
    void askForMarks(std::optional<std::uint32_t> windowID);
    // What the desktop lets the app do, as the recording and settings views watch it.
    permissions::PermissionsModel* permissions() const override { return permissions_.get(); }
    // The apps and websites never captured, and today's privacy record.
    permissions::PrivacyModel* privacy() const { return privacy_.get(); }
    // The Google Workspace connection, for the settings, the Home window and the setup.
    settings::WorkspaceSettingsModel* workspace() const override { return workspace_.get(); }
    // The folders and files the runtime keeps a copy of, and the app folder.
    settings::SyncedFoldersModel* syncedFolders() const { return syncedFolders_.get(); }
    // Linking the user's phone.
    settings::PhoneSettingsModel* phone() const { return phone_.get(); }
    // What every Settings window is built on (preferences, analytics, the login item).
    settings::SettingsContext* settings() const override { return settings_.get(); }

    // ---- state ----
    AppPhase phase() const { return phase_; }
    bool isStarting() const override { return phase_ == AppPhase::starting; }
    bool isSignedOut() const override { return phase_ == AppPhase::signedOut; }
    bool isReady() const override { return phase_ == AppPhase::ready; }
    const std::optional<std::string>& startupError() const { return startupError_; }
    identity::IdentityService* identity() const { return identity_.get(); }
    const std::optional<std::string>& updateRequired() const { return updateRequired_; }
    bool runtimeConnected() const { return runtimeConnected_; }
    const std::optional<std::string>& runtimeConnectionError() const {
        return runtimeConnectionError_;
    }
    const std::optional<std::string>& runtimeConnectionStatus() const {
        return runtimeConnectionStatus_;
    }
    // None while connected; else the status, "Connecting…" or "Still connecting: " and the error.
    std::optional<std::string> runtimeConnectionLabel() const;
    std::int64_t firstSuggestionCheckpoint() const { return firstSuggestionCheckpoint_; }
    std::int64_t homeRequests() const { return homeRequests_; }
    // Asks the app to bring the Home forward (the Home window, where the app has no Home peek).
    void requestHome();
    const std::string& inviteCode() const { return inviteCode_; }
    void setInviteCode(std::string code);
    const std::string& pairingCode() const { return pairingCode_; }
    void setPairingCode(std::string code);
    bool pairingBusy() const { return pairingBusy_; }
    const std::optional<std::string>& pairingError() const { return pairingError_; }
    const std::optional<runtime::DevicePairing>& devicePairing() const { return devicePairing_; }
    const std::string& recoveryEntry() const { return recoveryEntry_; }
    void setRecoveryEntry(std::string entry);
    const std::optional<std::string>& recoveryCode() const override { return recoveryCode_; }
    std::optional<bool> recoveryCodeSet() const override { return recoveryCodeSet_; }
    bool recoveryBusy() const override { return recoveryBusy_; }
    const std::optional<std::string>& recoveryError() const override { return recoveryError_; }
    const std::vector<contracts::TimeBackIdea>& timeBackIdeas() const { return timeBackIdeas_; }
    const identity::ResearchConsent& researchConsent() const override { return researchConsent_; }
    bool researchBusy() const { return researchBusy_; }
    const std::optional<std::string>& researchError() const { return researchError_; }
    // A request to switch contribution off is in flight, or the workspace is re-encrypting.
    bool rotatingWorkspace() const;
    // The value a request in flight asks for, else the stored consent.
    bool researchEnabled() const;
    bool signInPending() const { return signInPending_; }
    const std::optional<SharedChatLink>& sharedChatOffer() const { return sharedChatOffer_; }
    const std::optional<std::string>& sharedChatFailure() const { return sharedChatFailure_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    bool isReplayingSetup() const override { return isReplayingSetup_; }
    const std::optional<std::string>& replaySetupError() const { return replaySetupError_; }
    QString replaySetupErrorText() const {
        return replaySetupError_ ? QString::fromStdString(*replaySetupError_) : QString();
    }

    // ---- the same for views ----
    QString startupErrorText() const override { return text(startupError_); }
    identity::IdentityService* identityObject() const { return identity_.get(); }
    QString updateRequiredText() const { return text(updateRequired_); }
    QString runtimeConnectionErrorText() const { return text(runtimeConnectionError_); }
    QString runtimeConnectionStatusText() const { return text(runtimeConnectionStatus_); }
    QString runtimeConnectionLabelText() const { return text(runtimeConnectionLabel()); }
    QString inviteCodeText() const override { return QString::fromStdString(inviteCode_); }
    void setInviteCodeText(const QString& code) override { setInviteCode(code.toStdString()); }
    QString pairingCodeText() const { return QString::fromStdString(pairingCode_); }
    void setPairingCodeText(const QString& code) { setPairingCode(code.toStdString()); }
    QString pairingErrorText() const { return text(pairingError_); }
    QString recoveryEntryText() const { return QString::fromStdString(recoveryEntry_); }
    void setRecoveryEntryText(const QString& entry) { setRecoveryEntry(entry.toStdString()); }
    QString recoveryCodeText() const { return text(recoveryCode_); }
    QVariant recoveryCodeSetValue() const {
        return recoveryCodeSet_ ? QVariant(*recoveryCodeSet_) : QVariant();
    }
    QString recoveryErrorText() const override { return text(recoveryError_); }
    QString researchErrorText() const { return text(researchError_); }
    QString authenticationErrorText() const override { return text(authenticationError()); }
    QVariantMap accountValue() const;
    QVariantMap devicePairingValue() const;
    QVariantMap researchConsentValue() const;
    QVariantList timeBackIdeasValue() const;
    QString sharedChatOfferText() const {
        return sharedChatOffer_ ? QString::fromStdString(sharedChatOffer_->shareID) : QString();
    }
    QString sharedChatFailureText() const { return text(sharedChatFailure_); }

signals:
    // The phase, sign-in, invite, consent and recovery notices are the onboarding interface's.
    void identityChanged();
    void updateRequiredChanged();
    void runtimeConnectedChanged();
    void runtimeConnectionErrorChanged();
    void runtimeConnectionStatusChanged();
    void runtimeConnectionLabelChanged();
    void firstSuggestionCheckpointChanged();
    void homeRequestsChanged();
    void pairingCodeChanged();
    void pairingBusyChanged();
    void pairingErrorChanged();
    void devicePairingChanged();
    void recoveryEntryChanged();
    void recoveryCodeChanged();
    void timeBackIdeasChanged();
    void researchBusyChanged();
    void researchErrorChanged();
    void rotatingWorkspaceChanged();
    void researchEnabledChanged();
    void signInPendingChanged();
    void hasCompletedOnboardingChanged();
    void isReplayingSetupChanged();
    void replaySetupErrorChanged();
    void accountChanged();
    void legalAcceptanceChanged();
    void sharedChatOfferChanged();
    void sharedChatFailureChanged();

private:
    friend class AppSessionProbe; // tests and benchmarks reach the link and the private state

    // The loop that reads the host's events, and what asks it to end.
    struct EventLoop {
        std::stop_source stop;
        OwnedTask task;
    };

    // How long quitting waits for a recording's last audio to reach the host.
    static constexpr std::chrono::seconds meetingShutdownLimit{10};
    // The user defaults key of every user's legal acceptance (JSON: user id to its entry).
    static constexpr const char* legalAcceptancesKey = "legalAcceptancesByUser";

    static QString text(const std::optional<std::string>& value) {
        return value ? QString::fromStdString(*value) : QString();
    }

    // Makes the unlock request of one kind of code.
    using UnlockRequest = std::function<QCoro::Task<std::optional<runtime::JSONValue>>(
        runtime::RuntimeClient&, const std::string& code)>;
    using UnlockSucceeded = std::function<void(AppSession&, std::optional<runtime::JSONValue>)>;

    // ---- operations ----
    // Fills the callbacks through which the feature models reach one another.
    void wireModels();
    // Makes the dock's model and its hooks.
    void makeDock();
    void makeDockHop(std::shared_ptr<runtime::TimerSource> timers);
    // Makes the hand-off watcher with the session's hop and its four hooks.
    void makeHandOff(std::shared_ptr<runtime::TimerSource> timers);
    void makePeek();
    void makeWalkthrough();
    // After a relaunch: the suggestions' first-run state, the feed, then the walkthrough resumes.
    identity::AppTask<void> resumeWalkthrough();
    void observeEvents();
    static OwnedTask readEvents(AppSession* session, runtime::RuntimeEventStream& stream,
                                std::stop_token stop);
    void apply(const runtime::RuntimeEvent& event);
    void runtimeDidExit(std::int32_t status);
    void reportNetwork();
    void resetUserState();
    // Ends every capture session and refuses new ones, so nothing is recorded while the user
    // or the app goes (the server's round trip and the host's stop take their time);
    // resetUserState allows them again.
    void endCaptureSessions();
    void openableFolders(const identity::AppConfiguration& configuration);
    void applicationDidBecomeActive();
    // Ends a running setup funnel and walkthrough with `reason`.
    void endOnboarding(const std::string& reason);
    // Launches a host for `configuration` and checks the protocol version it speaks.
    QCoro::Task<void> launchHost(const identity::AppConfiguration& configuration);
    // Installs the callbacks through which `service` reaches back into this session.
    void connectIdentity(identity::IdentityService& service);
    // Re-evaluates the properties computed from the identity service and announces changes.
    void identityStateChanged();

    // The signed-in user's session changed (none: signed out): decides the phase, withdraws the
    // session from the host or prepares the workspace and hands the session over.
    identity::AppTask<void>
    applyIdentitySession(std::optional<identity::AuthenticatedSession> session);
    identity::AppTask<void> withdrawSession(AppPhase target);
    identity::AppTask<void> activateSession(identity::AuthenticatedSession session);
    // Hands the current session to the host again with another proactive switch.
    identity::AppTask<void> setSession(bool proactive);
    bool proactive() const;
    // The first-run walkthrough still drives the suggestions (neither of its flags is set).
    bool usesOnboardingSuggestions() const;
    identity::AppTask<void> runSignOut(std::shared_ptr<runtime::Latch> done);
    // A backend request made through the host; the reply's body for a status of 200 to 299.
    identity::AppTask<std::string> dataAPI(std::string path,
                                           std::optional<std::map<std::string, std::string>> body,
                                           std::optional<std::string> token);
    identity::AppTask<void> unlock(UnlockRequest request, std::string code,
                                   UnlockSucceeded succeeded);
    identity::AppTask<void> research(std::optional<bool> enabled, std::string revision);
    void applyConsent(const identity::ResearchConsent& consent);
    identity::AppTask<void> keepContributing();
    void openPendingSharedChat();
    identity::AppTask<void> importSharedChat(SharedChatLink link, std::string user);
    identity::AppTask<void> syncSuggestionOnboarding();
    // Starts screen observation for the first run when the user may be observed (the current
    // terms accepted, both capture permissions granted) and it is not on already.
    identity::AppTask<void> startOnboardingRecording();
    bool recorderIsRecording() const;
    // Runs `work` on a later turn of the event loop, unless this session is gone by then.
    void later(std::function<void()> work);
    // Waits `delay` on the session's timers; throws TaskCancelled when the session ends first.
    QCoro::Task<void> sleep(runtime::TimerSource::Duration delay);
    // The loop that tries to plant a suggestion for the life of the session: 30 seconds after
    // launch, then whenever plantingWait() says, until the schedule has ended.
    static OwnedTask plantingLoop(QPointer<AppSession> self,
                                  std::shared_ptr<runtime::TimerSource> timers);
    static identity::AppTask<void> tourSearch(QPointer<AppSession> self, std::int64_t generation);
    // The feed holds an offer to show the walkthrough: the newest fresh one, or none.
    std::optional<contracts::Suggestion> tourCandidate() const;
    // The host has run a slow pass since the first run began.
    bool slowPassSince() const;

    // ---- assignments: compare, store, announce a real change ----
    template <class T>
    void assign(T& field, T value, void (AppSession::*changed)());
    // Runs `change` and announces the computed properties whose value it changed.
    template <class F>
    void changingComputed(F change);

    void setPhase(AppPhase phase);
    void setStartupError(std::optional<std::string> error);
    void setIdentity(std::shared_ptr<identity::IdentityService> service);
    void setUpdateRequired(std::optional<std::string> message);
    void setRuntimeConnected(bool connected);
    void setRuntimeConnectionError(std::optional<std::string> error);
    void setRuntimeConnectionStatus(std::optional<std::string> status);
    void setFirstSuggestionCheckpoint(std::int64_t checkpoint);
    void setPairingBusy(bool busy);
    void setPairingError(std::optional<std::string> error);
    void setDevicePairing(std::optional<runtime::DevicePairing> pairing);
    void setRecoveryCode(std::optional<std::string> code);
    void setRecoveryCodeSet(std::optional<bool> set);
    void setRecoveryBusy(bool busy);
    void setRecoveryError(std::optional<std::string> error);
    void setTimeBackIdeas(std::vector<contracts::TimeBackIdea> ideas);
    void setRequestedResearch(std::optional<bool> requested);
    void setResearchConsent(identity::ResearchConsent consent);
    void setResearchBusy(bool busy);
    void setResearchError(std::optional<std::string> error);
    void setSignInPending(bool pending);
    void setHasCompletedOnboarding(bool completed);
    void setIsReplayingSetup(bool replaying);
    void setActiveUserID(std::optional<std::string> user);
    void setSharedChatOffer(std::optional<SharedChatLink> offer);
    void setSharedChatFailure(std::optional<std::string> failure);
    // Runs `change` and announces the legal-acceptance answers it changed.
    void changingLegal(const std::function<void()>& change);

    Dependencies deps_;
    identity::NativeAnalytics& analytics_;
    identity::UserDefaults& defaults_;

    // ---- owned services, made once ----
    // The settings of marks when the session keeps its own; goes after everything that reads
    // them.
    std::unique_ptr<insitu::AmbientMarks> ownAmbientMarks_;
    insitu::AmbientMarks* ambientMarks_ = nullptr;
    std::unique_ptr<runtime::RuntimeClient> runtime_;
    std::unique_ptr<runtime::NativePlatformRouter> platform_;
    std::unique_ptr<runtime::NetworkMonitor> network_;
    std::unique_ptr<WindowCoordinator> windows_;
    std::unique_ptr<permissions::PermissionsModel> permissions_;
    std::unique_ptr<capture::RecordingModel> recording_;
    std::unique_ptr<insitu::InSituFrontRead> frontRead_;
    // What the in-situ readers read with.
    insitu::InSituDesktop inSituDesktop_;
    std::unique_ptr<capture::ScreenPausedReminder> pausedReminder_;
    std::unique_ptr<capture::RoruzModel> roruz_;
    std::unique_ptr<runs::BrowserModel> browser_;
    std::unique_ptr<suggestions::SuggestionsModel> suggestions_;
    std::unique_ptr<suggestions::JustInTimeModel> justInTime_;
    std::unique_ptr<runs::ExecutionsModel> executions_;
    std::unique_ptr<chat::ChatModel> chats_;
    std::unique_ptr<home::HomeOrganization> folders_;
    std::unique_ptr<meetings::MeetingRecorder> meeting_;
    std::unique_ptr<meetings::MeetingsModel> meetings_;
    std::unique_ptr<home::HomeModel> home_;
    std::unique_ptr<overlays::CursorInteractionModel> cursor_;
    std::unique_ptr<home::HomeLogDismissals> dismissals_;
    // The meeting recorder as the dock asks it; goes after the dock.
    std::unique_ptr<overlays::DockRecorder> dockRecorder_;
    std::unique_ptr<overlays::AmbientDockModel> dock_;
    // Goes before the dock its hooks ask.
    std::unique_ptr<overlays::DockHop> dockHop_;
    // Goes before the hop, the dock and the Home it uses.
    std::unique_ptr<home::peek::HomePeek> peek_;
    // Goes before the just-in-time model and the hop it uses.
    std::unique_ptr<insitu::InSituOverlay> inSitu_;
    // After the overlay, so that it goes first: it moves and hides the overlay's marks.
    std::unique_ptr<insitu::InSituFollowedMarks> inSituMarks_;
    std::unique_ptr<insitu::InSituFollower> follower_;
    // The marking engine over the overlay and the follower, and the made-up marks.
    std::unique_ptr<insitu::InSituMarker> marker_;
    std::unique_ptr<insitu::InSituMockMarks> mockMarks_;
    // The reveal of resting marks, the glow's layer (when the session makes its own) and the
    // on-demand Ask over the marker.
    std::unique_ptr<insitu::InSituReveal> reveal_;
    std::unique_ptr<platform::windows::GlowWindow> ownGlowWindow_;
    std::unique_ptr<insitu::InSituAmbient> ambient_;
    std::unique_ptr<insitu::InSituHandOffWatcher> handOff_;
    // The show-me step outlives the walkthrough that drives it.
    std::unique_ptr<onboarding::showme::ShowMeDemo> showMe_;
    // Goes before the pointer, the dock, the peek and the hop it drives.
    std::unique_ptr<onboarding::walkthrough::FirstSuggestionOnboardingModel> walkthrough_;
    std::unique_ptr<permissions::PrivacyModel> privacy_;
    std::unique_ptr<settings::WorkspaceSettingsModel> workspace_;
    std::unique_ptr<settings::SyncedFoldersModel> syncedFolders_;
    std::unique_ptr<settings::PhoneSettingsModel> phone_;
    std::unique_ptr<settings::SettingsContext> settings_;
    std::unique_ptr<onboarding::OnboardingAnalytics> onboardingAnalytics_;
    // The continuous clock's waits (the views' waits, planting, tour searches, the proactive wait).
    std::shared_ptr<runtime::TimerSource> continuousTimers_;
    double tourSpeed_ = 1;
    // The session's own tasks wait on these (sleep on the link's timers, the proactive wait and
    // the tour search on the continuous clock); ending them at the session's end unwinds every
    // such wait still pending, while the views' and the models' timers on the same sources run on.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    std::shared_ptr<runtime::ScopedTimerSource> continuousWaits_;

    // ---- observable state ----
    AppPhase phase_ = AppPhase::starting;
    std::optional<std::string> startupError_;
    std::shared_ptr<identity::IdentityService> identity_;
    std::optional<std::string> updateRequired_;
    bool runtimeConnected_ = false;
    std::optional<std::string> runtimeConnectionError_;
    std::optional<std::string> runtimeConnectionStatus_;
    std::int64_t firstSuggestionCheckpoint_ = 0;
    std::int64_t homeRequests_ = 0;
    std::string inviteCode_;
    std::string pairingCode_;
    bool pairingBusy_ = false;
    std::optional<std::string> pairingError_;
    std::optional<runtime::DevicePairing> devicePairing_;
    std::string recoveryEntry_;
    std::optional<std::string> recoveryCode_;
    std::optional<bool> recoveryCodeSet_;
    bool recoveryBusy_ = false;
    std::optional<std::string> recoveryError_;
    std::vector<contracts::TimeBackIdea> timeBackIdeas_;
    identity::ResearchConsent researchConsent_;
    bool researchBusy_ = false;
    std::optional<std::string> researchError_;
    std::optional<bool> requestedResearch_;
    std::int64_t researchGeneration_ = 0;
    bool signInPending_ = false;
    bool hasCompletedOnboarding_ = false;
    bool isReplayingSetup_ = false;
    std::optional<std::string> replaySetupError_;
    std::optional<SharedChatLink> sharedChatOffer_;
    std::optional<std::string> sharedChatFailure_;
    // The last values of the properties computed from the identity service, so that only real
    // changes are announced.
    bool authenticationIsBusy_ = false;
    std::optional<std::string> authenticationError_;
    std::optional<identity::AccountProfile> account_;
    // Generation of the tour offer: each offer adds one and acts only while it is the newest.
    std::int64_t tourSearch_ = 0;
    // Suggestions made before this time (ISO-8601) are passed over by the tour offer; empty: no
    // bound. A replayed setup sets it to the moment of the replay.
    std::string firstRunSince_;
    // Keeps the session following the walkthrough's changes; ended by resetting it.
    std::optional<QMetaObject::Connection> tourChanges_;
    // The desktop's input listener, for how long the user has been away.
    platform::input::InputEventSource* input_ = nullptr;
    // The desktop's permission checks, read where a decision needs the permission as it is now.
    platform::permissions::PermissionChecks* permissionChecks_ = nullptr;
    // The planting loop, kept for the life of the session.
    std::optional<OwnedTask> planting_;

    // ---- bookkeeping ----
    std::optional<contracts::DeviceIdentity> device_;
    // The user whose session the host holds.
    std::optional<std::string> activeUserID_;
    std::optional<EventLoop> eventTask_;
    // The sign-out under way, opened when it has ended.
    std::shared_ptr<runtime::Latch> signingOut_;
    // Shared-chat links waiting to be opened, oldest first, each pair once.
    std::deque<SharedChatLink> pendingSharedChats_;
    // One shared chat is being offered or imported.
    bool openingSharedChat_ = false;
    // Raised by every start, cancel and reset of a pairing code; a reply is applied only while
    // it is still the one its request was made under.
    std::uint64_t pairingGeneration_ = 0;
    // Loops told to end that still wait for their next wake-up; freed with the session.
    std::vector<EventLoop> endedLoops_;
    // Start has begun and not ended in failure, a host exit or shutdown.
    bool started_ = false;
    bool shuttingDown_ = false;
    // The session is being destroyed: a shutdown, a withdrawal or a failed start that the link's
    // end resumes stops there, starting nothing new.
    bool ending_ = false;
    // Counts start runs; a run acts on the session only while it is the newest.
    std::uint64_t runs_ = 0;
    // A failed run is stopping its host; "Try Again" meanwhile is kept for when it has stopped.
    bool failedRunStopping_ = false;
    bool retryAfterStop_ = false;
};

} // namespace torvane::session
