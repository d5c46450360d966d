#pragma once
// What the app must know before it launches the runtime host: the record sent with
// "app.configure" and the host process's whole environment, gathered from the app-info record,
// ".env.client" among the app's resources and the app's own environment.

#include "Torvane/contracts/RuntimeSessionRecords.h"
#include "Torvane/core/Clock.h"
#include "platform/appinfo/AppBundle.h"

#include <QString>
#include <map>
#include <string>

namespace torvane::identity {

using contracts::RuntimeConfiguration;

using Environment = std::map<std::string, std::string>;

struct AppConfiguration {
    RuntimeConfiguration runtime;
    Environment subprocessEnvironment;

    AppConfiguration() = default;
    AppConfiguration(RuntimeConfiguration runtime, Environment subprocessEnvironment)
        : runtime(std::move(runtime))
        , subprocessEnvironment(std::move(subprocessEnvironment)) {}

    // Everything a load reads. `current()` is the running app's: its bundle, its process
    // environment, the user's data home and the system clock.
    struct Sources {
        platform::AppBundle bundle;
        Environment processEnvironment;
        QString applicationSupport;
        const Clock* clock = &Clock::system();

        static Sources current();
    };

    // Reads every source afresh; throws ConfigurationError, or FileReadError when
    // ".env.client" cannot be read.
    static AppConfiguration load();
    static AppConfiguration load(const Sources& sources);

    // A packaged build's resources hold "RuntimeHost".
    static bool isPackaged();
    static bool isPackaged(const platform::AppBundle& bundle);

    // The update feed is a string of at least one character.
    static bool updatesEnabled();
    static bool updatesEnabled(const platform::AppBundle& bundle);

    // The app-info value of `key` when it is a non-empty string; else
    // ConfigurationError::invalidSetting(key).
    static std::string infoString(const std::string& key);
    static std::string infoString(const platform::AppBundle& bundle, const std::string& key);

    // The variables of an environment file's text (see the file's rules in the source).
    static Environment parseEnvironmentFile(const QString& text);
    // Reads and parses the file; throws FileReadError when it is missing, unreadable or not UTF-8.
    static Environment readEnvironmentFile(const QString& path);
    // The value trimmed and stripped of its whole run of trailing "/".
    static std::string normalizedURL(const std::string& value);
    // The user's data home (the XDG data home on Linux).
    static QString defaultApplicationSupportDirectory();

    bool operator==(const AppConfiguration&) const = default;
};

} // namespace torvane::identity
