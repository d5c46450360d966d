#include "Torvane/settings/versions/VersionCard.h"

#include "Torvane/chat/ChatTextReveal.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/messages/Timestamp.h"

#include <QString>
#include <algorithm>

namespace torvane::settings::versions {

namespace {

// Separates the names in a line's key; runtime names are plain identifiers, and a unit
// separator keeps two different name pairs from joining into one key in any case.
constexpr char sep = '\x1f';

std::string joined(const std::vector<std::string>& texts, const char* by) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out += (i ? by : "") + texts[i];
    }
    return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Stores `value` under `name`, or removes the entry when it is the default.
void storeValue(SettingMap& map, const std::string& name, const std::vector<std::string>& values,
                const std::string& value) {
    if (value == values.front()) {
        map.erase(name);
    } else {
        map[name] = value;
    }
}

std::string quoted(const std::string& value) {
    return "\u2039 " + value + " \u203a";
}

} // namespace

const char* moduleName(Module module) {
    switch (module) {
    case Module::roruz:
        return "roruz";
    case Module::suggestions:
        return "suggestions";
    case Module::meetings:
        return "meetings";
    }
    return "";
}

WorkerMap& mapOf(Editing& editing, Module module) {
    switch (module) {
    case Module::suggestions:
        return editing.suggestions;
    case Module::meetings:
        return editing.meetings;
    case Module::roruz:
        break;
    }
    return editing.roruz;
}

const WorkerMap& mapOf(const Editing& editing, Module module) {
    return mapOf(const_cast<Editing&>(editing),
                 module); // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

const VersionsStatus::Module& moduleOf(const VersionsStatus& status, Module module) {
    switch (module) {
    case Module::suggestions:
        return status.modules.suggestions;
    case Module::meetings:
        return status.modules.meetings;
    case Module::roruz:
        break;
    }
    return status.modules.roruz;
}

std::string rowKey(const Row& row) {
    return std::visit(
        [](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, WorkerRow>) {
                return std::string("worker") + sep + moduleName(r.module) + sep + r.worker;
            } else if constexpr (std::is_same_v<R, SettingRow>) {
                return std::string("setting") + sep + moduleName(r.module) + sep + r.worker + sep +
                       r.setting;
            } else if constexpr (std::is_same_v<R, FlagRow>) {
                return std::string("flag") + sep + r.name;
            } else {
                return "state";
            }
        },
        row);
}

Editing editedCopy(const std::optional<Editing>& draft, const VersionsStatus::Version& version,
                   const VersionsStatus& status) {
    return draft ? *draft : Editing::from(version, status);
}

// ---- rows and edits -----------------------------------------------------------------------

bool isChoice(const VersionsStatus::Setting& setting, const VersionsStatus& status) {
    return !isPart(setting.name, status) || setting.values.size() >= 2;
}

std::vector<Row> rows(const VersionsStatus& status, const Editing& copy) {
    std::vector<Row> out;
    if (status.state) {
        out.emplace_back(StateRow{});
    }
    for (const auto module : allModules) {
        const auto& map = mapOf(copy, module);
        for (const auto& worker : moduleOf(status, module).workers) {
            out.emplace_back(WorkerRow{module, worker.name});
            if (!map.contains(worker.name)) {
                continue;
            }
            for (const auto& setting : worker.settings) {
                if (isChoice(setting, status)) {
                    out.emplace_back(SettingRow{module, worker.name, setting.name, setting.values});
                }
            }
        }
    }
    if (status.flagInfo) {
        for (const auto& flag : *status.flagInfo) {
            out.emplace_back(FlagRow{flag.name, flag.values});
        }
    }
    return out;
}

std::vector<std::optional<std::string>> starts(const VersionsStatus& status) {
    std::vector<std::optional<std::string>> out{std::nullopt, "fresh", "current"};
    if (status.state) {
        for (const auto& name : status.state->saved) {
            out.emplace_back("saved:" + name);
        }
    }
    return out;
}

std::optional<std::string> step(const std::vector<std::string>& values, const std::string& current,
                                int delta) {
    if (values.empty()) {
        return std::nullopt;
    }
    const auto n = std::int64_t(values.size());
    const auto found = std::find(values.begin(), values.end(), current);
    const std::int64_t at = found == values.end() ? 0 : found - values.begin();
    return values[std::size_t(((at + delta) % n + n) % n)];
}

bool cycle(Editing& copy, const Row& row, int delta, const VersionsStatus& status) {
    if (const auto* setting = std::get_if<SettingRow>(&row)) {
        auto& map = mapOf(copy, setting->module);
        const auto worker = map.find(setting->worker);
        if (worker == map.end() || setting->values.empty()) {
            return false;
        }
        auto& values = worker->second;
        const auto stored = values.find(setting->setting);
        const auto next =
            step(setting->values, stored == values.end() ? setting->values.front() : stored->second,
                 delta);
        storeValue(values, setting->setting, setting->values, *next);
        return true;
    }
    if (const auto* flag = std::get_if<FlagRow>(&row)) {
        if (flag->values.empty()) {
            return false;
        }
        const auto stored = copy.flags.find(flag->name);
        const auto next =
            step(flag->values, stored == copy.flags.end() ? flag->values.front() : stored->second,
                 delta);
        storeValue(copy.flags, flag->name, flag->values, *next);
        return true;
    }
    if (std::holds_alternative<StateRow>(row)) {
        const auto choices = starts(status);
        const auto n = std::int64_t(choices.size());
        const auto found = std::find(choices.begin(), choices.end(), copy.state);
        const std::int64_t at = found == choices.end() ? 0 : found - choices.begin();
        copy.state = choices[std::size_t(((at + delta) % n + n) % n)];
        return true;
    }
    return false;
}

void toggle(Editing& copy, const Row& row, const VersionsStatus& status) {
    if (const auto* worker = std::get_if<WorkerRow>(&row)) {
        auto& map = mapOf(copy, worker->module);
        if (!map.erase(worker->worker)) {
            map.emplace(worker->worker, SettingMap{});
        }
        return;
    }
    cycle(copy, row, +1, status);
}

bool key(CardKey pressed, CardEdit& edit, const VersionsStatus& status,
         const VersionsStatus::Version& version) {
    auto copy = editedCopy(edit.draft, version, status);
    const auto list = rows(status, copy);
    const auto at =
        edit.selected ? std::find(list.begin(), list.end(), *edit.selected) : list.end();
    if (pressed == CardKey::up || pressed == CardKey::down) {
        if (list.empty()) {
            return false;
        }
        std::int64_t target = 0;
        if (at != list.end()) {
            target =
                std::max<std::int64_t>((at - list.begin()) + (pressed == CardKey::up ? -1 : 1), 0);
        }
        target = std::min<std::int64_t>(target, std::int64_t(list.size()) - 1);
        edit.selected = list[std::size_t(target)];
        return true;
    }
    if (at == list.end()) {
        return false;
    }
    if (pressed == CardKey::space) {
        // A line without values has nothing to move to: nothing changes and nothing is
        // stored, so no draft appears from it.
        if (std::holds_alternative<WorkerRow>(*at)) {
            toggle(copy, *at, status);
        } else if (!cycle(copy, *at, +1, status)) {
            return false;
        }
        edit.draft = std::move(copy);
        return true;
    }
    if (!cycle(copy, *at, pressed == CardKey::left ? -1 : +1, status)) {
        return false;
    }
    edit.draft = std::move(copy);
    return true;
}

// ---- texts ------------------------------------------------------------------------------------

int characters(const std::string& text) {
    return chat::characterCount(QString::fromStdString(text));
}

std::string pad(const std::string& text, int width) {
    const auto count = characters(text);
    return count >= width ? text : text + std::string(std::size_t(width - count), ' ');
}

bool isPart(const std::string& name, const VersionsStatus& status) {
    return status.parts &&
           std::any_of(status.parts->begin(), status.parts->end(),
                       [&](const VersionsStatus::Part& p) { return p.name == name; });
}

std::string useLabel(const std::string& value) {
    if (value == "write") {
        return "read + write";
    }
    if (value == "read") {
        return "read only";
    }
    return value;
}

std::string start(const std::optional<std::string>& state) {
    if (!state) {
        return "main data";
    }
    if (*state == "fresh") {
        return "its own, empty";
    }
    if (*state == "current") {
        return "its own copy of the current data";
    }
    return "its own copy of \u201c" + QString::fromStdString(*state).mid(6).toStdString() +
           "\u201d";
}

std::string startAbout(const std::optional<std::string>& state, bool carriesOn) {
    if (!state) {
        return "Your main data. Changes stay in it.";
    }
    if (carriesOn) {
        return "Its own data, which it already has.";
    }
    if (*state == "fresh") {
        return "Its own data, empty at its first run. Main data is untouched.";
    }
    if (*state == "current") {
        return "Its own data, copied from the data in use at its first run. Main data is "
               "untouched.";
    }
    return "Its own data, copied from \u201c" +
           QString::fromStdString(*state).mid(6).toStdString() +
           "\u201d at its first run. Main data is untouched.";
}

std::string box(bool on) {
    return on ? "[x]" : "[ ]";
}

std::string firstSentence(const std::string& text) {
    const auto at = text.find(". ");
    return at == std::string::npos ? text : text.substr(0, at) + ".";
}

int nameWidth(const VersionsStatus& status) {
    int width = 0;
    const auto count = [&](const std::string& text, int extra) {
        width = std::max(width, characters(text) + extra);
    };
    for (const auto module : allModules) {
        for (const auto& worker : moduleOf(status, module).workers) {
            count(worker.name, 0);
            for (const auto& setting : worker.settings) {
                if (isChoice(setting, status)) {
                    count(setting.name, 2);
                }
            }
        }
    }
    if (status.flagInfo) {
        for (const auto& flag : *status.flagInfo) {
            count(flag.name, 0);
        }
    }
    if (status.parts) {
        for (const auto& part : *status.parts) {
            count(part.name, 0);
        }
    }
    return width;
}

std::vector<CardLine> cardLines(const VersionsStatus& status,
                                const VersionsStatus::Version& version, const Editing& copy,
                                const std::optional<Row>& selected) {
    using Kind = CardLine::Kind;
    using Style = CardLine::Style;
    const int n = nameWidth(status);
    std::vector<CardLine> out;
    const auto line = [&](Kind kind, std::string key) -> CardLine& {
        auto& l = out.emplace_back();
        l.kind = kind;
        l.key = std::move(key);
        return l;
    };
    const auto selectable = [&](Kind kind, const Row& row) -> CardLine& {
        auto& l = line(kind, rowKey(row));
        l.selected = selected && *selected == row;
        return l;
    };
    if (status.state) {
        line(Kind::dataHeading, "heading:data").first = "Data";
        auto& state = selectable(Kind::state, StateRow{});
        state.first = pad("data", n + 4);
        state.value = quoted(start(copy.state));
        state.valueStyle = copy.state ? Style::tint : Style::primary;
        auto& about = line(Kind::stateAbout, "about:data");
        about.first = std::string(std::size_t(n + 4), ' ');
        about.about = startAbout(copy.state, contains(status.state->owned, version.name));
    }
    static const char* const titles[] = {"Roruz", "Suggestions", "Meetings"};
    for (const auto module : allModules) {
        const auto& described = moduleOf(status, module);
        const auto& map = mapOf(copy, module);
        auto& heading = line(Kind::heading, std::string("heading:") + moduleName(module));
        heading.first = titles[int(module)];
        heading.help = described.summary;
        heading.divider = true;
        for (const auto& worker : described.workers) {
            const auto on = map.find(worker.name);
            auto& w = selectable(Kind::worker, WorkerRow{module, worker.name});
            w.first = box(on != map.end()) + " " + pad(worker.name, n);
            w.firstStyle = on != map.end() ? Style::primary : Style::secondary;
            w.about = worker.description;
            w.help = worker.description;
            if (on == map.end()) {
                continue;
            }
            bool chose = false;
            for (const auto& setting : worker.settings) {
                if (!isChoice(setting, status)) {
                    continue;
                }
                chose = true;
                const auto storedValue = on->second.find(setting.name);
                const std::string fallback =
                    setting.values.empty() ? std::string() : setting.values.front();
                const auto& current =
                    storedValue == on->second.end() ? fallback : storedValue->second;
                auto& s = selectable(Kind::setting,
                                     SettingRow{module, worker.name, setting.name, setting.values});
                s.first = "      " + pad(setting.name, n - 2);
                s.value = quoted(isPart(setting.name, status) ? useLabel(current) : current);
                s.valueStyle =
                    !setting.values.empty() && current == fallback ? Style::primary : Style::tint;
                s.about = firstSentence(setting.description);
                s.aboutStyle = Style::tertiary;
                s.help = setting.description;
            }
            if (!chose) {
                auto& empty = line(Kind::empty, std::string("empty") + sep + moduleName(module) +
                                                    sep + worker.name);
                empty.first = std::string(std::size_t(6 + std::max(n - 2, 0)), ' ');
                empty.about =
                    "Nothing to choose. \u24d8 next to Data shows what it reads and writes.";
                empty.aboutStyle = Style::tertiary;
            }
        }
    }
    if (status.flagInfo && !status.flagInfo->empty()) {
        auto& heading = line(Kind::heading, "heading:flags");
        heading.first = "App flags";
        heading.help = "What the app does, chosen by the version. Views read them from AppFlags.";
        heading.divider = true;
        for (const auto& flag : *status.flagInfo) {
            const auto storedValue = copy.flags.find(flag.name);
            const std::string fallback = flag.values.empty() ? std::string() : flag.values.front();
            const auto& current = storedValue == copy.flags.end() ? fallback : storedValue->second;
            auto& f = selectable(Kind::flag, FlagRow{flag.name, flag.values});
            f.first = "    " + pad(flag.name, n);
            f.value = quoted(current);
            f.valueStyle =
                !flag.values.empty() && current == fallback ? Style::primary : Style::tint;
            f.about = firstSentence(flag.description);
            f.aboutStyle = Style::tertiary;
            f.help = flag.description;
        }
    }
    return out;
}

// ---- the data popover -------------------------------------------------------------------------

std::vector<PartUse> uses(const std::string& part, const VersionsStatus& status,
                          const Editing& copy) {
    std::vector<PartUse> out;
    for (const auto module : allModules) {
        const auto& map = mapOf(copy, module);
        for (const auto& worker : moduleOf(status, module).workers) {
            const auto on = map.find(worker.name);
            if (on == map.end()) {
                continue;
            }
            const auto setting =
                std::find_if(worker.settings.begin(), worker.settings.end(),
                             [&](const VersionsStatus::Setting& s) { return s.name == part; });
            if (setting == worker.settings.end()) {
                continue;
            }
            const auto storedValue = on->second.find(part);
            std::string value = storedValue != on->second.end() ? storedValue->second
                                : setting->values.empty()       ? std::string()
                                                                : setting->values.front();
            out.push_back({module, worker.name, std::move(value), setting->values});
        }
    }
    return out;
}

std::vector<StoredRow> stored(const VersionsStatus& status, const Editing& copy) {
    int width = characters("other files");
    if (status.parts) {
        for (const auto& part : *status.parts) {
            width = std::max(width, characters(part.name));
        }
    }
    std::vector<StoredRow> out;
    if (status.parts) {
        for (const auto& part : *status.parts) {
            std::vector<std::string> writers;
            std::vector<std::string> readers;
            for (const auto& use : uses(part.name, status, copy)) {
                if (use.value == "write") {
                    writers.push_back(use.worker);
                } else if (use.value == "read") {
                    readers.push_back(use.worker);
                }
            }
            StoredRow row{.key = "part" + std::string(1, sep) + part.name,
                          .name = pad(part.name, width),
                          .about = part.about,
                          .lines = {},
                          .help = {}};
            if (!writers.empty()) {
                row.lines.push_back("read + write: " + joined(writers, ", "));
            }
            if (!readers.empty()) {
                row.lines.push_back("read only: " + joined(readers, ", "));
            }
            if (writers.empty() && readers.empty()) {
                row.lines.emplace_back("no worker that's on uses it");
            }
            if (!part.files.empty()) {
                row.lines.push_back("files: " + joined(part.files, ", "));
            }
            if (part.writers == "one at a time") {
                row.help =
                    "Agents edit its files directly, so its writers never run at the same time.";
            }
            out.push_back(std::move(row));
        }
    }
    if (status.ownFiles) {
        for (const auto& files : *status.ownFiles) {
            out.push_back({.key = "files" + std::string(1, sep) + files.about,
                           .name = pad("other files", width),
                           .about = files.about,
                           .lines = {"files: " + joined(files.paths, ", ")},
                           .help = {}});
        }
    }
    return out;
}

// ---- the header -------------------------------------------------------------------------------

std::optional<std::string> assigned(const VersionsStatus& status) {
    const auto& name = status.assigned.version;
    if (!name) {
        return std::nullopt;
    }
    const bool builtIn =
        std::any_of(status.versions.begin(), status.versions.end(),
                    [&](const VersionsStatus::Version& v) { return !v.mine && v.name == *name; });
    return builtIn ? name : std::nullopt;
}

HeaderTexts headerTexts(const VersionsStatus& status) {
    HeaderTexts texts;
    if (status.source == "developer") {
        texts.pill = "Your pick";
        texts.follow = "Run PostHog\u2019s version (" + assigned(status).value_or("default") + ")";
    } else if (status.source == "posthog") {
        texts.pill = "Set by PostHog";
    } else {
        texts.pill = "Default";
        if (status.source == "default" && status.assigned.syncedAt && !status.assigned.version) {
            texts.pillHelp = "PostHog sets no version for you, so default runs.";
        }
    }
    return texts;
}

std::string answerLine(const VersionsStatus& status, std::chrono::system_clock::time_point now) {
    const auto& syncedAt = status.assigned.syncedAt;
    const auto at = syncedAt ? messages::parseTimestamp(*syncedAt) : std::nullopt;
    if (!at) {
        return "PostHog hasn\u2019t answered yet";
    }
    return "PostHog: " + status.assigned.version.value_or("no version") + ", " +
           home::relativeDate(*at, std::chrono::time_point_cast<std::chrono::microseconds>(now));
}

} // namespace torvane::settings::versions

std::size_t std::hash<torvane::settings::versions::WorkerRow>::operator()(
    const torvane::settings::versions::WorkerRow& r) const {
    using namespace torvane::settings::versions::detail;
    std::size_t seed = std::size_t(r.module);
    combine(seed, textHash(r.worker));
    return seed;
}

std::size_t std::hash<torvane::settings::versions::SettingRow>::operator()(
    const torvane::settings::versions::SettingRow& r) const {
    using namespace torvane::settings::versions::detail;
    std::size_t seed = std::size_t(r.module) + 0x100;
    combine(seed, textHash(r.worker));
    combine(seed, textHash(r.setting));
    for (const auto& v : r.values) {
        combine(seed, textHash(v));
    }
    return seed;
}

std::size_t std::hash<torvane::settings::versions::FlagRow>::operator()(
    const torvane::settings::versions::FlagRow& r) const {
    using namespace torvane::settings::versions::detail;
    std::size_t seed = 0x200;
    combine(seed, textHash(r.name));
    for (const auto& v : r.values) {
        combine(seed, textHash(v));
    }
    return seed;
}
