#include "internal/host/Relay.h"

#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/Conn.h"
#include "internal/wire/JsonMembers.h"
#include "internal/wire/TrustedUser.h"
#include "tests/internal/host/FdStream.h"
#include "tests/internal/host/LargestAllocation.h"
#include "tests/internal/host/RunningRelay.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

using namespace torvane;
using namespace torvane::host;
using torvane::testing::FdStream;
using torvane::testing::Pipe;
using torvane::testing::RunningRelay;
using torvane::testing::readWholeFile;
using torvane::testing::TempDir;
using wire::Conn;
using wire::parseJson;

namespace {

json::value readReply(Conn& conn) {
    conn.setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    return parseJson(conn.readFrame());
}

} // namespace

TEST(RelayRewrite, IdsAreReplacedAndSessionsFound) {
    Logger logger(-1);
    Pipe a, b;
    Relay relay(Config{}, logger, a.releaseRead(), b.releaseWrite());

    const std::string noId = R"({"method":"x",  "params":{"session_id":"s9"}})";
    auto r = relay.rewriteClientRequest(noId);
    EXPECT_EQ(r.payload, noId);
    EXPECT_FALSE(r.relayId);
    EXPECT_EQ(r.sessionId, "s9");

    r = relay.rewriteClientRequest(R"({"id":7,"method":"m","params":{"session_id":3}})");
    EXPECT_EQ(r.payload, R"({"id":"host:1","method":"m","params":{"session_id":3}})");
    EXPECT_EQ(r.originalId, "7");
    EXPECT_FALSE(r.sessionId);

    r = relay.rewriteClientRequest(R"({"params":"x", "id" : null,"b":9007199254740993})");
    EXPECT_EQ(r.payload, R"({"params":"x", "id" : "host:2","b":9007199254740993})");
    EXPECT_EQ(r.originalId, "null");

    EXPECT_THROW(relay.rewriteClientRequest("[1]"), wire::Error);
    EXPECT_EQ(
        Relay::clientErrorPayload("null", "bad <x>"),
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"bad \u003cx\u003e"}})");
    EXPECT_EQ(Relay::clientErrorPayload("1.0", "x"),
              R"({"jsonrpc":"2.0","id":1.0,"error":{"code":-32000,"message":"x"}})");
}

TEST(Relay, ForwardsTheClientsBytesWithOnlyTheIdReplacedBothWays) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    // "$ID" stands for the relay id of the case.
    struct Case {
        std::string request;
        std::string forwarded;
        std::string reply;
        std::string delivered;
    };
    const Case cases[] = {
        {R"({"jsonrpc":"2.0", "id": 12345678901234567890, "method":"call",)"
         R"("params":{"a":2.2222222222222223e+42,"b":9007199254740993,"c":"\u00e9<&>"}})",
         R"({"jsonrpc":"2.0", "id": $ID, "method":"call",)"
         R"("params":{"a":2.2222222222222223e+42,"b":9007199254740993,"c":"\u00e9<&>"}})",
         R"({ "result" : [ 9007199254740993, 1.0 ], "id" : $ID })",
         R"({ "result" : [ 9007199254740993, 1.0 ], "id" : 12345678901234567890 })"},
        {R"({"id":2.0,"method":"m"})", R"({"id":$ID,"method":"m"})", R"({"id":$ID,"result":-0})",
         R"({"id":2.0,"result":-0})"},
        {R"({"id":"cli-\"1\"","method":"m"})", R"({"id":$ID,"method":"m"})",
         R"({"id":$ID,"result":{}})", R"({"id":"cli-\"1\"","result":{}})"},
        {R"({"id":{"nested":[1, 2]},"method":"m"})", R"({"id":$ID,"method":"m"})",
         R"({"id":$ID,"error":{"code":1}})", R"({"id":{"nested":[1, 2]},"error":{"code":1}})"},
        // Every top-level "id" is the relay's; the reply gets back the last (the one a
        // decoder keeps).
        {R"({"id":1,"method":"m","id":2})", R"({"id":$ID,"method":"m","id":$ID})",
         R"({"id":$ID,"result":1})", R"({"id":2,"result":1})"},
        {R"({"\u0069d":5,"method":"m"})", R"({"\u0069d":$ID,"method":"m"})",
         R"({"id":$ID,"result":1})", R"({"id":5,"result":1})"},
    };
    int next = 0;
    for (const auto& c : cases) {
        const std::string id = "\"host:" + std::to_string(++next) + "\"";
        auto withId = [&](std::string text) {
            for (auto at = text.find("$ID"); at != std::string::npos; at = text.find("$ID")) {
                text.replace(at, 3, id);
            }
            return text;
        };
        a->writeFrame(c.request);
        EXPECT_EQ(wire::readFrame(relay.extensionIn, 0), withId(c.forwarded)) << c.request;
        relay.extensionSends(withId(c.reply));
        a->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
        EXPECT_EQ(a->readFrame(), c.delivered) << c.request;
    }
}

TEST(Relay, UndecodableRequestsAreAnsweredUnderTheIdTheyShow) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    struct Case {
        std::string frame;
        std::string id; // the answer's id, as text
    };
    const Case cases[] = {
        {R"({"id":"x","method":"m","params":{"n":-1e400}})", R"("x")"},
        {R"({"id":12345678901234567890,"method":)", "12345678901234567890"},
        {R"({"id":4,"params":[1,,2]})", "4"},
        {R"({"id":"x" "method":"m"})", R"("x")"},
        // Not readable: broken before the id, out of range, not text, too long, or not an
        // object at all.
        {R"({"params":[1,,2],"id":4})", "null"},
        {R"({"id":1e400,"method":"m"})", "null"},
        {R"({"id":1x,"method":"m"})", "null"},
        {"{\"id\":\"\xff\",\"n\":1e400}", "null"},
        {R"({"id":{"a":1},"n":1e400})", "null"},
        {R"({"id":")" + std::string(5000, 'i') + R"(","n":1e400})", "null"},
        {R"({"id":7)", "null"},
        {"{broken", "null"},
        {R"([{"id":1},1e400])", "null"},
    };
    for (const auto& c : cases) {
        a->writeFrame(c.frame);
        a->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
        const std::string reply = a->readFrame();
        EXPECT_EQ(wire::jsonMemberText(reply, "id"), c.id) << c.frame;
        EXPECT_EQ(wire::parseJson(reply).at("error").at("code"), json::value(-32000)) << c.frame;
    }
    // None of them reached the extension.
    a->writeFrame(R"({"id":"after","method":"ok"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:1","method":"ok"})"));
}

TEST(Relay, RoutesRepliesRestoresIdsAndBroadcastsTheRest) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    EXPECT_NE(relay.firstLogLine.find("msg=\"torvane-browser native host listening\" socket="),
              std::string::npos)
        << relay.firstLogLine;
    EXPECT_TRUE(relay.path.starts_with(dir.path + "/"));
    EXPECT_TRUE(relay.path.ends_with(".sock"));

    struct stat st {};
    ASSERT_EQ(::stat(relay.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path + "/active.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto record = readActiveSocketRecord(dir.path);
    EXPECT_EQ(record.socketPath, relay.path);
    EXPECT_EQ(record.pid, ::getpid());

    auto a = relay.connect();
    auto b = relay.connect();
    a->writeFrame(R"({"jsonrpc":"2.0","id":7,"method":"getTabs","params":{}})");
    EXPECT_EQ(relay.extensionReceives(),
              parseJson(R"({"jsonrpc":"2.0","id":"host:1","method":"getTabs","params":{}})"));
    b->writeFrame(R"({"id":"cli-1","method":"ping"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:2","method":"ping"})"));
    a->writeFrame(R"({"id":"cli-1","method":"ping"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:3","method":"ping"})"));

    // Replies in another order than the requests; each reaches its own client.
    relay.extensionSends(R"({"id":"host:3","result":"a-second"})");
    relay.extensionSends(R"({"id":"host:2","result":"b"})");
    relay.extensionSends(R"({"id":"host:1","result":{"tabs":[]}})");
    EXPECT_EQ(readReply(*a), parseJson(R"({"id":"cli-1","result":"a-second"})"));
    EXPECT_EQ(readReply(*a), parseJson(R"({"id":7,"result":{"tabs":[]}})"));
    EXPECT_EQ(readReply(*b), parseJson(R"({"id":"cli-1","result":"b"})"));

    // Events, numeric ids and unknown text ids go to everybody unchanged.
    for (const char* frame : {R"({"method":"onCDPEvent","params":{"x":1}})",
                              R"({"id":5,"result":1})", R"({"id":"ext-1","result":2})"}) {
        relay.extensionSends(frame);
        EXPECT_EQ(wire::compactJson(readReply(*a)), wire::compactJson(parseJson(frame)));
        EXPECT_EQ(wire::compactJson(readReply(*b)), wire::compactJson(parseJson(frame)));
    }

    // A request with a null id gets its reply with a null id.
    b->writeFrame(R"({"id":null,"method":"x"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:4","method":"x"})"));
    relay.extensionSends(R"({"id":"host:4","result":true})");
    EXPECT_EQ(readReply(*b), parseJson(R"({"id":null,"result":true})"));

    EXPECT_EQ(relay.endInput(), "");
    EXPECT_FALSE(std::filesystem::exists(relay.path));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/active.json"));
}

TEST(Relay, ReplyForADepartedClientReachesNobody) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    auto b = relay.connect();
    a->writeFrame(R"({"id":1,"method":"slow"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:1","method":"slow"})"));
    a->close();
    // B's own request is answered after A's late reply; B must see only its own.
    b->writeFrame(R"({"id":2,"method":"fast","params":{"session_id":"keep"}})");
    EXPECT_EQ(relay.extensionReceives().at("id"), json::value("host:2"));
    relay.extensionSends(R"({"id":"host:1","result":"late"})");
    relay.extensionSends(R"({"id":"host:2","result":"mine"})");
    EXPECT_EQ(readReply(*b), parseJson(R"({"id":2,"result":"mine"})"));
}

TEST(Relay, ReportsSessionsThatLostTheirLastClient) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    auto b = relay.connect();
    a->writeFrame(R"({"method":"n","params":{"session_id":"s1"}})");
    EXPECT_EQ(relay.extensionReceives().at("params").at("session_id"), json::value("s1"));
    a->writeFrame(R"({"method":"n","params":{"session_id":"b"}})");
    relay.extensionReceives();
    a->writeFrame(R"({"method":"n","params":{"session_id":"a"}})");
    relay.extensionReceives();
    b->writeFrame(R"({"id":1,"method":"n","params":{"session_id":"s1"}})");
    relay.extensionReceives();

    a->close();
    EXPECT_EQ(
        wire::compactJson(relay.extensionReceives()),
        R"({"jsonrpc":"2.0","method":"clientDisconnected","params":{"session_ids":["a","b"]}})");
    b->close();
    EXPECT_EQ(wire::compactJson(relay.extensionReceives()),
              R"({"jsonrpc":"2.0","method":"clientDisconnected","params":{"session_ids":["s1"]}})");
}

TEST(Relay, BadClientFramesAreAnsweredOrEndOnlyThatClient) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    auto b = relay.connect();

    // Not an object: an error reply with a null id, and the client stays.
    a->writeFrame("[1,2]");
    auto reply = readReply(*a);
    EXPECT_EQ(reply.at("error").at("code"), json::value(-32000));
    EXPECT_TRUE(reply.at("id").is_null());
    EXPECT_EQ(reply.at("error").at("message"),
              json::value("cannot decode JSON array as an object"));
    a->writeFrame("{broken");
    reply = readReply(*a);
    EXPECT_TRUE(reply.at("id").is_null());

    // Above what the browser delivers to an extension: refused with the request's id.
    std::string big = R"({"id":"big","method":"call","params":{"blob":")" +
                      std::string(kExtensionMessageLimit, 'x') + "\"}}";
    a->writeFrame(big);
    reply = readReply(*a);
    EXPECT_EQ(reply.at("id"), json::value("big"));
    EXPECT_EQ(std::string(reply.at("error").at("message").as_string())
                  .rfind("request too large for the browser extension: ", 0),
              0u);
    a->writeFrame(R"({"id":"after","method":"ok"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:1","method":"ok"})"));

    // A frame that announces more than 64 MiB ends client A only.
    const auto header = wire::encodeLength(wire::kMaxFrameSize + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", relay.path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::write(fd, header.data(), 4), 4);
    FdStream raw{fd};
    EXPECT_THROW(wire::readFrame(raw, 0), wire::Error); // closed by the relay
    ::close(fd);

    b->writeFrame(R"({"id":3,"method":"still"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:2","method":"still"})"));
    relay.extensionSends(R"({"id":"host:2","result":1})");
    EXPECT_EQ(readReply(*b), parseJson(R"({"id":3,"result":1})"));
}

TEST(Relay, RequestsTooLargeForTheExtensionAreAnsweredWithoutBeingHeld) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    struct Case {
        std::string head; // what comes before the bulk of the request
        json::value id;   // the id of the answer
    };
    const Case cases[] = {
        {R"({"id":"big","method":"call","params":{"blob":")", "big"},
        {R"({"jsonrpc":"2.0","method":"call","id":-0,"params":{"blob":")", -0.0},
        {R"({"method":"call","params":{"id":7,"blob":")", nullptr},
        {R"({"id":{"nested":true},"method":"call","params":{"blob":")", nullptr},
        {R"([{"id":"inside an array"},")", nullptr},
    };
    // Ids are answered as the client wrote them.
    const std::pair<std::string, std::string> asWritten[] = {
        {R"({"id":123456789012345678901234567890,"params":{"blob":")",
         "123456789012345678901234567890"},
        {R"({"id":"\u0041\/","id":2.50,"params":{"blob":")", "2.50"},
    };
    for (const auto& [head, id] : asWritten) {
        std::string request = head;
        request.append(2 * kExtensionMessageLimit, 'x');
        request += "\"}}";
        a->writeFrame(request);
        a->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
        EXPECT_EQ(wire::jsonMemberText(a->readFrame(), "id"), id) << head;
    }
    const std::size_t size = 8 * kExtensionMessageLimit;
    for (const auto& c : cases) {
        std::string request = c.head;
        request.append(size - c.head.size() - 3, 'x');
        request += c.head[0] == '[' ? "\"]" : "\"}}";
        request.resize(size, ' ');
        torvane::testing::largestAllocation = 0;
        a->writeFrame(request);
        const auto reply = readReply(*a);
        EXPECT_LT(torvane::testing::largestAllocation.load(), kExtensionMessageLimit) << c.head;
        EXPECT_EQ(wire::compactJson(reply.at("id")), wire::compactJson(c.id)) << c.head;
        EXPECT_EQ(reply.at("error"),
                  parseJson(R"({"code":-32000,"message":"request too large for the browser )"
                            R"(extension: 8388608 > 1048576 bytes"})"))
            << c.head;
    }
    // The stream is still at a frame boundary: the next request goes through.
    a->writeFrame(R"({"id":"after","method":"ok"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:1","method":"ok"})"));
}

TEST(Relay, EachClientMayHaveOnlySoManyRequestsPending) {
    TempDir dir;
    Relay::Limits limits;
    limits.clientPendingRequests = 2;
    limits.clientPendingIdBytes = 32;
    RunningRelay relay(Config{dir.path, ""}, limits);
    auto a = relay.connect();
    auto b = relay.connect();
    const std::string refused =
        R"("error":{"code":-32000,"message":"too many requests await the browser extension's )"
        R"(reply: at most 2 requests with 32 bytes of ids per client"})";

    a->writeFrame(R"({"id":1,"method":"one"})");
    a->writeFrame(R"({"id":2,"method":"two"})");
    a->writeFrame(R"({"id":3,"method":"three"})");
    EXPECT_EQ(relay.extensionReceives().at("method"), json::value("one"));
    EXPECT_EQ(relay.extensionReceives().at("method"), json::value("two"));
    EXPECT_EQ(wire::compactJson(readReply(*a)),
              wire::compactJson(parseJson(R"({"jsonrpc":"2.0","id":3,)" + refused + "}")));
    // Notifications wait for nothing and other clients have their own allowance.
    a->writeFrame(R"({"method":"note"})");
    EXPECT_EQ(relay.extensionReceives().at("method"), json::value("note"));
    b->writeFrame(R"({"id":1,"method":"b-one"})");
    EXPECT_EQ(relay.extensionReceives().at("method"), json::value("b-one"));

    // A reply frees its place.
    relay.extensionSends(R"({"id":"host:1","result":1})");
    EXPECT_EQ(readReply(*a), parseJson(R"({"id":1,"result":1})"));
    a->writeFrame(R"({"id":4,"method":"four"})");
    EXPECT_EQ(relay.extensionReceives().at("method"), json::value("four"));

    // Ids are kept until the reply comes, so their size counts too.
    b->writeFrame(R"({"id":"an id of more than thirty-two bytes","method":"long"})");
    EXPECT_EQ(
        wire::compactJson(readReply(*b)),
        wire::compactJson(parseJson(
            R"({"jsonrpc":"2.0","id":"an id of more than thirty-two bytes",)" + refused + "}")));
}

TEST(Relay, EachClientMayUseOnlySoManySessions) {
    TempDir dir;
    Relay::Limits limits;
    limits.clientSessions = 2;
    limits.clientSessionIdBytes = 8;
    RunningRelay relay(Config{dir.path, ""}, limits);
    auto a = relay.connect();
    auto b = relay.connect();
    auto request = [](const std::string& id, const std::string& session) {
        return R"({"id":)" + id + R"(,"method":"m","params":{"session_id":")" + session + "\"}}";
    };
    const std::string refused = R"(,"error":{"code":-32000,"message":"too many browser )"
                                R"(sessions for one client: at most 2 sessions with 8 bytes of )"
                                R"(session ids per client"}})";

    a->writeFrame(request("1", "s1"));
    a->writeFrame(request("2", "s2"));
    a->writeFrame(request("3", "s3"));
    EXPECT_EQ(relay.extensionReceives().at("params").at("session_id"), json::value("s1"));
    EXPECT_EQ(relay.extensionReceives().at("params").at("session_id"), json::value("s2"));
    a->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(a->readFrame(), R"({"jsonrpc":"2.0","id":3)" + refused);
    // Sessions already in use stay usable; other clients have their own allowance, counted in
    // bytes too.
    a->writeFrame(request("4", "s1"));
    EXPECT_EQ(relay.extensionReceives().at("params").at("session_id"), json::value("s1"));
    b->writeFrame(R"({"method":"n","params":{"session_id":"a-long-one"}})");
    b->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(b->readFrame(), R"({"jsonrpc":"2.0","id":null)" + refused);
    b->writeFrame(request("5", "s3"));
    EXPECT_EQ(relay.extensionReceives().at("params").at("session_id"), json::value("s3"));

    // Only the sessions taken on are reported when their client leaves.
    a->close();
    EXPECT_EQ(
        wire::compactJson(relay.extensionReceives()),
        R"({"jsonrpc":"2.0","method":"clientDisconnected","params":{"session_ids":["s1","s2"]}})");
}

TEST(Relay, NumbersJsonCannotHoldAreRefusedAndNegativeZeroIsKept) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    auto a = relay.connect();
    const std::pair<const char*, json::value> refused[] = {
        {R"({"id":1e400,"method":"m"})", nullptr},
        {R"({"id":"x","method":"m","params":{"n":-1e400}})", "x"},
    };
    for (const auto& [frame, id] : refused) {
        a->writeFrame(frame);
        const auto reply = readReply(*a);
        EXPECT_EQ(reply.at("id"), id) << frame;
        EXPECT_EQ(reply.at("error").at("code"), json::value(-32000)) << frame;
        EXPECT_NE(std::string(reply.at("error").at("message").as_string()).find("is out of range"),
                  std::string::npos)
            << frame;
    }
    // An event the extension sends with such a number is dropped, not passed on as "inf".
    relay.extensionSends(R"({"method":"onCDPEvent","params":{"n":1e400}})");
    relay.extensionSends(R"({"method":"onCDPEvent","params":{"n":1}})");
    a->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(a->readFrame(), R"({"method":"onCDPEvent","params":{"n":1}})");

    // Nothing refused reached the extension; -0 travels with its sign both ways.
    a->writeFrame(R"({"id":-0,"method":"m","params":{"x":-0}})");
    EXPECT_EQ(wire::readFrame(relay.extensionIn, 0),
              R"({"id":"host:1","method":"m","params":{"x":-0}})");
    relay.extensionSends(R"({"id":"host:1","result":-0})");
    a->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(a->readFrame(), R"({"id":-0,"result":-0})");
}

TEST(Relay, ClientThatStopsReadingIsDroppedWithoutStallingOthers) {
    TempDir dir;
    Relay::Limits limits;
    limits.clientQueueBytes = 256 * 1024;
    RunningRelay relay(Config{dir.path, ""}, limits);
    auto reader = relay.connect();
    auto stalled = relay.connect();
    // Make sure both are registered before broadcasting.
    reader->writeFrame(R"({"id":1,"method":"a"})");
    relay.extensionReceives();
    stalled->writeFrame(R"({"id":2,"method":"b"})");
    relay.extensionReceives();

    const std::string event =
        R"({"method":"onCDPEvent","params":{"data":")" + std::string(64 * 1024, 'z') + "\"}}";
    // The extension and the reading client go in lock-step, so only the stalled client's
    // queue can grow; it grows far past the socket buffer and the queue limit.
    const int count = 200;
    for (int i = 0; i < count; ++i) {
        relay.extensionSends(event);
        reader->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
        ASSERT_EQ(reader->readFrame().size(), event.size());
    }
    // The stalled client finds its connection closed once it reads what was buffered.
    stalled->setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    bool ended = false;
    for (int i = 0; i < count + 1 && !ended; ++i) {
        try {
            stalled->readFrame();
        } catch (const wire::Error& e) {
            ended = !e.is(wire::ErrorKind::Timeout);
            ASSERT_TRUE(ended) << e.what();
        }
    }
    EXPECT_TRUE(ended);
}

TEST(Relay, StandardInputEndsDecideTheResult) {
    {
        TempDir dir;
        RunningRelay relay(Config{dir.path, ""});
        const auto h = wire::encodeLength(10);
        ASSERT_EQ(::write(relay.extensionOut.fd, h.data(), 4), 4);
        ASSERT_EQ(::write(relay.extensionOut.fd, "abc", 3), 3);
        EXPECT_EQ(relay.endInput(), "unexpected EOF");
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/active.json"));
    }
    {
        TempDir dir;
        RunningRelay relay(Config{dir.path, ""});
        const auto h = wire::encodeLength(wire::kMaxFrameSize + 1);
        ASSERT_EQ(::write(relay.extensionOut.fd, h.data(), 4), 4);
        EXPECT_EQ(relay.waitResult(), "frame too large: 67108865 > 67108864");
    }
    {
        // A broken frame from the extension is dropped and the relay goes on.
        TempDir dir;
        RunningRelay relay(Config{dir.path, ""});
        auto a = relay.connect();
        a->writeFrame(R"({"id":1,"method":"x"})");
        relay.extensionReceives();
        relay.extensionSends("not json");
        relay.extensionSends(R"({"id":"host:1","result":0})");
        EXPECT_EQ(readReply(*a), parseJson(R"({"id":1,"result":0})"));
    }
}

TEST(Relay, RecordOfAnotherHostIsKept) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    writeActiveSocketRecord(dir.path, dir.path + "/newer.sock");
    EXPECT_EQ(relay.endInput(), "");
    EXPECT_EQ(readActiveSocketRecord(dir.path).socketPath, dir.path + "/newer.sock");
}

TEST(Relay, RefusesUnsafeFoldersAndTooLongPaths) {
    Logger logger(-1);
    TempDir dir;
    auto serveWith = [&](Config config) -> std::string {
        Pipe in, out;
        Relay relay(std::move(config), logger, in.releaseRead(), out.releaseWrite());
        // A relay that wrongly starts ends at once, as if the browser had closed its port.
        in.closeWrite();
        try {
            relay.serve();
            return "";
        } catch (const wire::Error& e) {
            return e.what();
        }
    };
    const std::string real = dir.path + "/real";
    std::filesystem::create_directory(real);
    std::filesystem::create_directory_symlink(real, dir.path + "/link");
    EXPECT_NE(serveWith(Config{dir.path + "/link", ""}).find("is a symbolic link"),
              std::string::npos);

    const std::string longPath = dir.path + "/" + std::string(120, 'p') + ".sock";
    EXPECT_EQ(serveWith(Config{dir.path, longPath})
                  .rfind("listen unix socket \"" + longPath + "\" (path length " +
                             std::to_string(longPath.size()) + "): ",
                         0),
              0u);

    // A folder of another user, played by trusting another uid than ours.
    const std::string foreign = dir.path + "/foreign";
    std::filesystem::create_directory(foreign);
    {
        wire::TrustedUserOverride otherUser(::geteuid() + 1);
        EXPECT_EQ(serveWith(Config{foreign, ""}),
                  "socket folder \"" + foreign + "\" is owned by another user (uid " +
                      std::to_string(::geteuid()) + "); refusing to use it");
    }

    // Whatever stands at an explicit socket path and is not a socket stays, and is named.
    struct InTheWay {
        std::string name;
        std::function<void(const std::string&)> make;
    };
    const InTheWay inTheWay[] = {
        {"file.sock", [](const std::string& p) { std::ofstream(p) << "keep me"; }},
        {"folder.sock", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"link.sock",
         [&](const std::string& p) { std::filesystem::create_symlink(dir.path + "/x.sock", p); }},
    };
    for (const auto& c : inTheWay) {
        const std::string path = dir.path + "/" + c.name;
        c.make(path);
        EXPECT_EQ(serveWith(Config{dir.path, path}),
                  "listen unix socket \"" + path + "\" (path length " +
                      std::to_string(path.size()) + "): a file that is not a socket is in the way")
            << c.name;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.name;
    }
    EXPECT_EQ(readWholeFile(dir.path + "/file.sock"), "keep me");

    // A new folder is created private.
    const std::string fresh = dir.path + "/a/b";
    RunningRelay relay(Config{fresh, ""});
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Relay, OwnFoldersOpenedToOthersAreMadePrivate) {
    for (const mode_t mode : {0777, 0770, 0702, 01777}) {
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path.c_str(), mode), 0);
        RunningRelay relay(Config{dir.path, ""});
        struct stat st {};
        ASSERT_EQ(::stat(dir.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << mode;
        EXPECT_EQ(readActiveSocketRecord(dir.path).socketPath, relay.path);
    }
}

TEST(Relay, ClientsOfOtherUsersAreDropped) {
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    {
        // While another uid is the trusted one, this process is the other user.
        wire::TrustedUserOverride otherUser(::geteuid() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", relay.path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const std::string payload = R"({"id":1,"method":"intruder"})";
        const auto h = wire::encodeLength(static_cast<std::uint32_t>(payload.size()));
        // The relay may already have closed the connection: no SIGPIPE.
        (void)!::send(fd, h.data(), 4, MSG_NOSIGNAL);
        (void)!::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
        FdStream raw{fd};
        try {
            wire::readFrame(raw, 0);
            ADD_FAILURE() << "the relay answered a client of another user";
        } catch (const wire::Error& e) {
            EXPECT_TRUE(e.is(wire::ErrorKind::EndOfStream) ||
                        e.code() == std::errc::connection_reset)
                << e.what();
        }
        ::close(fd);

        // And a client never sends to a host of another user.
        try {
            relay.connect();
            ADD_FAILURE() << "dialled a host of another user";
        } catch (const wire::Error& e) {
            EXPECT_EQ(std::string(e.what()), "dial unix " + relay.path +
                                                 ": the socket belongs to another user (uid " +
                                                 std::to_string(::geteuid()) + ")");
        }
    }
    // Nothing of the intruder reached the extension: the next frame is ours.
    auto a = relay.connect();
    a->writeFrame(R"({"id":1,"method":"mine"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:1","method":"mine"})"));
}
