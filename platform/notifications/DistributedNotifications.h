#pragma once
// Notifications that every process of the user's session can hear, each known by its name.
// On Linux they travel as one broadcast signal on the session bus that carries the name:
// object path "/dev/torvane/DistributedNotifications", interface
// "dev.torvane.DistributedNotifications", member "Posted", one string argument (the name),
// so an observer matches on arg0.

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
    // Posts the name with no object and no payload; best effort, never fails.
    virtual void post(const std::string& name) = 0;
};

// The session bus; posting without a session bus does nothing.
class SessionBusNotificationCenter final : public DistributedNotificationCenter {
public:
    void post(const std::string& name) override;
    static SessionBusNotificationCenter& shared();
};

// Keeps what was posted, for tests.
class SimulatedNotificationCenter final : public DistributedNotificationCenter {
public:
    void post(const std::string& name) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(name);
    }
    std::vector<std::string> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> posted_;
};

} // namespace torvane::platform::notifications
