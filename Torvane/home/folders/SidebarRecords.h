#pragma once
// The folder sidebar's shared measures, and the small values in which it carries chats from the
// folder computation to its list and chat rows: a listed chat, what one open folder lists, and
// the item open in the thread pane.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace SidebarMetrics {
// A row's content padding and the spacing between its items.
inline constexpr double padding = 6;
inline constexpr double spacing = 6;
// Chats an open folder lists until asked for more, and how many each "Show more" adds.
inline constexpr std::int64_t firstChats = 5;
inline constexpr std::int64_t moreChats = 10;
// Heights at zoom 1: a place or folder row, a chat row, a text button.
inline constexpr double rowHeight = 28;
inline constexpr double chatRowHeight = 24;
inline constexpr double textButtonHeight = 22;
// Where a chat's title starts under its open folder: the row's padding, the folder's chevron
// (10 × zoom) and the spacing, so the title lines up with the folder's glyph.
double chatInset(double zoom);
} // namespace SidebarMetrics

// The key of "Other" (the chats in no folder) wherever the sidebar keys something by folder; a
// folder's key is its id.
inline constexpr const char* unfiledKey = "unfiled";

// One chat listed under an open folder.
struct SidebarChat {
    std::string id; // the Home item's
    std::optional<std::string> chatID;
    std::string title;
    friend bool operator==(const SidebarChat&, const SidebarChat&) = default;
};

// What one open folder lists: the newest chats shown, and how many it holds after the Home's
// filters.
struct SidebarFolderChats {
    std::vector<SidebarChat> listed;
    std::int64_t count = 0;
    friend bool operator==(const SidebarFolderChats&, const SidebarFolderChats&) = default;
};

// The item whose thread is open in the thread pane.
struct SidebarOpenThread {
    std::string id;
    std::optional<std::string> chatID;
    // The same item, or another item of the same chat.
    bool isOf(const SidebarChat& chat) const;
    friend bool operator==(const SidebarOpenThread&, const SidebarOpenThread&) = default;
};

} // namespace torvane::home
