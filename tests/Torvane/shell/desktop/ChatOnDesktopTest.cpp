// The chat as a new user meets it in the whole app on the test desktop: the app signed in and set
// up on the session's harness (the stand-in host with its scripted agent), its Home read and typed
// into as a screen reader or a computer-use agent does: controls found and focused through our
// AT-SPI backend, text typed as key presses, or set and edited over the bus (the backend, the
// bus's EditableText methods, and kinesto's set_value as our agent uses it).

#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"
#include "Torvane/overlays/pointer/CursorTrackingPanel.h"
#include "Torvane/overlays/pointer/InteractionOverlayHost.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/TextEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <algorithm>
#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;
using torvane::testing::TextEvents;

namespace {

constexpr const char* mainTitle = "Torvane";
constexpr std::uint32_t returnKey = 0xff0d;
constexpr std::uint32_t controlKey = 0xffe3;

// The scripted agent: one step, then a reply that repeats the message.
constexpr const char* agentScenario = R"({"chat": {"agent": {"steps": ["Reading your note"],
    "reply": "Noted: $text.", "stepMs": 40}}})";

// `kinesto mcp` beside the app, as our agent drives an app: each request waits for its answer
// while the app's events run, since the app answers the accessibility bus on this thread.
class Kinesto {
public:
    Kinesto() {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KINESTO_VISUAL_CURSOR", "off");
        process_.setProcessEnvironment(environment);
        process_.start(QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/bin/kinesto",
                       {"mcp"});
        request("initialize", {{"protocolVersion", "2025-03-26"}});
    }
    ~Kinesto() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // A tool's answer: whether it is an error, and its text.
    std::pair<bool, std::string> call(const std::string& tool, boost::json::object arguments) {
        const auto result =
            request("tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
        if (!result.contains("content")) {
            process_.kill();
            process_.waitForFinished();
            return {true,
                    "no answer; kinesto said: " + process_.readAllStandardError().toStdString() +
                        process_.readAllStandardOutput().toStdString()};
        }
        return {result.at("isError").as_bool(),
                std::string(result.at("content").at(0).at("text").as_string())};
    }

private:
    boost::json::object request(const std::string& method, boost::json::object params) {
        process_.write(QByteArray::fromStdString(
            boost::json::serialize(boost::json::object{
                {"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}}) +
            "\n"));
        if (!spinUntil([&] { return process_.canReadLine(); }, std::chrono::seconds(120))) {
            return {};
        }
        const auto reply = boost::json::parse(process_.readLine().toStdString()).as_object();
        return reply.contains("result") ? reply.at("result").as_object() : boost::json::object{};
    }

    QProcess process_;
    std::int64_t id_ = 0;
};

// The number the outline gives the first element whose line matches `pattern`.
std::string indexIn(const std::string& outline, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(outline, m, std::regex("(^|\n)\t*[~+]? ?(\\d+) [^\n]*" + pattern))) {
        ADD_FAILURE() << "no " << pattern << " in\n" << outline;
        return "-1";
    }
    return m[2].str();
}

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

    // The app signed in with a chat whose run waits for the user's answer (`scenario`), once
    // the question has reached the pointer.
    void launchWithAQuestion(AppHarness& a, const char* scenario) {
        a.harness.writeScenario(scenario);
        launch(a);
        auto* cursor = a.session().cursor();
        ASSERT_TRUE(spinUntil([&] { return cursor && cursor->activeInputRequest().has_value(); }))
            << "the question never reached the pointer";
    }
    static std::unique_ptr<AppHarness> setUpApp() {
        return std::make_unique<AppHarness>(
            [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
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

// Every field the user writes in takes its text from the bus as a screen reader sets it, and hands
// it to its owner as typing would; the bus hears each change and caret move.
TEST_F(ChatOnDesktop, TheHomesFieldsTakeTheirTextFromTheBusAndTellTheirChanges) {
    TextEvents events(reader.bus().busAddress());
    AppHarness a(
        [](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); });
    a.harness.writeScenario(agentScenario);
    launch(a);
    const auto path = [&](const Heard& e) {
        return reader.bus()
            .address(e.element)
            .value_or(std::pair<std::string, std::string>{})
            .second;
    };

    // The search bar and the Home's composer, set as a screen reader sets a field.
    const auto search = need("AXTextField", "Search", showing);
    ASSERT_EQ(reader.setText(search, "trip"), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return a.session().home()->searchText() == "trip"; }))
        << "the search took the text";
    ASSERT_EQ(reader.setText(search, ""), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return a.session().home()->searchText().empty(); }));

    const auto composer = need("AXTextField", "Give Torvane a task\u2026");
    EXPECT_TRUE(composer.has("editable"));
    EXPECT_FALSE(composer.has("read-only"));
    EXPECT_TRUE(reader.valueSettable(composer));
    EXPECT_THAT(reader.interfaces(composer), ::testing::Contains("org.a11y.atspi.EditableText"));
    events.take(path(composer));
    ASSERT_EQ(reader.setText(composer, "Plan my trip"), AXError::success);
    EXPECT_TRUE(spinUntil([&] { return a.session().home()->draft() == "Plan my trip"; }));
    EXPECT_EQ(reader.caret(composer), 12) << "the caret after the text written";
    // The change first, then the caret it moved; a selection made over the bus is told too.
    std::vector<TextEvents::Heard> heard;
    const auto hear = [&](const Heard& field, const std::string& kind) {
        return spinUntil([&] {
            for (auto& e : events.take(path(field))) {
                heard.push_back(e);
            }
            return std::any_of(heard.begin(), heard.end(),
                               [&](const TextEvents::Heard& e) { return e.kind == kind; });
        });
    };
    EXPECT_TRUE(hear(composer, "caret")) << ::testing::PrintToString(heard);
    EXPECT_THAT(heard, ::testing::ElementsAre(
                           TextEvents::Heard{path(composer), "insert", 0, "Plan my trip"},
                           TextEvents::Heard{path(composer), "caret", 12, ""}));
    reader.call(composer, "org.a11y.atspi.Text", "AddSelection", {5, 7});
    EXPECT_TRUE(hear(composer, "selection")) << ::testing::PrintToString(heard);
    reader.call(composer, "org.a11y.atspi.Text", "SetCaretOffset", {12});
    desktop().activateApp(::getpid());
    focus(composer);
    press(returnKey);
    need("AXStaticText", "Noted: Plan my trip.", showing);

    // The reply box, set by our agent: kinesto's set_value on the app itself.
    const auto reply = need("AXTextField", "Reply in chat\u2026", showing);
    {
        Kinesto kinesto;
        const std::string app =
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
        const auto [failed, outline] = kinesto.call("get_app_state", {{"app", app}});
        ASSERT_FALSE(failed) << outline;
        const auto [refused, answer] = kinesto.call(
            "set_value", {{"app", app},
                          {"element_index", indexIn(outline, "text field[^\n]*Reply in chat")},
                          {"value", "Also book a hotel"}});
        EXPECT_FALSE(refused) << answer;
        EXPECT_NE(answer.find("Also book a hotel"), std::string::npos) << answer;
    }
    EXPECT_TRUE(spinUntil([&] { return textOf(reply) == "Also book a hotel"; })) << textOf(reply);
    focus(reply);
    press(returnKey);
    need("AXStaticText", "Noted: Also book a hotel.", showing);

    // The inline edit, edited piece by piece as a screen reader edits: each call of the bus's
    // EditableText leaves the text and the caret where the user's own edit would.
    const auto chatID = a.session().home()->selectedID().value_or("");
    const auto* record = a.session().chats()->chat(chatID);
    ASSERT_TRUE(record && !record->messages.empty());
    a.session().home()->startEditing(record->messages.front()->id, "Plan my trip",
                                     *a.session().home()->selected());
    const auto edit = need("AXTextField", "Edit your message\u2026", showing);
    QGuiApplication::clipboard()->clear();
    struct Step {
        const char* method;
        QVariantList arguments;
        std::string text;
        int caret;
        std::string clipboard;
    };
    const Step steps[] = {
        {"InsertText", {0, QStringLiteral("Please "), 7}, "Please Plan my trip", 7, ""},
        {"DeleteText", {0, 7}, "Plan my trip", 0, ""},
        {"CutText", {0, 5}, "my trip", 0, "Plan "},
        {"PasteText", {7}, "my tripPlan ", 12, "Plan "},
        {"CopyText", {0, 2}, "my tripPlan ", 12, "my"},
        {"SetTextContents", {QStringLiteral("Plan a trip")}, "Plan a trip", 11, "my"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method);
        const auto answer = reader.call(edit, QStringLiteral("org.a11y.atspi.EditableText"),
                                        QString::fromLatin1(step.method), step.arguments);
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
        EXPECT_TRUE(spinUntil([&] { return textOf(edit) == step.text; })) << textOf(edit);
        EXPECT_EQ(reader.caret(edit), step.caret);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), step.clipboard);
    }
    // Each edit is heard as it was made, in order, after only what the field heard when the
    // message filled it (told or not, as the bus met the field before or after).
    const auto edited = [&](const std::string& kind, int position, const std::string& text) {
        return TextEvents::Heard{path(edit), kind, position, text};
    };
    heard.clear();
    EXPECT_TRUE(spinUntil([&] {
        for (auto& e : events.take(path(edit))) {
            if (e.kind != "caret" && e.kind != "selection") {
                heard.push_back(e);
            }
        }
        return !heard.empty() && heard.back() == edited("insert", 0, "Plan a trip");
    })) << ::testing::PrintToString(heard);
    if (!heard.empty() && heard.front() == edited("insert", 0, "Plan my trip")) {
        heard.erase(heard.begin());
    }
    EXPECT_THAT(heard,
                ::testing::ElementsAre(
                    edited("insert", 0, "Please "), edited("delete", 0, "Please "),
                    edited("delete", 0, "Plan "), edited("insert", 7, "Plan "),
                    edited("delete", 0, "my tripPlan "), edited("insert", 0, "Plan a trip")));
    press(returnKey);
    need("AXStaticText", "Noted: Plan a trip.", showing);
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
    a.session().home()->startEditing(record->messages.front()->id, "Plan my trip",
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

// A chat whose run asks "Which table?", for the tests of its question at the pointer.
constexpr const char* questionAtThePointer = R"({
    "chat": {"agent": false, "chats": [{"createdAt": "2026-03-01T10:00:00Z",
        "engagements": [], "entries": [], "id": "c1", "isUnread": false, "messages": [
            {"capturedLocalTime": "", "createdAt": "2026-03-01T10:00:00Z", "id": "m1",
             "role": "user", "text": "Book a table for Friday"}],
        "shortLabel": "Table for Friday", "textedAt": [], "title": "Table for Friday",
        "updatedAt": "2026-03-01T10:00:00Z"}]},
    "runs": {"questions": [{"id": "q1", "chatId": "c1", "question": "Which table?"}],
        "stepMs": 50}})";

// The same question at the pointer: its card takes the answer and "Continue" sends it to the host,
// which goes on with the run.
TEST_F(ChatOnDesktop, ARunsQuestionAtThePointerTakesItsAnswerFromTheCard) {
    auto app = setUpApp();
    auto& a = *app;
    ASSERT_NO_FATAL_FAILURE(launchWithAQuestion(a, questionAtThePointer));
    a.session().cursor()->presentDetail();
    // The card's window is named by the question it shows.
    const auto answer = reader.waitFor("Which table?", "AXButton", "Continue", showing);
    ASSERT_TRUE(answer) << "the card shows no answer button";
    ASSERT_EQ(reader.act(*answer, "AXPress"), AXError::success);
    ASSERT_TRUE(spinUntil([&] {
        const auto thread = a.session().chats()->thread("c1");
        return thread && thread->phase == contracts::ThreadPhase::idle;
    })) << "the card's answer reached the host, which went on to the run's end";
    quit(a);
}

// Keys typed into the pointer's card over another app (zenity's entry in front) go to the card,
// never to the app: a click into its answer field takes the keyboard for the card; Tab leaves
// the field and gives the keyboard back to the app, which then gets what is typed; the field
// focused over the bus, as a screen reader or an agent does it, takes the keyboard again.
TEST_F(ChatOnDesktop, TypingIntoThePointersCardOverAnotherAppLandsInTheCard) {
    auto app = setUpApp();
    auto& a = *app;
    ASSERT_NO_FATAL_FAILURE(launchWithAQuestion(a, questionAtThePointer));

    const torvane::testing::DisplayLooker x;
    constexpr const char* userTitle = "The user's app";
    auto zenity = torvane::testing::PeerApp::start(
        "zenity", {"--entry", "--title", userTitle, "--text", "Working here"});
    ASSERT_TRUE(spinUntil(
        [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(zenity.pid()); },
        std::chrono::seconds(60)))
        << "zenity did not come to the front";
    const auto user = x.active();
    // Zenity's one text field, whatever it is named, and what it holds.
    namespace ax = platform::ax;
    const auto entry = reader.offThread<std::optional<ax::Element>>([&] {
        std::optional<ax::Element> found;
        const auto window = torvane::testing::waitForWindow(reader.bus(), zenity.pid(), userTitle);
        torvane::testing::waitUntil([&] {
            found =
                torvane::testing::findElementWhere(reader.bus(), window.value_or(ax::Element{}),
                                                   [](const torvane::testing::ReadElement& e) {
                                                       return e.role && *e.role == "AXTextField";
                                                   });
            return found.has_value();
        });
        return found;
    });
    ASSERT_TRUE(entry) << "zenity's entry is not on the bus";
    const auto entryText = [&] {
        return reader.offThread<std::string>(
            [&] { return torvane::testing::textValue(reader.bus(), *entry); });
    };
    const auto typeKeys = [&](const std::string& text) {
        for (const char c : text) {
            x.tap(std::uint32_t(c));
        }
        x.sync();
    };
    // The display gives the card's window the keys and the toolkit has heard so.
    const auto cardHasKeys = [&](QWindow& window) {
        auto* r = xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
        const bool focused = r && r->focus == std::uint32_t(window.winId());
        free(r);
        return focused && window.isActive();
    };

    a.session().cursor()->presentDetail();
    const auto answer =
        reader.waitFor("Which table?", "AXTextField", "Your answer (optional)", showing);
    ASSERT_TRUE(answer) << "the card shows no answer field";
    auto& pointer =
        static_cast<overlays::CursorTrackingPanel&>(a.app->overlays()->host()->card().panel());
    auto* panel = pointer.tracking().cardPanel();
    ASSERT_TRUE(panel);
    // The field on show, among the card's items.
    QQuickItem* field = nullptr;
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (item->objectName() == "overlay-text-input" && item->isVisible()) {
            field = item;
        }
        for (auto* child : item->childItems()) {
            look(child);
        }
    };
    look(panel->contentItem());
    ASSERT_TRUE(field) << "the card's answer field is not on show";
    EXPECT_EQ(x.active(), user) << "showing the card took the keys";
    const auto fieldText = [&] { return field->property("text").toString().toStdString(); };

    // A click into the field: what is typed lands in the card.
    const QPoint at =
        field->mapToGlobal(QPointF(field->width() / 2, field->height() / 2)).toPoint();
    x.movePointer(at.x(), at.y());
    x.click(1);
    ASSERT_TRUE(spinUntil([&] { return cardHasKeys(*panel); }))
        << "the click into the card's field left the keys with " << x.nameOf(x.active());
    typeKeys("abc");
    EXPECT_TRUE(spinUntil([&] { return fieldText() == "abc"; })) << fieldText();
    EXPECT_EQ(entryText(), "") << "the app got what was typed into the card";

    // Tab leaves the field: the app has the keys again and gets what is typed next.
    x.tap(0xff09);
    // The message tells apart a give-back never asked (the card still holds the keys) from one
    // undone by the window manager or never heard by the toolkit.
    ASSERT_TRUE(spinUntil([&] { return x.active() == user && !panel->isActive(); }))
        << "leaving the field kept the keys from the app: the window manager holds "
        << x.nameOf(x.active()) << ", the card's window is " << (panel->isActive() ? "" : "not ")
        << "active, the card " << (panel->holdsKeys() ? "still holds" : "no longer holds")
        << " the keys";
    typeKeys("xyz");
    EXPECT_TRUE(spinUntil([&] { return entryText() == "xyz"; })) << entryText();
    EXPECT_EQ(fieldText(), "abc");

    // Focused over the bus, the field takes the keys for the card once more.
    ASSERT_EQ(reader.offThread<AXError>([&] {
        return reader.bus().setAttributeValue(answer->element, "AXFocused", true);
    }),
              AXError::success);
    ASSERT_TRUE(spinUntil([&] { return cardHasKeys(*panel); }))
        << "the field focused over the bus left the keys with " << x.nameOf(x.active());
    typeKeys("d");
    EXPECT_TRUE(spinUntil([&] { return fieldText() == "abcd"; })) << fieldText();
    EXPECT_EQ(entryText(), "xyz");
    zenity.stop();
    quit(a);
}

// A card still open when the app goes takes its views with it, none failing a binding on the way.
TEST_F(ChatOnDesktop, ACardOpenAtTheEndGoesWithoutFailingItsViews) {
    ViewMessages errors({QStringLiteral("TypeError")});
    {
        auto app = setUpApp();
        auto& a = *app;
        ASSERT_NO_FATAL_FAILURE(launchWithAQuestion(a, questionAtThePointer));
        a.session().cursor()->presentDetail();
        ASSERT_TRUE(reader.waitFor("Which table?", "AXButton", "Continue", showing));
        quit(a);
    }
    EXPECT_EQ(errors.lines(), std::vector<std::string>{}) << "the card's views failed as they went";
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
