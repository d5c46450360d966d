#include "KinestoKit/program/FixtureBridge.h"

#include "../support/RecordJson.h"
#include "KinestoKit/support/PrivateFiles.h"

#include <boost/json.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace json = boost::json;

namespace kinesto {

FixtureRect FixtureRect::fromRect(double x, double y, double width, double height) {
    // The origin as given; the size as a length, never negative.
    return {x, y, std::fabs(width), std::fabs(height)};
}

namespace FixtureBridge {

namespace {

constexpr std::string_view recordName = "fixture state";

[[noreturn]] void fail(const std::string& text) {
    throw FixtureBridgeError(text);
}

// The folder must be a real directory of ours that nobody else can reach.
void checkPrivate(const std::filesystem::path& directory) {
    if (auto problem = PrivateFiles::folderProblem(directory)) {
        fail("fixture state folder " + directory.string() + " " + *problem);
    }
}

} // namespace

std::filesystem::path stateDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path base;
    if (runtime && *runtime) {
        base = runtime;
    } else {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            base = "/tmp";
        }
    }
    return base / "kinesto-fixture";
}

std::filesystem::path stateFileURL(const std::filesystem::path& directory) {
    return directory / "state.json";
}

FixtureAppState decodeState(const json::value& v) {
    return RecordJson::read<FixtureBridgeError, FixtureAppState>(v, "", recordName);
}

FixtureCommand decodeCommand(const json::value& v) {
    return RecordJson::read<FixtureBridgeError, FixtureCommand>(v, "", "fixture command");
}

json::value encodeState(const FixtureAppState& s) {
    json::value out;
    RecordJson::write<FixtureBridgeError>(s, out, recordName);
    return out;
}

json::value encodeCommand(const FixtureCommand& c) {
    json::value out;
    RecordJson::write<FixtureBridgeError>(c, out, recordName);
    return out;
}

void post(const FixtureCommand& command,
          torvane::platform::notifications::DistributedNotificationCenter& center) {
    auto payload = json::serialize(encodeCommand(command));
    center.post(distributedNotificationName, {{"payload", payload}});
}

std::unique_ptr<torvane::platform::notifications::NotificationObservation>
observeCommands(std::function<void(const FixtureCommand&)> handler,
                torvane::platform::notifications::DistributedNotificationCenter& center) {
    return center.observe(distributedNotificationName,
                          [handler = std::move(handler)](const auto& userInfo) {
                              auto payload = userInfo.find("payload");
                              if (payload == userInfo.end()) {
                                  return;
                              }
                              boost::system::error_code ec;
                              auto value = json::parse(payload->second, ec);
                              if (ec) {
                                  return;
                              }
                              std::optional<FixtureCommand> command;
                              try {
                                  command = decodeCommand(value);
                              } catch (const FixtureBridgeError&) {
                                  return;
                              }
                              handler(*command);
                          });
}

std::optional<FixtureAppState> readState(const std::filesystem::path& directory,
                                         torvane::platform::Clock& clock) {
    auto file = stateFileURL(directory);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
        return std::nullopt;
    }
    checkPrivate(directory);
    std::string lastError;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            clock.sleep(0.05);
        }
        int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            lastError =
                "fixture state " + file.string() + " cannot be opened: " + std::strerror(errno);
            continue;
        }
        std::string text;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, std::size_t(n));
        }
        int readErrno = n < 0 ? errno : 0;
        ::close(fd);
        if (readErrno) {
            lastError =
                "fixture state " + file.string() + " cannot be read: " + std::strerror(readErrno);
            continue;
        }
        boost::system::error_code ec;
        auto value = json::parse(text, ec);
        if (ec) {
            lastError = "fixture state " + file.string() + " is not JSON: " + ec.message();
            continue;
        }
        try {
            return decodeState(value);
        } catch (const FixtureBridgeError& e) {
            lastError = e.what();
        }
    }
    throw FixtureBridgeError(lastError);
}

void writeState(const FixtureAppState& state, const std::filesystem::path& directory) {
    // Encoded first: nothing is written when the state cannot be encoded.
    std::string text = json::serialize(encodeState(state));
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("fixture state folder " + directory.string() +
             " cannot be made: " + std::strerror(errno));
    }
    auto failure = PrivateFiles::replaceFile(directory, stateFileURL(directory).filename().string(),
                                             text, PrivateFiles::Durability::synced);
    if (failure && failure->stage == PrivateFiles::WriteFailure::Stage::folder) {
        fail("fixture state folder " + directory.string() + " " + failure->text);
    }
    if (failure) {
        fail("fixture state cannot be written: " + failure->text);
    }
}

} // namespace FixtureBridge

} // namespace kinesto
