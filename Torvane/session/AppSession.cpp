#include "Torvane/session/AppSession.h"

#include "KinestoKit/service/PlatformServices.h"
#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RoruzModel.h"
#include "Torvane/capture/RunningApps.h"
#include "Torvane/capture/ScreenPausedReminder.h"
#include "Torvane/chat/ChatModel.h"
#include "Torvane/core/AppConfiguration.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/identity/DeviceIdentityStore.h"
#include "Torvane/insitu/ambient/InSituAmbient.h"
#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/mark/InSituMockMarks.h"
#include "Torvane/insitu/mark/InSituPage.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/ContinuousTimerSource.h"
#include "Torvane/runtime/TimerWait.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/session/AppSessionError.h"
#include "Torvane/session/SessionLog.h"
#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/session/router/NativePlatformRouter.h"
#include "Torvane/settings/PhoneSettingsModel.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "platform/appinfo/AppBundle.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/loginitem/LoginItem.h"
#include "platform/windows/DisplayScreens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>
#include <charconv>

Q_LOGGING_CATEGORY(lcSession, "torvane.session")

namespace torvane::session {

namespace {

// Reads the window in front for the host's "window.read" while the reader exists.
QCoro::Task<std::optional<contracts::JustInTimeParameters>>
readFrontWindow(QPointer<insitu::InSituFrontRead> reader) {
    if (!reader) {
        co_return std::nullopt;
    }
    auto read = reader->readForPass(std::nullopt);
    co_return co_await read;
}

// The page of a Chrome window through the marker's page reader while the session and the
// marker exist; none before the marker is made.
QCoro::Task<insitu::InSituFrontRead::PageText> pageTextOf(QPointer<AppSession> session,
                                                          insitu::InSituWindow window) {
    auto* marker = session ? session->inSituMarker() : nullptr;
    if (!marker || !marker->page()) {
        co_return insitu::InSituFrontRead::PageText{};
    }
    QPointer<insitu::InSituPage> page(marker->page());
    auto reading = page->text(window);
    co_return co_await reading;
}

// Hands a platform request to the router while it exists.
QCoro::Task<std::optional<runtime::JSONValue>>
routePlatformRequest(QPointer<runtime::NativePlatformRouter> router, std::string method,
                     std::optional<runtime::JSONValue> params) {
    if (!router) {
        throw runtime::RuntimeClientError::platformUnavailable();
    }
    auto handled = router->handle(std::move(method), std::move(params));
    co_return co_await handled;
}

// An ID token of the signed-in user the host names, from the identity service of the moment.
identity::AppTask<std::string> provideIDToken(QPointer<AppSession> session, std::string userID) {
    auto* identity = session ? session->identity() : nullptr;
    if (!identity) {
        throw AppSessionError::missingIdentity();
    }
    auto token = identity->idToken(std::move(userID));
    co_return co_await token;
}

// The whole number the environment's `name` gives, from 1 up to `largest`; nothing for anything
// else (unset, empty, not a whole number, out of that range).
std::optional<int> wholeNumberUpTo(const std::map<std::string, std::string>& environment,
                                   const char* name, int largest) {
    const auto it = environment.find(name);
    if (it == environment.end()) {
        return std::nullopt;
    }
    const auto& text = it->second;
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value < 1 || value > largest) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string_view name(AppPhase phase) {
    switch (phase) {
    case AppPhase::starting:
        return "starting";
    case AppPhase::signedOut:
        return "signedOut";
    case AppPhase::needsInvite:
        return "needsInvite";
    case AppPhase::needsPairing:
        return "needsPairing";
    case AppPhase::ready:
        return "ready";
    case AppPhase::failed:
        return "failed";
    }
    return "unknown";
}

AppSession::Dependencies AppSession::Dependencies::current() {
    Dependencies d;
    d.analytics = &identity::NativeAnalytics::shared();
    d.defaults = &identity::UserDefaults::standard();
    const auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& key : environment.keys()) {
        d.environment[key.toStdString()] = environment.value(key).toStdString();
    }
    d.loadConfiguration = [] { return identity::AppConfiguration::load(); };
    d.loadDevice = [] { return identity::DeviceIdentityStore::loadOrCreate(); };
    d.hostLocations = runtime::RuntimeHostLocator::Locations::current();
    d.makeIdentity = [] { return std::make_unique<identity::IdentityService>(); };
    d.timers = std::make_shared<runtime::SystemTimerSource>();
    d.networkPath = std::make_unique<runtime::SystemNetworkPathMonitor>();
    d.platformServices = [] { return runtime::NativePlatformRouter::Services::current(); };
    static platform::AutostartLoginItem loginItem = platform::AutostartLoginItem::forCurrentUser();
    d.loginItem = &loginItem;
    d.packaged = identity::AppConfiguration::isPackaged();
    d.sound = platform::desktopBackends().sound;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        d.screens = &platform::applicationScreens();
        d.ambientMarks = &insitu::AmbientMarks::shared();
        d.hopDesktop = &platform::applicationCursorDesktop();
    }
    d.meetingChunks = &meetings::ChunkFolder::user();
    d.openSoundSettings = [] {
        auto* apps = kinesto::platformAppDiscoveryServices().apps;
        return apps && meetings::openSoundSettings(*apps);
    };
    return d;
}

AppSession::AppSession()
    : AppSession(Dependencies::current()) {}

AppSession::AppSession(Dependencies dependencies, QObject* parent)
    : OnboardingSession(parent)
    , deps_(std::move(dependencies))
    , analytics_(*deps_.analytics)
    , defaults_(*deps_.defaults) {
    // A forced onboarding ignores the stored flag without clearing it.
    hasCompletedOnboarding_ = !forcesOnboarding() && defaults_.boolValue("hasCompletedOnboarding");
    authenticationIsBusy_ = authenticationIsBusy();
    onboardingAnalytics_ =
        std::make_unique<onboarding::OnboardingAnalytics>("setup", 9, analytics_, *deps_.clock);

    network_ = std::make_unique<runtime::NetworkMonitor>(std::move(deps_.networkPath));
    runtime_ = std::make_unique<runtime::RuntimeClient>(deps_.timers);
    // Every call is traced and an unexpected exit reported by the link itself.
    runtime::connectAnalytics(*runtime_, analytics_);
    auto services = deps_.platformServices ? deps_.platformServices()
                                           : runtime::NativePlatformRouter::Services::current();
    auto* permissionChecks = services.capture.permissions;
    auto* desktopApps = services.capture.apps;
    auto* input = services.input;
    const auto meetingCapture = services.capture;
    platform_ = std::make_unique<runtime::NativePlatformRouter>(*runtime_, std::move(services));

    windows_ = std::make_unique<WindowCoordinator>();
    // The feature models, in the order they are built.
    permissions_ = std::make_unique<permissions::PermissionsModel>(permissionChecks, analytics_);
    recording_ = std::make_unique<capture::RecordingModel>(*runtime_, analytics_);
    // "window.read" reads the window in front, and nothing of it before the user has finished
    // setting up or while the recorder is paused.
    {
        const auto inSitu =
            deps_.inSituDesktop ? deps_.inSituDesktop() : insitu::InSituDesktop::current();
        insitu::InSituDebug::setDesktop(inSitu);
        inSituDesktop_ = inSitu;
        QPointer<runtime::NativePlatformRouter> router(platform_.get());
        QPointer<capture::RecordingModel> recording(recording_.get());
        QPointer<AppSession> session(this);
        frontRead_ =
            std::make_unique<insitu::InSituFrontRead>(insitu::InSituFrontRead::Dependencies{
                inSitu,
                [router, recording] {
                    return !router || !router->captureEnabled || !recording ||
                           recording->isPaused();
                },
                [session](insitu::InSituWindow window) { return pageTextOf(session, window); }});
        QPointer<insitu::InSituFrontRead> reader(frontRead_.get());
        platform_->readWindow = [reader] { return readFrontWindow(reader); };
    }
    pausedReminder_ = std::make_unique<capture::ScreenPausedReminder>(
        *recording_,
        deps_.reminderTimers ? deps_.reminderTimers
                             : std::make_shared<runtime::SystemTimerSource>(),
        *deps_.clock, [input]() -> std::optional<double> {
            return input ? input->secondsSinceLastInput() : std::nullopt;
        });
    roruz_ = std::make_unique<capture::RoruzModel>(*runtime_, analytics_);
    browser_ = std::make_unique<runs::BrowserModel>(*runtime_, analytics_);
    suggestions_ = std::make_unique<suggestions::SuggestionsModel>(
        *runtime_, analytics_, suggestions::SuggestionsModel::Dependencies{deps_.clock});
    executions_ = std::make_unique<runs::ExecutionsModel>(*runtime_, analytics_);
    continuousTimers_ = deps_.continuousTimers ? deps_.continuousTimers
                                               : std::make_shared<runtime::ContinuousTimerSource>();
    waits_ = std::make_shared<runtime::ScopedTimerSource>(
        deps_.timers ? deps_.timers : std::make_shared<runtime::SystemTimerSource>());
    continuousWaits_ = std::make_shared<runtime::ScopedTimerSource>(continuousTimers_);
    // The running app's desktop tests that only wait for a tour to get through play the tours
    // faster; never slower than their own pace.
    if (const auto speed = wholeNumberUpTo(deps_.environment, "TORVANE_TOUR_SPEED", fastestTour)) {
        tourSpeed_ = *speed;
    }
    const auto& continuousTimers = continuousTimers_;
    input_ = input;
    permissionChecks_ = permissionChecks;
    chats_ = std::make_unique<chat::ChatModel>(
        *runtime_, analytics_, chat::ChatModel::Dependencies{deps_.clock, continuousTimers});
    // Asks nothing at start: the host pushes the user's folders once a session is set.
    folders_ = std::make_unique<home::HomeOrganization>(home::HomeOrganization::Dependencies{
        &defaults_, &analytics_, deps_.clock, continuousTimers});
    folders_->connectRuntime(*runtime_, chats_.get());
    meetings::MeetingRecorder::Dependencies meetingDeps;
    meetingDeps.analytics = &analytics_;
    meetingDeps.defaults = &defaults_;
    meetingDeps.clock = deps_.clock;
    meetingDeps.continuousTimers = continuousTimers;
    meetingDeps.suspendingTimers = deps_.suspendingTimers
                                       ? deps_.suspendingTimers
                                       : std::make_shared<runtime::SystemTimerSource>();
    meetingDeps.server = deps_.sound;
    meetingDeps.chunks = deps_.meetingChunks;
    meetingDeps.accessibility = meetingCapture.accessibility;
    meetingDeps.excluded = [](const std::string& identifier) {
        return platform::apps::isExcluded(identifier);
    };
    meetingDeps.apps = std::make_shared<meetings::MeetingApps>(meetings::MeetingApps::Services{
        meetingCapture.apps, meetingCapture.windows, meetingCapture.ownPID, meetingDeps.excluded});
    meetingDeps.openSoundSettings = deps_.openSoundSettings;
    meetingDeps.ownIdentifier = "torvane";
    meetingDeps.ownPID = meetingCapture.ownPID;
    // The running app's desktop tests record in chunks of a few seconds and wait as briefly
    // for the user's mute state; never longer than the app's own.
    if (const auto s =
            wholeNumberUpTo(deps_.environment, "TORVANE_MEETING_CHUNK_SECONDS",
                            int(meetings::MeetingRecorder::defaultChunkDuration.count()))) {
        meetingDeps.chunkDuration = std::chrono::seconds(*s);
    }
    if (const auto s = wholeNumberUpTo(deps_.environment, "TORVANE_MEETING_MUTE_GRACE_SECONDS",
                                       int(meetings::MeetingRecorder::defaultMuteGrace))) {
        meetingDeps.muteGrace = *s;
    }
    if (deps_.sound) {
        // The sound server's clients are named as the meetings name apps.
        deps_.sound->setNamer([apps = meetingDeps.apps](const platform::audio::ClientFacts& f) {
            return apps->identifierOf(f);
        });
    }
    meeting_ = std::make_unique<meetings::MeetingRecorder>(*runtime_, std::move(meetingDeps));
    meetings_ = std::make_unique<meetings::MeetingsModel>(*meeting_, *runtime_);
    home::HomeModel::Dependencies homeDeps{continuousTimers, deps_.clock, {}};
    homeDeps.meetings = meetings_.get();
    // The just-in-time watcher follows the front window of the desktop the readers read.
    homeDeps.frontWindows = inSituDesktop_.frontWindows;
    homeDeps.ownPID = inSituDesktop_.capture.ownPID;
    homeDeps.identify = [capture = inSituDesktop_.capture](platform::ax::ProcessID pid) {
        const auto app = capture::runningApplication(pid, capture);
        return app ? app->bundleIdentifier : std::nullopt;
    };
    home_ = std::make_unique<home::HomeModel>(*chats_, *suggestions_, *executions_, analytics_,
                                              std::move(homeDeps));
    windows_->setServices({runtime_.get(), &analytics_, executions_.get(), home_.get()});
    if (!deps_.ambientMarks) {
        ownAmbientMarks_ = std::make_unique<insitu::AmbientMarks>(defaults_);
    }
    ambientMarks_ = deps_.ambientMarks ? deps_.ambientMarks : ownAmbientMarks_.get();
    suggestions::JustInTimeModel::Dependencies justInTime;
    justInTime.defaults = &defaults_;
    justInTime.clock = deps_.clock;
    justInTime.ambientMarksOn = [marks = ambientMarks_] { return marks->isOn(); };
    justInTime_ = std::make_unique<suggestions::JustInTimeModel>(*runtime_, analytics_, justInTime);
    cursor_ = std::make_unique<overlays::CursorInteractionModel>(
        *home_, overlays::CursorInteractionModel::Dependencies{
                    deps_.clock, continuousTimers, &defaults_,
                    [permissionChecks] {
                        return permissionChecks && permissionChecks->accessibilityGranted();
                    },
                    nullptr});
    dismissals_ = std::make_unique<home::HomeLogDismissals>(defaults_);
    makeDock();
    makePeek();
    // The one in-situ overlay, after the window coordinator and the dock's hop it hands cards to.
    // What the user chooses on a note reaches the coordinator once the marker drives the overlay.
    insitu::InSituOverlay::Dependencies inSituDeps;
    inSituDeps.marks = ambientMarks_;
    inSituDeps.screens = deps_.screens;
    inSituDeps.timers = continuousTimers;
    inSituDeps.analytics = &analytics_;
    inSituDeps.cardZoom = [] { return home::HomeZoom::shared().cardScale(); };
    inSitu_ = std::make_unique<insitu::InSituOverlay>(*justInTime_, nullptr, std::move(inSituDeps));
    inSitu_->setDockHop(dockHop_.get());
    // The one follower of the overlay's marks, with its reader thread and the desktop's input.
    {
        insitu::InSituFollower::Dependencies follow;
        follow.desktop = inSituDesktop_;
        follow.timers = continuousTimers;
        follow.input = deps_.inSituDesktop ? nullptr : &capture::InputEventTap::shared();
        inSituMarks_ = insitu::InSituFollower::marksOf(*inSitu_);
        follower_ = std::make_unique<insitu::InSituFollower>(*inSituMarks_, std::move(follow));
    }
    // The marking engine after the overlay: nothing of a window is read while capture is off
    // (before setup ends) or the recorder is paused.
    {
        const auto& desktop = inSituDesktop_;
        QPointer<runtime::NativePlatformRouter> router(platform_.get());
        QPointer<capture::RecordingModel> recording(recording_.get());
        auto paused = [router, recording] {
            return !router || !router->captureEnabled || !recording || recording->isPaused();
        };
        insitu::InSituMarker::Dependencies marking;
        marking.desktop = desktop;
        marking.paused = paused;
        marking.ambientOn = [marks = ambientMarks_] { return marks->isOn(); };
        marking.runtime = runtime_.get();
        marking.pageTimers = continuousWaits_;
        marker_ = std::make_unique<insitu::InSituMarker>(*justInTime_, *inSitu_, *follower_,
                                                         std::move(marking));
        mockMarks_ = std::make_unique<insitu::InSituMockMarks>(
            *inSitu_, insitu::InSituMockMarks::Dependencies{desktop, continuousTimers, paused});
        // The reveal of resting marks over the overlay's state, hearing the desktop's input
        // (only the event's type, place and modifiers cross from the listener's thread).
        insitu::InSituReveal::Dependencies revealing;
        revealing.timers = continuousTimers;
        auto* tap = deps_.inSituDesktop ? nullptr : &capture::InputEventTap::shared();
        if (tap) {
            revealing.subscribe =
                [tap](const std::function<void(const insitu::InSituReveal::Heard&)>& heard) {
                    return tap->subscribe([heard](const capture::CapturedInputEvent& event) {
                        if (event) {
                            heard({event->type, QPointF(event->x, event->y), event->flags});
                        }
                    });
                };
            revealing.unsubscribe = [tap](std::uint64_t id) { tap->unsubscribe(id); };
        }
        revealing.peeked = [analytics = &analytics_](bool on) {
            identity::Properties properties;
            properties["on"] = on;
            analytics->capture("ambient_marks_peeked", properties);
        };
        reveal_ = std::make_unique<insitu::InSituReveal>(inSitu_->state(), *ambientMarks_,
                                                         std::move(revealing));
        inSitu_->setReveal(reveal_.get());
        // The on-demand Ask, with the glow over X11's layer on an X11 display.
        auto* glowWindow = deps_.glowWindow;
        if (!glowWindow && !deps_.inSituDesktop &&
            QGuiApplication::platformName() == QLatin1String("xcb")) {
            // Its connection is opened with the first Ask.
            ownGlowWindow_ = platform::windows::glowWindowOnDemand(
                [] { return platform::windows::makeX11GlowWindow(); });
            glowWindow = ownGlowWindow_.get();
        }
        insitu::InSituAmbient::Dependencies asking;
        asking.desktop = desktop;
        asking.paused = paused;
        asking.input = tap;
        asking.glow.layer = glowWindow;
        asking.glow.timers = continuousTimers;
        asking.glow.reducesMotion = [] {
            return messages::MotionPreference::shared().reduceMotion();
        };
        asking.glow.scale = [] {
            const auto* screen = QGuiApplication::primaryScreen();
            return screen ? screen->devicePixelRatio() : 1.0;
        };
        // The marks lie on the asked window and the glow over both: it follows their restacks.
        asking.glow.stackedAbove = [overlay = inSitu_.get()](std::uint32_t target) {
            return overlay->topPanelOver(target);
        };
        ambient_ = std::make_unique<insitu::InSituAmbient>(*justInTime_, *inSitu_, *marker_,
                                                           *ambientMarks_, std::move(asking));
        QObject::connect(inSitu_.get(), &insitu::InSituOverlay::restacked, &ambient_->glow(),
                         &insitu::InSituGlow::restack);
    }
    // The hand-off of selections, after the hop its button flies into and before the
    // walkthrough, whose show-me step offers its button (the walkthrough it asks about is read
    // only when a gesture ends).
    makeHandOff(continuousTimers);
    makeWalkthrough();
    permissions::PrivacyModel::Services privacyServices;
    privacyServices.runningAppFiles = [desktopApps] {
        std::vector<std::string> files;
        if (desktopApps) {
            for (const auto& process : desktopApps->runningProcesses()) {
                if (process.launchedDesktopFile) {
                    files.push_back(*process.launchedDesktopFile);
                }
            }
        }
        return files;
    };
    privacyServices.analytics = &analytics_;
    privacy_ = std::make_unique<permissions::PrivacyModel>(*runtime_, std::move(privacyServices));
    workspace_ = std::make_unique<settings::WorkspaceSettingsModel>(*runtime_, analytics_);
    settings::SyncedFoldersModel::Services folderServices;
    folderServices.workspace = platform_->workspace();
    // The app folder may only be one of the app's own data folders.
    folderServices.dataFolders = [router = platform_.get()] { return router->openableFolders(); };
    folderServices.analytics = &analytics_;
    syncedFolders_ =
        std::make_unique<settings::SyncedFoldersModel>(*runtime_, std::move(folderServices));
    const auto continuous = deps_.continuousTimers
                                ? deps_.continuousTimers
                                : std::make_shared<runtime::ContinuousTimerSource>();
    phone_ = std::make_unique<settings::PhoneSettingsModel>(
        *runtime_,
        settings::PhoneSettingsModel::Dependencies{continuous, deps_.clock, &analytics_});
    settings::SettingsContext::Dependencies settingsDeps;
    settingsDeps.analytics = &analytics_;
    settingsDeps.defaults = &defaults_;
    settingsDeps.timers = continuous;
    settingsDeps.clock = deps_.clock;
    settingsDeps.loginItem = deps_.loginItem;
    if (const auto version =
            platform::AppBundle::main().infoValueString("CFBundleShortVersionString")) {
        settingsDeps.version = version->toStdString();
    }
    settings_ = std::make_unique<settings::SettingsContext>(std::move(settingsDeps));
    // The in-situ diagnostics are written in developer mode only.
    insitu::InSituDebug::setDeveloperMode(settings_->devMode());
    connect(settings_.get(), &settings::SettingsContext::devModeChanged, this,
            [this] { insitu::InSituDebug::setDeveloperMode(settings_->devMode()); });
    wireModels();
    holdSuggestions();

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        applicationDidBecomeActive();
                    }
                });
    }

    QPointer<runtime::NativePlatformRouter> router(platform_.get());
    runtime_->setPlatformHandler(
        [router](std::string method, std::optional<runtime::JSONValue> params) {
            return routePlatformRequest(router, std::move(method), std::move(params));
        });
    QPointer<AppSession> self(this);
    platform_->setIDTokenProvider(
        [self](std::string userID) { return provideIDToken(self, std::move(userID)); });
    runtime_->onUnexpectedExit = [this](std::int32_t status) { runtimeDidExit(status); };
    network_->onChange = [this] { reportNetwork(); };
    network_->start();
    // A reload of the analytics flags may ask the host to sync the version it runs.
    analytics_.onFlagChange("torvane-version", [self](bool on) {
        if (!self) {
            return;
        }
        if (!(on || !self->analytics_.versionSynced()) || self->phase_ != AppPhase::ready ||
            self->usesOnboardingSuggestions()) {
            return; // no resync while the walkthrough may still run
        }
        self->syncVersion(true);
    });
    // Planting first tries 30 seconds from now, then as its schedule needs, until the schedule
    // has ended.
    planting_.emplace(
        plantingLoop(self, deps_.plantingTimers ? deps_.plantingTimers : continuousTimers_));
}

AppSession::~AppSession() {
    // Every call still waiting on the host ends first, while everything its caller may touch
    // is still whole.
    ending_ = true;
    runtime_->endNow();
    // The session's own tasks still waiting on a timer unwind now; left suspended, each would
    // keep its frame and its wait's source alive for good.
    waits_->end();
    continuousWaits_->end();
    // The event loops wait inside the link's stream; their frames go before the link does, so
    // nothing is left that the stream could resume.
    eventTask_.reset();
    endedLoops_.clear();
    // The planting loop waits on the continuous clock; ending it cancels that wait.
    planting_.reset();
    // The capture sessions end before the link their events travel on.
    platform_.reset();
    pausedReminder_.reset();
    // Nobody's exclusions outlive the session that fetched them.
    platform::apps::setUserExclusions({});
}

platform::workspace::Workspace* AppSession::systemWorkspace() const {
    return platform_->workspace();
}

bool AppSession::forcesOnboarding() const {
    const auto it = deps_.environment.find("TORVANE_FORCE_ONBOARDING");
    return it != deps_.environment.end() && it->second == "1";
}

void AppSession::endOnboarding(const std::string& reason) {
    // A run that is not active is left alone: exiting it sends nothing. A walkthrough that runs
    // ends with the same reason; it runs again after the next launch unless one of its flags is
    // set.
    onboardingAnalytics_->exit(reason);
    walkthrough_->dismiss(reason);
}

void AppSession::later(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

QCoro::Task<void> AppSession::sleep(runtime::TimerSource::Duration delay) {
    runtime::TimerWait wait{waits_, delay};
    co_await wait;
}

void AppSession::applicationDidBecomeActive() {
    if (phase_ != AppPhase::ready) {
        return;
    }
    analytics_.reloadFlags();
    // Trust for accessibility may have come while the app was in the background.
    handOff_->sync();
}

// ---- computed state ---------------------------------------------------------------

std::optional<std::string> AppSession::runtimeConnectionLabel() const {
    if (runtimeConnected_) {
        return std::nullopt;
    }
    if (runtimeConnectionStatus_) {
        return runtimeConnectionStatus_;
    }
    if (!runtimeConnectionError_) {
        return "Connecting\u2026";
    }
    return "Still connecting: " + *runtimeConnectionError_;
}

bool AppSession::rotatingWorkspace() const {
    if (researchBusy_ && requestedResearch_ == false) {
        return true;
    }
    return researchConsent_.rotating.value_or(false);
}

bool AppSession::researchEnabled() const {
    return requestedResearch_.value_or(researchConsent_.enabled);
}

// ---- assignments ------------------------------------------------------------------

template <class T>
void AppSession::assign(T& field, T value, void (AppSession::*changed)()) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    if (field == value) {
        return;
    }
    field = std::move(value);
    (this->*changed)();
}

template <class F>
void AppSession::changingComputed(F change) {
    const auto label = runtimeConnectionLabel();
    const bool rotating = rotatingWorkspace();
    const bool enabled = researchEnabled();
    change();
    if (label != runtimeConnectionLabel()) {
        emit runtimeConnectionLabelChanged();
    }
    if (rotating != rotatingWorkspace()) {
        emit rotatingWorkspaceChanged();
    }
    if (enabled != researchEnabled()) {
        emit researchEnabledChanged();
    }
}

void AppSession::setPhase(AppPhase phase) {
    const bool readyNow = phase == AppPhase::ready && phase_ != AppPhase::ready;
    assign(phase_, phase, &AppSession::phaseChanged);
    if (readyNow) {
        // The recorder's state for the user who is now ready.
        recording_->load();
        // The user's tasks may run from now on: the focus guard follows the apps the user goes to.
        browser_->startGuard();
    }
    identityStateChanged();
    // Every assignment, an equal one included, looks again for a shared chat to open.
    openPendingSharedChat();
}

void AppSession::setStartupError(std::optional<std::string> error) {
    assign(startupError_, std::move(error), &AppSession::startupErrorChanged);
}

void AppSession::setIdentity(std::shared_ptr<identity::IdentityService> service) {
    if (identity_) {
        disconnect(identity_.get(), nullptr, this, nullptr);
    }
    identity_ = std::move(service);
    if (auto* s = identity_.get()) {
        for (auto changed : {&identity::IdentityService::stateChanged,
                             &identity::IdentityService::errorMessageChanged,
                             &identity::IdentityService::accountChanged}) {
            connect(s, changed, this, &AppSession::identityStateChanged);
        }
    }
    emit identityChanged();
    identityStateChanged();
}

void AppSession::identityStateChanged() {
    assign(authenticationIsBusy_, authenticationIsBusy(), &AppSession::authenticationIsBusyChanged);
    assign(authenticationError_, authenticationError(), &AppSession::authenticationErrorChanged);
    assign(account_, account(), &AppSession::accountChanged);
}

void AppSession::setUpdateRequired(std::optional<std::string> message) {
    assign(updateRequired_, std::move(message), &AppSession::updateRequiredChanged);
}

void AppSession::setRuntimeConnected(bool connected) {
    changingComputed(
        [&] { assign(runtimeConnected_, connected, &AppSession::runtimeConnectedChanged); });
    // Every assignment, an equal one included, looks again for a shared chat to open.
    openPendingSharedChat();
}

void AppSession::setRuntimeConnectionError(std::optional<std::string> error) {
    changingComputed([&] {
        assign(runtimeConnectionError_, std::move(error),
               &AppSession::runtimeConnectionErrorChanged);
    });
}

void AppSession::setRuntimeConnectionStatus(std::optional<std::string> status) {
    changingComputed([&] {
        assign(runtimeConnectionStatus_, std::move(status),
               &AppSession::runtimeConnectionStatusChanged);
    });
}

void AppSession::setFirstSuggestionCheckpoint(std::int64_t checkpoint) {
    assign(firstSuggestionCheckpoint_, checkpoint, &AppSession::firstSuggestionCheckpointChanged);
}

void AppSession::setInviteCode(std::string code) {
    assign(inviteCode_, std::move(code), &AppSession::inviteCodeChanged);
}

void AppSession::setPairingCode(std::string code) {
    assign(pairingCode_, std::move(code), &AppSession::pairingCodeChanged);
}

void AppSession::setPairingBusy(bool busy) {
    assign(pairingBusy_, busy, &AppSession::pairingBusyChanged);
}

void AppSession::setPairingError(std::optional<std::string> error) {
    assign(pairingError_, std::move(error), &AppSession::pairingErrorChanged);
}

void AppSession::setDevicePairing(std::optional<runtime::DevicePairing> pairing) {
    devicePairing_ = std::move(pairing);
    emit devicePairingChanged();
}

void AppSession::setRecoveryEntry(std::string entry) {
    assign(recoveryEntry_, std::move(entry), &AppSession::recoveryEntryChanged);
}

void AppSession::setRecoveryCode(std::optional<std::string> code) {
    assign(recoveryCode_, std::move(code), &AppSession::recoveryCodeChanged);
}

void AppSession::setRecoveryCodeSet(std::optional<bool> set) {
    assign(recoveryCodeSet_, set, &AppSession::recoveryCodeSetChanged);
}

void AppSession::setRecoveryBusy(bool busy) {
    assign(recoveryBusy_, busy, &AppSession::recoveryBusyChanged);
}

void AppSession::setRecoveryError(std::optional<std::string> error) {
    assign(recoveryError_, std::move(error), &AppSession::recoveryErrorChanged);
}

void AppSession::setTimeBackIdeas(std::vector<contracts::TimeBackIdea> ideas) {
    assign(timeBackIdeas_, std::move(ideas), &AppSession::timeBackIdeasChanged);
}

void AppSession::setRequestedResearch(std::optional<bool> requested) {
    changingComputed([&] { requestedResearch_ = requested; });
}

void AppSession::setResearchConsent(identity::ResearchConsent consent) {
    changingComputed([&] {
        researchConsent_ = std::move(consent);
        emit researchConsentChanged();
    });
}

void AppSession::setResearchBusy(bool busy) {
    changingComputed([&] { assign(researchBusy_, busy, &AppSession::researchBusyChanged); });
}

void AppSession::setResearchError(std::optional<std::string> error) {
    assign(researchError_, std::move(error), &AppSession::researchErrorChanged);
}

void AppSession::setSignInPending(bool pending) {
    assign(signInPending_, pending, &AppSession::signInPendingChanged);
    identityStateChanged();
}

void AppSession::setHasCompletedOnboarding(bool completed) {
    assign(hasCompletedOnboarding_, completed, &AppSession::hasCompletedOnboardingChanged);
}

void AppSession::setIsReplayingSetup(bool replaying) {
    assign(isReplayingSetup_, replaying, &AppSession::isReplayingSetupChanged);
}

void AppSession::setActiveUserID(std::optional<std::string> user) {
    if (user == activeUserID_) {
        return;
    }
    changingLegal([&] { activeUserID_ = std::move(user); });
    // A shared chat offered to the previous user goes back to the head of the queue.
    if (auto offer = std::exchange(sharedChatOffer_, std::nullopt)) {
        pendingSharedChats_.push_front(std::move(*offer));
        openingSharedChat_ = false;
        emit sharedChatOfferChanged();
    }
}

void AppSession::setSharedChatOffer(std::optional<SharedChatLink> offer) {
    assign(sharedChatOffer_, std::move(offer), &AppSession::sharedChatOfferChanged);
}

void AppSession::setSharedChatFailure(std::optional<std::string> failure) {
    assign(sharedChatFailure_, std::move(failure), &AppSession::sharedChatFailureChanged);
}

void AppSession::changingLegal(const std::function<void()>& change) {
    const bool accepted = hasAcceptedLegal();
    const bool anyone = anyoneAcceptedLegal();
    change();
    if (accepted != hasAcceptedLegal() || anyone != anyoneAcceptedLegal()) {
        emit legalAcceptanceChanged();
    }
}

// ---- values for views -------------------------------------------------------------

QVariantMap AppSession::accountValue() const {
    QVariantMap out;
    if (const auto a = account()) {
        out[QStringLiteral("id")] = QString::fromStdString(a->id);
        for (const auto& [key, field] : {std::pair{"email", &a->email}, std::pair{"name", &a->name},
                                         std::pair{"picture", &a->picture}}) {
            if (*field) {
                out[QLatin1String(key)] = QString::fromStdString(**field);
            }
        }
    }
    return out;
}

QVariantMap AppSession::devicePairingValue() const {
    QVariantMap out;
    if (const auto& p = devicePairing_) {
        out[QStringLiteral("code")] = QString::fromStdString(p->code);
        out[QStringLiteral("expiresAt")] = p->expiresAt;
        out[QStringLiteral("done")] = p->done;
        out[QStringLiteral("expired")] = p->expired;
        if (p->error) {
            out[QStringLiteral("error")] = QString::fromStdString(*p->error);
        }
    }
    return out;
}

QVariantMap AppSession::researchConsentValue() const {
    QVariantMap out{{QStringLiteral("enabled"), researchConsent_.enabled},
                    {QStringLiteral("revision"), QString::fromStdString(researchConsent_.revision)},
                    {QStringLiteral("cloud"), researchConsent_.cloud}};
    if (researchConsent_.rotating) {
        out[QStringLiteral("rotating")] = *researchConsent_.rotating;
    }
    return out;
}

QVariantList AppSession::timeBackIdeasValue() const {
    QVariantList out;
    for (const auto& idea : timeBackIdeas_) {
        out.push_back(QVariantMap{{QStringLiteral("detail"), QString::fromStdString(idea.detail)},
                                  {QStringLiteral("symbol"), QString::fromStdString(idea.symbol)},
                                  {QStringLiteral("title"), QString::fromStdString(idea.title)}});
    }
    return out;
}

} // namespace torvane::session

#include "moc_AppPhase.cpp"
#include "moc_AppSession.cpp"
