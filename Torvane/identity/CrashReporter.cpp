#include "Torvane/identity/CrashReporter.h"

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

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

// Copies the process's memory map into the report: where each image was loaded, which the next
// run needs to tell which image a frame lies in. Asking the dynamic loader instead (dladdr) is
// not safe in a crashed process: it takes the loader's lock, which the crash may have left held.
void writeMemoryMap(int fd) {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(maps, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        (void)!::write(fd, buffer, static_cast<std::size_t>(n));
    }
    ::close(maps);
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
            writeText(fd, "frame ");
            writeHex(fd, reinterpret_cast<std::uintptr_t>(frames[i]));
            writeText(fd, "\n");
        }
        writeText(fd, "maps\n");
        writeMemoryMap(fd);
        ::close(fd);
    }
    // The default action follows (the handler was installed to run once).
    ::raise(signal);
}

// An address as the report has always shown it: "0x" and sixteen hexadecimal digits.
std::string hexText(std::uintptr_t value) {
    char text[2 + sizeof(value) * 2 + 1];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One mapped file of the memory map.
struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    QByteArray image;
};

// The file mappings of a copied memory map ("start-end perms offset device inode path").
std::vector<Mapping> readMemoryMap(const QList<QByteArray>& lines, qsizetype first) {
    std::vector<Mapping> mappings;
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 6 || !fields[5].startsWith('/')) {
            continue; // anonymous memory, the stack, the heap
        }
        const QList<QByteArray> range = fields[0].split('-');
        bool startOk = false, endOk = false;
        Mapping m;
        m.start = static_cast<std::uintptr_t>(range.value(0).toULongLong(&startOk, 16));
        m.end = static_cast<std::uintptr_t>(range.value(1).toULongLong(&endOk, 16));
        // A path may hold spaces: it is everything after the fifth field.
        m.image = fields.mid(5).join(' ');
        if (startOk && endOk) {
            mappings.push_back(std::move(m));
        }
    }
    return mappings;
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
    // backtrace() loads its unwinder on first use; do that now, not in a crashed process. glibc
    // loads it before it looks at the size, so asking for no frames loads it without walking the
    // app's unwind tables, which at start had the kernel map a quarter of a megabyte of them.
    void* warm[1];
    backtrace(warm, 0);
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
    const qsizetype mapsAt = lines.indexOf("maps");
    const auto mappings = readMemoryMap(lines, mapsAt < 0 ? lines.size() : mapsAt + 1);
    boost::json::array frames;
    for (qsizetype i = 1; i < (mapsAt < 0 ? lines.size() : mapsAt); ++i) {
        if (!lines[i].startsWith("frame ")) {
            continue;
        }
        bool ok = false;
        const auto address = static_cast<std::uintptr_t>(lines[i].mid(6).toULongLong(&ok, 16));
        if (!ok) {
            continue;
        }
        // The image holding the address, and where it was loaded: its lowest mapping.
        const Mapping* holder = nullptr;
        for (const auto& m : mappings) {
            if (address >= m.start && address < m.end) {
                holder = &m;
                break;
            }
        }
        std::uintptr_t base = 0;
        if (holder) {
            base = holder->start;
            for (const auto& m : mappings) {
                if (m.image == holder->image && m.start < base) {
                    base = m.start;
                }
            }
        }
        const QByteArray image = holder ? holder->image : QByteArray("?");
        frames.push_back(boost::json::object{
            {"instruction_addr", hexText(address)},
            {"image_addr", hexText(base)},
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
