#pragma once
// A simulated app with its window server, loaded from one fixture file.

#include "KinestoKit/snapshot/SnapshotBuilder.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/windows/SimulatedDesktop.h"

#include <boost/json.hpp>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace kinesto::testing {

// Runs `body`, which must fail with an E whose text is `text`.
template <class E>
void expectFailure(const std::function<void()>& body, const std::string& text) {
    try {
        body();
        ADD_FAILURE() << "no error, expected " << text;
    } catch (const E& e) {
        EXPECT_EQ(e.what(), text);
    }
}

// The same for the toolkit's own error, whose kind must match as well.
inline void expectError(const std::function<void()>& body, ComputerUseError::Kind kind,
                        const std::string& text) {
    try {
        body();
        ADD_FAILURE() << "no error, expected " << text;
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_EQ(e.text(), text);
    }
}

// A file's whole content; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline boost::json::value readFixture(const char* name) {
    const char* root = std::getenv("TORVANE_SOURCE_DIR");
    return boost::json::parse(readFile(std::string(root ? root : ".") +
                                       "/tests/packages/KinestoKit/fixtures/" + name));
}

struct World {
    torvane::platform::ManualClock clock;
    torvane::platform::ax::SimulatedAccessibility ax{clock};
    torvane::platform::windows::SimulatedDesktop desktop;
    SnapshotServices services;
    RunningAppDescriptor notes{
        "Notes", "com.example.notes", 501, {1000.0, std::nullopt, std::nullopt}};

    explicit World(const boost::json::value& fixture) {
        ax.load(fixture);
        desktop.load(fixture.at("desktop"));
        services.accessibility = &ax;
        services.windows = &desktop;
        services.apps = &desktop;
        services.wait.clock = &clock;
        // Waits pass on the manual clock: nothing in a test sleeps.
        desktop.setAsyncDeliveryInline(true);
        services.wait.slice = [this](Signal&, double seconds) { clock.advance(seconds); };
        services.fixtureDirectory = "/nonexistent/kinesto-fixture";
    }
    explicit World(const char* fixture = "notes_app.json")
        : World(readFixture(fixture)) {}

    AppSnapshot build(SnapshotRecoveryPolicy policy = SnapshotRecoveryPolicy::readOnly,
                      const AppSnapshot* previous = nullptr, int nextID = 0,
                      SnapshotTextLimit limit = SnapshotTextLimit::defaults(),
                      AccessibilityTreeLimits limits = AccessibilityTreeLimits::defaults()) {
        return SnapshotBuilder::build(notes, services, limit, limits, policy, previous, nextID);
    }
    void change(const char* json) { ax.applyChange(boost::json::parse(json)); }
};

} // namespace kinesto::testing
