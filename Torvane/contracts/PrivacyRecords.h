#pragma once
// The user's privacy exclusions, the always-protected apps and sites, and the day's capture log.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// What a privacy entry names.
enum class PrivacyEntryKind { app, website };
template <>
struct EnumTable<PrivacyEntryKind> {
    static constexpr std::string_view name = "PrivacyEntryKind";
    static constexpr EnumEntry<PrivacyEntryKind> entries[] = {
        {PrivacyEntryKind::app, "app"},
        {PrivacyEntryKind::website, "website"},
    };
};

// What happened to a capture.
enum class PrivacyActivityOutcome { blocked, cleanupFailed, discarded, removed };
template <>
struct EnumTable<PrivacyActivityOutcome> {
    static constexpr std::string_view name = "PrivacyActivityOutcome";
    static constexpr EnumEntry<PrivacyActivityOutcome> entries[] = {
        {PrivacyActivityOutcome::blocked, "blocked"},
        {PrivacyActivityOutcome::cleanupFailed, "cleanup_failed"},
        {PrivacyActivityOutcome::discarded, "discarded"},
        {PrivacyActivityOutcome::removed, "removed"},
    };
};

// One app or website in a privacy list; `kind` and `value` identify it.
struct PrivacyEntry {
    std::optional<std::string> applicationPath{};
    bool excluded = false;
    PrivacyEntryKind kind{};
    std::string name;
    bool protected_ = false;
    std::string value;

    friend bool operator==(const PrivacyEntry&, const PrivacyEntry&);
};
TORVANE_DESCRIBE_RECORD(PrivacyEntry, (applicationPath, excluded, kind, name, protected_, value))

// One event of the day's privacy log.
struct PrivacyActivity {
    std::optional<std::string> appName{};
    std::optional<std::string> bundleId{};
    std::string id;
    PrivacyActivityOutcome outcome{};
    std::string reason;
    std::string timestamp;
    std::optional<std::string> website{};

    // The first present of website, app name and bundle id, then " · " and the reason; the
    // reason alone without any of them.
    std::string line() const;

    friend bool operator==(const PrivacyActivity&, const PrivacyActivity&);
};
TORVANE_DESCRIBE_RECORD(PrivacyActivity,
                        (appName, bundleId, id, outcome, reason, timestamp, website))

// The whole privacy state: result of the privacy methods, payload of "privacy.updated".
struct PrivacySnapshot {
    std::vector<PrivacyActivity> activity;
    std::vector<PrivacyEntry> alwaysProtected;
    std::optional<std::string> auditError{};
    std::int64_t blocked = 0;
    std::int64_t captured = 0;
    std::string date;
    std::vector<PrivacyEntry> entries;
    bool incompleteHistory = false;

    friend bool operator==(const PrivacySnapshot&, const PrivacySnapshot&);
};
TORVANE_DESCRIBE_RECORD(PrivacySnapshot, (activity, alwaysProtected, auditError, blocked, captured,
                                          date, entries, incompleteHistory))

// Parameters of "privacy.setExcluded".
struct PrivacySetExcludedParameters {
    std::optional<std::string> applicationPath{};
    std::optional<std::string> displayName{};
    bool excluded = false;
    PrivacyEntryKind kind{};
    std::string value;

    friend bool operator==(const PrivacySetExcludedParameters&,
                           const PrivacySetExcludedParameters&);
};
TORVANE_DESCRIBE_RECORD(PrivacySetExcludedParameters,
                        (applicationPath, displayName, excluded, kind, value))

// Parameters of "privacy.removeEntry".
struct PrivacyRemoveEntryParameters {
    PrivacyEntryKind kind{};
    std::string value;

    friend bool operator==(const PrivacyRemoveEntryParameters&,
                           const PrivacyRemoveEntryParameters&);
};
TORVANE_DESCRIBE_RECORD(PrivacyRemoveEntryParameters, (kind, value))

} // namespace torvane::contracts
