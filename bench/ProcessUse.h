#pragma once
// What another process costs the machine, read from /proc: the CPU time of all its threads
// (their stat's user and system time) and how often its threads were put on a CPU (their
// schedstat's count of runs: each wake-up of a sleeping thread is one, and so is each time the
// thread was put off a CPU for another task and back while it still had work: on a busy machine
// those grow with the others' load). The times each thread put itself to sleep (its status's
// voluntary switches) count the wake-ups alone: a thread is woken once for each. Two readings
// apart give the share of one core, the runs and the wake-ups a second between them.

#include <QDir>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace torvane::bench {

// The CPU time the calling thread has used, in ms.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct ProcessUse {
    // Each thread's figures by its id: threads end and start between two readings (a closed
    // window's render thread, an idle pool's threads), so only a thread's own two readings are
    // compared, and a thread new since the first counts from zero.
    struct Thread {
        std::string name;
        double cpuSeconds = 0;
        std::uint64_t runs = 0;
        std::uint64_t sleeps = 0;
    };
    std::map<std::string, Thread> threads;
    std::chrono::steady_clock::time_point at;
};

inline ProcessUse processUse(pid_t pid) {
    ProcessUse use;
    use.at = std::chrono::steady_clock::now();
    const double tick = double(::sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string dir = tasks.filePath(task).toStdString();
        ProcessUse::Thread thread;
        std::ifstream stat(dir + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The fields after the command's name, which may hold spaces, in its parentheses.
        const auto close = text.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(text.substr(close + 2));
            std::string field;
            // state (3) ... utime (14), stime (15)
            for (int i = 3; i <= 13 && fields >> field; ++i) {
            }
            double user = 0;
            double system = 0;
            fields >> user >> system;
            thread.cpuSeconds = (user + system) / tick;
        }
        std::ifstream sched(dir + "/schedstat");
        std::uint64_t onCpu = 0;
        std::uint64_t waited = 0;
        if (!(sched >> onCpu >> waited >> thread.runs)) {
            continue; // ended while read
        }
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                thread.sleeps = std::stoull(line.substr(line.find(':') + 1));
            }
        }
        std::ifstream comm(dir + "/comm");
        std::getline(comm, thread.name);
        use.threads[task.toStdString()] = std::move(thread);
    }
    return use;
}

struct RestFigures {
    double coreShare = 0; // of one core, 0..1
    // Every time a thread was put on a CPU (runs), the machine's load included.
    double wakeupsPerSecond = 0;
    // The wake-ups alone: the times its threads put themselves to sleep, each ended by one
    // wake-up, without the times another task took their CPU.
    double sleepsPerSecond = 0;
};

// What each thread of `to` did since `from`: its own difference, or all of it when it is new.
inline std::map<std::string, ProcessUse::Thread> sinceThen(const ProcessUse& from,
                                                           const ProcessUse& to) {
    std::map<std::string, ProcessUse::Thread> out;
    for (const auto& [id, now] : to.threads) {
        auto& d = out[id];
        d = now;
        const auto was = from.threads.find(id);
        if (was != from.threads.end() && was->second.name == now.name &&
            was->second.runs <= now.runs) {
            d.runs -= was->second.runs;
            d.sleeps -= std::min(d.sleeps, was->second.sleeps);
            d.cpuSeconds -= was->second.cpuSeconds;
        }
    }
    return out;
}

// The threads that ran most between the readings, with their runs and wake-ups a second
// (threads of one name together).
inline std::string busiestThreads(const ProcessUse& from, const ProcessUse& to,
                                  std::size_t count = 3) {
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> byName;
    for (const auto& [id, d] : sinceThen(from, to)) {
        byName[d.name].first += d.runs;
        byName[d.name].second += d.sleeps;
    }
    std::multimap<std::uint64_t, std::pair<std::string, std::uint64_t>, std::greater<>> byRuns;
    for (const auto& [name, counts] : byName) {
        if (counts.first > 0) {
            byRuns.emplace(counts.first, std::make_pair(name, counts.second));
        }
    }
    std::string out;
    for (const auto& [runs, named] : byRuns) {
        if (count-- == 0) {
            break;
        }
        out += (out.empty() ? "" : ", ") + named.first + " " +
               std::to_string(double(runs) / seconds) + "/s (woken " +
               std::to_string(double(named.second) / seconds) + "/s)";
    }
    return out;
}

// The figures of the threads `counted` takes by their name (all of them without it).
inline RestFigures between(const ProcessUse& from, const ProcessUse& to,
                           const std::function<bool(const std::string&)>& counted = {}) {
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    if (seconds <= 0) {
        return {};
    }
    double cpu = 0;
    std::uint64_t runs = 0;
    std::uint64_t sleeps = 0;
    for (const auto& [id, d] : sinceThen(from, to)) {
        if (counted && !counted(d.name)) {
            continue;
        }
        cpu += d.cpuSeconds;
        runs += d.runs;
        sleeps += d.sleeps;
    }
    return {cpu / seconds, double(runs) / seconds, double(sleeps) / seconds};
}

} // namespace torvane::bench
