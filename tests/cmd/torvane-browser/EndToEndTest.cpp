// The whole program in a real browser: a stand-in extension of our own, loaded into headless
// Chromium, starts the program as its native host through the manifest that "install-manifest"
// writes; the command line then drives a page served on 127.0.0.1, and "profiles --connected"
// traces the running host to the profile whose storage holds the extension's instance id. The
// host serves a private socket folder of the test's own, so that neither other users nor other
// runs decide what the test finds.

#include "cmd/torvane-browser/Setup.h"
#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/Conn.h"
#include "tests/internal/host/Child.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>

using namespace torvane;
using torvane::testing::Child;
using torvane::testing::Finished;
using torvane::testing::programPath;
using torvane::testing::runToEnd;
using torvane::testing::TempDir;
namespace json = boost::json;

namespace {

// SHA-256, for the id the browser gives an extension loaded from a folder (the first 16 bytes
// of the hash of its path, each hex digit written as a letter from a to p).
std::array<unsigned char, 32> sha256(const std::string& message) {
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string m = message;
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    m.push_back(static_cast<char>(0x80));
    while (m.size() % 64 != 56) {
        m.push_back('\0');
    }
    for (int i = 7; i >= 0; --i) {
        m.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t off = 0; off < m.size(); off += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] =
                (static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + 4 * i])) << 24) |
                (static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + 4 * i + 1])) << 16) |
                (static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + 4 * i + 2])) << 8) |
                static_cast<std::uint32_t>(static_cast<unsigned char>(m[off + 4 * i + 3]));
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6],
                      hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    std::array<unsigned char, 32> out{};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = static_cast<unsigned char>((h[i] >> (24 - 8 * j)) & 0xFF);
        }
    }
    return out;
}

std::string extensionIdForPath(const std::string& path) {
    const auto hash = sha256(path);
    std::string id;
    for (int i = 0; i < 16; ++i) {
        id += static_cast<char>('a' + (hash[i] >> 4));
        id += static_cast<char>('a' + (hash[i] & 15));
    }
    return id;
}

// A one-page web server on 127.0.0.1.
class PageServer {
public:
    explicit PageServer(std::string body)
        : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) {
                    return;
                }
                char buf[4096];
                (void)!::read(c, buf, sizeof buf);
                const std::string reply =
                    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                    std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
                (void)!::write(c, reply.data(), reply.size());
                ::close(c);
            }
        });
    }
    ~PageServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port = 0;

private:
    std::string body_;
    int fd_ = -1;
    std::thread thread_;
};

// True when the host on `socket` serves the extension with the given id.
bool hostServes(const std::string& socket, const std::string& extensionID) {
    try {
        auto conn = wire::Conn::dial(socket, std::chrono::seconds(2));
        conn->setDeadline(wire::Clock::now() + std::chrono::seconds(5));
        conn->writeJSON(json::object{{"jsonrpc", "2.0"},
                                     {"id", "probe"},
                                     {"method", "getInfo"},
                                     {"params", json::object{}}});
        for (;;) {
            const auto reply = wire::parseJsonObject(conn->readFrame());
            if (reply.contains("id") && reply.at("id") == json::value("probe")) {
                return wire::textMember(reply.at("result").at("metadata"), "extensionId") ==
                       extensionID;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
}

// The parent process of the host listening on `socket` (0 when unknown).
pid_t hostParent(const std::string& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || socket.size() >= sizeof addr.sun_path) {
        if (fd >= 0) {
            ::close(fd);
        }
        return 0;
    }
    std::memcpy(addr.sun_path, socket.c_str(), socket.size() + 1);
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
    ::close(fd);
    if (!ok) {
        return 0;
    }
    std::ifstream stat("/proc/" + std::to_string(cred.pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // pid (comm) state ppid ...: the command name may hold blanks, so read after its ")".
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// Waits (on inotify events, with a safety time-out) until a socket of the folder belongs to the
// host that our own browser started and serves the extension with the given id.
std::string waitForHost(const std::string& folder, pid_t browser, const std::string& extensionID) {
    const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(in, folder.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string found;
    while (found.empty() && std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string path = entry.path().string();
            if (entry.path().extension() == ".sock" && host::isSocketFile(path) &&
                hostParent(path) == browser && hostServes(path, extensionID)) {
                found = path;
                break;
            }
        }
        if (found.empty()) {
            pollfd p{in, POLLIN, 0};
            ::poll(&p, 1, 1000);
            char buf[4096];
            while (::read(in, buf, sizeof buf) > 0) {
            }
        }
    }
    ::close(in);
    return found;
}

} // namespace

TEST(EndToEnd, StandInExtensionDrivesTheRealProgram) {
    const std::string source = std::getenv("TORVANE_SOURCE_DIR");
    const std::string extension =
        std::filesystem::canonical(source +
                                   "/tests/cmd/torvane-browser/fixtures/stand-in-extension")
            .string();
    const std::string extensionID = extensionIdForPath(extension);
    TempDir home;
    const std::string userData = home.path + "/.config/google-chrome";
    const std::vector<std::string> env{"HOME=" + home.path, "XDG_DATA_HOME=" + home.path + "/data"};
    auto run = [&](const std::vector<std::string>& args) {
        return runToEnd(programPath(), args, env);
    };

    // The browser starts the program through the stable link, which points at a launcher that
    // runs the host on the test's own private socket folder (made by mkdtemp, mode 0700).
    TempDir sockets;
    const std::string folder = sockets.path;
    const std::string launcher = home.path + "/native-host";
    std::ofstream(launcher) << "#!/bin/sh\nexec '" << programPath() << "' host --socket-dir '"
                            << folder << "'\n";
    ASSERT_EQ(::chmod(launcher.c_str(), 0755), 0);
    auto installed = run({"install-manifest", "--extension-id", extensionID, "--path", launcher,
                          "--output", userData + "/NativeMessagingHosts/com.torvane.browser.json"});
    ASSERT_EQ(installed.status, 0) << installed.err;

    std::string page;
    {
        std::ifstream in(source + "/tests/cmd/torvane-browser/fixtures/form.html");
        page.assign(std::istreambuf_iterator<char>(in), {});
    }
    PageServer server(page);

    Child chromium("/usr/bin/chromium",
                   {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--user-data-dir=" + userData,
                    "--load-extension=" + extension, "about:blank"},
                   env);
    ASSERT_TRUE(chromium.started());
    std::thread drain([&] { chromium.readAll(chromium.stderrStream); });
    struct Stop {
        Child& c;
        std::thread& t;
        ~Stop() {
            // A browser that does not end on request within a generous time is killed.
            ::kill(c.pid(), SIGTERM);
            const int exited = static_cast<int>(::syscall(SYS_pidfd_open, c.pid(), 0));
            if (exited >= 0) {
                pollfd p{exited, POLLIN, 0};
                if (::poll(&p, 1, 30000) == 0) {
                    ::kill(c.pid(), SIGKILL);
                }
                ::close(exited);
            }
            // The browser's own ending is none of this test's business.
            c.end();
            t.join();
        }
    } stop{chromium, drain};

    const std::string socket = waitForHost(folder, chromium.pid(), extensionID);
    ASSERT_FALSE(socket.empty()) << "the browser did not start the native host";

    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/form.html";
    auto opened = run({"open-tab", "--socket", socket, "--timeout", "30s", "--url", url});
    ASSERT_EQ(opened.status, 0) << opened.err;
    const std::int64_t tab =
        wire::parseJson(opened.out).at("tab").at("id").to_number<std::int64_t>();
    const std::string tabFlag = "--tab-id=" + std::to_string(tab);

    auto snap = run({"run", "--socket", socket, "--timeout", "30s", "-c",
                     "wait-load " + tabFlag + "\nsnapshot " + tabFlag});
    ASSERT_EQ(snap.status, 0) << snap.err;
    const std::string outline(wire::parseJson(snap.out)
                                  .at("steps")
                                  .at(1)
                                  .at("response")
                                  .at("result")
                                  .at("snapshot")
                                  .as_string());
    EXPECT_TRUE(outline.starts_with("Page: Form page\nURL: " + url)) << outline;
    std::smatch name, go;
    ASSERT_TRUE(std::regex_search(outline, name,
                                  std::regex("textbox \"Your name\"[^\\n]*\\[ref=(e\\d+)\\]")))
        << outline;
    ASSERT_TRUE(std::regex_search(outline, go, std::regex("button \"Go\"[^\\n]*\\[ref=(e\\d+)\\]")))
        << outline;

    auto acted = run(
        {"run", "--socket", socket, "--timeout", "30s", "-c",
         "fill " + tabFlag + " " + name[1].str() + " Ada\nclick " + tabFlag + " " + go[1].str()});
    ASSERT_EQ(acted.status, 0) << acted.err;
    auto title = run({"cdp", "--socket", socket, "--timeout", "30s", "--tab-id",
                      std::to_string(tab), "--method", "Runtime.evaluate", "--params",
                      R"({"expression":"document.title","returnByValue":true})"});
    ASSERT_EQ(title.status, 0) << title.err;
    EXPECT_EQ(wire::parseJson(title.out).at("result").at("result").at("value"),
              json::value("clicked Ada"));

    // The host is traced to the profile whose storage holds the extension's instance id.
    auto info = run({"info", "--socket", socket, "--timeout", "30s"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string instance(wire::parseJson(info.out)
                                   .at("result")
                                   .at("metadata")
                                   .at("extensionInstanceId")
                                   .as_string());
    // Probes, routing and the status allow a host only 700 to 800 ms to answer, which a loaded
    // machine may miss now and then; a few runs of the program give it room without any pause
    // between them.
    auto runUntil = [&](const std::vector<std::string>& args, auto done) {
        auto r = run(args);
        for (int attempt = 1; attempt < 5 && !done(r); ++attempt) {
            r = run(args);
        }
        return r;
    };
    auto tracedRow = [&](const Finished& r) -> std::optional<json::object> {
        if (r.status != 0) {
            return std::nullopt;
        }
        const json::value rows = wire::parseJson(r.out);
        for (const auto& row : rows.as_array()) {
            if (row.as_object().contains("instanceId") &&
                row.at("instanceId") == json::value(instance)) {
                return row.as_object();
            }
        }
        return std::nullopt;
    };
    auto profiles = runUntil({"profiles", "--connected", "--json", "--socket-dir", folder},
                             [&](const Finished& r) { return tracedRow(r).has_value(); });
    ASSERT_EQ(profiles.status, 0) << profiles.err;
    const auto row = tracedRow(profiles);
    ASSERT_TRUE(row) << profiles.out;
    EXPECT_EQ(row->at("target"), json::value("chrome:Default"));
    EXPECT_EQ(row->at("socketPath"), json::value(socket));

    // The start-up status finds the connected extension through the record file (of the
    // default folder when the program runs it; of the test's folder here).
    const std::string ready = "🧩 Browser extension: Ready, installed and connected at v0.1.76.";
    std::string status;
    for (int attempt = 0; attempt < 5 && status.find(ready) == std::string::npos; ++attempt) {
        std::ostringstream out;
        browser::renderStartupStatus(out, browser::detectBrowserExtensionForBrowser(
                                              folder, std::chrono::milliseconds(700), ""));
        status = out.str();
    }
    EXPECT_NE(status.find(ready), std::string::npos) << status;
    auto routed = runUntil({"ping", "--socket-dir", folder, "--timeout", "30s", "--browser",
                            "chrome", "--profile", "Default"},
                           [](const Finished& r) { return r.status == 0; });
    EXPECT_EQ(routed.status, 0) << routed.err;
}
