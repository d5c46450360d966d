// The app's private folder for short-lived files: where it lies, what counts as private, and
// files made exclusively in it.

#include "platform/xdg/PrivateFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace torvane::platform::xdg;
namespace fs = std::filesystem;

namespace private_folder_test {

EnvironmentReader environmentOf(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/private-folder-test-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::string thrown(const std::function<void()>& run) {
    try {
        run();
    } catch (const PrivateFolderError& e) {
        return e.what();
    }
    return {};
}

} // namespace private_folder_test

using namespace private_folder_test;

TEST(PrivateFolderTest, LiesInTheRuntimeFolderElseTheCacheFolderMadeWithMode0700) {
    Scratch scratch;
    const auto& root = scratch.path();
    fs::create_directories(root / "run");
    fs::create_directories(root / "home");
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        fs::path expected;
    };
    const Case cases[] = {
        {"the runtime folder first",
         {{"XDG_RUNTIME_DIR", (root / "run").string()},
          {"XDG_CACHE_HOME", (root / "cache").string()}},
         root / "run/torvane"},
        {"no runtime folder: the cache folder, made with the folders above it",
         {{"XDG_CACHE_HOME", (root / "cache/deeper").string()}},
         root / "cache/deeper/torvane"},
        {"a relative runtime folder is no runtime folder",
         {{"XDG_RUNTIME_DIR", "run"}, {"XDG_CACHE_HOME", (root / "cache").string()}},
         root / "cache/torvane"},
        {"a runtime folder that does not exist is none",
         {{"XDG_RUNTIME_DIR", (root / "gone").string()},
          {"XDG_CACHE_HOME", (root / "cache").string()}},
         root / "cache/torvane"},
        {"no cache folder named: the home's .cache",
         {{"HOME", (root / "home").string()}},
         root / "home/.cache/torvane"},
    };
    for (const auto& c : cases) {
        const auto folder = privateFolder(environmentOf(c.values));
        EXPECT_EQ(folder, c.expected) << c.name;
        EXPECT_EQ(modeOf(folder), 0700u) << c.name;
        EXPECT_EQ(folderProblem(folder), "") << c.name;
        // A second call takes the folder as it is.
        EXPECT_EQ(privateFolder(environmentOf(c.values)), c.expected) << c.name;
    }
    EXPECT_EQ(modeOf(root / "cache/deeper"), 0700u) << "a missing folder above is made private";
    EXPECT_NE(thrown([] { privateFolder(environmentOf({})); }), "");
}

TEST(PrivateFolderTest, AFolderSomeoneMadeFirstIsRefusedUnlessItIsPrivate) {
    Scratch scratch;
    const auto& root = scratch.path();
    fs::create_directories(root / "run");
    fs::create_directories(root / "elsewhere");
    const auto target = root / "run/torvane";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string problem; // empty: taken
    };
    const Case cases[] = {
        {"a symbolic link to a private folder",
         [&] {
             ::chmod((root / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(root / "elsewhere", target);
         },
         "is a symbolic link"},
        {"a folder others may read", [&] { ::mkdir(target.c_str(), 0755); }, "has mode 0755"},
        {"a folder others may write", [&] { ::mkdir(target.c_str(), 0777); }, "has mode 0777"},
        {"a folder with the sticky bit", [&] { ::mkdir(target.c_str(), 01700); }, "has mode 1700"},
        {"a plain file", [&] { ::close(::open(target.c_str(), O_CREAT | O_WRONLY, 0600)); },
         "is not a folder"},
        {"a private folder of this user", [&] { ::mkdir(target.c_str(), 0700); }, ""},
    };
    const auto env = environmentOf({{"XDG_RUNTIME_DIR", (root / "run").string()}});
    for (const auto& c : cases) {
        std::error_code ignored;
        fs::remove_all(target, ignored);
        c.plant();
        // mkdir's mode passes the umask; the planted modes must hold as written.
        if (fs::is_directory(fs::symlink_status(target))) {
            const auto wanted = c.problem.starts_with("has mode")
                                    ? std::stoul(c.problem.substr(9, 4), nullptr, 8)
                                    : 0700ul;
            ::chmod(target.c_str(), mode_t(wanted));
        }
        const auto error = thrown([&] { privateFolder(env); });
        if (c.problem.empty()) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_EQ(error, "the private folder " + target.string() + " " + c.problem +
                                 (c.problem.starts_with("has mode") ? " instead of 0700" : ""))
                << c.name;
        }
        if (c.problem == "is a symbolic link") {
            EXPECT_TRUE(fs::is_symlink(target)) << "the link is left, never followed";
        }
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(folderProblem("/"), "is owned by another user");
    }
}

TEST(PrivateFolderTest, FilesAreMadeExclusivelyWithMode0600InPrivateFoldersOnly) {
    Scratch scratch;
    const auto folder = privateFolder(environmentOf({{"XDG_RUNTIME_DIR", scratch.path()}}));
    const auto inner = privateSubfolder(folder, "attachments");
    EXPECT_EQ(inner, folder / "attachments");
    EXPECT_EQ(modeOf(inner), 0700u);
    EXPECT_EQ(privateSubfolder(folder, "attachments"), inner) << "an existing one is taken";
    for (const auto* bad : {"", ".", "..", "a/b"}) {
        EXPECT_NE(thrown([&] { privateSubfolder(folder, bad); }), "") << bad;
    }

    const auto file = inner / "one.png";
    const int fd = createPrivateFile(file);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "png", 3), 3);
    ::close(fd);
    EXPECT_EQ(modeOf(file), 0600u);

    // A name that exists, as a file or as a link planted to redirect the write, fails and
    // leaves what is there.
    const auto target = scratch.path() / "target";
    ::close(::open(target.c_str(), O_CREAT | O_WRONLY, 0644));
    fs::create_symlink(target, inner / "link.png");
    for (const auto& taken : std::vector<fs::path>{file, inner / "link.png"}) {
        EXPECT_NE(thrown([&] { ::close(createPrivateFile(taken)); }), "") << taken;
    }
    EXPECT_EQ(fs::file_size(file), 3u);
    EXPECT_EQ(fs::file_size(target), 0u);

    // A folder that is not private takes no file.
    const auto open = scratch.path() / "open";
    ::mkdir(open.c_str(), 0700);
    ::chmod(open.c_str(), 0755);
    EXPECT_EQ(thrown([&] { ::close(createPrivateFile(open / "x")); }),
              "the private folder " + open.string() + " has mode 0755 instead of 0700");
    EXPECT_FALSE(fs::exists(open / "x"));
    EXPECT_NE(thrown([&] { privateSubfolder(open, "inner"); }), "");
    EXPECT_FALSE(fs::exists(open / "inner"));
}
