#pragma once
// Un-minimises a target window while keeping the user where they are: the window comes back
// centred over the user's focused window, the launch focus guard hands the front back to the
// user's app, and for a short while the user's window is raised again whenever it is still
// the focused one.

#include "KinestoKit/input/InputServices.h"
#include "KinestoKit/snapshot/ElementRecord.h"

namespace kinesto {

// Where the restored window's top-left corner goes: centred over the user's window, or at its
// top-left corner along an axis where it is larger.
ax::Point quietRestorePosition(ax::Size windowSize, const ax::Rect& userFrame);

namespace QuietWindowRestore {

// How long the user's window is held on top after the restore, and how often it is checked.
inline constexpr double raiseDuration = 1.2;
inline constexpr double raiseInterval = 0.02;

// Blocks for about `raiseDuration` on success; throws ComputerUseError (state unavailable)
// when the window cannot be restored. The window is the window server's number of the
// target's window.
void restore(std::uint32_t windowID, const RunningAppDescriptor& app,
             const InputServices& services);

} // namespace QuietWindowRestore

} // namespace kinesto
