// Reading the front window for an ask on the simulated desktop: what it sends, and every window
// it holds back without a call reaching the app.

#include "Torvane/insitu/reading/InSituFrontRead.h"

#include "platform/apps/SensitiveApps.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

json::object page(std::string url) {
    return withChildren(node("AXWebArea", {0, 100, 800, 400},
                             {{"id", "page"}, {"url", json::object{{"url", url}}}}),
                        {node("AXStaticText", {10, 110, 200, 20},
                              {{"id", "page text"}, {"value", "Private page"}})});
}

struct FrontReadTest : ::testing::Test {
    SimulatedInSitu sim;
    bool paused = false;
    std::unique_ptr<InSituFrontRead> reader;

    FrontReadTest() {
        platform::windows::WindowInfo w;
        w.number = 31;
        w.ownerPID = SimulatedInSitu::appPID;
        w.layer = 0;
        w.bounds = Rect{100, 50, 800, 600};
        sim.windows.setWindows({w});
        reader = std::make_unique<InSituFrontRead>(
            InSituFrontRead::Dependencies{sim.desktop(), [this] { return paused; }});
    }
    ~FrontReadTest() override { platform::apps::setUserExclusions({}); }

    void load(std::vector<json::object> children, std::optional<std::string> focused = {}) {
        json::object app{{"pid", SimulatedInSitu::appPID}, {"name", "Editor"}};
        app["windows"] = json::array{withChildren(
            node("AXWindow", {100, 50, 800, 600}, {{"id", "window"}, {"title", "Draft"}}),
            std::move(children))};
        if (focused) {
            app["focused"] = *focused;
        }
        sim.accessibility.load(json::object{{"apps", json::array{app}}});
        sim.accessibility.resetCallCounts();
    }
    std::optional<contracts::JustInTimeParameters> read(std::optional<ax::ProcessID> pid = {}) {
        return awaitTask(reader->readForPass(pid));
    }
};

} // namespace

TEST_F(FrontReadTest, TheFrontWindowIsReadIntoOneAsk) {
    load({node("AXStaticText", {110, 60, 200, 20}, {{"value", "Hello there"}})});
    const auto p = read();
    ASSERT_TRUE(p);
    const auto& in = p->input;
    ASSERT_EQ(in.elements.size(), 1u);
    EXPECT_EQ(in.elements[0].text, "Hello there");
    EXPECT_EQ(in.elements[0].box, (contracts::JustInTimeBox{20, 200, 10, 10}));
    EXPECT_EQ(in.window.app, "Editor");
    EXPECT_EQ(in.window.bundleId, "org.example.Editor");
    EXPECT_EQ(in.window.title, "Draft");
    EXPECT_EQ(in.window.frame, (contracts::JustInTimeBox{600, 800, 100, 50}));
    EXPECT_EQ(in.why, "");
    EXPECT_EQ(in.source, contracts::JustInTimeSource::accessibility);
    EXPECT_EQ(in.marked, std::vector<contracts::JustInTimeMarked>{});
    ASSERT_TRUE(p->keep);
    EXPECT_EQ(p->keep->screenshot, std::nullopt);
    ASSERT_TRUE(p->keep->tree);
    EXPECT_EQ(p->keep->tree->front(), "AXWindow [100,50,800,600] \"Draft\"");
    EXPECT_EQ(p->reasoning, std::nullopt);
}

TEST_F(FrontReadTest, AtMost300PiecesAreSent) {
    std::vector<json::object> texts;
    for (int i = 0; i < 450; ++i) {
        texts.push_back(node("AXStaticText", {110.0 + (i % 5) * 150, 60.0 + (i / 5) * 6, 140, 5},
                             {{"value", "piece " + std::to_string(i)}}));
    }
    load(std::move(texts));
    const auto p = read();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->input.elements.size(), 300u);
}

TEST_F(FrontReadTest, NothingIsReadOfThisAppAnExcludedAppOrWhileThePauseHolds) {
    load({node("AXStaticText", {110, 60, 200, 20}, {{"value", "Hello"}})});
    sim.apps.setFrontmost(SimulatedInSitu::ownPID);
    EXPECT_EQ(read(), std::nullopt);
    sim.apps.setFrontmost(SimulatedInSitu::appPID);

    platform::apps::setUserExclusions({{"org.example.editor"}, {}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(sim.accessibility.calls().total(), 0);
    platform::apps::setUserExclusions({});

    paused = true;
    EXPECT_EQ(read(SimulatedInSitu::appPID), std::nullopt);
    EXPECT_EQ(sim.accessibility.calls().total(), 0);
    paused = false;
    EXPECT_TRUE(read(SimulatedInSitu::appPID));
}

TEST_F(FrontReadTest, AnExcludedPageEndsTheReadWithNothingOfItKept) {
    platform::apps::setUserExclusions({{}, {"example.com"}});
    // The focus in the page: found before the walk.
    load({page("https://www.example.com/inbox")}, "page text");
    EXPECT_EQ(read(), std::nullopt);
    // Of the focused element only the way up to its page was asked, never its text.
    for (const auto& [id, name] : sim.accessibility.readLog()) {
        if (id == "page text") {
            EXPECT_THAT(name, ::testing::AnyOf("AXRole", "AXParent"));
        }
    }
    // The focus elsewhere: the page is met during the walk.
    SimulatedInSitu other;
    other.windows.setWindows(sim.windows.windowList(0, 0).value());
    auto otherReader = InSituFrontRead({other.desktop(), {}});
    json::object app{{"pid", SimulatedInSitu::appPID}, {"name", "Editor"}};
    app["windows"] = json::array{
        withChildren(node("AXWindow", {100, 50, 800, 600}, {{"id", "window"}}),
                     {node("AXStaticText", {110, 60, 200, 20}, {{"value", "Outside the page"}}),
                      page("https://example.com/")})};
    other.accessibility.load(json::object{{"apps", json::array{app}}});
    EXPECT_EQ(awaitTask(otherReader.readForPass(std::nullopt)), std::nullopt);
    // Another site is read.
    platform::apps::setUserExclusions({{}, {"elsewhere.org"}});
    const auto allowed = awaitTask(otherReader.readForPass(std::nullopt));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->input.elements.size(), 2u);
    EXPECT_EQ(allowed->input.window.urls, std::vector<std::string>{"https://example.com/"});
}

TEST_F(FrontReadTest, ChromesPageIsReadThroughTheExtensionOnceItHasFinishedDrawing) {
    sim.setApps({SimulatedInSitu::process(SimulatedInSitu::appPID, "Chromium", "com.google.Chrome"),
                 SimulatedInSitu::process(SimulatedInSitu::ownPID, "Torvane", "torvane")});
    load({node("AXStaticText", {110, 60, 200, 20}, {{"value", "Read over the bus"}})});
    auto answer = [](std::optional<contracts::BrowserPageCanvas> canvas, bool items) {
        contracts::BrowserPageText t;
        t.canvas = canvas;
        t.tabId = 4;
        t.url = "https://plans.example.com/";
        t.viewport = contracts::BrowserViewport{500, 1000};
        if (items) {
            t.items = std::vector<contracts::BrowserPageTextItem>{
                {{20.5, 200.4, 10.5, 49.5}, 0, "main", std::string(700, 'a')}};
            t.groups =
                std::vector<contracts::JustInTimeGroup>{{"list", std::nullopt, std::nullopt}};
        }
        return t;
    };
    struct Row {
        const char* what;
        std::optional<contracts::BrowserPageText> text;
        bool excluded;
        // "page", "bus" or "none"
        std::string read;
    };
    const std::vector<Row> rows = {
        {"a page done drawing", answer(contracts::BrowserPageCanvas::none, true), false, "page"},
        {"a page without a canvas", answer(std::nullopt, true), false, "page"},
        {"a canvas still drawing", answer(contracts::BrowserPageCanvas::drawing, true), false,
         "bus"},
        {"a canvas not read yet", answer(contracts::BrowserPageCanvas::unread, true), false, "bus"},
        {"a page without items", answer(contracts::BrowserPageCanvas::none, false), false, "bus"},
        {"no page", std::nullopt, false, "bus"},
        {"an excluded website", std::nullopt, true, "none"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        InSituFrontRead::Dependencies d{sim.desktop(), [this] { return paused; }};
        d.pageText = [&row](InSituWindow) {
            return given(InSituFrontRead::PageText{row.text, row.excluded});
        };
        InSituFrontRead chrome(std::move(d));
        const auto p = awaitTask(chrome.readForPass(std::nullopt));
        if (row.read == "none") {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        const auto& in = p->input;
        ASSERT_EQ(in.elements.size(), 1u);
        if (row.read == "bus") {
            EXPECT_EQ(in.source, contracts::JustInTimeSource::accessibility);
            EXPECT_EQ(in.elements[0].text, "Read over the bus");
            continue;
        }
        EXPECT_EQ(in.source, contracts::JustInTimeSource::page);
        // Cut as every piece sent, the box in page pixels rounded halves away from zero.
        EXPECT_EQ(in.elements[0].text, std::string(600, 'a') + "\u2026");
        EXPECT_EQ(in.elements[0].box, (contracts::JustInTimeBox{21, 200, 11, 50}));
        EXPECT_EQ(in.elements[0].region, "main");
        EXPECT_EQ(in.window.urls, std::vector<std::string>{"https://plans.example.com/"});
        EXPECT_FALSE(p->keep && p->keep->tree) << "a page has no outline";
    }
}
