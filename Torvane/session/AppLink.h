#pragma once
// Links of the app's own URL scheme, which any web page can open: "torvane://invite/<code>"
// carries an invite code, "torvane://chat/<share id>#<key>" a shared chat. Anything else, and an
// invite code, a shared chat's id or key that is not well formed, is no link of ours.

#include <QUrl>
#include <string>
#include <variant>

namespace torvane::session {

struct InviteCodeLink {
    std::string code;
    bool operator==(const InviteCodeLink&) const = default;
};

struct SharedChatLink {
    std::string shareID;
    std::string key;
    bool operator==(const SharedChatLink&) const = default;
};

using AppLink = std::variant<std::monostate, InviteCodeLink, SharedChatLink>;

namespace AppLinks {

inline constexpr const char* scheme = "torvane";

// What a URL asks for; monostate for a URL to ignore.
AppLink parse(const QUrl& url);

// A share id: 1 to 128 letters, digits, "_" or "-".
bool isShareID(const std::string& text);
// A share key: 1 to 256 letters, digits, "_" or "-" (base64url), with at most two "=" of
// padding at the end.
bool isShareKey(const std::string& text);

} // namespace AppLinks

} // namespace torvane::session
