#include "platform/xdg/RecentlyUsed.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace torvane::platform::xdg {

std::optional<std::filesystem::path> recentlyUsedFile(const EnvironmentReader& environment) {
    if (auto dataHome = environment("XDG_DATA_HOME");
        dataHome && !dataHome->empty() && std::filesystem::path(*dataHome).is_absolute()) {
        return std::filesystem::path(*dataHome) / "recently-used.xbel";
    }
    if (auto home = environment("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home) / ".local" / "share" / "recently-used.xbel";
    }
    return std::nullopt;
}

namespace {

std::optional<double> isoSeconds(QStringView text) {
    auto date = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) {
        date = QDateTime::fromString(text.toString(), Qt::ISODate);
    }
    if (!date.isValid()) {
        return std::nullopt;
    }
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

std::vector<RecentApplicationUse> parseRecentlyUsed(std::string_view xml) {
    std::vector<RecentApplicationUse> out;
    QXmlStreamReader reader(QByteArray(xml.data(), qsizetype(xml.size())));
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("application") ||
            reader.namespaceUri() !=
                QLatin1String("http://www.freedesktop.org/standards/desktop-bookmarks")) {
            continue;
        }
        auto attributes = reader.attributes();
        auto name = attributes.value(QLatin1String("name")).toString().toStdString();
        if (name.empty()) {
            continue;
        }
        std::optional<double> used;
        if (attributes.hasAttribute(QLatin1String("modified"))) {
            used = isoSeconds(attributes.value(QLatin1String("modified")));
        } else if (attributes.hasAttribute(QLatin1String("timestamp"))) {
            bool ok = false;
            auto seconds = attributes.value(QLatin1String("timestamp")).toLongLong(&ok);
            if (ok) {
                used = double(seconds);
            }
        }
        if (!used || !std::isfinite(*used)) {
            continue;
        }
        bool countOK = false;
        std::int64_t count = attributes.value(QLatin1String("count")).toLongLong(&countOK);
        if (!countOK || count < 0) {
            count = 0;
        }
        auto exec = attributes.value(QLatin1String("exec")).toString().toStdString();
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const RecentApplicationUse& u) { return u.name == name; });
        if (it == out.end()) {
            out.push_back({name, exec, *used, count});
            continue;
        }
        if (*used > it->lastUsed) {
            it->lastUsed = *used;
            it->exec = exec;
        }
        it->count += count;
    }
    return out;
}

std::vector<RecentApplicationUse> readRecentlyUsed(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    auto bytes = in.readAll();
    return parseRecentlyUsed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

std::string recentProgramName(std::string_view exec) {
    while (!exec.empty() && (exec.front() == ' ' || exec.front() == '\'' || exec.front() == '"')) {
        exec.remove_prefix(1);
    }
    auto end = exec.find_first_of(" '\"");
    auto word = exec.substr(0, end);
    auto slash = word.rfind('/');
    return std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

} // namespace torvane::platform::xdg
