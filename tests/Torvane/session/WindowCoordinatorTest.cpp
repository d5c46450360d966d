// Opening runs' results through the window coordinator, on the real link to the stand-in host:
// text and artifacts in one artifact window a chat (a shown one comes forward, a closed one is
// replaced by a new window and model), every other result through the runs model, the host told
// each time, events reaching every kept window's model, and closing them all.

#include "Torvane/session/WindowCoordinator.h"

#include "tests/Torvane/home/HomeHarness.h"
#include "tests/Torvane/runs/RunsHarness.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::runs::testing;
using torvane::contracts::Execution;

namespace window_coordinator_test {

Execution result(const std::string& chat, const std::string& kind, bool canOpen = true) {
    auto json = execution(chat, "e-" + chat, "succeeded", canOpen);
    json.pop_back();
    json += R"(,"result":{"kind":")" + kind + R"(","label":"Menu for )" + chat + R"("}})";
    return contracts::decode<Execution>(boost::json::parse(json));
}

struct Coordinator {
    RunsHarness h{R"({"runs":{"executions":[)" + execution("c1", "e-c1", "succeeded", true) + "," +
                  execution("c2", "e-c2", "succeeded", true) + "]}}"};
    session::WindowCoordinator windows;
    std::vector<QPointer<QWindow>> made;
    std::vector<std::string> chatsOpened;

    Coordinator() {
        windows.setServices({h.client.get(), &h.analytics, h.executions.get()});
        windows.makeArtifactWindow = [this](runs::ArtifactModel& model) {
            auto* window = new QWindow;
            window->setTitle(QString::fromStdString(model.title()));
            made.push_back(window);
            return window;
        };
        windows.onOpenChat = [this](const std::string& chat) { chatsOpened.push_back(chat); };
        h.onEvent = [this](const runtime::RuntimeEvent& event) { windows.apply(event); };
    }
    ~Coordinator() {
        windows.closeUserWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open(const Execution& run) { EXPECT_FALSE(await(windows.openExecutionResult(run)).error); }
};

} // namespace window_coordinator_test

using window_coordinator_test::Coordinator;
using window_coordinator_test::result;

TEST(WindowCoordinatorTest, ATextOrArtifactResultOpensOneWindowAChatAndTheHostIsToldEachTime) {
    Coordinator c;
    c.open(result("c1", "artifact"));
    ASSERT_EQ(c.made.size(), 1u);
    QWindow* window = c.made[0];
    runs::ArtifactModel* model = c.windows.model("c1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(c.windows.window("c1"), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), "Menu for c1");
    EXPECT_EQ(window->size(), session::WindowSizes::artifact);
    EXPECT_EQ(c.h.received("executions.openResult"), 1u);

    // Shown: it comes forward, with the same model.
    c.open(result("c1", "artifact"));
    EXPECT_EQ(c.made.size(), 1u);
    EXPECT_EQ(c.windows.model("c1"), model);
    EXPECT_EQ(c.h.received("executions.openResult"), 2u);

    // Closed by the user: kept hidden, still taking events, then replaced.
    window->close();
    auto building = execution("c1", "e-c1", "running");
    building.replace(building.find("10:00:00Z\"}"), 9, "10:05:00Z");
    c.h.push(executionsEvent({building}));
    EXPECT_TRUE(model->isBuilding());
    QPointer<runs::ArtifactModel> oldModel = model;
    c.open(result("c1", "text"));
    ASSERT_EQ(c.made.size(), 2u);
    EXPECT_NE(c.windows.model("c1"), oldModel.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c.made[0].isNull()); // the old window went, its model with it
    EXPECT_TRUE(oldModel.isNull());
}

TEST(WindowCoordinatorTest, OtherResultsOpenThroughTheRunsModelAndClosingForgetsEveryWindow) {
    Coordinator c;
    c.open(result("c2", "url", false));
    EXPECT_TRUE(c.made.empty());
    EXPECT_EQ(c.h.received("executions.openResult"), 1u);
    c.open(result("c1", "artifact", false)); // a run that cannot be opened gets no window
    EXPECT_TRUE(c.made.empty());

    c.open(result("c1", "artifact"));
    c.open(result("c2", "text"));
    ASSERT_EQ(c.windows.count(), 2u);
    c.made[1]->close();
    c.windows.closeUserWindows();
    EXPECT_EQ(c.windows.count(), 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c.made[0].isNull());
    EXPECT_TRUE(c.made[1].isNull());
}

TEST(WindowCoordinatorTest, AnArtifactWindowsOpenChatSelectsTheChatInTheHomeAndBringsItForward) {
    namespace home = torvane::home;
    home::testing::HomeHarness h;
    h.chat.pushSnapshot(
        torvane::chat::testing::stateOf({home::testing::chatSummary("c1")}),
        {torvane::chat::testing::chatRecord("c1", {torvane::chat::testing::user("m1", "Menu?")})});
    ASSERT_TRUE(h.model->item("c1"));
    session::WindowCoordinator windows;
    windows.setServices(
        {h.chat.client.get(), &h.chat.analytics, h.executions.get(), h.model.get()});
    std::vector<QPointer<QWindow>> made;
    windows.makeArtifactWindow = [&](runs::ArtifactModel&) {
        made.push_back(new QWindow);
        return made.back().data();
    };
    std::vector<std::string> broughtForward;
    windows.onOpenChat = [&](const std::string& chat) { broughtForward.push_back(chat); };
    for (const char* chat : {"c1", "c9"}) {
        EXPECT_FALSE(await(windows.openExecutionResult(result(chat, "artifact"))).error);
    }
    ASSERT_TRUE(windows.model("c1") && windows.model("c9"));

    // A chat the Home does not list opens nothing.
    windows.model("c9")->openChat();
    EXPECT_FALSE(h.model->selected());
    EXPECT_TRUE(broughtForward.empty());

    // The run's chat is selected with its thread shown, and the Home is asked to show it.
    windows.model("c1")->openChat();
    ASSERT_TRUE(h.model->selected());
    EXPECT_EQ(h.model->selected()->id, "c1");
    EXPECT_TRUE(h.model->showsThread());
    EXPECT_TRUE(h.model->navigationRequest());
    EXPECT_EQ(broughtForward, (std::vector<std::string>{"c1"}));
    windows.closeUserWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
