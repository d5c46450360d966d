#include "KinestoKit/AXReadCache.h"

#include "tests/packages/KinestoKit/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kinesto;
using kinesto::testing::Sim;
namespace json = boost::json;

namespace {

const char* kFixture = R"({
  "apps": [{ "pid": 501, "name": "Notes", "windows": [{
    "id": "win", "role": "AXWindow", "title": "Notes", "frame": [0, 0, 400, 300],
    "children": [
      { "id": "save", "role": "AXButton", "title": "Save", "actions": ["AXPress"],
        "attributes": { "AXCustom": "x" } },
      { "id": "pw", "role": "AXTextField", "subrole": "AXSecureTextField", "value": "hunter2",
        "title": "Password", "settable": ["AXValue"],
        "attributes": { "AXSelectedText": "hunt" } },
      { "id": "bare", "role": "AXStaticText", "value": "Hi" }
    ] }] }]
})";

} // namespace

TEST(AXReadCache, FirstPrefetchedReadBatchesTheWholeListAndLaterReadsAreFree) {
    Sim sim(kFixture);
    AXReadCache cache;
    auto save = sim["save"];
    EXPECT_EQ(*ax::asString(cache.value(save, "AXTitle")), "Save");
    auto calls = sim.ax.calls();
    EXPECT_EQ(calls.batched, 1);
    EXPECT_EQ(calls.single, 0);
    EXPECT_EQ(sim.ax.readLog().size(), renderedAttributes().size());

    EXPECT_EQ(*ax::asString(cache.value(save, "AXRole")), "AXButton");
    EXPECT_FALSE(cache.value(save, "AXHelp")); // absent, remembered from the batch
    EXPECT_EQ(sim.ax.calls().total(), 1);
}

TEST(AXReadCache, NamesOutsideThePrefetchedListAreReadOnceEvenWhenAbsent) {
    Sim sim(kFixture);
    AXReadCache cache;
    auto save = sim["save"];
    EXPECT_EQ(*ax::asString(cache.value(save, "AXCustom")), "x");
    EXPECT_EQ(*ax::asString(cache.value(save, "AXCustom")), "x");
    EXPECT_FALSE(cache.value(save, "AXMissing"));
    EXPECT_FALSE(cache.value(save, "AXMissing"));
    EXPECT_EQ(sim.ax.singleReads("AXCustom"), 1);
    EXPECT_EQ(sim.ax.singleReads("AXMissing"), 1);
    EXPECT_EQ(sim.ax.calls().batched, 0);
}

TEST(AXReadCache, SecureFieldContentIsNeverAnsweredOrKept) {
    Sim sim(kFixture);
    AXReadCache cache;
    auto pw = sim["pw"];
    EXPECT_FALSE(cache.value(pw, "AXValue"));
    EXPECT_FALSE(cache.value(pw, "AXSelectedText"));
    EXPECT_EQ(*ax::asString(cache.value(pw, "AXTitle")), "Password");
    // The selected text is not prefetched, yet the rule answers without asking the app.
    EXPECT_EQ(sim.ax.singleReads("AXSelectedText"), 0);
    EXPECT_EQ(sim.ax.singleReads("AXValue"), 0);

    // Even a reader that hands the content over (a misbehaving platform) cannot leak it.
    AXReadCache::Reader leaky = AXReadCache::Reader::live();
    leaky.attributes = [](const Element&, const std::vector<std::string>& names) {
        std::vector<OptionalValue> out;
        for (auto& n : names) {
            if (n == "AXSubrole") {
                out.emplace_back(std::string("AXSecureTextField"));
            } else if (n == "AXValue") {
                out.emplace_back(std::string("hunter2"));
            } else {
                out.emplace_back(std::nullopt);
            }
        }
        return std::optional(out);
    };
    leaky.attribute = [](const Element&, std::string_view) -> OptionalValue {
        return std::string("hunter2");
    };
    AXReadCache leakyCache(renderedAttributes(), leaky);
    EXPECT_FALSE(leakyCache.value(pw, "AXValue"));
    EXPECT_FALSE(leakyCache.value(pw, "AXSelectedText"));
}

TEST(AXReadCache, HelpersWithoutACacheReadLiveAndStillApplyTheSecureRule) {
    Sim sim(kFixture);
    EXPECT_EQ(AXReadCache::current(), nullptr);
    EXPECT_EQ(stringValue(sim["save"], "AXTitle"), "Save");
    EXPECT_EQ(stringValue(sim["save"], "AXTitle"), "Save");
    EXPECT_EQ(sim.ax.singleReads("AXTitle"), 2);
    EXPECT_FALSE(attributeValue(sim["pw"], "AXValue"));
    EXPECT_FALSE(attributeValue(sim["pw"], "AXSelectedText"));
    EXPECT_EQ(sim.ax.singleReads("AXValue"), 0);
    EXPECT_TRUE(isSettable(sim["pw"], "AXValue"));
    EXPECT_EQ(pid(sim["pw"]), 501);
    EXPECT_EQ(pid(Element()), 0);
}

TEST(AXReadCache, ScopeBindsTheCacheAndRestoresThePreviousBinding) {
    Sim sim(kFixture);
    AXReadCache outer;
    AXReadCache inner;
    {
        AXReadCache::Scope a(&outer);
        EXPECT_EQ(AXReadCache::current(), &outer);
        {
            AXReadCache::Scope b(&inner);
            EXPECT_EQ(AXReadCache::current(), &inner);
            stringValue(sim["save"], "AXTitle");
            stringValue(sim["save"], "AXRole");
        }
        EXPECT_EQ(AXReadCache::current(), &outer);
    }
    EXPECT_EQ(AXReadCache::current(), nullptr);
    EXPECT_EQ(sim.ax.calls().batched, 1);
}

TEST(AXReadCache, BatchSkipsKnownNamesAndSingleLeftovers) {
    Sim sim(kFixture);
    AXReadCache cache({"AXRole", "AXTitle"});
    auto save = sim["save"];
    cache.value(save, "AXCustom");
    sim.ax.resetCallCounts();
    cache.batch(save, {"AXCustom", "AXRole"}); // only one name unknown: no request
    EXPECT_EQ(sim.ax.calls().total(), 0);
    auto values = cache.values(save, {"AXRole", "AXTitle", "AXCustom"});
    EXPECT_EQ(sim.ax.calls().batched, 1);
    EXPECT_EQ(sim.ax.calls().single, 0);
    EXPECT_EQ(*ax::asString(values[1]), "Save");
}

TEST(AXReadCache, WrongLengthBatchStoresNothingAndReadsGoSingly) {
    Sim sim(kFixture);
    int single = 0;
    auto reader = AXReadCache::Reader::live();
    reader.attributes = [](const Element&, const std::vector<std::string>&) {
        return std::optional(std::vector<OptionalValue>{std::string("short")});
    };
    auto live = reader.attribute;
    reader.attribute = [&](const Element& e, std::string_view n) {
        ++single;
        return live(e, n);
    };
    AXReadCache cache(renderedAttributes(), reader);
    EXPECT_EQ(*ax::asString(cache.value(sim["save"], "AXTitle")), "Save");
    EXPECT_EQ(*ax::asString(cache.value(sim["save"], "AXRole")), "AXButton");
    EXPECT_EQ(*ax::asString(cache.value(sim["save"], "AXTitle")), "Save");
    EXPECT_EQ(single, 2);
}

TEST(AXReadCache, ActionsSettableAndChildrenAreAskedOncePerElement) {
    Sim sim(kFixture);
    AXReadCache cache;
    auto bare = sim["bare"];
    EXPECT_FALSE(cache.actions(bare));
    EXPECT_FALSE(cache.actions(bare));
    EXPECT_EQ(sim.ax.calls().actionNames, 1);
    EXPECT_FALSE(cache.isSettable(bare, "AXValue"));
    EXPECT_FALSE(cache.isSettable(bare, "AXValue"));
    EXPECT_EQ(sim.ax.calls().settable, 1);
    int computed = 0;
    auto compute = [&] {
        ++computed;
        return ElementList{};
    };
    EXPECT_TRUE(cache.children(bare, compute).empty());
    EXPECT_TRUE(cache.children(bare, compute).empty());
    EXPECT_EQ(computed, 1);
}

TEST(AXReadCache, SeparatelyObtainedHandlesShareOneEntry) {
    Sim sim(kFixture);
    AXReadCache cache;
    cache.value(sim["save"], "AXTitle");
    cache.value(sim.ax.element("save"), "AXTitle");
    EXPECT_EQ(sim.ax.calls().batched, 1);
}

TEST(AXReadCache, AnAppThatStopsAnsweringGivesAbsentValuesAndIsNotAskedAgain) {
    Sim sim(kFixture);
    sim.ax.setResponsiveness(501, ax::SimulatedAccessibility::Responsiveness::unresponsive);
    double start = sim.clock.now();
    AXReadCache cache;
    EXPECT_FALSE(cache.value(sim["save"], "AXTitle"));
    // The failed batch falls back to one single read, which times out too and is remembered.
    EXPECT_FALSE(cache.value(sim["save"], "AXTitle"));
    EXPECT_EQ(sim.ax.calls().total(), 2);
    EXPECT_DOUBLE_EQ(sim.clock.now() - start, 2 * ax::Accessibility::defaultMessagingTimeout);
}

TEST(AXReadCache, RacingReadersPrefetchAnElementOnce) {
    Sim sim(kFixture);
    AXReadCache cache;
    auto save = sim["save"];
    std::vector<std::thread> readers;
    std::atomic<int> titles{0};
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] {
            AXReadCache::Scope scope(&cache);
            if (stringValue(save, "AXTitle") == "Save") {
                ++titles;
            }
        });
    }
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(titles.load(), 8);
    // The batch goes out once; a reader that arrives while it is under way may read the
    // title alone, but no reader waits on another's platform call.
    EXPECT_EQ(sim.ax.calls().batched, 1);
    EXPECT_LE(sim.ax.calls().single, 7);
    // Another thread never sees this thread's binding.
    AXReadCache::Scope scope(&cache);
    AXReadCache* seen = &cache;
    std::thread([&] { seen = AXReadCache::current(); }).join();
    EXPECT_EQ(seen, nullptr);
}
