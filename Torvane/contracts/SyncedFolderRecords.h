#pragma once
// Synced folders, the app folder, and the ideas for spending saved time.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// What a synced item is.
enum class SyncedFolderKind { file, folder };
template <>
struct EnumTable<SyncedFolderKind> {
    static constexpr std::string_view name = "SyncedFolderKind";
    static constexpr EnumEntry<SyncedFolderKind> entries[] = {
        {SyncedFolderKind::file, "file"},
        {SyncedFolderKind::folder, "folder"},
    };
};

// Where a synced item stands.
enum class SyncedFolderState { failed, synced, syncing, waiting };
template <>
struct EnumTable<SyncedFolderState> {
    static constexpr std::string_view name = "SyncedFolderState";
    static constexpr EnumEntry<SyncedFolderState> entries[] = {
        {SyncedFolderState::failed, "failed"},
        {SyncedFolderState::synced, "synced"},
        {SyncedFolderState::syncing, "syncing"},
        {SyncedFolderState::waiting, "waiting"},
    };
};

// One synced folder or file with its progress.
struct SyncedFolder {
    std::optional<std::int64_t> bytes{};
    std::optional<std::int64_t> completed{};
    std::optional<std::string> error{};
    std::optional<std::int64_t> files{};
    std::string id;
    SyncedFolderKind kind{};
    std::string name;
    std::string path;
    std::optional<std::int64_t> pendingDeletions{};
    std::optional<std::int64_t> skipped{};
    SyncedFolderState state{};
    std::optional<std::string> syncedAt{};
    std::optional<std::int64_t> total{};

    friend bool operator==(const SyncedFolder&, const SyncedFolder&);
};
TORVANE_DESCRIBE_RECORD(SyncedFolder, (bytes, completed, error, files, id, kind, name, path,
                                       pendingDeletions, skipped, state, syncedAt, total))

// The app folder, where files the assistant saves for the user arrive.
struct AppFolderStatus {
    std::optional<std::string> error{};
    std::int64_t files = 0;
    std::string path;
    std::optional<std::string> syncedAt{};

    friend bool operator==(const AppFolderStatus&, const AppFolderStatus&);
};
TORVANE_DESCRIBE_RECORD(AppFolderStatus, (error, files, path, syncedAt))

// The whole synced-folder state: result of the synced-folder methods, payload of
// "syncedFolders.updated".
struct SyncedFoldersSnapshot {
    AppFolderStatus appFolder;
    std::vector<SyncedFolder> folders;

    friend bool operator==(const SyncedFoldersSnapshot&, const SyncedFoldersSnapshot&);
};
TORVANE_DESCRIBE_RECORD(SyncedFoldersSnapshot, (appFolder, folders))

// Parameters of "syncedFolders.add".
struct SyncedFoldersAddParameters {
    std::vector<std::string> paths;

    friend bool operator==(const SyncedFoldersAddParameters&, const SyncedFoldersAddParameters&);
};
TORVANE_DESCRIBE_RECORD(SyncedFoldersAddParameters, (paths))

// Parameters of "syncedFolders.remove" and "syncedFolders.confirmDeletions".
struct SyncedFolderParameters {
    std::string id;

    friend bool operator==(const SyncedFolderParameters&, const SyncedFolderParameters&);
};
TORVANE_DESCRIBE_RECORD(SyncedFolderParameters, (id))

// One idea for spending saved time.
struct TimeBackIdea {
    std::string detail;
    std::string symbol;
    std::string title;

    friend bool operator==(const TimeBackIdea&, const TimeBackIdea&);
};
TORVANE_DESCRIBE_RECORD(TimeBackIdea, (detail, symbol, title))

// Result of "timeBack.ideas".
struct TimeBackIdeas {
    std::vector<TimeBackIdea> ideas;

    friend bool operator==(const TimeBackIdeas&, const TimeBackIdeas&);
};
TORVANE_DESCRIBE_RECORD(TimeBackIdeas, (ideas))

} // namespace torvane::contracts
