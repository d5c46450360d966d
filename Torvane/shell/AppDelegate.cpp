#include "Torvane/shell/AppDelegate.h"

#include "Torvane/core/AppConfiguration.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/session/AppLink.h"
#include "Torvane/suggestions/JustInTimeWatcher.h"
#include "platform/loginitem/LoginItem.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <utility>

namespace torvane::shell {

Q_LOGGING_CATEGORY(shellLog, "torvane.shell")

AppDelegate::Dependencies AppDelegate::Dependencies::current(SingleInstance* instance) {
    Dependencies d;
    d.session = session::AppSession::Dependencies::current();
    d.analytics = &identity::NativeAnalytics::shared();
    d.defaults = &identity::UserDefaults::standard();
    d.timers = std::make_shared<runtime::SystemTimerSource>();
    const auto bundle = platform::AppBundle::main();
    if (identity::AppConfiguration::updatesEnabled(bundle)) {
        d.updates.feed = QUrl(*bundle.infoValueString(platform::AppBundle::updateFeedKey));
    }
    d.updates.publicKey =
        bundle.infoValueString(QStringLiteral("UpdatePublicEDKey")).value_or(QString()).toLatin1();
    d.updates.currentVersion =
        bundle.infoValueString(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("0"));
    d.updates.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                               QStringLiteral("/updates");
    d.staffDomain = bundle.infoValueString(QStringLiteral("TorvaneStaffDomain"))
                        .value_or(QString())
                        .toStdString();
    d.instance = instance;
    d.opensAtLogin = [] { return platform::AutostartLoginItem::forCurrentUser().isRegistered(); };
    d.flags = &AppFlags::shared();
    d.whatsNew = &WhatsNew::shared();
    return d;
}

AppDelegate::AppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , analytics_(*deps_.analytics)
    , defaults_(*deps_.defaults)
    , waits_(std::make_shared<runtime::ScopedTimerSource>(deps_.timers)) {
    // The flags come first: analytics applies every version it accepts to them.
    if (deps_.flags) {
        flags_ = deps_.flags;
    } else {
        ownFlags_ = std::make_unique<AppFlags>(defaults_);
        flags_ = ownFlags_.get();
    }
    analytics_.setAppFlags(flags_->analyticsHook());
    // Where just-in-time suggestions show is the flags' effective value.
    if (!deps_.session.justInTimeShows) {
        deps_.session.justInTimeShows = [flags = flags_] {
            return flags->current().justInTimeShows;
        };
    }
    session_ = std::make_unique<session::AppSession>(std::move(deps_.session));
    // The just-in-time watcher looks again when where its suggestions show may have changed.
    connect(flags_, &AppFlags::currentChanged, &session_->home()->justInTimeWatcher(),
            &suggestions::JustInTimeWatcher::reconsider);
    updater_ = std::make_unique<Updater>(deps_.updates, network_, *deps_.timers, defaults_);
    updater_->allowedChannels = [this] {
        const auto* identity = session_->identity();
        if (!identity || !identity->account()) {
            return std::set<std::string>{};
        }
        return UpdateChannel::allowedChannels(identity->account()->email, deps_.staffDomain);
    };
    updater_->start();
    if (!deps_.chats) {
        // The launch check waits for the user's chats in the session's chat model.
        QPointer<chat::ChatModel> chats(session_->chats());
        WhatsNewLaunchCheck check;
        check.hasChats = [chats] { return chats && chats->isLoaded(); };
        check.loadChats = [chats] {
            return [](QPointer<chat::ChatModel> model) -> QCoro::Task<void> {
                if (model) {
                    auto loading = model->load();
                    co_await loading;
                }
            }(chats);
        };
        deps_.chats = std::move(check);
    }
    if (deps_.whatsNew) {
        whatsNew_ = deps_.whatsNew;
    } else {
        ownWhatsNew_ = std::make_unique<WhatsNew>(std::move(deps_.intros), defaults_, analytics_);
        whatsNew_ = ownWhatsNew_.get();
    }
    // The folder sidebar's first-folder hint and pulse follow the folder announcement, which
    // the folder views mark seen.
    if (auto* folders = session_->folders()) {
        QPointer<WhatsNew> announcements(whatsNew_);
        folders->isReached = [announcements](const std::string& id) {
            return announcements && announcements->isReached(id);
        };
        folders->markSeen = [announcements](const std::string& id) {
            if (announcements) {
                announcements->markSeen(id);
            }
        };
        connect(whatsNew_, &WhatsNew::statesChanged, folders,
                &home::HomeOrganization::announcementsChanged);
        // The folder announcement reaches this model, and opens once nothing else shows and the
        // folders allow it.
        home::HomeOrganization::setShared(folders);
        for (auto change :
             {&home::HomeOrganization::modalChanged, &home::HomeOrganization::linkChanged,
              &home::HomeOrganization::booksChanged, &home::HomeOrganization::settingsChanged}) {
            connect(folders, change, whatsNew_, &WhatsNew::surfacesChanged);
        }
    }
    // A verified update is handed to the desktop's handler for its kind (a package installer).
    updater_->open = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    connect(session_.get(), &session::AppSession::phaseChanged, this, [this] {
        const auto phase = session_->phase();
        if (phase == session::AppPhase::ready) {
            sessionBecameReady();
        }
        if (phase == session::AppPhase::failed) {
            qCWarning(shellLog).noquote()
                << "[shell] phase failed:" << session_->startupErrorText();
            return;
        }
        qCInfo(shellLog).noquote()
            << "[shell] phase" << QString::fromUtf8(session::name(phase).data());
    });
}

AppDelegate::~AppDelegate() {
    // First, while all they may read is still there: the waits unwind at once.
    waits_->end();
    // The session's end finishes a shutdown still under way; whoever asked to quit is gone.
    pendingQuit_ = nullptr;
}

void AppDelegate::sessionBecameReady() {
    // Each time a signed-in session becomes ready after setup, announcements that are on and
    // not yet reached are checked once the user's chats have arrived.
    if (!session_->hasCompletedOnboarding() || !whatsNew_->needsLaunchCheck() || !deps_.chats) {
        return;
    }
    [](QPointer<WhatsNew> whatsNew, WhatsNewLaunchCheck check,
       std::shared_ptr<runtime::TimerSource> timers) -> QCoro::Task<void> {
        co_await check.run(whatsNew, std::move(timers));
    }(whatsNew_, *deps_.chats, waits_);
}

QCoro::Task<void> AppDelegate::launch() {
    QPointer<AppDelegate> self(this);
    if (deps_.instance) {
        try {
            co_await deps_.instance->waitForPreviousInstance(waits_);
        } catch (const identity::TaskCancelled&) {
            co_return; // the delegate is going
        }
        if (!self) {
            co_return;
        }
        // Without the socket a later start cannot hand its links over: it starts a second
        // instance instead.
        if (!deps_.instance->listen()) {
            qCWarning(shellLog).noquote()
                << "[shell] links of later starts do not reach this instance:"
                << deps_.instance->errorString();
        }
    }
    qCInfo(shellLog).noquote() << "[shell] phase"
                               << QString::fromUtf8(session::name(session_->phase()).data());
    co_await session_->start();
    if (!self) {
        co_return;
    }
    const bool ready = session_->phase() == session::AppPhase::ready;
    analytics_.capture("main_app_opened",
                       identity::Properties{{"surface", "home"}, {"ready", ready}});
    // Absent or not a Boolean: meeting prompts are on.
    const bool meetingPrompts =
        defaults_.string("meetingPromptsEnabled") != std::optional<std::string>("false");
    analytics_.capture("settings_snapshot",
                       identity::Properties{
                           {"automaticUpdates", updater_->automaticallyChecks()},
                           {"openAtLogin", deps_.opensAtLogin ? deps_.opensAtLogin() : false},
                           {"developerMode", defaults_.boolValue("devMode")},
                           {"handOff", defaults_.boolValue("justInTime.handOff.isOn")},
                           {"meetingPrompts", meetingPrompts},
                       });
    emit launched();
}

void AppDelegate::requestTermination(std::function<void()> quit) {
    if (terminationPending_) {
        quit();
        return;
    }
    terminationPending_ = true;
    qCInfo(shellLog) << "[shell] quitting";
    pendingQuit_ = std::move(quit);
    [](QPointer<AppDelegate> self) -> QCoro::Task<void> {
        co_await self->session_->shutdown();
        if (self) {
            if (auto quit = std::exchange(self->pendingQuit_, nullptr)) {
                quit();
            }
        }
    }(this);
}

void AppDelegate::open(const QStringList& arguments) {
    for (const auto& argument : arguments) {
        if (!argument.startsWith(QLatin1String(session::AppLinks::scheme) + QLatin1Char(':'))) {
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        const bool invite =
            std::holds_alternative<session::InviteCodeLink>(session::AppLinks::parse(url));
        // An invite brings the app forward; a shared chat waits in the session's queue.
        if (session_->openURL(url) && invite && showHome) {
            showHome();
        }
    }
}

} // namespace torvane::shell

#include "moc_AppDelegate.cpp"
