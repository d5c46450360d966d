#include "platform/accessibility/SimulatedAccessibility.h"

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace torvane::platform;
using namespace torvane::platform::ax;
namespace json = boost::json;

namespace {

std::filesystem::path fixture(const char* name) {
    const char* root = std::getenv("TORVANE_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "tests/platform/accessibility/fixtures" /
           name;
}

struct Editor {
    ManualClock clock;
    SimulatedAccessibility ax{clock};
    Editor() { ax.loadFile(fixture("editor.json")); }
};

std::string text(const AXResult<Value>& r) {
    auto* s = r.value ? std::get_if<std::string>(&*r.value) : nullptr;
    return s ? *s : "<none>";
}

} // namespace

TEST(SimulatedAccessibility, AppWindowAndDerivedAttributes) {
    Editor e;
    auto app = e.ax.applicationElement(700);
    auto windows = e.ax.copyAttributeValue(app, "AXWindows");
    ASSERT_TRUE(windows.isOk());
    EXPECT_EQ(std::get<ElementList>(*windows.value), ElementList{e.ax.element("win")});
    EXPECT_EQ(std::get<Element>(*e.ax.copyAttributeValue(app, "AXFocusedUIElement").value),
              e.ax.element("body"));
    EXPECT_EQ(std::get<Element>(*e.ax.copyAttributeValue(e.ax.element("ok"), "AXWindow").value),
              e.ax.element("win"));
    EXPECT_EQ(std::get<Element>(
                  *e.ax.copyAttributeValue(e.ax.systemWideElement(), "AXFocusedApplication").value),
              app);
    EXPECT_EQ(e.ax.windowNumber(e.ax.element("win")), 31u);
    EXPECT_EQ(*e.ax.pid(e.ax.element("ok")).value, 700);
    EXPECT_EQ(e.ax.copyAttributeValue(e.ax.element("ok"), "AXNothing").error,
              AXError::attributeUnsupported);
    EXPECT_EQ(e.ax.copyAttributeValue(e.ax.applicationElement(9), "AXRole").error,
              AXError::invalidElement);
}

TEST(SimulatedAccessibility, BatchedReadsAnswerPerAttribute) {
    Editor e;
    auto r = e.ax.copyMultipleAttributeValues(e.ax.element("ok"), {"AXRole", "AXHelp", "AXTitle"});
    ASSERT_TRUE(r.isOk());
    ASSERT_EQ(r.value->size(), 3u);
    EXPECT_EQ(std::get<std::string>(*(*r.value)[0].value), "AXButton");
    EXPECT_EQ((*r.value)[1].error, AXError::attributeUnsupported);
    EXPECT_EQ(e.ax.calls().batched, 1);
}

TEST(SimulatedAccessibility, SecureFieldsNeverHandOutTheirContent) {
    Editor e;
    auto pw = e.ax.element("pw");
    EXPECT_EQ(e.ax.copyAttributeValue(pw, "AXValue").error, AXError::noValue);
    EXPECT_EQ(e.ax.copyAttributeValue(pw, "AXSelectedText").error, AXError::noValue);
    EXPECT_EQ(e.ax.copyParameterizedAttributeValue(pw, "AXStringForRange", Range{0, 3}).error,
              AXError::noValue);
    auto batch = e.ax.copyMultipleAttributeValues(pw, {"AXSubrole", "AXValue"});
    EXPECT_FALSE((*batch.value)[1].value);
}

TEST(SimulatedAccessibility, TextRangesCountUtf16Units) {
    Editor e;
    auto body = e.ax.element("body");
    // The emoji counts two units, so "hello" starts at 3.
    EXPECT_EQ(text(e.ax.copyParameterizedAttributeValue(body, "AXStringForRange", Range{3, 5})),
              "hello");
    EXPECT_EQ(e.ax.copyParameterizedAttributeValue(body, "AXStringForRange", Range{10, 50}).error,
              AXError::illegalArgument);
    auto bounds = e.ax.copyParameterizedAttributeValue(body, "AXBoundsForRange", Range{0, 14});
    EXPECT_EQ(std::get<Rect>(*bounds.value), (Rect{10, 10, 300, 20}));
}

TEST(SimulatedAccessibility, ScriptedChangesApplyBetweenCalls) {
    Editor e;
    auto ok = e.ax.element("ok");
    EXPECT_EQ(text(e.ax.copyAttributeValue(ok, "AXTitle")), "OK");
    EXPECT_EQ(text(e.ax.copyAttributeValue(ok, "AXTitle")), "OK");
    EXPECT_EQ(text(e.ax.copyAttributeValue(ok, "AXTitle")), "Done");
    auto children = e.ax.copyAttributeValue(e.ax.element("win"), "AXChildren");
    EXPECT_EQ(std::get<ElementList>(*children.value).front(), e.ax.element("banner"));

    // A recreated element is a new element; the old handle is dead.
    e.ax.applyChange(json::parse(R"({"op":"recreate","element":"ok"})"));
    EXPECT_NE(e.ax.element("ok"), ok);
    EXPECT_EQ(e.ax.copyAttributeValue(ok, "AXTitle").error, AXError::invalidElement);
    EXPECT_EQ(text(e.ax.copyAttributeValue(e.ax.element("ok"), "AXTitle")), "Done");
}

TEST(SimulatedAccessibility, SlowAndSilentAppsAdvanceTheClockNotTheTest) {
    Editor e;
    auto ok = e.ax.element("ok");
    double start = e.clock.now();
    e.ax.applyChange(json::parse(R"({"op":"respond","pid":700,"mode":"slow","delay":0.25})"));
    EXPECT_TRUE(e.ax.copyAttributeValue(ok, "AXRole").isOk());
    EXPECT_NEAR(e.clock.now() - start, 0.25, 1e-9);

    // A delay beyond the app's time-out is a failed read after the time-out.
    EXPECT_EQ(e.ax.setMessagingTimeout(e.ax.applicationElement(700), 0.1), AXError::success);
    EXPECT_EQ(e.ax.copyAttributeValue(ok, "AXRole").error, AXError::cannotComplete);
    EXPECT_NEAR(e.clock.now() - start, 0.35, 1e-9);

    e.ax.setResponsiveness(700, SimulatedAccessibility::Responsiveness::unresponsive);
    EXPECT_EQ(e.ax.setMessagingTimeout(ok, 2.0), AXError::success);
    EXPECT_EQ(e.ax.copyActionNames(ok).error, AXError::cannotComplete);
    EXPECT_NEAR(e.clock.now() - start, 2.35, 1e-9);

    e.ax.setResponsiveness(700, SimulatedAccessibility::Responsiveness::normal);
    EXPECT_TRUE(e.ax.copyActionNames(ok).isOk());
    EXPECT_NEAR(e.clock.now() - start, 2.35, 1e-9);
}

TEST(SimulatedAccessibility, ActionsWritesHitTestsAndTrust) {
    Editor e;
    auto ok = e.ax.element("ok");
    auto body = e.ax.element("body");
    EXPECT_EQ(e.ax.performAction(ok, "AXPress"), AXError::success);
    EXPECT_EQ(e.ax.performAction(ok, "AXCancel"), AXError::actionUnsupported);
    EXPECT_EQ(e.ax.performedActions(),
              (std::vector<std::pair<std::string, std::string>>{{"ok", "AXPress"}}));
    EXPECT_TRUE(*e.ax.isAttributeSettable(body, "AXValue").value);
    EXPECT_FALSE(*e.ax.isAttributeSettable(ok, "AXValue").value);
    EXPECT_EQ(e.ax.setAttributeValue(body, "AXValue", std::string("new")), AXError::success);
    EXPECT_EQ(e.ax.setAttributeValue(ok, "AXTitle", std::string("x")),
              AXError::attributeUnsupported);
    EXPECT_EQ(*e.ax.elementAtPosition(e.ax.applicationElement(700), 210, 310).value, ok);
    EXPECT_EQ(*e.ax.elementAtPosition(e.ax.systemWideElement(), 500, 350).value,
              e.ax.element("win"));
    EXPECT_EQ(e.ax.elementAtPosition(e.ax.systemWideElement(), 900, 900).error, AXError::noValue);

    e.ax.setTrusted(false);
    EXPECT_FALSE(e.ax.isProcessTrusted());
    EXPECT_EQ(e.ax.copyAttributeValue(ok, "AXRole").error, AXError::apiDisabled);
}

TEST(SimulatedAccessibility, MalformedFixturesAreRefusedWithAClearError) {
    struct Case {
        const char* fixture;
        const char* message;
    };
    const Case cases[] = {
        {R"({"apps":[{"name":"x"}]})", "app: \"pid\" must be an integer"},
        {R"({"apps":[{"pid":1,"windows":[{"id":"a"},{"id":"a"}]}]})",
         "element: duplicate id \"a\""},
        {R"({"apps":[{"pid":1,"windows":[{"frame":[1,2]}]}]})",
         "frame must be a list of 4 numbers"},
        {R"({"apps":[{"pid":1,"windows":[{"attributes":{"AXRows":{"elements":["nope"]}}}]}]})",
         "value: unknown element \"nope\""},
        {R"({"apps":[{"pid":1,"respond":"sometimes"}]})", "respond: unknown mode \"sometimes\""},
    };
    for (auto& c : cases) {
        ManualClock clock;
        SimulatedAccessibility ax(clock);
        try {
            ax.load(json::parse(c.fixture));
            ADD_FAILURE() << "accepted " << c.fixture;
        } catch (const FixtureError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    Editor e;
    auto expectRefused = [](const std::function<void()>& body, const std::string& message) {
        try {
            body();
            ADD_FAILURE() << "accepted, expected " << message;
        } catch (const FixtureError& error) {
            EXPECT_EQ(error.what(), message);
        }
    };
    expectRefused([&] { e.ax.applyChange(json::parse(R"({"op":"explode"})")); },
                  "change: unknown op \"explode\"");
    expectRefused([&] { e.ax.loadFile(fixture("missing.json")); },
                  "cannot open fixture " + fixture("missing.json").string());
    // A refused change leaves the tree as it was.
    expectRefused(
        [&] { e.ax.applyChange(json::parse(R"({"op":"insert","parent":"nope","element":{}})")); },
        "insert: unknown element \"nope\"");
    EXPECT_TRUE(e.ax.element("ok"));
}
