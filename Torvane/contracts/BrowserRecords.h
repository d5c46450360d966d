#pragma once
// The browser bridge: the link to the extension, the agent's browser tasks, and the text, marks and
// events of the page Chrome shows.

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/contracts/JustInTimeRecords.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// Where the link to the browser extension stands.
enum class BrowserConnectionState { disabled, disconnected, error, needsExtension, ready };
template <>
struct EnumTable<BrowserConnectionState> {
    static constexpr std::string_view name = "BrowserConnectionState";
    static constexpr EnumEntry<BrowserConnectionState> entries[] = {
        {BrowserConnectionState::disabled, "disabled"},
        {BrowserConnectionState::disconnected, "disconnected"},
        {BrowserConnectionState::error, "error"},
        {BrowserConnectionState::needsExtension, "needs_extension"},
        {BrowserConnectionState::ready, "ready"},
    };
};

// One browser profile of the link.
struct BrowserProfile {
    std::string id;
    std::string name;

    friend bool operator==(const BrowserProfile&, const BrowserProfile&);
};
TORVANE_DESCRIBE_RECORD(BrowserProfile, (id, name))

// The state of the link to the browser extension.
struct BrowserConnectionSnapshot {
    bool enabled = false;
    std::optional<std::string> error{};
    std::optional<std::string> profile{};
    std::vector<BrowserProfile> profiles;
    BrowserConnectionState state{};

    // The extension counts as installed while the link is on and "ready" or "disconnected".
    bool extensionInstalled() const;
    // Suggestions may use the browser while the link is on and the extension is not missing.
    bool grantsBrowserAccess() const;

    friend bool operator==(const BrowserConnectionSnapshot&, const BrowserConnectionSnapshot&);
};
TORVANE_DESCRIBE_RECORD(BrowserConnectionSnapshot, (enabled, error, profile, profiles, state))

// The kind of owner of a browser task.
enum class BrowserTaskOwner { chat };
template <>
struct EnumTable<BrowserTaskOwner> {
    static constexpr std::string_view name = "BrowserTaskOwner";
    static constexpr EnumEntry<BrowserTaskOwner> entries[] = {
        {BrowserTaskOwner::chat, "chat"},
    };
};

// The state of a browser task, and of a chat activity and its entries.
enum class BrowserTaskStatus { cancelled, completed, failed, running };
template <>
struct EnumTable<BrowserTaskStatus> {
    static constexpr std::string_view name = "BrowserTaskStatus";
    static constexpr EnumEntry<BrowserTaskStatus> entries[] = {
        {BrowserTaskStatus::cancelled, "cancelled"},
        {BrowserTaskStatus::completed, "completed"},
        {BrowserTaskStatus::failed, "failed"},
        {BrowserTaskStatus::running, "running"},
    };
};

// A tab of the user's browser.
struct BrowserTab {
    std::int64_t id = 0;
    std::string title;
    std::string url;

    friend bool operator==(const BrowserTab&, const BrowserTab&);
};
TORVANE_DESCRIBE_RECORD(BrowserTab, (id, title, url))

// One agent task that runs, or ran, in the browser.
struct BrowserTaskActivity {
    std::string createdAt;
    std::string id;
    BrowserTaskOwner owner{};
    // With owner "chat", the chat's id
    std::string ownerId;
    std::string progress;
    BrowserTaskStatus status{};
    std::optional<BrowserTab> tab{};
    std::string title;

    // The key of the task's views: id, createdAt and the tab's id (-1 without a tab), joined
    // by colons as they are.
    std::string viewID() const;

    friend bool operator==(const BrowserTaskActivity&, const BrowserTaskActivity&);
};
TORVANE_DESCRIBE_RECORD(BrowserTaskActivity,
                        (createdAt, id, owner, ownerId, progress, status, tab, title))

// The browser state: result of "browser.snapshot" and "browser.connect", payload of
// "browser.updated".
struct BrowserSnapshot {
    BrowserConnectionSnapshot connection;
    std::vector<BrowserTaskActivity> tasks;

    friend bool operator==(const BrowserSnapshot&, const BrowserSnapshot&);
};
TORVANE_DESCRIBE_RECORD(BrowserSnapshot, (connection, tasks))

// Parameters of "browser.showTask".
struct BrowserTaskParameters {
    std::string taskId;

    friend bool operator==(const BrowserTaskParameters&, const BrowserTaskParameters&);
};
TORVANE_DESCRIBE_RECORD(BrowserTaskParameters, (taskId))

// Parameters of the platform request "browser.launchChrome".
struct BrowserProfileParameters {
    // Absent counts as false
    std::optional<bool> onlyIfClosed{};
    std::string profile;

    // The Chrome argument that selects the profile: "--profile-directory=" and `profile` for
    // "Default" or "Profile " followed by a number; none for any other name. The name becomes
    // a folder under Chrome's user data, so nothing else (a "/" or "..") ever reaches it.
    std::optional<std::string> profileArgument() const;

    friend bool operator==(const BrowserProfileParameters&, const BrowserProfileParameters&);
};
TORVANE_DESCRIBE_RECORD(BrowserProfileParameters, (onlyIfClosed, profile))

// A rectangle of a page in CSS pixels, from the viewport's top-left corner, y growing downward.
struct BrowserPageRect {
    double height = 0;
    double width = 0;
    double x = 0;
    double y = 0;

    friend bool operator==(const BrowserPageRect&, const BrowserPageRect&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageRect, (height, width, x, y))

// The size of a tab's viewport in CSS pixels.
struct BrowserViewport {
    double height = 0;
    double width = 0;

    friend bool operator==(const BrowserViewport&, const BrowserViewport&);
};
TORVANE_DESCRIBE_RECORD(BrowserViewport, (height, width))

// Whether a page draws its text on a canvas.
enum class BrowserPageCanvas { drawing, none, unread };
template <>
struct EnumTable<BrowserPageCanvas> {
    static constexpr std::string_view name = "BrowserPageCanvas";
    static constexpr EnumEntry<BrowserPageCanvas> entries[] = {
        {BrowserPageCanvas::drawing, "drawing"},
        {BrowserPageCanvas::none, "none"},
        {BrowserPageCanvas::unread, "unread"},
    };
};

// Why a page cannot be read.
enum class BrowserPageUnreadable { failed, pdf, restricted, unavailable };
template <>
struct EnumTable<BrowserPageUnreadable> {
    static constexpr std::string_view name = "BrowserPageUnreadable";
    static constexpr EnumEntry<BrowserPageUnreadable> entries[] = {
        {BrowserPageUnreadable::failed, "failed"},
        {BrowserPageUnreadable::pdf, "pdf"},
        {BrowserPageUnreadable::restricted, "restricted"},
        {BrowserPageUnreadable::unavailable, "unavailable"},
    };
};

// One piece of text of a page.
struct BrowserPageTextItem {
    BrowserPageRect box;
    // Position in the page text's `groups`
    std::optional<std::int64_t> group{};
    std::optional<std::string> region{};
    std::string text;

    friend bool operator==(const BrowserPageTextItem&, const BrowserPageTextItem&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageTextItem, (box, group, region, text))

// The text of a page; result of "browser.pageText". Every member is optional.
struct BrowserPageText {
    // Absent counts as "none"
    std::optional<BrowserPageCanvas> canvas{};
    std::optional<std::vector<JustInTimeGroup>> groups{};
    std::optional<std::vector<BrowserPageTextItem>> items{};
    std::optional<std::int64_t> tabId{};
    std::optional<std::string> title{};
    std::optional<BrowserPageUnreadable> unreadable{};
    std::optional<std::string> url{};
    std::optional<BrowserViewport> viewport{};

    friend bool operator==(const BrowserPageText&, const BrowserPageText&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageText,
                        (canvas, groups, items, tabId, title, unreadable, url, viewport))

// What "browser.pageMark" asks of the page.
enum class BrowserPageMarkCall { set, clear, keep, lend, remove, renote, taken };
template <>
struct EnumTable<BrowserPageMarkCall> {
    static constexpr std::string_view name = "BrowserPageMarkCall";
    static constexpr EnumEntry<BrowserPageMarkCall> entries[] = {
        {BrowserPageMarkCall::set, "set"},       {BrowserPageMarkCall::clear, "clear"},
        {BrowserPageMarkCall::keep, "keep"},     {BrowserPageMarkCall::lend, "lend"},
        {BrowserPageMarkCall::remove, "remove"}, {BrowserPageMarkCall::renote, "renote"},
        {BrowserPageMarkCall::taken, "taken"},
    };
};

// How a page-drawn mark looks.
enum class BrowserPageLook { ink, system };
template <>
struct EnumTable<BrowserPageLook> {
    static constexpr std::string_view name = "BrowserPageLook";
    static constexpr EnumEntry<BrowserPageLook> entries[] = {
        {BrowserPageLook::ink, "ink"},
        {BrowserPageLook::system, "system"},
    };
};

// The note of a page-drawn mark.
struct BrowserPageNote {
    std::string style;
    std::string text;

    friend bool operator==(const BrowserPageNote&, const BrowserPageNote&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageNote, (style, text))

// Parameters of "browser.pageMark"; which optional members go with which call is the caller's.
struct BrowserPageMarkParameters {
    BrowserPageMarkCall call{};
    std::optional<std::string> id{};
    std::optional<std::vector<std::string>> ids{};
    std::optional<BrowserPageLook> look{};
    std::optional<BrowserPageRect> near{};
    std::optional<BrowserPageNote> note{};
    std::optional<bool> on{};
    std::optional<double> points{};
    std::optional<std::string> quote{};
    std::int64_t tabId = 0;

    friend bool operator==(const BrowserPageMarkParameters&, const BrowserPageMarkParameters&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageMarkParameters,
                        (call, id, ids, look, near, note, on, points, quote, tabId))

// Result of "browser.pageMark".
struct BrowserPageMarkResult {
    bool done = false;

    friend bool operator==(const BrowserPageMarkResult&, const BrowserPageMarkResult&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageMarkResult, (done))

// What a page event reports.
enum class BrowserPageEventKind { hover, moved };
template <>
struct EnumTable<BrowserPageEventKind> {
    static constexpr std::string_view name = "BrowserPageEventKind";
    static constexpr EnumEntry<BrowserPageEventKind> entries[] = {
        {BrowserPageEventKind::hover, "hover"},
        {BrowserPageEventKind::moved, "moved"},
    };
};

// What the pointer is over.
enum class BrowserPagePointer { mark, note };
template <>
struct EnumTable<BrowserPagePointer> {
    static constexpr std::string_view name = "BrowserPagePointer";
    static constexpr EnumEntry<BrowserPagePointer> entries[] = {
        {BrowserPagePointer::mark, "mark"},
        {BrowserPagePointer::note, "note"},
    };
};

// Something that happened on a page-drawn mark or note; payload of "browser.page".
struct BrowserPageEvent {
    std::string id;
    BrowserPageEventKind kind{};
    std::optional<BrowserPageRect> note{};
    std::optional<BrowserPagePointer> on{};
    std::optional<bool> shown{};
    std::int64_t tabId = 0;
    BrowserViewport viewport;

    friend bool operator==(const BrowserPageEvent&, const BrowserPageEvent&);
};
TORVANE_DESCRIBE_RECORD(BrowserPageEvent, (id, kind, note, on, shown, tabId, viewport))

// Page rectangles and screen rectangles. The viewport is taken to span the whole width of the
// browser window's frame and to end at the frame's bottom edge; screen coordinates have their
// origin top-left with y growing downward. Scale: frame width / viewport width (1 when the
// viewport has no width).
double pageScale(const JustInTimeBox& windowFrame, const BrowserViewport& viewport);
JustInTimeBox pageRectOnScreen(const BrowserPageRect& rect, const JustInTimeBox& windowFrame,
                               const BrowserViewport& viewport);
BrowserPageRect screenRectOnPage(const JustInTimeBox& rect, const JustInTimeBox& windowFrame,
                                 const BrowserViewport& viewport);

} // namespace torvane::contracts
