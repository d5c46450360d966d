// A chat thread read from outside, as a screen reader or an agent does: through our AT-SPI
// backend on the test desktop, while the stand-in host's scripted agent answers the user's
// message. The user's message, the agent's reply as text, the turn's steps line and the reply box
// all show with their names, and the steps line opens when pressed. The item's suggestion
// revision, its finished run and its send to the phone show among the messages, and the reply
// half written in the Home goes out when its send button is pressed. A running turn stops from
// its stop control.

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
using torvane::testing::findElementHolding;
using torvane::testing::findElementWhere;
using torvane::testing::PeerApp;
using torvane::testing::textValue;
using torvane::testing::waitForWindow;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

// The static text that holds `part`.
std::optional<Element> textHolding(const Element& root, const std::string& part) {
    return findElementHolding(bus(), root, "AXStaticText", part);
}

// The button titled `title` that shows: the one found at its own centre. Hidden views stay on
// the bus, so a name alone may find a control no one sees.
std::optional<Element> shownButton(const Element& window, const Element& app,
                                   const std::string& title) {
    return findElementWhere(bus(), window, [&](const torvane::testing::ReadElement& e) {
        if (!e.role || *e.role != "AXButton" || !e.title || *e.title != title) {
            return false;
        }
        const auto at = bus().copyAttributeValue(e.element, "AXPosition");
        const auto size = bus().copyAttributeValue(e.element, "AXSize");
        if (!at.isOk() || !size.isOk()) {
            return false;
        }
        const auto p = std::get<Point>(*at.value);
        const auto s = std::get<Size>(*size.value);
        const auto hit = bus().elementAtPosition(app, p.x + s.width / 2, p.y + s.height / 2);
        return hit.isOk() && *hit.value == e.element;
    });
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

    // What the Home knows of the item: its suggestion with its title, its run, and the send to
    // the phone.
    EXPECT_TRUE(textHolding(*window, "The quarterly report is due on Friday."))
        << "the suggestion revision shows";
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Quarterly report"));
    EXPECT_TRUE(textHolding(*window, "Report draft is ready.")) << "the finished run shows";
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Texted it to you"))
        << "the send to the phone shows as a line";

    // The reply box holds the Home's draft of this thread; its send button sends it.
    auto field = findElement(bus(), *window, "AXTextArea", "Reply in chat…");
    if (!field) {
        field = findElement(bus(), *window, "AXTextField", "Reply in chat…");
    }
    ASSERT_TRUE(field) << "the reply field carries its placeholder as its name";
    EXPECT_EQ(textValue(bus(), *field), "Please send it to Dana too.");
    const auto send = findElement(bus(), *window, "AXButton", "Send message");
    ASSERT_TRUE(send);
    EXPECT_EQ(bus().performAction(*send, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return textHolding(*window, "send it to Dana").has_value(); }))
        << "the reply shows in the thread";
    EXPECT_TRUE(waitUntil([&] { return textValue(bus(), *field).empty(); }))
        << "the reply box empties once the reply is handed over";
}

TEST(ThreadOnDesktopTest, ARunningTurnStopsFromItsStopControl) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(TORVANE_THREAD_HOST, {"--slow"});
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = waitForWindow(bus(), app.pid(), "Thread");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    // While the agent works, the turn's stop control shows beside what it does now.
    std::optional<Element> stop;
    ASSERT_TRUE(waitUntil([&] {
        stop = shownButton(*window, bus().applicationElement(app.pid()), "Stop");
        return stop.has_value();
    })) << "the running turn's stop control never showed";
    EXPECT_EQ(bus().performAction(*stop, "AXPress"), AXError::success);

    // The press reaches the chat model, which asks the host to stop the turn.
    EXPECT_TRUE(app.waitForLine("stopped")) << "pressing the stop control stops the turn";
}
