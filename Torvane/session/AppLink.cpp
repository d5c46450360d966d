#include "Torvane/session/AppLink.h"

#include <QStringList>
#include <algorithm>

namespace torvane::session::AppLinks {

namespace {

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The last segment of the path that is not empty ("/a/b/" gives "b"), decoded once it has been
// cut out, so that an encoded "/" stays inside it.
QString lastPathComponent(const QUrl& url) {
    const QStringList segments =
        url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : QUrl::fromPercentEncoding(segments.last().toUtf8());
}

} // namespace

bool isShareID(const std::string& text) {
    return !text.empty() && text.size() <= 128 &&
           std::all_of(text.begin(), text.end(), isWordCharacter);
}

bool isShareKey(const std::string& text) {
    std::string_view body = text;
    for (int padding = 0; padding < 2 && !body.empty() && body.back() == '='; ++padding) {
        body.remove_suffix(1);
    }
    return !body.empty() && body.size() <= 256 &&
           std::all_of(body.begin(), body.end(), isWordCharacter);
}

AppLink parse(const QUrl& url) {
    if (!url.isValid() || url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) != 0) {
        return {};
    }
    const QString host = url.host();
    const QString last = lastPathComponent(url);
    if (last.isEmpty()) {
        return {};
    }
    if (host == QLatin1String("invite")) {
        // Any page can open such a link: a code is held to the form of a share id.
        InviteCodeLink invite{last.toStdString()};
        if (isShareID(invite.code)) {
            return invite;
        }
        return {};
    }
    if (host == QLatin1String("chat") && url.hasFragment()) {
        SharedChatLink chat{last.toStdString(), url.fragment(QUrl::FullyDecoded).toStdString()};
        if (isShareID(chat.shareID) && isShareKey(chat.key)) {
            return chat;
        }
    }
    return {};
}

} // namespace torvane::session::AppLinks
