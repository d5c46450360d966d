#pragma once
// The app's feature flags: those that came with the runtime's version, the user's local
// override, and the effective value the rest of the app reads. Analytics hands it every version
// it accepts (through `analyticsHook()`) and takes back the flag properties of the effective
// flags.
//
// GUI thread only.

#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/core/AppFlags.h"
#include "Torvane/core/UserDefaults.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

namespace torvane::shell {

class AppFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app's one set of flags comes from the application.")
    // "list" or "window".
    Q_PROPERTY(QString justInTimeShows READ justInTimeShowsText NOTIFY currentChanged)
    // "", "list" or "window".
    Q_PROPERTY(QString justInTimeShowsOverride READ overrideText WRITE setOverrideText NOTIFY
                   justInTimeShowsOverrideChanged)

public:
    static constexpr const char* overrideKey = "experiments.justInTimeShows";
    static constexpr contracts::VersionFlags defaults{contracts::JustInTimeShows::list};

    explicit AppFlags(identity::UserDefaults& defaults, QObject* parent = nullptr);

    // The process's instance, on the app's preferences.
    static AppFlags& shared();

    const contracts::VersionFlags& current() const { return current_; }
    const contracts::VersionFlags& fromVersion() const { return fromVersion_; }
    const std::optional<contracts::JustInTimeShows>& justInTimeShowsOverride() const {
        return override_;
    }
    // Every write persists the override (none removes the key) and recomputes `current`.
    void setJustInTimeShowsOverride(std::optional<contracts::JustInTimeShows> value);
    // The runtime's flags (none means the defaults), then `current` recomputed.
    void update(const std::optional<contracts::VersionFlags>& flags);

    // What analytics calls with each accepted version.
    identity::AppFlagsHook& analyticsHook() { return hook_; }

    QString justInTimeShowsText() const;
    QString overrideText() const;
    void setOverrideText(const QString& value);

signals:
    void currentChanged();
    void fromVersionChanged();
    void justInTimeShowsOverrideChanged();

private:
    class Hook final : public identity::AppFlagsHook {
    public:
        explicit Hook(AppFlags& flags)
            : flags_(flags) {}
        identity::FlagProperties
        update(const std::optional<contracts::VersionFlags>& flags) override;

    private:
        AppFlags& flags_;
    };

    void apply();

    identity::UserDefaults& defaults_;
    contracts::VersionFlags current_ = defaults;
    std::optional<contracts::JustInTimeShows> override_;
    contracts::VersionFlags fromVersion_ = defaults;
    Hook hook_{*this};
};

} // namespace torvane::shell
