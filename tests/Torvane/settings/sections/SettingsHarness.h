#pragma once
// The workspace and synced-folder models on the real link to the stand-in host, with the host's
// events read by one loop and handed to both models as the session does, a simulated desktop
// workspace, a private data folder, and the host's journal of what it received.

#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

namespace torvane::settings::testing {

using namespace torvane::runtime::testing;
using runtime::testing::await;
using runtime::testing::watch;

class SettingsHarness : public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit SettingsHarness(const std::string& scenario = "{}") {
        std::filesystem::create_directories(dataRoot());
        startHost(scenario);
        workspace = std::make_unique<WorkspaceSettingsModel>(*client, probe.analytics);
        SyncedFoldersModel::Services services;
        services.workspace = &desktop;
        services.dataFolders = [this] { return std::vector<std::filesystem::path>{dataRoot()}; };
        services.now = [] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC); };
        services.analytics = &probe.analytics;
        folders = std::make_unique<SyncedFoldersModel>(*client, std::move(services));
        readEvents([this](const runtime::RuntimeEvent& event) {
            workspace->apply(event);
            folders->apply(event);
        });
    }
    ~SettingsHarness() { stopHost(Ending::atOnce); }

    std::filesystem::path root() const { return dir.path().toStdString(); }
    std::filesystem::path dataRoot() const { return root() / "data"; }

    // Calls `method` on the host with `params` (JSON text) and waits for its answer.
    void call(const std::string& method, const std::string& params = "{}") {
        await(client->call(method, runtime::JSONValue::parse(params)));
    }

    permissions::testing::AnalyticsProbe probe;
    platform::workspace::SimulatedWorkspace desktop;
    QTemporaryDir dir;
    std::unique_ptr<WorkspaceSettingsModel> workspace;
    std::unique_ptr<SyncedFoldersModel> folders;
};

} // namespace torvane::settings::testing
