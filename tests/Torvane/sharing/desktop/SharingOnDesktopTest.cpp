// Sharing a chat and sending feedback in the signed-in app on the test desktop, as a screen
// reader or a computer-use agent does it: read and pressed through our AT-SPI backend. The app
// runs in this process on the session's harness (the stand-in host, analytics configured), so
// each press is checked by what it did; pictures of the windows go to build/screenshots.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/InputDesktop.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using session::AppPhase;
using torvane::testing::Heard;
using torvane::testing::PeerApp;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* mainTitle = "Torvane";
constexpr const char* feedbackTitle = "Send Feedback";

class SharingOnDesktop : public ::testing::Test {
protected:
    SharingOnDesktop()
        : a([](AppDelegate::Dependencies& d) { d.defaults->set("hasCompletedOnboarding", true); }) {
    }
    // Starts the signed-in app on a host holding one chat; `more`: further members of the
    // host's scenario.
    void launch(const std::string& more = {}, const std::string& moreChats = {}) {
        a.harness.writeScenario(R"({"chat": {"agent": false, "chats": [)" + moreChats +
                                R"(
            {"createdAt": "2026-03-01T09:00:00Z", "engagements": [], "entries": [],
             "id": "chat-1", "isUnread": false, "textedAt": [], "title": "Plan the offsite",
             "updatedAt": "2026-03-01T09:05:00Z", "messages": [
               {"capturedLocalTime": "", "createdAt": "2026-03-01T09:00:00Z", "id": "m1",
                "role": "user", "text": "Where should we go?"},
               {"capturedLocalTime": "", "createdAt": "2026-03-01T09:01:00Z", "id": "m2",
                "role": "assistant", "text": "Lyon, in May.", "turnId": "t1"}]}]})" +
                                (more.empty() ? "" : ", " + more) + "}");
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), AppPhase::ready);
        a.app->show("main");
        ASSERT_TRUE(spinUntil([&] { return a.app->window("main")->isExposed(); }));
    }
    ~SharingOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    Heard need(const std::string& window, const std::string& role, const std::string& name,
               const std::function<bool(const Heard&)>& holds = {}) {
        auto e = reader.waitFor(window, role, name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(window)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << window << " has no " << role << " \"" << name << "\"; it has:" << has;
            return {};
        }
        return *e;
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    static bool showing(const Heard& e) { return e.has("showing"); }
    // Saves a window as build/screenshots/sharing-<name>.png.
    void picture(const QString& window, const std::string& name) {
        auto* w = a.app->window(window);
        ASSERT_TRUE(w);
        QCoreApplication::processEvents();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(
            w->grabWindow().save(dir + "/sharing-" + QString::fromStdString(name) + ".png"));
    }
    // The window manager's level of our window `title`: 3 kept above, 0 normal.
    std::optional<int> layerOf(const std::string& title) {
        const auto* windows = platform::desktopBackends().windows;
        const auto list = windows->windowList(platform::windows::onScreenOnly, 0);
        for (const auto& w : list.value_or(std::vector<platform::windows::WindowInfo>{})) {
            if (w.ownerPID == getpid() && w.name == title) {
                return w.layer;
            }
        }
        return std::nullopt;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : a.harness.sent("ui_action", {"controlId"})) {
            out.emplace_back(e.at("controlId").as_string());
        }
        return out;
    }
    void openTheChat(const std::string& id = "chat-1") {
        auto* home = a.session().home();
        ASSERT_TRUE(spinUntil([&] { return home->item(id).has_value(); }));
        home->openThread(*home->item(id));
    }

    AppHarness a;
    ScreenReader reader;
};

TEST_F(SharingOnDesktop, AChatIsSharedFromItsToolbarAndItsLinkStopped) {
    launch();
    openTheChat();
    const auto share = need(mainTitle, "AXButton", "Share chat", showing);
    press(share);
    press(need(mainTitle, "AXButton", "Create link", showing));
    need(mainTitle, "AXButton", "Copy link", showing);
    need(mainTitle, "AXButton", "Open in browser", showing);
    need(mainTitle, "AXButton", "Update with new messages", showing);
    picture("main", "home-share-popover");
    EXPECT_TRUE(spinUntil([&] {
        const auto all = actions();
        return std::find(all.begin(), all.end(), "ChatSharePopover.oncreate") != all.end();
    }));
    press(need(mainTitle, "AXButton", "Copy link", showing));
    press(need(mainTitle, "AXButton", "Stop sharing", showing));
    need(mainTitle, "AXButton", "Create link", showing);
    EXPECT_EQ(session::testing::sentParams(a.session(), "chatShares.revoke").size(), 1u);
}

TEST_F(SharingOnDesktop, TheChatsPopoverBelongsToItsChatAndClosesWithEscape) {
    launch({}, R"({"createdAt": "2026-03-02T09:00:00Z", "engagements": [], "entries": [],
        "id": "chat-2", "isUnread": false, "textedAt": [], "title": "Book the train",
        "updatedAt": "2026-03-02T09:05:00Z", "messages": [
          {"capturedLocalTime": "", "createdAt": "2026-03-02T09:00:00Z", "id": "n1",
           "role": "user", "text": "Which train?"}]},)");
    openTheChat();
    const auto listed = [&] {
        return session::testing::sentParams(a.session(), "chatShares.list");
    };
    // Pressed without the pointer over it: nothing was loaded on hover.
    press(need(mainTitle, "AXButton", "Share chat", showing));
    need(mainTitle, "AXButton", "Create link", showing);
    const auto once = listed().size();
    // Pressed again while it is open: the new model is asked for, not a spinner for ever.
    press(need(mainTitle, "AXButton", "Share chat", showing));
    EXPECT_TRUE(spinUntil([&] { return listed().size() == once + 1; })) << "the host was not asked";
    need(mainTitle, "AXButton", "Create link", showing);

    // Escape, with the main window in front, closes it.
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    a.app->window("main")->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return a.app->window("main")->isActive(); }));
    for (const bool down : {true, false}) {
        ASSERT_FALSE(input->postKey(platform::input::Route::toGlobal(), {0xff1b, down, 0}));
    }
    EXPECT_TRUE(reader.waitUntilGone(mainTitle, "AXButton", "Create link")) << "Escape";

    // Another chat opened while it is open: it closes, and its "Create link" shares nothing.
    press(need(mainTitle, "AXButton", "Share chat", showing));
    const auto create = need(mainTitle, "AXButton", "Create link", showing);
    picture("main", "home-share-popover-open");
    openTheChat("chat-2");
    need(mainTitle, "AXStaticText", "Which train?", showing);
    EXPECT_TRUE(reader.waitUntilGone(mainTitle, "AXButton", "Create link"))
        << "drawn over another chat's thread";
    reader.act(create, "AXPress");
    // Whatever the press did has reached the host's link by the time the bus answers again.
    reader.elements(mainTitle);
    EXPECT_EQ(session::testing::sentParams(a.session(), "chatShares.create").size(), 0u)
        << "a chat no longer shown was shared";
    picture("main", "home-share-popover-other-chat");
}

// Its stop link, like its other actions, does nothing while the popover is disabled (a stop
// under way), by any way of pressing it: a second press sends no second stop of the same link.
TEST_F(SharingOnDesktop, AStopPressedAgainWhileTheFirstIsUnderWayStopsNothingMore) {
    launch(R"("methods": {"chatShares.revoke": [{"hold": true}]})");
    openTheChat();
    press(need(mainTitle, "AXButton", "Share chat", showing));
    press(need(mainTitle, "AXButton", "Create link", showing));
    const auto stop = need(mainTitle, "AXButton", "Stop sharing", showing);
    press(stop);
    const auto revoked = [&] {
        return session::testing::sentParams(a.session(), "chatShares.revoke").size();
    };
    ASSERT_TRUE(spinUntil([&] { return revoked() == 1u; }));
    ASSERT_TRUE(reader.waitFor(mainTitle, "AXButton", "Stop sharing", [](const Heard& e) {
        return !e.enabled;
    })) << "the popover stays enabled while its stop is under way";
    reader.act(stop, "AXPress");
    // Whatever the press did has reached the host's link by the time the bus answers again.
    reader.elements(mainTitle);
    QCoreApplication::processEvents();
    EXPECT_EQ(revoked(), 1u) << "the link was stopped twice";
    const auto release =
        runtime::testing::await(session::AppSessionProbe(a.session())
                                    .runtime()
                                    .call("test.release", runtime::JSONValue::object({})));
    EXPECT_FALSE(release.error);
}

TEST_F(SharingOnDesktop, AMessageIsSharedInItsSheetAndAFailuresLinkOpensFeedbackAboutIt) {
    launch(R"("methods": {"chatShares.revoke": [{"respond":
        {"ok": false, "error": "The link service is down."}}]})");
    openTheChat();
    // A message's menu shares it in a sheet.
    // The agent's reply is shared alone: of the messages' menus (the log's card has one too),
    // the one that offers "Share message…".
    need(mainTitle, "AXGroup", "Message actions");
    std::vector<Heard> groups;
    for (const auto& e : reader.elements(mainTitle)) {
        if (e.role == "AXGroup" && e.name == "Message actions") {
            groups.push_back(e);
        }
    }
    bool shared = false;
    for (const auto& group : groups) {
        press(group);
        const auto copy = reader.waitFor(mainTitle, "AXMenuItem", "Copy message");
        ASSERT_TRUE(copy);
        if (const auto share = reader.find(mainTitle, "AXMenuItem", "Share message\u2026")) {
            press(*share);
            shared = true;
            break;
        }
        press(*copy); // closes the menu
        ASSERT_TRUE(reader.waitUntilGone(mainTitle, "AXMenuItem", "Copy message"));
    }
    ASSERT_TRUE(shared) << "no message offered to be shared alone";
    need(mainTitle, "AXHeading", "Share this message", showing);
    press(need(mainTitle, "AXButton", "Create link", showing));
    need(mainTitle, "AXButton", "Copy link", showing);
    EXPECT_FALSE(reader.find(mainTitle, "AXButton", "Update with new messages")
                     .value_or(Heard{})
                     .has("showing"))
        << "a message alone is not renewed with newer ones";
    const auto made = session::testing::sentParams(a.session(), "chatShares.create");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].member("messageId").has_value());

    // Stopping it fails: the error row offers feedback about what it says.
    press(need(mainTitle, "AXButton", "Stop sharing", showing));
    need(mainTitle, "AXStaticText", "The link service is down.", showing);
    picture("main", "message-share-sheet-error");
    // Its link follows the error's text in the reading order.
    std::optional<Heard> link;
    bool afterError = false;
    for (const auto& e : reader.elements(mainTitle)) {
        if (e.name == "The link service is down.") {
            afterError = true;
        } else if (afterError && e.role == "AXButton" && e.name == "Share feedback") {
            link = e;
            break;
        }
    }
    ASSERT_TRUE(link) << "no Share feedback beside the error";
    press(*link);
    ASSERT_TRUE(spinUntil([&] {
        auto* w = a.app->window("feedback");
        return w && w->isExposed();
    }));
    need(feedbackTitle, "AXHeading", "Did something go wrong?");
    const auto& request = sharing::FeedbackRequests::shared().current();
    EXPECT_EQ(request.shown, "The link service is down.");
    EXPECT_EQ(request.chatID, "chat-1") << "the chat of the popover it showed in";
    EXPECT_EQ(a.harness.sent("error_shown", {"source"}).size(), 1u);
    press(need(feedbackTitle, "AXButton", "Cancel"));
    EXPECT_TRUE(spinUntil([&] { return !a.app->window("feedback")->isVisible(); }));

    a.app->show("main");
    press(need(mainTitle, "AXButton", "Done", showing));
    EXPECT_TRUE(reader.waitUntilGone(mainTitle, "AXHeading", "Share this message"));
}

TEST_F(SharingOnDesktop, TheToolbarsFeedbackOpensTheFormAboutTheOpenChat) {
    launch();
    openTheChat();
    press(need(mainTitle, "AXButton", "Send feedback", showing));
    ASSERT_TRUE(spinUntil([&] {
        auto* w = a.app->window("feedback");
        return w && w->isExposed();
    }));
    need(feedbackTitle, "AXHeading", "Send feedback");
    need(feedbackTitle, "AXCheckBox", "Include this chat");
    // The pickers drop their rows down; a row pressed is the choice.
    need(feedbackTitle, "AXPopUpButton", "Did this task work?");
    press(need(feedbackTitle, "AXPopUpButton", "Category"));
    std::optional<Heard> idea;
    EXPECT_TRUE(spinUntil([&] {
        for (const auto& e : reader.elements(feedbackTitle)) {
            if (e.name == "Share an idea" && e.has("showing")) {
                idea = e;
            }
        }
        return idea.has_value();
    })) << "the category's rows never showed";
    if (idea) {
        EXPECT_EQ(idea->role, "AXMenuItem") << "a picker's row is heard as the menu item it is";
        press(*idea);
        EXPECT_TRUE(spinUntil([&] {
            const auto all = actions();
            return std::find(all.begin(), all.end(), "feedback_category") != all.end();
        }));
    }
    need(feedbackTitle, "AXButton", "Cancel");
    const auto send = need(feedbackTitle, "AXButton", "Send");
    EXPECT_FALSE(send.enabled) << "a disabled Send reports disabled";
    picture("feedback", "feedback-window-toolbar");

    // While the app is active the form floats over its windows; behind another app it does not.
    EXPECT_TRUE(spinUntil([&] { return layerOf(feedbackTitle) == 3; }));
    {
        auto other = PeerApp::startTestApp({"--pos", "60,60"});
        EXPECT_TRUE(spinUntil([&] { return layerOf(feedbackTitle) == 0; }))
            << "another app in front";
    }
    a.app->show("feedback");
    EXPECT_TRUE(spinUntil([&] { return layerOf(feedbackTitle) == 3; }));

    // Typing (the box has the keyboard focus since the form came up) and sending.
    need(feedbackTitle, "AXTextField", "Tell us what you think\u2026",
         [](const Heard& e) { return e.has("focused"); });
    auto* input = platform::desktopBackends().input;
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->postText(platform::input::Route::toGlobal(), u"The plan was good."));
    EXPECT_TRUE(spinUntil(
        [&] { return reader.find(feedbackTitle, "AXButton", "Send").value_or(Heard{}).enabled; }));
    auto* window = a.app->window("feedback");
    // The window's bounds as the window server lists them.
    const auto onScreen = [&]() -> std::optional<platform::windows::Rect> {
        const auto* windows = platform::desktopBackends().windows;
        const auto list = windows->windowList(platform::windows::onScreenOnly, 0);
        for (const auto& w : list.value_or(std::vector<platform::windows::WindowInfo>{})) {
            if (w.ownerPID == getpid() && w.name == feedbackTitle && w.bounds) {
                return w.bounds;
            }
        }
        return std::nullopt;
    };
    const auto before = onScreen();
    ASSERT_TRUE(before);
    press(need(feedbackTitle, "AXButton", "Send"));
    need(feedbackTitle, "AXHeading", "Thanks for your feedback");
    // The form goes with it: the window on the display takes the thanks' size at once, so
    // nothing of the form (its text, Cancel, Send) stays drawn below the thanks.
    // The form is a delegate of the window's content: found among the items, not the objects.
    std::function<QQuickItem*(QQuickItem*)> doneUnder = [&](QQuickItem* at) -> QQuickItem* {
        for (auto* child : at->childItems()) {
            if (child->objectName() == u"feedbackDone") {
                return child;
            }
            if (auto* found = doneUnder(child)) {
                return found;
            }
        }
        return nullptr;
    };
    auto* done = doneUnder(window->contentItem());
    ASSERT_TRUE(done);
    const double thanksHeight =
        done->mapToItem(window->contentItem(), QPointF(0, done->height())).y() + 24;
    EXPECT_TRUE(spinUntil([&] {
        const auto frame = onScreen();
        return frame && frame->height < before->height && window->height() <= thanksHeight + 1 &&
               std::abs(frame->height - window->height()) < 1;
    })) << "the display shows a window "
        << onScreen().value_or(*before).height << " tall for thanks " << thanksHeight
        << " tall (the form's was " << before->height << ")";
    picture("feedback", "feedback-window-sent");
    const auto sent =
        a.harness.sent("feedback_submitted", {"chatId", "text", "trigger", "attachment"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("chatId"), "chat-1");
    EXPECT_EQ(sent[0].at("trigger"), "toolbar");
    EXPECT_EQ(sent[0].at("attachment"), "chat");
    EXPECT_EQ(sent[0].at("text"), "The plan was good.");
    press(need(feedbackTitle, "AXButton", "Done"));
    EXPECT_TRUE(spinUntil([&] { return !a.app->window("feedback")->isVisible(); }));
}

TEST_F(SharingOnDesktop, TheHelpMenusFeedbackOpensAPlainForm) {
    launch();
    const auto opened = sharing::FeedbackRequests::shared().opened();
    a.app->command("TorvaneApp.send_feedback");
    EXPECT_EQ(sharing::FeedbackRequests::shared().opened(), opened + 1);
    ASSERT_TRUE(spinUntil([&] {
        auto* w = a.app->window("feedback");
        return w && w->isExposed();
    }));
    need(feedbackTitle, "AXHeading", "Send feedback");
    EXPECT_FALSE(reader.find(feedbackTitle, "AXPopUpButton", "Did this task work?")
                     .value_or(Heard{})
                     .has("showing"))
        << "no outcome without a chat";
    need(feedbackTitle, "AXStaticText",
         "Sends what you write here and app diagnostics. No screenshots or conversation content "
         "are attached.");
    picture("feedback", "feedback-window-menu");
    press(need(feedbackTitle, "AXButton", "Cancel"));
    EXPECT_TRUE(spinUntil([&] { return !a.app->window("feedback")->isVisible(); }));
    EXPECT_EQ(a.harness.sent("feedback_dismissed", {"trigger"}).size(), 1u);
    const auto all = actions();
    EXPECT_NE(std::find(all.begin(), all.end(), "TorvaneApp.send_feedback"), all.end());
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    // As the app does at start-up.
    torvane::settings::registerSections();
    return torvane::testing::runDesktopTests(argc, argv);
}
