#pragma once
// The recording and knowledge models on the real link to the stand-in host, with the host's
// events read by one loop and handed to both models as the session does, and the host's
// journal of what it received.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RoruzModel.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <map>
#include <memory>
#include <string>

namespace torvane::capture::testing {

using namespace torvane::runtime::testing;
using runtime::testing::await;
using runtime::testing::watch;

class ModelsHarness : public KeptAnalytics, public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    // `environment`: added to the host's own.
    explicit ModelsHarness(const std::string& scenario = "{}",
                           std::map<std::string, std::string> environment = {}) {
        startHost(scenario, std::move(environment));
        recording = std::make_unique<RecordingModel>(*client, analytics);
        roruz = std::make_unique<RoruzModel>(*client, analytics);
        readEvents([this](const runtime::RuntimeEvent& event) {
            recording->apply(event);
            roruz->apply(event);
        });
    }
    ~ModelsHarness() { stopHost(Ending::cleanly); }

    std::unique_ptr<RecordingModel> recording;
    std::unique_ptr<RoruzModel> roruz;
};

} // namespace torvane::capture::testing
