#include "Torvane/home/data/HomeSearch.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <string_view>

namespace torvane::home {

namespace {

// The query as the matching reads it. Most texts and queries are ASCII: those are compared byte
// by byte, ignoring the case of A to Z, without turning every text into UTF-16 first. A text
// with any other character goes through the Unicode comparison, whose case folding can make a
// non-ASCII character equal to an ASCII one.
struct Query {
    explicit Query(const std::string& text)
        : unicode(QString::fromStdString(text)) {
        ascii = std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            lowered.reserve(text.size());
            for (const char c : text) {
                lowered.push_back(lower(c));
            }
        }
    }
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    QString unicode;
    bool ascii = false;
    std::string lowered;
};

// Whether an ASCII query occurs in `text`: true or false for certain, or none when the text
// holds other characters and the bytes did not match.
std::optional<bool> asciiContains(std::string_view text, std::string_view query) {
    bool onlyASCII = true;
    const auto n = query.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            onlyASCII = false;
            continue;
        }
        if (n == 0 || (Query::lower(c) == query[0] && i + n <= text.size())) {
            std::size_t j = 1;
            while (j < n && Query::lower(text[i + j]) == query[j]) {
                ++j;
            }
            if (j >= n) {
                return true;
            }
        }
    }
    return onlyASCII ? std::optional(false) : std::nullopt;
}

bool holds(const std::string& text, const Query& query) {
    if (text.empty()) {
        return false;
    }
    if (query.ascii) {
        if (const auto known = asciiContains(text, query.lowered)) {
            return *known;
        }
    }
    return QString::fromStdString(text).contains(query.unicode, Qt::CaseInsensitive);
}
bool holds(const std::optional<std::string>& text, const Query& query) {
    return text && holds(*text, query);
}

} // namespace

HomeSearch HomeSearch::matching(const std::string& query, const std::set<std::string>& chatMatches,
                                const HomeItemList& items) {
    HomeSearch out{query, {}};
    const Query q(query);
    for (const auto& item : items) {
        bool match = item.chatID && chatMatches.contains(*item.chatID);
        // The short title differs from the title only for meetings and suggestions.
        const bool ownShortTitle =
            item.meeting || (item.suggestion && !item.suggestion->revisions.empty());
        match = match || holds(item.title.str(), q) ||
                (ownShortTitle && holds(item.historyTitle(), q)) || holds(item.text.str(), q);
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
