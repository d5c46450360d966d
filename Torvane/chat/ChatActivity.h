#pragma once
// What the progress of a turn shows of the turn's flat activity list: rows that gather
// consecutive steps of one kind of work, the narration and the step that stand for the current
// state while the turn runs, the counts behind the steps line, a row's one-line text, the stretch
// of the list that belongs to one part of a turn, and the reply still being written.
//
// Pure values, recomputed from the entries each time; safe on any thread.

#include "Torvane/contracts/ChatListRecords.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace torvane::chat {

// One shown row: one or more steps, or exactly one narration, or exactly one reply. Never empty.
struct ChatActivityRow {
    std::vector<contracts::ChatActivityEntry> entries;

    // The first entry's id: a row keeps its identity while later steps join it.
    const std::string& id() const { return entries.front().id; }
    const contracts::ChatActivityEntry& last() const { return entries.back(); }
    bool isCommentary() const;
    bool failed() const;
    // "Using " and the site for a browser row of several steps on one site, else the last
    // entry's text.
    std::string text() const;

    friend bool operator==(const ChatActivityRow&, const ChatActivityRow&) = default;
};

struct ChatActivitySnapshot {
    ChatActivitySnapshot() = default;
    // `running`: the turn is still in progress; only then is there a draft to leave out and a
    // current narration and step.
    ChatActivitySnapshot(const std::vector<contracts::ChatActivityEntry>& entries, bool running);

    std::vector<ChatActivityRow> rows;
    std::optional<ChatActivityRow> commentary;
    std::optional<ChatActivityRow> latest;

    // Steps kept (entries of the rows that are not narration or reply).
    std::size_t actionCount() const;
    // Narration and reply rows.
    std::size_t updateCount() const;
};

namespace ChatActivityEntries {

// The reply being written at the end of the list: the last entry that is not a step, when it is
// a reply.
std::optional<contracts::ChatActivityEntry>
draft(const std::vector<contracts::ChatActivityEntry>& entries);

// The entries after the follow-up marker `after` and before the follow-up marker `until` (ids
// compared ignoring ASCII case); a marker that is absent or names no follow-up leaves that end
// open. The markers themselves are never part of the result.
std::vector<contracts::ChatActivityEntry>
between(const std::vector<contracts::ChatActivityEntry>& entries,
        const std::optional<std::string>& after, const std::optional<std::string>& until);

} // namespace ChatActivityEntries

} // namespace torvane::chat
