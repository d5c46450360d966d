// The watcher of the window in front on hand-moved timers, with windows set by the test, its
// reads, asks and marking passes answered by hand and scrolls posted through the input tap: when
// it checks, what it compares and remembers, which answers show, and the right-now list's
// preview, removal, choices and engagement.

#include "Torvane/suggestions/JustInTimeWatcher.h"

#include "Torvane/capture/InputEventTap.h"
#include "platform/input/InputEventSource.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::suggestions;
using contracts::JustInTimeParameters;
using contracts::JustInTimeResult;
using contracts::JustInTimeSuggestion;
using identity::AppTask;
using identity::test::Gate;
using platform::windows::FrontWindow;
using Watcher = JustInTimeWatcher;
using Shows = JustInTimeWatcher::Shows;
using ProcessID = JustInTimeWatcher::ProcessID;

namespace {

constexpr ProcessID ownPID = 4000;
constexpr ProcessID editor = 101;
constexpr ProcessID mail = 102;
constexpr ProcessID vault = 103; // a password manager

JustInTimeParameters text(const std::vector<std::string>& lines) {
    JustInTimeParameters p;
    for (const auto& line : lines) {
        contracts::JustInTimeElement e;
        e.text = line;
        p.input.elements.push_back(e);
    }
    return p;
}

// `count` distinct lines, numbered from `from` in words (digits would be dropped).
std::vector<std::string> numbered(int from, int count) {
    static const char* words[] = {"zero", "one", "two",   "three", "four",
                                  "five", "six", "seven", "eight", "nine"};
    std::vector<std::string> out;
    for (int i = from; i < from + count; ++i) {
        out.push_back(std::string("line ") + words[i / 100 % 10] + " " + words[i / 10 % 10] + " " +
                      words[i % 10]);
    }
    return out;
}

std::set<std::string> lineSet(const std::vector<std::string>& lines) {
    return Watcher::lines(text(lines));
}

JustInTimeSuggestion offered(const std::string& id) {
    JustInTimeSuggestion s;
    s.id = id;
    s.title = "Title " + id;
    s.message = "Message " + id;
    return s;
}

JustInTimeResult found(const std::vector<std::string>& ids) {
    JustInTimeResult r;
    for (const auto& id : ids) {
        r.suggestions.push_back(offered(id));
    }
    return r;
}

std::vector<std::string> idsOf(const std::vector<JustInTimeSuggestion>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) {
        out.push_back(s.id);
    }
    return out;
}

using IDs = std::vector<std::string>;

class WatcherHarness {
public:
    struct Ask {
        JustInTimeParameters parameters;
        Gate<JustInTimeResult> gate;
    };
    struct Read {
        double at;
        ProcessID pid;
    };

    WatcherHarness() {
        runtime::testing::app();
        Watcher::Dependencies d;
        d.timers = timers;
        d.now = [t = timers] { return std::chrono::duration<double>(t->now()).count(); };
        d.windows = &front;
        d.identify = [this](ProcessID pid) -> std::optional<std::string> {
            ++identified;
            if (pid == vault) {
                return "com.1password.1password";
            }
            return pid == editor ? std::optional<std::string>("org.gnome.TextEditor")
                                 : std::nullopt;
        };
        d.ownPID = ownPID;
        d.tap = &tap;
        w = std::make_unique<Watcher>(std::move(d));
        w->shows = [this] { return mode; };
        w->inBackground = [this] { return background; };
        w->read = [this](ProcessID pid) -> AppTask<std::optional<JustInTimeParameters>> {
            reads.push_back({now(), pid});
            if (holdReads) {
                Gate<std::optional<JustInTimeParameters>> gate;
                heldReads.push_back(gate);
                co_return co_await gate;
            }
            const auto shown = content.find(pid);
            co_return shown == content.end() ? std::nullopt : std::optional(shown->second);
        };
        w->ask = [this](JustInTimeParameters p) -> AppTask<JustInTimeResult> {
            asks.push_back({p, {}});
            auto gate = asks.back().gate;
            co_return co_await gate;
        };
        w->act = [this](const JustInTimeSuggestion& s, const JustInTimeAction& a) {
            acted.emplace_back(s.id, a);
        };
    }

    // The watcher goes first; then every read, ask and wait still open ends, so that no task is
    // left suspended.
    ~WatcherHarness() {
        w.reset();
        for (auto& read : heldReads) {
            read.open(std::nullopt);
        }
        for (auto& ask : asks) {
            ask.gate.fail(std::runtime_error("the test ended"));
        }
        timers->advance(std::chrono::hours(1));
    }
    WatcherHarness(const WatcherHarness&) = delete;
    WatcherHarness& operator=(const WatcherHarness&) = delete;

    double now() const { return std::chrono::duration<double>(timers->now()).count(); }
    // Moves the timers on to `seconds` after the start, and lets queued work run.
    void at(double seconds) {
        QCoreApplication::processEvents();
        const auto target = std::chrono::round<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds));
        timers->advance(target - timers->now());
        QCoreApplication::processEvents();
    }
    // `pid`'s window `id` in front, titled `title`, showing `lines`.
    void show(ProcessID pid, std::uint32_t id, const std::string& title,
              std::optional<std::vector<std::string>> lines = std::nullopt) {
        front.set(pid, FrontWindow{id, title});
        if (lines) {
            content[pid] = text(*lines);
        }
    }
    std::vector<double> readTimes() const {
        std::vector<double> out;
        for (const auto& r : reads) {
            out.push_back(r.at);
        }
        return out;
    }
    void scroll() {
        platform::input::InputEvent e;
        e.type = platform::input::InputEventType::scrollWheel;
        ASSERT_TRUE(input.post(e));
        QCoreApplication::processEvents();
    }
    // Another answer of `shows`, as the session tells it.
    void setMode(std::optional<Shows> m) {
        mode = m;
        w->reconsider();
    }
    // Marks mode with the marking engine's hooks recording their calls.
    void useMarking() {
        Watcher::Marking m;
        m.mark = [this](ProcessID pid, std::string screen) -> AppTask<void> {
            marked.push_back(screen);
            drawn = {JustInTimeModel::Marked{offered("mark-" + std::to_string(pid)), screen}};
            co_return;
        };
        m.current = [this] { return drawn; };
        m.restore = [this](ProcessID, std::vector<JustInTimeModel::Marked> marks) -> AppTask<void> {
            restored.push_back(marks);
            drawn = marks;
            co_return;
        };
        m.clear = [this] {
            ++clears;
            drawn.clear();
        };
        w->marking = m;
        setMode(Shows::marks);
    }

    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::windows::SimulatedFrontWindows front;
    platform::input::SimulatedInputSource input;
    capture::InputEventTap tap{input};
    std::optional<Shows> mode = Shows::list;
    bool background = true;
    bool holdReads = false;
    std::map<ProcessID, JustInTimeParameters> content;
    std::vector<Read> reads;
    std::vector<Gate<std::optional<JustInTimeParameters>>> heldReads;
    std::deque<Ask> asks;
    std::vector<std::pair<std::string, JustInTimeAction>> acted;
    std::vector<std::string> marked;
    std::vector<std::vector<JustInTimeModel::Marked>> restored;
    std::vector<JustInTimeModel::Marked> drawn;
    int clears = 0;
    int identified = 0;
    std::unique_ptr<Watcher> w;
};

// ---- the rules ---------------------------------------------------------------------------------

TEST(JustInTimeWatcherTest, TitlesLoseUnsavedDotsDigitsAndExtraSpace) {
    struct Case {
        const char* title;
        const char* normalised;
    };
    for (const auto& c : {Case{"\u25cf Report 12 draft", "Report draft"},
                          Case{"Inbox (3) \u2014 Mail", "Inbox () \u2014 Mail"},
                          Case{"  Budget\t draft ", "Budget draft"}, Case{"2026-03-01", "--"},
                          Case{"Case Kept", "Case Kept"},
                          Case{"Report \u0663 draft", "Report draft"}, Case{"", ""}}) {
        EXPECT_EQ(Watcher::normalisedTitle(c.title), c.normalised) << c.title;
    }
    EXPECT_EQ((Watcher::Window{312, "Budget draft", editor}.key()), "312 Budget draft");
}

TEST(JustInTimeWatcherTest, LinesAreLowerCasedWithoutDigitsOrEllipsesAndLongerThanOne) {
    struct Case {
        std::vector<std::string> texts;
        std::set<std::string> lines;
    };
    for (const auto& c : std::vector<Case>{
             {{"Total 12 items\u2026", "total 7 items", "a"}, {"total items"}},
             {{"x1", " 42 ", "", "\u2026"}, {}},
             {{"Hello   World", "hello\nworld", "Ab"}, {"hello world", "ab"}},
         }) {
        EXPECT_EQ(lineSet(c.texts), c.lines);
    }
}

TEST(JustInTimeWatcherTest, SharedIsTheShareOfLinesInBoth) {
    struct Case {
        std::set<std::string> a, b;
        double shared;
    };
    for (const auto& c : std::vector<Case>{{{}, {}, 1.0},
                                           {{"aa"}, {}, 0.0},
                                           {{"aa", "bb"}, {"bb", "cc"}, 1.0 / 3},
                                           {{"aa", "bb"}, {"bb", "aa"}, 1.0}}) {
        EXPECT_DOUBLE_EQ(Watcher::shared(c.a, c.b), c.shared);
    }
}

TEST(JustInTimeWatcherTest, ChangedAndUnfinishedReadingsAsTheirSharesDecide) {
    const auto remembered = numbered(0, 100);
    const Watcher::Seen entry{"Budget draft", lineSet(remembered), {}, {}, 0};
    const auto withNew = [&](int fresh) {
        auto lines = numbered(fresh, 100 - fresh);
        const auto more = numbered(500, fresh);
        lines.insert(lines.end(), more.begin(), more.end());
        return lineSet(lines);
    };
    struct Case {
        const char* what;
        std::set<std::string> lines;
        const char* title;
        bool changed;
        bool unfinished;
    };
    for (const auto& c : std::vector<Case>{
             {"21 of 100 lines new", withNew(21), "Budget draft", true, false},
             {"20 of 100 lines new, same title", withNew(20), "Budget draft", false, false},
             {"20 of 100 lines new, another title", withNew(20), "Notes", true, false},
             {"the same lines under another title", lineSet(remembered), "Notes", false, true},
             {"nine in ten the same under another title", withNew(5), "Notes", false, true},
             {"a quarter of the lines", lineSet(numbered(0, 25)), "Budget draft", false, false},
             {"under a quarter of the lines", lineSet(numbered(0, 24)), "Budget draft", false,
              true},
             {"no lines", {}, "Budget draft", false, true},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Watcher::changed(c.lines, c.title, entry), c.changed);
        EXPECT_EQ(Watcher::unfinished(c.lines, c.title, entry), c.unfinished);
    }
}

// ---- when it checks
// ------------------------------------------------------------------------------

TEST(JustInTimeWatcherTest, AWindowIsCheckedOnceSettledThenTwentySecondsAfterEachCheckBegan) {
    WatcherHarness h;
    h.show(editor, 7, "Budget draft", numbered(0, 10));
    h.w->start();
    h.w->start(); // a second start adds no watch
    EXPECT_EQ(h.front.watcherCount(), 1u);
    h.at(1.4);
    EXPECT_TRUE(h.reads.empty()) << "not at once";
    h.at(1.5); // in front from the first look, at 0
    EXPECT_EQ(h.readTimes(), (std::vector<double>{1.5}));
    ASSERT_EQ(h.asks.size(), 1u);
    EXPECT_TRUE(h.w->isLoading());
    h.asks[0].gate.open(found({"s1"}));
    EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"s1"}));
    EXPECT_FALSE(h.w->isLoading());

    h.at(21.4);
    EXPECT_EQ(h.reads.size(), 1u);
    h.at(41.5);
    EXPECT_EQ(h.readTimes(), (std::vector<double>{1.5, 21.5, 41.5}));
    EXPECT_EQ(h.asks.size(), 1u) << "nothing already seen is asked about again";
    // The first look's clean start counts, and each restore of remembered suggestions.
    EXPECT_EQ(h.w->asks(), 4);

    // A title that changes only in digits keeps the window; another title makes a new one.
    h.show(editor, 7, "Budget draft 2");
    h.at(61.5);
    EXPECT_EQ(h.reads.size(), 4u);
    h.show(editor, 7, "Budget final");
    h.at(62.5);
    EXPECT_EQ(h.reads.size(), 4u) << "a new title waits to settle";
    ASSERT_TRUE(h.w->front());
    EXPECT_EQ(h.w->front()->since, 61.5) << "seen when the title changed";
    EXPECT_EQ(h.w->seen().size(), 1u) << "the memory keeps the window under its number";
}

TEST(JustInTimeWatcherTest, BetweenChangesNothingRunsButTheTimerOfTheNextCheck) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::function<void(WatcherHarness&)> setUp;
        // The one timer left once the watcher has looked, 30 s on, when there is one.
        std::optional<runtime::TimerSource::Duration> next;
    };
    for (const auto& c : std::vector<Case>{
             {"this app in front", [](WatcherHarness& h) { h.show(ownPID, 9, "Torvane"); },
              std::nullopt},
             {"no window", [](WatcherHarness& h) { h.front.set(std::nullopt, std::nullopt); },
              std::nullopt},
             {"no mode", [](WatcherHarness& h) { h.mode = std::nullopt; }, std::nullopt},
             {"list mode, not in the background", [](WatcherHarness& h) { h.background = false; },
              std::nullopt},
             // Checked at 1.5 and 21.5: the next at 41.5.
             {"another app's window in front", [](WatcherHarness&) {}, 11500ms},
             {"another app's window, marks mode", [](WatcherHarness& h) { h.useMarking(); },
              11500ms},
         }) {
        SCOPED_TRACE(c.what);
        WatcherHarness h;
        h.show(editor, 1, "Draft", numbered(0, 5));
        c.setUp(h);
        h.w->start();
        h.at(30.0);
        EXPECT_EQ(h.timers->pendingCount(), c.next ? 1u : 0u);
        EXPECT_EQ(h.timers->untilNext(), c.next);
        EXPECT_EQ(h.w->waitsForACheck(), c.next.has_value());
    }

    // What `shows` answers is asked when the watcher looks: a change it is not told of waits for
    // the next look, and the word of one brings the look.
    WatcherHarness h;
    h.show(ownPID, 9, "Torvane");
    h.w->start();
    h.at(1.0);
    ASSERT_EQ(h.w->mode(), Shows::list);
    h.mode = std::nullopt;
    h.at(30.0);
    EXPECT_EQ(h.w->mode(), Shows::list) << "nothing polls";
    h.w->reconsider();
    h.w->reconsider();
    h.at(30.0);
    EXPECT_EQ(h.w->mode(), std::nullopt);
    // Nor before it starts, nor after it has gone, does a word bring a look.
    WatcherHarness unstarted;
    unstarted.show(editor, 1, "Draft", numbered(0, 5));
    unstarted.w->reconsider();
    unstarted.at(30.0);
    EXPECT_EQ(unstarted.w->mode(), std::nullopt);
    EXPECT_EQ(unstarted.front.watcherCount(), 0u);
    unstarted.w->start();
    unstarted.w.reset();
    EXPECT_EQ(unstarted.front.watcherCount(), 0u);
    unstarted.front.set(mail, FrontWindow{2, "Inbox"});
    unstarted.at(31.0);
}

TEST(JustInTimeWatcherTest, TheWindowInFrontIsFollowedFromTheFirstLookWithSomewhereToShow) {
    WatcherHarness h;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.mode = std::nullopt; // signed out, or setup unfinished
    h.w->start();
    h.at(30.0);
    EXPECT_EQ(h.front.watcherCount(), 0u) << "nowhere to show: the desktop is not followed";
    EXPECT_TRUE(h.reads.empty());
    h.setMode(Shows::list);
    h.at(30.0);
    EXPECT_EQ(h.front.watcherCount(), 1u);
    h.at(31.5);
    EXPECT_EQ(h.readTimes(), (std::vector<double>{31.5})) << "settled from the first look";
    // The desktop tells of the next window by itself, and a later look adds no watch.
    h.show(mail, 2, "Inbox", numbered(10, 5));
    h.at(31.5);
    h.at(33.0);
    EXPECT_EQ(h.front.watcherCount(), 1u);
    EXPECT_EQ(h.readTimes(), (std::vector<double>{31.5, 33.0}));
}

TEST(JustInTimeWatcherTest, SwitchingFasterThanTheSettleChecksNone) {
    WatcherHarness h;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.content[mail] = text(numbered(10, 5));
    h.w->start();
    for (int i = 0; i < 10; ++i) {
        if (i % 2) {
            h.show(editor, 1, "Draft");
        } else {
            h.show(mail, 2, "Inbox");
        }
        h.at(1.0 * (i + 1));
    }
    EXPECT_TRUE(h.reads.empty());
    h.at(10.4); // the editor came in front last at 9.0
    EXPECT_TRUE(h.reads.empty());
    h.at(10.5);
    ASSERT_EQ(h.reads.size(), 1u);
    EXPECT_EQ(h.reads[0].pid, editor);
    EXPECT_EQ(h.reads[0].at, 10.5);
}

TEST(JustInTimeWatcherTest, AWindowLeftUncheckedIsCheckedOnceNothingReadableIsInFront) {
    struct Case {
        const char* what;
        std::function<void(WatcherHarness&)> next;
    };
    for (const auto& c : std::vector<Case>{
             {"this app in front", [](WatcherHarness& h) { h.show(ownPID, 9, "Torvane"); }},
             {"no window", [](WatcherHarness& h) { h.front.set(std::nullopt, std::nullopt); }},
             {"a password manager in front",
              [](WatcherHarness& h) { h.show(vault, 5, "Vault \u2014 bank.example"); }},
         }) {
        SCOPED_TRACE(c.what);
        WatcherHarness h;
        h.show(editor, 1, "Draft", numbered(0, 5));
        h.w->start();
        h.at(1.0);
        c.next(h);
        const int windowReads = h.front.reads();
        h.at(1.5);
        ASSERT_EQ(h.reads.size(), 1u);
        EXPECT_EQ(h.reads[0].pid, editor);
        ASSERT_TRUE(h.w->front());
        EXPECT_EQ(h.w->front()->window.title, "Draft") << "the left window stays followed";
        EXPECT_EQ(h.front.reads(), windowReads) << "nothing of such a window is read";
        h.at(30.0);
        EXPECT_EQ(h.reads.size(), 1u) << "once";
    }
}

TEST(JustInTimeWatcherTest, AReadingWhoseContentLagsItsTitleIsReadAgainOnceASecondLater) {
    struct Case {
        const char* what;
        std::vector<std::string> second; // what the window shows at the second check
        std::vector<std::string> third;  // and a second later
        std::size_t asks;                // asks after the second check
    };
    for (const auto& c : std::vector<Case>{
             {"content still the same", numbered(0, 20), numbered(0, 20), 1},
             {"content followed", numbered(0, 20), numbered(100, 20), 2},
             {"a page still loading", numbered(0, 4), numbered(200, 20), 2},
             {"an empty reading", {}, {}, 1},
         }) {
        SCOPED_TRACE(c.what);
        WatcherHarness h;
        h.show(editor, 1, "Page one", numbered(0, 20));
        h.w->start();
        h.at(2.0);
        ASSERT_EQ(h.asks.size(), 1u);
        h.asks[0].gate.open(found({"s1"}));
        h.show(editor, 1, "Page two", c.second);
        h.at(4.0); // new title at 2.0, settled at 3.5
        EXPECT_EQ(h.reads.size(), 2u);
        h.content[editor] = text(c.third);
        h.at(5.0);
        EXPECT_EQ(h.readTimes(), (std::vector<double>{1.5, 3.5, 4.5}));
        EXPECT_EQ(h.asks.size(), c.asks);
        h.at(8.0);
        EXPECT_EQ(h.reads.size(), 3u) << "read at most twice in one check";
    }
}

TEST(JustInTimeWatcherTest, AWindowWithoutAnEntryIsAskedAboutEvenWhenItsReadingIsEmpty) {
    WatcherHarness h;
    h.show(editor, 1, "Blank", std::vector<std::string>{});
    h.w->start();
    h.at(2.0);
    EXPECT_EQ(h.asks.size(), 1u);
    // A read that gives nothing ends the check; the next one comes 20 s after it began.
    h.show(mail, 2, "Inbox");
    h.asks[0].gate.open(found({}));
    h.at(4.0);
    EXPECT_EQ(h.reads.size(), 2u);
    EXPECT_EQ(h.asks.size(), 1u);
    h.at(23.4);
    EXPECT_EQ(h.reads.size(), 2u);
    h.at(23.5);
    EXPECT_EQ(h.reads.size(), 3u);
}

TEST(JustInTimeWatcherTest, TheFortyFirstWindowDropsTheOneRememberedLongestAgo) {
    WatcherHarness h;
    h.w->start();
    for (std::uint32_t i = 1; i <= 41; ++i) {
        h.show(editor, i, "Window", numbered(int(i) * 3, 3));
        h.at(h.now() + 2.0);
        ASSERT_EQ(h.asks.size(), i);
        h.asks.back().gate.open(found({}));
    }
    EXPECT_EQ(h.w->seen().size(), Watcher::remembered);
    EXPECT_FALSE(h.w->seen().contains(1));
    EXPECT_TRUE(h.w->seen().contains(2));
    EXPECT_TRUE(h.w->seen().contains(41));
}

// ---- which answers show ------------------------------------------------------------------------

TEST(JustInTimeWatcherTest, AnAnswerForAWindowLeftIsStoredButNotShown) {
    WatcherHarness h;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.content[mail] = text(numbered(10, 5));
    h.w->start();
    h.at(2.0);
    ASSERT_EQ(h.asks.size(), 1u);
    h.show(mail, 2, "Inbox");
    h.at(2.5);
    h.asks[0].gate.open(found({"draft-1"}));
    EXPECT_TRUE(h.w->suggestions().empty());
    EXPECT_FALSE(h.w->isLoading()) << "the ask was still the newest";
    EXPECT_EQ(idsOf(h.w->seen().at(1).suggestions), (IDs{"draft-1"}));

    // Back on the window, unchanged: the remembered suggestions show without an ask.
    h.show(editor, 1, "Draft");
    h.at(3.0);
    h.at(4.5);
    EXPECT_EQ(h.asks.size(), 1u);
    EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"draft-1"}));
}

TEST(JustInTimeWatcherTest, AnOlderAskNeitherShowsNorEndsTheLoading) {
    WatcherHarness h;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.w->start();
    h.at(2.0);
    h.content[editor] = text(numbered(50, 5)); // changed by the next check
    h.at(22.0);
    ASSERT_EQ(h.asks.size(), 2u);
    QSignalSpy loading(h.w.get(), &Watcher::isLoadingChanged);
    h.asks[0].gate.open(found({"old"}));
    EXPECT_TRUE(h.w->suggestions().empty());
    EXPECT_TRUE(h.w->isLoading());
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(h.w->seen().at(1).lines, lineSet(numbered(50, 5)))
        << "the memory holds the newer reading";
    EXPECT_TRUE(h.w->seen().at(1).suggestions.empty());
    h.asks[1].gate.open(found({"new"}));
    EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"new"}));
    EXPECT_FALSE(h.w->isLoading());
    // An answer without suggestions keeps what the list shows.
    h.content[editor] = text(numbered(80, 5));
    h.at(42.0);
    h.asks[2].gate.open(found({}));
    EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"new"}));
}

TEST(JustInTimeWatcherTest, AFailedOrSkippedAskPutsTheMemoryBack) {
    struct Case {
        const char* what;
        std::function<void(Gate<JustInTimeResult>&)> answer;
    };
    for (const auto& c : std::vector<Case>{
             {"failed", [](Gate<JustInTimeResult>& g) { g.fail(std::runtime_error("no host")); }},
             {"skipped, paused",
              [](Gate<JustInTimeResult>& g) {
                  auto r = found({"ignored"});
                  r.skipped = contracts::JustInTimeSkip::paused;
                  g.open(r);
              }},
             {"skipped, excluded",
              [](Gate<JustInTimeResult>& g) {
                  JustInTimeResult r;
                  r.skipped = contracts::JustInTimeSkip::excluded;
                  g.open(r);
              }},
         }) {
        SCOPED_TRACE(c.what);
        WatcherHarness h;
        h.show(editor, 1, "Draft", numbered(0, 5));
        h.w->start();
        // A first ask that does not come through leaves nothing remembered.
        h.at(2.0);
        c.answer(h.asks[0].gate);
        EXPECT_FALSE(h.w->seen().contains(1));
        EXPECT_FALSE(h.w->isLoading());
        h.at(22.0);
        ASSERT_EQ(h.asks.size(), 2u) << "asked again";
        h.asks[1].gate.open(found({"s1"}));
        // A later one puts back the reading before it, with its suggestions.
        h.content[editor] = text(numbered(50, 5));
        h.at(42.0);
        ASSERT_EQ(h.asks.size(), 3u);
        c.answer(h.asks[2].gate);
        EXPECT_EQ(h.w->seen().at(1).lines, lineSet(numbered(0, 5)));
        EXPECT_EQ(idsOf(h.w->seen().at(1).suggestions), (IDs{"s1"}));
        EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"s1"})) << "the list keeps what it showed";
        h.at(62.0);
        EXPECT_EQ(h.asks.size(), 4u);
    }
}

TEST(JustInTimeWatcherTest, ThePreviewedSuggestionStaysFirstOnce) {
    struct Case {
        IDs answer;
        IDs shown;
    };
    for (const auto& c : {Case{{"c", "b"}, {"b", "c"}}, Case{{"c"}, {"b", "c"}},
                          Case{{"b", "b", "d"}, {"b", "d"}}}) {
        WatcherHarness h;
        h.show(editor, 1, "Draft", numbered(0, 5));
        h.w->start();
        h.at(2.0);
        h.asks[0].gate.open(found({"a", "b"}));
        h.w->setPreviewing("b");
        h.content[editor] = text(numbered(50, 5));
        h.at(22.0);
        h.asks[1].gate.open(found(c.answer));
        EXPECT_EQ(idsOf(h.w->suggestions()), c.shown);
    }
}

TEST(JustInTimeWatcherTest, SwitchingTheModeStartsFromNothing) {
    WatcherHarness h;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.w->start();
    h.at(2.0);
    h.asks[0].gate.open(found({"a"}));
    h.w->setPreviewing("a");
    h.useMarking();
    h.at(2.5);
    EXPECT_TRUE(h.w->suggestions().empty());
    EXPECT_EQ(h.w->previewing(), std::nullopt);
    EXPECT_TRUE(h.w->seen().empty());
    EXPECT_EQ(h.w->mode(), Shows::marks);
    EXPECT_TRUE(h.w->listensForScrolls());
    h.at(3.4);
    EXPECT_TRUE(h.marked.empty()) << "the window settles again";
    h.at(3.5);
    EXPECT_EQ(h.marked, (IDs{"1 Draft"}));

    // No mode: idle, marks taken down, scrolls no longer heard.
    h.setMode(std::nullopt);
    h.at(5.0);
    EXPECT_EQ(h.w->mode(), std::nullopt);
    EXPECT_FALSE(h.w->listensForScrolls());
    EXPECT_EQ(h.clears, 1);
    EXPECT_EQ(h.w->front(), std::nullopt);
    h.at(40.0);
    EXPECT_EQ(h.marked.size(), 1u);
}

TEST(JustInTimeWatcherTest, InTheBackgroundOnlyWhileTheSettingSaysSo) {
    WatcherHarness h;
    h.background = false;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.w->start();
    h.at(30.0);
    EXPECT_TRUE(h.reads.empty());
    EXPECT_EQ(h.w->front(), std::nullopt);
    // Asked for, it checks at once all the same.
    h.w->askNow();
    h.at(30.0);
    EXPECT_EQ(h.reads.size(), 1u);
    EXPECT_EQ(h.asks.size(), 1u);
}

TEST(JustInTimeWatcherTest, AskNowChecksTheWindowOnlyInListModeAndNotWhileChecking) {
    struct Case {
        const char* what;
        std::function<void(WatcherHarness&)> setUp;
        bool checks;
    };
    for (const auto& c : std::vector<Case>{
             {"list mode", [](WatcherHarness&) {}, true},
             {"no mode", [](WatcherHarness& h) { h.mode = std::nullopt; }, false},
             {"marks mode", [](WatcherHarness& h) { h.useMarking(); }, false},
             {"this app in front, the window left",
              [](WatcherHarness& h) {
                  h.w->start();
                  h.at(0.5);
                  h.show(ownPID, 9, "Torvane");
              },
              true},
             {"this app in front, nothing followed",
              [](WatcherHarness& h) { h.show(ownPID, 9, "Torvane"); }, false},
         }) {
        SCOPED_TRACE(c.what);
        WatcherHarness h;
        h.show(editor, 1, "Draft", numbered(0, 5));
        c.setUp(h);
        h.w->askNow();
        ASSERT_EQ(h.reads.size(), c.checks ? 1u : 0u);
        if (c.checks) {
            EXPECT_EQ(h.reads[0].pid, editor);
            EXPECT_EQ(h.asks.size(), 1u) << "at once, without the settle";
        }
    }

    // While a check runs, another is refused.
    WatcherHarness h;
    h.holdReads = true;
    h.show(editor, 1, "Draft");
    h.w->askNow();
    ASSERT_TRUE(h.w->reading());
    h.w->askNow();
    EXPECT_EQ(h.reads.size(), 1u);
    h.heldReads[0].open(text(numbered(0, 5)));
    EXPECT_FALSE(h.w->reading());
    h.w->askNow();
    EXPECT_EQ(h.reads.size(), 2u);
}

// ---- marks mode
// ----------------------------------------------------------------------------------

TEST(JustInTimeWatcherTest, MarksAreSavedWhenTheUserLeavesAndComeBackUnchanged) {
    WatcherHarness h;
    h.useMarking();
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.content[mail] = text(numbered(10, 5));
    h.w->start();
    h.at(2.0);
    EXPECT_EQ(h.marked, (IDs{"1 Draft"}));
    EXPECT_EQ(h.w->markedWindow(), 1u);
    EXPECT_TRUE(h.asks.empty()) << "the marking engine asks, not the watcher";

    h.show(mail, 2, "Inbox");
    h.at(2.5);
    EXPECT_EQ(h.clears, 1);
    EXPECT_EQ(h.w->markedWindow(), std::nullopt);
    ASSERT_EQ(h.w->seen().at(1).marks.size(), 1u);
    EXPECT_EQ(h.w->seen().at(1).marks[0].suggestion.id, "mark-101");
    h.at(4.0);
    EXPECT_EQ(h.marked.size(), 2u);

    h.show(editor, 1, "Draft");
    h.at(4.5);
    h.at(6.0);
    EXPECT_EQ(h.marked.size(), 2u) << "unchanged content is not marked again";
    ASSERT_EQ(h.restored.size(), 1u);
    EXPECT_EQ(h.restored[0][0].suggestion.id, "mark-101");
    // Still up at the next check: nothing to restore.
    h.at(26.0);
    EXPECT_EQ(h.restored.size(), 1u);
}

TEST(JustInTimeWatcherTest, ScrollsCheckOnceTheySettleAndNotWithinEightSecondsOfACheck) {
    WatcherHarness h;
    h.useMarking();
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.w->start();
    h.at(0.5);
    EXPECT_TRUE(h.w->listensForScrolls());
    EXPECT_EQ(h.tap.subscriberCount(), 1u);
    h.at(2.0);
    ASSERT_EQ(h.reads.size(), 1u);
    const auto marksAfter = [&](double t) {
        h.at(t);
        return h.reads.size();
    };

    // Too soon after the check at 2.0.
    h.at(3.0);
    h.scroll();
    EXPECT_EQ(marksAfter(6.0), 1u);
    // A burst: one check, 1.5 s after its last scroll.
    for (double t : {9.0, 9.5, 10.0}) {
        h.at(t);
        h.scroll();
    }
    EXPECT_EQ(marksAfter(11.4), 1u);
    EXPECT_EQ(marksAfter(11.5), 2u);
    EXPECT_EQ(h.reads.back().at, 11.5);
    // Scrolling on and on checks nothing until it stops.
    for (double t = 12.0; t < 19.6; t += 1.0) {
        h.at(t);
        h.scroll();
    }
    EXPECT_EQ(marksAfter(20.4), 2u);
    EXPECT_EQ(marksAfter(20.5), 3u); // 1.5 s after the last scroll at 19.0
    // Other input is not heard.
    platform::input::InputEvent key;
    key.type = platform::input::InputEventType::keyDown;
    h.at(29.0);
    ASSERT_TRUE(h.input.post(key));
    EXPECT_EQ(marksAfter(31.0), 3u);
    // A scroll whose window is no longer in front when it settles is not checked.
    h.at(32.0);
    h.scroll();
    h.show(ownPID, 9, "Torvane");
    EXPECT_EQ(marksAfter(34.0), 3u);
    // Out of marks mode nothing listens.
    h.setMode(Shows::list);
    h.at(34.5);
    EXPECT_FALSE(h.w->listensForScrolls());
    EXPECT_EQ(h.tap.subscriberCount(), 0u);
}

// ---- the right-now list -------------------------------------------------------------------------

class RightNow : public ::testing::Test {
protected:
    void SetUp() override {
        h.show(editor, 1, "Draft", numbered(0, 5));
        h.w->start();
        h.at(2.0);
        h.asks[0].gate.open(found({"a", "b", "a"}));
    }
    WatcherHarness h;
};

TEST_F(RightNow, APreviewOfAnUnlistedIdShowsNothing) {
    h.w->setPreviewing("zzz");
    EXPECT_EQ(h.w->previewed(), std::nullopt);
    h.w->setPreviewing("a");
    ASSERT_TRUE(h.w->previewed());
    EXPECT_EQ(h.w->previewed()->id, "a");
}

TEST_F(RightNow, OneRemoveDropsEveryEntryOfTheIdAndItsMemory) {
    h.w->remove(offered("a"));
    EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"b"}));
    EXPECT_EQ(idsOf(h.w->seen().at(1).suggestions), (IDs{"b"}));
}

TEST_F(RightNow, OnlyAChangedPreviewClearsTheError) {
    h.w->setPreviewing("a");
    auto engaging = h.w->engage(offered("a")); // the default accept refuses
    EXPECT_TRUE(engaging.isReady());
    EXPECT_EQ(h.w->error(), "This suggestion is no longer available.");
    QSignalSpy previews(h.w.get(), &Watcher::previewingChanged);
    h.w->setPreviewing("a");
    EXPECT_EQ(h.w->error(), "This suggestion is no longer available.");
    EXPECT_EQ(previews.count(), 0);
    h.w->setPreviewing(std::nullopt);
    EXPECT_EQ(h.w->error(), std::nullopt);
    EXPECT_EQ(previews.count(), 1);
}

TEST_F(RightNow, ARefusedEngageShowsTheAcceptsWordsAndKeepsTheSuggestion) {
    struct Case {
        std::optional<std::string> text;
        const char* error;
    };
    for (const auto& c :
         {Case{std::nullopt, "This suggestion is no longer available."},
          Case{"The local runtime is not running.", "The local runtime is not running."}}) {
        h.w->accept = [&](JustInTimeSuggestion) -> AppTask<Watcher::Accepted> {
            co_return Watcher::Accepted{std::nullopt, c.text};
        };
        h.w->setPreviewing("b");
        const auto record = identity::test::ended(h.w->engage(offered("b")));
        EXPECT_EQ(record, std::nullopt);
        EXPECT_EQ(h.w->error(), c.error);
        EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"a", "b", "a"}));
        EXPECT_EQ(h.w->previewing(), "b");
    }
}

TEST_F(RightNow, AGoodEngageDropsItEverywhereAndEndsThePreview) {
    Gate<Watcher::Accepted> accepted;
    h.w->accept = [&](JustInTimeSuggestion) -> AppTask<Watcher::Accepted> {
        co_return co_await accepted;
    };
    h.w->setPreviewing("a");
    auto task = h.w->engage(offered("a"));
    EXPECT_FALSE(task.isReady());
    contracts::Suggestion record;
    record.id = "chat-a";
    accepted.open({record, std::nullopt});
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(task.result()->id, "chat-a");
    EXPECT_EQ(idsOf(h.w->suggestions()), (IDs{"b"}));
    EXPECT_EQ(idsOf(h.w->seen().at(1).suggestions), (IDs{"b"}));
    EXPECT_EQ(h.w->previewing(), std::nullopt);
    EXPECT_EQ(h.w->error(), std::nullopt);
}

TEST_F(RightNow, ChoicesRemoveTheSuggestionExceptOpeningItsThread) {
    struct Case {
        const char* what;
        JustInTimeAction action;
        std::optional<std::string> previewing;
        std::string chosen;
        IDs left;
        std::optional<std::string> previewingAfter;
    };
    for (const auto& c : std::vector<Case>{
             {"open the thread", JustInTimeAction::openThread(), "a", "a", {"a", "b", "a"}, "a"},
             {"close one not previewed", JustInTimeAction::close(), "a", "b", {"a", "a"}, "a"},
             {"run the previewed one",
              JustInTimeAction::run("soon"),
              "b",
              "b",
              {"a", "a"},
              std::nullopt},
             {"minimize", JustInTimeAction::minimize(), std::nullopt, "a", {"b"}, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        WatcherHarness g;
        g.show(editor, 1, "Draft", numbered(0, 5));
        g.w->start();
        g.at(2.0);
        g.asks[0].gate.open(found({"a", "b", "a"}));
        g.w->setPreviewing(c.previewing);
        std::optional<IDs> listedWhenActed;
        g.w->act = [&](const JustInTimeSuggestion& s, const JustInTimeAction& a) {
            g.acted.emplace_back(s.id, a);
            listedWhenActed = idsOf(g.w->suggestions());
        };
        g.w->choose(offered(c.chosen), c.action);
        EXPECT_EQ(idsOf(g.w->suggestions()), c.left);
        EXPECT_EQ(listedWhenActed, c.left) << "removed before the action";
        ASSERT_EQ(g.acted.size(), 1u);
        EXPECT_EQ(g.acted[0].first, c.chosen);
        EXPECT_EQ(g.acted[0].second, c.action);
        EXPECT_EQ(g.w->previewing(), c.previewingAfter);
    }
}

// ---- lifetime
// -------------------------------------------------------------------------------------

TEST(JustInTimeWatcherTest, AnswersAfterTheWatcherWentAreDroppedQuietly) {
    WatcherHarness h;
    h.show(editor, 1, "Draft", numbered(0, 5));
    h.w->start();
    h.at(2.0);
    h.holdReads = true;
    h.content[editor] = text(numbered(50, 5));
    h.at(22.0);
    ASSERT_EQ(h.asks.size(), 1u);
    ASSERT_EQ(h.heldReads.size(), 1u);
    h.useMarking();
    h.at(22.5);
    ASSERT_TRUE(h.w->listensForScrolls());
    h.w.reset();
    EXPECT_EQ(h.tap.subscriberCount(), 0u);
    h.asks[0].gate.open(found({"late"}));
    h.heldReads[0].open(text(numbered(0, 5)));
    h.at(60.0);
    EXPECT_EQ(h.timers->pendingCount(), 0u);
}

} // namespace
