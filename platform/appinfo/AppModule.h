#pragma once
// The app's own modules: libraries built and installed beside it (lib/torvane beside the
// program's bin/) that it opens when first needed instead of linking them, so that a session
// that never needs one maps none of what it brings.

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace torvane::platform::appinfo {

// Where a module is looked for: lib/torvane beside the folder of the running program.
inline std::string appModulePath(std::string_view fileName) {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (program.parent_path().parent_path() / "lib/torvane" / fileName).string();
}

// A module's table of functions, or none with the reason.
template <typename Functions>
struct AppModule {
    const Functions* functions = nullptr;
    std::string why;
};

// Opens the module `fileName` and asks its `entry` for its table, which `ofThisBuild` checks
// (its version, the functions it must give). `what` names the module in the reasons. The
// library stays open: what it gave may run on any thread for as long as the process does.
template <typename Functions, typename Check>
AppModule<Functions> openAppModule(std::string_view fileName, const char* entry,
                                   std::string_view what, Check ofThisBuild) {
    AppModule<Functions> out;
    const std::string path = appModulePath(fileName);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        out.why =
            error ? std::string(error) : std::string(what) + " " + path + " could not be loaded";
        return out;
    }
    using Entry = const Functions* (*)();
    auto give = reinterpret_cast<Entry>(::dlsym(library, entry));
    const Functions* functions = give ? give() : nullptr;
    if (!functions || !ofThisBuild(*functions)) {
        out.why = std::string(what) + " " + path + " is not of this build";
        return out;
    }
    out.functions = functions;
    return out;
}

} // namespace torvane::platform::appinfo
