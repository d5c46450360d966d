#include "Torvane/contracts/VersionsRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <boost/describe/class.hpp>
#include <functional>
#include <string_view>

namespace torvane::settings::versions {

BOOST_DESCRIBE_STRUCT(VersionsStatus::Version, (),
                      (name, description, roruz, suggestions, meetings, state, flags, mine,
                       problems))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Setting, (), (name, description, values))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Worker, (), (name, description, settings))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Module, (), (summary, workers))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Modules, (), (roruz, suggestions, meetings))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Assigned, (), (version, syncedAt))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Pick, (), (name, problem))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Removable, (), (name, problem))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Work, (), (chatId, token, label))
BOOST_DESCRIBE_STRUCT(VersionsStatus::Part, (), (name, about, files, writers))
BOOST_DESCRIBE_STRUCT(VersionsStatus::OwnFiles, (), (about, paths))
BOOST_DESCRIBE_STRUCT(VersionsStatus::States, (), (active, saved, holds, owned, restarting))
BOOST_DESCRIBE_STRUCT(VersionsStatus, (),
                      (work, version, source, arm, revision, assigned, pick, versions, modules,
                       parts, ownFiles, flags, flagInfo, problems, removable, file, state))
BOOST_DESCRIBE_STRUCT(Draft, (), (description, roruz, suggestions, meetings, state, flags))

#define TORVANE_VERSIONS_EQUALITY(Record)                                                          \
    bool operator==(const Record& a, const Record& b) {                                            \
        return contracts::recordsEqual(a, b);                                                      \
    }
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Version)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Setting)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Worker)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Module)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Modules)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Assigned)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Pick)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Removable)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Work)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::Part)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::OwnFiles)
TORVANE_VERSIONS_EQUALITY(VersionsStatus::States)
TORVANE_VERSIONS_EQUALITY(VersionsStatus)
TORVANE_VERSIONS_EQUALITY(Draft)
#undef TORVANE_VERSIONS_EQUALITY

VersionsStatus::States VersionsStatus::states() const {
    if (state) {
        return *state;
    }
    return States{.active = "main", .saved = {}, .holds = {}, .owned = {}};
}

const VersionsStatus::Version* VersionsStatus::running() const {
    const auto found = std::find_if(versions.begin(), versions.end(),
                                    [&](const Version& v) { return v.name == version; });
    return found == versions.end() ? nullptr : &*found;
}

bool VersionsStatus::isRestarting() const {
    return state && state->restarting.value_or(false);
}

contracts::VersionsStatus analyticsStatus(const VersionsStatus& status) {
    return contracts::VersionsStatus{
        .version = status.version,
        .source = status.source,
        .arm = status.arm,
        .revision = status.revision,
        .flags = status.flags,
        .assigned = {.version = status.assigned.version, .syncedAt = status.assigned.syncedAt},
    };
}

namespace detail {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t textHash(const std::string& text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // Canonically equivalent texts are equal, so they hash by their one decomposition;
        // bytes that are not UTF-8 equal only themselves and hash as they are.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded =
            decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        if (!decoder.hasError()) {
            return qHash(decoded.normalized(QString::NormalizationForm_D));
        }
    }
    return std::hash<std::string_view>{}(text);
}

std::size_t optionalTextHash(const std::optional<std::string>& text) {
    std::size_t seed = text ? 1 : 0;
    if (text) {
        combine(seed, textHash(*text));
    }
    return seed;
}

// Entries are summed, so their order (which equivalent keys may change) does not count.
std::size_t mapHash(const FlagMap& map) {
    std::size_t sum = map.size();
    for (const auto& [key, value] : map) {
        std::size_t entry = textHash(key);
        combine(entry, textHash(value));
        sum += entry;
    }
    return sum;
}

std::size_t mapHash(const WorkerMap& map) {
    std::size_t sum = map.size();
    for (const auto& [key, settings] : map) {
        std::size_t entry = textHash(key);
        combine(entry, mapHash(settings));
        sum += entry;
    }
    return sum;
}

} // namespace detail

std::size_t hashValue(const Draft& draft) {
    std::size_t seed = 0;
    detail::combine(seed, detail::textHash(draft.description));
    detail::combine(seed, detail::mapHash(draft.roruz));
    detail::combine(seed, detail::mapHash(draft.suggestions));
    detail::combine(seed, detail::mapHash(draft.meetings));
    detail::combine(seed, detail::optionalTextHash(draft.state));
    detail::combine(seed, detail::mapHash(draft.flags));
    return seed;
}

} // namespace torvane::settings::versions

// The status is only read and the draft only written: the other direction stays undefined.
#define TORVANE_VERSIONS_READ(Record)                                                              \
    namespace torvane::contracts {                                                                 \
    Record Codec<Record>::read(const boost::json::value& in, CodingPath& path) {                   \
        return RecordCodec<Record>::read(in, path);                                                \
    }                                                                                              \
    }
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Version)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Setting)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Worker)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Module)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Modules)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Assigned)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Pick)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Removable)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Work)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::Part)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::OwnFiles)
TORVANE_VERSIONS_READ(torvane::settings::versions::VersionsStatus::States)
#undef TORVANE_VERSIONS_READ

namespace torvane::contracts {
void Codec<settings::versions::Draft>::write(const settings::versions::Draft& value,
                                             boost::json::value& out) {
    RecordCodec<settings::versions::Draft>::write(value, out);
}
} // namespace torvane::contracts
