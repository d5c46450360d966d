#include "Torvane/home/HomeSearch.h"

#include <QString>

namespace torvane::home {

namespace {

bool holds(const std::string& text, const QString& query) {
    return !text.empty() && QString::fromStdString(text).contains(query, Qt::CaseInsensitive);
}
bool holds(const std::optional<std::string>& text, const QString& query) {
    return text && holds(*text, query);
}

} // namespace

HomeSearch HomeSearch::matching(const std::string& query, const std::set<std::string>& chatMatches,
                                const std::vector<HomeItem>& items) {
    HomeSearch out{query, {}};
    const auto q = QString::fromStdString(query);
    for (const auto& item : items) {
        bool match = item.chatID && chatMatches.contains(*item.chatID);
        // The short title differs from the title only for meetings and suggestions.
        const bool ownShortTitle =
            item.meeting || (item.suggestion && !item.suggestion->revisions.empty());
        match = match || holds(item.title, q) || (ownShortTitle && holds(item.historyTitle(), q)) ||
                holds(item.text, q);
        if (!match && item.suggestion) {
            for (const auto& r : item.suggestion->revisions) {
                if (holds(r.title, q) || holds(r.message, q) || holds(r.feedback, q)) {
                    match = true;
                    break;
                }
            }
        }
        if (match) {
            out.matches.insert(item.id);
        }
    }
    return out;
}

} // namespace torvane::home
