#pragma once
// The resident memory of a process (a host, an app, this one), read from /proc, in MiB; 0 when
// the process is gone.

#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace torvane::bench {

inline double residentMB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

inline double ownResidentMB() {
    return residentMB(getpid());
}

} // namespace torvane::bench
