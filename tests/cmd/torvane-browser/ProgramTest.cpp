#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/Conn.h"
#include "tests/internal/host/Child.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace torvane;
using torvane::testing::Child;
using torvane::testing::programPath;
using torvane::testing::TempDir;
using wire::parseJson;
namespace json = boost::json;

namespace {

std::string socketFromLog(const std::string& line) {
    const auto at = line.find(" socket=");
    return at == std::string::npos ? "" : line.substr(at + 8);
}

json::value readReply(wire::Conn& conn) {
    conn.setDeadline(wire::Clock::now() + std::chrono::seconds(10));
    return parseJson(conn.readFrame());
}

} // namespace

TEST(Program, HostModeRelaysBetweenTheExtensionAndClients) {
    TempDir dir;
    Child host(programPath(), {"host", "--socket-dir", dir.path});
    ASSERT_TRUE(host.started());
    const std::string line = host.stderrLine();
    EXPECT_NE(line.find("level=INFO msg=\"torvane-browser native host listening\""),
              std::string::npos)
        << line;
    const std::string socket = socketFromLog(line);
    ASSERT_TRUE(socket.starts_with(dir.path + "/")) << line;

    auto a = wire::Conn::dial(socket, std::chrono::seconds(10));
    auto b = wire::Conn::dial(socket, std::chrono::seconds(10));
    a->writeFrame(
        R"({"jsonrpc":"2.0","id":"cli-1","method":"getInfo","params":{"session_id":"s"}})");
    const auto request = wire::readJSON(host.stdoutStream);
    EXPECT_EQ(request.at("id"), json::value("host:1"));

    // A broken frame from the extension is logged and skipped; the reply still arrives.
    wire::writeFrame(host.stdinStream, "{oops");
    EXPECT_NE(host.stderrLine().find("msg=\"failed to dispatch extension payload\""),
              std::string::npos);
    wire::writeFrame(host.stdinStream, R"({"method":"onCDPEvent","params":{}})");
    wire::writeFrame(host.stdinStream, R"({"id":"host:1","result":{"ok":true}})");
    EXPECT_EQ(readReply(*a).at("method"), json::value("onCDPEvent"));
    EXPECT_EQ(readReply(*b).at("method"), json::value("onCDPEvent"));
    EXPECT_EQ(readReply(*a), parseJson(R"({"id":"cli-1","result":{"ok":true}})"));

    a->close();
    EXPECT_EQ(wire::compactJson(wire::readJSON(host.stdoutStream)),
              R"({"jsonrpc":"2.0","method":"clientDisconnected","params":{"session_ids":["s"]}})");

    host.closeStdin();
    EXPECT_EQ(host.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/active.json"));
}

TEST(Program, BrokenExtensionStreamsEndTheHostWithTheFrameError) {
    struct Case {
        std::string bytes;
        std::string error;
    };
    const auto header = [](std::uint32_t n) {
        const auto h = wire::encodeLength(n);
        return std::string(reinterpret_cast<const char*>(h.data()), 4);
    };
    const Case cases[] = {
        {std::string("\x05\x00", 2), "unexpected EOF"},
        {header(10) + "{\"a\":", "unexpected EOF"},
        {header(wire::kMaxFrameSize + 1), "frame too large: 67108865 > 67108864"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Child host(programPath(), {"host", "--socket-dir", dir.path});
        const std::string socket = socketFromLog(host.stderrLine());
        ASSERT_FALSE(socket.empty());
        ASSERT_EQ(::write(host.stdinStream.fd, c.bytes.data(), c.bytes.size()),
                  static_cast<ssize_t>(c.bytes.size()));
        if (c.error == "unexpected EOF") {
            host.closeStdin();
        }
        EXPECT_EQ(host.stderrLine(), c.error);
        EXPECT_EQ(host.wait(), 1);
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
}

TEST(Program, ExtensionOriginStartsTheHostInTheDefaultFolder) {
    // The default folder is shared by all users of the machine. Where something that is not
    // our folder stands there, the host refuses it, which shows the choice just as well.
    struct stat st {};
    const bool ours = ::lstat(host::kDefaultSocketDir, &st) != 0 ||
                      (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid());
    Child host(programPath(),
               {"--parent-window=0", "chrome-extension://abcdefghijklmnop/", "call"});
    const std::string line = host.stderrLine();
    if (!ours) {
        EXPECT_TRUE(line.starts_with("socket folder \"/tmp/torvane-browser\" ")) << line;
        EXPECT_EQ(host.wait(), 1);
        return;
    }
    const std::string socket = socketFromLog(line);
    EXPECT_TRUE(socket.starts_with("/tmp/torvane-browser/")) << socket;
    EXPECT_TRUE(std::filesystem::exists(socket));
    host.closeStdin();
    EXPECT_EQ(host.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(Program, WithoutTheOriginItIsACommandLineTool) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"-v"}, {"version"}}) {
        Child cli(programPath(), args);
        EXPECT_EQ(cli.readAll(cli.stdoutStream), "0.1.76\n");
        EXPECT_EQ(cli.wait(), 0);
    }
    Child bad(programPath(), {"no-such-command"});
    EXPECT_FALSE(bad.stderrLine().empty());
    EXPECT_EQ(bad.wait(), 1);

    // Output that cannot be written fails the command.
    const int status =
        std::system(("'" + programPath() + "' version >/dev/full 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
