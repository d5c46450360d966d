#include "Torvane/home/folders/FolderRecords.h"

#include "Torvane/home/folders/HomeFolderCopy.h"

#include <algorithm>

namespace torvane::home::organization {

Folder Folder::from(const contracts::HomeFolder& record) {
    return Folder{record.id, record.name, record.color, record.description};
}

contracts::HomeFolder Folder::shared() const {
    contracts::HomeFolder record;
    record.color = color;
    record.description = description;
    record.id = id;
    record.name = name;
    return record;
}

Book Book::from(const contracts::HomeFolderBook& record) {
    Book book;
    book.folders.reserve(record.folders.size());
    for (const auto& folder : record.folders) {
        book.folders.push_back(Folder::from(folder));
    }
    book.folderOf = record.folderOf;
    book.declinedFolders = record.declinedFolders;
    book.classified = record.classified;
    book.classifiedFor = record.classifiedFor;
    book.sure = {record.sure.begin(), record.sure.end()};
    book.autoFiled = {record.autoFiled.begin(), record.autoFiled.end()};
    book.ranAt = readRanAt(record.ranAt);
    return book;
}

const Folder* Book::folder(const std::optional<std::string>& id) const {
    if (!id) {
        return nullptr;
    }
    const auto found =
        std::find_if(folders.begin(), folders.end(), [&](const Folder& f) { return f.id == *id; });
    return found == folders.end() ? nullptr : &*found;
}

const Folder* Book::folderOfChat(const std::optional<std::string>& chatID) const {
    if (!chatID) {
        return nullptr;
    }
    const auto filed = folderOf.find(*chatID);
    if (filed == folderOf.end()) {
        return nullptr;
    }
    return folder(filed->second);
}

std::string Book::signature() const {
    std::vector<std::string> parts;
    parts.reserve(folders.size());
    for (const auto& f : folders) {
        parts.push_back(f.id + "=" + f.name + "=" + f.description.value_or(""));
    }
    // UTF-8 bytes sort in code point order.
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += '|';
        }
        out += parts[i];
    }
    return out;
}

std::optional<messages::Instant> readRanAt(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Whole seconds only: a fraction means the text is not in the host's form.
    if (text->find('.') != std::string::npos) {
        return std::nullopt;
    }
    return messages::parseTimestamp(*text);
}

std::string_view label(FolderMode mode) {
    return mode == FolderMode::manual ? "Manual" : "Auto";
}

std::string_view title(Assignment assignment) {
    return assignment == Assignment::auto_ ? HomeFolderCopy::FolderOptions::autoTitle
                                           : HomeFolderCopy::FolderOptions::manualTitle;
}

std::string_view note(Assignment assignment) {
    return assignment == Assignment::auto_ ? HomeFolderCopy::FolderOptions::autoNote
                                           : HomeFolderCopy::FolderOptions::manualNote;
}

std::string_view suggestionsNote(Assignment assignment) {
    return assignment == Assignment::auto_ ? HomeFolderCopy::FolderOptions::autoSuggestionsNote
                                           : HomeFolderCopy::FolderOptions::manualSuggestionsNote;
}

// The app's enumerations and the host's share their text values: one goes to the other by
// that text, through the tables of both.
contracts::HomeFolderMode wire(FolderMode mode) {
    return *contracts::enumValue<contracts::HomeFolderMode>(contracts::jsonString(mode));
}
contracts::HomeFolderMode wire(Assignment assignment) {
    return *contracts::enumValue<contracts::HomeFolderMode>(contracts::jsonString(assignment));
}
contracts::HomeFolderSortKind wire(SortKind kind) {
    return *contracts::enumValue<contracts::HomeFolderSortKind>(contracts::jsonString(kind));
}
FolderMode folderModeOf(contracts::HomeFolderMode mode) {
    return *contracts::enumValue<FolderMode>(contracts::jsonString(mode));
}
Assignment assignmentOf(contracts::HomeFolderMode mode) {
    return *contracts::enumValue<Assignment>(contracts::jsonString(mode));
}
std::optional<SortKind> sortKindOf(contracts::HomeFolderSortKind kind) {
    return contracts::enumValue<SortKind>(contracts::jsonString(kind));
}

} // namespace torvane::home::organization
