#pragma once
// Decides how the runtime host is started: interpreter, script, working directory, environment.

#include "HostProcess.h"

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace torvane::runtime {

class RuntimeHostLocatorError : public std::exception {
public:
    enum class Case { hostNotFound };

    static RuntimeHostLocatorError hostNotFound() { return RuntimeHostLocatorError(); }
    Case errorCase() const { return Case::hostNotFound; }
    const char* what() const noexcept override {
        return "The local runtime host is missing. Run `npm run build:runtime` before launching "
               "Torvane.";
    }

private:
    RuntimeHostLocatorError() = default;
};

namespace RuntimeHostLocator {

// Where the app lives. A packaged app keeps the host among its resources; a developer build runs
// from inside a source checkout.
struct Locations {
    // The app's resources folder ("share/torvane" beside the program's folder), when it has one.
    std::optional<std::filesystem::path> resourcesFolder;
    // The folder that holds the app's program.
    std::filesystem::path applicationFolder;
    // The process's working directory.
    std::filesystem::path workingDirectory;

    static Locations current();
};

// The launch of the host for the configuration's subprocess environment, which becomes the
// host's whole environment unchanged. Looks at the file system afresh on every call. Throws
// RuntimeHostLocatorError when no host script is found.
RuntimeLaunchConfiguration resolve(const std::map<std::string, std::string>& subprocessEnvironment,
                                   const Locations& locations = Locations::current());

} // namespace RuntimeHostLocator

} // namespace torvane::runtime
