#include "Torvane/settings/versions/VersionsProblems.h"

#include <QString>

namespace torvane::settings::versions {

namespace {

ProblemEntry entry(ProblemEntry::Kind kind, std::string key, std::string text,
                   std::string command = {}, std::string name = {}) {
    ProblemEntry e;
    e.kind = kind;
    e.key = std::move(key);
    e.text = std::move(text);
    e.command = std::move(command);
    e.name = std::move(name);
    return e;
}

} // namespace

std::vector<ProblemEntry> problemEntries(const VersionsStatus& status,
                                         const std::optional<std::string>& error, bool edited) {
    using Kind = ProblemEntry::Kind;
    std::vector<ProblemEntry> entries;
    if (status.file) {
        entries.push_back(entry(Kind::file, "file", *status.file, "Try again"));
    }
    if (status.pick) {
        auto& pick = entries.emplace_back(entry(Kind::pick, "pick", status.pick->problem,
                                                "Forget \u201c" + status.pick->name + "\u201d"));
        pick.enabled = !edited;
        pick.help = edited ? forgetHelp : "";
    }
    for (const auto& problem : status.problems) {
        entries.push_back(entry(Kind::problem, "problem:" + problem, problem));
    }
    for (const auto& removable : status.removable) {
        entries.push_back(entry(Kind::removable, "removable:" + removable.name, removable.problem,
                                "Remove", removable.name));
    }
    if (error) {
        entries.push_back(entry(Kind::error, "error", *error));
    }
    return entries;
}

QList<QVariantMap> problemRows(const std::vector<ProblemEntry>& entries) {
    static const char* const kinds[] = {"file", "pick", "problem", "removable", "error"};
    QList<QVariantMap> rows;
    rows.reserve(qsizetype(entries.size()));
    for (const auto& e : entries) {
        rows.push_back({
            {QStringLiteral("key"), QString::fromStdString(e.key)},
            {QStringLiteral("kind"), QString::fromLatin1(kinds[int(e.kind)])},
            {QStringLiteral("text"), QString::fromStdString(e.text)},
            {QStringLiteral("command"), QString::fromStdString(e.command)},
            {QStringLiteral("name"), QString::fromStdString(e.name)},
            {QStringLiteral("available"), e.enabled},
            {QStringLiteral("help"), QString::fromStdString(e.help)},
        });
    }
    return rows;
}

} // namespace torvane::settings::versions
