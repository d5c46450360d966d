#include "Torvane/home/folders/HomeFolderCopy.h"

#include <algorithm>

namespace torvane::home::HomeFolderCopy {

using organization::SortKind;

namespace {
std::string number(std::int64_t n) {
    return std::to_string(n);
}
// Texts with one variant for a sort of Other and one for the whole-book kinds.
bool isUnfiled(SortKind kind) {
    return kind == SortKind::unfiled;
}
} // namespace

std::string chatPhrase(std::int64_t n) {
    return n == 1 ? "1 chat" : number(n) + " chats";
}

std::string folderPhrase(std::int64_t n) {
    return n == 1 ? "1 folder" : number(n) + " folders";
}

std::string stayingPhrase(std::int64_t n) {
    if (n == 0) {
        return {};
    }
    return n == 1 ? " 1 stays in Other." : " " + number(n) + " stay in Other.";
}

std::string Confirm::title(SortKind kind) {
    return isUnfiled(kind) ? "Sort chats in Other?" : "Re-sort all chats?";
}

std::string Confirm::body(SortKind kind, std::int64_t unfiled) {
    if (isUnfiled(kind)) {
        return "Torvane will try to file the " + chatPhrase(unfiled) +
               " in Other into your current set of folders. "
               "Chats that fit none stay in Other, and nothing already filed moves. "
               "You can undo this action during or after the run.";
    }
    return "Torvane proposes a new set of folders and files every chat into them, replacing all "
           "of the folders you have now. You can undo this action during or after the run.";
}

std::string Confirm::start(SortKind kind) {
    return isUnfiled(kind) ? "Sort chats in Other" : "Re-sort all chats";
}

std::string Sorting::title(SortKind kind) {
    switch (kind) {
    case SortKind::firstRun:
        return "Organizing your chats\u2026";
    case SortKind::resortAll:
        return "Re-sorting all chats\u2026";
    case SortKind::unfiled:
        break;
    }
    return "Sorting chats in Other\u2026";
}

std::string Sorting::proposing(std::int64_t chats) {
    return "Proposing folders for " + number(chats) + " chats\u2026";
}

std::string Sorting::filing(std::int64_t done, std::int64_t total) {
    return "Sorting " + number(done) + " of " + number(total) + " chats\u2026";
}

std::string Sorting::filingUnfiled(std::int64_t done, std::int64_t total) {
    return "Sorted " + number(done) + " of " + number(total) + " chats in Other\u2026";
}

std::string Failed::leave(SortKind kind) {
    switch (kind) {
    case SortKind::firstRun:
        return std::string(manualButton);
    case SortKind::resortAll:
        return std::string(keepButton);
    case SortKind::unfiled:
        break;
    }
    return std::string(closeButton);
}

std::string Status::running(SortKind kind) {
    switch (kind) {
    case SortKind::firstRun:
        return "Sorting past chats\u2026";
    case SortKind::resortAll:
        return "Re-sorting all chats\u2026";
    case SortKind::unfiled:
        break;
    }
    return "Sorting chats in Other\u2026";
}

std::string Status::done(SortKind kind) {
    switch (kind) {
    case SortKind::firstRun:
        return "Your chats are in folders";
    case SortKind::resortAll:
        return "All chats re-sorted";
    case SortKind::unfiled:
        break;
    }
    return "Chats in Other sorted";
}

std::string Status::failed(SortKind kind) {
    return isUnfiled(kind) ? "Couldn't sort Other" : "Couldn't sort past chats";
}

std::string Status::summary(SortKind kind, const organization::SortSummary& s) {
    return isUnfiled(kind) ? sortedUnfiled(s.chats, s.folders, s.unfiled)
                           : sorted(s.chats, s.folders, s.unfiled);
}

std::string Status::sorted(std::int64_t chats, std::int64_t folders, std::int64_t unfiled) {
    return "Sorted " + chatPhrase(chats) + " into " + folderPhrase(folders) + "." +
           stayingPhrase(unfiled);
}

std::string Status::sortedUnfiled(std::int64_t chats, std::int64_t folders, std::int64_t unfiled) {
    // The host may count more chats left in Other than it looked at: none were filed then.
    const auto filed = std::max<std::int64_t>(chats - unfiled, 0);
    if (filed == 0) {
        return chats == 1 ? "The chat in Other didn't fit a folder."
                          : "None of the " + number(chats) + " chats in Other fit a folder.";
    }
    return "Filed " + chatPhrase(filed) + " from Other into " + folderPhrase(folders) + "." +
           stayingPhrase(unfiled);
}

std::string FolderRowMenu::describe(bool hasOne) {
    return hasOne ? "Edit Description\u2026" : "Add Description\u2026";
}

std::string RemoveFolder::title(std::string_view name) {
    return "Remove \u201C" + std::string(name) + "\u201D?";
}

std::string RemoveFolder::message(std::int64_t chats) {
    if (chats == 0) {
        return "It has no chats in it.";
    }
    if (chats == 1) {
        return "Its chat will move to the Other folder.";
    }
    return "Its " + number(chats) + " chats will move to the Other folder.";
}

} // namespace torvane::home::HomeFolderCopy
