#include "Torvane/runtime/RuntimeHostLocator.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane::runtime;
namespace fs = std::filesystem;
using RuntimeHostLocator::Locations;

namespace {

class RuntimeHostLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torvane-locator-XXXXXX";
        root = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root); }

    static void touch(const fs::path& p, bool executable = false) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        if (executable) {
            ::chmod(p.c_str(), 0755);
        }
    }
    // A source checkout with its built host script and manifest.
    fs::path checkout(const fs::path& at) {
        touch(at / "client/local-runtime/dist/host/main.js");
        touch(at / "client/local-runtime/package.json");
        return at;
    }
    // A packaged app: resources with the host (and, when asked, its interpreter).
    Locations packaged(bool withNode, bool withScript) {
        Locations where;
        where.applicationFolder = root / "app/bin";
        where.resourcesFolder = root / "app/share/torvane";
        where.workingDirectory = root / "elsewhere";
        fs::create_directories(where.applicationFolder);
        fs::create_directories(*where.resourcesFolder);
        fs::create_directories(where.workingDirectory);
        if (withNode) {
            touch(*where.resourcesFolder / "RuntimeHost/node/bin/node", true);
        }
        if (withScript) {
            touch(*where.resourcesFolder /
                  "RuntimeHost/node_modules/@torvane/local-runtime/dist/host/main.js");
        }
        return where;
    }

    fs::path root;
};

const std::map<std::string, std::string> someEnvironment{{"PATH", "/usr/bin"}, {"X", "1"}};

} // namespace

TEST_F(RuntimeHostLocatorTest, PackagedAppUsesItsOwnInterpreterAndScript) {
    auto where = packaged(true, true);
    where.workingDirectory = checkout(root / "repo"); // even when started inside a checkout
    auto launch = RuntimeHostLocator::resolve(someEnvironment, where);
    EXPECT_EQ(launch.executableURL, *where.resourcesFolder / "RuntimeHost/node/bin/node");
    EXPECT_EQ(launch.arguments,
              std::vector<std::string>{
                  (*where.resourcesFolder /
                   "RuntimeHost/node_modules/@torvane/local-runtime/dist/host/main.js")
                      .string()});
    EXPECT_FALSE(launch.currentDirectoryURL);
    EXPECT_EQ(launch.environment, someEnvironment);
}

// A packaged app runs only what it ships: no interpreter from PATH, no script from a checkout
// that happens to lie above it or in its working directory.
TEST_F(RuntimeHostLocatorTest, PackagedAppRunsNothingButItsOwnHost) {
    struct Case {
        const char* name;
        bool node;
        bool nodeExecutable;
        bool script;
    };
    const Case cases[] = {
        {"no interpreter", false, false, true},
        {"an interpreter that does not run", true, false, true},
        {"no script, with a checkout above and around it", true, true, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(root / "app");
        auto where = packaged(false, c.script);
        if (c.node) {
            touch(*where.resourcesFolder / "RuntimeHost/node/bin/node", c.nodeExecutable);
        }
        checkout(root); // two levels above the app's folder
        where.workingDirectory = checkout(root / "repo");
        try {
            RuntimeHostLocator::resolve(someEnvironment, where);
            ADD_FAILURE() << c.name << ": a host was found";
        } catch (const RuntimeHostLocatorError& e) {
            EXPECT_EQ(e.errorCase(), RuntimeHostLocatorError::Case::hostNotFound) << c.name;
            EXPECT_STREQ(e.what(), "The local runtime host is missing. Run `npm run "
                                   "build:runtime` before launching Torvane.")
                << c.name;
        }
    }
}

// A build with resources that hold no host (the build tree's share/torvane) is no packaged app:
// it runs the checkout's host through env.
TEST_F(RuntimeHostLocatorTest, ResourcesWithoutAHostAreNoPackagedApp) {
    Locations where;
    where.applicationFolder = root / "build/bin";
    where.resourcesFolder = root / "build/share/torvane";
    where.workingDirectory = root / "elsewhere";
    fs::create_directories(where.applicationFolder);
    fs::create_directories(*where.resourcesFolder);
    checkout(root);
    auto launch = RuntimeHostLocator::resolve({}, where);
    EXPECT_EQ(launch.executableURL, "/usr/bin/env");
    EXPECT_EQ(launch.arguments,
              (std::vector<std::string>{
                  "node", (root / "client/local-runtime/dist/host/main.js").string()}));
    EXPECT_EQ(launch.currentDirectoryURL, root);
}

TEST_F(RuntimeHostLocatorTest, CheckoutFoundUpToSevenLevelsAboveTheAppFolder) {
    const fs::path repo = checkout(root / "repo");
    for (int depth : {0, 1, 7, 8}) {
        fs::path app = repo;
        for (int i = 0; i < depth; ++i) {
            app /= std::string("d").append(std::to_string(i));
        }
        fs::create_directories(app);
        Locations where{std::nullopt, app, root};
        if (depth <= 7) {
            auto launch = RuntimeHostLocator::resolve({}, where);
            EXPECT_EQ(launch.executableURL, "/usr/bin/env") << depth;
            EXPECT_EQ(launch.arguments,
                      (std::vector<std::string>{
                          "node", (repo / "client/local-runtime/dist/host/main.js").string()}));
            EXPECT_EQ(launch.currentDirectoryURL, repo);
        } else {
            EXPECT_THROW(RuntimeHostLocator::resolve({}, where), RuntimeHostLocatorError);
            // From a working directory within seven levels below the root, it is found.
            where.workingDirectory = repo / "d0/d1";
            EXPECT_EQ(RuntimeHostLocator::resolve({}, where).currentDirectoryURL, repo);
        }
    }
}

TEST_F(RuntimeHostLocatorTest, AppFolderWinsOverWorkingDirectoryAndPathsAreNormalised) {
    const fs::path first = checkout(root / "first");
    const fs::path second = checkout(root / "second");
    Locations where{std::nullopt, first / "build/../build/bin", second};
    fs::create_directories(first / "build/bin");
    auto launch = RuntimeHostLocator::resolve({}, where);
    EXPECT_EQ(launch.arguments.at(1), (first / "client/local-runtime/dist/host/main.js").string());
    EXPECT_EQ(launch.currentDirectoryURL, first);
}

TEST_F(RuntimeHostLocatorTest, AFolderNamedLikeTheScriptCountsAndNoScriptFails) {
    Locations where{std::nullopt, root / "a", root / "b"};
    fs::create_directories(where.applicationFolder);
    fs::create_directories(where.workingDirectory);
    try {
        RuntimeHostLocator::resolve({}, where);
        FAIL() << "no host script exists";
    } catch (const RuntimeHostLocatorError& e) {
        EXPECT_STREQ(e.what(), "The local runtime host is missing. Run `npm run build:runtime` "
                               "before launching Torvane.");
    }
    fs::create_directories(root / "client/local-runtime/dist/host/main.js");
    auto launch = RuntimeHostLocator::resolve({}, where);
    EXPECT_EQ(launch.arguments.at(1), (root / "client/local-runtime/dist/host/main.js").string());
    EXPECT_FALSE(launch.currentDirectoryURL); // no manifest, no working directory
}

TEST_F(RuntimeHostLocatorTest, FindsThisCheckoutFromTheBuild) {
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    const char* binary = std::getenv("TORVANE_BINARY_DIR");
    if (!source || !binary) {
        GTEST_SKIP() << "run through ctest";
    }
    const auto inside = fs::path(binary).lexically_relative(source);
    if (inside.empty() || *inside.begin() == "..") {
        GTEST_SKIP() << "the build folder lies outside the checkout";
    }
    auto launch = RuntimeHostLocator::resolve({{"A", "b"}});
    EXPECT_EQ(launch.currentDirectoryURL, fs::path(source).lexically_normal());
    EXPECT_EQ(launch.environment, (std::map<std::string, std::string>{{"A", "b"}}));
}
