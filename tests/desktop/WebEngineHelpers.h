#pragma once
// The web engine's helper processes under a process (its descendants running the web engine's
// helper program), for tests and benchmarks that watch what a page leaves running once it
// closes. Header-only; read from /proc.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace torvane::testing {

struct WebEngineHelper {
    pid_t pid = 0;
    bool renderer = false; // it renders pages (the others start processes or serve them)
};

inline std::vector<WebEngineHelper> webEngineHelpers(pid_t root) {
    const auto text = [](const QString& path) {
        std::ifstream in(path.toStdString());
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<WebEngineHelper> helpers;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            std::istringstream ids(text(tasks.filePath(task + QStringLiteral("/children"))));
            for (pid_t child; ids >> child;) {
                pending.push_back(child);
                const auto exe =
                    QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath();
                if (exe.endsWith(QStringLiteral("/QtWebEngineProcess"))) {
                    const auto arguments = text(QStringLiteral("/proc/%1/cmdline").arg(child));
                    helpers.push_back(
                        {child, arguments.find("--type=renderer") != std::string::npos});
                }
            }
        }
    }
    return helpers;
}

} // namespace torvane::testing
