#pragma once
// The state file through which the toolkit's test fixture app publishes its window, and the
// commands the tools send it.
//
// The state lives in a folder private to the user ("kinesto-fixture", mode 0700, in the
// user's runtime or temporary directory); the file is written atomically and read without
// following symbolic links, so another local user can neither plant nor redirect it.

#include "platform/clock/Clock.h"
#include "platform/notifications/DistributedNotifications.h"

#include <boost/describe.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kinesto {

class FixtureBridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FixtureRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // From a rectangle: its origin and its (never negative) width and height.
    static FixtureRect fromRect(double x, double y, double width, double height);
    friend bool operator==(const FixtureRect&, const FixtureRect&) = default;
};

struct FixtureElementState {
    std::string identifier;
    int index = 0;
    std::string role;
    std::optional<std::string> title;
    std::optional<std::string> value;
    std::vector<std::string> actions;
    FixtureRect frame;
    friend bool operator==(const FixtureElementState&, const FixtureElementState&) = default;
};

struct FixtureAppState {
    std::optional<std::int32_t> processIdentifier;
    std::string windowTitle;
    FixtureRect windowBounds;
    std::optional<std::string> focusedIdentifier;
    std::vector<FixtureElementState> elements;
    std::optional<bool> isActive;
    std::optional<bool> isKeyWindow;
    std::optional<int> activationLossCount;
    std::optional<int> keyWindowLossCount;
    std::optional<std::string> selectedText;
    friend bool operator==(const FixtureAppState&, const FixtureAppState&) = default;
};

struct FixtureCommand {
    std::string kind;
    std::string identifier;
    std::optional<std::string> value;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> toX;
    std::optional<double> toY;
    std::optional<std::string> direction;
    std::optional<double> pages;
    std::optional<std::string> selection;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    friend bool operator==(const FixtureCommand&, const FixtureCommand&) = default;
};

// Each record declares its members once; that list drives encoding and decoding (JSON keys
// are the member names; an absent optional member is left out and may be missing).
BOOST_DESCRIBE_STRUCT(FixtureRect, (), (x, y, width, height))
BOOST_DESCRIBE_STRUCT(FixtureElementState, (),
                      (identifier, index, role, title, value, actions, frame))
BOOST_DESCRIBE_STRUCT(FixtureAppState, (),
                      (processIdentifier, windowTitle, windowBounds, focusedIdentifier, elements,
                       isActive, isKeyWindow, activationLossCount, keyWindowLossCount,
                       selectedText))
BOOST_DESCRIBE_STRUCT(FixtureCommand, (),
                      (kind, identifier, value, x, y, toX, toY, direction, pages, selection, prefix,
                       suffix))

namespace FixtureBridge {

inline constexpr const char* appName = "KinestoFixture";
inline constexpr const char* distributedNotificationName = "dev.kinesto.fixture.command";

// The private folder of the state file: "kinesto-fixture" in the user's runtime directory
// (XDG_RUNTIME_DIR) when there is one, else in the temporary directory.
std::filesystem::path stateDirectory();
std::filesystem::path stateFileURL(const std::filesystem::path& directory = stateDirectory());

// Absent when there is no state file; throws FixtureBridgeError when the file stays
// unreadable or undecodable for 5 attempts 0.05 s apart, or when its folder is not private.
std::optional<FixtureAppState>
readState(const std::filesystem::path& directory = stateDirectory(),
          torvane::platform::Clock& clock = torvane::platform::SystemClock::shared());
// Writes the state atomically; throws FixtureBridgeError.
void writeState(const FixtureAppState& state,
                const std::filesystem::path& directory = stateDirectory());

// Sends the command to the fixture app: the notification `distributedNotificationName` with
// the user info {"payload": the command's JSON text}. Does not wait for the fixture; throws
// FixtureBridgeError for a command that cannot be encoded.
void post(const FixtureCommand& command,
          torvane::platform::notifications::DistributedNotificationCenter& center =
              torvane::platform::notifications::SessionBusNotificationCenter::shared());

// The fixture app's side: calls `handler` with each command posted to the fixture from now
// on, on the observing thread, until the observation is dropped. A notification without a
// payload, or whose payload is not a command, is passed over: anyone in the session can post.
std::unique_ptr<torvane::platform::notifications::NotificationObservation>
observeCommands(std::function<void(const FixtureCommand&)> handler,
                torvane::platform::notifications::DistributedNotificationCenter& center =
                    torvane::platform::notifications::SessionBusNotificationCenter::shared());

FixtureAppState decodeState(const boost::json::value& json);  // throws FixtureBridgeError
FixtureCommand decodeCommand(const boost::json::value& json); // throws FixtureBridgeError
// Throws FixtureBridgeError for a number JSON cannot hold (not finite).
boost::json::value encodeState(const FixtureAppState& state);
boost::json::value encodeCommand(const FixtureCommand& command);

} // namespace FixtureBridge

} // namespace kinesto
