#pragma once
// The owner of the app's one session controller: it builds the session, the feature flags and
// the updater when the process starts, starts the session once a previous instance has quit,
// reports the launch, handles the app's links and holds quitting back until the session has
// shut down.
//
// GUI thread only.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/shell/AppFlags.h"
#include "Torvane/shell/SingleInstance.h"
#include "Torvane/shell/Updater.h"
#include "Torvane/shell/WhatsNew.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <functional>
#include <memory>

namespace torvane::shell {

class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        session::AppSession::Dependencies session;
        identity::NativeAnalytics* analytics = nullptr;
        identity::UserDefaults* defaults = nullptr;
        std::shared_ptr<runtime::TimerSource> timers;
        Updater::Settings updates;
        std::string staffDomain;
        // The instance socket; none skips the wait for a previous instance.
        SingleInstance* instance = nullptr;
        // Whether the app is set to open at login.
        std::function<bool()> opensAtLogin;
        // The announcements, and where the launch check learns of the user's chats (none: the
        // session's chat model).
        std::vector<WhatsNew::Intro> intros = WhatsNew::builtInIntros();
        // The process's one flags and announcements, which other areas reach as `shared()`;
        // none: the delegate makes its own (tests), announcements from `intros`.
        AppFlags* flags = nullptr;
        WhatsNew* whatsNew = nullptr;
        std::optional<WhatsNewLaunchCheck> chats;

        // The running app's: its session, preferences, bundle settings and real time.
        static Dependencies current(SingleInstance* instance);
    };

    explicit AppDelegate(Dependencies dependencies, QObject* parent = nullptr);
    ~AppDelegate() override;

    session::AppSession& session() { return *session_; }
    AppFlags& flags() { return *flags_; }
    Updater& updater() { return *updater_; }
    identity::NativeAnalytics& analytics() { return analytics_; }
    // The app's settings: the standard ones, or those a test gives.
    identity::UserDefaults& defaults() { return defaults_; }
    WhatsNew& whatsNew() { return *whatsNew_; }

    // The launch sequence: wait for a previous instance, start the session, report the launch.
    QCoro::Task<void> launch();
    // A request to quit: the first waits for the session's shutdown and then calls `quit`; any
    // later one calls `quit` at once.
    void requestTermination(std::function<void()> quit);
    bool terminationPending() const { return terminationPending_; }
    // Hands each of the app's links to the session, in order; anything else is dropped
    // silently. The scheme must be "torvane" as written: a link is read before parsing folds
    // the scheme's case.
    void open(const QStringList& arguments);

    // What the app does to bring the Home forward (the main window, until the Home peek).
    std::function<void()> showHome;

signals:
    // The launch sequence has ended (the session is in its launch phase).
    void launched();

private:
    void sessionBecameReady();

    Dependencies deps_;
    identity::NativeAnalytics& analytics_;
    identity::UserDefaults& defaults_;
    // The delegate's own waits on its timers (the wait for a previous instance, the launch check
    // of the announcements), ended when it goes: a wait still pending then ends with the
    // cancellation, so its frame unwinds instead of staying suspended on a timer, which held the
    // frame as the frame held the timers, and nothing freed either at a quit.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    // The flags outlive the session, whose analytics applies versions to them; analytics itself
    // lives as long as the process (or the test that made it).
    std::unique_ptr<AppFlags> ownFlags_;
    AppFlags* flags_ = nullptr;
    // What the first request to quit runs once the session has shut down; cleared when this
    // delegate goes, since the session's end resumes that wait. Declared before the session so
    // that it outlives it.
    std::function<void()> pendingQuit_;
    std::unique_ptr<session::AppSession> session_;
    QNetworkAccessManager network_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<WhatsNew> ownWhatsNew_;
    WhatsNew* whatsNew_ = nullptr;
    bool terminationPending_ = false;
};

} // namespace torvane::shell
