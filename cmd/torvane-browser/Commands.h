#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace torvane::browser {

inline constexpr const char* kVersion = "0.1.76";

// Where a command writes its output; tests point these at string streams.
struct CommandIO {
    std::ostream& out;
    std::ostream& err;
};

// Chooses the face of the program: the native-messaging host when the browser started it
// (an argument holds the extension origin), else the command tree. Throws wire::Error.
void run(const std::vector<std::string>& args, CommandIO io);

// Host mode: the relay on standard input and output, logging to standard error.
void runHost(const std::string& socketDir, const std::string& socketPath);

std::unique_ptr<CLI::App> newRootCommand(CommandIO io);

} // namespace torvane::browser
