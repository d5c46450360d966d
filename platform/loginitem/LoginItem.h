#pragma once
// Opening the app when the user logs in. On Linux desktops this is an XDG autostart entry (a
// desktop entry in the user's autostart folder), which every common desktop honours; tests and
// demos use the simulated form.

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace torvane::platform {

// Why the login item could not be changed.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoginItem {
public:
    virtual ~LoginItem() = default;
    // The app opens at login.
    virtual bool isRegistered() const = 0;
    // Opens the app at every login from now on. Throws LoginItemError.
    virtual void registerApp() = 0;
    // Stops opening the app at login. Throws LoginItemError.
    virtual void unregisterApp() = 0;
};

// An XDG autostart entry named "torvane.desktop" in `autostartFolder`. Its command line carries
// `launchArgument`, by which the app tells a start at login from one the user asked for.
class AutostartLoginItem final : public LoginItem {
public:
    static constexpr const char* launchArgument = "--autostart";

    AutostartLoginItem(QString autostartFolder, QString executable, QString appName);
    // The user's own autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart)
    // and this process's program.
    static AutostartLoginItem forCurrentUser();

    bool isRegistered() const override;
    void registerApp() override;
    void unregisterApp() override;

    QString entryPath() const;
    // The entry's text: the program quoted and escaped as desktop entries require. Throws
    // LoginItemError for a program path that no entry can hold (a line break).
    std::string entryText() const;

private:
    QString folder_;
    QString executable_;
    QString appName_;
};

// In memory, for tests and demos; `failWith` makes every change fail with that text.
class SimulatedLoginItem final : public LoginItem {
public:
    bool isRegistered() const override { return registered_; }
    void registerApp() override;
    void unregisterApp() override;

    std::optional<std::string> failWith;
    int registrations = 0;

private:
    bool registered_ = false;
};

} // namespace torvane::platform
