// The question card, the multiple-choice input and the browser setup panel read and pressed
// from outside, as a screen reader or an agent does: through our AT-SPI backend, on the test
// desktop. Every control has its name and role, and its press action does what a click does.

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
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

std::string text(const AXResult<Value>& r) {
    auto* s = r.value ? std::get_if<std::string>(&*r.value) : nullptr;
    return s ? *s : std::string();
}

struct Control {
    Element element;
    std::string role;
    std::string title;
    bool enabled = false;
};

// Every element under `root` with its role, title (else its value, else its description) and
// enabled state.
std::vector<Control> controls(const Element& root) {
    const std::vector<std::string> attributes = {"AXRole", "AXTitle", "AXValue", "AXEnabled",
                                                 "AXDescription"};
    std::vector<Control> out;
    const auto entries = bus().readTree(root, TreeReadRequest{attributes, true, {}, 5000, 0});
    for (const auto& e : entries.value_or(std::vector<TreeReadEntry>{})) {
        if (e.error != AXError::success) {
            continue;
        }
        const auto value = [&](std::size_t i) {
            auto* s = asString(e.attributes[i].value);
            return s ? *s : std::string();
        };
        auto* enabled =
            e.attributes[3].value ? std::get_if<bool>(&*e.attributes[3].value) : nullptr;
        std::string title = value(1);
        for (std::size_t i : {2u, 4u}) {
            if (title.empty()) {
                title = value(i);
            }
        }
        out.push_back({e.element, value(0), title, enabled && *enabled});
    }
    return out;
}

// The cards' groups carry their question; the answer input's groups their option. The window
// itself holds the setup panel.
constexpr const char* inWindow = "";

class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
        gallery = std::make_unique<PeerApp>(PeerApp::start(TORVANE_RUNS_GALLERY, arguments));
        ASSERT_TRUE(gallery->waitForLine("ready"));
        ASSERT_TRUE(waitUntil([&] {
            auto windows =
                bus().copyAttributeValue(bus().applicationElement(gallery->pid()), "AXWindows");
            auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
            for (const auto& w : list ? *list : ElementList{}) {
                if (text(bus().copyAttributeValue(w, "AXTitle")) == title) {
                    window = w;
                    return true;
                }
            }
            return false;
        })) << "the gallery never showed on the accessibility bus";
    }

    // The first control of `role` and `title` under `within` (the window when none). Hidden
    // controls stay on the bus, so a title that repeats is looked for inside its card.
    std::optional<Control> find(const std::string& role, const std::string& title,
                                const std::optional<Element>& within = std::nullopt) {
        std::optional<Control> found;
        waitUntil([&] {
            for (const auto& c : controls(within ? *within : *window)) {
                if (c.role == role && c.title == title) {
                    found = c;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The group (a card, an answer row) of this title.
    std::optional<Element> group(const std::string& title) {
        auto found = find("AXGroup", title);
        return found ? std::optional<Element>(found->element) : std::nullopt;
    }
    // What the window holds, for a failure's message.
    std::string listing() {
        std::string out;
        for (const auto& c : controls(*window)) {
            out += c.role + " \"" + c.title + "\"" + (c.enabled ? "" : " (disabled)") + "\n";
        }
        return out;
    }
    // Presses the button of this title in the group of that one (the window for "").
    void press(const std::string& title, const std::string& inGroup) {
        std::optional<Element> within;
        if (!inGroup.empty()) {
            within = group(inGroup);
            ASSERT_TRUE(within) << "no group " << inGroup;
        }
        auto button = find("AXButton", title, within);
        ASSERT_TRUE(button) << "no button " << title << " in " << inGroup;
        EXPECT_TRUE(button->enabled) << title;
        ASSERT_EQ(bus().performAction(button->element, "AXPress"), AXError::success) << title;
    }
    // Waits until the host has received `count` requests of `method`; their last parameters.
    std::string received(const std::string& method, int count) {
        std::string params;
        EXPECT_TRUE(waitUntil([&] {
            gallery->send("count " + method);
            auto line = gallery->waitForLine("count " + method);
            return line && std::stoi(line->substr(line->rfind(' ') + 1)) >= count;
        })) << method;
        gallery->send("params " + method);
        auto line = gallery->waitForLine("params " + method);
        return line ? line->substr(std::string("params ").size() + method.size() + 1) : "";
    }

    std::unique_ptr<PeerApp> gallery;
    std::optional<Element> window;
    // Which gallery: its arguments and its window's title.
    std::vector<std::string> arguments;
    std::string title = "Runs Gallery";
};

// The artifact view of a chat with two text revisions.
class ArtifactGallery : public Gallery {
protected:
    ArtifactGallery() {
        arguments = {"--artifact"};
        title = "Artifact Gallery";
    }
    // What the gallery answers to `command`, once it answers with `expected`.
    bool answers(const std::string& command, const std::string& expected) {
        return waitUntil([&] {
            gallery->send(command);
            auto line = gallery->waitForLine(command);
            return line && *line == command + " " + expected;
        });
    }

public:
    // Asks the gallery for a picture of its window; whether it saved it.
    bool answersShot(const std::string& command, const std::string& name) {
        gallery->send(command);
        auto line = gallery->waitForLine("shot " + name);
        return line && *line == "shot " + name + " ok";
    }
};

// The question cards and the setup panel over a host that refuses them.
class ErrorsGallery : public ArtifactGallery {
protected:
    ErrorsGallery() {
        arguments = {"--errors"};
        title = "Runs Errors Gallery";
    }
    // The first static text under `within` that holds `part`, once there is one.
    std::optional<Control> textHolding(const std::string& part,
                                       const std::optional<Element>& within = std::nullopt) {
        std::optional<Control> found;
        waitUntil([&] {
            for (const auto& c : controls(within ? *within : *window)) {
                if (c.role == "AXStaticText" && c.title.find(part) != std::string::npos) {
                    found = c;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
};

// Saves the gallery's window in each scheme given, by name, through the gallery itself.
void pictures(ArtifactGallery& gallery, const std::string& name,
              std::initializer_list<const char*> schemes) {
    for (const char* scheme : schemes) {
        const std::string command = "shot " + name + " " + scheme;
        EXPECT_TRUE(gallery.answersShot(command, name)) << command;
    }
}

TEST_F(Gallery, EveryControlHasItsNameAndRole) {
    struct Case {
        const char* group;
        const char* role;
        const char* title;
    };
    for (const auto& [inGroup, role, title] : std::vector<Case>{
             {"Which table?", "AXStaticText", "Which table?"},
             {"Which table?", "AXButton", "Window"},
             {"Which table?", "AXButton", "Terrace"},
             {"Which table?", "AXTextField", "Something else\u2026"},
             {"May I read your files?", "AXButton", "Grant Full Disk Access"},
             {"May I read your files?", "AXButton", "Continue without access"},
             {"May I read your files?", "AXTextField", "Your answer (optional)"},
             {inWindow, "AXButton", "Install Chrome extension"},
             {"Yes", "AXButton", "Yes"},
             {"Yes", "AXTextField", "More context for Yes"},
             {"Answer in your own words", "AXButton", "Answer in your own words"},
             {"Answer in your own words", "AXTextField", "Your answer"},
             {inWindow, "AXButton", "Stop"},
         }) {
        SCOPED_TRACE(std::string(inGroup) + ": " + role + " " + title);
        std::optional<Element> within;
        if (*inGroup) {
            within = group(inGroup);
            ASSERT_TRUE(within) << "no group " << inGroup << " among\n" << listing();
        }
        EXPECT_TRUE(find(role, title, within)) << "among\n" << listing();
    }
    EXPECT_TRUE(find("AXButton", "Send answer", group("Answer in your own words")));
}

TEST_F(Gallery, PressingAnswersAsksForAccessAndInstallsTheExtension) {
    press("Terrace", "Which table?");
    EXPECT_EQ(received("executions.answerInput", 1),
              R"({"answer":"Terrace","chatId":"c1","requestId":"q1"})");

    press("Grant Full Disk Access", "May I read your files?");
    EXPECT_EQ(received("operationPointAccess.request", 1),
              R"({"operationPoint":"local_filesystem"})");
    press("Continue without access", "May I read your files?");
    EXPECT_EQ(received("executions.answerInput", 2),
              R"({"answer":"","chatId":"c1","requestId":"q2"})");

    // Nothing typed in the user's own words: its send does nothing, so the next answer sent is
    // the offered one.
    auto ownSend = find("AXButton", "Send answer", group("Answer in your own words"));
    ASSERT_TRUE(ownSend);
    bus().performAction(ownSend->element, "AXPress");
    press("Yes", "Yes");
    EXPECT_EQ(received("executions.answerInput", 3),
              R"({"answer":"Yes","chatId":"c1","requestId":"q3"})");

    press("Install Chrome extension", inWindow);
    received("browser.connect", 1);
}

TEST_F(ArtifactGallery, TheRevisionsAndOpenChatAreNamedAndPressable) {
    ASSERT_TRUE(answers("selected", "1"));
    auto second = find("AXCheckBox", "r2");
    ASSERT_TRUE(second) << "among\n" << listing();
    EXPECT_TRUE(find("AXCheckBox", "r1"));
    ASSERT_EQ(bus().performAction(second->element, "AXPress"), AXError::success);
    EXPECT_TRUE(answers("selected", "2"));
    press("Open chat", inWindow);
    EXPECT_TRUE(answers("chats", "1"));
}

// A text revision shows as Markdown: headings, emphasis, lists and links drawn, not their
// marks; a remote picture is not fetched.
TEST_F(ArtifactGallery, ATextRevisionShowsItsMarkdownDrawn) {
    ASSERT_TRUE(answers("selected", "1"));
    auto second = find("AXCheckBox", "r2");
    ASSERT_TRUE(second) << "among\n" << listing();
    ASSERT_EQ(bus().performAction(second->element, "AXPress"), AXError::success);
    ASSERT_TRUE(answers("selected", "2"));
    const auto drawn = [&] {
        for (const auto& c : controls(*window)) {
            if (c.title.find("Two days in Lisbon") != std::string::npos) {
                return c.title;
            }
        }
        return std::string();
    };
    std::string text;
    ASSERT_TRUE(waitUntil([&] { return !(text = drawn()).empty(); })) << "among\n" << listing();
    for (const char* mark : {"**", "## ", "- Book", "[the office]", "`"}) {
        EXPECT_EQ(text.find(mark), std::string::npos) << mark << " left in: " << text;
    }
    pictures(*this, "artifact-markdown", {"light", "dark"});
}

// Each refusal shows as the one error line, its text with the "Share feedback" link behind it:
// an answer the host refuses and access it cannot ask for in the question cards, and the
// browser's link error in the setup panel.
TEST_F(ErrorsGallery, RefusalsShowAsErrorLinesWithTheFeedbackLink) {
    const auto hasLink = [&](const std::optional<Element>& within) {
        return find("AXButton", "Share feedback", within).has_value();
    };
    // The browser's error, at once.
    ASSERT_TRUE(textHolding("Chrome could not be reached.")) << "among\n" << listing();

    press("Terrace", "Which table?");
    const auto table = group("Which table?");
    ASSERT_TRUE(table);
    EXPECT_TRUE(textHolding("The run has already ended.", table)) << "among\n" << listing();
    EXPECT_TRUE(hasLink(table)) << "among\n" << listing();

    press("Grant Full Disk Access", "May I read your files?");
    const auto files = group("May I read your files?");
    ASSERT_TRUE(files);
    EXPECT_TRUE(textHolding("The access service did not answer.", files)) << "among\n" << listing();
    EXPECT_TRUE(hasLink(files)) << "among\n" << listing();

    pictures(*this, "error-lines", {"light", "dark"});
    EXPECT_TRUE(answersShot("shot error-lines dark developer", "error-lines"));
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
