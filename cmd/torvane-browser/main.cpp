#include "cmd/torvane-browser/Commands.h"

#include <csignal>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    // Peers that go away must show up as write errors, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        torvane::browser::run(args, {std::cout, std::cerr});
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout.flush();
    return 0;
}
