#pragma once
// One entry of the Home: a chat (a suggestion is a chat too), a chat just started that the host
// has not listed yet, or a recorded, live or offered meeting. The Home window, the log, the dock
// and the overlay cards all read these records; runs are not items of their own but activity
// inside an item.
//
// `HomeItems` builds the chat and pending items from the chat model's state, reusing the item of
// a chat whose summary did not change (the chat model shares its summaries, so an unchanged one is
// usually the very same summary, and the cache keeps a reference to it rather than a copy), and
// the helpers here read the host's time stamps (always through the app's one strict reader) and
// the texts the items show.

#include "Torvane/chat/PendingChatMessage.h"
#include "Torvane/chat/SharedText.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/insitu/selection/InSituSelection.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/messages/Timestamp.h"

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvane::home {

using Instant = messages::Instant;

// The date unreadable time stamps take: the first day of the year 1, so they sort as oldest.
Instant distantPast();

// A host time stamp as a point in time; the distant past for anything the strict reader refuses.
Instant homeDate(std::string_view text);
// The same instant written as the host writes times: UTC, whole seconds, "Z".
std::string isoText(Instant instant);

// A recorded, live or offered meeting, as the meetings model lists it.
using Meeting = meetings::Meeting;

struct HomeEngagement {
    Instant date{};
    contracts::ChatEngagementKind kind{};
    std::optional<std::string> text;
    friend bool operator==(const HomeEngagement&, const HomeEngagement&) = default;
};

struct HomeItem {
    // The host's chat id for chat and pending items, the meeting's id for meeting items.
    std::string id;
    // A chat item's texts and time stamps point into the summary it was built from where they
    // are that summary's own, so that the Home's item of every chat holds no second copy of them.
    chat::SharedText title;
    chat::SharedText text;
    chat::SharedText createdAt;
    // Absent for pending and meeting items; a chat item's points at its summary's id.
    chat::OptionalText chatID;
    // Out of line: most chats carry no suggestion, and the Home keeps an item for every chat.
    HeapOptional<contracts::RevisionSnapshot> suggestion;
    std::vector<contracts::RevisionEntry> entries;
    bool awaitsLabel = false;
    chat::OptionalText activityAt;
    chat::OptionalText latestUpdateAt;
    bool isUnread = false;
    // Shared with the meetings model's list.
    std::shared_ptr<const Meeting> meeting;
    // A suggestion's schedule, out of line as the suggestion is.
    HeapOptional<Instant> showAt;
    HeapOptional<Instant> shownAt;
    HeapOptional<std::string> repeats;
    // The date the Home files the item under, and the date of its latest activity.
    Instant date = distantPast();
    Instant historyDate = distantPast();
    std::vector<HomeEngagement> engagements;
    // 1 for a chat item's first build, one more at each rebuild; 0 for pending and meeting items.
    std::int64_t revision = 0;

    // The meeting's short title; else the short label of the suggestion's last revision; else
    // the title.
    std::string historyTitle() const;

    // A meeting's item: its id, title and start (as the host writes times), its end or start as
    // the date of its latest activity, and whether its notes came unread; nothing else.
    static HomeItem of(std::shared_ptr<const Meeting> meeting);
    static HomeItem of(const Meeting& meeting);
};

// A list of items whose items are shared with the lists built before it: an item that did not
// change is the same object in every list, so that a list built again, or copied to add or drop
// a few items, costs a pointer for each item it keeps, and a reader can tell an unchanged item by
// its address. Read as a vector of items; changed only by replacing, adding or dropping items.
class HomeItemList {
public:
    using Shared = std::shared_ptr<const HomeItem>;
    using value_type = HomeItem;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = HomeItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const HomeItem*;
        using reference = const HomeItem&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Shared>::const_iterator at)
            : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.at_ - b.at_;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        std::vector<Shared>::const_iterator at_;
    };
    using iterator = const_iterator;

    HomeItemList() = default;
    // Each item a new one.
    HomeItemList(std::vector<HomeItem> items); // NOLINT(google-explicit-constructor)
    HomeItemList(std::initializer_list<HomeItem> items);

    size_type size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const HomeItem& operator[](size_type i) const { return *items_[i]; }
    const HomeItem& at(size_type i) const { return *items_.at(i); }
    const HomeItem& front() const { return *items_.front(); }
    const HomeItem& back() const { return *items_.back(); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }
    // The item at `i` as shared with other lists.
    const Shared& shared(size_type i) const { return items_[i]; }

    void reserve(size_type n) { items_.reserve(n); }
    void push_back(Shared item) { items_.push_back(std::move(item)); }
    void push_back(HomeItem item) {
        items_.push_back(std::make_shared<const HomeItem>(std::move(item)));
    }
    // Puts another item in place `i`, which this list alone then holds.
    void replace(size_type i, HomeItem item) {
        items_[i] = std::make_shared<const HomeItem>(std::move(item));
    }
    void clear() { items_.clear(); }
    template <class Predicate>
    void eraseIf(Predicate drop) {
        std::erase_if(items_, [&](const Shared& item) { return drop(*item); });
    }
    // The items as values, for a reader that keeps copies.
    std::vector<HomeItem> values() const;

private:
    std::vector<Shared> items_;
};

// A built list of items, shared and never changed once built: the build cache keeps it to take
// unchanged items from, and the Home hands it on as it is when it has nothing to add.
using SharedItems = std::shared_ptr<const HomeItemList>;

class BuiltThreads;
namespace HomeItems {
SharedItems items(const std::vector<std::shared_ptr<const contracts::ChatSummary>>& chats,
                  const std::map<std::string, std::vector<chat::PendingChatMessage>>& pending,
                  BuiltThreads& built, std::size_t* rebuilt);
} // namespace HomeItems

// The build cache: each chat's summary and the item built from it, which is the item at the
// same place in the last list built.
class BuiltThreads {
public:
    // The item last built for the chat; null when none was.
    const HomeItem* find(std::string_view chatID) const;
    bool contains(std::string_view chatID) const { return find(chatID) != nullptr; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear();
    // The summary the item `item` was last built from when it is the item built for the chat;
    // null otherwise.
    const contracts::ChatSummary* summaryOf(std::string_view chatID, const HomeItem& item) const;

private:
    friend SharedItems
    HomeItems::items(const std::vector<std::shared_ptr<const contracts::ChatSummary>>&,
                     const std::map<std::string, std::vector<chat::PendingChatMessage>>&,
                     BuiltThreads&, std::size_t*);

    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // The place of the chat's entry, none when it has none.
    std::size_t placeOf(std::string_view chatID) const;
    // Files the entry at `place` under its chat id; a later entry of the same id replaces it.
    void file(std::size_t place);

    // The summaries in the order of the chats they were built for; the item of the summary at a
    // place is the item at that place of `items_`, whose chat items come first. Beside them an
    // open-addressing index by chat id: twice as many slots as there are summaries, each the
    // place of an entry plus one, 0 when free. Both are sized once per build.
    std::vector<std::shared_ptr<const contracts::ChatSummary>> summaries_;
    SharedItems items_;
    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
};

namespace HomeItems {

// The chat items in the summaries' order, then one item per pending chat the summaries do not
// hold yet. `built` ends with one entry per summary and shares the list; `rebuilt`, when given,
// counts the chat items that had to be built anew.
SharedItems items(const std::vector<std::shared_ptr<const contracts::ChatSummary>>& chats,
                  const std::map<std::string, std::vector<chat::PendingChatMessage>>& pending,
                  BuiltThreads& built, std::size_t* rebuilt = nullptr);

// An ordinary chat's title: its suggestion's last short label, its own short label, or the
// title as the hand-off shows it.
std::string title(const contracts::ChatSummary& summary);

// Sets `date` and `historyDate` from the item's time stamps.
void dated(HomeItem& item);

// The later of the summary's `updatedAt` and `latestUpdateAt`, compared as instants; the
// update time when the two are the same instant or the latest-update time is absent.
std::string activityAt(const contracts::ChatSummary& summary);

} // namespace HomeItems

// The suggestion of a chat: present exactly when the summary carries one; its revisions are the
// suggestion entries and the succeeded runs, by revision number (equal numbers keep their order).
std::optional<contracts::RevisionSnapshot> suggestionOf(const contracts::ChatSummary& summary);
// The last message is the agent's answer to a turn, with some text.
bool hasCompletedChatResponse(const contracts::ChatSummary& summary);
// The thread a revision entry opens: "revision-N" for a suggestion, the run's id for a run.
std::optional<std::string> threadID(const contracts::RevisionEntry& entry);

// A relative description of `date` as seen from `now`, in the user's locale ("yesterday",
// "3 hours ago", "in 2 days").
std::string relativeDate(Instant date, Instant now);
// The suggestion's message with what it is grounded on and when: "Your calendar (yesterday).
// Book it"; the message alone when either is missing.
std::string groundedMessage(const std::string& message, const std::optional<std::string>& grounding,
                            const std::optional<std::string>& at, Instant now);

// The texts of a chat started from text the user selected in another app.
using InSituSelection = insitu::InSituSelection;

// Trimmed of Unicode white space and line breaks at both ends.
std::string trimmed(std::string_view text);

} // namespace torvane::home
