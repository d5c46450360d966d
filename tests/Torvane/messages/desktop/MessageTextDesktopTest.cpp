// Message text read from outside, as a screen reader or an agent reads it: through our AT-SPI
// backend on the test desktop. The text answers through the Text interface, not only as a
// name, and its link is a link item with a name whose press opens it by the link rule.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <gtest/gtest.h>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::findElement;
using torvane::testing::PeerApp;
using torvane::testing::textValue;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

std::optional<Element> windowOf(pid_t pid, const std::string& title) {
    std::optional<Element> window;
    waitUntil([&] {
        auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
        auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
        for (const auto& w : list ? *list : ElementList{}) {
            auto t = bus().copyAttributeValue(w, "AXTitle");
            auto* s = asString(t.value);
            if (s && *s == title) {
                window = w;
                return true;
            }
        }
        return false;
    });
    return window;
}

TEST(MessageTextOnTheDesktop, ReadsAsTextWithLinksThatPress) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    PeerApp peer = PeerApp::start(TORVANE_MESSAGE_TEXT_PEER);
    ASSERT_TRUE(peer.waitForLine("ready")) << "the window never drew";
    const auto window = windowOf(peer.pid(), "Message text");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    std::optional<Element> text;
    ASSERT_TRUE(waitUntil([&] {
        text = torvane::testing::findElementHolding(bus(), *window, "AXStaticText",
                                                    "Hello there, see the site and code.");
        return text.has_value();
    })) << "no static text answers the message's characters";
    EXPECT_EQ(textValue(bus(), *text).rfind("Quarterly numbers\nHello there", 0), 0u);

    const auto link = findElement(bus(), *text, "AXLink", "the site");
    ASSERT_TRUE(link) << "the link is no link item of the text";
    auto parent = bus().copyAttributeValue(*link, "AXParent");
    auto* parentElement = parent.value ? std::get_if<Element>(&*parent.value) : nullptr;
    ASSERT_TRUE(parentElement);
    EXPECT_EQ(*parentElement, *text);
    EXPECT_EQ(bus().performAction(*link, "AXPress"), AXError::success);
    const auto opened = peer.waitForLine("opened ");
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, "opened openURL https://example.com/a");
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
