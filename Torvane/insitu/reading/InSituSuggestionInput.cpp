#include "Torvane/insitu/reading/InSituSuggestionInput.h"

#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/insitu/reading/InSituDebug.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace torvane::insitu::InSituSuggestionInput {

namespace contracts = torvane::contracts;

namespace {

bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString& s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isSpaceOrTab(s.at(from))) {
        ++from;
    }
    while (to > from && isSpaceOrTab(s.at(to - 1))) {
        --to;
    }
    return s.mid(from, to - from);
}

double rounded(double v) {
    return std::round(v); // halves away from zero
}

} // namespace

std::string cut(const std::string& text, int limit) {
    const auto s = QString::fromStdString(text);
    if (characters::count(s) <= limit) {
        return text;
    }
    return (trimSpacesAndTabs(characters::prefix(s, limit)) + QChar(0x2026)).toStdString();
}

contracts::JustInTimeElement element(const InSituElement& piece, const platform::ax::Rect& frame) {
    contracts::JustInTimeElement out;
    out.text = cut(piece.text, maxCharacters);
    out.box =
        contracts::JustInTimeBox{rounded(piece.rect.height), rounded(piece.rect.width),
                                 rounded(piece.rect.x - frame.x), rounded(piece.rect.y - frame.y)};
    out.region = piece.region;
    out.group = piece.group;
    return out;
}

std::pair<std::vector<contracts::JustInTimeElement>, std::vector<contracts::JustInTimeGroup>>
compact(std::vector<contracts::JustInTimeElement> elements,
        const std::vector<contracts::JustInTimeGroup>& groups) {
    const auto count = std::int64_t(groups.size());
    std::set<std::int64_t> used;
    for (const auto& e : elements) {
        if (!e.group) {
            continue;
        }
        // Up the parents; out of range, or a group met before (a cycle), ends the walk.
        for (std::int64_t g = *e.group; g >= 0 && g < count && !used.count(g);) {
            used.insert(g);
            const auto& parent = groups[std::size_t(g)].parent;
            if (!parent) {
                break;
            }
            g = *parent;
        }
    }
    std::map<std::int64_t, std::int64_t> renumbered;
    for (auto g : used) {
        renumbered.emplace(g, std::int64_t(renumbered.size()));
    }
    for (auto& e : elements) {
        if (e.group) {
            auto it = renumbered.find(*e.group);
            e.group = it == renumbered.end() ? std::nullopt : std::optional(it->second);
        }
    }
    std::vector<contracts::JustInTimeGroup> kept;
    kept.reserve(used.size());
    for (auto g : used) {
        auto group = groups[std::size_t(g)];
        if (group.parent) {
            auto it = renumbered.find(*group.parent);
            group.parent = it == renumbered.end() ? std::nullopt : std::optional(it->second);
        }
        kept.push_back(std::move(group));
    }
    return {std::move(elements), std::move(kept)};
}

namespace {

// The zone the process had when it first wrote a moment; later changes are not followed.
const QTimeZone& processZone() {
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

// Its offsets, one span kept a thread.
int processOffset(std::int64_t msecsSinceEpoch) {
    thread_local ZoneOffsets offsets(processZone());
    return offsets.at(msecsSinceEpoch);
}

// A moment with its zone's offset then.
std::string written(std::int64_t msecsSinceEpoch, int offset) {
    auto text = InSituDebug::localDateTime(false, msecsSinceEpoch, offset);
    if (offset == 0) {
        text += 'Z';
    } else {
        InSituDebug::appendOffset(text, offset, true);
    }
    return text;
}

// Eight hex digits, lower-case, of 32 random bits: the shared generator, seeded from the system's
// once, rather than the system's own, which a UUID reads at each call.
std::string randomHex() {
    auto bits = QRandomGenerator::global()->generate();
    std::string out(8, '0');
    for (auto at = out.rbegin(); at != out.rend(); ++at, bits >>= 4) {
        *at = "0123456789abcdef"[bits & 15];
    }
    return out;
}

} // namespace

ZoneOffsets::ZoneOffsets(const QTimeZone& zone)
    : zone_(zone) {}

int ZoneOffsets::at(std::int64_t msecsSinceEpoch) {
    if (msecsSinceEpoch >= from_ && msecsSinceEpoch < until_) {
        return offset_;
    }
    const auto moment = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, QTimeZone::utc());
    offset_ = zone_.offsetFromUtc(moment);
    // A zone that tells no transitions keeps no span: its offset is looked up each time.
    from_ = 0;
    until_ = 0;
    if (!zone_.hasTransitions()) {
        return offset_;
    }
    constexpr auto earliest = std::numeric_limits<std::int64_t>::min();
    constexpr auto latest = std::numeric_limits<std::int64_t>::max();
    // The last transition at or before the moment, and the first after it.
    const auto before = zone_.previousTransition(moment.addMSecs(1));
    const auto after = zone_.nextTransition(moment);
    from_ = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : earliest;
    until_ = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : latest;
    return offset_;
}

std::string localTime(const QDateTime& moment, const std::optional<QTimeZone>& zone) {
    const auto msecs = moment.toMSecsSinceEpoch();
    return written(msecs, zone ? zone->offsetFromUtc(moment) : processOffset(msecs));
}

contracts::JustInTimeParameters build(Build in, std::optional<QDateTime> now) {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    auto [elements, groups] = compact(std::move(in.elements), in.groups);
    // Read and written without local time: a turn into it reads the zone's file again, each pass.
    const auto moment = now.value_or(QDateTime::currentDateTimeUtc());
    contracts::JustInTimeParameters out;
    auto& input = out.input;
    // Never turned into the zone: its offset is looked up only past a transition.
    const auto msecs = moment.toMSecsSinceEpoch();
    const int offset = processOffset(msecs);
    input.at = written(msecs, offset);
    input.id = InSituDebug::localDateTime(true, msecs, offset) + "-" + randomHex();
    input.elements = std::move(elements);
    if (!groups.empty()) {
        input.groups = std::move(groups);
    }
    input.marked = std::move(in.marked);
    input.source = in.source;
    input.why = std::move(in.why);
    input.window.app = in.app.name.empty() ? std::string("an app") : in.app.name;
    input.window.bundleId = in.app.bundleIdentifier;
    const auto& f = in.window.frame;
    input.window.frame =
        contracts::JustInTimeBox{rounded(f.height), rounded(f.width), rounded(f.x), rounded(f.y)};
    if (in.title && !in.title->empty()) {
        input.window.title =
            characters::prefix(QString::fromStdString(*in.title), 1000).toStdString();
    }
    if (!in.urls.empty()) {
        if (in.urls.size() > 20) {
            in.urls.resize(20);
        }
        input.window.urls = std::move(in.urls);
    }
    contracts::SuggestionInputKeep keep;
    keep.screenshot = std::move(in.screenshot);
    if (in.tree) {
        if (in.tree->size() > 10000) {
            in.tree->resize(10000);
        }
        keep.tree = std::move(in.tree);
    }
    out.keep = std::move(keep);
    return out;
}

} // namespace torvane::insitu::InSituSuggestionInput
