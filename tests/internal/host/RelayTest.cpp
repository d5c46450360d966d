#include "internal/host/Relay.h"

#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/Conn.h"
#include "tests/internal/host/FdStream.h"
#include "tests/internal/host/RunningRelay.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace torvane;
using namespace torvane::host;
using torvane::testing::FdStream;
using torvane::testing::Pipe;
using torvane::testing::RunningRelay;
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
    EXPECT_EQ(r.originalId, json::value(7));
    EXPECT_FALSE(r.sessionId);

    r = relay.rewriteClientRequest(R"({"params":"x","id":null,"b":9007199254740993})");
    EXPECT_EQ(r.payload, R"({"b":9007199254740992,"id":"host:2","params":"x"})");
    EXPECT_TRUE(r.originalId.is_null());

    EXPECT_THROW(relay.rewriteClientRequest("[1]"), wire::Error);
    EXPECT_EQ(
        Relay::clientErrorPayload(nullptr, "bad <x>"),
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"bad \u003cx\u003e"}})");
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
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:2","method":"ok"})"));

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
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:3","method":"still"})"));
    relay.extensionSends(R"({"id":"host:3","result":1})");
    EXPECT_EQ(readReply(*b), parseJson(R"({"id":3,"result":1})"));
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

    if (::geteuid() == 0) {
        const std::string foreign = dir.path + "/foreign";
        std::filesystem::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_NE(serveWith(Config{foreign, ""}).find("is owned by another user"),
                  std::string::npos);
    }

    // A new folder is created private.
    const std::string fresh = dir.path + "/a/b";
    RunningRelay relay(Config{fresh, ""});
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Relay, ClientsOfOtherUsersAreDropped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    TempDir dir;
    RunningRelay relay(Config{dir.path, ""});
    // Open the folder and socket to everybody, so that only the peer check stands in the way.
    ::chmod(dir.path.c_str(), 0777);
    ::chmod(relay.path.c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setuid(65534) != 0) {
            ::_exit(2);
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", relay.path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::_exit(3);
        }
        const std::string payload = R"({"id":1,"method":"intruder"})";
        const auto h = wire::encodeLength(static_cast<std::uint32_t>(payload.size()));
        // The relay may already have closed the connection: no SIGPIPE.
        (void)!::send(fd, h.data(), 4, MSG_NOSIGNAL);
        (void)!::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
        char c;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 15000);
        ::_exit(::read(fd, &c, 1) <= 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Nothing of the intruder reached the extension: the next frame is ours.
    auto a = relay.connect();
    a->writeFrame(R"({"id":1,"method":"mine"})");
    EXPECT_EQ(relay.extensionReceives(), parseJson(R"({"id":"host:1","method":"mine"})"));
}
