#pragma once
// The resident memory of a process (a host, an app, this one), read from /proc, in MiB; 0 when
// the process is gone. Beside it, the process's share of its resident anonymous pages: what the
// kernel can only swap, unlike the pages of its files, which it drops and reads again.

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

inline double anonymousShareMB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pss_Anon:", 0) == 0) {
            return std::stod(line.substr(9)) / 1024.0;
        }
    }
    return 0;
}

inline double ownResidentMB() {
    return residentMB(getpid());
}

} // namespace torvane::bench
