#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightState.h"

#include "Torvane/kit/Theme.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"

#include <QFontMetricsF>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace torvane::onboarding::walkthrough {

namespace {

using anchors::FirstSuggestionPlacement::Side;

QVariantMap pointMap(const QPointF& p) {
    return {{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}};
}

QString alignOf(Side side) {
    switch (side) {
    case Side::above:
        return QStringLiteral("bottom");
    case Side::below:
        return QStringLiteral("top");
    case Side::leading:
    case Side::trailing:
        break;
    }
    return QStringLiteral("center");
}

} // namespace

FirstSuggestionSpotlightState::FirstSuggestionSpotlightState(
    const FirstSuggestionOnboardingModel* onboarding, QObject* parent)
    : QObject(parent)
    , onboarding_(const_cast<FirstSuggestionOnboardingModel*>(onboarding)) {
    derive();
}

void FirstSuggestionSpotlightState::setFrames(const Frames& frames) {
    if (frames == frames_) {
        return;
    }
    frames_ = frames;
    emit framesChanged();
    derive();
}

void FirstSuggestionSpotlightState::setBounds(const QRectF& bounds) {
    if (bounds == bounds_) {
        return;
    }
    bounds_ = bounds;
    emit boundsChanged();
    derive();
}

void FirstSuggestionSpotlightState::setScreenFrame(const std::optional<QRectF>& frame) {
    if (frame == screenFrame_) {
        return;
    }
    screenFrame_ = frame;
    emit screenFrameChanged();
}

QVariant FirstSuggestionSpotlightState::screenFrameValue() const {
    return screenFrame_ ? QVariant(*screenFrame_) : QVariant();
}

namespace {

QVariantList partMaps(const std::vector<FirstSuggestionCallout::Part>& parts) {
    QVariantList out;
    for (const auto& part : parts) {
        out.push_back(QVariantMap{{QStringLiteral("text"), QString::fromStdString(part.text)},
                                  {QStringLiteral("isSymbol"), part.isSymbol},
                                  {QStringLiteral("isBold"), part.isBold}});
    }
    return out;
}

QVariantList lineMaps(const std::vector<FirstSuggestionCallout::Line>& lines) {
    QVariantList out;
    for (const auto& line : lines) {
        out.push_back(QVariantMap{{QStringLiteral("parts"), partMaps(line.parts)},
                                  {QStringLiteral("y"), line.y},
                                  {QStringLiteral("height"), line.height}});
    }
    return out;
}

} // namespace

QVariantList FirstSuggestionSpotlightState::parts(const QString& text) {
    return partMaps(FirstSuggestionCallout::parts(text.toStdString()));
}

void FirstSuggestionSpotlightState::derive() {
    QVariantList annotations;
    QVariantList callouts;
    QVariantList places;
    QVariant ring;
    QVariant replay;
    if (onboarding_ && onboarding_->moment()) {
        const bool isLast = onboarding_->endsHere();
        const auto placed =
            FirstSuggestionSpotlightLayout::placements(*onboarding_, frames_, bounds_);
        for (const auto& p : placed) {
            QVariantList connector;
            for (const auto& point :
                 anchors::FirstSuggestionPlacement::connector(p.frame, p.target, p.callout.side)) {
                connector.push_back(pointMap(point));
            }
            const QVariantMap place{
                {QStringLiteral("x"), p.frame.x()},
                {QStringLiteral("y"), p.frame.y()},
                {QStringLiteral("width"), p.frame.width()},
                {QStringLiteral("height"), p.frame.height()},
                {QStringLiteral("align"), alignOf(p.callout.side)},
                {QStringLiteral("connector"), connector},
            };
            const QVariantMap says{
                {QStringLiteral("index"), p.index},
                {QStringLiteral("parts"), parts(QString::fromStdString(p.callout.text))},
                {QStringLiteral("lines"), lineMaps(p.lines)},
                {QStringLiteral("text"), QString::fromStdString(p.callout.text)},
                {QStringLiteral("emphasized"), p.callout.emphasized},
                {QStringLiteral("hasNext"), p.callout.hasNext},
                {QStringLiteral("isLast"), isLast},
            };
            QVariantMap both = says;
            both.insert(place);
            annotations.push_back(both);
            callouts.push_back(says);
            places.push_back(place);
        }
        if (onboarding_->moment() == Moment::bar) {
            const auto live = frames_.constFind(anchors::FirstSuggestionTarget::askHome());
            if (live != frames_.constEnd()) {
                ring = live.value();
            }
        }
        if (isLast && !placed.empty()) {
            const auto& f = placed.back().frame;
            replay = pointMap({f.right(), f.center().y()});
        }
    }
    if (annotations == annotations_ && ring == ring_ && replay == replay_) {
        return;
    }
    // Every half is set before any is told, so that a view reading both sees them agree.
    const bool newCallouts = callouts != callouts_;
    const bool newPlaces = places != places_;
    annotations_ = std::move(annotations);
    callouts_ = std::move(callouts);
    places_ = std::move(places);
    ring_ = std::move(ring);
    replay_ = std::move(replay);
    if (newCallouts) {
        emit calloutsChanged();
    }
    if (newPlaces) {
        emit placesChanged();
    }
    emit contentChanged();
}

namespace FirstSuggestionSpotlightRules {

std::optional<std::size_t> walkthroughScreen(const std::vector<Screen>& screens,
                                             const std::optional<QRectF>& firstTarget,
                                             const std::optional<QPointF>& pointer,
                                             std::optional<std::size_t> mainScreen) {
    if (screens.empty()) {
        return std::nullopt;
    }
    if (firstTarget) {
        std::size_t best = 0;
        double bestArea = 0;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const auto shared = screens[i].frame.intersected(*firstTarget);
            const double area = shared.isEmpty() ? 0 : shared.width() * shared.height();
            if (area > bestArea) {
                best = i;
                bestArea = area;
            }
        }
        return best;
    }
    if (pointer) {
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (screens[i].frame.contains(*pointer)) {
                return i;
            }
        }
    }
    if (mainScreen && *mainScreen < screens.size()) {
        return mainScreen;
    }
    return 0;
}

QRectF controlsFrame(const QRectF& visible, bool dockTopRightHere) {
    const auto size = FirstSuggestionSpotlightLayout::controlsSize;
    const double x =
        dockTopRightHere ? visible.left() + inset : visible.right() - size.width() - inset;
    return {x, visible.top() + inset, size.width(), size.height()};
}

QRectF attachedFrame(const QRectF& card) {
    return card.adjusted(-attachedMarginX, -attachedMarginY, attachedMarginX, attachedMarginY);
}

QRectF localBounds(const QRectF& visible, const QPointF& windowOrigin) {
    return visible.translated(-windowOrigin).adjusted(inset, inset, -inset, -inset);
}

std::vector<QRectF> clickableRects(const std::vector<FirstSuggestionPlacedCallout>& placed,
                                   bool endsHere) {
    std::vector<QRectF> out;
    for (const auto& p : placed) {
        if (!p.callout.hasNext) {
            continue;
        }
        out.push_back(p.frame.adjusted(0, 0, endsHere ? endGrowthRight : 0, nextGrowthDown));
    }
    return out;
}

std::optional<QPointF> broughtOrigin(const QRectF& window, const Screen& windowScreen,
                                     const Screen& target) {
    if (windowScreen == target) {
        return std::nullopt;
    }
    const auto& v = target.visible;
    const double x = v.center().x() - window.width() / 2;
    const double y = std::min(v.center().y() - window.height() / 2, v.bottom() - window.height());
    return QPointF(x, y);
}

namespace {

using overlays::InteractionOverlayPanel;

// The walkthrough's round button (FirstSuggestionRoundButton): its circle, and its caption's
// capsule hung 4 below it, the title in the callout style's heavier weight padded 6 at the
// sides and 2 above and below.
QRegion roundButtonRegion(const QPointF& topLeft, const QString& title) {
    constexpr double diameter = 36;
    const QRectF circle(topLeft, QSizeF(diameter, diameter));
    auto& theme = messages::Theme::shared();
    const QFontMetricsF metrics(theme.font(theme.callout(), QFont::DemiBold));
    const QSizeF captionSize(std::ceil(metrics.horizontalAdvance(title)) + 12,
                             std::ceil(metrics.height()) + 4);
    const QRectF caption(
        QPointF(circle.center().x() - captionSize.width() / 2, circle.top() + diameter + 4),
        captionSize);
    return InteractionOverlayPanel::roundedRegion(circle.toAlignedRect(), diameter / 2) +
           InteractionOverlayPanel::roundedRegion(caption.toAlignedRect(),
                                                  captionSize.height() / 2);
}

// A straight piece of line 1.5 wide, with the pixels its smoothed edges touch.
QRect lineRect(const QPointF& from, const QPointF& to) {
    return QRectF(from, to).normalized().adjusted(-1, -1, 1, 1).toAlignedRect();
}

} // namespace

QRegion drawnRegion(const std::vector<FirstSuggestionPlacedCallout>& placed,
                    const std::optional<QRect>& ring, bool endsHere) {
    // Each piece is cut to its own outline, its rounded corners included: without a compositing
    // manager whatever the cut keeps beyond what is drawn shows black.
    constexpr double radius = 18;
    constexpr double buttonDiameter = 36;
    constexpr double lineLength = 8;
    QRegion out;
    for (const auto& p : placed) {
        const auto& frame = p.frame;
        const double next = p.callout.hasNext ? FirstSuggestionCallout::nextWidth : 0;
        // The pill: the surface with the text, as high as the placed frame, then the Next
        // button after a short line, both centred on the pill, which is at least the button's
        // height and aligned in the frame as the view aligns it.
        const double height = std::max(frame.height(), p.callout.hasNext ? buttonDiameter : 0.0);
        const auto align = alignOf(p.callout.side);
        const double top = align == QLatin1String("top")      ? frame.top()
                           : align == QLatin1String("bottom") ? frame.bottom() - height
                                                              : frame.center().y() - height / 2;
        const double middle = top + height / 2;
        const QRectF surface(frame.left(), middle - frame.height() / 2, frame.width() - next,
                             frame.height());
        out += InteractionOverlayPanel::roundedRegion(surface.toAlignedRect(), radius);
        if (p.callout.hasNext) {
            out += lineRect(QPointF(surface.right(), middle),
                            QPointF(surface.right() + lineLength, middle));
            out += roundButtonRegion(
                QPointF(surface.right() + lineLength, middle - buttonDiameter / 2),
                endsHere ? QStringLiteral("All done!") : QStringLiteral("Got it"));
        }
        const auto points =
            anchors::FirstSuggestionPlacement::connector(p.frame, p.target, p.callout.side);
        for (std::size_t i = 1; i < points.size(); ++i) {
            out += lineRect(points[i - 1], points[i]);
        }
        if (!points.empty()) {
            // The dot at the target.
            const QRectF dot(points.back() - QPointF(2.5, 2.5), QSizeF(5, 5));
            out += InteractionOverlayPanel::roundedRegion(dot.toAlignedRect(), 2.5);
        }
    }
    if (endsHere && !placed.empty()) {
        // Replay: a line from the last callout, then its round button.
        const auto& f = placed.back().frame;
        const QPointF start(f.right(), f.center().y());
        out += lineRect(start, start + QPointF(replayGap, 0));
        out += roundButtonRegion(start + QPointF(replayGap, -buttonDiameter / 2),
                                 QStringLiteral("Replay"));
    }
    if (ring) {
        // The ring around the live target, 3 wide: the target shows through its middle.
        const double size = std::min(ring->width(), ring->height()) + 6;
        const QPointF centre = QRectF(*ring).center();
        const QRectF outer(centre - QPointF(size / 2, size / 2), QSizeF(size, size));
        const QRectF inner = outer.adjusted(4, 4, -4, -4);
        out += InteractionOverlayPanel::roundedRegion(outer.adjusted(-1, -1, 1, 1).toAlignedRect(),
                                                      size / 2 + 1) -
               InteractionOverlayPanel::roundedRegion(inner.toAlignedRect(), inner.width() / 2);
    }
    return out;
}

int raisedLevel(bool pointerWindow) {
    return pointerWindow ? overlays::InteractionOverlayPanel::raisedPointerLevel
                         : overlays::InteractionOverlayPanel::raisedLevel;
}

platform::input::PointerPressRules pressRules(Moment moment, const std::vector<GuardWindow>& ours,
                                              const std::vector<QRectF>& clickTargets,
                                              qreal ratio) {
    using Rect = platform::input::PointerPressRules::Rect;
    platform::input::PointerPressRules out;
    out.rightGoesOn = moment == Moment::pointer;
    auto add = [&](qreal left, qreal top, qreal right, qreal bottom) {
        // Edges in: two rectangles that only touch still meet along the edge.
        if (left <= right && top <= bottom) {
            out.goOn.push_back(
                Rect{left * ratio, top * ratio, (right - left) * ratio, (bottom - top) * ratio});
        }
    };
    for (const auto& window : ours) {
        for (const auto& r : window.takes) {
            if (r.isEmpty()) {
                continue;
            }
            if (!window.raised) {
                add(r.left(), r.top(), r.right(), r.bottom());
                continue;
            }
            for (const auto& t : clickTargets) {
                if (!t.isEmpty()) {
                    add(std::max(r.left(), t.left()), std::max(r.top(), t.top()),
                        std::min(r.right(), t.right()), std::min(r.bottom(), t.bottom()));
                }
            }
        }
    }
    return out;
}

bool lands(std::optional<Moment> moment, bool right, const QPointF& point,
           const std::vector<GuardWindow>& ours, const std::vector<QRectF>& clickTargets) {
    if (!moment) {
        return true;
    }
    using Button = platform::input::PointerPress::Button;
    return pressRules(*moment, ours, clickTargets, 1)
        .lands({point.x(), point.y(), right ? Button::right : Button::left});
}

} // namespace FirstSuggestionSpotlightRules

} // namespace torvane::onboarding::walkthrough

#include "moc_FirstSuggestionSpotlightState.cpp" // NOLINT(bugprone-suspicious-include)
