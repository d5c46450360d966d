#pragma once
// The overlay host and its pointer card on the pointer model of the overlays' harness, with a
// panel that records what it is asked to show, the Home log's dismissal map
// in the harness's preferences, and a pointer device over simulated motion.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/pointer/InteractionOverlayHost.h"
#include "Torvane/overlays/pointer/PointerDevice.h"
#include "platform/input/PointerMotionSource.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/Torvane/overlays/pointer/RecordingPanel.h"

#include <vector>

namespace torvane::overlays::testing {

class OverlayHostHarness : public OverlaysHarness {
public:
    explicit OverlayHostHarness(const std::string& scenario = R"({"chat": {"agent": false}})")
        : OverlaysHarness(scenario)
        , pointer(motion, chat.defaults) {
        InteractionOverlayHost::Dock dock;
        dock.dismissals = &dismissalMap;
        dock.openChat = [this](const home::HomeItem& item) { opened.push_back(item.id); };
        dock.openResult = [this](const contracts::Execution& run) { results.push_back(run.id); };
        dock.refreshItems = [this] { ++refreshes; };
        dock.setLabelFontSize = [this](double size) { dockLabelSize = size; };
        InteractionOverlayHost::Walkthrough walkthrough;
        walkthrough.suggestionResolved = [this] { ++resolved; };
        host = std::make_unique<InteractionOverlayHost>(*cursor, std::move(dock),
                                                        std::move(walkthrough), pointer,
                                                        recordingCard(model->analytics(), panel));
    }
    ~OverlayHostHarness() { host.reset(); }

    // The chats of the Home, each a plain chat.
    void holdChats(const std::vector<std::string>& ids) {
        std::vector<ChatSummary> chats;
        for (const auto& id : ids) {
            chats.push_back(chatSummary(id));
        }
        chat.pushSnapshot(stateOf(std::move(chats)));
    }
    std::optional<std::string> storedMap() const {
        return chat.defaults.string(home::HomeLogDismissals::key);
    }

    platform::input::SimulatedPointerMotionSource motion;
    PointerDevice pointer;
    home::HomeLogDismissals dismissalMap{chat.defaults};
    RecordingPanel* panel = nullptr;
    std::unique_ptr<InteractionOverlayHost> host;
    std::vector<std::string> opened, results;
    int refreshes = 0;
    int resolved = 0;
    double dockLabelSize = 0;
};

} // namespace torvane::overlays::testing
