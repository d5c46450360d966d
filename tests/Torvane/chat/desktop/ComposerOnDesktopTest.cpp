// The composer read and pressed from outside, as a screen reader or an agent does: through our
// AT-SPI backend on the test desktop. Every control shows with its name and state, and pressing
// it does what a click does.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

std::string text(const std::optional<Value>& v) {
    auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
    return s ? *s : std::string();
}

struct Control {
    Element element;
    std::string role;
    std::string title;
    bool enabled = false;
};

std::optional<Element> windowOf(pid_t pid, const std::string& title) {
    std::optional<Element> window;
    waitUntil([&] {
        auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
        auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
        for (const auto& w : list ? *list : ElementList{}) {
            if (text(bus().copyAttributeValue(w, "AXTitle").value) == title) {
                window = w;
                return true;
            }
        }
        return false;
    });
    return window;
}

std::optional<Control> find(const Element& root, const std::string& role,
                            const std::string& title) {
    const std::vector<std::string> attributes = {"AXRole", "AXTitle", "AXEnabled"};
    const auto entries = bus().readTree(root, {attributes, true, {}, 5000, 0});
    for (const auto& e : entries.value_or(std::vector<TreeReadEntry>{})) {
        if (e.error != AXError::success) {
            continue;
        }
        auto* enabled =
            e.attributes[2].value ? std::get_if<bool>(&*e.attributes[2].value) : nullptr;
        Control c{e.element, text(e.attributes[0].value), text(e.attributes[1].value),
                  enabled && *enabled};
        if (c.role == role && c.title == title) {
            return c;
        }
    }
    return std::nullopt;
}

} // namespace

TEST(ComposerOnDesktopTest, EveryControlIsNamedAndPressable) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    QTemporaryDir dir;
    const auto file = QDir(dir.path()).filePath("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes");
    }
    auto app = PeerApp::start(TORVANE_COMPOSER_HOST, {file.toStdString()});
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = windowOf(app.pid(), "Composer");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    std::optional<Control> send;
    ASSERT_TRUE(waitUntil([&] {
        send = find(*window, "AXButton", "Send message");
        return send.has_value();
    })) << "the send button never showed";
    EXPECT_TRUE(find(*window, "AXButton", "Add files or a screenshot"));
    EXPECT_TRUE(find(*window, "AXTextArea", "Reply") || find(*window, "AXTextField", "Reply"))
        << "the text field carries the placeholder as its name";
    // Like the send button, the tile reaches the accessibility bus in its own time after the window
    // shows.
    std::optional<Control> tile;
    EXPECT_TRUE(waitUntil([&] {
        tile = find(*window, "AXButton", "notes.txt");
        return tile.has_value();
    })) << "the file's tile";

    // A file alone may be sent: pressing the button sends it.
    EXPECT_EQ(bus().performAction(send->element, "AXPress"), AXError::success);
    EXPECT_EQ(app.waitForLine("sent "), std::optional<std::string>("sent 1 "));

    const auto remove = find(*window, "AXButton", "Remove notes.txt");
    ASSERT_TRUE(remove);
    EXPECT_EQ(bus().performAction(remove->element, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return !find(*window, "AXButton", "notes.txt"); }))
        << "the tile goes with its file";
    // Qt 6.4 puts no disabled state of a Qt Quick control on the bus, so the send rule's answer
    // is read from the window's owner.
    EXPECT_TRUE(app.waitForLine("canSend false"))
        << "with the file removed and no text there is nothing to send";

    const auto add = find(*window, "AXButton", "Add files or a screenshot");
    ASSERT_TRUE(add);
    EXPECT_EQ(bus().performAction(add->element, "AXPress"), AXError::success);
    std::optional<Control> files;
    EXPECT_TRUE(waitUntil([&] {
        files = find(*window, "AXMenuItem", "Add Files\u2026");
        return files.has_value();
    })) << "the add button's menu opens";
    EXPECT_TRUE(find(*window, "AXMenuItem", "Take Screenshot"));
}
