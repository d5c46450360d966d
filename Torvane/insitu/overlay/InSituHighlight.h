#pragma once
// The colour of a highlighter mark: it must read like a text selection over whatever the marked
// words sit on. `backgrounds` samples the colour behind each group of marked words from one
// picture of the window (two 6 pt strips beside the words, or the words' own box, the upper
// median of each channel); `tint` solves the colour and opacity that, painted over such a
// background, give the selection colour (light over light backgrounds, dark over dark ones).
//
// `InSituTintSampler` takes that picture of the marked window off the GUI thread, one picture per
// call at one pixel per point, and hands back only the tints. The window's own image never holds
// this app's panels, so marks never tint themselves.
//
// Rectangles are global screen points with a top-left origin.

#include "Torvane/insitu/overlay/InSituTint.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace torvane::platform::windows {
class WindowServer;
}

namespace torvane::insitu {

struct InSituColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const InSituColor&, const InSituColor&) = default;
};

namespace highlight {

inline constexpr double maxAlpha = 0.45;
inline constexpr double minAlpha = 0.2;
// How far below its target a brightening tint may leave a channel.
inline constexpr double close = 4 / 255.0;

InSituColor selectionColor(bool dark);
bool isDark(const InSituColor& color);
InSituTint tint(const InSituColor& background);
// The background of each rectangle in a picture of `area` (one pixel per point); a rectangle
// that cannot be sampled has no entry. A null picture gives none.
std::map<std::string, InSituColor> backgrounds(const std::map<std::string, QRectF>& of,
                                               const QRectF& area, const QImage& picture);

} // namespace highlight

// Samples tints of marks over one window, one request at a time per caller; a newer request
// supersedes an older one still under way (its answer is dropped).
class InSituTintSampler : public QObject {
    Q_OBJECT

public:
    // The picture of a window; none when it cannot be taken. Runs off the GUI thread.
    using Capture = std::function<std::optional<QImage>(std::uint32_t window)>;

    explicit InSituTintSampler(Capture capture, QObject* parent = nullptr);
    ~InSituTintSampler() override;

    // The window server's picture of the window.
    static Capture windowCapture(const platform::windows::WindowServer* server);

    // Samples the marks' rectangles over `window` (its frame `area`): an empty map takes no
    // picture and answers nothing. `done` gets the tint of each mark that could be sampled, on
    // the GUI thread, unless a later request came first.
    void sample(std::uint32_t window, const QRectF& area, std::map<std::string, QRectF> of,
                std::function<void(std::map<std::string, InSituTint>)> done);
    // How many pictures were asked for.
    int captures() const { return captures_; }
    // Drops every answer still to come.
    void cancel() { ++generation_; }

private:
    Capture capture_;
    // The window's pictures are window-sized and made again at every marking: on one thread of
    // their own the allocator reuses their pages. Made on whichever thread of the shared pool was
    // free, they left their pages in that thread's arena, and the app grew by a window's picture
    // at each marking until every thread of the pool held one.
    QThreadPool capturing_;
    std::uint64_t generation_ = 0;
    int captures_ = 0;
    std::shared_ptr<bool> alive_;
};

} // namespace torvane::insitu
