// Chrome's page through the real link to the stand-in host's `page` section: the title and
// exclusion rules of its text, the asks of a page still drawing, its items on the screen, the
// tab it adopts, the marks it holds until an Ask and withdraws after, its pointer events on the
// overlay, the time-outs of a page that never answers, and the marking pass's Chrome step.

#include "Torvane/insitu/mark/InSituPage.h"

#include "platform/apps/SensitiveApps.h"
#include "tests/Torvane/insitu/mark/InSituMarkerHarness.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using runtime::testing::spinUntil;
using ::testing::ElementsAre;

namespace {

constexpr ax::ProcessID chromePID = 900;

// A page of tab `tab` 1000 × 500 pixels big with the given items (JSON text of a list).
std::string pageText(
    int tab,
    const std::string& items =
        R"([{"box":{"x":100,"y":50,"width":200,"height":20},"text":"Quarterly numbers are due"}])",
    const std::string& more = "") {
    return R"({"tabId":)" + std::to_string(tab) +
           R"(,"title":"Plans","url":"https://plans.example.com/q3","viewport":{"width":1000,"height":500},"items":)" +
           items + more + "}";
}

struct PageTest : ::testing::Test, runtime::testing::HostHarness {
    std::unique_ptr<MarkerHarness> m;
    std::string windowTitle = "Plans - Chromium";
    std::optional<session::OwnedTask> forwarding;

    // The host on `page` (JSON text of the scenario's page section); the harness's marker reads
    // Chrome through it.
    void start(const std::string& section) {
        startHost(R"({"page":)" + section + "}");
        m = std::make_unique<MarkerHarness>(client.get());
        m->load({"Quarterly numbers are due"});
        m->sim.setApps(
            {SimulatedInSitu::process(SimulatedInSitu::appPID, "Editor", "org.example.Editor"),
             SimulatedInSitu::process(chromePID, "Chromium", "com.google.Chrome"),
             SimulatedInSitu::process(SimulatedInSitu::ownPID, "Torvane", "torvane")});
        readEvents([this](const runtime::RuntimeEvent& event) {
            if (const auto* e = std::get_if<runtime::RuntimeEvent::BrowserPage>(&event.payload())) {
                page().apply(e->event);
            }
        });
    }
    ~PageTest() override {
        stopHost(Ending::cleanly);
        platform::apps::setUserExclusions({});
    }
    InSituPage& page() { return *m->marker->page(); }
    // Chrome's window on the desktop, titled "Plans - Chromium" over the bus, with one text.
    void loadChrome() {
        m->sim.accessibility.load(json::object{
            {"apps",
             json::array{json::object{
                 {"pid", chromePID},
                 {"name", "Chromium"},
                 {"windows",
                  json::array{withChildren(
                      node("AXWindow", {0, 0, 800, 600},
                           {{"id", "chrome"}, {"title", "Plans - Chromium"}}),
                      {node("AXStaticText", {80, 240, 200, 16},
                            {{"id", "words"}, {"value", "Quarterly numbers are due"}})})}}}}}});
        platform::windows::WindowInfo w;
        w.number = 9;
        w.ownerPID = chromePID;
        w.layer = 0;
        w.bounds = platform::ax::Rect{0, 0, 800, 600};
        m->sim.windows.setWindows({w});
    }
    InSituWindow window() {
        InSituWindow w;
        w.pid = chromePID;
        w.frame = {0, 0, 800, 600};
        w.id = 9;
        return w;
    }
    InSituPage::Dependencies titled() {
        InSituPage::Dependencies d;
        d.timers = m->pageTimers;
        d.title = [this](InSituWindow) { return given(windowTitle); };
        return d;
    }
    template <class T>
    T done(QCoro::Task<T> task) {
        auto outcome = runtime::testing::await(std::move(task));
        EXPECT_TRUE(outcome.value.has_value());
        return std::move(*outcome.value);
    }
    // The "browser.pageMark" requests the host received, oldest first.
    std::vector<boost::json::value> marks() { return parameters("browser.pageMark"); }
    // Lets the tasks that send requests on their own run, then counts what reached the host.
    std::size_t marksAfter(std::size_t count) {
        waitFor("browser.pageMark", count);
        drain();
        return marks().size();
    }
};

} // namespace

TEST_F(PageTest, TakesAPageOnlyWhenItIsTheWindowsAndMayBeRead) {
    struct Row {
        std::string answer;
        std::string windowTitle;
        std::vector<std::string> excludedSites;
        bool used;
        bool excluded;
    };
    const std::vector<Row> rows = {
        // The window's title begins with the page's: taken.
        {pageText(1), "Plans - Chromium", {}, true, false},
        {pageText(1), "Budget - Chromium", {}, false, false},
        // A page without a title, or with an empty one, passes for any window.
        {R"({"tabId":1,"title":"","viewport":{"width":10,"height":10},"items":[]})",
         "Budget",
         {},
         true,
         false},
        {R"({"tabId":1,"viewport":{"width":10,"height":10},"items":[]})",
         "Budget",
         {},
         true,
         false},
        {R"({"tabId":1,"unreadable":"pdf","title":"Plans"})", "Plans", {}, false, false},
        // An excluded website is not read, nor is anything of the window.
        {pageText(1), "Plans - Chromium", {"plans.example.com"}, false, true},
        // With excluded websites, a page that gives no address is not taken for an allowed one.
        {R"({"tabId":1,"title":"Plans","viewport":{"width":10,"height":10},"items":[]})",
         "Plans",
         {"other.example.com"},
         false,
         false},
        {"null", "Plans", {}, false, false},
    };
    std::string texts;
    for (const auto& row : rows) {
        texts += (texts.empty() ? "" : ",") + row.answer;
    }
    start(R"({"texts":[)" + texts + "]}");
    InSituPage reader(*client, *m->overlay, m->justInTime, titled());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer + " in " + row.windowTitle);
        windowTitle = row.windowTitle;
        platform::apps::setUserExclusions({{}, row.excludedSites});
        const auto text = done(reader.text(window()));
        EXPECT_EQ(text.text.has_value(), row.used);
        EXPECT_EQ(text.excluded, row.excluded);
    }
    // Reading the text adopts nothing.
    EXPECT_FALSE(reader.tabId());
    EXPECT_EQ(received("browser.pageText"), rows.size());
}

TEST_F(PageTest, AsksAPageStillDrawingElevenTimesHalfASecondApart) {
    start(R"({"texts":[)" + pageText(3, "[]", R"(,"canvas":"drawing")") + "]}");
    InSituPage reader(*client, *m->overlay, m->justInTime, titled());
    auto reading = runtime::testing::watch(reader.read(window()));
    int pauses = 0;
    QElapsedTimer clock;
    clock.start();
    while (!reading->done && clock.elapsed() < 20000) {
        if (m->pageTimers->untilNext()) {
            EXPECT_EQ(*m->pageTimers->untilNext(), std::chrono::milliseconds(500));
            advance(*m->pageTimers, 0.5);
            ++pauses;
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }
    ASSERT_TRUE(reading->value);
    EXPECT_EQ(pauses, 10);
    EXPECT_EQ(received("browser.pageText"), 11U);
    // The last answer is used whatever it says.
    ASSERT_TRUE(reading->value->reading);
    EXPECT_FALSE(reading->value->reading->unreadCanvas);
    EXPECT_EQ(reader.tabId(), 3);
}

TEST_F(PageTest, PutsThePagesItemsOnTheScreenAndAdoptsItsTab) {
    start(R"({"texts":[)" + pageText(5) + "," + pageText(5, "[]", R"(,"canvas":"unread")") +
          R"(,{"tabId":6,"items":[]}]})");
    InSituPage reader(*client, *m->overlay, m->justInTime, titled());
    // The viewport fills the window's width (0.8 pt a pixel) and ends at its bottom edge.
    const auto read = done(reader.read(window()));
    ASSERT_TRUE(read.reading);
    ASSERT_EQ(read.reading->elements.size(), 1U);
    EXPECT_EQ(read.reading->elements[0].text, "Quarterly numbers are due");
    EXPECT_EQ(read.reading->elements[0].rect, (ax::Rect{80, 240, 160, 16}));
    EXPECT_EQ(read.reading->url, "https://plans.example.com/q3");
    EXPECT_FALSE(read.reading->unreadCanvas);
    EXPECT_EQ(reader.tabId(), 5);
    EXPECT_EQ(reader.viewport(), (contracts::BrowserViewport{500, 1000}));
    // An empty page still is one; a canvas not read yet says so.
    const auto empty = done(reader.read(window()));
    ASSERT_TRUE(empty.reading);
    EXPECT_TRUE(empty.reading->elements.empty());
    EXPECT_TRUE(empty.reading->unreadCanvas);
    // Without a viewport: none, and the tab stays.
    const auto none = done(reader.read(window()));
    EXPECT_FALSE(none.reading);
    EXPECT_EQ(reader.tabId(), 5);
    // Screen to page and back.
    const auto onPage = reader.inPage({80, 240, 160, 16});
    EXPECT_EQ(onPage, (contracts::BrowserPageRect{20, 200, 100, 50}));
}

TEST_F(PageTest, WithdrawsTheOldTabsMarksBeforeAdoptingANewOne) {
    start(R"({"texts":[)" + pageText(5) + "," + pageText(7) + "," + pageText(7) + "]}");
    InSituPage reader(*client, *m->overlay, m->justInTime, titled());
    done(reader.read(window()));
    EXPECT_EQ(marksAfter(0), 0U);
    done(reader.read(window()));
    ASSERT_EQ(marksAfter(1), 1U);
    EXPECT_EQ(marks()[0], boost::json::parse(R"({"call":"clear","tabId":5})"));
    EXPECT_EQ(reader.tabId(), 7);
    // The same tab again sends nothing.
    done(reader.read(window()));
    EXPECT_EQ(marksAfter(1), 1U);
}

TEST_F(PageTest, HoldsAMarkUntilAnAskOpensAndWithdrawsItWhenTheAskCloses) {
    start(R"({"texts":[)" + pageText(5) + R"(],"marks":[{"done":true},{"done":false}]})");
    InSituPage reader(*client, *m->overlay, m->justInTime, titled());
    const auto s = suggestion("s1", 0, "numbers");
    // Without a tab: not drawn, nothing kept.
    EXPECT_FALSE(done(reader.mark(s, {80, 240, 160, 16})));
    EXPECT_TRUE(reader.marks().empty());
    done(reader.read(window()));
    // No Ask open: held for the next one, nothing sent.
    EXPECT_TRUE(done(reader.mark(s, {80, 240, 160, 16})));
    EXPECT_EQ(reader.marks().size(), 1U);
    EXPECT_EQ(marksAfter(0), 0U);
    // The Ask opens: the held mark is drawn (the marker forwards the model's change).
    m->justInTime.setAsked(true);
    reader.showsChanged();
    ASSERT_EQ(marksAfter(1), 1U);
    EXPECT_EQ(marks()[0], boost::json::parse(R"({"call":"set","id":"s1","look":"ink",)"
                                             R"("near":{"height":20,"width":200,"x":100,"y":50},)"
                                             R"("note":{"style":"logoNote","text":"Label s1"},)"
                                             R"("points":0.8,"quote":"numbers","tabId":5})"));
    // During an Ask the page's answer is the mark's: the second one says not drawn.
    EXPECT_FALSE(done(reader.mark(suggestion("s2", 0, "due"), {80, 240, 160, 16})));
    // The Ask closes: every mark withdrawn, kept for the next Ask.
    m->justInTime.setAsked(false);
    reader.showsChanged();
    ASSERT_EQ(marksAfter(3), 3U);
    EXPECT_EQ(marks()[2], boost::json::parse(R"({"call":"keep","ids":[],"tabId":5})"));
    EXPECT_EQ(reader.marks().size(), 2U);
    // Keeping none forgets them all and tells the page.
    reader.keep({});
    ASSERT_EQ(marksAfter(4), 4U);
    EXPECT_EQ(marks()[3], boost::json::parse(R"({"call":"keep","ids":[],"tabId":5})"));
    EXPECT_TRUE(reader.marks().empty());
    // Clearing forgets the tab; a second clear without one sends nothing.
    reader.clear();
    reader.clear();
    EXPECT_EQ(marksAfter(5), 5U);
    EXPECT_FALSE(reader.tabId());
}

TEST_F(PageTest, APageThatNeverAnswersLeavesTheWindowToTheBusAndAMarkUndrawn) {
    start(R"({"holdText":true,"holdMarks":true,"texts":[)" + pageText(5) + "]}");
    InSituPage reader(*client, *m->overlay, m->justInTime, titled());
    auto text = runtime::testing::watch(reader.text(window()));
    ASSERT_TRUE(waitFor("browser.pageText", 1));
    EXPECT_FALSE(text->value);
    advanceLink(4.9);
    EXPECT_FALSE(text->value);
    advanceLink(0.2);
    ASSERT_TRUE(spinUntil([&] { return text->value.has_value(); }));
    EXPECT_FALSE(text->value->text);
    EXPECT_FALSE(text->value->excluded);

    // The pass over a Chrome window whose page never answers reads it over the bus.
    loadChrome();
    m->marks.setIsOn(false);
    m->justInTime.setAsked(true);
    m->answers = {answer({suggestion("s1", 0, "numbers")})};
    auto pass =
        runtime::testing::watch(m->marker->mark(m->app(chromePID), "9 Plans", "asked", true));
    ASSERT_TRUE(waitFor("browser.pageText", 2));
    advanceLink(5.1);
    ASSERT_TRUE(spinUntil([&] { return pass->done; }));
    const auto logs = m->logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().at("source"), "Accessibility");
}

TEST_F(PageTest, APassOverChromeHasThePageDrawItsMarks) {
    start(R"({"texts":[)" + pageText(5) + "]}");
    loadChrome();
    m->marks.setIsOn(false);
    m->justInTime.setAsked(true);
    m->answers = {answer({suggestion("s1", 0, "numbers"), suggestion("s2", 4, "nothing")})};
    finish(m->marker->mark(m->app(chromePID), "9 Plans", "asked", true));
    ASSERT_EQ(m->asked.size(), 1U);
    const auto& input = m->asked[0].input;
    EXPECT_EQ(input.source, contracts::JustInTimeSource::page);
    ASSERT_EQ(input.elements.size(), 1U);
    EXPECT_EQ(input.elements[0].text, "Quarterly numbers are due");
    EXPECT_EQ(input.window.urls, std::vector<std::string>{"https://plans.example.com/q3"});
    // Drawn by the page, and so marked.
    ASSERT_EQ(m->justInTime.marked().size(), 1U);
    EXPECT_TRUE(m->justInTime.marked()[0].inPage);
    EXPECT_EQ(m->justInTime.inPage(), std::set<std::string>{"s1"});
    const auto logs = m->logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().at("source"), "the page (Torvane Browser extension)");
    EXPECT_THAT(m->placements(logs.back()),
                ElementsAre("drawn by the page", "not drawn: element 4 isn't among the 1 sent"));
    const auto sent = marks();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].as_object().at("call"), "set");

    // A page on an excluded website: not asked, and nothing read over the bus either.
    platform::apps::setUserExclusions({{}, {"plans.example.com"}});
    finish(m->marker->mark(m->app(chromePID), "9 Plans", "asked", true));
    EXPECT_EQ(m->asked.size(), 1U);
    EXPECT_EQ(m->outcomes().back(),
              "not asked: a privacy exclusion holds the window back; marks left as they were");
}

TEST_F(PageTest, ThePagesPointerEventsReachTheOverlay) {
    // A page without a title passes for any window.
    start(R"({"texts":[{"tabId":5,"viewport":{"width":1000,"height":500},"items":[]}]})");
    done(page().read(window()));
    const auto s = suggestion("s1", 0, "numbers");
    m->justInTime.mark({suggestions::JustInTimeModel::Marked{s, "Quarterly", true}}, 9);
    auto event = [](const std::string& fields) {
        return R"({"type":"browser.page","event":{"id":"s1","tabId":5,"viewport":{"width":1000,"height":500},)" +
               fields + "}}";
    };
    // A hover without a note, an event of another tab or with no viewport width does nothing.
    push(event(R"("kind":"hover","on":"mark")"));
    push(
        R"({"type":"browser.page","event":{"id":"s1","tabId":6,"kind":"hover","on":"mark","note":{"x":0,"y":0,"width":10,"height":10},"viewport":{"width":1000,"height":500}}})");
    push(
        R"({"type":"browser.page","event":{"id":"s1","tabId":5,"kind":"hover","on":"mark","note":{"x":0,"y":0,"width":10,"height":10},"viewport":{"width":0,"height":500}}})");
    EXPECT_TRUE(m->overlay->pageNotes().empty());
    // A note that is not a rectangle on a page is dropped with a line.
    push(event(R"("kind":"hover","on":"mark","note":{"x":0,"y":0,"width":-10,"height":10})"));
    EXPECT_TRUE(m->overlay->pageNotes().empty());
    const auto& lines = m->justInTime.diagnostics().events;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("a page event was dropped") != std::string::npos;
    }));
    // The hover over the mark records the page's note on the screen.
    push(event(R"("kind":"hover","on":"mark","note":{"x":100,"y":100,"width":50,"height":20})"));
    ASSERT_EQ(m->overlay->pageNotes().count("s1"), 1U);
    EXPECT_EQ(m->overlay->pageNotes().at("s1").noteFrame, QRectF(80, 280, 40, 16));
    EXPECT_EQ(m->overlay->pageHoverOn(), InSituPagePointer::mark);
    // Moved and shown: the note follows; "shown" absent removes the app's copy.
    push(event(R"("kind":"moved","shown":true,"note":{"x":200,"y":100,"width":50,"height":20})"));
    EXPECT_EQ(m->overlay->pageNotes().at("s1").noteFrame, QRectF(160, 280, 40, 16));
    push(event(R"("kind":"moved","note":{"x":200,"y":100,"width":50,"height":20})"));
    EXPECT_EQ(m->overlay->pageNotes().count("s1"), 0U);
}

TEST_F(PageTest, APageNoteGoesWhenItsMarkIsNoLongerMarked) {
    start(R"({"texts":[{"tabId":5,"viewport":{"width":1000,"height":500},"items":[]}]})");
    done(page().read(window()));
    const auto s1 = suggestion("s1", 0, "numbers");
    const auto s2 = suggestion("s2", 0, "plans");
    using Marked = suggestions::JustInTimeModel::Marked;
    m->justInTime.mark({Marked{s1, "Quarterly", true}, Marked{s2, "Quarterly", true}}, 9);
    for (const std::string id : {"s1", "s2"}) {
        push(
            R"({"type":"browser.page","event":{"id":")" + id +
            R"(","tabId":5,"kind":"hover","on":"mark","note":{"x":100,"y":100,"width":50,"height":20},"viewport":{"width":1000,"height":500}}})");
    }
    ASSERT_EQ(m->overlay->pageNotes().size(), 2U);
    // Each list the marks change to keeps the notes of the marks still in it, and only those.
    m->justInTime.mark({Marked{s2, "Quarterly", true}}, 9);
    EXPECT_EQ(m->overlay->pageNotes().count("s1"), 0U);
    EXPECT_EQ(m->overlay->pageNotes().count("s2"), 1U);
    m->justInTime.mark({}, 9);
    EXPECT_TRUE(m->overlay->pageNotes().empty());
}
