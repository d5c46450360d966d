#pragma once
// Notifications that every process of the user's session can hear, each known by its name.
// On Linux they travel as one broadcast signal on the session bus that carries the name:
// object path "/dev/torvane/DistributedNotifications", interface
// "dev.torvane.DistributedNotifications", member "Posted", one string argument (the name),
// so an observer matches on arg0. A notification with user info carries it as a second
// argument, a dictionary of texts (a{ss}).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace torvane::platform::notifications {

inline constexpr const char* busPath = "/dev/torvane/DistributedNotifications";
inline constexpr const char* busInterface = "dev.torvane.DistributedNotifications";
inline constexpr const char* busMember = "Posted";

// Hearing one name; dropping it stops the handler.
class NotificationObservation {
public:
    virtual ~NotificationObservation() = default;
};

class DistributedNotificationCenter {
public:
    virtual ~DistributedNotificationCenter() = default;
    using UserInfo = std::map<std::string, std::string>;

    // Posts the name with no object and no payload; best effort, never fails.
    virtual void post(const std::string& name) = 0;
    // Posts the name with a dictionary of texts; best effort, never fails.
    virtual void post(const std::string& name, const UserInfo& userInfo) = 0;
    // Calls the handler with the user info (empty when none came) for each notification of
    // the name posted from now on, by any process of the session (this one included), until
    // the observation is dropped. Never fails: where nothing can be heard, the handler is
    // never called.
    using Handler = std::function<void(const UserInfo& userInfo)>;
    virtual std::unique_ptr<NotificationObservation> observe(const std::string& name,
                                                             Handler handler) = 0;
};

// The session bus; posting without a session bus does nothing, and nothing is heard. A post
// returns once the bus has the notification, so a program may exit right after it. A handler
// runs on the thread that observed, whose event loop must turn.
class SessionBusNotificationCenter final : public DistributedNotificationCenter {
public:
    void post(const std::string& name) override;
    void post(const std::string& name, const UserInfo& userInfo) override;
    std::unique_ptr<NotificationObservation> observe(const std::string& name,
                                                     Handler handler) override;
    static SessionBusNotificationCenter& shared();
};

// Keeps what was posted, for tests; observers of a name are called within its post, on the
// posting thread. An observation must not outlive its center.
class SimulatedNotificationCenter final : public DistributedNotificationCenter {
public:
    void post(const std::string& name) override { post(name, {}); }
    void post(const std::string& name, const UserInfo& userInfo) override;
    std::unique_ptr<NotificationObservation> observe(const std::string& name,
                                                     Handler handler) override;
    std::vector<std::string> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    // Parallel to posted(): each notification's user info (empty without one).
    std::vector<UserInfo> userInfos() const {
        std::lock_guard lock(mutex_);
        return userInfos_;
    }

private:
    struct Observer {
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex mutex_;
    std::vector<std::string> posted_;
    std::vector<UserInfo> userInfos_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObserver_ = 0;
};

} // namespace torvane::platform::notifications
