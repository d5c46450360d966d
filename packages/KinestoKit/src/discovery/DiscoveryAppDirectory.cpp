#include "KinestoKit/discovery/DiscoveryAppDirectory.h"

#include "KinestoKit/input/AttentionRequests.h"

namespace kinesto {

DiscoveryAppDirectory::DiscoveryAppDirectory(
    AppDiscoveryServices services,
    const torvane::platform::desktopapps::AttentionRequests& attention)
    : services_(std::move(services))
    , attention_(attention) {}

RunningAppDescriptor DiscoveryAppDirectory::resolve(const std::string& query) const {
    return AppDiscovery::resolve(query, services_);
}

std::vector<std::string> DiscoveryAppDirectory::catalogLines() const {
    std::vector<std::string> lines;
    for (const auto& entry : AppDiscovery::listCatalog(services_)) {
        lines.push_back(entry.renderedLine());
    }
    return lines;
}

bool DiscoveryAppDirectory::wantsAttention(ax::ProcessID pid) const {
    return AttentionRequests::wantsAttention(pid, attention_);
}

void DiscoveryAppDirectory::cancelAttention(ax::ProcessID pid) const {
    AttentionRequests::cancel(pid, attention_);
}

bool DiscoveryAppDirectory::isRunning(ax::ProcessID pid) const {
    return !services_.apps || services_.apps->isRunning(pid);
}

} // namespace kinesto
