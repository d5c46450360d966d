#pragma once
// The app's own links ("torvane:" URLs): an invite carries its code as the last path component;
// a shared chat carries its share id there and the share's key as the fragment. Anything else
// is ignored, silently.

#include <QUrl>
#include <optional>
#include <string>
#include <variant>

namespace torvane::shell {

struct InviteLink {
    std::string code;
    bool operator==(const InviteLink&) const = default;
};

struct SharedChatLink {
    std::string shareID;
    std::string key;
    bool operator==(const SharedChatLink&) const = default;
};

using AppLink = std::variant<InviteLink, SharedChatLink>;

namespace AppLinks {

inline constexpr const char* scheme = "torvane";

// What the URL in `text` (one command-line argument) asks of the app, or none when it breaks the
// rules. The scheme is compared as written, so the text is read before any parsing folds it.
std::optional<AppLink> parse(const QString& text);

} // namespace AppLinks

} // namespace torvane::shell
