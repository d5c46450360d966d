// A chat thread read from outside, as a screen reader or an agent does: through our AT-SPI
// backend on the test desktop, while the stand-in host's scripted agent answers the user's
// message. The user's message, the agent's reply as text, the turn's steps line and the reply box
// all show with their names, and the steps line opens when pressed.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::findElement;
using torvane::testing::PeerApp;
using torvane::testing::textValue;
using torvane::testing::waitForWindow;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

// The static text whose value holds `part`.
std::optional<Element> textHolding(const Element& root, const std::string& part) {
    auto entries = bus().readTree(root, {{"AXRole", "AXValue"}, false, {}, 5000, 0});
    for (auto& e : entries.value_or(std::vector<TreeReadEntry>{})) {
        auto* role = asString(e.attributes.at(0).value);
        auto* value = asString(e.attributes.at(1).value);
        if (role && *role == "AXStaticText" && value && value->find(part) != std::string::npos) {
            return e.element;
        }
    }
    return std::nullopt;
}

} // namespace

TEST(ThreadOnDesktopTest, AThreadReadsBackWithTheAgentsReply) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(TORVANE_THREAD_HOST);
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = waitForWindow(bus(), app.pid(), "Thread");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    // The user's message and its author.
    std::optional<Element> question;
    ASSERT_TRUE(waitUntil([&] {
        question = textHolding(*window, "Where is the quarterly report?");
        return question.has_value();
    })) << "the user's message never showed as text";
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "You"));

    // The agent's reply, readable as text with its Markdown rendered.
    std::optional<Element> reply;
    ASSERT_TRUE(waitUntil([&] {
        reply = textHolding(*window, "is in your documents.");
        return reply.has_value();
    })) << "the agent's reply never showed as text";
    EXPECT_EQ(textValue(bus(), *reply), "Found it: the quarterly report is in your documents.");
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Torvane"));

    // The finished turn's steps line, pressed over the bus, opens.
    std::optional<Element> steps;
    ASSERT_TRUE(waitUntil([&] {
        steps = findElement(bus(), *window, "AXButton", "Show steps");
        return steps.has_value();
    })) << "the turn's steps line never showed";
    EXPECT_EQ(bus().performAction(*steps, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return findElement(bus(), *window, "AXButton", "Hide steps").has_value();
    })) << "pressing the steps line opens it";

    // The reply box and its send button.
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Send message"));
    EXPECT_TRUE(findElement(bus(), *window, "AXTextArea", "Reply in chat…") ||
                findElement(bus(), *window, "AXTextField", "Reply in chat…"))
        << "the reply field carries its placeholder as its name";
}
