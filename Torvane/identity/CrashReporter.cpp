#include "Torvane/identity/CrashReporter.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace torvane::identity::CrashReporter {

namespace {

char reportPath[4096];
char programPath[4096];
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Only calls that are safe enough in a crashed process: no allocation, no stdio.
void writeText(int fd, const char* text) {
    (void)!::write(fd, text, std::strlen(text));
}

void writeHex(int fd, std::uintptr_t value) {
    char buf[2 + sizeof(value) * 2 + 1];
    buf[0] = '0';
    buf[1] = 'x';
    for (std::size_t i = 0; i < sizeof(value) * 2; ++i) {
        const unsigned nibble = (value >> ((sizeof(value) * 2 - 1 - i) * 4)) & 0xF;
        buf[2 + i] = static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    buf[sizeof(buf) - 1] = '\0';
    writeText(fd, buf);
}

void onFatalSignal(int signal) {
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char number[16];
        int n = signal, len = 0;
        char digits[16];
        do {
            digits[len++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0 && len < 15);
        for (int i = 0; i < len; ++i) {
            number[i] = digits[len - 1 - i];
        }
        number[len] = '\0';
        writeText(fd, "signal ");
        writeText(fd, number);
        writeText(fd, "\n");
        void* frames[64];
        const int count = backtrace(frames, 64);
        for (int i = 0; i < count; ++i) {
            Dl_info info{};
            const bool known = dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr;
            writeHex(fd, reinterpret_cast<std::uintptr_t>(frames[i]));
            writeText(fd, " ");
            writeHex(fd, known ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0);
            writeText(fd, " ");
            writeText(fd, known ? info.dli_fname : "?");
            writeText(fd, "\n");
        }
        ::close(fd);
    }
    // The default action follows (the handler was installed to run once).
    ::raise(signal);
}

} // namespace

void install(const QString& path) {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    std::snprintf(reportPath, sizeof reportPath, "%s", QFile::encodeName(path).constData());
    const QByteArray self =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    std::snprintf(programPath, sizeof programPath, "%s", self.constData());
    // backtrace() loads its unwinder on first use; do that now, not in a crashed process.
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int s : fatalSignals) {
        sigaction(s, &action, nullptr);
    }
}

std::optional<Properties> takeReport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    file.remove();
    if (lines.isEmpty() || !lines.first().startsWith("signal ")) {
        return std::nullopt;
    }
    const QByteArray program =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    boost::json::array frames;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        if (parts.size() < 3) {
            continue;
        }
        const QByteArray image = lines[i].mid(parts[0].size() + parts[1].size() + 2);
        frames.push_back(boost::json::object{
            {"instruction_addr", parts[0].toStdString()},
            {"image_addr", parts[1].toStdString()},
            {"filename", image.toStdString()},
            {"in_app", image == program || image.contains("torvane") || image.contains("Torvane")},
        });
    }
    const std::string signal = lines.first().mid(7).trimmed().toStdString();
    return Properties{
        {"$exception_level", "fatal"},
        {"$exception_list", boost::json::array{boost::json::object{
                                {"type", "Signal " + signal},
                                {"value", "The app ended on signal " + signal + "."},
                                {"stacktrace", boost::json::object{{"frames", std::move(frames)}}},
                            }}},
    };
}

} // namespace torvane::identity::CrashReporter
