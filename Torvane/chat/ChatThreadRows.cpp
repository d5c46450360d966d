#include "Torvane/chat/ChatThreadRows.h"

#include "Torvane/chat/ChatModelSupport.h"
#include "Torvane/contracts/JsonCoding.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <unordered_map>

namespace torvane::chat {

using contracts::ChatRole;
using contracts::FluffyKind;

bool operator==(const ChatRowExtras& a, const ChatRowExtras& b) {
    return a.title == b.title && a.revision == b.revision && a.execution == b.execution &&
           a.author == b.author && a.attachments == b.attachments && a.updates == b.updates &&
           a.grouped == b.grouped;
}

const ChatRowExtras& ChatRowExtrasHandle::get() const {
    static const ChatRowExtras none;
    return value_ ? *value_ : none;
}

ChatRowExtras& ChatRowExtrasHandle::edit() {
    if (!value_) {
        value_.emplace();
    }
    return *value_;
}

bool operator==(const ChatRowExtrasHandle& a, const ChatRowExtrasHandle& b) {
    return (!a.made() && !b.made()) || a.get() == b.get();
}

std::string ChatRow::copyText() const {
    std::string out;
    auto add = [&out](const ChatRow& row) {
        const auto& run = row.extras().execution;
        const auto& text = run && run->resultText ? *run->resultText : row.text.str();
        if (text.empty()) {
            return;
        }
        if (!out.empty()) {
            out += "\n\n";
        }
        out += text;
    };
    add(*this);
    for (const auto& row : extras().grouped) {
        add(row);
    }
    return out;
}

const OptionalText& ChatRow::shareIDWhile(bool running) const {
    static const OptionalText none;
    const bool message = messageID && !extras().revision && !extras().execution;
    return running && message ? none : shareID;
}

OptionalText ChatRow::shareThrough(bool running) const {
    const auto& grouped = extras().grouped;
    for (auto it = grouped.rbegin(); it != grouped.rend(); ++it) {
        if (const auto& id = it->shareIDWhile(running)) {
            return id;
        }
    }
    return std::nullopt;
}

bool ChatRow::hasSuggestion() const {
    const auto& revision = extras().revision;
    return revision && revision->kind == FluffyKind::suggestion;
}

std::string ChatRowObjects::json() const {
    boost::json::object out;
    if (message) {
        out["message"] = contracts::encode(*message);
    }
    if (entry) {
        out["entry"] = contracts::encode(*entry);
    }
    if (execution) {
        out["execution"] = contracts::encode(*execution);
    }
    return boost::json::serialize(out);
}

namespace ChatThreadRows {

namespace {

// Seconds since 1970; a time that cannot be read is the distant past (the first of year 1), so
// that two such rows are as close as two equal times.
double homeSeconds(const std::string& text) {
    constexpr double distantPast = -62'135'596'800.0;
    return std::max(chatTime(text), distantPast);
}

ComposerAttachment localFile(const std::string& path) {
    return ComposerAttachment(MessageFiles::url(path));
}

// `taken`, when given, is `s.display`, whose ids and updates the rows take.
void addMessageRows(const ChatThreadSources& s, std::vector<ChatDisplayRow>* taken,
                    std::vector<ChatRow>& out) {
    std::set<std::string> shared;
    if (s.chat) {
        for (auto& id : s.chat->sharedMessageIds()) {
            shared.insert(std::move(id));
        }
    }
    std::unordered_map<std::string, const PendingChatMessage*> pendingByID;
    for (const auto& p : s.pending) {
        pendingByID.try_emplace(p.lowerID(), &p);
    }
    const std::string prefix = highlightPrefix;
    for (std::size_t i = 0; i < s.display.size(); ++i) {
        const auto& d = s.display[i];
        const auto& m = d.message;
        ChatRow row;
        if (taken) {
            row.id = std::move((*taken)[i].id);
        } else {
            row.id = d.id;
        }
        const bool user = m && m->role == ChatRole::user;
        const bool sharedIn = m && shared.contains(m->id);
        // Looked up once, and only while messages wait: a long thread's every row would otherwise
        // make its id in lower case, twice, at every change.
        const PendingChatMessage* pending = nullptr;
        if (m && !pendingByID.empty()) {
            if (auto p = pendingByID.find(lowered(m->id)); p != pendingByID.end()) {
                pending = p->second;
            }
        }
        const bool shareable = !s.running && m && !(user && pending) && !(!user && !m->turnId);
        row.isUser = user;
        std::vector<std::string> paths;
        if (m) {
            // The message's own words unless taking its files off changed them.
            row.text = SharedText(m, m->text);
            if (user && !sharedIn) {
                auto split = MessageFiles::split(m->text);
                if (split.text != m->text) {
                    row.text = std::move(split.text);
                }
                paths = std::move(split.paths);
            }
        }
        if (row.text.str().starts_with(prefix)) {
            row.text = trimmedText(row.text.str().substr(prefix.size()));
        }
        for (const auto& path : paths) {
            row.editExtras().attachments.push_back(s.file ? s.file(path) : localFile(path));
        }
        if (m) {
            if (pending && !pending->attachments.empty()) {
                const auto& files = pending->attachments;
                auto& attachments = row.editExtras().attachments;
                attachments.insert(attachments.end(), files.begin(), files.end());
            }
            if (sharedIn) {
                row.editExtras().author = s.chat->sharedBy.value_or("Someone");
            }
            row.messageID = SharedText(m, m->id);
        }
        if (shareable) {
            row.shareID = row.messageID;
        }
        if (m && d.createdAt == m->createdAt) {
            row.createdAt = SharedText(m, m->createdAt);
        } else {
            row.createdAt = d.createdAt;
        }
        row.isPlaceholder = !m;
        row.isStopped = d.isStopped;
        row.isInterrupted = d.isInterrupted;
        if (!d.updates.empty()) {
            if (taken) {
                row.editExtras().updates = std::move((*taken)[i].updates);
            } else {
                row.editExtras().updates = d.updates;
            }
        }
        row.isEarlierWork = d.isEarlierWork;
        if (m && !user && m->turnId && i + 1 < s.display.size()) {
            const auto& next = s.display[i + 1].message;
            if (next && next->role == ChatRole::user && next->turnId == m->turnId) {
                row.editExtras().updates.push_back(row.text.str());
                row.text = {};
                row.part = ChatRow::Part::work;
            }
        }
        if (!m && !d.isEarlierWork && !d.isStopped && s.draft) {
            row.text = *s.draft;
        }
        out.push_back(std::move(row));
    }
}

// Every user row after the last run or revision row that is no shared-in message can be edited
// (when it can be shared: confirmed, and the chat idle).
void markEditable(std::vector<ChatRow>& rows) {
    std::size_t start = 0;
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (rows[i].extras().revision || rows[i].extras().execution) {
            start = i + 1;
            break;
        }
    }
    for (std::size_t i = start; i < rows.size(); ++i) {
        if (rows[i].isUser && !rows[i].extras().author) {
            rows[i].editID = rows[i].shareID;
        }
    }
}

// A run that resumed after a user message shows again right after that message: a copy of the
// first row (copies placed so far included) that names the message as a resume point. The rows
// are widened in place, so a thread without resumed runs is not copied at all.
void addResumedRuns(std::vector<ChatRow>& rows) {
    // The first row of the sorted list that names each message as a resume point.
    std::unordered_map<std::string, std::size_t> firstSorted;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto& run = rows[i].extras().execution) {
            for (const auto& key : run->resumedAfter) {
                firstSorted.try_emplace(key, i);
            }
        }
    }
    if (firstSorted.empty()) {
        return;
    }
    // The first placed row, sorted row or copy, that names each message.
    struct Placed {
        bool copy = false;
        std::size_t index = 0;
    };
    std::unordered_map<std::string, Placed> firstPlaced;
    auto note = [&](const ChatRow& row, Placed placed) {
        if (const auto& run = row.extras().execution) {
            for (const auto& key : run->resumedAfter) {
                firstPlaced.try_emplace(key, placed);
            }
        }
    };
    std::vector<ChatRow> copies;
    std::vector<std::size_t> after; // the sorted row each copy follows
    for (std::size_t i = 0; i < rows.size(); ++i) {
        note(rows[i], {false, i});
        if (!rows[i].isUser || !rows[i].messageID) {
            continue;
        }
        const auto key = lowered(rows[i].messageID->str());
        const ChatRow* found = nullptr;
        if (auto placed = firstPlaced.find(key); placed != firstPlaced.end()) {
            found =
                placed->second.copy ? &copies[placed->second.index] : &rows[placed->second.index];
        } else if (auto later = firstSorted.find(key); later != firstSorted.end()) {
            found = &rows[later->second];
        }
        if (!found) {
            continue;
        }
        ChatRow copy = *found;
        copy.id = found->id + ":after:" + key;
        if (copy.hasExtras()) {
            copy.editExtras().title.reset();
        }
        note(copy, {true, copies.size()});
        copies.push_back(std::move(copy));
        after.push_back(i);
    }
    if (copies.empty()) {
        return;
    }
    const std::size_t count = rows.size();
    rows.resize(count + copies.size());
    std::size_t write = rows.size();
    std::size_t next = copies.size();
    // From the end: each row moves up by the copies before it; rows before the first copy stay.
    for (std::size_t i = count; next > 0 && i-- > 0;) {
        if (after[next - 1] == i) {
            rows[--write] = std::move(copies[--next]);
        }
        if (--write != i) {
            rows[write] = std::move(rows[i]);
        }
    }
}

// Of several rows of one run, only the last shows the whole run and can be shared.
void markSupersededWork(std::vector<ChatRow>& rows) {
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto& run = rows[i].extras().execution) {
            last[run->id] = i;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const auto& run = rows[i].extras().execution; run && last[run->id] > i) {
            rows[i].part = ChatRow::Part::work;
            rows[i].shareID.reset();
        }
    }
}

// Each answer's share of its turn's activity: from the first of the user messages that began the
// turn to the next user message.
void markTurnBounds(std::vector<ChatRow>& rows) {
    std::optional<std::size_t> runStart;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].isUser) {
            if (i == 0 || !rows[i - 1].isUser) {
                runStart = i;
            }
        } else if (runStart) {
            rows[i].after = rows[*runStart].messageID;
        }
    }
    OptionalText nextUser;
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (rows[i].isUser) {
            nextUser = rows[i].messageID;
        } else {
            rows[i].until = nextUser;
        }
    }
}

void markRoot(std::vector<ChatRow>& rows, bool chatLoaded) {
    const auto root = std::ranges::find_if(rows, [](const ChatRow& r) { return !r.echo; });
    if (root == rows.end()) {
        return;
    }
    if (chatLoaded) {
        root->sharesChat = true;
    }
    if (!root->isUser && root->hasSuggestion()) {
        root->shareID.reset();
    }
}

void group(std::vector<ChatRow>& rows) {
    std::size_t anchor = 0;
    for (std::size_t i = 2; i < rows.size(); ++i) {
        auto& a = rows[i - 1];
        auto& b = rows[i];
        const bool together = a.isUser == b.isUser && a.extras().author == b.extras().author &&
                              !a.echo && !b.echo && !a.hasSuggestion() && !b.hasSuggestion() &&
                              homeSeconds(b.createdAt) - homeSeconds(a.createdAt) < groupSeconds;
        if (!together) {
            continue;
        }
        if (!a.continues) {
            anchor = i - 1;
        }
        b.continues = true;
        a.continued = true;
        rows[anchor].editExtras().grouped.push_back(b);
    }
}

} // namespace

std::string sentToPhoneID(const std::string& itemID, double seconds) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string number(buffer, ec == std::errc() ? end : buffer);
    if (number.find('.') == std::string::npos) {
        number += ".0";
    }
    return itemID + ":sentToPhone:" + number;
}

std::string isoTime(double seconds) {
    const auto ms = qint64(std::llround(seconds * 1000));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

void order(std::vector<ChatRow>& rows) {
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys.emplace_back(homeSeconds(rows[i].createdAt), i);
    }
    std::ranges::sort(keys);
    // Each row goes to its place by following the permutation's cycles, so the rows are moved
    // within the list they are in.
    std::vector<bool> placed(rows.size(), false);
    for (std::size_t start = 0; start < rows.size(); ++start) {
        if (placed[start] || keys[start].second == start) {
            placed[start] = true;
            continue;
        }
        ChatRow held = std::move(rows[start]);
        std::size_t at = start;
        while (keys[at].second != start) {
            rows[at] = std::move(rows[keys[at].second]);
            placed[at] = true;
            at = keys[at].second;
        }
        rows[at] = std::move(held);
        placed[at] = true;
    }
}

namespace {

std::vector<ChatRow> build(const ChatThreadSources& s, std::vector<ChatDisplayRow>* taken) {
    std::vector<ChatRow> out;
    out.reserve(s.sentToPhone.size() + s.revisions.size() + s.display.size() + 1);
    for (const double seconds : s.sentToPhone) {
        ChatRow row;
        row.id = sentToPhoneID(s.itemID, seconds);
        row.createdAt = isoTime(seconds);
        row.echo = ChatRowEcho::sentToPhone;
        out.push_back(std::move(row));
    }
    for (const auto& [entry, activity] : s.revisions) {
        ChatRow row;
        if (entry.kind == FluffyKind::suggestion) {
            row.id = "revision-" + std::to_string(entry.revision);
        } else if (entry.executionId) {
            row.id = *entry.executionId;
        } else {
            continue;
        }
        if (activity) {
            row.text = activity->progress.value_or(activity->text);
        } else {
            row.text = entry.message.value_or("");
        }
        if (!activity || !activity->isActive) {
            row.shareID = row.id;
        }
        row.createdAt = entry.createdAt;
        auto& extras = row.editExtras();
        extras.title = entry.title;
        extras.revision = entry;
        extras.execution = activity;
        out.push_back(std::move(row));
    }
    if (s.requested) {
        ChatRow row;
        row.id = s.requested->id;
        row.text = s.requested->text;
        row.createdAt = s.requested->createdAt;
        row.editExtras().execution = s.requested;
        out.push_back(std::move(row));
    }
    addMessageRows(s, taken, out);
    order(out);
    markEditable(out);
    addResumedRuns(out);
    markSupersededWork(out);
    markTurnBounds(out);
    markRoot(out, s.chat != nullptr);
    group(out);
    return out;
}

} // namespace

std::vector<ChatRow> rows(const ChatThreadSources& s) {
    return build(s, nullptr);
}

std::vector<ChatRow> rows(ChatThreadSources&& s) {
    return build(s, &s.display);
}

std::optional<std::string> feedbackJSON(const ChatRow& row,
                                        const std::vector<ChatDisplayRow>& display) {
    ChatRowObjects objects;
    if (row.messageID) {
        const auto shown = std::ranges::find_if(display, [&](const ChatDisplayRow& d) {
            return d.message && d.message->id == *row.messageID;
        });
        if (shown != display.end()) {
            objects.message = *shown->message;
        }
    }
    if (!objects.message && !row.extras().revision) {
        return std::nullopt;
    }
    objects.entry = row.extras().revision;
    if (const auto& run = row.extras().execution) {
        objects.execution = run->record;
    }
    try {
        return objects.json();
    } catch (const std::exception&) {
        // A record that cannot be written leaves the report without its objects.
        return std::nullopt;
    }
}

} // namespace ChatThreadRows

} // namespace torvane::chat
