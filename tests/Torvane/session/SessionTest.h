#pragma once
// The fixture of the session's tests: a harness, the session built on it, and ways to script
// the stand-in host once it runs.

#include "Torvane/session/router/NativePlatformRouter.h"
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
template <class T>
std::shared_ptr<runtime::testing::Outcome<T>> watch(identity::AppTask<T> task) {
    return runtime::testing::watch([](identity::AppTask<T> t) -> QCoro::Task<T> {
        if constexpr (std::is_void_v<T>) {
            co_await t;
        } else {
            co_return co_await t;
        }
    }(std::move(task)));
}

// Awaits a task of the identity area on the event loop.
template <class T>
runtime::testing::Outcome<T> await(identity::AppTask<T> task) {
    auto outcome = watch(std::move(task));
    if (!spinUntil([&] { return outcome->done; })) {
        ADD_FAILURE() << "the task did not finish in time";
        std::abort(); // a suspended task would later touch this frame
    }
    return *outcome;
}

// The error of a failed outcome when it is an E; a test failure when it is another or none.
template <class E, class T>
std::optional<E> errorAs(const runtime::testing::Outcome<T>& outcome) {
    if (!outcome.error) {
        ADD_FAILURE() << "did not fail";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(outcome.error);
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "failed with another error: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "failed with an unknown error";
    }
    return std::nullopt;
}

// The messages that the session's host has received so far, of one method or (none) all.
inline std::vector<runtime::JSONValue> received(AppSession& session,
                                                const std::optional<std::string>& method) {
    auto out = await(AppSessionProbe(session).runtime().call<runtime::JSONValue>("test.journal"));
    EXPECT_FALSE(out.error) << out.errorText();
    std::vector<runtime::JSONValue> found;
    if (!out.value) {
        return found;
    }
    for (std::size_t i = 0; i < out.value->member("received")->size(); ++i) {
        const auto m = *out.value->member("received")->at(i);
        if (!method || m.member("method") == runtime::JSONValue(*method)) {
            found.push_back(m);
        }
    }
    return found;
}

// The parameters of those messages (null for a request without any).
inline std::vector<runtime::JSONValue> sentParams(AppSession& session, const std::string& method) {
    std::vector<runtime::JSONValue> out;
    for (const auto& m : received(session, method)) {
        out.push_back(m.member("params").value_or(runtime::JSONValue()));
    }
    return out;
}

// Waits until the consent read that follows a hand-over has been answered.
inline void waitForConsent(AppSession& s) {
    ASSERT_TRUE(
        spinUntil([&] { return !s.researchConsent().revision.empty() && !s.researchBusy(); }));
}

// A session of `h` whose host follows `scenario`, started with the user u1 (who has access)
// signed in from an earlier run.
inline std::unique_ptr<AppSession> startSignedIn(SessionHarness& h,
                                                 const std::string& scenario = "{}") {
    h.writeScenario(scenario);
    h.storeSignIn("u1", true);
    auto s = h.makeSession();
    await(s->start());
    return s;
}

// A session of `h` whose host follows `scenario`, started with nobody signed in, and its probe.
inline std::pair<std::unique_ptr<AppSession>, AppSessionProbe>
startSession(SessionHarness& h, const std::string& scenario) {
    h.writeScenario(scenario);
    auto s = h.makeSession();
    AppSessionProbe p(*s);
    await(s->start());
    return {std::move(s), p};
}

// For a session that a test makes itself: when the scope ends, the host still running ends as
// at a quit and must end cleanly (the session's link would kill it). Declared after the session.
class HostEndsCleanly {
public:
    explicit HostEndsCleanly(AppSession& session)
        : session_(session) {}
    HostEndsCleanly(const HostEndsCleanly&) = delete;
    HostEndsCleanly& operator=(const HostEndsCleanly&) = delete;
    ~HostEndsCleanly() { runtime::testing::stopHostCleanly(AppSessionProbe(session_).runtime()); }

private:
    AppSession& session_;
};

inline std::filesystem::path sourceDir() {
    const char* dir = std::getenv("TORVANE_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() { runtime::testing::app(); }

    ~SessionTest() override {
        // The host still running ends as at a quit, and must end cleanly; the session's link
        // would kill it.
        if (session) {
            runtime::testing::stopHostCleanly(probe().runtime());
        }
        session.reset();
    }

    AppSession& make() {
        session = harness.makeSession();
        return *session;
    }
    AppSessionProbe probe() { return AppSessionProbe(*session); }
    AppSession& startSignedIn(const std::string& scenario = "{}") {
        session = testing::startSignedIn(harness, scenario);
        return *session;
    }
    static std::unique_ptr<AppSession> startSignedIn(SessionHarness& h,
                                                     const std::string& scenario) {
        return testing::startSignedIn(h, scenario);
    }

    // Runs the host's scripted actions (the stand-in's format) in answer to one request.
    runtime::testing::Outcome<void> run(const std::string& actionsJSON) {
        return await(probe().runtime().call(
            "test.run",
            runtime::JSONValue::object({{"actions", runtime::JSONValue::parse(actionsJSON)}})));
    }

    // Has the router open a capture session, as the host's "permissions.ensure" does; the
    // failure's text, empty when the session is open.
    std::string openCaptureSession(const std::string& id) {
        const auto out = await(session->platform().handle(
            "permissions.ensure",
            runtime::JSONValue::object(
                {{"sessionId", id}, {"permissions", runtime::JSONValue::array({})}})));
        return out.errorText();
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

    // Answers the requests the host holds with `resultJSON` (none: {"late": true}).
    void release(const std::optional<std::string>& resultJSON = std::nullopt) {
        std::map<std::string, runtime::JSONValue> params;
        if (resultJSON) {
            params["result"] = runtime::JSONValue::parse(*resultJSON);
        }
        answerHeld(params);
    }
    // Refuses the requests the host holds with the host's error text.
    void refuse(const std::string& error) { answerHeld({{"error", runtime::JSONValue(error)}}); }
    void answerHeld(const std::map<std::string, runtime::JSONValue>& params) {
        const auto out =
            await(probe().runtime().call("test.release", runtime::JSONValue::object(params)));
        // A withdrawal that the answers set off may cancel this request itself; the host has
        // answered what it held all the same.
        if (out.error && out.errorText() != "The local runtime request is no longer active.") {
            ADD_FAILURE() << out.errorText();
        }
    }
    // How many requests of one method the host has received so far.
    std::size_t count(const std::string& method) { return received(method).size(); }

    // The messages the host has received so far, of one method.
    std::vector<runtime::JSONValue> received(const std::string& method) {
        return testing::received(*session, method);
    }
    // The methods of the requests the host has received so far, in order.
    std::vector<std::string> requestsReceived() {
        std::vector<std::string> out;
        for (const auto& m : testing::received(*session, std::nullopt)) {
            if (const auto name = m.member("method"); name && name->stringValue()) {
                out.emplace_back(*name->stringValue());
            }
        }
        return out;
    }
    // The parameters of every request of one method the host has received so far.
    std::vector<runtime::JSONValue> sentParams(const std::string& method) {
        return testing::sentParams(*session, method);
    }
    static std::vector<runtime::JSONValue> sentParams(AppSession& s, const std::string& method) {
        return testing::sentParams(s, method);
    }

    SessionHarness harness{sourceDir()};
    std::unique_ptr<AppSession> session;
};

} // namespace torvane::session::testing
