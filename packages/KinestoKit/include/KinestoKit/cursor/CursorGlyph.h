#pragma once
// The agent cursor's face: a ring with two small round eyes just outside its rim, ink on a
// white halo under a soft shadow, leaning into its horizontal motion and squashing and
// hopping when it clicks. Drawn with QPainter in a y-down frame whose origin is the tip.

#include "KinestoKit/cursor/CursorGeometry.h"

#include <QColor>
#include <QImage>
#include <filesystem>
#include <numbers>
#include <optional>

class QPainter;

namespace kinesto {

namespace TorvaneCursorGlyph {

inline constexpr double faceRadius = 7;
// The ring's stroke width as a fraction of faceRadius.
inline constexpr double ringWidth = 0.372;
// Each eye's centre in units of faceRadius, mirrored in x.
inline constexpr CursorVector eyeOffset{0.512, -1.559};
inline constexpr double eyeRadius = 0.232;
// How far the white halo reaches beyond every ink shape.
inline constexpr double haloWidth = 1.7;

const QColor& ink();
const QColor& white();

// Draws around the painter's current origin (y down): the halo pass, then the ink pass.
void draw(QPainter& painter, double lean, double hop);

} // namespace TorvaneCursorGlyph

// A spring that tilts the face into its horizontal motion: full lean at 1000 points per
// second.
struct CursorLean {
    static constexpr double maxAngle = std::numbers::pi / 6;
    static constexpr double fullSpeed = 1000;
    static constexpr double stiffness = 150;
    static constexpr double damping = 12;
    static constexpr double speedSmoothing = 0.06;

    double angle = 0;
    double spin = 0;
    double speed = 0;
    std::optional<double> lastX;
    std::optional<double> lastTime;

    void step(double x, double time);
    friend bool operator==(const CursorLean&, const CursorLean&) = default;
};

namespace SoftwareCursorGlyphMetrics {

inline constexpr CursorSize windowSize{126, 126};
// The tip inside the cursor window, from its top-left corner (y down).
inline constexpr CursorPoint tipAnchor{60.35, 126 - 70.3};
inline constexpr const char* referenceImageResourceName = "official-software-cursor-window-252";
inline constexpr CursorSize pointerSize{21, 21};
inline constexpr CursorVector pointerOffset{2.6, -3.2};
// The heading of the glyph at rest, in its y-down frame (up and to the left).
inline constexpr double targetNeutralHeading = -3 * std::numbers::pi / 4;
inline constexpr double proceduralContourNeutralHeading = -1.684242728174528;
inline constexpr double pointerArtworkRotation =
    proceduralContourNeutralHeading - targetNeutralHeading;

} // namespace SoftwareCursorGlyphMetrics

struct SoftwareCursorGlyphRenderState {
    double rotation = 0;
    CursorVector cursorBodyOffset;
    CursorVector fogOffset;
    double fogOpacity = 0.12;
    double fogScale = 1;
    double clickProgress = 0;
    double lean = 0;
    friend bool operator==(const SoftwareCursorGlyphRenderState&,
                           const SoftwareCursorGlyphRenderState&) = default;
};

namespace SoftwareCursorGlyphRenderer {

// Draws the face at the tip anchor of a 126 × 126 cursor window painted by `painter`
// (y down, in points), moved by the body offset, with the lean and the click's hop, under
// one soft shadow. Rotation and the fog fields are the overlay's, not drawn here.
void draw(QPainter& painter, const SoftwareCursorGlyphRenderState& state);

// The cursor window as an image of the given scale (device pixels per point), transparent
// around the face.
QImage render(const SoftwareCursorGlyphRenderState& state, double scale);

} // namespace SoftwareCursorGlyphRenderer

// The reference picture of the cursor window: from the application's resources, else from
// the reference folder of the source tree the toolkit was built from; none without one.
std::optional<QImage> loadReferenceCursorWindowImage();
// The same lookup below a given source root (the resources are not consulted).
std::optional<QImage> loadReferenceCursorWindowImage(const std::filesystem::path& sourceRoot);

} // namespace kinesto
