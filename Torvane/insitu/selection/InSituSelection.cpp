#include "Torvane/insitu/selection/InSituSelection.h"

#include <QString>
#include <QStringList>

namespace torvane::insitu {

std::string trimmedText(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

std::string InSituSelection::message(const std::optional<std::string>& question,
                                     std::string_view text) {
    std::string asked = question ? trimmedText(*question) : std::string();
    if (asked.empty()) {
        asked = ask;
    }
    return asked + "\n\n\u201C" + std::string(text) + "\u201D";
}

std::string InSituSelection::shown(const std::string& text) {
    const std::string_view prompt = ask;
    if (!text.starts_with(prompt)) {
        return text;
    }
    return trimmedText(std::string_view(text).substr(prompt.size()));
}

std::string InSituSelection::shownTitle(const contracts::ChatSummary& summary) {
    const std::string_view prompt = ask;
    if (!summary.firstMessage || !summary.firstMessage->text.starts_with(prompt)) {
        return summary.title;
    }
    std::string_view title = summary.title;
    constexpr std::string_view ellipsis = "\u2026";
    if (title.ends_with(ellipsis)) {
        title.remove_suffix(ellipsis.size());
    }
    if (!prompt.starts_with(title)) {
        return summary.title;
    }
    const auto rest = QString::fromStdString(shown(summary.firstMessage->text));
    for (const auto& line : rest.split(QChar('\n'))) {
        const auto t = line.trimmed();
        if (!t.isEmpty()) {
            return t.toStdString();
        }
    }
    return summary.title;
}

} // namespace torvane::insitu
