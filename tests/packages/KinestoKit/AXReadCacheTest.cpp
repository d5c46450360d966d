#include "KinestoKit/snapshot/AXReadCache.h"

#include "KinestoKit/snapshot/ElementAttributeHelpers.h"
#include "KinestoKit/snapshot/ElementIdentity.h"
#include "tests/packages/KinestoKit/TestSupport.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace kinesto;
using kinesto::testing::Sim;
namespace json = boost::json;

namespace {

const char* kCacheFixture = R"({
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
    Sim sim(kCacheFixture);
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
    Sim sim(kCacheFixture);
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

namespace {

// A platform that hands a secure field's content over, as a misbehaving one might, and counts
// the single reads of each name.
struct LeakyPlatform {
    std::map<std::uint64_t, std::map<std::string, Value, std::less<>>> elements;
    std::map<std::string, int, std::less<>> singleReads;

    OptionalValue lookup(const Element& e, std::string_view name) const {
        auto& attributes = elements.at(e.token());
        auto it = attributes.find(name);
        return it == attributes.end() ? OptionalValue() : OptionalValue(it->second);
    }
    AXReadCache::Reader reader() {
        AXReadCache::Reader r;
        r.attributes = [this](const Element& e, const std::vector<std::string>& names) {
            std::vector<OptionalValue> out;
            for (auto& n : names) {
                out.push_back(lookup(e, n));
            }
            return std::optional(out);
        };
        r.attribute = [this](const Element& e, std::string_view name) {
            ++singleReads[std::string(name)];
            return lookup(e, name);
        };
        r.actions = [](const Element&) { return std::optional<std::vector<std::string>>(); };
        r.isSettable = [](const Element&, std::string_view) { return false; };
        r.elements = [this](const std::vector<ax::ElementReadRequest>& requests) {
            std::vector<ax::TreeReadEntry> out;
            for (auto& request : requests) {
                auto& entry = out.emplace_back();
                entry.element = request.element;
                for (auto& n : request.attributes) {
                    entry.attributes.push_back({ax::AXError::success, lookup(request.element, n)});
                }
            }
            return std::optional(out);
        };
        return r;
    }
};

bool keepsValue(const AXReadCache& cache, const Element& e, std::string_view name) {
    auto kept = cache.kept(e, name);
    return kept && kept->has_value();
}

} // namespace

TEST(AXReadCache, ASecureFieldsContentIsNeverKeptWhicheverReadAsksForIt) {
    LeakyPlatform app;
    const Element password(nullptr, 1), pin(nullptr, 2), note(nullptr, 3);
    app.elements[1] = {{"AXRole", std::string("AXTextField")},
                       {"AXSubrole", std::string("AXSecureTextField")},
                       {"AXTitle", std::string("Password")},
                       {"AXValue", std::string("hunter2")},
                       {"AXSelectedText", std::string("hunt")}};
    // A backend that marks the role, not the subrole.
    app.elements[2] = {{"AXRole", std::string("AXSecureTextField")},
                       {"AXValue", std::string("1234")},
                       {"AXSelectedText", std::string("12")}};
    app.elements[3] = {{"AXRole", std::string("AXTextField")},
                       {"AXValue", std::string("milk")},
                       {"AXSelectedText", std::string("mi")}};
    const std::vector<std::string> content{"AXValue", "AXSelectedText"};
    using Reads = std::function<void(AXReadCache&, const Element&)>;
    struct Case {
        const char* name;
        std::vector<std::string> prefetching;
        Reads reads;
    };
    const Case cases[] = {
        {"prefetched, then a batch of the content alone", renderedAttributes(),
         [&](AXReadCache& c, const Element& e) {
             c.value(e, "AXTitle");
             c.values(e, content);
         }},
        {"a batch of the content first", renderedAttributes(),
         [&](AXReadCache& c, const Element& e) { c.values(e, content); }},
        {"a batch of the selection and another name", renderedAttributes(),
         [&](AXReadCache& c, const Element& e) {
             c.batch(e, {"AXSelectedText", "AXHelp"});
         }},
        {"the role alone known from the prefetch",
         {"AXRole", "AXTitle"},
         [&](AXReadCache& c, const Element& e) {
             c.value(e, "AXRole");
             c.values(e, content);
         }},
        {"single reads", renderedAttributes(),
         [&](AXReadCache& c, const Element& e) {
             c.value(e, "AXValue");
             c.value(e, "AXSelectedText");
         }},
        {"a read of several elements, the content alone", renderedAttributes(),
         [&](AXReadCache& c, const Element& e) {
             c.batchElements({{e, content, false}, {note, {"AXTitle"}, false}});
         }},
    };
    for (auto& c : cases) {
        for (auto& [element, secure] : {std::pair{password, true}, {pin, true}, {note, false}}) {
            SCOPED_TRACE(std::string(c.name) + ", element " + std::to_string(element.token()));
            app.singleReads.clear();
            AXReadCache cache(c.prefetching, app.reader());
            c.reads(cache, element);
            for (auto& name : content) {
                if (secure) {
                    EXPECT_FALSE(keepsValue(cache, element, name)) << name;
                    EXPECT_FALSE(cache.value(element, name)) << name;
                    EXPECT_FALSE(keepsValue(cache, element, name)) << name;
                    EXPECT_EQ(app.singleReads[name], 0) << name;
                } else {
                    // A plain field's content is answered and kept like any other value.
                    EXPECT_TRUE(cache.value(element, name)) << name;
                    EXPECT_TRUE(keepsValue(cache, element, name)) << name;
                }
            }
        }
    }
    // The other attributes of a secure field are kept and answered as usual.
    AXReadCache cache(renderedAttributes(), app.reader());
    EXPECT_EQ(*ax::asString(cache.value(password, "AXTitle")), "Password");
    EXPECT_TRUE(keepsValue(cache, password, "AXTitle"));
}

TEST(AXReadCache, OneSecureFieldRuleDecidesForEveryReader) {
    struct Case {
        const char* name;
        std::optional<std::string> role;
        std::optional<std::string> subrole;
        bool password;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"AXValue", "AXTextField", "AXSecureTextField", true, {"AXSubrole"}},
        {"AXSelectedText", "AXSecureTextField", std::nullopt, true, {"AXSubrole", "AXRole"}},
        {"AXValue", "AXTextField", std::nullopt, false, {"AXSubrole", "AXRole"}},
        {"AXSelectedText", std::nullopt, "AXSearchField", false, {"AXSubrole", "AXRole"}},
        {"AXTitle", "AXTextField", "AXSecureTextField", false, {}},
    };
    for (auto& c : cases) {
        std::vector<std::string> asked;
        auto read = [&](std::string_view n) {
            asked.emplace_back(n);
            return n == "AXRole" ? c.role : n == "AXSubrole" ? c.subrole : std::nullopt;
        };
        EXPECT_EQ(isPasswordText(c.name, read), c.password) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }

    // Every reader of the toolkit refuses by that rule without asking the app, whichever of
    // role and subrole marks the field; a plain field's content is read.
    Sim sim(R"({"apps": [{"pid": 501, "windows": [{"id": "win", "role": "AXWindow", "children": [
        {"id": "pw", "role": "AXStaticText", "subrole": "AXSecureTextField", "value": "hunter2"},
        {"id": "pin", "role": "AXSecureTextField", "value": "1234"},
        {"id": "note", "role": "AXStaticText", "value": "milk"}]}]}]})");
    AXReadCache cache;
    const std::function<std::optional<std::string>(const Element&)> readers[] = {
        [](const Element& e) { return stringValue(e, "AXValue"); },
        [](const Element& e) { return ComputerUseService::stringValue(e, "AXValue"); },
        [&](const Element& e) {
            AXReadCache::Scope scope(&cache);
            return stringValue(e, "AXValue");
        },
        [](const Element& e) {
            auto identity = ElementIdentity::read(e);
            return identity ? identity->value : std::nullopt;
        },
    };
    for (std::size_t i = 0; i < std::size(readers); ++i) {
        EXPECT_FALSE(readers[i](sim["pw"])) << "reader " << i;
        EXPECT_FALSE(readers[i](sim["pin"])) << "reader " << i;
        EXPECT_EQ(readers[i](sim["note"]), "milk") << "reader " << i;
    }
    // The note's value, read singly by the three live readers: the secure fields' never.
    EXPECT_EQ(sim.ax.singleReads("AXValue"), 3);
}

TEST(AXReadCache, HelpersWithoutACacheReadLiveAndStillApplyTheSecureRule) {
    Sim sim(kCacheFixture);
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
    Sim sim(kCacheFixture);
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
    Sim sim(kCacheFixture);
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

TEST(AXReadCache, SeveralElementsAreReadInOneRequestAndOnlyWhatIsStillUnknown) {
    Sim sim(kCacheFixture);
    AXReadCache cache({"AXRole", "AXTitle"});
    auto win = sim["win"];
    auto save = sim["save"];
    auto bare = sim["bare"];
    cache.value(win, "AXTitle");
    sim.ax.resetCallCounts();
    auto log = sim.ax.readLog().size();
    cache.batchElements({{win, {"AXRole", "AXTitle"}, false},
                         {save, {"AXRole", "AXTitle", "AXCustom"}, true},
                         {bare, {"AXRole"}, false}});
    EXPECT_EQ(sim.ax.calls().severalElements, 1);
    // The window was known already and is not asked again.
    EXPECT_EQ(sim.ax.calls().elementsRead, 2);
    auto all = sim.ax.readLog();
    auto asked = std::vector(all.begin() + std::ptrdiff_t(log), all.end());
    EXPECT_EQ(
        asked,
        (std::vector<std::pair<std::string, std::string>>{
            {"save", "AXRole"}, {"save", "AXTitle"}, {"save", "AXCustom"}, {"bare", "AXRole"}}));
    // Everything is answered from memory now, also the actions and a name outside the
    // prefetched list; the static text's title, never asked, is read as usual.
    sim.ax.resetCallCounts();
    EXPECT_EQ(*ax::asString(cache.value(save, "AXCustom")), "x");
    EXPECT_EQ(cache.actions(save), std::optional(std::vector<std::string>{"AXPress"}));
    EXPECT_EQ(*ax::asString(cache.value(bare, "AXRole")), "AXStaticText");
    EXPECT_EQ(sim.ax.calls().total(), 0);
    cache.value(bare, "AXTitle");
    EXPECT_EQ(sim.ax.calls().batched + sim.ax.calls().single, 1);

    // An element that cannot be read is left to later reads, which ask it again.
    sim.ax.applyChange(json::parse(R"({"op": "remove", "element": "save"})"));
    AXReadCache fresh({"AXRole", "AXTitle"});
    fresh.batchElements({{save, {"AXRole", "AXTitle"}, false}, {win, {"AXRole"}, false}});
    EXPECT_FALSE(fresh.kept(save, "AXRole"));
    EXPECT_EQ(fresh.kept(win, "AXRole"),
              std::optional<OptionalValue>(Value(std::string("AXWindow"))));
    // Without a reader of several elements, nothing is read ahead.
    auto reader = AXReadCache::Reader::live();
    reader.elements = nullptr;
    AXReadCache alone(renderedAttributes(), reader);
    sim.ax.resetCallCounts();
    alone.batchElements({{win, {"AXRole"}, false}});
    EXPECT_EQ(sim.ax.calls().total(), 0);
}

TEST(AXReadCache, WrongLengthBatchStoresNothingAndReadsGoSingly) {
    Sim sim(kCacheFixture);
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
    Sim sim(kCacheFixture);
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
    Sim sim(kCacheFixture);
    AXReadCache cache;
    cache.value(sim["save"], "AXTitle");
    cache.value(sim.ax.element("save"), "AXTitle");
    EXPECT_EQ(sim.ax.calls().batched, 1);
}

TEST(AXReadCache, AnAppThatStopsAnsweringGivesAbsentValuesAndIsNotAskedAgain) {
    Sim sim(kCacheFixture);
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
    Sim sim(kCacheFixture);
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

TEST(AXReadCache, ATreeReadFillsTheCacheButNeverKeepsASecureFieldsContent) {
    Sim sim(kCacheFixture);
    auto reader = AXReadCache::Reader::live();
    int treeReads = 0;
    // A backend that reads trees at once, and hands over more than it should: the secure
    // field's text, which only the cache's rule keeps out.
    reader.tree = [&](const ax::Element& root, const ax::TreeReadRequest& request) {
        ++treeReads;
        // The focus comes with the states the read takes in anyway.
        auto names = renderedAttributes();
        names.push_back("AXFocused");
        EXPECT_EQ(request.attributes, names);
        EXPECT_TRUE(request.actions);
        EXPECT_EQ(request.settable, (std::vector<std::string>{"AXValue", "AXFocused"}));
        EXPECT_EQ(request.maxElements, 10);
        auto entry = [&](const char* id, std::map<std::string, ax::Value> values,
                         std::vector<std::string> actions, bool settable) {
            ax::TreeReadEntry e;
            e.element = sim[id];
            for (auto& name : request.attributes) {
                auto it = values.find(name);
                e.attributes.push_back(it == values.end()
                                           ? ax::AttributeAnswer{ax::AXError::noValue, {}}
                                           : ax::AttributeAnswer{ax::AXError::success, it->second});
            }
            e.actions = ax::AXResult<std::vector<std::string>>::ok(std::move(actions));
            e.settable = {ax::AXResult<bool>::ok(settable),
                          ax::AXResult<bool>::ok(values.contains("AXFocused"))};
            return e;
        };
        std::vector<ax::TreeReadEntry> entries;
        entries.push_back(entry("win", {{"AXRole", std::string("AXWindow")}}, {}, false));
        entries.push_back(entry("save",
                                {{"AXRole", std::string("AXButton")},
                                 {"AXTitle", std::string("Saved by tree")},
                                 {"AXFocused", true}},
                                {"AXPress"}, false));
        entries.push_back(entry("pw",
                                {{"AXRole", std::string("AXTextField")},
                                 {"AXSubrole", std::string("AXSecureTextField")},
                                 {"AXValue", std::string("hunter2")}},
                                {}, true));
        ax::TreeReadEntry failed;
        failed.element = sim["bare"];
        failed.error = ax::AXError::cannotComplete;
        entries.push_back(failed);
        EXPECT_EQ(root, sim["win"]);
        return std::optional(entries);
    };
    AXReadCache cache(renderedAttributes(), reader);
    cache.prefetchTree(sim["win"], 10, 0);
    EXPECT_EQ(treeReads, 1);

    auto save = sim["save"];
    EXPECT_EQ(*ax::asString(cache.value(save, "AXTitle")), "Saved by tree");
    EXPECT_FALSE(cache.value(save, "AXHelp"));
    EXPECT_EQ(cache.actions(save), std::optional(std::vector<std::string>{"AXPress"}));
    EXPECT_FALSE(cache.isSettable(save, "AXValue"));
    EXPECT_EQ(cache.kept(save, "AXFocused"), std::optional<ax::OptionalValue>(ax::Value(true)));
    EXPECT_EQ(cache.keptSettable(save, "AXFocused"), std::optional(true));
    EXPECT_EQ(cache.keptSettable(sim["win"], "AXFocused"), std::optional(false));
    EXPECT_FALSE(cache.keptSettable(sim["bare"], "AXFocused"));
    auto pw = sim["pw"];
    EXPECT_TRUE(cache.isSettable(pw, "AXValue"));
    EXPECT_FALSE(cache.value(pw, "AXValue"));
    EXPECT_FALSE(cache.kept(pw, "AXValue"));
    EXPECT_EQ(sim.ax.calls().total(), 0);

    // An element the tree read could not read is read as usual.
    EXPECT_EQ(*ax::asString(cache.value(sim["bare"], "AXValue")), "Hi");
    EXPECT_EQ(sim.ax.calls().batched, 1);
}
