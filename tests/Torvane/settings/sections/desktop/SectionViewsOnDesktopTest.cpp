// The settings sections on the test desktop, as a screen reader or an agent uses them through
// our accessibility backend: every control carries a name, and pressing a button or the switch
// over the bus does what a click does.

#include "tests/desktop/ViewsHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using torvane::testing::ViewsHost;
using torvane::testing::waitUntil;

namespace {

class SectionViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host_ = std::make_unique<ViewsHost>(TORVANE_VIEWS_HOST); }
    static void TearDownTestSuite() { host_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(host_->ready()) << "the views host never started";
        ASSERT_TRUE(host_->window()) << "the views never showed on the accessibility bus";
    }

    static std::unique_ptr<ViewsHost> host_;
};
std::unique_ptr<ViewsHost> SectionViews::host_;

} // namespace

TEST_F(SectionViews, EveryControlHasAName) {
    // The synced folder's row is built once the first snapshot has come.
    ASSERT_TRUE(host_->await("AXButton", "Stop syncing Notes"));
    ASSERT_TRUE(host_->await("AXButton", "Allow View Drive & Docs"));
    std::size_t seen = 0;
    for (const auto& c : host_->controls()) {
        if (c.role == "AXButton" || c.role == "AXCheckBox") {
            ++seen;
            EXPECT_FALSE(c.title.empty()) << "an unnamed " << c.role;
        }
    }
    EXPECT_GT(seen, 8u);
}

TEST_F(SectionViews, ButtonsAndTheSwitchWorkWhenPressedThroughTheBus) {
    EXPECT_TRUE(host_->press("AXButton", "Allow View Calendar"));
    EXPECT_TRUE(host_->await("AXButton", "Finish in Browser View Calendar"))
        << "the consent runs in the browser";
    EXPECT_TRUE(host_->press("AXButton", "Connect phone"));
    EXPECT_TRUE(waitUntil([] { return host_->ask("phone") == "phone: startPairing"; }));
    EXPECT_TRUE(host_->press("AXButton", "Show Notes in the file manager"));
    EXPECT_TRUE(host_->press("AXCheckBox", "Offer to record meetings"));
    EXPECT_TRUE(waitUntil([] {
        return host_->ask("actions") ==
               "actions: WorkspaceSettingsView.connect,WorkspaceSettingsView.phone_connect,"
               "SyncedFolders.reveal,meeting_prompts";
    })) << host_->ask("actions");
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
