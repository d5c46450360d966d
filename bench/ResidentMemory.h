#pragma once
// The resident memory of a process (a host, an app, this one), read from /proc, in MiB; 0 when
// the process is gone. Beside it, the process's share of its resident anonymous pages: what the
// kernel can only swap, unlike the pages of its files, which it drops and reads again.

#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace torvane::bench {

// A field in kB of one of the process's files in /proc (`status`, `smaps_rollup`), in MiB.
inline double procFieldMB(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(field.size())) / 1024.0;
        }
    }
    return 0;
}

inline double residentMB(pid_t pid) {
    return procFieldMB(pid, "status", "VmRSS:");
}

inline double anonymousShareMB(pid_t pid) {
    return procFieldMB(pid, "smaps_rollup", "Pss_Anon:");
}

inline double ownResidentMB() {
    return residentMB(getpid());
}

} // namespace torvane::bench
