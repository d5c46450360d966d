#pragma once
// The Home's chat folders: folder books, the mode in force and the automatic folder sorts.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// Who files chats, or who provides the folders.
enum class HomeFolderMode { auto_, manual };
template <>
struct EnumTable<HomeFolderMode> {
    static constexpr std::string_view name = "HomeFolderMode";
    static constexpr EnumEntry<HomeFolderMode> entries[] = {
        {HomeFolderMode::auto_, "auto"},
        {HomeFolderMode::manual, "manual"},
    };
};

// One folder.
struct HomeFolder {
    // Index into the nine-colour folder palette
    std::int64_t color = 0;
    std::optional<std::string> description{};
    std::string id;
    std::string name;

    friend bool operator==(const HomeFolder&, const HomeFolder&);
};
TORVANE_DESCRIBE_RECORD(HomeFolder, (color, description, id, name))

// A set of folders and the filing of chats into them; every map is keyed by chat id.
struct HomeFolderBook {
    std::vector<std::string> autoFiled;
    // Proposed folder id; empty for no proposal
    std::map<std::string, std::string> classified;
    // The folder signature `classified` was made for
    std::string classifiedFor;
    std::map<std::string, std::string> declinedFolders;
    std::map<std::string, std::string> folderOf;
    std::vector<HomeFolder> folders;
    std::optional<std::string> ranAt{};
    std::vector<std::string> sure;

    // The signature of `folders`: for each folder its id, "=", its name, "=" and its
    // description (nothing when absent); these texts sorted and joined with "|".
    std::string folderSignature() const;
    // `classified` holds for the current folders only while `classifiedFor` is their signature
    // (equal as text is: under canonical equivalence).
    bool classificationIsCurrent() const;

    friend bool operator==(const HomeFolderBook&, const HomeFolderBook&);
};
TORVANE_DESCRIBE_RECORD(HomeFolderBook, (autoFiled, classified, classifiedFor, declinedFolders,
                                         folderOf, folders, ranAt, sure))

// What a folder sort does.
enum class HomeFolderSortKind { firstRun, resortAll, unfiled };
template <>
struct EnumTable<HomeFolderSortKind> {
    static constexpr std::string_view name = "HomeFolderSortKind";
    static constexpr EnumEntry<HomeFolderSortKind> entries[] = {
        {HomeFolderSortKind::firstRun, "firstRun"},
        {HomeFolderSortKind::resortAll, "resortAll"},
        {HomeFolderSortKind::unfiled, "unfiled"},
    };
};

// Where a folder sort stands.
enum class HomeFolderSortPhase { done, failed, running };
template <>
struct EnumTable<HomeFolderSortPhase> {
    static constexpr std::string_view name = "HomeFolderSortPhase";
    static constexpr EnumEntry<HomeFolderSortPhase> entries[] = {
        {HomeFolderSortPhase::done, "done"},
        {HomeFolderSortPhase::failed, "failed"},
        {HomeFolderSortPhase::running, "running"},
    };
};

// What a running sort is doing.
enum class HomeFolderSortStep { filing, filingUnfiled, proposing, starting };
template <>
struct EnumTable<HomeFolderSortStep> {
    static constexpr std::string_view name = "HomeFolderSortStep";
    static constexpr EnumEntry<HomeFolderSortStep> entries[] = {
        {HomeFolderSortStep::filing, "filing"},
        {HomeFolderSortStep::filingUnfiled, "filingUnfiled"},
        {HomeFolderSortStep::proposing, "proposing"},
        {HomeFolderSortStep::starting, "starting"},
    };
};

// Why a sort failed.
enum class HomeFolderSortFailure { failed, noChats, noFolders, tooFewFiled };
template <>
struct EnumTable<HomeFolderSortFailure> {
    static constexpr std::string_view name = "HomeFolderSortFailure";
    static constexpr EnumEntry<HomeFolderSortFailure> entries[] = {
        {HomeFolderSortFailure::failed, "failed"},
        {HomeFolderSortFailure::noChats, "noChats"},
        {HomeFolderSortFailure::noFolders, "noFolders"},
        {HomeFolderSortFailure::tooFewFiled, "tooFewFiled"},
    };
};

// The outcome of a sort.
struct HomeFolderSortSummary {
    std::int64_t chats = 0;
    std::int64_t folders = 0;
    std::int64_t unfiled = 0;

    friend bool operator==(const HomeFolderSortSummary&, const HomeFolderSortSummary&);
};
TORVANE_DESCRIBE_RECORD(HomeFolderSortSummary, (chats, folders, unfiled))

// An automatic sort of chats into folders.
struct HomeFolderSort {
    std::int64_t done = 0;
    std::optional<HomeFolderSortFailure> failure{};
    std::vector<HomeFolder> found;
    std::string id;
    HomeFolderSortKind kind{};
    std::optional<std::string> message{};
    HomeFolderSortPhase phase{};
    // 0 to 1
    double progress = 0;
    HomeFolderSortStep step{};
    std::optional<HomeFolderSortSummary> summary{};
    std::int64_t total = 0;

    friend bool operator==(const HomeFolderSort&, const HomeFolderSort&);
};
TORVANE_DESCRIBE_RECORD(HomeFolderSort, (done, failure, found, id, kind, message, phase, progress,
                                         step, summary, total))

// The folder state: result of "homeFolders.snapshot" and "homeFolders.act", payload of
// "homeFolders.updated".
struct HomeFoldersSnapshot {
    HomeFolderMode assignment{};
    std::optional<HomeFolderBook> auto_{};
    // Absent counts as on
    std::optional<bool> enabled{};
    HomeFolderMode folderMode{};
    HomeFolderBook manual;
    std::int64_t revision = 0;
    std::optional<HomeFolderSort> sort{};

    // The feature is on unless `enabled` is false.
    bool isEnabled() const { return enabled.value_or(true); }
    // The book in force: `manual`, or for "auto" the automatic book (empty while absent).
    HomeFolderBook bookInForce() const;

    friend bool operator==(const HomeFoldersSnapshot&, const HomeFoldersSnapshot&);
};
TORVANE_DESCRIBE_RECORD(HomeFoldersSnapshot,
                        (assignment, auto_, enabled, folderMode, manual, revision, sort))

} // namespace torvane::contracts
