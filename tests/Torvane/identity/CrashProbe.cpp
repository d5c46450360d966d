// A program that crashes on purpose after installing the crash reporter, so that a test can
// read what it left behind.
#include "Torvane/identity/CrashReporter.h"

#include <QString>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    // No core file from a crash made on purpose.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    torvane::identity::CrashReporter::install(QString::fromLocal8Bit(argv[1]));
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
