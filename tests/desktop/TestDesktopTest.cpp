// The test desktop itself: a command gets the desktop it asks for, also when it is started on a
// desktop made for other asks, and the keyring the tests start ends with its process.

#include "tests/desktop/PeerApp.h"
#include "tests/desktop/TrayIcon.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <xcb/xcb.h>

namespace {

using torvane::testing::PeerApp;
using torvane::testing::ProcessEnding;
using torvane::testing::secretsServed;
using torvane::testing::waitUntil;

// The number of desktops the window manager gives (_NET_NUMBER_OF_DESKTOPS), 0 when unknown.
std::uint32_t numberOfDesktops() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::uint32_t count = 0;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_NUMBER_OF_DESKTOPS";
        auto* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            auto* prop = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (prop && xcb_get_property_value_length(prop) == 4) {
                std::memcpy(&count, xcb_get_property_value(prop), sizeof count);
            }
            std::free(prop);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return count;
}

TEST(TestDesktop, HasTheTrayAndDesktopsItsCommandAskedFor) {
    const char* tray = std::getenv("TORVANE_TEST_DESKTOP_TRAY");
    const char* desktops = std::getenv("TORVANE_TEST_DESKTOP_DESKTOPS");
    EXPECT_EQ(torvane::testing::hasSystemTray(), tray && std::string(tray) == "1");
    EXPECT_EQ(numberOfDesktops(), desktops ? std::uint32_t(std::atoi(desktops)) : 1u);
}

TEST(TestDesktop, StoppingTheKeyringEndsIt) {
    auto keyring = PeerApp::startKeyring();
    ASSERT_TRUE(waitUntil(secretsServed)) << "the keyring did not start";
    EXPECT_EQ(keyring.stop(), ProcessEnding::exited(0));
    // A keyring that outlived its process would also keep the test's output open to the end
    // of ctest's time limit.
    EXPECT_TRUE(waitUntil([] { return !secretsServed(); })) << "the keyring outlived its process";
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
