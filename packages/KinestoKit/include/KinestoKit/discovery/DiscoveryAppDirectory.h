#pragma once
// The app catalogue the computer-use service works with, as app discovery gives it: a
// caller's app text resolved to one running app (launched in the background when it must,
// refused for apps on the safety list), the list_apps lines, and the apps' attention
// requests.

#include "KinestoKit/discovery/AppDiscovery.h"
#include "KinestoKit/service/ComputerUseService.h"

namespace kinesto {

class DiscoveryAppDirectory final : public AppDirectory {
public:
    DiscoveryAppDirectory(AppDiscoveryServices services,
                          const torvane::platform::desktopapps::AttentionRequests& attention);

    RunningAppDescriptor resolve(const std::string& query) const override;
    std::vector<std::string> catalogLines() const override;
    bool wantsAttention(ax::ProcessID pid) const override;
    void cancelAttention(ax::ProcessID pid) const override;
    bool isRunning(ax::ProcessID pid) const override;

private:
    AppDiscoveryServices services_;
    const torvane::platform::desktopapps::AttentionRequests& attention_;
};

} // namespace kinesto
