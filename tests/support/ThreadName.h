#pragma once
// The calling thread's name, as a list of the process's threads shows it (at most 15
// characters): for the tests that check a worker took the name it asked for. Header-only.

#include <array>
#include <pthread.h>
#include <string>

namespace torvane::testing {

inline std::string currentThreadName() {
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    return name.data();
}

} // namespace torvane::testing
