#pragma once
// The fixture of the session's tests: a harness, the session built on it, and ways to script
// the stand-in host once it runs.

#include "tests/Torvane/runtime/RuntimeTestSupport.h"
#include "tests/Torvane/session/AppSessionProbe.h"
#include "tests/Torvane/session/SessionHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvane::session::testing {

using runtime::testing::await;
using runtime::testing::spinUntil;
using runtime::testing::watch;

// Watches a task of the identity area like a link's task.
inline std::shared_ptr<runtime::testing::Outcome<void>> watch(identity::AppTask<void> task) {
    return runtime::testing::watch(
        [](identity::AppTask<void> t) -> QCoro::Task<void> { co_await t; }(std::move(task)));
}

inline std::filesystem::path sourceDir() {
    const char* dir = std::getenv("TORVANE_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() { runtime::testing::app(); }

    ~SessionTest() override {
        // The host still running is killed with the session's link.
        session.reset();
    }

    AppSession& make() {
        session = harness.makeSession();
        return *session;
    }
    AppSessionProbe probe() { return AppSessionProbe(*session); }

    // Runs the host's scripted actions (the stand-in's format) in answer to one request.
    runtime::testing::Outcome<void> run(const std::string& actionsJSON) {
        return await(probe().runtime().call(
            "test.run",
            runtime::JSONValue::object({{"actions", runtime::JSONValue::parse(actionsJSON)}})));
    }

    // Has the host push event objects, and waits until the session has applied them.
    void push(const std::vector<std::string>& events) {
        std::string actions = "[";
        for (const auto& e : events) {
            actions += R"({"event":)";
            actions += e;
            actions += "},";
        }
        actions += R"({"respond":{}}])";
        const auto out = run(actions);
        ASSERT_FALSE(out.error) << out.errorText();
        // The response follows the event lines, so the events are in the stream by now.
        ASSERT_TRUE(spinUntil([&] { return probe().runtime().events().buffered() == 0; }));
    }

    // The messages the host has received so far, of one method.
    std::vector<runtime::JSONValue> received(const std::string& method) {
        auto out = await(probe().runtime().call<runtime::JSONValue>("test.journal"));
        EXPECT_FALSE(out.error) << out.errorText();
        std::vector<runtime::JSONValue> found;
        if (!out.value) {
            return found;
        }
        for (std::size_t i = 0; i < out.value->member("received")->size(); ++i) {
            const auto m = *out.value->member("received")->at(i);
            if (m.member("method") == runtime::JSONValue(method)) {
                found.push_back(m);
            }
        }
        return found;
    }

    SessionHarness harness{sourceDir()};
    std::unique_ptr<AppSession> session;
};

} // namespace torvane::session::testing
