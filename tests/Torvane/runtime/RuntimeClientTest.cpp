// The runtime link against the real stand-in host, over real pipes.

#include "Torvane/runtime/RuntimeClient.h"

#include "RuntimeTestSupport.h"

#include <QString>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <stop_token>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

std::mutex logMutex;
std::vector<std::string> logLines;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard lock(logMutex);
    logLines.push_back(message.toStdString());
}

std::string allLog() {
    std::lock_guard lock(logMutex);
    std::string out;
    for (const auto& l : logLines) {
        out += l + "\n";
    }
    return out;
}

int openDescriptors() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

JSONValue actions(const char* json) {
    return JSONValue::object({{"actions", JSONValue::parse(json)}});
}

class RuntimeClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        qInstallMessageHandler(captureLog);
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        timers = std::make_shared<ManualTimerSource>();
        client = std::make_unique<RuntimeClient>(timers);
        client->onUnexpectedExit = [this](std::int32_t status) { exits.push_back(status); };
        client->setAnalyticsCapture(
            [this](const std::string& event, const std::map<std::string, JSONValue>& properties) {
                captured.emplace_back(event, properties);
            });
        char pattern[] = "/tmp/torvane-runtime-test-XXXXXX";
        workDir = mkdtemp(pattern);
        journalPath = workDir / "journal";
    }

    void TearDown() override {
        stopHostCleanly(*client);
        client.reset();
        qInstallMessageHandler(nullptr);
        fs::remove_all(workDir);
    }

    RuntimeLaunchConfiguration launch(const std::string& scenario = {}) {
        auto c = standInHost(sourceDir, {{"TORVANE_RUNTIME_JOURNAL", journalPath}});
        if (!scenario.empty()) {
            c.environment["TORVANE_RUNTIME_SCENARIO"] =
                (sourceDir / "tests/Torvane/runtime/fixtures" / scenario).string();
        }
        return c;
    }

    Outcome<JSONValue> run(const char* json) {
        return await(client->call<JSONValue>("test.run", actions(json)));
    }

    // Every message the host has received so far (the asking request left out).
    JSONValue received() {
        auto r = await(client->call<JSONValue>("test.journal"));
        EXPECT_FALSE(r.error) << r.errorText();
        return r.value ? *r.value->member("received") : JSONValue();
    }

    std::string journal() {
        std::ifstream in(journalPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void waitForExitHandling() {
        ASSERT_TRUE(spinUntil([&] { return !client->processIdentifier(); }));
    }

    std::shared_ptr<ManualTimerSource> timers;
    std::unique_ptr<RuntimeClient> client;
    std::vector<std::int32_t> exits;
    std::vector<std::pair<std::string, std::map<std::string, JSONValue>>> captured;
    fs::path workDir;
    fs::path journalPath;
};

} // namespace

TEST_F(RuntimeClientTest, RoundTripsAndNumbersRequestsForTheLifeOfTheClient) {
    // Refused before a number is taken.
    auto refused = await(client->call<JSONValue>("test.echo", JSONValue(1)));
    EXPECT_EQ(refused.errorText(), "The local runtime is not running.");

    client->start(launch());
    EXPECT_TRUE(client->isRunning());
    auto echo = await(client->call<JSONValue>("test.echo", JSONValue::parse(R"({"a":[1,"x"]})")));
    ASSERT_FALSE(echo.error) << echo.errorText();
    EXPECT_EQ(*echo.value, JSONValue::parse(R"({"a":[1,"x"]})"));

    // Parameters that cannot be encoded fail at once, without a line or a number.
    auto bad = await(client->call("test.echo", std::map<std::string, double>{{"x", INFINITY}}));
    EXPECT_THAT(bad.errorText(), HasSubstr("not finite"));

    EXPECT_FALSE(await(client->call("test.echo")).error);              // no params member
    EXPECT_FALSE(await(client->call("test.echo", JSONValue())).error); // params: null
    auto seen = received();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.at(0)->member("id"), JSONValue("native-1"));
    EXPECT_EQ(seen.at(1)->member("id"), JSONValue("native-2"));
    EXPECT_FALSE(seen.at(1)->member("params"));
    EXPECT_EQ(seen.at(2)->member("params"), JSONValue());
    EXPECT_EQ(seen.at(2)->member("id"), JSONValue("native-3"));

    // A stop and a new start keep counting.
    await(client->stop());
    EXPECT_FALSE(client->isRunning());
    client->start(launch());
    EXPECT_FALSE(await(client->call("test.echo")).error);
    EXPECT_EQ(received().at(0)->member("id"), JSONValue("native-5"));
}

TEST_F(RuntimeClientTest, SettlesResponsesByTheirOk) {
    client->start(launch());
    struct Case {
        const char* actions;
        const char* error; // empty: succeeds
    };
    for (const auto& c : std::vector<Case>{
             {R"([{"respond":{"ok":false,"error":"   "}}])", "The local runtime request failed."},
             {R"([{"respond":{"ok":false}}])", "The local runtime request failed."},
             {R"([{"respond":{"ok":false,"error":"  Quota reached.  "}}])", "  Quota reached.  "},
             {R"([{"respond":{"ok":null,"error":"No ok."}}])", "No ok."},
             {R"([{"respond":{"ok":false,"result":{"x":1}}}])",
              "The local runtime request failed."},
             {R"([{"respond":{"ok":true}}])", ""},
             {R"([{"respond":{"ok":true,"result":{"any":"thing"}}}])", ""},
         }) {
        auto out = await(client->call("test.run", actions(c.actions)));
        EXPECT_EQ(out.errorText(), c.error) << c.actions;
    }
    // A result-returning call needs a result its type reads: null is only an optional's.
    auto none = await(
        client->call<std::optional<std::int64_t>>("test.run", actions(R"([{"respond":{}}])")));
    ASSERT_FALSE(none.error) << none.errorText();
    EXPECT_EQ(*none.value, std::nullopt);
    auto strict = await(client->call<std::int64_t>("test.run", actions(R"([{"respond":{}}])")));
    EXPECT_THAT(strict.errorText(), HasSubstr("null"));
    auto wrong =
        await(client->call<std::int64_t>("test.run", actions(R"([{"respond":{"result":"12"}}])")));
    EXPECT_THAT(wrong.errorText(), HasSubstr("type mismatch"));
    auto exact = await(client->call<std::int64_t>(
        "test.run",
        actions(
            R"([{"raw":"{\"kind\":\"response\",\"id\":\"$id\",\"ok\":true,\"result\":9007199254740993}\n"}])")));
    EXPECT_EQ(exact.value, 9007199254740993LL);

    // Lines the dispatch does not handle are passed over and reading goes on.
    auto after = await(client->call<JSONValue>("test.run", actions(R"([
        {"line":{"kind":"mystery","id":"$id","ok":true,"result":"wrong"}},
        {"line":{"kind":"response","ok":true,"result":"no id"}},
        {"line":{"kind":"response","id":"native-999","ok":true}},
        {"line":{"kind":"platform.response","id":"$id","ok":true}},
        {"respond":{"result":"first"}},
        {"respond":{"result":"second"}}])")));
    EXPECT_EQ(after.value, JSONValue("first"));
    EXPECT_TRUE(client->isRunning());
    EXPECT_FALSE(await(client->call("test.echo")).error);
}

TEST_F(RuntimeClientTest, TimeOutsCountFromRegistration) {
    client->start(launch());
    for (auto limit : {10s, 86400s}) {
        auto late =
            watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])"), limit));
        EXPECT_FALSE(await(client->call("test.echo")).error); // the host has the request
        timers->advance(limit - 1s);
        EXPECT_FALSE(late->done);
        timers->advance(1s);
        ASSERT_TRUE(spinUntil([&] { return late->done; }));
        EXPECT_EQ(late->errorText(), "The local runtime did not respond in time.");
        // The response that comes after changes nothing.
        EXPECT_FALSE(await(client->call("test.release")).error);
        EXPECT_EQ(late->errorText(), "The local runtime did not respond in time.");
    }
    // A response in time cancels its time-out.
    auto quick = await(client->call<JSONValue>("test.echo", JSONValue(7), 10s));
    EXPECT_EQ(quick.value, JSONValue(7));
    EXPECT_EQ(timers->pendingCount(), 0u);
    EXPECT_EQ(client->pendingCount(), 0u);
}

TEST_F(RuntimeClientTest, CancellingSparesDataApiCallsButTheEndOfOutputDoesNot) {
    client->start(launch("greeting-events.json"));
    auto data = watch(client->call<JSONValue>("dataApi.call", JSONValue::object({}), 65s));
    auto chat = watch(client->call<JSONValue>("chat.send", JSONValue::object({})));
    EXPECT_FALSE(await(client->call("test.echo")).error);
    client->cancelPendingRequests();
    ASSERT_TRUE(spinUntil([&] { return chat->done; }));
    EXPECT_EQ(chat->errorText(), "The local runtime request is no longer active.");
    EXPECT_FALSE(data->done);
    EXPECT_EQ(timers->pendingCount(), 1u); // the data call keeps its time-out
    EXPECT_FALSE(await(client->call("test.release")).error);
    ASSERT_TRUE(spinUntil([&] { return data->done; }));
    EXPECT_EQ(data->value, JSONValue::parse(R"({"late":true})"));

    auto kept = watch(client->call<JSONValue>("dataApi.call", JSONValue::object({})));
    auto ended = run(R"([{"closeOutput":true}])");
    EXPECT_EQ(ended.errorText(), "The local runtime is not running.");
    ASSERT_TRUE(spinUntil([&] { return kept->done; }));
    EXPECT_EQ(kept->errorText(), "The local runtime is not running.");
}

TEST_F(RuntimeClientTest, DeliversEventsInOrderAndIgnoresIncompleteMessages) {
    client->start(launch("greeting-events.json"));
    auto out = run(R"([
        {"event":{"type":"agent.acting","acting":true}},
        {"line":{"kind":"event"}},
        {"event":{"type":"recorder.updated","snapshot":{"state":"stopped"}}},
        {"respond":{}}])");
    ASSERT_FALSE(out.error) << out.errorText();
    std::vector<std::size_t> kinds;
    while (auto e = client->events().tryNext()) {
        kinds.push_back(e->payload().index());
    }
    using Payload = RuntimeEvent::Payload;
    EXPECT_EQ(kinds, (std::vector<std::size_t>{Payload(RuntimeEvent::RuntimeConnection{}).index(),
                                               Payload(RuntimeEvent::AgentActing{}).index(),
                                               Payload(RuntimeEvent::AgentActing{}).index(),
                                               Payload(RuntimeEvent::RecorderUpdated{}).index()}));
    // The platform requests without an id or a method were not answered.
    auto seen = received();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen.at(i)->member("kind"), JSONValue("platform.response"));
    }

    // A consumer waiting for the next event is woken by it.
    auto next = watch([](RuntimeClient& c) -> QCoro::Task<RuntimeEvent> {
        co_return co_await c.events().next();
    }(*client));
    EXPECT_FALSE(next->done);
    run(R"([{"event":{"type":"recorder.updated","snapshot":{"state":"paused"}}},{"respond":{}}])");
    ASSERT_TRUE(spinUntil([&] { return next->done; }));
    ASSERT_TRUE(next->value->get<RuntimeEvent::RecorderUpdated>());
    EXPECT_EQ(next->value->get<RuntimeEvent::RecorderUpdated>()->snapshot.state,
              RecorderState::paused);
}

TEST_F(RuntimeClientTest, EveryEndingOfTheOutputEndsTheLink) {
    struct Case {
        const char* name;
        const char* actions;
        const char* error;
        const char* logged; // the failure's text in the log line; none when nothing is logged
    };
    const char* invalid = "The local runtime sent an invalid message.";
    for (
        const auto& c : std::vector<Case>{
            {"empty line", R"([{"raw":"\n"}])", invalid,
             "data corrupted at the root: The given data was not valid JSON: incomplete JSON"},
            {"broken JSON",
             R"([{"raw":"{\"kind\":\"response\",\"id\":\"$id\",\"token\":\"sk-SECRET\n"}])",
             invalid,
             "data corrupted at the root: The given data was not valid JSON: incomplete JSON"},
            {"numeric id", R"([{"line":{"kind":"response","id":5,"ok":true,"token":"sk-SECRET"}}])",
             invalid, "type mismatch at id: Expected a string but found a number instead."},
            {"unknown event", R"([{"event":{"type":"agent.Acting","acting":true}}])", invalid,
             "data corrupted at event.type: Unknown event type \"agent.Acting\"."},
            {"event without a type", R"([{"event":{"acting":true}}])", invalid,
             "key not found at event: No value associated with key \"type\"."},
            {"number beyond a double under a long name",
             R"([{"raw":"{\"kind\":\"response\",\"id\":\"$id\",\"result\":{\"aMemberNameLongerThanSixteenBytes\":1e400}}\n"}])",
             invalid,
             "data corrupted at result.aMemberNameLongerThanSixteenBytes: A number is beyond "
             "the range of a double."},
            {"lines after a bad one", R"([{"raw":"oops\n"},{"respond":{}}])", invalid,
             "data corrupted at the root: The given data was not valid JSON: syntax error"},
            {"partial last line", R"([{"raw":"{\"kind\":"},{"closeOutput":true}])", invalid,
             invalid},
            {"over-long line",
             R"([{"fill":{"prefix":"{\"kind\":\"event\",\"pad\":\"","count":104857600}}])", invalid,
             invalid},
            {"clean end", R"([{"closeOutput":true}])", "The local runtime is not running.",
             nullptr},
        }) {
        SCOPED_TRACE(c.name);
        fs::remove(journalPath);
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        exits.clear();
        captured.clear();
        client->start(launch());
        auto other = watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])")));
        auto out = run(c.actions);
        EXPECT_EQ(out.errorText(), c.error);
        ASSERT_TRUE(spinUntil([&] { return other->done; }));
        EXPECT_EQ(other->errorText(), c.error);
        EXPECT_FALSE(client->isRunning());
        // Nothing more is accepted while the host goes down.
        EXPECT_EQ(await(client->call("test.echo")).errorText(),
                  "The local runtime is not running.");

        // The host still ran, so it was sent SIGTERM; its exit is then the link's end.
        waitForExitHandling();
        EXPECT_THAT(journal(), HasSubstr("sigterm"));
        EXPECT_EQ(exits, std::vector<std::int32_t>{SIGTERM});
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0].first, "runtime_exited");
        EXPECT_EQ(captured[0].second.at("status"), JSONValue(SIGTERM));

        const std::string log = allLog();
        if (c.logged) {
            EXPECT_THAT(log,
                        HasSubstr(std::string("[runtime] invalid message: ") + c.logged + "\n"));
        } else {
            EXPECT_THAT(log, Not(HasSubstr("invalid message")));
        }
        EXPECT_THAT(log, Not(HasSubstr("SECRET")));
        EXPECT_THAT(log, Not(HasSubstr("native-")));
    }
}

TEST_F(RuntimeClientTest, AnswersPlatformRequests) {
    client->start(launch());
    // No handler installed.
    run(R"([{"platformRequest":{"id":"h-1","method":"openExternal","params":{"url":"u"}}},
            {"respond":{}}])");
    EXPECT_EQ(received().at(1), JSONValue::parse(
                                    R"({"kind":"platform.response","id":"h-1","ok":false,
            "error":"The native platform service is not ready."})"));

    std::vector<std::pair<std::string, std::optional<JSONValue>>> asked;
    client->setPlatformHandler(
        [&](std::string method,
            std::optional<JSONValue> params) -> QCoro::Task<std::optional<JSONValue>> {
            asked.emplace_back(method, params);
            if (method == "fails") {
                throw std::runtime_error("Native authentication is unavailable.");
            }
            if (method == "nothing") {
                co_return std::nullopt;
            }
            co_return JSONValue::object({{"value", "v"}});
        });
    run(R"([{"platformRequest":{"id":"h-2","method":"fails"}},
            {"platformRequest":{"id":"h-3","method":"nothing","params":null}},
            {"platformRequest":{"id":"h-4","method":"vault.secret","params":{"slot":"device"}}},
            {"respond":{}}])");
    auto seen = received();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.at(4), JSONValue::parse(R"({"kind":"platform.response","id":"h-2","ok":false,
                                               "error":"Native authentication is unavailable."})"));
    EXPECT_EQ(seen.at(5), JSONValue::parse(R"({"kind":"platform.response","id":"h-3","ok":true})"));
    EXPECT_EQ(seen.at(6), JSONValue::parse(R"({"kind":"platform.response","id":"h-4","ok":true,
                                               "result":{"value":"v"}})"));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_FALSE(asked[1].second);
    EXPECT_EQ(asked[2].second, JSONValue::parse(R"({"slot":"device"})"));
    EXPECT_TRUE(client->isRunning());
}

TEST_F(RuntimeClientTest, PlatformRequestsRunSideBySide) {
    client->start(launch());
    Latch first(client.get());
    Latch second(client.get());
    int inFlight = 0;
    int answered = 0;
    client->setPlatformHandler(
        [&](std::string method, std::optional<JSONValue>) -> QCoro::Task<std::optional<JSONValue>> {
            ++inFlight;
            co_await (method == "first" ? first : second).wait();
            ++answered; // the answer is handed to the writer as this task goes on
            co_return JSONValue(method);
        });
    run(R"([{"platformRequest":{"id":"a","method":"first"}},
            {"platformRequest":{"id":"b","method":"second"}},{"respond":{}}])");
    ASSERT_TRUE(spinUntil([&] { return inFlight == 2; }));
    second.open();
    ASSERT_TRUE(spinUntil([&] { return answered == 1; }));
    first.open();
    ASSERT_TRUE(spinUntil([&] { return answered == 2; }));
    auto seen = received();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.at(1), JSONValue::parse(R"({"kind":"platform.response","id":"b","ok":true,
                                               "result":"second"})"));
    EXPECT_EQ(seen.at(2)->member("id"), JSONValue("a"));
}

TEST_F(RuntimeClientTest, LaunchesWithExactlyTheConfiguredEnvironment) {
    setenv("TORVANE_APP_ONLY", "1", 1);
    auto config = launch();
    config.environment["TORVANE_GIVEN"] = "yes";
    client->start(config);
    const auto pid = client->processIdentifier();
    client->start(launch()); // a second start changes nothing
    EXPECT_EQ(client->processIdentifier(), pid);
    auto env = await(client->call<std::map<std::string, std::string>>("test.environment"));
    ASSERT_FALSE(env.error) << env.errorText();
    std::map<std::string, std::string> expected(config.environment.begin(),
                                                config.environment.end());
    EXPECT_EQ(*env.value, expected);
    unsetenv("TORVANE_APP_ONLY");
}

TEST_F(RuntimeClientTest, ALaunchFailureLeavesTheClientIdle) {
    auto config = launch();
    config.executableURL = workDir / "missing-node";
    EXPECT_THROW(client->start(config), RuntimeLaunchError);
    EXPECT_FALSE(client->processIdentifier());
    client->start(launch());
    EXPECT_FALSE(await(client->call("test.echo")).error);
}

TEST_F(RuntimeClientTest, WritingToAHostThatHasGoneFailsTheSend) {
    client->start(launch());
    // The host exits while a helper of its keeps the output open: the link is not over yet,
    // but nobody reads the input any more. The helper holds on until the test closes its end
    // of a named pipe.
    const fs::path release = workDir / "release-output";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    const int releaseEnd = ::open(release.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(releaseEnd, 0);
    const std::string holding = R"([{"holdOutput":")" + release.string() + R"("},{"exit":0}])";
    auto out = watch(client->call("test.run", actions(holding.c_str())));
    ASSERT_TRUE(spinUntil([&] { return !client->isRunning(); }));
    EXPECT_EQ(await(client->call("test.echo")).errorText(), "The local runtime is not running.");
    // SIGPIPE would end this test program; the write fails the send instead.
    auto event = await(client->sendPlatformEvent("s", JSONValue::object({{"x", 1}})));
    EXPECT_THAT(event.errorText(), HasSubstr("Broken pipe"));
    // A line posted while the writer is idle is written from this thread: the write is dropped
    // the same way, and the thread keeps its own signal mask with no SIGPIPE left pending.
    client->postPlatformEvent("s", JSONValue::object({{"x", 2}}));
    sigset_t mask;
    sigset_t pending;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_TRUE(client->processIdentifier()) << "the link lasts while the output is held";
    // Once the helper lets the output go, the link ends as for any exit.
    ::close(releaseEnd);
    waitForExitHandling();
    EXPECT_EQ(exits, std::vector<std::int32_t>{0});
    EXPECT_TRUE(out->done);
}

TEST_F(RuntimeClientTest, LinesGoOutWholeAndInTheOrderPosted) {
    client->start(launch());
    ASSERT_FALSE(await(client->call("test.echo")).error);
    const pid_t host = *client->processIdentifier();
    auto post = [&](int n) { client->postPlatformEvent("s", JSONValue::object({{"n", n}})); };

    // While the host reads nothing, a line bigger than the pipe holds goes out in part and the
    // rest later, without holding this thread up; no line posted meanwhile, from here or from
    // another thread, comes between its parts or before it.
    ASSERT_EQ(::kill(host, SIGSTOP), 0);
    const JSONValue big(std::string(3 << 20, 'b'));
    auto bigEcho = watch(client->call<JSONValue>("test.echo", big));
    auto first = watch(client->call<JSONValue>("test.echo", JSONValue(-1)));
    std::thread([&] {
        for (int n = 0; n < 3; ++n) {
            post(-1 - n);
        }
    }).join();
    auto second = watch(client->call<JSONValue>("test.echo", JSONValue(-2)));
    ASSERT_EQ(::kill(host, SIGCONT), 0);
    ASSERT_TRUE(spinUntil([&] { return bigEcho->done && first->done && second->done; }));
    EXPECT_EQ(bigEcho->value, big);
    EXPECT_EQ(first->value, JSONValue(-1));
    EXPECT_EQ(second->value, JSONValue(-2));

    // Calls from this thread and events from another at the same time, written by whichever
    // thread finds the writer idle: each sender's lines arrive in its order.
    constexpr int count = 300;
    std::vector<std::shared_ptr<Outcome<JSONValue>>> calls;
    std::thread events([&] {
        for (int n = 0; n < count; ++n) {
            post(n);
        }
    });
    for (int n = 0; n < count; ++n) {
        calls.push_back(watch(client->call<JSONValue>("test.echo", JSONValue(n))));
    }
    events.join();
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const auto& c) { return c->done; });
    }));
    for (int n = 0; n < count; ++n) {
        EXPECT_EQ(calls[static_cast<std::size_t>(n)]->value, JSONValue(n));
    }

    // What the host received, one entry a whole line: requests by their parameters, events by
    // their number.
    std::vector<std::string> lines;
    std::vector<std::int64_t> requests;
    std::vector<std::int64_t> pushed;
    const auto seen = received();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto message = *seen.at(i);
        const auto params = message.member("params");
        if (message.member("kind") == JSONValue("platform.event")) {
            const auto n = message.member("event")->member("n")->integerValue().value_or(0);
            lines.push_back("event " + std::to_string(n));
            pushed.push_back(n);
        } else if (params && params->stringValue()) {
            lines.push_back("request big");
        } else if (params) {
            const auto n = params->integerValue().value_or(0);
            lines.push_back("request " + std::to_string(n));
            requests.push_back(n);
        } else {
            lines.push_back("request");
        }
    }
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
              (std::vector<std::string>{"request", "request big", "request -1", "event -1",
                                        "event -2", "event -3", "request -2"}));
    std::vector<std::int64_t> inOrder{-1, -2};
    for (int n = 0; n < count; ++n) {
        inOrder.push_back(n);
    }
    EXPECT_EQ(requests, inOrder);
    inOrder = {-1, -2, -3};
    for (int n = 0; n < count; ++n) {
        inOrder.push_back(n);
    }
    EXPECT_EQ(pushed, inOrder);
    EXPECT_THAT(journal(), Not(HasSubstr("bad line")));
}

TEST_F(RuntimeClientTest, StopsAHostThatExitsOnItsOwn) {
    EXPECT_TRUE(await(client->stop()).done); // nothing to stop
    const int before = openDescriptors();
    client->start(launch());
    auto pending = watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])")));
    EXPECT_FALSE(await(client->call("test.echo")).error);
    await(client->stop());
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->errorText(), "The local runtime is not running.");
    EXPECT_FALSE(client->processIdentifier());
    EXPECT_THAT(journal(), HasSubstr("input ended"));
    EXPECT_THAT(journal(), Not(HasSubstr("sigterm")));
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(captured.empty());
    EXPECT_EQ(timers->pendingCount(), 0u);
    auto event = await(client->sendPlatformEvent("s-1", JSONValue::object({{"type", "x"}})));
    EXPECT_EQ(event.errorText(), "The local runtime is not running.");
    // Pipes, the reader's wake-up and the process are all let go. A descriptor of an earlier
    // test's host may still be open in the count taken before and close meanwhile.
    EXPECT_TRUE(spinUntil([&] { return openDescriptors() <= before; }, 5s))
        << openDescriptors() << " open, " << before << " before";
}

TEST_F(RuntimeClientTest, StopsAStubbornHostWithSignals) {
    client->start(launch("stubborn-host.json"));
    auto pending = watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])")));
    EXPECT_FALSE(await(client->call("test.echo")).error);
    auto stopping = watch(client->stop());
    ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; }));
    EXPECT_EQ(timers->untilNext(), std::chrono::seconds(130));
    ASSERT_TRUE(spinUntil([&] { return journal().find("input ended") != std::string::npos; }));
    timers->advance(129s);
    EXPECT_FALSE(stopping->done);
    timers->advance(1s); // 130 s: SIGTERM, which this host ignores
    ASSERT_TRUE(spinUntil([&] { return journal().find("sigterm") != std::string::npos; }));
    ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; }));
    EXPECT_EQ(timers->untilNext(), std::chrono::seconds(1));
    EXPECT_FALSE(stopping->done);
    timers->advance(1s); // then SIGKILL
    ASSERT_TRUE(spinUntil([&] { return stopping->done; }));
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->errorText(), "The local runtime exited with status -1.");
    EXPECT_FALSE(client->processIdentifier());
    EXPECT_TRUE(exits.empty());
    // A new host starts cleanly afterwards.
    client->start(launch());
    EXPECT_FALSE(await(client->call("test.echo")).error);
}

TEST_F(RuntimeClientTest, AStopAfterTheOutputEndedStillClosesTheHostsInput) {
    // The host closes its output, ignores the terminate signal that follows, and exits as soon as
    // its input ends: the stop must close that input although the link is already down.
    client->start(launch("deaf-to-terminate.json"));
    auto closing = run(R"([{"closeOutput":true}])");
    EXPECT_EQ(closing.errorText(), "The local runtime is not running.");
    ASSERT_TRUE(spinUntil([&] { return journal().find("sigterm") != std::string::npos; }));
    EXPECT_FALSE(client->isRunning());
    auto stopping = watch(client->stop());
    ASSERT_TRUE(spinUntil([&] { return stopping->done; }))
        << "the host was left waiting for the end of its input";
    EXPECT_THAT(journal(), HasSubstr("input ended"));
    EXPECT_FALSE(client->processIdentifier());
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(RuntimeClientTest, AStopIsNotHeldUpByAWriteToAHostThatNoLongerReads) {
    client->start(launch("stubborn-host.json"));
    // The host ignores the terminate signal only once its script runs. One that is still
    // starting (slow on a loaded machine) is ended by that signal, the stop's own after its
    // first wait included, and its end would read here as a stop that went wrong.
    ASSERT_FALSE(await(client->call("test.echo")).error);
    // The host hangs, so a line bigger than the pipe can hold never gets written out.
    auto hung = watch(client->call<JSONValue>("test.run", actions(R"([{"spin":60000}])")));
    auto big = watch(client->call<JSONValue>("test.echo", JSONValue(std::string(8 << 20, 'a'))));
    auto stopping = watch(client->stop());
    // What each side is in, for a failure.
    const auto state = [&] {
        std::string out = "big: " + std::string(big->done ? big->errorText() : "waiting");
        out += "; hung: " + std::string(hung->done ? hung->errorText() : "waiting");
        out += "; stop: " + std::string(stopping->done ? "done" : "waiting");
        out += "; running: " + std::to_string(client->isRunning());
        out +=
            "; pid: " + (client->processIdentifier() ? std::to_string(*client->processIdentifier())
                                                     : std::string("none"));
        out += "; last status: " + (client->lastTerminationStatus()
                                        ? std::to_string(*client->lastTerminationStatus())
                                        : std::string("none"));
        out += "; timers: " + std::to_string(timers->pendingCount());
        out += "; unexpected exits: " + std::to_string(exits.size());
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::ifstream wchan(task.path() / "wchan");
            std::string name, where;
            std::getline(comm, name);
            std::getline(wchan, where);
            out.append("\n thread ").append(name).append(": ").append(where);
        }
        return out + "\njournal:\n" + journal() + "log:\n" + allLog();
    };
    // The input closes although the write had no room: the stop goes on to its waits.
    ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; })) << state();
    ASSERT_TRUE(spinUntil([&] { return big->done; })) << state();
    EXPECT_EQ(big->errorText(), "The local runtime is not running.");
    timers->advance(130s);
    ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; })) << state();
    timers->advance(1s);
    ASSERT_TRUE(spinUntil([&] { return stopping->done && hung->done; })) << state();
    EXPECT_EQ(hung->errorText(), "The local runtime exited with status -1.") << state();
    EXPECT_FALSE(client->processIdentifier());
    // A new host starts and is written to as before.
    client->start(launch());
    EXPECT_FALSE(await(client->call("test.echo")).error);
}

TEST_F(RuntimeClientTest, ACancelledStopSkipsTheWaits) {
    client->start(launch("stubborn-host.json"));
    auto pending = watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])")));
    EXPECT_FALSE(await(client->call("test.echo")).error);
    std::stop_source cancelled;
    cancelled.request_stop();
    auto stopped = await(client->stop(cancelled.get_token()));
    EXPECT_TRUE(stopped.done);
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->errorText(), "The local runtime exited with status -1.");
    EXPECT_TRUE(exits.empty());
}

TEST_F(RuntimeClientTest, EndingTheClientFinishesEveryWaitingCallerAtOnce) {
    // A caller whose frame holds a marker: the marker goes when the frame finishes, and stays
    // for good with a frame left suspended.
    const auto caller = [](RuntimeClient& c, std::shared_ptr<int> marker) -> QCoro::Task<void> {
        (void)marker;
        co_await c.call("test.run", actions(R"([{"hold":true}])"), 60s);
    };
    enum class Ending { destroyed, destroyedWithTheResumeQueued, endedInPlace };
    struct Case {
        Ending ending;
        const char* error;
    };
    for (const auto& c : {Case{Ending::destroyed, "The local runtime is not running."},
                          Case{Ending::destroyedWithTheResumeQueued,
                               "The local runtime request is no longer active."},
                          Case{Ending::endedInPlace, "The local runtime is not running."}}) {
        const auto name = static_cast<int>(c.ending);
        auto ending = std::make_unique<RuntimeClient>(timers);
        ending->start(launch());
        ASSERT_FALSE(await(ending->call("test.echo")).error) << name;
        const pid_t pid = *ending->processIdentifier();
        auto marker = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = marker;
        auto out = watch(caller(*ending, std::move(marker)));
        ASSERT_EQ(ending->pendingCount(), 1u);
        // No turn of the event loop from here on: each ending finishes the caller by itself.
        switch (c.ending) {
        case Ending::destroyed:
            ending.reset();
            break;
        case Ending::destroyedWithTheResumeQueued:
            ending->cancelPendingRequests();
            ending.reset();
            break;
        case Ending::endedInPlace:
            ending->endNow();
            EXPECT_FALSE(ending->isRunning()) << name;
            EXPECT_FALSE(ending->processIdentifier()) << name;
            break;
        }
        EXPECT_TRUE(out->done) << name;
        EXPECT_EQ(out->errorText(), c.error) << name;
        EXPECT_TRUE(watched.expired()) << name << ": the caller's frame was left suspended";
        EXPECT_EQ(timers->pendingCount(), 0u) << name;
        EXPECT_TRUE(::kill(pid, 0) == -1 && errno == ESRCH) << name << ": the host was reaped";
        if (ending) {
            // The client that ended in place starts a new host.
            ending->start(launch());
            EXPECT_FALSE(await(ending->call("test.echo")).error);
        }
    }
}

TEST_F(RuntimeClientTest, EndingTheLinkFinishesAStopThatWaitsForTheHostAtOnce) {
    // At the app's exit no event loop runs after the link ends: a stop resumed only through it
    // would stay suspended for good, with its callers.
    const auto stopper = [](RuntimeClient& c, std::shared_ptr<int> marker) -> QCoro::Task<void> {
        (void)marker;
        co_await c.stop();
    };
    struct Case {
        const char* name;
        bool destroyed;    // the client is destroyed, or only its link ended
        bool inputClosing; // the stop waits for the input's close, or for the host's exit
    };
    const Case cases[] = {
        {"destroyed while the host is awaited", true, false},
        {"ended while the host is awaited", false, false},
        {"destroyed while the input closes", true, true},
        {"ended while the input closes", false, true},
    };
    for (const auto& c : cases) {
        auto ending = std::make_unique<RuntimeClient>(timers);
        ending->start(launch("stubborn-host.json"));
        ASSERT_FALSE(await(ending->call("test.echo")).error) << c.name;
        const pid_t pid = *ending->processIdentifier();
        auto marker = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = marker;
        auto stopping = watch(stopper(*ending, std::move(marker)));
        if (!c.inputClosing) {
            // The stop waits for the host, which ignores the end of its input, to exit.
            ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; })) << c.name;
        }
        // Otherwise the close is handed to the writer's thread, and no turn of the event loop
        // has told the stop of its end yet.
        if (c.destroyed) {
            ending.reset();
        } else {
            ending->endNow();
        }
        EXPECT_TRUE(stopping->done) << c.name;
        EXPECT_FALSE(stopping->error) << c.name;
        EXPECT_TRUE(watched.expired()) << c.name << ": the stop's frame was left suspended";
        EXPECT_EQ(timers->pendingCount(), 0u) << c.name;
        EXPECT_TRUE(::kill(pid, 0) == -1 && errno == ESRCH) << c.name << ": the host was reaped";
        if (ending) {
            // The link ended in place starts a new host.
            ending->start(launch());
            EXPECT_FALSE(await(ending->call("test.echo")).error) << c.name;
            // A close told late finds the new host's stop unaffected.
            QCoreApplication::processEvents();
            EXPECT_TRUE(ending->isRunning()) << c.name;
        }
    }
}

TEST_F(RuntimeClientTest, EndingTheLinkFinishesTheExitHandlingThatWaitsForTheHostsOutput) {
    // The host exits while a helper of its keeps its output open: the handling of the exit (the
    // stop's, and the one the exit itself starts) waits for the end of that output. At the app's
    // exit no event loop runs after the link ends: a handling resumed only through it would stay
    // suspended for good, with the stop, its callers and the unreaped host.
    const auto stopper = [](RuntimeClient& c, std::shared_ptr<int> marker) -> QCoro::Task<void> {
        (void)marker;
        co_await c.stop();
    };
    const auto exited = [](pid_t pid) {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    };
    for (const bool destroyed : {true, false}) {
        const std::string name = destroyed ? "destroyed" : "ended in place";
        auto ending = std::make_unique<RuntimeClient>(timers);
        // This host outlives the end of its input, until the terminate signal.
        ending->start(launch("ends-on-terminate.json"));
        const fs::path release = workDir / ("release-output-" + std::to_string(destroyed));
        ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0) << name;
        const int releaseEnd = ::open(release.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(releaseEnd, 0) << name;
        const std::string holding =
            R"([{"holdOutput":")" + release.string() + R"("},{"respond":{}}])";
        ASSERT_FALSE(await(ending->call("test.run", actions(holding.c_str()))).error) << name;
        const pid_t pid = *ending->processIdentifier();
        auto marker = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = marker;
        auto stopping = watch(stopper(*ending, std::move(marker)));
        ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; })) << name;
        timers->advance(130s); // SIGTERM, which ends the host
        // The host has exited and the stop's wait for it is over: both handlings of the exit now
        // wait for the output, which the helper holds.
        ASSERT_TRUE(spinUntil([&] { return exited(pid) && timers->pendingCount() == 0; })) << name;
        EXPECT_FALSE(stopping->done) << name;
        // No turn of the event loop from here on: the ending finishes both by itself.
        if (destroyed) {
            ending.reset();
        } else {
            ending->endNow();
        }
        EXPECT_TRUE(stopping->done) << name;
        EXPECT_FALSE(stopping->error) << name;
        EXPECT_TRUE(watched.expired()) << name << ": the stop's frame was left suspended";
        EXPECT_TRUE(::kill(pid, 0) == -1 && errno == ESRCH)
            << name << ": the host was left unreaped by a handling of its exit";
        ::close(releaseEnd);
        if (ending) {
            // The link ended in place starts a new host.
            ending->start(launch());
            EXPECT_FALSE(await(ending->call("test.echo")).error) << name;
        }
    }
}

TEST_F(RuntimeClientTest, AStopUnderWayWhenTheClientIsDestroyedFinishesAndLetsTheHostGo) {
    auto ending = std::make_unique<RuntimeClient>(timers);
    ending->start(launch("stubborn-host.json"));
    ASSERT_FALSE(await(ending->call("test.echo")).error);
    const pid_t pid = *ending->processIdentifier();
    auto stopping = watch(ending->stop());
    // The stop waits for the host, which ignores the end of its input, to exit.
    ASSERT_TRUE(spinUntil([&] { return timers->pendingCount() == 1; }));
    ending.reset();
    // A stop left waiting would hold the host, unreaped, for good.
    EXPECT_TRUE(spinUntil([&] { return stopping->done; }));
    EXPECT_TRUE(spinUntil([&] { return ::kill(pid, 0) == -1 && errno == ESRCH; }))
        << "the host was not reaped";
    EXPECT_EQ(timers->pendingCount(), 0u) << "the stop's wait was left with the timers";
}

TEST_F(RuntimeClientTest, ABadLineDuringAStopIsNotLogged) {
    client->start(launch("bad-line-at-stop.json"));
    auto pending = watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])")));
    EXPECT_FALSE(await(client->call("test.echo")).error);
    await(client->stop());
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->errorText(), "The local runtime sent an invalid message.");
    EXPECT_THAT(allLog(), Not(HasSubstr("invalid message")));
    EXPECT_TRUE(exits.empty());
}

TEST_F(RuntimeClientTest, ReportsAHostThatEndsOnItsOwn) {
    struct Case {
        const char* actions;
        std::int32_t status;
    };
    for (const auto& c :
         std::vector<Case>{{R"([{"exit":3}])", 3}, {R"([{"signal":"SIGSEGV"}])", SIGSEGV}}) {
        exits.clear();
        captured.clear();
        client->start(launch());
        auto out = run(c.actions);
        EXPECT_EQ(out.errorText(), "The local runtime is not running.");
        waitForExitHandling();
        EXPECT_EQ(exits, std::vector<std::int32_t>{c.status});
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0].first, "runtime_exited");
        EXPECT_EQ(captured[0].second,
                  (std::map<std::string, JSONValue>{{"status", JSONValue(c.status)}}));
        EXPECT_THAT(journal(), Not(HasSubstr("sigterm")));
    }
}

TEST_F(RuntimeClientTest, CallsRunInsideTheAnalyticsWrapper) {
    std::vector<std::string> wrapped;
    client->setAnalyticsResponse(
        [&](const std::string& method,
            std::function<QCoro::Task<void>()> operation) -> QCoro::Task<void> {
            wrapped.push_back(method);
            co_await operation();
        });
    client->start(launch());
    EXPECT_EQ(await(client->call<JSONValue>("test.echo", JSONValue(2))).value, JSONValue(2));
    EXPECT_EQ(await(client->call("test.run", actions(R"([{"respond":{"ok":false,"error":"E"}}])")))
                  .errorText(),
              "E");
    EXPECT_FALSE(await(client->call("test.echo", 5s)).error);
    // Parameters that cannot be written fail inside the wrapper too, without a line and without
    // using a number.
    auto unwritable = await(client->call<JSONValue>("test.echo", std::nan("")));
    EXPECT_TRUE(unwritable.error);
    EXPECT_EQ(wrapped,
              (std::vector<std::string>{"test.echo", "test.run", "test.echo", "test.echo"}));
    EXPECT_FALSE(await(client->call("test.echo")).error);
    auto after = received();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.at(3)->member("id"), JSONValue("native-4"));
}

TEST_F(RuntimeClientTest, DecodesTheTwentyEventsFromTheHostsOutput) {
    std::ifstream in(sourceDir / "tests/Torvane/runtime/fixtures/event-lines.jsonl");
    const std::string lines(std::istreambuf_iterator<char>(in), {});
    client->start(launch());
    auto out = await(client->call<JSONValue>(
        "test.run",
        JSONValue::object({{"actions", JSONValue::array({
                                           JSONValue::object({{"raw", lines}}),
                                           JSONValue::object({{"respond", JSONValue::object({})}}),
                                       })}})));
    ASSERT_FALSE(out.error) << out.errorText();
    std::vector<RuntimeEvent> events;
    while (auto e = client->events().tryNext()) {
        events.push_back(std::move(*e));
    }
    // One event of each kind, in the order of the alternatives.
    ASSERT_EQ(events.size(), 20u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].payload().index(), i);
    }
    const auto* versions = events[0].get<RuntimeEvent::VersionsChanged>();
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->version, "v7");
    EXPECT_EQ(versions->arm, "b");
    ASSERT_TRUE(versions->flags);
    EXPECT_EQ(versions->flags->justInTimeShows, torvane::contracts::JustInTimeShows::window);
    EXPECT_EQ(versions->revision, 12);
    EXPECT_FALSE(events[2].get<RuntimeEvent::BrowserPage>()->event.id.empty());
    EXPECT_EQ(events[5].get<RuntimeEvent::FirstSuggestionCheckpoint>()->checkpoint, 3);
    EXPECT_EQ(events[8].get<RuntimeEvent::RecorderUpdated>()->snapshot.state,
              RecorderState::recording);
    EXPECT_EQ(events[13].get<RuntimeEvent::RuntimeUpdateRequired>()->message,
              "Update Torvane to keep going.");
    const auto* connection = events[14].get<RuntimeEvent::RuntimeConnection>();
    EXPECT_FALSE(connection->connected);
    EXPECT_EQ(connection->error, "offline");
    EXPECT_EQ(connection->status, "retrying");
    EXPECT_TRUE(events[19].get<RuntimeEvent::AgentActing>()->acting);
}

TEST_F(RuntimeClientTest, ADeepKnowledgeTreeCrossesTheLinkUpToTheNestingLimit) {
    // A "roruz.updated" line whose tree is one chain of folders `levels` deep.
    const auto deepEvent = [](int levels) {
        std::string line =
            R"({"kind":"event","event":{"type":"roruz.updated","snapshot":)"
            R"({"status":{"backend":"codex","pageCount":1,"running":false},"tree":[)";
        for (int i = 0; i < levels; ++i) {
            line += R"({"name":"n","path":"p","children":[)";
        }
        for (int i = 0; i < levels; ++i) {
            line += "]}";
        }
        return line + "]}}}\n";
    };
    const auto send = [](const std::string& line) {
        return JSONValue::object(
            {{"actions",
              JSONValue::array({JSONValue::object({{"raw", line}}),
                                JSONValue::object({{"respond", JSONValue::object({})}})})}});
    };
    // Each folder takes two levels and the envelope five: 990 folders nest the line about 1,985
    // levels deep, inside the limit of every reader of runtime text.
    constexpr int levels = 990;
    static_assert(2 * levels + 5 < torvane::contracts::maxNestingDepth);
    client->start(launch());
    auto pending = watch(client->call<JSONValue>("test.run", actions(R"([{"hold":true}])")));
    auto out = await(client->call<JSONValue>("test.run", send(deepEvent(levels))));
    ASSERT_FALSE(out.error) << out.errorText();
    auto event = client->events().tryNext();
    ASSERT_TRUE(event);
    const auto* roruz = event->get<RuntimeEvent::RoruzUpdated>();
    ASSERT_TRUE(roruz);
    int depth = 0;
    for (const auto* node = &roruz->snapshot.tree; !node->empty();
         node = &*node->front().children) {
        ++depth;
    }
    EXPECT_EQ(depth, levels);
    EXPECT_TRUE(client->isRunning());
    EXPECT_FALSE(pending->done);
    EXPECT_FALSE(await(client->call("test.echo")).error);

    // Past the limit the line is refused like any line that does not read, and the link ends.
    const auto invalid = "The local runtime sent an invalid message.";
    auto refused = await(client->call<JSONValue>(
        "test.run", send(deepEvent(static_cast<int>(torvane::contracts::maxNestingDepth)))));
    EXPECT_EQ(refused.errorText(), invalid);
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->errorText(), invalid);
    EXPECT_THAT(allLog(), HasSubstr("[runtime] invalid message: data corrupted at the root: The "
                                    "given data was not valid JSON: too deep\n"));
}

TEST_F(RuntimeClientTest, ManyLargeLinesCrossOneLink) {
    // Each line's parsed tree is many times the reader's first block. Large chat snapshots come
    // one after another for the whole life of a link, so how the reader's memory behaves after
    // dozens of them matters, not after one.
    client->start(launch());
    struct Batch {
        std::int64_t bytes;
        int lines;
    };
    for (const auto& batch : {Batch{1'000'000, 40}, Batch{10'000'000, 6}, Batch{65'331, 40}}) {
        const auto params = JSONValue::object({{"bytes", batch.bytes}});
        for (int line = 1; line <= batch.lines; ++line) {
            const auto out = await(client->call("bench.event", params));
            ASSERT_FALSE(out.error)
                << batch.bytes << "-byte line " << line << ": " << out.errorText();
            // The event line went out before its answer and arrives first.
            const auto event = client->events().tryNext();
            ASSERT_TRUE(event && event->get<RuntimeEvent::AgentActing>())
                << batch.bytes << "-byte line " << line;
        }
    }
    EXPECT_TRUE(client->isRunning());
    EXPECT_TRUE(exits.empty());
}

TEST_F(RuntimeClientTest, AnEventWhosePayloadDoesNotReadEndsTheLink) {
    client->start(launch());
    auto pending = watch(client->call("test.run", actions(R"([{"hold":true}])")));
    auto out = run(R"([{"event":{"type":"suggestions.updated","snapshot":null}}])");
    EXPECT_EQ(out.errorText(), "The local runtime sent an invalid message.");
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->errorText(), "The local runtime sent an invalid message.");
    EXPECT_FALSE(client->events().tryNext());
}
