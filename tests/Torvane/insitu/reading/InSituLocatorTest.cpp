// The locator's readings on the simulated desktop: flattening, the leaf walk, the focused window
// with its number, and sample texts; and what the readers' queues are given back to let go.

#include "Torvane/insitu/reading/InSituLocator.h"

#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using namespace torvane::platform::windows;
using ::testing::ElementsAre;

TEST(InSituQueue, WhatIsLetGoGoesOnceOnTheQueuesThreadAndIsNeverCopied) {
    SimulatedInSitu sim;
    struct Seen {
        std::mutex mutex;
        std::vector<std::pair<std::thread::id, std::string>> gone;
        int copies = 0;
    };
    // Notes the thread it goes on and what it held; a moved-from one notes nothing.
    struct Held {
        std::shared_ptr<Seen> seen;
        std::string text;
        Held(std::shared_ptr<Seen> s, std::string t)
            : seen(std::move(s))
            , text(std::move(t)) {}
        Held(const Held& other)
            : seen(other.seen)
            , text(other.text) {
            std::lock_guard lock(seen->mutex);
            ++seen->copies;
        }
        Held(Held&& other) noexcept = default;
        Held& operator=(const Held&) = delete;
        ~Held() {
            if (seen) {
                std::lock_guard lock(seen->mutex);
                seen->gone.emplace_back(std::this_thread::get_id(), text);
            }
        }
    };
    auto seen = std::make_shared<Seen>();
    std::thread::id queueThread;
    sim.text->runAndWait([&](const torvane::platform::ax::Accessibility*) {
        queueThread = std::this_thread::get_id();
    });
    {
        std::vector<Held> pieces;
        pieces.emplace_back(seen, "the first piece");
        pieces.emplace_back(seen, "the second piece");
        seen->copies = 0;
        sim.text->letGo(std::move(pieces));
    }
    // The queue runs its work in order: once this has run, so has what was let go before it.
    sim.text->runAndWait([](const torvane::platform::ax::Accessibility*) {});
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->copies, 0);
    ASSERT_EQ(seen->gone.size(), 2U);
    for (const auto& [thread, text] : seen->gone) {
        EXPECT_EQ(thread, queueThread) << text << " went on another thread";
        EXPECT_NE(thread, std::this_thread::get_id()) << text;
    }
    EXPECT_EQ(seen->gone[0].second, "the first piece");
    EXPECT_EQ(seen->gone[1].second, "the second piece");
}

TEST(InSituLocator, FlatteningDropsCaseSpacesAndTypographyAndKeepsOffsets) {
    const auto flat = InSituLocator::flatten(QString::fromUtf8("Ab c\u2014\u201Cd\u201D"));
    EXPECT_EQ(flat.text, QString::fromUtf8("abc-\"d\""));
    EXPECT_THAT(flat.offsets, ElementsAre(0, 1, 3, 4, 5, 6, 7));
    const auto spaces = InSituLocator::flatten(QStringLiteral(" \t\n "));
    EXPECT_TRUE(spaces.text.isEmpty());
    EXPECT_TRUE(spaces.offsets.empty());
    // Outside the Basic Multilingual Plane both units point at one place.
    const auto emoji = InSituLocator::flatten(QString::fromUtf8("a\U0001F600"));
    EXPECT_THAT(emoji.offsets, ElementsAre(0, 1, 1));
    // Dashes and quotation marks outside the table stay.
    EXPECT_EQ(InSituLocator::flatten(QString::fromUtf8("\u2015\u201A\u201E")).text,
              QString::fromUtf8("\u2015\u201A\u201E"));
}

TEST(InSituLocator, TheLeafWalkIsDepthFirstSkipsOffWindowSubtreesAndNeverReadsPasswords) {
    SimulatedInSitu sim;
    sim.loadWindow(withChildren(
        node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}),
        {withChildren(node("AXGroup", {0, 0, 400, 300}),
                      {node("AXStaticText", {10, 10, 100, 20}, {{"value", "First"}}),
                       node("AXButton", {10, 40, 100, 20}, {{"title", "Save"}})}),
         node("AXTextField", {10, 80, 100, 20}, {{"value", ""}, {"title", "Name"}}),
         node("AXTextField", {10, 110, 100, 20},
              {{"subrole", "AXSecureTextField"}, {"value", "secret"}, {"title", "Password"}}),
         withChildren(node("AXGroup", {900, 0, 100, 100}),
                      {node("AXStaticText", {900, 10, 100, 20}, {{"value", "Away"}})}),
         node("AXStaticText", {0, 0, 0, 0}, {{"value", "Zero"}})}));
    const auto r = InSituLocator::read(sim.element("window"), Rect{0, 0, 800, 600});
    std::vector<std::string> texts;
    std::vector<bool> labels;
    for (const auto& leaf : r.leaves) {
        texts.push_back(leaf.text);
        labels.push_back(leaf.isLabel);
    }
    EXPECT_THAT(texts, ElementsAre("First", "Save", "Name", "Zero"));
    // An empty value is a string all the same: the title's text is no label.
    EXPECT_THAT(labels, ElementsAre(false, true, false, false));
    EXPECT_EQ(r.leaves.back().frame, std::nullopt);
    EXPECT_EQ(r.flat, QStringLiteral("firstsavenamezero"));
    ASSERT_EQ(r.origins.size(), std::size_t(r.flat.size()));
    EXPECT_EQ(r.origins[5], (InSituLocator::Reading::Origin{1, 0}));
}

TEST(InSituLocator, TheLeafWalkStopsAtDepthEightyAndAfter12000Elements) {
    SimulatedInSitu sim;
    auto deep = node("AXStaticText", {10, 10, 100, 20}, {{"value", "bottom"}});
    for (int depth = 90; depth >= 1; --depth) {
        deep = withChildren(
            node("AXGroup", {0, 0, 400, 300}, {{"value", "level " + std::to_string(depth)}}),
            {std::move(deep)});
    }
    sim.loadWindow(withChildren(node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}), {deep}));
    const auto r = InSituLocator::read(sim.element("window"), std::nullopt);
    ASSERT_EQ(r.leaves.size(), 1u);
    EXPECT_EQ(r.leaves[0].text, "level 80");

    SimulatedInSitu big;
    std::vector<json::object> kids;
    for (int i = 0; i < 13000; ++i) {
        kids.push_back(node("AXStaticText", {0, 0, 10, 10}, {{"value", "t" + std::to_string(i)}}));
    }
    big.loadWindow(withChildren(node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}), kids));
    const auto many = InSituLocator::read(big.element("window"), std::nullopt);
    EXPECT_EQ(many.leaves.size(), 11999u); // the window is the first of the 12,000
    EXPECT_EQ(many.leaves.back().text, "t11998");
}

TEST(InSituLocator, TheFocusedWindowGetsItsNumberWithinFourPointsOfItsListing) {
    struct Case {
        std::vector<WindowInfo> list;
        std::optional<std::uint32_t> id;
    };
    auto entry = [](std::uint32_t n, Rect bounds, std::optional<Rect> frame = {}, int layer = 0) {
        WindowInfo w;
        w.number = n;
        w.ownerPID = 700;
        w.layer = layer;
        w.bounds = bounds;
        w.frame = frame;
        return w;
    };
    const Case cases[] = {
        {{entry(31, {100, 103, 600, 400})}, 31},
        {{entry(31, {100, 104, 600, 400})}, std::nullopt},
        // GTK gives the frame: the client area lies inside it.
        {{entry(31, {105, 130, 590, 370}, Rect{100, 100, 600, 400})}, 31},
        {{entry(32, {100, 100, 600, 400}), entry(31, {100, 100, 600, 400})}, 32},
        {{entry(33, {100, 100, 600, 400}, std::nullopt, 3)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SimulatedInSitu sim;
        sim.loadWindow(node("AXWindow", {100, 100, 600, 400}, {{"id", "window"}}));
        sim.windows.setWindows(c.list);
        const auto w = awaitTask(InSituLocator::focusedWindow(700, sim.desktop()));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->id, c.id);
        EXPECT_EQ(w->frame, (Rect{100, 100, 600, 400}));
        EXPECT_EQ(w->element, sim.element("window"));
    }
}

TEST(InSituLocator, NoWindowIsFoundForThisAppOrAnAppWithoutAReadableOne) {
    SimulatedInSitu sim;
    sim.loadWindow(node("AXWindow", {100, 100, 600, 400}, {{"id", "window"}}),
                   SimulatedInSitu::ownPID);
    EXPECT_EQ(awaitTask(InSituLocator::focusedWindow(SimulatedInSitu::ownPID, sim.desktop())),
              std::nullopt);
    SimulatedInSitu flat;
    flat.loadWindow(node("AXWindow", {100, 100, 600, 0}, {{"id", "window"}}));
    EXPECT_EQ(awaitTask(InSituLocator::focusedWindow(700, flat.desktop())), std::nullopt);
}

TEST(InSituLocator, SamplesArePickedEvenlyFromTheQualifyingLeaves) {
    std::vector<std::string> pool;
    for (int i = 0; i < 20; ++i) {
        pool.push_back(std::to_string(i));
    }
    EXPECT_THAT(InSituLocator::pick(pool, 3), ElementsAre("3", "9", "15"));
    EXPECT_THAT(InSituLocator::pick({"a", "b"}, 5), ElementsAre("a", "b"));
    EXPECT_TRUE(InSituLocator::pick(pool, 0).empty());
    EXPECT_THAT(InSituLocator::pick(pool, 1), ElementsAre("10"));

    SimulatedInSitu sim;
    sim.loadWindow(withChildren(
        node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}),
        {node("AXStaticText", {10, 10, 300, 20}, {{"value", "one two three four five six seven"}}),
         node("AXButton", {10, 40, 300, 20}, {{"title", "a label with words"}}),
         node("AXStaticText", {10, 70, 50, 20}, {{"value", "too narrow for a sample"}}),
         node("AXStaticText", {10, 100, 300, 8}, {{"value", "too low for a sample"}}),
         node("AXStaticText", {10, 597, 300, 20}, {{"value", "mostly below the window"}}),
         node("AXStaticText", {10, 130, 300, 20}, {{"value", "two words"}}),
         node("AXStaticText", {10, 160, 300, 20}, {{"value", std::string(401, 'x') + " a b"}}),
         node("AXStaticText", {10, 190, 300, 20}, {{"value", "a real  sample"}})}));
    const auto samples = awaitTask(InSituLocator::sampleText(
        InSituWindow{700, sim.element("window"), {0, 0, 800, 600}, 31}, 5, sim.desktop()));
    EXPECT_THAT(samples.texts, ElementsAre("one two three four five", "a real sample"));
    EXPECT_EQ(samples.window, (Rect{0, 0, 800, 600}));
}
