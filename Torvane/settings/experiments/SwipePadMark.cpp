#include "Torvane/settings/experiments/SwipePadMark.h"

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "Torvane/insitu/overlay/InSituHighlight.h"
#include "Torvane/insitu/settings/AmbientMarks.h"

#include <QPainter>

namespace torvane::settings::experiments {

namespace {

insitu::AmbientMarks*& chosenMarks() {
    static insitu::AmbientMarks* marks = nullptr;
    return marks;
}

} // namespace

void SwipePadMark::useMarks(insitu::AmbientMarks* marks) {
    chosenMarks() = marks;
}

SwipePadMark::SwipePadMark(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , marks_(chosenMarks() ? *chosenMarks() : insitu::AmbientMarks::shared()) {
    setAntialiasing(true);
    // The look follows the settings it is drawn with.
    for (auto changed :
         {&insitu::AmbientMarks::strengthChanged, &insitu::AmbientMarks::weightChanged,
          &insitu::AmbientMarks::gapChanged, &insitu::AmbientMarks::penChanged}) {
        connect(&marks_, changed, this, [this] {
            glow_.reset();
            update();
        });
    }
}

void SwipePadMark::setStyle(const QString& style) {
    if (style != style_) {
        style_ = style;
        glow_.reset();
        emit styleChanged();
        update();
    }
}

void SwipePadMark::setLine(const QRectF& line) {
    if (line != line_) {
        line_ = line;
        glow_.reset();
        emit lineChanged();
        update();
    }
}

void SwipePadMark::setDark(bool dark) {
    if (dark != dark_) {
        dark_ = dark;
        emit darkChanged();
        update();
    }
}

void SwipePadMark::paint(QPainter* painter) {
    if (line_.isEmpty()) {
        return;
    }
    const auto style = insitu::choiceNamed<insitu::InSituMarkStyle>(style_.toStdString())
                           .value_or(insitu::InSituMarkStyle::underline);
    const insitu::InSituColor backdrop =
        dark_ ? insitu::InSituColor{0.16, 0.16, 0.17} : insitu::InSituColor{0.97, 0.97, 0.97};
    const std::vector<QRectF> lines{line_};
    const auto settings = insitu::drawing::lookSettings(marks_);
    const auto look = insitu::drawing::look({style, 1, false, false}, settings);
    painter->setRenderHint(QPainter::Antialiasing);
    insitu::InSituCanvasLayers::paintMark(
        *painter, marks_,
        insitu::InSituCanvasLayers::MarkPaint{style, lines, "swipe-pad", 1, 1, look.opacity, false,
                                              false, true, insitu::highlight::tint(backdrop),
                                              settings},
        [this](const QRectF& region, bool hovered) -> const QImage& {
            if (!glow_) {
                glow_ = insitu::InSituCanvasLayers::glowPicture(marks_, region, hovered);
            }
            return *glow_;
        });
}

} // namespace torvane::settings::experiments

#include "moc_SwipePadMark.cpp" // NOLINT(bugprone-suspicious-include)
