#pragma once
// How bright and how busy the screen is just around the pointer icon, and how dark the icon's
// plate must be for its white caption to stay readable over it.
//
// A sample is the mean relative luminance of the pixels (sRGB linearised, Rec. 709 weights; 0
// black to 1 white) of a 48 × 12 picture and their population standard deviation. The plate's
// opacity runs from 0.4 over black to 0.7 over bright or busy backgrounds; 0.7 before any sample.
//
// X11 cannot leave one window out of a read of the screen, and the icon's own plate would darken
// every sample read under it. The strips read are therefore those of the label's width and half
// its height just above and just below it, joined one over the other and scaled to 48 × 12.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

namespace torvane::overlays {

struct CursorContrastSample {
    double luminance = 0;
    double variation = 0;
    // 0.4 + 0.3 × min(score, 1), score = (0.42 √luminance + 0.2 variation) / 0.47; 0.4 when the
    // score is negative or not a number.
    double plateOpacity() const;
    friend bool operator==(const CursorContrastSample&, const CursorContrastSample&) = default;
};

// The plate's opacity before a sample and with one.
constexpr double unsampledPlateOpacity = 0.7;
double plateOpacity(const std::optional<CursorContrastSample>& sample);

// The size every sample is taken at.
constexpr int contrastSampleWidth = 48;
constexpr int contrastSampleHeight = 12;

// One sRGB byte as linear light (the sRGB transfer function).
double linearized(int byte);

// The sample of a picture drawn into 48 × 12 (stretched, alpha ignored); none for an empty one.
std::optional<CursorContrastSample> contrastStatistics(const QImage& image);

// Pictures laid one over the other, in their order, each as wide as the widest, scaled to
// 48 × 12 together; an empty picture for none.
QImage joinedStrips(const std::vector<QImage>& strips);

// The strips to read for a label (global points): half its height just above it and just below
// it, each cut to the screen that holds most of the two together (the earlier screen on a tie).
// None when no screen holds at least 80 % of their area: the label is too far off the screen or
// split over screens, and no sample is taken. Rounded out to whole device pixels of `scale`.
std::optional<std::vector<QRect>>
contrastStrips(const QRectF& label, const std::vector<QRectF>& screens, double scale = 1);

} // namespace torvane::overlays
