// The Home model's part in feedback: the plain-text transcript of an item that a report about it
// carries.

#include "Torvane/home/data/HomeModel.h"

#include <QString>
#include <algorithm>

namespace torvane::home {

namespace {

// What the app puts before text the user highlighted on screen and handed to the agent.
constexpr std::string_view handOffPreamble =
    "I highlighted this on my screen. Work out what I need with it and do that:";

std::string bodyOf(const std::string& text) {
    if (!std::string_view(text).starts_with(handOffPreamble)) {
        return text;
    }
    return QString::fromStdString(text.substr(handOffPreamble.size())).trimmed().toStdString();
}

} // namespace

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
        lines.push_back(
            {homeDate(row.createdAt), std::string(speaker) + ": " + bodyOf(row.message->text)});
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
