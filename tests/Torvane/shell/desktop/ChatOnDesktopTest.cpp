// The chat as a new user meets it in the whole app on the test desktop: the app signed in and set
// up on the session's harness (the stand-in host with its scripted agent), its Home read and typed
// into as a screen reader or a computer-use agent does: controls found and focused through our
// AT-SPI backend, text typed as key presses.

#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QClipboard>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* mainTitle = "Torvane";
constexpr std::uint32_t returnKey = 0xff0d;
constexpr std::uint32_t controlKey = 0xffe3;

// The scripted agent: one step, then a reply that repeats the message.
constexpr const char* agentScenario = R"({"chat": {"agent": {"steps": ["Reading your note"],
    "reply": "Noted: $text.", "stepMs": 40}}})";

class ChatOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(platform::desktopBackends().atspi, nullptr) << platform::desktopBackends().reason;
        ASSERT_NE(platform::desktopBackends().input, nullptr);
    }

    // The app signed in and set up, its Home shown in the main window.
    void launch(AppHarness& a) {
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        a.app->show("main");
        need("AXTextField", "Give Torvane a task\u2026");
    }
    void quit(AppHarness& a) {
        desktop().restoreKeyboard();
        a.app->quit();
        ASSERT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    platform::input::InputDesktop& desktop() { return *platform::desktopBackends().input; }

    // The first element of the role and name for which `holds` is true, once there is one;
    // hidden controls stay on the bus, so every element of that name is looked at.
    std::optional<Heard> waitFor(const std::string& role, const std::string& name,
                                 const std::function<bool(const Heard&)>& holds = {}) {
        std::optional<Heard> found;
        spinUntil([&] {
            for (auto& e : reader.elements(mainTitle)) {
                if (e.role == role && e.name == name && (!holds || holds(e))) {
                    found = std::move(e);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    Heard need(const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = waitFor(role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(mainTitle)) {
                has += "\n  " + other.role + " \"" + other.name + "\"" +
                       (other.has("showing") ? "" : " (hidden)");
            }
            ADD_FAILURE() << "the main window has no " << role << " \"" << name
                          << "\" as expected; it has:" << has;
            return {};
        }
        return *e;
    }
    // Whether an element of the role and name shows now.
    bool shows(const std::string& role, const std::string& name) {
        for (const auto& e : reader.elements(mainTitle)) {
            if (e.role == role && e.name == name && showing(e)) {
                return true;
            }
        }
        return false;
    }
    bool focused(const Heard& e) {
        return reader.offThread<bool>([&] {
            auto read = reader.bus().copyAttributeValue(e.element, "AXFocused");
            auto* on = read.value ? std::get_if<bool>(&*read.value) : nullptr;
            return on && *on;
        });
    }
    // Moves the keyboard focus into a field through the bus, as an agent does before it types.
    void focus(const Heard& field) {
        ASSERT_EQ(reader.offThread<AXError>([&] {
            return reader.bus().setAttributeValue(field.element, "AXFocused", true);
        }),
                  AXError::success);
        ASSERT_TRUE(spinUntil([&] { return focused(field); })) << field.name;
    }
    void type(std::u16string_view text) {
        ASSERT_FALSE(desktop().postText(platform::input::Route::toGlobal(), text));
    }
    void press(std::uint32_t keysym) {
        const auto route = platform::input::Route::toGlobal();
        ASSERT_FALSE(desktop().postKey(route, {keysym, true, 0}));
        ASSERT_FALSE(desktop().postKey(route, {keysym, false, 0}));
    }
    std::string textOf(const Heard& e) { return reader.text(e); }
    // Hidden controls stay on the bus: what the user sees is what shows.
    static bool showing(const Heard& e) { return e.has("showing"); }

    ScreenReader reader;
};

// A task given in the Home's composer opens its thread; once the agent has answered, the thread
// shows the turn's steps and its reply box sends at once, without closing and opening it again.
TEST_F(ChatOnDesktop, ANewChatsThreadTakesARepliesAtOnceAndShowsItsStepsWithoutReopening) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(agentScenario);
    launch(a);
    desktop().activateApp(::getpid());

    focus(need("AXTextField", "Give Torvane a task\u2026"));
    type(u"Plan my trip");
    ASSERT_TRUE(spinUntil([&] { return a.session().home()->draft() == "Plan my trip"; }));
    press(returnKey);

    // The agent's reply arrives in the thread, and the finished turn offers its steps.
    need("AXStaticText", "Noted: Plan my trip.", showing);
    need("AXButton", "Show steps", showing);
    EXPECT_FALSE(shows("AXStaticText", "This thread has no chat yet, so a reply can\u2019t be "
                                       "sent. Your text is kept."))
        << "the thread took its chat once the host had it";

    auto reply = need("AXTextField", "Reply in chat\u2026");
    focus(reply);
    type(u"Also book a hotel");
    ASSERT_TRUE(spinUntil([&] { return textOf(reply) == "Also book a hotel"; }));
    press(returnKey);
    need("AXStaticText", "Noted: Also book a hotel.", showing);
    EXPECT_TRUE(spinUntil([&] { return textOf(reply).empty() || textOf(reply) == "<none>"; }))
        << "the sent reply left the box";
    quit(a);
}

// The user starts writing the next message while the agent still answers: the rows that arrive
// meanwhile take nothing from the reply box, and the keys typed after they came land in it.
TEST_F(ChatOnDesktop, RowsArrivingWhileTheUserTypesLeaveTheKeysInTheReplyBox) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(R"({"chat": {"agent": {"steps": ["Reading", "Checking", "Writing"],
        "reply": "Noted: $text.", "stepMs": 400}}})");
    launch(a);
    desktop().activateApp(::getpid());
    focus(need("AXTextField", "Give Torvane a task\u2026"));
    type(u"Plan my trip");
    ASSERT_TRUE(spinUntil([&] { return a.session().home()->draft() == "Plan my trip"; }));
    press(returnKey);

    auto reply = need("AXTextField", "Reply in chat\u2026", showing);
    focus(reply);
    type(u"Also ");
    ASSERT_TRUE(spinUntil([&] { return textOf(reply) == "Also "; }));
    ASSERT_FALSE(shows("AXStaticText", "Noted: Plan my trip."))
        << "the agent answered before the user typed";
    need("AXStaticText", "Noted: Plan my trip.", showing);
    EXPECT_TRUE(focused(reply)) << "the reply box kept the focus while the rows arrived";
    type(u"book a hotel");
    EXPECT_TRUE(spinUntil([&] { return textOf(reply) == "Also book a hotel"; }))
        << "the reply box holds " << textOf(reply);
    quit(a);
}

// What the user does in a thread is reported as their action, with what the report needs: the
// reply's send with its length and chat, a paste into the reply box with the pasted length, the
// edit's send, and the opening of a turn's steps.
TEST_F(ChatOnDesktop, TheUsersSendsPastesEditsAndStepOpeningsAreReported) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(agentScenario);
    launch(a);
    desktop().activateApp(::getpid());
    focus(need("AXTextField", "Give Torvane a task\u2026"));
    type(u"Plan my trip");
    ASSERT_TRUE(spinUntil([&] { return a.session().home()->draft() == "Plan my trip"; }));
    press(returnKey);
    need("AXStaticText", "Noted: Plan my trip.", showing);
    const auto chatID = a.session().home()->selectedID().value_or("");
    const auto actions = [&] {
        std::vector<std::string> out;
        for (const auto& e : a.harness.sent(
                 "ui_action", {"controlId", "surface", "characters", "attachments", "chatId"})) {
            out.push_back(boost::json::serialize(e));
        }
        return out;
    };
    const auto reported = [&](const std::string& action) {
        return spinUntil([&] {
            const auto all = actions();
            return std::find(all.begin(), all.end(), action) != all.end();
        });
    };
    EXPECT_TRUE(reported(R"({"controlId":"send_message","surface":"home_log","characters":12})"))
        << "the Home's composer";

    // A text pasted into the reply box, then sent.
    auto reply = need("AXTextField", "Reply in chat\u2026", showing);
    focus(reply);
    QGuiApplication::clipboard()->setText(QStringLiteral("Book it"));
    const auto route = platform::input::Route::toGlobal();
    ASSERT_FALSE(desktop().postKey(route, {controlKey, true, 0}));
    press('v');
    ASSERT_FALSE(desktop().postKey(route, {controlKey, false, 0}));
    ASSERT_TRUE(spinUntil([&] { return textOf(reply) == "Book it"; }));
    EXPECT_TRUE(reported(R"({"controlId":"paste","surface":"chat","characters":7})"));
    press(returnKey);
    EXPECT_TRUE(
        reported(R"({"controlId":"send_message","surface":"chat","characters":7,"chatId":")" +
                 chatID + "\"}"));
    need("AXStaticText", "Noted: Book it.", showing);

    // The edit of the first message, sent with its new text.
    const auto* record = a.session().chats()->chat(chatID);
    ASSERT_TRUE(record && !record->messages.empty());
    a.session().home()->startEditing(record->messages.front().id, "Plan my trip",
                                     *a.session().home()->selected());
    auto edit = need("AXTextField", "Edit your message\u2026", showing);
    ASSERT_TRUE(spinUntil([&] { return focused(edit); })) << "the opened edit takes the focus";
    type(u"!");
    ASSERT_TRUE(spinUntil([&] { return textOf(edit) == "!Plan my trip"; })) << textOf(edit);
    press(returnKey);
    EXPECT_TRUE(reported(R"({"controlId":"send_edited_message","surface":"chat","characters":13,)"
                         R"("chatId":")" +
                         chatID + "\"}"));

    // Opening the finished turn's steps.
    need("AXStaticText", "Noted: !Plan my trip.", showing);
    ASSERT_EQ(reader.act(need("AXButton", "Show steps", showing), "AXPress"), AXError::success);
    EXPECT_TRUE(reported(R"({"controlId":"ChatProgressView.expand_progress","surface":"chat"})"));
    need("AXButton", "Hide steps", showing);
    quit(a);
}

// A message the host refuses says so under it, with the text the user meets when the host gives
// no reason, and offers to send it again.
TEST_F(ChatOnDesktop, ARefusedMessageSaysItWasNotSentAndOffersARetry) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(R"({"chat": {"agent": false, "refuseSend": ""}})");
    launch(a);
    desktop().activateApp(::getpid());
    focus(need("AXTextField", "Give Torvane a task\u2026"));
    type(u"Plan my trip");
    ASSERT_TRUE(spinUntil([&] { return a.session().home()->draft() == "Plan my trip"; }));
    press(returnKey);

    need("AXStaticText", "Not sent: The message could not be sent.", showing);
    ASSERT_EQ(reader.act(need("AXButton", "Retry", showing), "AXPress"), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return a.harness.sent("chat_message_sent", {}).size() == 2; }))
        << "the press sent the message again";
    need("AXStaticText", "Not sent: The message could not be sent.", showing);
    quit(a);
}

// A run that waits for the user's answer shows its question at the foot of its thread, in the
// reply box's place; an answer pressed there goes to the host and the reply box comes back.
TEST_F(ChatOnDesktop, ARunsQuestionShowsInItsThreadsFooterAndTakesTheAnswer) {
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(R"({
        "chat": {"agent": false, "chats": [{"createdAt": "2026-03-01T10:00:00Z",
            "engagements": [], "entries": [], "id": "c1", "isUnread": false, "messages": [
                {"capturedLocalTime": "", "createdAt": "2026-03-01T10:00:00Z", "id": "m1",
                 "role": "user", "text": "Book a table for Friday"}],
            "shortLabel": "Table for Friday", "textedAt": [], "title": "Table for Friday",
            "updatedAt": "2026-03-01T10:00:00Z"}]},
        "runs": {"questions": [{"id": "q1", "chatId": "c1", "question": "Which table?",
            "options": ["Terrace", "Inside"]}], "stepMs": 50}})");
    launch(a);

    ASSERT_EQ(reader.act(need("AXButton", "Table for Friday", showing), "AXPress"),
              AXError::success);
    need("AXStaticText", "Which table?", showing);
    const auto terrace = need("AXButton", "Terrace", showing);
    EXPECT_FALSE(shows("AXTextField", "Reply in chat\u2026"))
        << "the question takes the reply box's place";

    ASSERT_EQ(reader.act(terrace, "AXPress"), AXError::success);
    need("AXTextField", "Reply in chat\u2026", showing);
    EXPECT_FALSE(shows("AXStaticText", "Which table?")) << "the answered question went";
    ASSERT_TRUE(spinUntil([&] {
        const auto thread = a.session().chats()->thread("c1");
        return thread && thread->phase == contracts::ThreadPhase::idle;
    })) << "the host took the answer and the run went on to its end";
    quit(a);
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
