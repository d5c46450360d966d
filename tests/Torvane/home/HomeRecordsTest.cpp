// The Home's pure rules as tables: reading time stamps, building items from summaries and
// pending messages, run activity texts, filter states and choices, local search matching, and
// the log's words, previews and text flattening.

#include "Torvane/home/data/HomeClock.h"
#include "Torvane/home/data/HomeExecutionActivity.h"
#include "Torvane/home/data/HomeFilters.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeItemsModel.h"
#include "Torvane/home/data/HomeLogWords.h"
#include "Torvane/home/data/HomeSearch.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

using namespace torvane;
using namespace torvane::home;
using contracts::ChatSummary;
using contracts::ExecutionStatus;
using contracts::FluffyKind;
using contracts::RevisionEntry;
using namespace std::chrono;

namespace {

Instant at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
    return time_point_cast<microseconds>(sys_days{year{y} / month{mo} / day{d}} + hours{h} +
                                         minutes{mi} + seconds{s} + milliseconds{ms});
}

ChatSummary summary(std::string id) {
    ChatSummary s;
    s.id = std::move(id);
    s.createdAt = "2025-03-04T09:00:00Z";
    s.updatedAt = "2025-03-04T09:05:00Z";
    s.title = "Chat title";
    return s;
}

RevisionEntry entry(FluffyKind kind, std::int64_t revision, std::string label = "label") {
    RevisionEntry e;
    e.kind = kind;
    e.revision = revision;
    e.shortLabel = std::move(label);
    e.createdAt = "2025-03-04T09:00:00Z";
    return e;
}

// The summaries as the chat model shares them.
std::vector<std::shared_ptr<const ChatSummary>> shared(std::vector<ChatSummary> summaries) {
    std::vector<std::shared_ptr<const ChatSummary>> out;
    for (auto& s : summaries) {
        out.push_back(std::make_shared<const ChatSummary>(std::move(s)));
    }
    return out;
}

chat::PendingChatMessage pendingMessage(std::string text) {
    return chat::PendingChatMessage("2025-03-04T10:00:00.000Z", std::move(text));
}

} // namespace

TEST(HomeDateTest, ReadsStrictTimestampsAsInstants) {
    const struct {
        const char* text;
        Instant expected;
    } cases[] = {
        {"2025-03-04T09:05:00Z", at(2025, 3, 4, 9, 5, 0)},
        {"2025-03-04T09:05:00.250Z", at(2025, 3, 4, 9, 5, 0, 250)},
        {"2025-03-04T11:05:00+02:00", at(2025, 3, 4, 9, 5, 0)},
        {"", distantPast()},
        {"yesterday", distantPast()},
        {"2025-03-04", distantPast()},
        {"2025-03-04T09:05:00", distantPast()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(homeDate(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(isoText(at(2025, 3, 4, 9, 5, 7, 900)), "2025-03-04T09:05:07Z");
}

// The later of the two update times is the activity time, compared as instants: a fraction or
// a zone offset used to sort as text and pick the earlier one.
TEST(HomeItemsTest, ActivityAtComparesInstants) {
    const struct {
        const char* updated;
        std::optional<std::string> latest;
        const char* expected;
    } cases[] = {
        {"2025-03-04T09:05:00Z", std::nullopt, "2025-03-04T09:05:00Z"},
        {"2025-03-04T09:05:00Z", "2025-03-04T09:04:00Z", "2025-03-04T09:05:00Z"},
        {"2025-03-04T09:05:00Z", "2025-03-04T09:06:00Z", "2025-03-04T09:06:00Z"},
        {"2025-03-04T09:05:00Z", "2025-03-04T09:05:00.250Z", "2025-03-04T09:05:00.250Z"},
        {"2025-03-04T09:05:00.250Z", "2025-03-04T09:05:00Z", "2025-03-04T09:05:00.250Z"},
        // 10:30+02:00 is 08:30Z, earlier although it sorts later as text.
        {"2025-03-04T09:05:00Z", "2025-03-04T10:30:00+02:00", "2025-03-04T09:05:00Z"},
        {"2025-03-04T09:05:00+02:00", "2025-03-04T08:00:00Z", "2025-03-04T08:00:00Z"},
    };
    for (const auto& c : cases) {
        auto s = summary("c");
        s.updatedAt = c.updated;
        s.latestUpdateAt = c.latest;
        EXPECT_EQ(HomeItems::activityAt(s), c.expected)
            << c.updated << " / " << c.latest.value_or("-");
    }
}

TEST(HomeItemsTest, TitlesAndTextsFollowTheKindOfChat) {
    const std::string prompt = InSituSelection::ask;
    struct Case {
        const char* name;
        std::function<void(ChatSummary&)> shape;
        const char* title;
        const char* text;
        bool awaitsLabel;
        // The title and the text are the summary's own words, which the item points into
        // instead of holding copies.
        bool titleOfSummary = false;
        bool textOfSummary = false;
    };
    const Case cases[] = {
        {"plain chat with label", [](ChatSummary& s) { s.shortLabel = "Label"; }, "Label", "",
         false, true},
        {"plain chat awaiting label", [](ChatSummary&) {}, "Chat title", "", true, true},
        {"plain chat with a first message",
         [](ChatSummary& s) {
             s.firstMessage = contracts::ChatMessage{};
             s.firstMessage->text = "What is on my calendar tomorrow afternoon?";
         },
         "Chat title", "What is on my calendar tomorrow afternoon?", true, true, true},
        {"hand-off chat",
         [&](ChatSummary& s) {
             s.title = "I highlighted this on my…";
             s.firstMessage = contracts::ChatMessage{};
             s.firstMessage->text = prompt + "\n  Quarterly numbers\nmore";
         },
         "Quarterly numbers", "Quarterly numbers\nmore", true},
        {"suggestion with revision",
         [](ChatSummary& s) {
             s.suggestionUpdatedAt = "2025-03-04T09:00:00Z";
             auto r = entry(FluffyKind::suggestion, 1, "Book");
             r.title = "Book the flight";
             r.message = "Your flight is cheap now";
             s.entries = {r};
         },
         "Book the flight", "Your flight is cheap now", false},
        {"suggestion with only runs",
         [](ChatSummary& s) {
             s.suggestionUpdatedAt = "2025-03-04T09:00:00Z";
             s.entries = {entry(FluffyKind::execution, 1)};
         },
         "Suggestion", "", false},
    };
    for (const auto& c : cases) {
        auto s = summary("c");
        c.shape(s);
        BuiltThreads built;
        const auto items = HomeItems::items(shared({s}), {}, built);
        ASSERT_EQ(items->size(), 1u) << c.name;
        EXPECT_EQ(items->at(0).title, c.title) << c.name;
        EXPECT_EQ(items->at(0).text, c.text) << c.name;
        EXPECT_EQ(items->at(0).awaitsLabel, c.awaitsLabel) << c.name;
        const auto& item = items->at(0);
        EXPECT_EQ(item.title.sameOwner(item.createdAt), c.titleOfSummary) << c.name;
        EXPECT_EQ(item.text.sameOwner(item.createdAt), c.textOfSummary) << c.name;
    }
}

TEST(HomeItemsTest, UnchangedSummariesKeepTheirBuiltItem) {
    BuiltThreads built;
    auto a = summary("a");
    auto b = summary("b");
    std::size_t rebuilt = 0;
    auto first = HomeItems::items(shared({a, b}), {}, built, &rebuilt);
    EXPECT_EQ(rebuilt, 2u);
    EXPECT_EQ(first->at(0).revision, 1);

    // Equal summaries count as unchanged, whether or not they are the same shared one.
    b.title = "Changed";
    auto second = HomeItems::items(shared({a, b}), {}, built, &rebuilt);
    EXPECT_EQ(rebuilt, 1u);
    EXPECT_EQ(second->at(0).revision, 1);
    EXPECT_EQ(second->at(1).revision, 2);

    // A chat missing once starts again.
    HomeItems::items(shared({a}), {}, built);
    auto third = HomeItems::items(shared({a, b}), {}, built);
    EXPECT_EQ(third->at(1).revision, 1);
    EXPECT_EQ(built.size(), 2u);
}

// The cache takes unchanged items from the last list built, which views and the search may still
// hold: a later build leaves that list as it was, and the cache keeps what it takes from alive
// after every other holder has let go of it.
TEST(HomeItemsTest, AListHandedOutStaysAsBuiltWhileLaterBuildsReuseIt) {
    BuiltThreads built;
    auto chats = shared({summary("a"), summary("b")});
    auto first = HomeItems::items(chats, {}, built);
    ASSERT_EQ(first->size(), 2u);

    auto renamed = summary("b");
    renamed.title = "Renamed";
    chats[1] = std::make_shared<const ChatSummary>(renamed);
    std::size_t rebuilt = 0;
    auto second = HomeItems::items(chats, {}, built, &rebuilt);
    EXPECT_EQ(rebuilt, 1u);
    EXPECT_EQ(first->at(1).title, "Chat title");
    EXPECT_EQ(first->at(1).revision, 1);
    EXPECT_EQ(second->at(1).title, "Renamed");
    EXPECT_EQ(second->at(1).revision, 2);
    EXPECT_EQ(second->at(0).title, first->at(0).title);

    first.reset();
    second.reset();
    const auto third = HomeItems::items(chats, {}, built, &rebuilt);
    EXPECT_EQ(rebuilt, 0u);
    ASSERT_EQ(third->size(), 2u);
    EXPECT_EQ(third->at(1).title, "Renamed");
    EXPECT_EQ(built.find("b"), &third->at(1));
}

TEST(HomeItemsTest, PendingChatsBecomeItemsUntilListed) {
    std::map<std::string, std::vector<chat::PendingChatMessage>> pending;
    pending["listed"] = {pendingMessage("hello")};
    pending["empty"] = {};
    pending["new"] = {pendingMessage(std::string(InSituSelection::ask) + "  the words ")};
    BuiltThreads built;
    const auto items = HomeItems::items(shared({summary("listed")}), pending, built);
    ASSERT_EQ(items->size(), 2u);
    const auto& p = items->at(1);
    EXPECT_EQ(p.id, "new");
    EXPECT_EQ(p.title, "the words");
    EXPECT_EQ(p.text, "the words");
    EXPECT_FALSE(p.chatID);
    EXPECT_TRUE(p.awaitsLabel);
    EXPECT_FALSE(p.isUnread);
    EXPECT_EQ(p.revision, 0);
    EXPECT_EQ(p.date, at(2025, 3, 4, 10, 0, 0));
    EXPECT_EQ(p.historyDate, p.date);
}

TEST(HomeItemsTest, DatesAndSuggestionFields) {
    auto s = summary("c");
    s.suggestionUpdatedAt = "2025-03-04T09:00:00Z";
    s.latestUpdateAt = "2025-03-05T08:00:00Z";
    s.suggestionShowAt = "2025-03-06T08:00:00Z";
    s.entries = {entry(FluffyKind::suggestion, 3, "third"),
                 entry(FluffyKind::suggestion, 1, "first"), entry(FluffyKind::execution, 2, "run")};
    s.entries[2].status = ExecutionStatus::succeeded;
    BuiltThreads built;
    auto scheduled = HomeItems::items(shared({s}), {}, built)->at(0);
    EXPECT_EQ(scheduled.date, at(2025, 3, 5, 8, 0, 0));
    EXPECT_EQ(scheduled.historyDate, at(2025, 3, 5, 8, 0, 0));
    ASSERT_TRUE(scheduled.suggestion);
    ASSERT_EQ(scheduled.suggestion->revisions.size(), 3u);
    EXPECT_EQ(scheduled.suggestion->revisions[0].shortLabel, "first");
    EXPECT_EQ(scheduled.suggestion->revisions[1].shortLabel, "run");
    EXPECT_EQ(scheduled.historyTitle(), "third");

    s.suggestionShowAt.reset();
    auto plain = HomeItems::items(shared({s}), {}, built)->at(0);
    EXPECT_EQ(plain.date, at(2025, 3, 4, 9, 0, 0));
}

// A chat item names its chat by the summary's own id rather than a copy, and keeps a
// suggestion's schedule as the summary gives it, through copies of the item.
TEST(HomeItemsTest, ChatIDAndScheduleComeFromTheSummary) {
    struct Case {
        const char* name;
        bool scheduled;
    };
    for (const auto& c : {Case{"scheduled suggestion", true}, Case{"plain chat", false}}) {
        auto s = summary("a chat id longer than any inline text");
        if (c.scheduled) {
            s.suggestionUpdatedAt = "2025-03-04T09:00:00Z";
            s.suggestionShowAt = "2025-03-06T08:00:00Z";
            s.suggestionShownAt = "2025-03-05T07:30:00Z";
            s.suggestionRepeats = "weekly";
        }
        BuiltThreads built;
        const auto items = HomeItems::items(shared({s}), {}, built);
        ASSERT_EQ(items->size(), 1u) << c.name;
        const HomeItem copy = items->at(0);
        for (const auto* item : {&items->at(0), &copy}) {
            ASSERT_TRUE(item->chatID) << c.name;
            EXPECT_EQ(*item->chatID, s.id) << c.name;
            EXPECT_EQ(item->chatID.value_or(""), s.id) << c.name;
            EXPECT_TRUE(item->chatID->sameOwner(item->createdAt)) << c.name;
            EXPECT_EQ(std::optional<std::string>(item->chatID), s.id) << c.name;
            if (c.scheduled) {
                ASSERT_TRUE(item->showAt && item->shownAt && item->repeats) << c.name;
                EXPECT_EQ(*item->showAt, at(2025, 3, 6, 8, 0, 0)) << c.name;
                EXPECT_EQ(*item->shownAt, at(2025, 3, 5, 7, 30, 0)) << c.name;
                EXPECT_EQ(*item->repeats, "weekly") << c.name;
            } else {
                EXPECT_FALSE(item->showAt || item->shownAt || item->repeats) << c.name;
            }
        }
        if (c.scheduled) {
            EXPECT_NE(&*copy.showAt, &*items->at(0).showAt) << "a copy holds its own schedule";
        }
    }
}

TEST(HomeItemsTest, MeetingItems) {
    Meeting live;
    live.id = "m1";
    live.startedAt = at(2025, 3, 4, 9, 0, 0);
    auto item = HomeItem::of(live);
    EXPECT_EQ(item.title, "Recording");
    EXPECT_EQ(item.date, live.startedAt);
    EXPECT_EQ(item.historyDate, live.startedAt);
    EXPECT_EQ(item.createdAt, "2025-03-04T09:00:00Z");
    EXPECT_FALSE(item.chatID);

    auto ended = live;
    ended.endedAt = at(2025, 3, 4, 9, 29, 40);
    EXPECT_EQ(HomeItem::of(ended).title, "Recorded a 30-minute meeting");
    EXPECT_EQ(HomeItem::of(ended).historyTitle(), "30-min meeting");
    EXPECT_EQ(HomeItem::of(ended).historyDate, *ended.endedAt);
    auto offer = live;
    offer.isOffer = true;
    EXPECT_EQ(offer.title(), "Record meeting");
    EXPECT_FALSE(offer.isLive());
    EXPECT_TRUE(live.isLive());
}

TEST(HomeItemsTest, ThreadIDsAndCompletedResponses) {
    EXPECT_EQ(threadID(entry(FluffyKind::suggestion, 12)), "revision-12");
    EXPECT_EQ(threadID(entry(FluffyKind::execution, 2)), std::nullopt);
    auto run = entry(FluffyKind::execution, 2);
    run.executionId = "execution_1";
    EXPECT_EQ(threadID(run), "execution_1");

    auto s = summary("c");
    EXPECT_FALSE(hasCompletedChatResponse(s));
    s.lastMessage = contracts::ChatMessage{};
    s.lastMessage->role = contracts::ChatRole::assistant;
    s.lastMessage->text = " \n";
    s.lastMessage->turnId = "t";
    EXPECT_FALSE(hasCompletedChatResponse(s));
    s.lastMessage->text = "Done";
    EXPECT_TRUE(hasCompletedChatResponse(s));
}

TEST(HomeItemsTest, GroundedMessage) {
    const auto now = at(2025, 3, 5, 12, 0, 0);
    EXPECT_EQ(groundedMessage("Book it", "Your calendar", "2025-03-04T12:00:00Z", now),
              "Your calendar (yesterday). Book it");
    EXPECT_EQ(groundedMessage("Book it", std::nullopt, "2025-03-04T12:00:00Z", now), "Book it");
    EXPECT_EQ(groundedMessage("Book it", "Your calendar", std::nullopt, now), "Book it");
    EXPECT_EQ(relativeDate(at(2025, 3, 5, 9, 0, 0), now), "3 hours ago");
}

TEST(HomeExecutionActivityTest, StatusLinesAndFailures) {
    const struct {
        ExecutionStatus status;
        std::optional<std::string> error;
        const char* text;
        std::optional<std::string> failure;
    } cases[] = {
        {ExecutionStatus::pending, std::nullopt, "Starting Flights\u2026", std::nullopt},
        {ExecutionStatus::running, std::nullopt, "Working on Flights\u2026", std::nullopt},
        {ExecutionStatus::succeeded, std::nullopt, "Flights is ready.", std::nullopt},
        {ExecutionStatus::failed, "Timeout", "Couldn\u2019t complete Flights.",
         "Couldn\u2019t complete Flights. Timeout"},
        {ExecutionStatus::failed, std::nullopt, "Couldn\u2019t complete Flights.",
         "Couldn\u2019t complete Flights."},
        {ExecutionStatus::cancelled, "x", "Stopped Flights.", std::nullopt},
    };
    for (const auto& c : cases) {
        HomeExecutionActivity a{.id = "e", .createdAt = "", .label = "Flights", .status = c.status};
        a.error = c.error;
        EXPECT_EQ(a.text(), c.text);
        EXPECT_EQ(a.failure(), c.failure) << c.text;
    }
}

TEST(HomeExecutionActivityTest, EntriesAndFollowUps) {
    auto e = entry(FluffyKind::execution, 1, "Flights");
    EXPECT_FALSE(HomeExecutionActivity::of(e));
    e.executionId = "x1";
    EXPECT_FALSE(HomeExecutionActivity::of(e));
    e.status = ExecutionStatus::running;
    auto s = entry(FluffyKind::suggestion, 1);
    s.executionId = "x2";
    s.status = ExecutionStatus::running;
    EXPECT_FALSE(HomeExecutionActivity::of(s));

    using K = contracts::RunUpdateKind;
    const struct {
        std::vector<std::pair<K, const char*>> updates;
        std::set<std::string> resumed;
    } cases[] = {
        {{{K::followUp, "F1"}, {K::followUp, "F2"}, {K::commentary, "c"}}, {"f2"}},
        {{{K::followUp, "F1"}, {K::commentary, "c"}, {K::followUp, "F2"}}, {"f1", "f2"}},
        {{{K::followUp, "F1"}}, {"f1"}},
        {{{K::commentary, "c"}}, {}},
    };
    for (const auto& c : cases) {
        e.updates.emplace();
        for (const auto& [kind, id] : c.updates) {
            e.updates->push_back({id, kind, "text"});
        }
        const auto a = HomeExecutionActivity::of(e);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->resumedAfter(), c.resumed);
    }
}

TEST(HomeFiltersTest, StatesChoicesAndSummary) {
    using S = HomeFilters::State;
    const struct {
        bool hidden, dismissed, expired, running, result;
        S state;
    } states[] = {
        {false, false, false, false, false, S::current},
        {true, false, false, false, true, S::hidden},
        {true, false, false, true, false, S::current},
        {true, false, false, true, true, S::result},
        {false, true, false, true, false, S::current},
        {false, true, false, false, true, S::result},
        {false, true, true, false, false, S::dismissed},
        {false, false, true, false, false, S::expired},
    };
    for (const auto& c : states) {
        EXPECT_EQ(HomeFilters::state(c.hidden, c.dismissed, c.expired, c.running, c.result),
                  c.state);
    }

    HomeFilters resultsOnly{.dismissed = true, .results = true};
    EXPECT_FALSE(resultsOnly.includes(S::dismissed));
    EXPECT_FALSE(resultsOnly.includes(S::current));
    EXPECT_TRUE(resultsOnly.includes(S::result));
    HomeFilters none;
    EXPECT_TRUE(none.includes(S::current));
    EXPECT_TRUE(none.includes(S::result));
    EXPECT_FALSE(none.includes(S::hidden));

    HomeFilters two{.dismissed = true, .hidden = true};
    EXPECT_EQ(two.summary(), "Including dismissed \u00B7 Including archived");
    EXPECT_EQ(two.count(), 2);
    EXPECT_EQ(none.summary(), "");
    EXPECT_EQ(none.count(), 0);
}

TEST(HomeSearchTest, MatchesTitlesTextsRevisionsAndHostMatches) {
    const auto item = [](const char* id, const char* title, const char* text,
                         std::optional<std::string> chatID) {
        HomeItem made;
        made.id = id;
        made.title = title;
        made.text = text;
        made.chatID = std::move(chatID);
        return made;
    };
    auto plain = item("a", "Weekly report", "", "a");
    auto byHost = item("b", "Other", "", "b");
    auto byFeedback = item("c", "Idea", "", "c");
    contracts::RevisionSnapshot suggestion;
    auto older = entry(FluffyKind::suggestion, 1);
    older.feedback = "mention the REPORT please";
    suggestion.revisions = {older, entry(FluffyKind::suggestion, 2)};
    byFeedback.suggestion = suggestion;
    auto byText = item("d", "x", "the report is due", std::nullopt);
    const std::vector<HomeItem> items{plain, byHost, byFeedback, byText};

    const auto found = HomeSearch::matching("REPORT", {"b"}, items);
    EXPECT_EQ(found.query, "REPORT");
    EXPECT_EQ(found.matches, (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(HomeSearch::matching("nothing", {}, items).matches, std::set<std::string>{});
}

// Whatever the case, in ASCII or beyond it, and with characters outside ASCII next to the
// match or folding into ASCII letters (the Kelvin sign is a "k" once folded).
TEST(HomeSearchTest, MatchesWhateverTheCase) {
    const struct {
        const char* title;
        const char* query;
        bool matches;
    } cases[] = {
        {"Quarterly Taxes", "taxes", true},
        {"quarterly taxes", "TAXES", true},
        {"quarterly taxes", "tax es", false},
        {"tax", "taxes", false},
        {"Caf\u00e9 plans", "PLANS", true},
        {"Caf\u00e9 plans", "cafe", false},
        {"Caf\u00e9 plans", "CAF\u00c9", true},
        {"\u00c9cole", "\u00e9COLE", true},
        {"5 \u212Am run", "km", true},
        {"\u212Am", "KM", true},
        {"[a]* (b)", "]* (", true},
        {"@", "`", false},
    };
    for (const auto& c : cases) {
        HomeItem item;
        item.id = "i";
        item.title = c.title;
        EXPECT_EQ(HomeSearch::matching(c.query, {}, {item}).matches.size(), c.matches ? 1u : 0u)
            << c.title << " / " << c.query;
    }
}

TEST(HomeEchoTest, WordsAndPreviews) {
    using E = HomeEcho;
    const std::optional<std::string> said = "Sure, **go** ahead";
    const struct {
        E echo;
        std::optional<std::string> said;
        std::string words;
        std::optional<std::string> preview;
    } cases[] = {
        {{E::Failed{"Timeout"}},
         {},
         "Couldn't finish it \u00B7 Timeout",
         "Couldn't finish it \u00B7 Timeout"},
        {{E::Failed{""}}, {}, "Couldn't finish it \u00B7 ", "Couldn't finish it \u00B7 "},
        {{E::Failed{}}, {}, "Couldn't finish it", "Couldn't finish it"},
        {{E::Asks{"Which one?"}}, {}, "Asks: Which one?", "Which one?"},
        {{E::NeedsAccess{contracts::OperationPoint::gmail}},
         {},
         "Needs Gmail access to keep going",
         "Needs Gmail access to keep going"},
        {{E::Ran{}}, {}, "Ran it", std::nullopt},
        {{E::Replied{}}, said, "Sure, go ahead", "You: Sure, go ahead"},
        {{E::Replied{}}, {}, "Replied to it", std::nullopt},
        {{E::Stopped{}}, {}, "Stopped it", "Stopped it"},
        {{E::Dismissed{}}, {}, "Dismissed it", "Dismissed it"},
        {{E::Finished{}}, {}, "Finished working on it", std::nullopt},
        {{E::Revised{}}, {}, "Updated it", std::nullopt},
        {{E::Answered{}}, said, "Sure, go ahead", "Sure, go ahead"},
        {{E::Answered{}}, {}, "Answered you", std::nullopt},
        {{E::SentToPhone{}}, {}, "Texted it to you", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.echo.words(c.said), c.words) << c.echo.kind();
        EXPECT_EQ(c.echo.preview(c.said), c.preview) << c.echo.kind();
    }
    EXPECT_TRUE(E{E::Stopped{}}.isYours());
    EXPECT_FALSE(E{E::Finished{}}.isYours());
    EXPECT_TRUE(E{E::Answered{}}.carriesWords());
    EXPECT_EQ(E{E::SentToPhone{}}.kind(), "sentToPhone");
    EXPECT_EQ(E{E::NeedsAccess{contracts::OperationPoint::gmail}},
              E{E::NeedsAccess{contracts::OperationPoint::gmail}});
    EXPECT_NE(E{E::Failed{"a"}}, E{E::Failed{"b"}});
}

TEST(HomeEchoTest, OneParagraph) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"## Title", "Title"},
        {"#Title", "Title"},
        {">> quoted", "quoted"},
        {"- * both", "both"},
        {"\u2022 dot", "dot"},
        {"12. twelve", "twelve"},
        {"3) three", "three"},
        {"3.5 x", "3.5 x"},
        {".start", ".start"},
        {"\n\n  \n", ""},
        {"one\n\ntwo\r\nthree\u2028four", "one two three four"},
        {"\t indented ", "indented"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeEcho::oneParagraph(c.text), c.expected) << c.text;
    }
}

TEST(HomeEchoTest, Abridged) {
    const std::string a160(160, 'a');
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {a160 + "b", a160 + "\u2026"},
        {a160, a160},
        {"word\n\n- second", "word second"},
        {"## ", ""},
        {"a **bold** move", "a bold move"},
        {"see [the page](https://example.com) and `code`", "see the page and code"},
        {"  runs   of\tspace  ", "runs of space"},
        // Only ASCII white space is folded; a no-break space holds its words together as written.
        {"a\u00a0\u00a0b \t c", "a\u00a0\u00a0b c"},
        // Characters as people count them: each accented letter is one.
        {std::string(159, 'x') + "e\u0301e\u0301", std::string(159, 'x') + "e\u0301\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeEcho::abridged(c.text), c.expected) << c.text;
        // A second reading comes from the cache and is the same.
        EXPECT_EQ(HomeEcho::abridged(c.text), c.expected) << c.text;
    }
}

TEST(HomeRevisitTest, RunEndings) {
    auto e = entry(FluffyKind::execution, 1);
    e.status = ExecutionStatus::failed;
    EXPECT_FALSE(HomeRevisit::ending(e));
    e.completedAt = "2025-03-04T10:00:00Z";
    const struct {
        ExecutionStatus status;
        std::optional<HomeEcho> echo;
    } cases[] = {
        {ExecutionStatus::cancelled, HomeEcho{HomeEcho::Stopped{}}},
        {ExecutionStatus::failed, HomeEcho{HomeEcho::Failed{}}},
        {ExecutionStatus::succeeded, HomeEcho{HomeEcho::Finished{}}},
        {ExecutionStatus::running, std::nullopt},
        {ExecutionStatus::pending, std::nullopt},
    };
    for (const auto& c : cases) {
        e.status = c.status;
        const auto line = HomeRevisit::ending(e);
        EXPECT_EQ(line.has_value(), c.echo.has_value());
        if (line && c.echo) {
            EXPECT_EQ(line->echo, *c.echo);
            EXPECT_EQ(line->date, at(2025, 3, 4, 10, 0, 0));
            EXPECT_EQ(HomeEcho(line->echo).words(std::nullopt), c.echo->words(std::nullopt));
        }
    }
}

TEST(HomeItemsModelTest, NewListsArriveAsRowChanges) {
    HomeItemsModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const auto item = [](std::string id, std::int64_t revision = 1) {
        HomeItem i;
        i.id = std::move(id);
        i.title = "title " + i.id;
        i.revision = revision;
        return i;
    };
    model.setItems({item("a"), item("b"), item("c")});
    EXPECT_EQ(model.lastChanges().inserted, 3);

    const struct {
        std::vector<HomeItem> next;
        std::vector<std::string> order;
        int inserted, removed, moved, changed;
    } steps[] = {
        {{item("a"), item("b"), item("c")}, {"a", "b", "c"}, 0, 0, 0, 0},
        {{item("a"), item("b", 2), item("c")}, {"a", "b", "c"}, 0, 0, 0, 1},
        {{item("c"), item("a"), item("b", 2)}, {"c", "a", "b"}, 0, 0, 1, 0},
        {{item("c"), item("d"), item("e"), item("b", 2)}, {"c", "d", "e", "b"}, 2, 1, 0, 0},
        {{}, {}, 0, 4, 0, 0},
    };
    for (const auto& s : steps) {
        model.setItems(s.next);
        std::vector<std::string> order;
        for (int row = 0; row < model.rowCount(); ++row) {
            order.push_back(model.idAt(row).toStdString());
        }
        EXPECT_EQ(order, s.order);
        const auto& c = model.lastChanges();
        EXPECT_EQ(c.inserted, s.inserted);
        EXPECT_EQ(c.removed, s.removed);
        EXPECT_EQ(c.moved, s.moved);
        EXPECT_EQ(c.changed, s.changed);
    }
}

// A row's derived values are worked out when a reader first asks for the row, and followed from
// then on: rows nobody has read ask nothing of the owner, and a change of the derived values
// reaches the rows that were read, each read value being current.
TEST(HomeItemsModelTest, DerivedValuesAreWorkedOutForTheRowsRead) {
    // No model tester: it reads rows of its own.
    HomeItemsModel model;
    std::map<std::string, int> asked;
    std::set<std::string> running;
    model.derive = [&](const HomeItem& item) {
        ++asked[item.id];
        return HomeItemsModel::Derived{running.contains(item.id), "symbol", "log title"};
    };
    const auto list = [] {
        std::vector<HomeItem> items;
        for (const char* id : {"a", "b", "c"}) {
            HomeItem item;
            item.id = id;
            item.revision = 1;
            items.push_back(std::move(item));
        }
        return items;
    };
    const auto isRunning = [&](int row) {
        return model.data(model.index(row), HomeItemsModel::IsRunningRole).toBool();
    };
    model.setItems(list());
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(isRunning(1));
    EXPECT_EQ(model.data(model.index(1), HomeItemsModel::SymbolRole).toString(), "symbol");
    EXPECT_EQ(asked, (std::map<std::string, int>{{"b", 1}}));

    // The owner's answers change: only the row read is asked again, and told.
    running = {"a", "b"};
    ++model.derivedGeneration;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setItems(list()));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.lastChanges().changed, 1);
    EXPECT_EQ(asked, (std::map<std::string, int>{{"b", 2}}));
    EXPECT_TRUE(isRunning(1));
    // A row read for the first time shows the current answer.
    EXPECT_TRUE(isRunning(0));
    EXPECT_FALSE(isRunning(2));
    EXPECT_EQ(asked, (std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 1}}));

    // Unchanged answers under a new generation tell nothing.
    ++model.derivedGeneration;
    EXPECT_FALSE(model.setItems(list()));
    EXPECT_EQ(changed.count(), 1);
}

// A view that follows only the row signals, reading each inserted row when it is announced,
// ends with the model's rows after every list: filters that take out and bring back most rows,
// reorderings, and a list with an id twice.
TEST(HomeItemsModelTest, RowSignalsCarryAViewToEveryNewList) {
    HomeItemsModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    std::vector<std::string> view;
    // After every signal the model's rows are what the view holds.
    const auto rows = [&] {
        std::vector<std::string> ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.push_back(model.idAt(row).toStdString());
        }
        return ids;
    };
    int mismatches = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row) {
                             view.insert(view.begin() + row, model.idAt(row).toStdString());
                         }
                         mismatches += rows() != view;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         view.erase(view.begin() + first, view.begin() + last + 1);
                         mismatches += rows() != view;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [&](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                         auto id = view[std::size_t(from)];
                         view.erase(view.begin() + from);
                         view.insert(view.begin() + (to > from ? to - 1 : to), id);
                         mismatches += rows() != view;
                     });
    const auto list = [](std::vector<std::string> ids) {
        std::vector<HomeItem> items;
        for (auto& id : ids) {
            HomeItem item;
            item.id = std::move(id);
            item.revision = 1;
            items.push_back(std::move(item));
        }
        return items;
    };
    std::vector<std::string> every;
    for (int i = 0; i < 300; ++i) {
        every.push_back("chat-" + std::to_string(i));
    }
    std::vector<std::vector<std::string>> lists;
    lists.push_back(every);
    std::vector<std::string> tenth;
    for (std::size_t i = 0; i < every.size(); i += 10) {
        tenth.push_back(every[i]);
    }
    lists.push_back(tenth);
    lists.push_back(every);
    lists.push_back(tenth);
    lists.push_back({every.rbegin(), every.rend()});
    std::mt19937 random(42);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> next;
        for (const auto& id : every) {
            if (random() % 3 != 0) {
                next.push_back(id);
            }
        }
        for (int swaps = 0; swaps < 10; ++swaps) {
            std::swap(next[random() % next.size()], next[random() % next.size()]);
        }
        next.push_back("new-" + std::to_string(round));
        lists.push_back(next);
    }
    lists.push_back({"a", "b", "a", "c"});
    lists.push_back({"c", "a", "b", "a"});
    lists.push_back({"x", "a", "b", "c", "y"});
    lists.push_back({"x", "b", "a", "c", "y"});
    lists.push_back({"x", "y"});
    lists.push_back({"x", "x", "y", "y"});
    lists.push_back({"y", "x"});
    lists.push_back({});
    for (const auto& ids : lists) {
        model.setItems(list(ids));
        EXPECT_EQ(rows(), ids);
        EXPECT_EQ(view, ids);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(HomeClockTest, TicksEveryTenSecondsAndTodayMovesOncePerDay) {
    identity::test::ManualClock wall(1'780'000'000);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    HomeClock clock(wall, timers);
    clock.hold();
    int nows = 0;
    int todays = 0;
    QObject::connect(&clock, &HomeClock::nowChanged, [&] { ++nows; });
    QObject::connect(&clock, &HomeClock::todayChanged, [&] { ++todays; });
    wall.advance(10);
    timers->advance(HomeClock::interval);
    EXPECT_EQ(nows, 1);
    EXPECT_EQ(todays, 0);
    wall.advance(86400);
    timers->advance(HomeClock::interval);
    EXPECT_EQ(nows, 2);
    EXPECT_EQ(todays, 1);
    EXPECT_LE(clock.today(), clock.now());
}

TEST(HomeClockTest, TicksOnlyWhileHeldAndReadsTheDayAtOnceWhenHeldAgain) {
    identity::test::ManualClock wall(1'780'000'000);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    HomeClock clock(wall, timers);
    int nows = 0;
    int todays = 0;
    QObject::connect(&clock, &HomeClock::nowChanged, [&] { ++nows; });
    QObject::connect(&clock, &HomeClock::todayChanged, [&] { ++todays; });
    EXPECT_EQ(timers->pendingCount(), 0u) << "ticks that nothing holds";

    // Two holders: it ticks until both let go.
    clock.hold();
    clock.hold();
    clock.letGo();
    wall.advance(10);
    timers->advance(HomeClock::interval);
    EXPECT_EQ(nows, 1);
    clock.letGo();
    EXPECT_EQ(timers->pendingCount(), 0u);
    clock.letGo(); // one let-go too many holds nothing back
    EXPECT_EQ(timers->pendingCount(), 0u);

    // A day passes while nothing holds it: no tick.
    wall.advance(86400);
    timers->advance(std::chrono::hours(24));
    EXPECT_EQ(nows, 1);
    EXPECT_EQ(todays, 0);
    // Held again, it reads the new day at once, then ticks on.
    clock.hold();
    EXPECT_EQ(todays, 1);
    EXPECT_EQ(nows, 2);
    EXPECT_EQ(timers->pendingCount(), 1u);
    wall.advance(10);
    timers->advance(HomeClock::interval);
    EXPECT_EQ(nows, 3);
}
