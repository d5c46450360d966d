#pragma once
// The chat folders as the app holds them: a folder, one complete book of folders and filings,
// which book is in force, how new chats get filed, and the two small records of a sort run.
// The host sends books and folders in its snapshots; the app never stores them itself.

#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/messages/Timestamp.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::home::organization {

// One chat folder. `color` indexes the folder palette in use.
struct Folder {
    std::string id;
    std::string name;
    std::int64_t color = 0;
    std::optional<std::string> description;

    static Folder from(const contracts::HomeFolder& record);
    // The host's record of this folder, as a new folder travels to it.
    contracts::HomeFolder shared() const;

    friend bool operator==(const Folder&, const Folder&) = default;
};

// One complete state of folders and filings; every map is keyed by chat id.
struct Book {
    std::vector<Folder> folders;
    std::map<std::string, std::string> folderOf;
    std::map<std::string, std::string> declinedFolders;
    std::map<std::string, std::string> classified;
    std::string classifiedFor;
    std::set<std::string> sure;
    std::set<std::string> autoFiled;
    // When the automatic organizer last ran over this book.
    std::optional<messages::Instant> ranAt;

    static Book from(const contracts::HomeFolderBook& record);

    // The first folder with this id; none without an id.
    const Folder* folder(const std::optional<std::string>& id) const;
    // The folder the chat is filed in; none for no chat, no filing, or a filing that names a
    // folder the book does not hold.
    const Folder* folderOfChat(const std::optional<std::string>& chatID) const;
    // The folder set's signature, which the host's classification names: each folder as
    // id "=" name "=" description, sorted by code point and joined with "|".
    std::string signature() const;

    friend bool operator==(const Book&, const Book&) = default;
};

// The host's run time of a book: an internet date-time with a zone and whole seconds only;
// anything else reads as a book the organizer has not run over.
std::optional<messages::Instant> readRanAt(const std::optional<std::string>& text);

// Which book is in force.
enum class FolderMode { manual, auto_ };
// How new chats are filed.
enum class Assignment { auto_, manual };
// Which chats a sort run files; the raw values are the host's.
enum class SortKind { firstRun, resortAll, unfiled };

// The outcome of a finished run.
struct SortSummary {
    std::int64_t chats = 0;
    std::int64_t folders = 0;
    std::int64_t unfiled = 0;
    friend bool operator==(const SortSummary&, const SortSummary&) = default;
};

// The user's words for the enumerations.
std::string_view label(FolderMode mode);
std::string_view title(Assignment assignment);
std::string_view note(Assignment assignment);
// What the folder options say about suggestions under this assignment.
std::string_view suggestionsNote(Assignment assignment);

// The host's values of the same names.
contracts::HomeFolderMode wire(FolderMode mode);
contracts::HomeFolderMode wire(Assignment assignment);
contracts::HomeFolderSortKind wire(SortKind kind);
FolderMode folderModeOf(contracts::HomeFolderMode mode);
Assignment assignmentOf(contracts::HomeFolderMode mode);
std::optional<SortKind> sortKindOf(contracts::HomeFolderSortKind kind);

} // namespace torvane::home::organization

namespace torvane::contracts {

template <>
struct EnumTable<home::organization::FolderMode> {
    static constexpr std::string_view name = "FolderMode";
    static constexpr EnumEntry<home::organization::FolderMode> entries[] = {
        {home::organization::FolderMode::manual, "manual"},
        {home::organization::FolderMode::auto_, "auto"},
    };
};
template <>
struct EnumTable<home::organization::Assignment> {
    static constexpr std::string_view name = "Assignment";
    static constexpr EnumEntry<home::organization::Assignment> entries[] = {
        {home::organization::Assignment::auto_, "auto"},
        {home::organization::Assignment::manual, "manual"},
    };
};
template <>
struct EnumTable<home::organization::SortKind> {
    static constexpr std::string_view name = "SortKind";
    static constexpr EnumEntry<home::organization::SortKind> entries[] = {
        {home::organization::SortKind::firstRun, "firstRun"},
        {home::organization::SortKind::resortAll, "resortAll"},
        {home::organization::SortKind::unfiled, "unfiled"},
    };
};

} // namespace torvane::contracts
