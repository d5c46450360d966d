// The Home model's part in feedback: the plain-text transcript of an item that a report about it
// carries.

#include "Torvane/home/data/HomeModel.h"

#include <QString>
#include <algorithm>

namespace torvane::home {

std::string HomeModel::feedbackTranscript(const HomeItem& item) const {
    struct Line {
        Instant date;
        std::string text;
    };
    std::vector<Line> lines;
    for (const auto& entry : item.entries) {
        std::optional<std::string> said;
        if (const auto activity = executionActivity(entry, item)) {
            if (activity->resultText) {
                said = activity->resultText;
            } else if (activity->status == contracts::ExecutionStatus::failed) {
                said = activity->text();
                if (activity->error) {
                    *said += " " + *activity->error;
                }
            } else {
                said = activity->text();
            }
        } else {
            said = entry.message;
        }
        if (said && !said->empty()) {
            lines.push_back({homeDate(entry.createdAt), "Torvane: " + *said});
        }
    }
    for (const auto& row : chat_.rows(item.chatID.value_or(item.id))) {
        if (!row.message || row.message->text.empty()) {
            continue;
        }
        const char* speaker = row.message->role == contracts::ChatRole::user ? "You" : "Torvane";
        lines.push_back({homeDate(row.createdAt),
                         std::string(speaker) + ": " + InSituSelection::shown(row.message->text)});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.date < b.date; });
    std::string out = item.title;
    for (const auto& line : lines) {
        out += "\n\n" + line.text;
    }
    return out;
}

} // namespace torvane::home
