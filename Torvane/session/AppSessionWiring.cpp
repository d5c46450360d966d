// The callbacks through which the feature models reach one another, filled once when the session
// is built. They hold the session and the other models weakly: a callback whose target is gone
// does nothing and answers nothing, false or none. Grouped as the models meet: runs, results,
// suggestions and chats; meetings and screen recording; windows, the dock, the Home peek and the
// profile; the first-suggestion walkthrough and its show-me.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RunningApps.h"
#include "Torvane/capture/ScreenPausedReminder.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/log/HomeLogRules.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/insitu/ambient/InSituAmbient.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/mark/InSituMockMarks.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/reading/InSituFrontRead.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/DockItems.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/session/router/NativePlatformRouter.h"
#include "platform/apps/SensitiveApps.h"

#include <QCoreApplication>
#include <QPointer>

namespace torvane::session {

namespace {

// The watcher's awaited hooks, as coroutines of their own (a lambda coroutine's captures go with
// the lambda object). Each re-resolves its target and does nothing once it has gone.
identity::AppTask<std::optional<contracts::JustInTimeParameters>>
readForWatcher(QPointer<insitu::InSituFrontRead> reader, platform::ax::ProcessID pid) {
    if (!reader) {
        co_return std::nullopt;
    }
    auto read = reader->readForPass(pid);
    co_return co_await read;
}

identity::AppTask<contracts::JustInTimeResult> askFor(QPointer<suggestions::JustInTimeModel> model,
                                                      contracts::JustInTimeParameters parameters) {
    if (!model) {
        throw identity::TaskCancelled();
    }
    auto asked = model->ask(std::move(parameters), true);
    co_return co_await asked;
}

identity::AppTask<suggestions::JustInTimeWatcher::Accepted>
acceptWith(QPointer<suggestions::JustInTimeModel> model, contracts::JustInTimeSuggestion s) {
    if (!model) {
        co_return suggestions::JustInTimeWatcher::Accepted{};
    }
    auto accepting = model->accept(std::move(s));
    auto made = co_await accepting;
    if (!model) {
        co_return suggestions::JustInTimeWatcher::Accepted{};
    }
    co_return suggestions::JustInTimeWatcher::Accepted{std::move(made), model->acceptError()};
}

constexpr const char* ambientWhy = "ambient: the window changed";

identity::AppTask<void> markFor(QPointer<insitu::InSituMarker> marker,
                                insitu::InSituDesktop desktop, platform::ax::ProcessID pid,
                                std::string screen) {
    const auto app = capture::runningApplication(pid, desktop.capture);
    if (!app || !marker) {
        co_return;
    }
    insitu::InSituDebug::note("asked",
                              boost::json::object{{"screen", screen}, {"why", ambientWhy}});
    auto marking = marker->mark(*app, std::move(screen), ambientWhy, false);
    co_await marking;
}

identity::AppTask<void> restoreFor(QPointer<insitu::InSituMarker> marker,
                                   insitu::InSituDesktop desktop, platform::ax::ProcessID pid,
                                   std::vector<suggestions::JustInTimeModel::Marked> marks) {
    const auto app = capture::runningApplication(pid, desktop.capture);
    if (!app || !marker) {
        co_return;
    }
    auto restoring = marker->restore(std::move(marks), *app);
    co_await restoring;
}

} // namespace

bool AppSession::inSituEnabled() const {
    return phase_ == AppPhase::ready && hasCompletedOnboarding_ && recorderIsRecording();
}

void AppSession::wireModels() {
    // ---- runs, results, suggestions and chats ----
    // The chat model asks nothing of the others; it tells the browser model of each new message,
    // its two other callbacks (a new question of the agent, changed threads) go to the pointer
    // overlay, and the run and suggestion models ask it about threads and answered questions.
    // Each is filled here with the model that takes it. The permissions model's Full Disk Access
    // changes go to the suggestion feed, filled here with it (on Linux the answer never changes:
    // every file the user may read is readable).

    // The runs' analytics carry the browser's connection state, and the browser model's guard
    // hears from the platform router when a browser window is about to open.
    QPointer<runs::BrowserModel> browser(browser_.get());
    executions_->chromeState = [browser]() -> std::optional<std::string> {
        if (!browser || !browser->snapshot()) {
            return std::nullopt;
        }
        return std::string(contracts::jsonString(browser->snapshot()->connection.state));
    };
    // An answer on its way marks its question answered in the chat's thread, and a refused or
    // failed one takes the mark back.
    QPointer<chat::ChatModel> chats(chats_.get());
    executions_->showAnswered = [chats](const std::string& request, const std::string& chat,
                                        bool answered) {
        if (chats) {
            chats->showAnswered(request, chat, answered);
        }
    };
    // A new message of a chat hides the chat's finished browser task.
    chats_->willSend = [browser](const std::string& chatID) {
        if (browser) {
            browser->chatWillSend(chatID);
        }
    };
    platform_->chromeWindowOpening = [browser] {
        if (browser) {
            browser->chromeWindowOpening();
        }
    };
    // A suggestion whose chat already runs as an execution is not started again.
    suggestions_->ownsExecution = [chats](const std::string& chatID) {
        if (!chats) {
            return false;
        }
        const auto thread = chats->thread(chatID);
        return thread && thread->kind == contracts::ThreadKind::execution;
    };
    QPointer<suggestions::SuggestionsModel> feed(suggestions_.get());
    permissions_->onFullDiskAccessChanged = [feed](bool granted) {
        if (feed) {
            feed->applyFullDiskAccess(granted);
        }
    };
    // The pointer overlay takes each run that just finished, each new question of the agent and
    // the threads' changes (a question answered elsewhere leaves the pointer). After a change of
    // a suggestion's access or run state the overlay tells its views, in a later turn of the
    // loop. (The dock's items will refresh on the same hooks once the dock exists.)
    QPointer<overlays::CursorInteractionModel> cursor(cursor_.get());
    executions_->onAttention = [cursor](const contracts::Execution& run) {
        if (cursor) {
            cursor->showExecution(run);
        }
    };
    chats_->onInput = [cursor](const std::string& chatID,
                               const contracts::ExecutionInputRequest& request) {
        if (cursor) {
            cursor->showInput(chatID, request);
        }
    };
    chats_->onThreadsChanged = [cursor] {
        if (cursor) {
            cursor->refreshInput();
        }
    };
    suggestions_->onActionChanged = [this, cursor] {
        later([cursor] {
            if (cursor) {
                cursor->announceActionChange();
            }
        });
    };

    // ---- just-in-time suggestions ----
    // Opening an accepted suggestion's thread opens the Home through the peek: a peek that is up
    // here grows into the Home, else the Home window comes forward; either way the walkthrough
    // hears that the Home opened.
    QPointer<home::peek::HomePeek> homePeek(peek_.get());
    windows_->onOpenHome = [homePeek] {
        if (homePeek) {
            homePeek->show();
        }
    };
    // The watcher reads and marks the window in front through the marker, asks through the
    // model, acts through the Home and the window coordinator, and learns from the session
    // whether and how suggestions may show. Its hooks are all in place before it starts, so its
    // first tick already sees them.
    QPointer<insitu::InSituOverlay> inSitu(inSitu_.get());
    QPointer<insitu::InSituMarker> marker(marker_.get());
    QPointer<suggestions::JustInTimeModel> justInTime(justInTime_.get());
    QPointer<home::HomeModel> home(home_.get());
    QPointer<insitu::InSituFrontRead> reader(frontRead_.get());
    auto* coordinator = windows_.get();
    auto& watcher = home_->justInTimeWatcher();
    watcher.read = [reader](platform::ax::ProcessID pid) { return readForWatcher(reader, pid); };
    watcher.ask = [justInTime](contracts::JustInTimeParameters parameters) {
        return askFor(justInTime, std::move(parameters));
    };
    watcher.accept = [justInTime](contracts::JustInTimeSuggestion suggestion) {
        return acceptWith(justInTime, std::move(suggestion));
    };
    watcher.act = [justInTime, home, coordinator](const contracts::JustInTimeSuggestion& suggestion,
                                                  const suggestions::JustInTimeAction& action) {
        if (!justInTime) {
            return;
        }
        if (std::holds_alternative<suggestions::JustInTimeAction::OpenThread>(action.kind)) {
            if (home) {
                home->preview(suggestion);
            }
            if (coordinator->onOpenHome) {
                coordinator->onOpenHome();
            }
            return;
        }
        // The suggestion the Home previews closes the Home's thread pane before it goes.
        if (home && home->justInTimeWatcher().previewing() == suggestion.id) {
            home->closeThread();
        }
        coordinator->act(suggestion, action, *justInTime);
    };
    watcher.shows = [this, inSitu]() -> std::optional<suggestions::JustInTimeWatcher::Shows> {
        using Shows = suggestions::JustInTimeWatcher::Shows;
        if (!inSituEnabled()) {
            return std::nullopt;
        }
        const auto where =
            deps_.justInTimeShows ? deps_.justInTimeShows() : contracts::JustInTimeShows::list;
        if (where == contracts::JustInTimeShows::list) {
            return Shows::list;
        }
        if (ambientMarks_->isOn() && inSitu && !inSitu->isShowingMock()) {
            return Shows::marks;
        }
        return std::nullopt;
    };
    watcher.inBackground = [justInTime] { return justInTime && justInTime->asksInBackground(); };
    suggestions::JustInTimeWatcher::Marking marking;
    marking.mark = [marker, desktop = inSituDesktop_](platform::ax::ProcessID pid,
                                                      std::string screen) {
        return markFor(marker, desktop, pid, std::move(screen));
    };
    marking.current = [justInTime] {
        return justInTime ? justInTime->marked()
                          : std::vector<suggestions::JustInTimeModel::Marked>{};
    };
    marking.restore = [marker, desktop = inSituDesktop_](
                          platform::ax::ProcessID pid,
                          std::vector<suggestions::JustInTimeModel::Marked> marks) {
        return restoreFor(marker, desktop, pid, std::move(marks));
    };
    // An open Ask keeps its marks.
    marking.clear = [marker, justInTime] {
        if (justInTime && justInTime->asked()) {
            return;
        }
        if (marker) {
            marker->forget();
        }
    };
    watcher.marking = std::move(marking);
    // Made-up marks appear, or disappear when they show.
    QPointer<insitu::InSituMockMarks> mock(mockMarks_.get());
    justInTime_->tryInSitu = [mock] {
        if (mock) {
            mock->toggle(insitu::InSituMockMarks::count);
        }
    };
    // What the user chooses on a note goes to the window coordinator.
    inSitu_->setAct([justInTime, coordinator](const contracts::JustInTimeSuggestion& suggestion,
                                              const suggestions::JustInTimeAction& action) {
        if (justInTime) {
            coordinator->act(suggestion, action, *justInTime);
        }
    });
    // The app's quit takes the marks down before anything is torn down.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, inSitu_.get(), [marker, inSitu] {
            if (marker) {
                marker->forget();
            }
            if (inSitu) {
                inSitu->letKeptWindowsGo();
            }
        });
    }
    // The on-demand Ask: allowed as the in-situ readers are; Escape in another app closes the
    // peek and ends the Ask, as does the peek's end.
    QPointer<insitu::InSituAmbient> ambient(ambient_.get());
    QPointer<home::peek::HomePeek> peek(peek_.get());
    ambient_->isEnabled = [this] { return inSituEnabled(); };
    ambient_->onEscape = [peek] {
        // Only a peek that is up closes: a closed one would still hand the keys back to the
        // window it came over.
        if (peek && peek->isPeeking()) {
            peek->close();
        }
    };
    peek_->onEnded = [ambient] {
        if (ambient) {
            ambient->clear();
        }
    };
    // The watcher asks `shows` and `inBackground` only when it looks, and looks only when told
    // of a change (it polls nothing): each change of what they read asks it to look again. Where
    // suggestions show comes from the shell's flags, which tell it the same way.
    using Watcher = suggestions::JustInTimeWatcher;
    connect(this, &AppSession::phaseChanged, &watcher, &Watcher::reconsider);
    connect(this, &AppSession::hasCompletedOnboardingChanged, &watcher, &Watcher::reconsider);
    connect(recording_.get(), &capture::RecordingModel::snapshotChanged, &watcher,
            &Watcher::reconsider);
    connect(ambientMarks_, &insitu::AmbientMarks::isOnChanged, &watcher, &Watcher::reconsider);
    connect(inSitu_.get(), &insitu::InSituOverlay::mockChanged, &watcher, &Watcher::reconsider);
    connect(justInTime_.get(), &suggestions::JustInTimeModel::asksInBackgroundChanged, &watcher,
            &Watcher::reconsider);
    watcher.start();

    // ---- meetings and screen recording ----
    // Reminders only once the user is signed in and set up. A reminder takes the pointer as its
    // turn-on item, unless something is there already or a moment of the first-suggestion
    // walkthrough is on screen.
    pausedReminder_->isEnabled = [this] {
        return phase_ == AppPhase::ready && hasCompletedOnboarding_;
    };
    pausedReminder_->remind = [this, cursor] {
        if (walkthrough.hasMoment()) {
            return false;
        }
        return cursor && cursor->showTurnOn();
    };

    // The pointer overlay's "turn on" reads the permissions again and resumes recording when
    // both capture permissions are granted; else it opens the Home, where the recording switch
    // says what is missing.
    cursor_->onTurnOn = [this] {
        QPointer<permissions::PermissionsModel> permissions(permissions_.get());
        const bool resumed = recording_->resume([permissions] {
            if (!permissions) {
                return capture::NativeCapturePermissionSnapshot{};
            }
            permissions->refresh();
            return permissions->snapshot();
        });
        if (!resumed) {
            openHome();
        }
    };

    // ---- windows, the dock, the Home peek and the profile ----
    // The Home log sees an item as the dock does: unread while its agent waits for an answer,
    // and its card's message with what the suggestion is grounded on.
    QPointer<home::HomeOrganization> logFolders(folders_.get());
    QPointer<overlays::AmbientDockModel> logDock(dock_.get());
    home::HomeLogSources::installer() = [logFolders, logDock](home::HomeLogSources& sources,
                                                              home::HomeModel& model) {
        const auto dock = logDock;
        QPointer<home::HomeModel> held(&model);
        // The rows' folder slots ask the folder model which folder it proposes for a chat.
        sources.folders = logFolders.data();
        sources.isUnread = [held](const home::HomeItem& item) {
            return held ? overlays::isUnread(*held, item) : item.isUnread;
        };
        sources.dockDetail = [held, dock](const home::HomeItem& item) {
            if (dock) {
                return dock->detailMessage(QString::fromStdString(item.id)).toStdString();
            }
            if (!held) {
                return std::string();
            }
            const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
                identity::Clock::system().now());
            return overlays::overlayItem(*held, item).detailMessage(now);
        };
        // The log's "Dismiss thread" hides the item from the dock's rail until it changes.
        if (dock) {
            sources.railDismissal = [dock](const home::HomeItem& item) {
                home::HomeLogSources::RailDismissal out;
                if (dock) {
                    const auto state = dock->state(item);
                    out.version = state.railDismissalVersion();
                    out.isBusy = !state.canDismiss();
                }
                return out;
            };
            sources.hideActivity = [dock](const home::HomeItem& item, const std::string& version) {
                if (dock) {
                    dock->hideActivity(item.id, version);
                }
            };
        }
    };
    // The Home greets the signed-in account by its first name.
    home_->personName = [this]() -> std::optional<std::string> {
        return account_ ? account_->name : std::nullopt;
    };

    // ---- the Home and the chat folders ----
    // A folder scope narrows the Home's lists and brings them to all chats; the saved and
    // scheduled lists, and revealing an item outside the scope, return the scope to all chats;
    // the folder model counts, suggests and files among the Home's own items. Each side holds
    // the other weakly.
    QPointer<home::HomeOrganization> folders(folders_.get());
    QPointer<home::HomeModel> homeModel(home_.get());
    home_->folders.enabled = [folders] { return folders && folders->enabled(); };
    home_->folders.includes = [folders](const home::HomeItem& item) {
        return !folders || folders->includes({item.chatID, {}}, folders->scope());
    };
    home_->folders.narrows = [folders] { return folders && folders->narrows(); };
    home_->folders.showAllChats = [folders] {
        if (folders) {
            folders->setScope(home::organization::AllChats{});
        }
    };
    folders_->items = [homeModel] {
        std::vector<home::organization::Item> out;
        if (!homeModel) {
            return out;
        }
        const auto earliest =
            std::chrono::time_point_cast<std::chrono::microseconds>(identity::TimePoint::min());
        const auto& items = homeModel->items();
        out.reserve(items.size());
        for (const auto& item : items) {
            // The distant past of an unreadable time lies before the earliest time the folder
            // model's clock holds: it reads as that earliest time.
            const auto date =
                item.historyDate <= earliest
                    ? identity::TimePoint::min()
                    : std::chrono::time_point_cast<identity::TimePoint::duration>(item.historyDate);
            out.push_back({item.chatID, date});
        }
        return out;
    };
    folders_->onNarrowed = [homeModel] {
        if (homeModel) {
            homeModel->setShowing(home::HomeModel::List::all);
        }
    };
    // What a folder scope narrows to changes with the scope, the book in force (an edit, an
    // adopted snapshot, a change of folder mode) and the feature's switch.
    for (const auto signal :
         {&home::HomeOrganization::scopeChanged, &home::HomeOrganization::booksChanged,
          &home::HomeOrganization::settingsChanged}) {
        connect(folders_.get(), signal, home_.get(), &home::HomeModel::refreshFolders);
    }

    // ---- the first-suggestion walkthrough and its show-me ----
    // The walkthrough's end starts the proactive suggestions; its last step asks the session to
    // look for its suggestion; the peek tells it that the Home opens; and the session's hold of
    // the incoming suggestions follows each of its changes on a later turn. Its three show-me
    // hooks drive the show-me step, whose continue button moves the walkthrough on.
    QPointer<AppSession> self(this);
    QPointer<onboarding::walkthrough::FirstSuggestionOnboardingModel> tour(walkthrough_.get());
    QPointer<onboarding::showme::ShowMeDemo> showMe(showMe_.get());
    showMe_->onContinue = [tour] {
        if (tour) {
            tour->goForward();
        }
    };
    walkthrough_->onShowMe = [showMe](auto docUp, auto done) {
        if (showMe) {
            showMe->run(std::move(docUp), std::move(done));
        }
    };
    walkthrough_->onStopShowMe = [showMe] {
        if (showMe) {
            showMe->close();
        }
    };
    walkthrough_->onSelectStep = [showMe](bool typingRest, auto ready) {
        if (showMe) {
            showMe->allowSelection(typingRest, std::move(ready));
        }
    };
    walkthrough_->onEnded = [self] {
        if (self) {
            self->startProactive();
        }
    };
    walkthrough_->onWantsSuggestion = [self] {
        if (self) {
            self->offerTourSuggestion();
        }
    };
    peek_->onOpensHome = [tour] {
        if (tour) {
            tour->openedHome();
        }
    };
    walkthrough.runs = [tour] { return tour != nullptr; };
    walkthrough.hasMoment = [tour] { return tour && tour->isPresented(); };
    walkthrough.showFound = [tour](const contracts::Suggestion& suggestion) {
        if (tour) {
            tour->showFound(suggestion);
        }
    };
    walkthrough.noSuggestion = [tour] {
        if (tour) {
            tour->noSuggestion();
        }
    };
    connect(walkthrough_.get(), &onboarding::walkthrough::FirstSuggestionOnboardingModel::changed,
            this, [this] { later([this] { holdSuggestions(); }); });

    // ---- privacy ----
    // What the user excluded, and what the host always protects, is never read: every reader of
    // other apps asks the one predicate these feed, before it reads (platform/apps).
    connect(privacy_.get(), &permissions::PrivacyModel::snapshotChanged, this, [this] {
        platform::apps::setUserExclusions(
            permissions::PrivacyModel::exclusionsOf(privacy_->snapshot()));
    });
}

} // namespace torvane::session
