#pragma once

#include <string>

namespace CLI {
class App;
}

// Shell completion scripts for the command tree: each completes the commands and flags of the
// tree it is made from, and leaves the values of flags that take one to the shell's own
// completion of paths.
namespace torvane::browser {

enum class Shell { Bash, Zsh, Fish, PowerShell };

// The completion script of `shell` for the tree under `root`, for the program `root` names.
std::string completionScript(const CLI::App& root, Shell shell);

} // namespace torvane::browser
