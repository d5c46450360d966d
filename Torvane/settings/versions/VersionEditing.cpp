#include "Torvane/settings/versions/VersionEditing.h"

#include "Torvane/contracts/RecordCoding.h"

#include <algorithm>
#include <boost/describe/class.hpp>

namespace torvane::settings::versions {

BOOST_DESCRIBE_STRUCT(Editing, (), (of, roruz, suggestions, meetings, state, flags))

namespace {

// Whether a value is kept beside the settings or flags that describe it: kept unless the first
// entry of that name has a default and the value equals it.
bool keeps(const std::vector<VersionsStatus::Setting>& described, const std::string& name,
           const std::string& value) {
    const auto found =
        std::find_if(described.begin(), described.end(),
                     [&](const VersionsStatus::Setting& s) { return s.name == name; });
    return found == described.end() || found->values.empty() || found->values.front() != value;
}

} // namespace

WorkerMap Editing::changes(const WorkerMap& values, const VersionsStatus::Module& module) {
    static const std::vector<VersionsStatus::Setting> none;
    WorkerMap result;
    for (const auto& [worker, settings] : values) {
        const auto listed = std::find_if(
            module.workers.begin(), module.workers.end(),
            [&name = worker](const VersionsStatus::Worker& w) { return w.name == name; });
        const auto& described = listed == module.workers.end() ? none : listed->settings;
        auto& kept = result[worker];
        for (const auto& [setting, value] : settings) {
            if (keeps(described, setting, value)) {
                kept.emplace(setting, value);
            }
        }
    }
    return result;
}

Editing Editing::from(const VersionsStatus::Version& version, const VersionsStatus& status) {
    static const std::vector<VersionsStatus::Setting> none;
    const auto& flagInfo = status.flagInfo ? *status.flagInfo : none;
    FlagMap flags;
    for (const auto& [flag, value] : version.flags.value_or(FlagMap{})) {
        if (keeps(flagInfo, flag, value)) {
            flags.emplace(flag, value);
        }
    }
    return Editing{
        .of = version.name,
        .roruz = changes(version.roruz, status.modules.roruz),
        .suggestions = changes(version.suggestions, status.modules.suggestions),
        .meetings = changes(version.meetings, status.modules.meetings),
        .state = version.state,
        .flags = std::move(flags),
    };
}

Draft Editing::saved(std::string description) const {
    return Draft{
        .description = std::move(description),
        .roruz = roruz,
        .suggestions = suggestions,
        .meetings = meetings,
        .state = state,
        .flags = flags,
    };
}

bool operator==(const Editing& a, const Editing& b) {
    return contracts::recordsEqual(a, b);
}

std::size_t hashValue(const Editing& editing) {
    std::size_t seed = 0;
    detail::combine(seed, detail::textHash(editing.of));
    detail::combine(seed, detail::mapHash(editing.roruz));
    detail::combine(seed, detail::mapHash(editing.suggestions));
    detail::combine(seed, detail::mapHash(editing.meetings));
    detail::combine(seed, detail::optionalTextHash(editing.state));
    detail::combine(seed, detail::mapHash(editing.flags));
    return seed;
}

bool edited(const std::optional<Editing>& draft, const VersionsStatus& status) {
    if (!draft) {
        return false;
    }
    const auto* running = status.running();
    if (!running) {
        return false;
    }
    return !(*draft == Editing::from(*running, status));
}

} // namespace torvane::settings::versions
