#pragma once
// The picture of a window that travels with a just-in-time ask: the window's own pixmap
// (WindowServer::captureWindowAsync: Composite, on the capture's own connection), scaled so that
// its shorter side is at most 1,152 pixels and written as a JPEG of quality 80 in Base64, encoded
// on a worker thread. Every failure gives no picture: a window without a number, no screen
// capture permission (asked without prompting), a capture that fails or takes longer than its
// deadline, an image that cannot be encoded.

#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituWindow.h"

#include <QImage>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::insitu::InSituScreenshot {

inline constexpr int shorterSide = 1152;
inline constexpr int quality = 80;
// How long a capture may take before it counts as failed.
inline constexpr std::chrono::seconds deadline{3};

// GUI thread: awaits the picture; resumed exactly once.
QCoro::Task<std::optional<contracts::SuggestionInputScreenshot>> capture(InSituWindow window,
                                                                         InSituDesktop desktop);
// The encoding (any thread).
std::optional<contracts::SuggestionInputScreenshot> jpeg(const QImage& image);

} // namespace torvane::insitu::InSituScreenshot
