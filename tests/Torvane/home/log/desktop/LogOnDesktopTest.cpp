// The Home log read and pressed from outside, as a screen reader or an agent does: through our
// AT-SPI backend on the test desktop, on the stand-in host's chats. The day headings, the cards
// by their titles, the day arrows, the day picker and the composer show with their names; a card
// and the day picker answer a press.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <gtest/gtest.h>
#include <optional>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::findElement;
using torvane::testing::PeerApp;
using torvane::testing::waitForWindow;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

} // namespace

TEST(LogOnDesktopTest, TheLogReadsBackAndAnswersPresses) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(TORVANE_LOG_HOST);
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = waitForWindow(bus(), app.pid(), "Home log");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    // The cards by their titles, under their days.
    std::optional<Element> card;
    ASSERT_TRUE(waitUntil([&] {
        card = findElement(bus(), *window, "AXButton", "Draft the memo");
        return card.has_value();
    })) << "today's chat never showed as a card";
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Book flights"));
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Yesterday") ||
                findElement(bus(), *window, "AXHeading", "Yesterday"));
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Today") ||
                findElement(bus(), *window, "AXHeading", "Today"));
    EXPECT_EQ(bus().performAction(*card, "AXPress"), AXError::success);

    // The day controls and the composer.
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Previous day"));
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Next day"));
    const auto picker = findElement(bus(), *window, "AXButton", "Log date");
    ASSERT_TRUE(picker) << "the day picker carries its name";
    EXPECT_EQ(bus().performAction(*picker, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return findElement(bus(), *window, "AXButton", "Previous month").has_value();
    })) << "pressing the day picker opens the calendar";
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Send message"));
}
