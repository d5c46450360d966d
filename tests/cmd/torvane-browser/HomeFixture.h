#pragma once

// A temporary home folder with browser profile folders made by the test.

#include "cmd/torvane-browser/BrowserProfiles.h"
#include "tests/internal/host/FdStream.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace torvane::testing {

// The store extension's id, which the profile folders are made for.
inline const std::string kID = browser::kStoreExtensionID;

class HomeFixture {
public:
    HomeFixture() {
        const char* old = std::getenv("HOME");
        if (old) {
            oldHome_ = old;
        }
        ::setenv("HOME", dir_.path.c_str(), 1);
    }
    ~HomeFixture() {
        if (oldHome_.empty()) {
            ::unsetenv("HOME");
        } else {
            ::setenv("HOME", oldHome_.c_str(), 1);
        }
    }

    std::string chromeRoot() const { return dir_.path + "/.config/google-chrome"; }
    std::string betaRoot() const { return dir_.path + "/.config/google-chrome-beta"; }
    std::string chromiumRoot() const { return dir_.path + "/.config/chromium"; }
    const std::string& path() const { return dir_.path; }

    static void write(const std::string& path, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // A packed install of `version` in a profile folder.
    static void packed(const std::string& profile, const std::string& extensionID,
                       const std::string& version) {
        write(profile + "/Extensions/" + extensionID + "/" + version + "_0/manifest.json",
              R"({"name":"x","version":")" + version + R"("})");
    }

private:
    TempDir dir_;
    std::string oldHome_;
};

} // namespace torvane::testing
