#pragma once
// The colour one mark is drawn in: sRGB red, green and blue (not premultiplied) and the opacity
// it is painted at, each from 0 to 1.

namespace torvane::insitu {

struct InSituTint {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    friend bool operator==(const InSituTint&, const InSituTint&) = default;

    // The light selection colour at the highest opacity: a mark's colour until its background
    // is known.
    static constexpr InSituTint fallback() { return {179 / 255.0, 215 / 255.0, 1.0, 0.45}; }
};

} // namespace torvane::insitu
