#pragma once
// The privacy model on the real link to the stand-in host, with the host's events read by one
// loop and handed to the model as the session does, the host's journal of what it received,
// and a private set of XDG folders holding the installed apps' desktop entries and icons.

#include "Torvane/permissions/PrivacyModel.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace torvane::permissions::testing {

using namespace torvane::runtime::testing;
using runtime::testing::await;
using runtime::testing::watch;

// Folders standing in for the user's and the system's XDG data folders.
class DataFolders {
public:
    std::string user() const { return (root() / "user").string(); }
    std::string system() const { return (root() / "system").string(); }
    std::filesystem::path root() const { return dir.path().toStdString(); }

    // Writes an application entry; `folder` is "user", "system" or any path below the root.
    std::string entry(const std::string& folder, const std::string& relative,
                      const std::string& name, const std::string& extra = "") const {
        const auto path = root() / folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n"
                            << extra;
        return path.string();
    }
    void icon(const std::string& folder, const std::string& name) const {
        const auto path = root() / folder / "icons/hicolor/48x48/apps" / (name + ".png");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "png";
    }
    platform::xdg::EnvironmentReader environment() const {
        std::map<std::string, std::string> values{{"XDG_DATA_HOME", user()},
                                                  {"XDG_DATA_DIRS", system()}};
        return [values](const std::string& name) -> std::optional<std::string> {
            auto it = values.find(name);
            return it == values.end() ? std::nullopt : std::optional(it->second);
        };
    }

private:
    QTemporaryDir dir;
};

class PrivacyHarness : public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit PrivacyHarness(const std::string& scenario = "{}") {
        startHost(scenario);
        PrivacyModel::Services services;
        services.runningAppFiles = [this] { return running; };
        services.environment = folders.environment();
        services.analytics = &probe.analytics;
        services.scanApplications = [this](const auto& folders, const auto& environment) {
            ++scans;
            return platform::xdg::scanApplications(folders, environment);
        };
        model = std::make_unique<PrivacyModel>(*client, std::move(services));
        readEvents([this](const runtime::RuntimeEvent& event) { model->apply(event); });
    }
    ~PrivacyHarness() { stopHost(Ending::atOnce); }

    AnalyticsProbe probe;
    DataFolders folders;
    std::vector<std::string> running;
    // How often the model read the application folders' entries for icons.
    int scans = 0;
    std::unique_ptr<PrivacyModel> model;
};

} // namespace torvane::permissions::testing
