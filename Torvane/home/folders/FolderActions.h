#pragma once
// The folder edits the app sends to the host in one "homeFolders.act" request: fourteen kinds,
// each an object whose "type" names it, with its payload under fixed keys. They are only ever
// sent, never read. The same actions change the app's own state first (applyToBook and the
// folder model), so that an edit shows before the host has answered.

#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/home/folders/FolderRecords.h"
#include "Torvane/runtime/CallerRecords.h"
#include "Torvane/runtime/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane::home::organization {

namespace action {
struct CreateFolder {
    static constexpr std::string_view type = "createFolder";
    contracts::HomeFolder folder;
    std::optional<std::string> chatId;
    friend bool operator==(const CreateFolder&, const CreateFolder&) = default;
};
struct RenameFolder {
    static constexpr std::string_view type = "renameFolder";
    std::string folderId;
    std::string name;
    friend bool operator==(const RenameFolder&, const RenameFolder&) = default;
};
struct DescribeFolder {
    static constexpr std::string_view type = "describeFolder";
    std::string folderId;
    std::optional<std::string> description;
    friend bool operator==(const DescribeFolder&, const DescribeFolder&) = default;
};
struct RecolorFolder {
    static constexpr std::string_view type = "recolorFolder";
    std::string folderId;
    std::int64_t color = 0;
    friend bool operator==(const RecolorFolder&, const RecolorFolder&) = default;
};
struct RemoveFolder {
    static constexpr std::string_view type = "removeFolder";
    std::string folderId;
    friend bool operator==(const RemoveFolder&, const RemoveFolder&) = default;
};
struct OrderFolders {
    static constexpr std::string_view type = "orderFolders";
    std::vector<std::string> folderIds;
    friend bool operator==(const OrderFolders&, const OrderFolders&) = default;
};
// No folder takes the chat out of its folder.
struct FileChat {
    static constexpr std::string_view type = "fileChat";
    std::string chatId;
    std::optional<std::string> folderId;
    friend bool operator==(const FileChat&, const FileChat&) = default;
};
// A suggested folder the user turned down for the chat.
struct DeclineFolder {
    static constexpr std::string_view type = "declineFolder";
    std::string chatId;
    std::string folderId;
    friend bool operator==(const DeclineFolder&, const DeclineFolder&) = default;
};
struct SetEnabled {
    static constexpr std::string_view type = "setEnabled";
    bool enabled = true;
    friend bool operator==(const SetEnabled&, const SetEnabled&) = default;
};
struct SetAssignment {
    static constexpr std::string_view type = "setAssignment";
    Assignment assignment = Assignment::auto_;
    friend bool operator==(const SetAssignment&, const SetAssignment&) = default;
};
struct SetFolderMode {
    static constexpr std::string_view type = "setFolderMode";
    FolderMode folderMode = FolderMode::manual;
    friend bool operator==(const SetFolderMode&, const SetFolderMode&) = default;
};
struct StartSort {
    static constexpr std::string_view type = "startSort";
    SortKind kind = SortKind::firstRun;
    friend bool operator==(const StartSort&, const StartSort&) = default;
};
struct UndoSort {
    static constexpr std::string_view type = "undoSort";
    friend bool operator==(const UndoSort&, const UndoSort&) = default;
};
struct DismissSort {
    static constexpr std::string_view type = "dismissSort";
    friend bool operator==(const DismissSort&, const DismissSort&) = default;
};
} // namespace action

using Action =
    std::variant<action::CreateFolder, action::RenameFolder, action::DescribeFolder,
                 action::RecolorFolder, action::RemoveFolder, action::OrderFolders,
                 action::FileChat, action::DeclineFolder, action::SetEnabled, action::SetAssignment,
                 action::SetFolderMode, action::StartSort, action::UndoSort, action::DismissSort>;

// One action as the host reads it.
runtime::JSONValue encode(const Action& action);
// The parameters of "homeFolders.act": {"actions": [...]}, in the given order.
runtime::HomeOrganization::ActParameters actParameters(const std::vector<Action>& actions);

// The local effect of an action that edits the book in force; true when the book changed.
// Actions that edit no book change nothing here.
bool applyToBook(Book& book, const Action& action);

} // namespace torvane::home::organization

namespace torvane::contracts {
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::CreateFolder)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::RenameFolder)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::DescribeFolder)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::RecolorFolder)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::RemoveFolder)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::OrderFolders)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::FileChat)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::DeclineFolder)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::SetEnabled)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::SetAssignment)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::SetFolderMode)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::StartSort)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::UndoSort)
TORVANE_DECLARE_RECORD_CODEC(home::organization::action::DismissSort)
} // namespace torvane::contracts
