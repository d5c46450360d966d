#include "Torvane/home/data/HomeExecutionActivity.h"

#include <algorithm>
#include <cctype>

namespace torvane::home {

using contracts::ExecutionStatus;

std::string HomeExecutionActivity::text() const {
    switch (status) {
    case ExecutionStatus::pending:
        return "Starting " + label + "\u2026";
    case ExecutionStatus::running:
        return "Working on " + label + "\u2026";
    case ExecutionStatus::succeeded:
        return label + " is ready.";
    case ExecutionStatus::failed:
        return "Couldn\u2019t complete " + label + ".";
    case ExecutionStatus::cancelled:
        return "Stopped " + label + ".";
    }
    return label;
}

std::optional<std::string> HomeExecutionActivity::failure() const {
    if (status != ExecutionStatus::failed) {
        return std::nullopt;
    }
    return error ? text() + " " + *error : text();
}

std::set<std::string> HomeExecutionActivity::resumedAfter() const {
    const auto& entries = stream ? stream->entries : updates;
    std::set<std::string> out;
    std::optional<std::string> followUp;
    for (const auto& e : entries) {
        if (e.kind == contracts::ChatActivityEntryKind::followUp) {
            std::string id = e.id;
            std::transform(id.begin(), id.end(), id.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            followUp = std::move(id);
        } else if (e.kind == contracts::ChatActivityEntryKind::commentary && followUp) {
            out.insert(*followUp);
            followUp.reset();
        }
    }
    if (followUp) {
        out.insert(*followUp);
    }
    return out;
}

std::optional<HomeExecutionActivity> HomeExecutionActivity::of(const contracts::RevisionEntry& e) {
    if (e.kind == contracts::FluffyKind::suggestion || !e.executionId || !e.status) {
        return std::nullopt;
    }
    HomeExecutionActivity a{.id = *e.executionId,
                            .createdAt = e.createdAt,
                            .label = e.shortLabel,
                            .status = *e.status,
                            .error = e.error,
                            .resultText = e.text,
                            .timeSavedMinutes = e.timeSavedMinutes,
                            .useful = e.useful};
    if (e.updates) {
        for (const auto& u : *e.updates) {
            contracts::ChatActivityEntry entry;
            entry.detail = "";
            entry.group = u.id;
            entry.icon = "";
            entry.id = u.id;
            entry.kind = u.kind == contracts::RunUpdateKind::followUp
                             ? contracts::ChatActivityEntryKind::followUp
                             : contracts::ChatActivityEntryKind::commentary;
            entry.status = contracts::BrowserTaskStatus::completed;
            entry.text = u.text;
            a.updates.push_back(std::move(entry));
        }
    }
    return a;
}

} // namespace torvane::home
