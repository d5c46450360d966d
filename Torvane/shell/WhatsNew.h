#pragma once
// One-time announcements of features (intros): an intro that is switched on and ready for this
// user becomes due at a launch check, opens in the Home as soon as nothing else shows there, and
// is marked seen by the feature's own surface. The states live in the user default "whatsNew"
// (a JSON object of intro id to "due" or "seen") and belong to the machine's user, not to the
// signed-in account.
//
// GUI thread only.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/window/HomeAnnouncements.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <string>
#include <vector>

namespace torvane::home {
class HomeModel;
}

namespace torvane::shell {

// The Home window reaches it as its announcements (`openable`, `openIfDue`).
class WhatsNew : public home::HomeAnnouncements {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app's announcements come from the application.")

public:
    enum class State { due, seen };

    // One announcement, supplied by the feature it announces.
    struct Intro {
        std::string id;
        std::function<bool()> isOn;
        // May do work of the feature's own (it records what it counted).
        std::function<bool(home::HomeModel*)> isReady;
        std::function<bool()> canOpen;
        std::function<bool()> isShowing;
        std::function<void()> open;
    };

    static constexpr const char* key = "whatsNew";

    WhatsNew(std::vector<Intro> intros, identity::UserDefaults& defaults,
             identity::NativeAnalytics& analytics, QObject* parent = nullptr);

    // The app's announcements, in the order in which they open.
    static std::vector<Intro> builtInIntros();
    static WhatsNew& shared();

    bool needsLaunchCheck() const;
    void checkAtLaunch(home::HomeModel* home);
    bool isReached(const std::string& id) const { return states_.contains(id); }
    bool hasSeen(const std::string& id) const;
    bool isDue(const std::string& id) const;
    void markSeen(const std::string& id);
    void capture(const std::string& value, const std::string& action);
    std::vector<std::string> openable() const;
    void openIfDue() override;
    // Opens an intro that is on, whatever its state (a developer's trigger).
    void show(const std::string& id);

    // A feature's surface changed what `openable` answers.
    void surfacesChanged();

    QStringList openableList() const override;

signals:
    // An announcement's state changed (what `isReached` and `hasSeen` answer).
    void statesChanged();

private:
    void store(std::map<std::string, State> states);
    const Intro* find(const std::string& id) const;

    std::vector<Intro> intros_;
    identity::UserDefaults& defaults_;
    identity::NativeAnalytics& analytics_;
    std::map<std::string, State> states_;
    std::vector<std::string> lastOpenable_;
};

// The check made each time a signed-in session becomes ready with setup completed: it waits for
// the user's chats (which tell whether a feature is ready for them) before it asks.
struct WhatsNewLaunchCheck {
    static constexpr int maxWaits = 40;
    static constexpr std::chrono::milliseconds pause{250};

    // Whether the chat list has arrived, and how to ask for it.
    std::function<bool()> hasChats;
    std::function<QCoro::Task<void>()> loadChats;
    home::HomeModel* home = nullptr;

    // Loads the chats when none are there, looks again every quarter second at most 40 times,
    // then checks when they have arrived; never fails, and ends quietly when the announcements
    // are gone meanwhile or the waits on `timers` end (the app going).
    QCoro::Task<void> run(QPointer<WhatsNew> whatsNew,
                          std::shared_ptr<runtime::TimerSource> timers) const;
};

} // namespace torvane::shell
