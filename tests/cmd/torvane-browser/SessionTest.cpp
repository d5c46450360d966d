// The page session's rules with canned extension replies: events of other tabs, the dialog
// guard, whole-number tab ids, page exceptions and document defaults.

#include "cmd/torvane-browser/ActionPlan.h"
#include "cmd/torvane-browser/PageSession.h"
#include "tests/internal/host/RunningRelay.h"

#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::FakeExtension;
using torvane::testing::RunningRelay;
using torvane::testing::TempDir;

namespace {

json::object event(json::value tab, const std::string& method, json::object params) {
    return {{"method", "onCDPEvent"},
            {"params", {{"source", {{"tabId", tab}}}, {"method", method}, {"params", params}}}};
}

std::string cdpMethod(const json::object& request) {
    if (request.at("method") != json::value("executeCdp")) {
        return {};
    }
    return std::string(request.at("params").at("method").as_string());
}

} // namespace

TEST(PageSession, DialogGuardAndEvents) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    FakeExtension extension(relay);
    extension.handler = [&](const json::object& request) -> std::optional<json::value> {
        const std::string method = cdpMethod(request);
        if (method == "Input.dispatchMouseEvent") {
            relay.extensionSends(
                wire::compactJson(event(7.5, "Page.javascriptDialogOpening", {{"type", "alert"}})));
            relay.extensionSends(
                wire::compactJson(event(8, "Page.javascriptDialogOpening", {{"type", "alert"}})));
            relay.extensionSends(
                wire::compactJson(event(7.0, "Page.javascriptDialogOpening",
                                        {{"type", "prompt"}, {"message", "say \"hi\" \\ now"}})));
            return json::value(FakeExtension::kNoReply);
        }
        if (method == "Runtime.evaluate") {
            const std::string expression(
                request.at("params").at("commandParams").at("expression").as_string());
            if (expression == "throw") {
                return json::object{
                    {"result", {{"type", "object"}}},
                    {"exceptionDetails",
                     {{"text", "Uncaught"},
                      {"exception",
                       {{"description", "Error: the field is disabled or read-only\n    at x"}}}}}};
            }
            if (expression == "throw quietly") {
                return json::object{{"exceptionDetails", {{"text", "Uncaught"}}}};
            }
            return json::object{{"result",
                                 {{"type", "object"},
                                  {"value",
                                   {{"title", "T"},
                                    {"url", "u"},
                                    {"readyState", "complete"},
                                    {"devicePixelRatio", 0}}}}}};
        }
        return std::nullopt;
    };
    extension.start();
    auto runner = newActionRunner(relay.path, dir.path, std::chrono::seconds(5), "s", "", "");

    auto session = CdpSession::open(runner, 7);
    const auto doc = session->waitForDocument();
    EXPECT_EQ(doc.title, "T");
    EXPECT_EQ(doc.devicePixelRatio, 1);
    session->callFunction("obj-1", "function () {}", {});
    {
        std::lock_guard lock(extension.seenMutex);
        const auto& last = extension.seen.back();
        EXPECT_EQ(last.at("params").at("commandParams").at("arguments"),
                  json::value(json::array{}));
        EXPECT_EQ(last.at("params").at("turn_id"), json::value(runner.turnID));
    }
    try {
        remoteObject(session->send("Runtime.evaluate", {{"expression", "throw"}}));
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_STREQ(e.what(), "the field is disabled or read-only");
    }
    try {
        remoteObject(session->send("Runtime.evaluate", {{"expression", "throw quietly"}}));
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_STREQ(e.what(), "page threw an exception: Uncaught");
    }

    session->stopOnDialog = true;
    const std::string expected =
        "the page opened a prompt dialog: \"say \\\"hi\\\" \\\\ now\". The page is "
        "paused until you call handle_dialog to accept or dismiss it";
    try {
        session->send("Input.dispatchMouseEvent", {{"type", "mouseMoved"}});
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_EQ(e.what(), expected);
        EXPECT_TRUE(e.is(wire::ErrorKind::DialogOpen));
    }
    ASSERT_TRUE(runner.dialogs.count(7));
    const auto sentBefore = extension.seen.size();
    EXPECT_THROW(session->send("Input.dispatchMouseEvent", {}), wire::Error);
    EXPECT_EQ(extension.seen.size(), sentBefore) << "a second command must not be sent";

    EXPECT_STREQ(
        describeDialog({{"type", "beforeunload"}, {"message", ""}}).what(),
        "the page opened a leave-page dialog. The page is paused until you call handle_dialog "
        "to accept or dismiss it");
    const json::value seven = 7.0, half = 7.5;
    EXPECT_EQ(wholeNumber(&seven), 7);
    EXPECT_EQ(wholeNumber(&half), std::nullopt);
}

// Polling waits run on the runner's clock: a page that never finishes loading is used as it is
// after 3 s, and wait-load gives up at the runner's time-out, without the test waiting for either.
TEST(PageSession, LoadingPagesOnAnInjectedClock) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    FakeExtension extension(relay);
    std::atomic<int> evaluations{0};
    extension.handler = [&](const json::object& request) -> std::optional<json::value> {
        if (cdpMethod(request) != "Runtime.evaluate") {
            return std::nullopt;
        }
        ++evaluations;
        const std::string expression(
            request.at("params").at("commandParams").at("expression").as_string());
        if (expression == "document.readyState") {
            return json::object{{"result", {{"type", "string"}, {"value", "loading"}}}};
        }
        return json::object{
            {"result",
             {{"type", "object"},
              {"value", {{"title", "Half"}, {"url", "u"}, {"readyState", "loading"}}}}}};
    };
    extension.start();
    auto runner = newActionRunner(relay.path, dir.path, std::chrono::seconds(5), "s", "", "");
    auto fakeNow = std::chrono::steady_clock::time_point{};
    Duration slept{0};
    runner.now = [&] { return fakeNow; };
    runner.sleep = [&](Duration d) {
        fakeNow += d;
        slept += d;
    };

    auto session = CdpSession::open(runner, 7);
    const auto doc = session->waitForDocument();
    EXPECT_EQ(doc.title, "Half");
    EXPECT_EQ(slept, std::chrono::seconds(3));
    EXPECT_EQ(evaluations.load(), 31);

    slept = Duration(0);
    try {
        runActionPlan(runner, "wait-load --tab-id 7");
        FAIL();
    } catch (const wire::Error& e) {
        EXPECT_STREQ(e.what(), "line 1: timed out waiting for load in tab 7");
    }
    EXPECT_GE(slept, std::chrono::seconds(5));
    EXPECT_LE(slept, std::chrono::milliseconds(5200));
}
