#include "cmd/torvane-browser/Commands.h"
#include "cmd/torvane-browser/Setup.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // Peers that go away must show up as write errors, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    // The program's own path, for the stable native-host link.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        torvane::browser::executablePath.assign(self, static_cast<std::size_t>(n));
    }
    try {
        torvane::browser::run(args, {std::cout, std::cerr});
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Output that could not be written is a failure, never a silent success.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "write standard output failed\n";
        return 1;
    }
    return 0;
}
