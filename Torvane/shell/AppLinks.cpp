#include "Torvane/shell/AppLinks.h"

#include <QStringList>

namespace torvane::shell::AppLinks {

std::optional<AppLink> parse(const QString& text) {
    // "TORVANE:" is another scheme; QUrl would fold it, so the text decides.
    if (!text.startsWith(QLatin1String(scheme) + QLatin1Char(':'))) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    // The last path component; a path of slashes alone has none.
    const QStringList parts =
        url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    const std::string argument = parts.last().toStdString();
    const QString host = url.host(QUrl::FullyDecoded);
    if (host == QLatin1String("invite")) {
        return InviteLink{argument};
    }
    if (host == QLatin1String("chat")) {
        const QString key = url.fragment(QUrl::FullyDecoded);
        if (!url.hasFragment() || key.isEmpty()) {
            return std::nullopt;
        }
        return SharedChatLink{argument, key.toStdString()};
    }
    return std::nullopt;
}

} // namespace torvane::shell::AppLinks
