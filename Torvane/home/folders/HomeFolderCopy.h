#pragma once
// Every user-visible text of the chat folders, in one catalogue: plain constants and small
// builders that take a sort kind, counts or a name. Numbers are plain decimal digits, and the
// singular form is used for exactly 1 only.

#include "Torvane/home/folders/FolderRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane::home::HomeFolderCopy {

// "1 chat" / "n chats", and the same for folders.
std::string chatPhrase(std::int64_t n);
std::string folderPhrase(std::int64_t n);
// Nothing for 0; " 1 stays in Other." for 1; " n stay in Other." otherwise.
std::string stayingPhrase(std::int64_t n);

namespace Choice {
inline constexpr std::string_view title = "You can organize chats into folders";
inline constexpr std::string_view subtitle =
    "Pick how to start. You can change this later in Folder options (the \u22EF menu next to "
    "Folders).";
inline constexpr std::string_view autoTitle = "Automatically organize";
inline constexpr std::string_view autoNote =
    "Torvane proposes folders, then adds past and future chats to these folders.";
inline constexpr std::string_view autoButton = "Sort them for me";
inline constexpr std::string_view manualTitle = "Manually organize";
inline constexpr std::string_view manualNote =
    "Make your own folders and add chats into them yourself.";
inline constexpr std::string_view manualButton = "I\u2019ll make my own";
inline constexpr std::string_view close = "Not now";
} // namespace Choice

namespace Demo {
inline constexpr std::string_view windowTitle = "Home";
inline constexpr std::string_view sortFolders[] = {"Work", "Hobbies", "Personal"};
inline constexpr std::string_view madeFolder = "Work";
} // namespace Demo

namespace Confirm {
std::string title(organization::SortKind kind);
std::string body(organization::SortKind kind, std::int64_t unfiled);
inline constexpr std::string_view cancel = "Cancel";
std::string start(organization::SortKind kind);
inline constexpr std::string_view cantSortUnfiled = "Can't sort chats in Other yet";
inline constexpr std::string_view ok = "OK";
} // namespace Confirm

namespace Sorting {
std::string title(organization::SortKind kind);
inline constexpr std::string_view background =
    "Close this window and keep sorting in the background";
inline constexpr std::string_view undo = "Undo";
inline constexpr std::string_view done = "Done";
inline constexpr std::string_view undoLater =
    "You can still undo it from above your folders until you dismiss it there.";
inline constexpr std::string_view starting = "Starting\u2026";
// The counted progress texts keep the plural word, also for 1.
std::string proposing(std::int64_t chats);
std::string filing(std::int64_t done, std::int64_t total);
std::string filingUnfiled(std::int64_t done, std::int64_t total);
} // namespace Sorting

namespace Failed {
inline constexpr std::string_view title = "Couldn\u2019t sort your chats";
inline constexpr std::string_view manualButton = "Organize Manually";
inline constexpr std::string_view keepButton = "Keep Current Folders";
inline constexpr std::string_view closeButton = "Close";
inline constexpr std::string_view retryButton = "Try Again";
std::string leave(organization::SortKind kind);
inline constexpr std::string_view notConnected = "Torvane isn't connected yet.";
inline constexpr std::string_view noChats = "There are no chats to sort yet.";
inline constexpr std::string_view noFolders = "Torvane didn't propose any folders. Try again.";
} // namespace Failed

namespace Status {
std::string running(organization::SortKind kind);
std::string done(organization::SortKind kind);
std::string failed(organization::SortKind kind);
std::string summary(organization::SortKind kind, const organization::SortSummary& summary);
std::string sorted(std::int64_t chats, std::int64_t folders, std::int64_t unfiled);
std::string sortedUnfiled(std::int64_t chats, std::int64_t folders, std::int64_t unfiled);
inline constexpr std::string_view undo = "Undo";
inline constexpr std::string_view retry = "Try Again";
inline constexpr std::string_view dismiss = "Dismiss";
inline constexpr std::string_view help = "Show details";
} // namespace Status

namespace FolderOptions {
inline constexpr std::string_view name = "Folder options";
inline constexpr std::string_view help = "Folder options";
inline constexpr std::string_view newChatsSection = "Folder settings";
inline constexpr std::string_view autoTitle = "Auto file";
inline constexpr std::string_view autoNote =
    "Torvane automatically files a chat to a folder when it is confident.";
inline constexpr std::string_view manualTitle = "Manual file";
inline constexpr std::string_view manualNote = "You file each chat to a folder.";
inline constexpr std::string_view suggestionsSection = "Folder suggestions";
inline constexpr std::string_view showSuggestions = "Show folder suggestions";
inline constexpr std::string_view autoSuggestionsNote = "Torvane suggests a folder if unsure.";
inline constexpr std::string_view manualSuggestionsNote =
    "Torvane suggests a folder only when it's confident.";
inline constexpr std::string_view sortSection = "Sort actions";
inline constexpr std::string_view resortAll = "Re-sort all chats";
inline constexpr std::string_view sortUnfiled = "Sort chats in Other";
inline constexpr std::string_view showProgress = "Show sorting progress\u2026";
} // namespace FolderOptions

namespace SortUnfiled {
inline constexpr std::string_view noFolders =
    "Make a folder first, so there's somewhere to file chats.";
inline constexpr std::string_view noChats = "Every chat is already in a folder.";
inline constexpr std::string_view tooFewFiled =
    "File at least 3 chats into folders first, so Torvane can learn what goes where.";
} // namespace SortUnfiled

namespace FolderRowMenu {
inline constexpr std::string_view rename = "Rename\u2026";
std::string describe(bool hasOne);
inline constexpr std::string_view describeTitle = "Folder Description";
inline constexpr std::string_view describePlaceholder = "What goes in this folder";
inline constexpr std::string_view describeSave = "Save";
inline constexpr std::string_view color = "Color";
inline constexpr std::string_view moveUp = "Move Up";
inline constexpr std::string_view moveDown = "Move Down";
inline constexpr std::string_view remove = "Remove Folder";
inline constexpr std::string_view help = "Rename, describe, color, reorder, remove";
} // namespace FolderRowMenu

namespace RemoveFolder {
std::string title(std::string_view name);
std::string message(std::int64_t chats);
inline constexpr std::string_view remove = "Remove";
inline constexpr std::string_view dontAsk = "Don\u2019t ask again";
} // namespace RemoveFolder

namespace Sidebar {
inline constexpr std::string_view emptyTitle = "Make your first folder";
inline constexpr std::string_view emptyNote =
    "Click + above, then drag chats onto it, or file one from its row's folder menu.";
} // namespace Sidebar

// What the folder model itself shows when an edit could not be saved and the host's state
// could not be read back either: the edit is taken back.
namespace Sync {
inline constexpr std::string_view notSaved =
    "Your folder change couldn\u2019t be saved, so it was undone.";
} // namespace Sync

} // namespace torvane::home::HomeFolderCopy
