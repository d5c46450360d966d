#include "Torvane/home/data/HomeItem.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

namespace torvane::home {

namespace {

using namespace std::chrono;

std::string shownOrEmpty(const std::optional<contracts::ChatMessage>& message) {
    return message ? InSituSelection::shown(message->text) : std::string();
}

const contracts::RevisionEntry* firstSuggestionRevision(const contracts::RevisionSnapshot& s) {
    for (const auto& e : s.revisions) {
        if (e.kind == contracts::FluffyKind::suggestion) {
            return &e;
        }
    }
    return nullptr;
}

// `text` as a part of the summary when it is one of `parts`, else a text of its own.
chat::SharedText partOf(const std::shared_ptr<const contracts::ChatSummary>& summary,
                        std::string text, std::initializer_list<const std::string*> parts) {
    for (const auto* part : parts) {
        if (part && *part == text) {
            return chat::SharedText(summary, *part);
        }
    }
    return chat::SharedText(std::move(text));
}

// Fills a new item in place, in the list it belongs to.
void buildChatItem(const std::shared_ptr<const contracts::ChatSummary>& shared, HomeItem& item) {
    const auto& s = *shared;
    auto suggestion = suggestionOf(s);
    item.id = s.id;
    if (suggestion) {
        const auto* first = firstSuggestionRevision(*suggestion);
        item.title = first && first->title ? *first->title : "Suggestion";
        item.text = first && first->message ? *first->message : std::string();
        item.awaitsLabel = false;
    } else {
        item.title = partOf(shared, HomeItems::title(s),
                            {s.shortLabel ? &*s.shortLabel : nullptr, &s.title});
        item.text = partOf(shared, shownOrEmpty(s.firstMessage),
                           {s.firstMessage ? &s.firstMessage->text : nullptr});
        item.awaitsLabel = !s.shortLabel;
    }
    item.createdAt = chat::SharedText(shared, s.createdAt);
    item.chatID = chat::SharedText(shared, s.id);
    item.entries = s.entries;
    // Each time stamp is read once: the activity time and the dates come from the same instants.
    const auto created = homeDate(s.createdAt);
    const auto updated = homeDate(s.updatedAt);
    const bool hasLatest = s.latestUpdateAt.has_value();
    const auto latest = hasLatest ? homeDate(*s.latestUpdateAt) : Instant{};
    const bool latestIsLater = hasLatest && latest > updated;
    item.activityAt = chat::SharedText(shared, latestIsLater ? *s.latestUpdateAt : s.updatedAt);
    if (hasLatest) {
        item.latestUpdateAt = chat::SharedText(shared, *s.latestUpdateAt);
    }
    item.isUnread = s.isUnread;
    if (s.suggestionShowAt) {
        item.showAt = homeDate(*s.suggestionShowAt);
    }
    if (s.suggestionShownAt) {
        item.shownAt = homeDate(*s.suggestionShownAt);
    }
    item.repeats = s.suggestionRepeats;
    item.engagements.reserve(s.engagements.size());
    for (const auto& e : s.engagements) {
        item.engagements.push_back(
            {homeDate(e.at), e.kind,
             e.text ? std::optional<std::string>(InSituSelection::shown(*e.text)) : std::nullopt});
    }
    item.suggestion = std::move(suggestion);
    item.date = item.showAt && hasLatest ? latest : created;
    item.historyDate = latestIsLater ? latest : updated;
}

} // namespace

Instant distantPast() {
    return time_point_cast<microseconds>(sys_days{year{1} / January / 1});
}

Instant homeDate(std::string_view text) {
    if (auto parsed = messages::parseTimestamp(text)) {
        return *parsed;
    }
    return distantPast();
}

std::string isoText(Instant instant) {
    const auto whole = floor<seconds>(instant);
    const auto day = floor<days>(whole);
    const year_month_day ymd{day};
    const hh_mm_ss hms{whole - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
                  long(hms.minutes().count()), static_cast<long long>(hms.seconds().count()));
    return buffer;
}

std::string HomeItem::historyTitle() const {
    if (meeting) {
        return meeting->historyTitle();
    }
    if (suggestion && !suggestion->revisions.empty()) {
        return suggestion->revisions.back().shortLabel;
    }
    return title;
}

HomeItem HomeItem::of(std::shared_ptr<const Meeting> meeting) {
    HomeItem item;
    item.id = meeting->id;
    item.title = meeting->title();
    item.createdAt = isoText(meeting->startedAt);
    item.isUnread = meeting->isUnread;
    item.date = meeting->startedAt;
    item.historyDate = meeting->endedAt.value_or(meeting->startedAt);
    item.meeting = std::move(meeting);
    return item;
}

HomeItem HomeItem::of(const Meeting& meeting) {
    return of(std::make_shared<const Meeting>(meeting));
}

std::size_t BuiltThreads::placeOf(std::string_view chatID) const {
    if (slots_.empty()) {
        return none;
    }
    const auto mask = slots_.size() - 1;
    for (auto slot = std::hash<std::string_view>{}(chatID)&mask;; slot = (slot + 1) & mask) {
        const auto taken = slots_[slot];
        if (taken == 0) {
            return none;
        }
        if (summaries_[taken - 1]->id == chatID) {
            return taken - 1;
        }
    }
}

void BuiltThreads::file(std::size_t place) {
    const auto mask = slots_.size() - 1;
    const std::string_view id = summaries_[place]->id;
    for (auto slot = std::hash<std::string_view>{}(id)&mask;; slot = (slot + 1) & mask) {
        auto& taken = slots_[slot];
        if (taken == 0) {
            taken = std::uint32_t(place + 1);
            ++count_;
            return;
        }
        if (summaries_[taken - 1]->id == id) {
            taken = std::uint32_t(place + 1);
            return;
        }
    }
}

HomeItemList::HomeItemList(std::vector<HomeItem> items) {
    items_.reserve(items.size());
    for (auto& item : items) {
        push_back(std::move(item));
    }
}

HomeItemList::HomeItemList(std::initializer_list<HomeItem> items) {
    items_.reserve(items.size());
    for (const auto& item : items) {
        push_back(item);
    }
}

std::vector<HomeItem> HomeItemList::values() const {
    std::vector<HomeItem> out;
    out.reserve(items_.size());
    for (const auto& item : items_) {
        out.push_back(*item);
    }
    return out;
}

const HomeItem* BuiltThreads::find(std::string_view chatID) const {
    const auto place = placeOf(chatID);
    return place == none ? nullptr : &(*items_)[place];
}

const contracts::ChatSummary* BuiltThreads::summaryOf(std::string_view chatID,
                                                      const HomeItem& item) const {
    const auto place = placeOf(chatID);
    return place != none && &(*items_)[place] == &item ? summaries_[place].get() : nullptr;
}

void BuiltThreads::clear() {
    summaries_.clear();
    items_.reset();
    slots_.clear();
    count_ = 0;
}

namespace HomeItems {

SharedItems items(const std::vector<std::shared_ptr<const contracts::ChatSummary>>& chats,
                  const std::map<std::string, std::vector<chat::PendingChatMessage>>& pending,
                  BuiltThreads& built, std::size_t* rebuilt) {
    BuiltThreads previous;
    std::swap(previous, built);
    built.summaries_.reserve(chats.size());
    built.slots_.assign(std::bit_ceil(2 * chats.size() + 1), 0);
    auto out = std::make_shared<HomeItemList>();
    out->reserve(chats.size() + pending.size());
    std::size_t builds = 0;
    for (const auto& s : chats) {
        const auto old = previous.placeOf(s->id);
        const auto* before = old != BuiltThreads::none ? &(*previous.items_)[old] : nullptr;
        if (before && (previous.summaries_[old] == s || *previous.summaries_[old] == *s)) {
            // The same item: the lists share it.
            out->push_back(previous.items_->shared(old));
        } else {
            HomeItem item;
            buildChatItem(s, item);
            item.revision = before ? before->revision + 1 : 1;
            out->push_back(std::move(item));
            ++builds;
        }
        built.summaries_.push_back(s);
        built.file(built.summaries_.size() - 1);
    }
    // A pending chat that the summaries already list has its chat item.
    for (const auto& [chatID, messages] : pending) {
        if (messages.empty() || built.placeOf(chatID) != BuiltThreads::none) {
            continue;
        }
        const auto& m = messages.front();
        HomeItem item;
        item.id = chatID;
        item.title = InSituSelection::shown(m.text);
        item.text = item.title;
        item.createdAt = m.createdAt();
        item.awaitsLabel = true;
        dated(item);
        out->push_back(std::move(item));
    }
    if (rebuilt) {
        *rebuilt = builds;
    }
    built.items_ = out;
    return out;
}

std::string title(const contracts::ChatSummary& summary) {
    if (auto suggestion = suggestionOf(summary); suggestion && !suggestion->revisions.empty()) {
        return suggestion->revisions.back().shortLabel;
    }
    if (summary.shortLabel) {
        return *summary.shortLabel;
    }
    return InSituSelection::shownTitle(summary);
}

void dated(HomeItem& item) {
    item.date = item.showAt && item.latestUpdateAt ? homeDate(item.latestUpdateAt->str())
                                                   : homeDate(item.createdAt.str());
    item.historyDate = homeDate((item.activityAt ? *item.activityAt : item.createdAt).str());
}

std::string activityAt(const contracts::ChatSummary& summary) {
    if (!summary.latestUpdateAt) {
        return summary.updatedAt;
    }
    return homeDate(*summary.latestUpdateAt) > homeDate(summary.updatedAt) ? *summary.latestUpdateAt
                                                                           : summary.updatedAt;
}

} // namespace HomeItems

std::optional<contracts::RevisionSnapshot> suggestionOf(const contracts::ChatSummary& summary) {
    auto snapshot = summary.suggestion();
    if (!snapshot) {
        return std::nullopt;
    }
    std::erase_if(snapshot->revisions, [](const contracts::RevisionEntry& e) {
        return e.kind != contracts::FluffyKind::suggestion &&
               e.status != contracts::ExecutionStatus::succeeded;
    });
    std::stable_sort(snapshot->revisions.begin(), snapshot->revisions.end(),
                     [](const auto& a, const auto& b) { return a.revision < b.revision; });
    return snapshot;
}

bool hasCompletedChatResponse(const contracts::ChatSummary& summary) {
    const auto& last = summary.lastMessage;
    return last && last->role == contracts::ChatRole::assistant && last->turnId &&
           !trimmed(last->text).empty();
}

std::optional<std::string> threadID(const contracts::RevisionEntry& entry) {
    if (entry.kind == contracts::FluffyKind::suggestion) {
        return "revision-" + std::to_string(entry.revision);
    }
    return entry.executionId;
}

std::string relativeDate(Instant date, Instant now) {
    const QLocale locale;
    const auto seconds = duration_cast<std::chrono::seconds>(now - date).count();
    const bool past = seconds >= 0;
    const auto magnitude = std::llabs(seconds);
    const auto phrase = [&](long long n, const char* unit) {
        const auto count = locale.toString(n);
        const auto words = count + " " + unit + (n == 1 ? "" : "s");
        return (past ? words + " ago" : "in " + words).toStdString();
    };
    if (magnitude < 60) {
        return "now";
    }
    if (magnitude < 3600) {
        return phrase(magnitude / 60, "minute");
    }
    const auto localDay = [](Instant t) {
        return QDateTime::fromMSecsSinceEpoch(
                   duration_cast<milliseconds>(t.time_since_epoch()).count())
            .toLocalTime()
            .date();
    };
    const auto dayGap = localDay(date).daysTo(localDay(now));
    if (magnitude < 86400 && dayGap == 0) {
        return phrase(magnitude / 3600, "hour");
    }
    if (dayGap == 1) {
        return "yesterday";
    }
    if (dayGap == -1) {
        return "tomorrow";
    }
    const auto daysApart = std::llabs(dayGap);
    if (daysApart < 7) {
        return phrase(daysApart, "day");
    }
    if (daysApart < 14) {
        return past ? "last week" : "next week";
    }
    if (daysApart < 31) {
        return phrase(daysApart / 7, "week");
    }
    if (daysApart < 365) {
        return phrase(daysApart / 30, "month");
    }
    return phrase(daysApart / 365, "year");
}

std::string groundedMessage(const std::string& message, const std::optional<std::string>& grounding,
                            const std::optional<std::string>& at, Instant now) {
    if (!grounding || !at) {
        return message;
    }
    return *grounding + " (" + relativeDate(homeDate(*at), now) + "). " + message;
}

std::string trimmed(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

} // namespace torvane::home
