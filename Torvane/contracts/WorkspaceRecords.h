#pragma once
// The Google Workspace connection: account, read and write grants, and each source's sync state.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// A Workspace source that the host reads.
enum class WorkspaceObserver { calendar, drive, gmail };
template <>
struct EnumTable<WorkspaceObserver> {
    static constexpr std::string_view name = "WorkspaceObserver";
    static constexpr EnumEntry<WorkspaceObserver> entries[] = {
        {WorkspaceObserver::calendar, "calendar"},
        {WorkspaceObserver::drive, "drive"},
        {WorkspaceObserver::gmail, "gmail"},
    };
};

// The name the user sees for a Workspace source ("Calendar", "Drive & Docs", "Gmail"). Every
// source, in order, is enumValues<WorkspaceObserver>().
std::string_view title(WorkspaceObserver observer);

// A write permission for a Workspace service.
enum class WorkspaceWriteGrant { calendar, driveSuite, gmail };
template <>
struct EnumTable<WorkspaceWriteGrant> {
    static constexpr std::string_view name = "WorkspaceWriteGrant";
    static constexpr EnumEntry<WorkspaceWriteGrant> entries[] = {
        {WorkspaceWriteGrant::calendar, "calendar"},
        {WorkspaceWriteGrant::driveSuite, "drive_suite"},
        {WorkspaceWriteGrant::gmail, "gmail"},
    };
};

// The connection state of the account.
enum class WorkspaceState { connected, disconnected, reconnectRequired };
template <>
struct EnumTable<WorkspaceState> {
    static constexpr std::string_view name = "WorkspaceState";
    static constexpr EnumEntry<WorkspaceState> entries[] = {
        {WorkspaceState::connected, "connected"},
        {WorkspaceState::disconnected, "disconnected"},
        {WorkspaceState::reconnectRequired, "reconnect_required"},
    };
};

// The outcome of a connect or write request.
enum class WorkspaceConnectState { authorizationStarted, connected };
template <>
struct EnumTable<WorkspaceConnectState> {
    static constexpr std::string_view name = "WorkspaceConnectState";
    static constexpr EnumEntry<WorkspaceConnectState> entries[] = {
        {WorkspaceConnectState::authorizationStarted, "authorization_started"},
        {WorkspaceConnectState::connected, "connected"},
    };
};

// The host's delivery mode for the Workspace connection.
enum class WorkspaceDeliveryMode { cloud, localOnly };
template <>
struct EnumTable<WorkspaceDeliveryMode> {
    static constexpr std::string_view name = "WorkspaceDeliveryMode";
    static constexpr EnumEntry<WorkspaceDeliveryMode> entries[] = {
        {WorkspaceDeliveryMode::cloud, "cloud"},
        {WorkspaceDeliveryMode::localOnly, "local_only"},
    };
};

// The sync state of one source.
struct WorkspaceObserverStatus {
    std::optional<std::string> lastSyncAt{};
    std::optional<std::string> lastSyncError{};

    friend bool operator==(const WorkspaceObserverStatus&, const WorkspaceObserverStatus&);
};
TORVANE_DESCRIBE_RECORD(WorkspaceObserverStatus, (lastSyncAt, lastSyncError))

// The whole Workspace state: result of "workspace.snapshot", payload of "workspace.updated".
struct WorkspaceSnapshot {
    std::optional<WorkspaceDeliveryMode> deliveryMode{};
    std::optional<std::string> email{};
    // Keyed by the observer's JSON string; keys are not checked
    std::map<std::string, WorkspaceObserverStatus> observers;
    std::vector<WorkspaceObserver> readGrants;
    WorkspaceState state{};
    std::vector<WorkspaceWriteGrant> writeGrants;

    friend bool operator==(const WorkspaceSnapshot&, const WorkspaceSnapshot&);
};
TORVANE_DESCRIBE_RECORD(WorkspaceSnapshot,
                        (deliveryMode, email, observers, readGrants, state, writeGrants))

// Result of "workspace.connect" and "workspace.authorizeWrite".
struct WorkspaceConnectResult {
    WorkspaceSnapshot snapshot;
    WorkspaceConnectState state{};

    friend bool operator==(const WorkspaceConnectResult&, const WorkspaceConnectResult&);
};
TORVANE_DESCRIBE_RECORD(WorkspaceConnectResult, (snapshot, state))

// Parameters of "workspace.connect"; no observer connects the account as a whole.
struct WorkspaceConnectParameters {
    std::optional<WorkspaceObserver> observer{};

    friend bool operator==(const WorkspaceConnectParameters&, const WorkspaceConnectParameters&);
};
TORVANE_DESCRIBE_RECORD(WorkspaceConnectParameters, (observer))

// Parameters of "workspace.authorizeWrite".
struct WorkspaceWriteGrantParameters {
    WorkspaceWriteGrant grant{};

    friend bool operator==(const WorkspaceWriteGrantParameters&,
                           const WorkspaceWriteGrantParameters&);
};
TORVANE_DESCRIBE_RECORD(WorkspaceWriteGrantParameters, (grant))

} // namespace torvane::contracts
