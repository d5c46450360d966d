#pragma once
// Notifications that every process of the user's session can hear, each known by its name.
// On Linux they travel as one broadcast signal on the session bus that carries the name:
// object path "/dev/torvane/DistributedNotifications", interface
// "dev.torvane.DistributedNotifications", member "Posted", one string argument (the name),
// so an observer matches on arg0. A notification with user info carries it as a second
// argument, a dictionary of texts (a{ss}).

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace torvane::platform::notifications {

inline constexpr const char* busPath = "/dev/torvane/DistributedNotifications";
inline constexpr const char* busInterface = "dev.torvane.DistributedNotifications";
inline constexpr const char* busMember = "Posted";

class DistributedNotificationCenter {
public:
    virtual ~DistributedNotificationCenter() = default;
    using UserInfo = std::map<std::string, std::string>;

    // Posts the name with no object and no payload; best effort, never fails.
    virtual void post(const std::string& name) = 0;
    // Posts the name with a dictionary of texts; best effort, never fails.
    virtual void post(const std::string& name, const UserInfo& userInfo) = 0;
};

// The session bus; posting without a session bus does nothing.
class SessionBusNotificationCenter final : public DistributedNotificationCenter {
public:
    void post(const std::string& name) override;
    void post(const std::string& name, const UserInfo& userInfo) override;
    static SessionBusNotificationCenter& shared();
};

// Keeps what was posted, for tests.
class SimulatedNotificationCenter final : public DistributedNotificationCenter {
public:
    void post(const std::string& name) override { post(name, {}); }
    void post(const std::string& name, const UserInfo& userInfo) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(name);
        userInfos_.push_back(userInfo);
    }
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
    mutable std::mutex mutex_;
    std::vector<std::string> posted_;
    std::vector<UserInfo> userInfos_;
};

} // namespace torvane::platform::notifications
