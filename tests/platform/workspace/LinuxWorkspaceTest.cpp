// The Linux workspace with stand-in programs: every address, path and argument reaches the
// program as one argument of its own, never through a shell.

#include "platform/workspace/Workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>

using namespace torvane::platform::workspace;
namespace fs = std::filesystem;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "workspace-tests";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

template <class T>
using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Runs the event loop until the task ends; its value, or its failure's text.
template <class T>
std::variant<Value<T>, std::string> run(QCoro::Task<T> task) {
    app();
    using Out = std::optional<std::variant<Value<T>, std::string>>;
    Out out;
    [](QCoro::Task<T> t, Out& o) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                o = std::monostate{};
            } else {
                o = co_await t;
            }
        } catch (const std::exception& e) {
            o = std::string(e.what());
        }
    }(std::move(task), out);
    QTimer tick;
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!out && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_TRUE(out) << "the task did not finish";
    return out.value_or(std::string("unfinished"));
}

class LinuxWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        app(); // before any task starts: they start at once
        char pattern[] = "/tmp/torvane-workspace-XXXXXX";
        dir = mkdtemp(pattern);
        log = dir / "arguments";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A program that writes each of its arguments on a line of the log, and ends with `status`.
    fs::path program(const std::string& name, int status = 0, bool executable = true) {
        auto p = dir / "bin" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                         << log.string() << "'; done\nexit " << status << "\n";
        ::chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }
    std::vector<std::string> arguments() const {
        std::ifstream in(log);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    LinuxWorkspace workspace(const fs::path& opener) {
        LinuxWorkspace::Options o;
        o.opener = opener.string();
        o.searchPath = (dir / "bin").string();
        return LinuxWorkspace(o);
    }

    fs::path dir;
    fs::path log;
};

} // namespace

TEST_F(LinuxWorkspaceTest, HandsTheTargetOverAsOneArgumentAndTellsWhetherItOpened) {
    auto w = workspace(program("opener"));
    const std::string marker = (dir / "ran").string();
    const std::string url = "https://example.org/?q=$(touch " + marker + ")&x=`id`;echo 'a b'";
    EXPECT_EQ(std::get<bool>(run(w.openURL(url))), true);
    const std::string path = (dir / "a file; with \"quotes\" & $HOME").string();
    EXPECT_EQ(std::get<bool>(run(w.openFile(path))), true);
    EXPECT_EQ(arguments(), (std::vector<std::string>{url, path}));
    EXPECT_FALSE(fs::exists(marker));

    // No file manager on the bus: the item's folder opens instead.
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub/item.txt") << "x";
    EXPECT_EQ(std::get<bool>(run(w.reveal((dir / "sub/item.txt").string()))), true);
    EXPECT_EQ(arguments().back(), (dir / "sub").string());

    EXPECT_EQ(std::get<bool>(run(workspace(program("failing", 4)).openURL("https://x.org"))),
              false);
    EXPECT_EQ(std::get<bool>(run(workspace(dir / "missing").openURL("https://x.org"))), false);
}

TEST_F(LinuxWorkspaceTest, RevealsOnlyAnItemThatIsThereAndOpensOnlyItsRealFolder) {
    auto w = workspace(program("opener"));
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real/item.txt") << "x";
    fs::create_directory_symlink(dir / "real", dir / "alias");
    fs::create_symlink(dir / "gone", dir / "real/dangling");
    const struct {
        std::string path;
        std::optional<fs::path> opened; // none: nothing revealed, nothing run
    } cases[] = {
        {(dir / "real/item.txt").string(), dir / "real"},
        // Through a linked folder: the folder as it really is.
        {(dir / "alias/item.txt").string(), dir / "real"},
        // A link that leads nowhere is itself there to be shown.
        {(dir / "real/dangling").string(), dir / "real"},
        {(dir / "real/missing.txt").string(), std::nullopt},
        {(dir / "nowhere/x/item.txt").string(), std::nullopt},
        {"real/item.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto before = arguments().size();
        EXPECT_EQ(std::get<bool>(run(w.reveal(c.path))), c.opened.has_value()) << c.path;
        const auto now = arguments();
        if (c.opened) {
            ASSERT_EQ(now.size(), before + 1) << c.path;
            EXPECT_EQ(now.back(), c.opened->string()) << c.path;
        } else {
            EXPECT_EQ(now.size(), before) << c.path << ": the opener ran";
        }
    }
}

TEST_F(LinuxWorkspaceTest, FindsAndStartsTheBrowserByItsProgramsOnThePath) {
    auto w = workspace(program("opener"));
    EXPECT_FALSE(w.applicationPath("com.google.Chrome"));
    EXPECT_EQ(std::get<std::string>(run(w.launch({"com.google.Chrome"}))),
              "Linux could not find com.google.Chrome.");
    program("google-chrome", 0, false); // not runnable: passed over
    const auto chromium = program("chromium");
    EXPECT_EQ(w.applicationPath("com.google.Chrome"), chromium.string());
    EXPECT_FALSE(w.applicationPath("org.example.Other"));

    run(w.launch({"com.google.Chrome",
                  {"https://chromewebstore.google.com/detail/x"},
                  {"--profile-directory=Profile 2"},
                  false,
                  true}));
    // Started on its own: wait for what it wrote.
    QElapsedTimer clock;
    clock.start();
    while (arguments().size() < 2 && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(arguments(),
              (std::vector<std::string>{"--profile-directory=Profile 2",
                                        "https://chromewebstore.google.com/detail/x"}));
}
