#include "Torvane/settings/versions/VersionsList.h"

#include "Torvane/chat/ChatTextReveal.h"
#include "Torvane/settings/versions/VersionNames.h"

#include <algorithm>
#include <array>

namespace torvane::settings::versions {

namespace {

bool listsName(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The version's map of a module with every unset setting of a listed worker at its first value.
WorkerMap filled(const WorkerMap& values, const VersionsStatus::Module& module) {
    WorkerMap out = values;
    for (auto& [worker, settings] : out) {
        const auto listed = std::find_if(
            module.workers.begin(), module.workers.end(),
            [&name = worker](const VersionsStatus::Worker& w) { return w.name == name; });
        if (listed == module.workers.end()) {
            continue;
        }
        for (const auto& setting : listed->settings) {
            if (!setting.values.empty()) {
                settings.emplace(setting.name, setting.values.front());
            }
        }
    }
    return out;
}

void writeMap(std::string& out, const SettingMap& map) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : map) {
        out += (first ? "" : ",") + jsonString(key) + ":" + jsonString(value);
        first = false;
    }
    out += '}';
}

void writeWorkers(std::string& out, const WorkerMap& map) {
    out += '{';
    bool first = true;
    for (const auto& [worker, settings] : map) {
        out += (first ? "" : ",") + jsonString(worker) + ":";
        writeMap(out, settings);
        first = false;
    }
    out += '}';
}

bool isUtf8(const std::string& text) {
    const auto bytes = QByteArray::fromStdString(text);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

std::vector<ListedVersion> listed(const VersionsStatus& status, bool edited) {
    const auto states = status.states();
    std::vector<ListedVersion> out;
    out.reserve(status.versions.size());
    for (const auto& version : status.versions) {
        ListedVersion row;
        row.name = version.name;
        row.running = version.name == status.version;
        if (!version.problems.empty()) {
            row.problem = "Can\u2019t run: " + version.problems.front();
            for (std::size_t i = 0; i < version.problems.size(); ++i) {
                row.problemHelp += (i ? " " : "") + version.problems[i];
            }
        }
        row.description = version.description;
        row.origin = version.mine ? "Yours" : "In the code";
        row.runEnabled = !edited && version.problems.empty();
        row.runHelp = !version.problems.empty() ? "It can\u2019t run as the code is now."
                      : edited                  ? saveFirst
                                                : "";
        row.mine = version.mine;
        row.asks = listsName(states.owned, version.name);
        row.deleteLabel = row.asks ? "Delete, with its data\u2026" : "Delete";
        row.deleteEnabled = !edited;
        row.note = edited;
        out.push_back(std::move(row));
    }
    return out;
}

std::string deleteVersionTitle(const std::string& name) {
    return "Delete \u201c" + name + "\u201d and its separate data?";
}

std::string deleteSnapshotTitle(const std::string& name) {
    return "Delete the snapshot \u201c" + name + "\u201d?";
}

std::string jsonString(const std::string& text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::optional<std::string> codeEntry(const VersionsStatus::Version& version,
                                     const VersionsStatus& status) {
    FlagMap flags;
    if (status.flagInfo) {
        const auto own = version.flags.value_or(FlagMap{});
        for (const auto& flag : *status.flagInfo) {
            if (const auto set = own.find(flag.name); set != own.end()) {
                flags.emplace(flag.name, set->second);
            } else if (!flag.values.empty()) {
                flags.emplace(flag.name, flag.values.front());
            }
        }
    }
    // The five keys in their sorted order; the data choice is not copied.
    std::string json = "{\"description\":" + jsonString(version.description) + ",\"flags\":";
    writeMap(json, flags);
    json += ",\"meetings\":";
    writeWorkers(json, filled(version.meetings, status.modules.meetings));
    json += ",\"roruz\":";
    writeWorkers(json, filled(version.roruz, status.modules.roruz));
    json += ",\"suggestions\":";
    writeWorkers(json, filled(version.suggestions, status.modules.suggestions));
    json += '}';
    if (!isUtf8(json) || !isUtf8(version.name)) {
        return std::nullopt;
    }
    return "'" + version.name + "': " + json + ",";
}

std::vector<std::string> takenNames(const VersionsStatus& status) {
    std::vector<std::string> out;
    for (const auto& v : status.versions) {
        out.push_back(v.name);
    }
    for (const auto& r : status.removable) {
        out.push_back(r.name);
    }
    return out;
}

std::optional<std::string> sheetProblem(const QString& name, const QString& description,
                                        const std::vector<std::string>& taken) {
    if (!followsNameRule(name)) {
        return nameRuleBroken;
    }
    if (listsName(taken, name.toStdString())) {
        return nameTaken;
    }
    if (chat::characterCount(description) > 300) {
        return descriptionTooLong;
    }
    return std::nullopt;
}

} // namespace torvane::settings::versions
