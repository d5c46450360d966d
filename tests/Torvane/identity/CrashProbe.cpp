// A program that crashes on purpose after installing the crash reporter, so that a test can
// read what it left behind. With "--loader-busy" it first has another thread stuck inside the
// dynamic loader, holding its lock, as a crash may find it.
#include "Torvane/identity/CrashReporter.h"

#include <QString>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// A true fault. A sanitizer build is told to leave it to the crash reporter: its checks would
// report it first.
__attribute__((noinline, no_sanitize_undefined)) void crash() {
    // Volatile all through, so the compiler neither drops the store nor sees that it is null.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    // No core file from a crash made on purpose.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    torvane::identity::CrashReporter::install(QString::fromLocal8Bit(argv[1]));
    if (argc > 2 && std::strcmp(argv[2], "--loader-busy") == 0) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return 3;
        }
        ::setenv("TORVANE_LOADER_STALL_FD", std::to_string(ready[1]).c_str(), 1);
        std::thread([] { ::dlopen(TORVANE_LOADER_STALL, RTLD_NOW); }).detach();
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1) {
            return 4;
        }
    }
    crash();
    return 0;
}
