// The access and privacy pages on the test desktop, as a screen reader or an agent uses them
// through our accessibility backend: the pages build, every control carries a name, and pressing
// a button does what a click does.

#include "platform/desktop/DesktopBackends.h"
#include "platform/input/InputDesktop.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/ViewsHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::ViewsHost;
using torvane::testing::waitUntil;
using Control = torvane::testing::ViewControl;

namespace {

const AtspiAccessibility& bus() {
    return torvane::testing::viewsBus();
}

class PermissionViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host_ = std::make_unique<ViewsHost>(TORVANE_VIEWS_HOST); }
    static void TearDownTestSuite() { host_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(host_->ready()) << "the views host never started";
        ASSERT_TRUE(host_->window()) << "the views never showed on the accessibility bus";
    }

    static std::optional<Control> await(const std::string& role, const std::string& title) {
        return host_->await(role, title);
    }
    static std::vector<Control> controls() { return host_->controls(); }
    static std::string actions() { return host_->ask("actions"); }
    // Qt Quick's fields take no text over the bus (Qt 6.4 gives them no editable text), so text
    // is typed as an agent types it: focus through the bus, then the keys.
    static void typeInto(const Control& field, std::u16string_view text) {
        auto* input = desktopBackends().input;
        ASSERT_TRUE(input && input->canPost(input::Route::Kind::global));
        input->activateApp(host_->app().pid());
        ASSERT_EQ(bus().setAttributeValue(field.element, "AXFocused", true), AXError::success);
        ASSERT_TRUE(waitUntil([&] {
            auto focused = bus().copyAttributeValue(field.element, "AXFocused");
            auto* on = focused.value ? std::get_if<bool>(&*focused.value) : nullptr;
            return on && *on;
        }));
        ASSERT_FALSE(input->postText(input::Route::toGlobal(), text));
        input->restoreKeyboard();
    }

    static std::unique_ptr<ViewsHost> host_;
};
std::unique_ptr<ViewsHost> PermissionViews::host_;

// The same pages where what they ask for fails.
class PermissionErrors : public PermissionViews {
protected:
    static void SetUpTestSuite() {
        host_ =
            std::make_unique<ViewsHost>(TORVANE_VIEWS_HOST, std::vector<std::string>{"--errors"});
    }
};

} // namespace

TEST_F(PermissionViews, EveryControlHasAName) {
    // Wait for the privacy page's first snapshot, so that its list and sections are built.
    ASSERT_TRUE(await("AXButton", "Always protected: password managers and sign-in pages"));
    std::size_t seen = 0;
    for (const auto& c : controls()) {
        if (c.role == "AXButton" || c.role == "AXTextField" || c.role == "AXCheckBox") {
            ++seen;
            EXPECT_FALSE(c.title.empty()) << "an unnamed " << c.role;
        }
    }
    EXPECT_GT(seen, 0u);
}

TEST_F(PermissionViews, EnableAndARowsButtonWorkWhenPressedThroughTheBus) {
    struct Case {
        std::string button, granted;
    };
    const Case cases[] = {
        {"Enable Accessibility", "granted: accessibility=1 screenRecording=0"},
        {"Enable Screen Recording", "granted: accessibility=1 screenRecording=1"},
    };
    for (const auto& c : cases) {
        auto button = await("AXButton", c.button);
        ASSERT_TRUE(button) << c.button;
        EXPECT_EQ(bus().performAction(button->element, "AXPress"), AXError::success);
        EXPECT_TRUE(waitUntil([&] { return host_->ask("granted") == c.granted; })) << c.button;
    }
    EXPECT_EQ(actions(), "actions: PermissionsView.enable,PermissionsView.enable");

    auto install = await("AXButton", "Install Chrome extension");
    ASSERT_TRUE(install);
    EXPECT_EQ(bus().performAction(install->element, "AXPress"), AXError::success);
    EXPECT_TRUE(host_->app().waitForLine("requested"));
    EXPECT_EQ(actions(),
              "actions: PermissionsView.enable,PermissionsView.enable,PermissionsView.request");
}

TEST_F(PermissionViews, AWebsiteTypedIntoTheFieldIsAddedAndRemovedThroughTheBus) {
    auto field = await("AXTextField", "App name or website to exclude");
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(typeInto(*field, u"news.example.org"));
    EXPECT_TRUE(waitUntil(
        [&] { return torvane::testing::textValue(bus(), field->element) == "news.example.org"; }));

    auto add = await("AXButton", "Add");
    ASSERT_TRUE(add);
    EXPECT_EQ(bus().performAction(add->element, "AXPress"), AXError::success);
    auto remove = await("AXButton", "Remove news.example.org");
    ASSERT_TRUE(remove) << "the website never showed in the list";
    EXPECT_EQ(remove->description, "Remove from this list.");
    EXPECT_TRUE(waitUntil([&] {
        const auto text = torvane::testing::textValue(bus(), field->element);
        return text.empty() || text == "<none>";
    })) << "a successful add empties the field";

    EXPECT_EQ(bus().performAction(remove->element, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        for (auto& c : controls()) {
            if (c.role == "AXButton" && c.title == "Remove news.example.org") {
                return false;
            }
        }
        return true;
    })) << "the website stayed in the list";
    EXPECT_EQ(actions(), "actions: PermissionsView.enable,PermissionsView.enable,"
                         "PermissionsView.request,PrivacyExclusions.add,PrivacyExclusions.remove");
}

TEST_F(PermissionViews, TheDisclosuresOpenWhenPressed) {
    // Today's record has one entry, so its disclosure reads "Latest activity", and the entry's
    // row is built only once the list is open.
    auto shown = [&](const std::string& role, const std::string& prefix) {
        for (auto& c : controls()) {
            if (c.role == role && c.title.rfind(prefix, 0) == 0) {
                return std::optional(c);
            }
        }
        return std::optional<Control>();
    };
    const char* entry = "Blocked before capture, Diary \u00b7 Excluded by you";
    EXPECT_FALSE(shown("AXRow", entry)) << "closed at first";
    for (const char* title :
         {"Latest activity", "Always protected: password managers and sign-in pages"}) {
        auto disclosure = await("AXButton", title);
        ASSERT_TRUE(disclosure) << title;
        EXPECT_EQ(disclosure->description, "Collapsed");
        EXPECT_EQ(bus().performAction(disclosure->element, "AXPress"), AXError::success);
        EXPECT_TRUE(waitUntil([&] {
            auto now = shown("AXButton", title);
            return now && now->description == "Expanded";
        })) << title;
    }
    EXPECT_TRUE(shown("AXRow", entry)) << "the activity list never opened";
}

// Each failure shows as the one error line with the "Share feedback" link: a permission the
// desktop does not grant, today's record the host cannot read, an exclusion it refuses.
TEST_F(PermissionErrors, FailuresShowAsErrorLinesWithTheFeedbackLink) {
    const auto shown = [&](const std::string& text) {
        return waitUntil([&] {
            for (const auto& c : controls()) {
                // A static text's words are its value.
                if (c.role == "AXStaticText" &&
                    (c.title == text || torvane::testing::textValue(bus(), c.element) == text)) {
                    return true;
                }
            }
            return false;
        });
    };
    const auto listing = [&] {
        std::string out;
        for (const auto& c : controls()) {
            out += "\n  " + c.role + " \"" + c.title + "\" " +
                   torvane::testing::textValue(bus(), c.element);
        }
        return out;
    };
    EXPECT_TRUE(shown("Today's record could not be read.")) << listing();

    auto enable = await("AXButton", "Enable Accessibility");
    ASSERT_TRUE(enable);
    EXPECT_EQ(bus().performAction(enable->element, "AXPress"), AXError::success);
    EXPECT_TRUE(shown("Accessibility could not be switched on.")) << listing();

    auto field = await("AXTextField", "App name or website to exclude");
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(typeInto(*field, u"news.example.org"));
    ASSERT_TRUE(waitUntil(
        [&] { return torvane::testing::textValue(bus(), field->element) == "news.example.org"; }));
    auto add = await("AXButton", "Add");
    ASSERT_TRUE(add);
    EXPECT_EQ(bus().performAction(add->element, "AXPress"), AXError::success);
    EXPECT_TRUE(shown("The list could not be saved.")) << listing();

    std::size_t links = 0;
    for (const auto& c : controls()) {
        links += c.role == "AXButton" && c.title == "Share feedback" ? 1 : 0;
    }
    EXPECT_GE(links, 3u) << "each error line has its feedback link";
    for (const char* scheme : {"light", "dark"}) {
        const std::string command = std::string("shot error-lines ") + scheme;
        EXPECT_EQ(host_->ask(command), command + ": ok");
    }
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
