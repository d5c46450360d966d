#include "RuntimeHostLocator.h"

#include <QCoreApplication>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace torvane::runtime::RuntimeHostLocator {

namespace fs = std::filesystem;

namespace {

const fs::path bundledScript = "RuntimeHost/node_modules/@torvane/local-runtime/dist/host/main.js";
const fs::path bundledNode = "RuntimeHost/node/bin/node";
const fs::path checkoutScript = "client/local-runtime/dist/host/main.js";
const fs::path checkoutManifest = "client/local-runtime/package.json";
constexpr int ancestorsSearched = 8; // the folder itself and seven above it

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec); // anything at the path counts, a folder too
}

// The folder and its ancestors, eight in all; going up from the root stays at the root.
void addAncestors(std::vector<fs::path>& into, fs::path folder) {
    for (int i = 0; i < ancestorsSearched; ++i) {
        into.push_back(folder / checkoutScript);
        folder = folder.parent_path().empty() ? folder : folder.parent_path();
    }
}

// A packaged app: its resources hold the runtime host.
bool isPackaged(const Locations& where) {
    return where.resourcesFolder && pathExists(*where.resourcesFolder / "RuntimeHost");
}

bool isExecutable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

fs::path runtimeHostURL(const Locations& where) {
    // A packaged app runs only the host it ships: a script found in some folder above it, or
    // placed in the working directory, is not its own.
    if (isPackaged(where)) {
        const auto script = *where.resourcesFolder / bundledScript;
        if (!pathExists(script)) {
            throw RuntimeHostLocatorError::hostNotFound();
        }
        return script;
    }
    std::vector<fs::path> candidates;
    if (where.resourcesFolder) {
        candidates.push_back(*where.resourcesFolder / bundledScript);
    }
    addAncestors(candidates, where.applicationFolder);
    addAncestors(candidates, where.workingDirectory);
    for (const auto& c : candidates) {
        if (pathExists(c)) {
            return c.lexically_normal();
        }
    }
    throw RuntimeHostLocatorError::hostNotFound();
}

fs::path nodeURL(const Locations& where) {
    if (where.resourcesFolder) {
        fs::path node = *where.resourcesFolder / bundledNode;
        if (isExecutable(node)) {
            return node;
        }
    }
    // Whichever "node" comes first on PATH serves a build run from a checkout, never a
    // packaged app.
    if (isPackaged(where)) {
        throw RuntimeHostLocatorError::hostNotFound();
    }
    return "/usr/bin/env";
}

std::optional<fs::path> repositoryRoot(const fs::path& script) {
    fs::path folder = script.parent_path();
    for (int i = 0; i < ancestorsSearched; ++i) {
        if (pathExists(folder / checkoutManifest)) {
            return folder;
        }
        folder = folder.parent_path().empty() ? folder : folder.parent_path();
    }
    return std::nullopt;
}

fs::path absolutePath(const fs::path& p) {
    std::error_code ec;
    auto a = fs::absolute(p, ec);
    return ec ? p : a;
}

} // namespace

Locations Locations::current() {
    Locations where;
    std::error_code ec;
    if (QCoreApplication::instance()) {
        where.applicationFolder = QCoreApplication::applicationDirPath().toStdString();
    } else {
        where.applicationFolder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    }
    where.workingDirectory = fs::current_path(ec);
    const fs::path resources = (where.applicationFolder / "../share/torvane").lexically_normal();
    if (fs::is_directory(resources, ec)) {
        where.resourcesFolder = resources;
    }
    return where;
}

RuntimeLaunchConfiguration resolve(const std::map<std::string, std::string>& subprocessEnvironment,
                                   const Locations& locations) {
    const fs::path script = absolutePath(runtimeHostURL(locations)).lexically_normal();
    const fs::path node = nodeURL(locations);
    RuntimeLaunchConfiguration launch;
    launch.executableURL = node;
    if (node == "/usr/bin/env") {
        launch.arguments = {"node", script.string()};
    } else {
        launch.arguments = {script.string()};
    }
    if (!isPackaged(locations)) {
        launch.currentDirectoryURL = repositoryRoot(script);
    }
    launch.environment = subprocessEnvironment;
    return launch;
}

} // namespace torvane::runtime::RuntimeHostLocator
