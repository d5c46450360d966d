#pragma once
// Parameters and results of the chat methods: sending, editing, reading, saving, hiding, deleting,
// fetching, stopping, searching, opening links and adding files.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// Where in the app the user saw or read an item.
enum class SuggestionSurface { cursor, dock, home };
template <>
struct EnumTable<SuggestionSurface> {
    static constexpr std::string_view name = "SuggestionSurface";
    static constexpr EnumEntry<SuggestionSurface> entries[] = {
        {SuggestionSurface::cursor, "cursor"},
        {SuggestionSurface::dock, "dock"},
        {SuggestionSurface::home, "home"},
    };
};

// One user message for "chat.send" and "chat.sendWithCurrentScreen".
struct ChatSendParameters {
    std::string chatId;
    // The pending copy's UUID, upper-case 36-character form; the app always sends it
    std::optional<std::string> clientMessageId{};
    std::string text;

    friend bool operator==(const ChatSendParameters&, const ChatSendParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatSendParameters, (chatId, clientMessageId, text))

// A new text for an earlier message, for "chat.editMessage".
struct ChatEditMessageParameters {
    std::string chatId;
    std::string clientMessageId;
    std::string messageId;
    std::string text;

    friend bool operator==(const ChatEditMessageParameters&, const ChatEditMessageParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatEditMessageParameters, (chatId, clientMessageId, messageId, text))

// The answer to "chat.send", "chat.sendWithCurrentScreen" and "chat.editMessage".
struct ChatSendResult {
    bool accepted = false;
    // When present and different, the chat the message went into instead
    std::optional<std::string> chatId{};
    std::optional<std::string> reply{};
    std::optional<std::string> reason{};

    friend bool operator==(const ChatSendResult&, const ChatSendResult&);
};
TORVANE_DESCRIBE_RECORD(ChatSendResult, (accepted, chatId, reply, reason))

// Marks a chat read, for "chat.markRead".
struct ChatMarkReadParameters {
    std::string chatId;
    std::optional<SuggestionSurface> surface{};
    std::string through;

    friend bool operator==(const ChatMarkReadParameters&, const ChatMarkReadParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatMarkReadParameters, (chatId, surface, through))

// Saves or unsaves a chat, for "chat.save".
struct ChatSaveParameters {
    std::string chatId;
    bool saved = false;

    friend bool operator==(const ChatSaveParameters&, const ChatSaveParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatSaveParameters, (chatId, saved))

// Hides or shows a chat again, for "chat.hide".
struct ChatHideParameters {
    std::string chatId;
    bool hidden = false;

    friend bool operator==(const ChatHideParameters&, const ChatHideParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatHideParameters, (chatId, hidden))

// Names one chat: "chat.get", "chat.delete", "chat.stop", "chatShares.list".
struct ChatIDParameters {
    std::string chatId;

    friend bool operator==(const ChatIDParameters&, const ChatIDParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatIDParameters, (chatId))

// Names one message of a chat, for "chat.deleteMessage".
struct ChatMessageParameters {
    std::string chatId;
    std::string messageId;

    friend bool operator==(const ChatMessageParameters&, const ChatMessageParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatMessageParameters, (chatId, messageId))

// Asks for the activity of one turn, for "chat.activity".
struct ChatActivityParameters {
    std::string chatId;
    std::string messageId;

    friend bool operator==(const ChatActivityParameters&, const ChatActivityParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatActivityParameters, (chatId, messageId))

// The answer to "chat.stop".
struct ChatStopResult {
    bool accepted = false;
    std::optional<std::string> clientMessageId{};
    std::optional<std::string> reason{};

    friend bool operator==(const ChatStopResult&, const ChatStopResult&);
};
TORVANE_DESCRIBE_RECORD(ChatStopResult, (accepted, clientMessageId, reason))

// A chat search, for "chat.search".
struct SearchParameters {
    std::string query;

    friend bool operator==(const SearchParameters&, const SearchParameters&);
};
TORVANE_DESCRIBE_RECORD(SearchParameters, (query))

// A link to open, for "chat.openLink".
struct URLParameters {
    std::string url;

    friend bool operator==(const URLParameters&, const URLParameters&);
};
TORVANE_DESCRIBE_RECORD(URLParameters, (url))

// A file to place in the app folder, for "appFolder.add".
struct AppFolderAddParameters {
    std::string path;

    friend bool operator==(const AppFolderAddParameters&, const AppFolderAddParameters&);
};
TORVANE_DESCRIBE_RECORD(AppFolderAddParameters, (path))

// The result of "appFolder.add": where the host keeps the file.
struct AppFolderAddResult {
    std::string path;

    friend bool operator==(const AppFolderAddResult&, const AppFolderAddResult&);
};
TORVANE_DESCRIBE_RECORD(AppFolderAddResult, (path))

} // namespace torvane::contracts
