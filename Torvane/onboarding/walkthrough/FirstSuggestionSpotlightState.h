#pragma once
// What the walkthrough's spotlight shows, as its views read it: the current targets' rectangles
// and the callouts' area in the spotlight window's own coordinates (top-left origin), and the
// screen the walkthrough is on (global). The spotlight panel writes them; each property notifies
// only on a real change. From them and the walkthrough model it derives what the views draw: the
// callouts placed beside their targets with their connectors and Next buttons, the ring around the
// live target and the place of the Replay button.
//
// The rules the panel and its click guard follow are plain functions beside it
// (FirstSuggestionSpotlightRules), so that tables can try them.
//
// GUI thread only.

#include "Torvane/onboarding/walkthrough/FirstSuggestionCallout.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionMoment.h"
#include "platform/input/PointerPressGuard.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <vector>

namespace torvane::onboarding::walkthrough {

class FirstSuggestionOnboardingModel;

class FirstSuggestionSpotlightState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The spotlight panel makes its one state.")
    Q_PROPERTY(QRectF bounds READ bounds NOTIFY boundsChanged)
    // The walkthrough screen's frame, or undefined while none is known.
    Q_PROPERTY(QVariant screenFrame READ screenFrameValue NOTIFY screenFrameChanged)
    // One map per placed callout: x, y, width, height (its frame), align ("top", "bottom",
    // "center": the edge of the frame the pill sits against), connector (a list of points),
    // parts (the markup's runs: text, isSymbol, isBold), lines (the text's lines where its
    // measure broke them: parts, y, height), emphasized, hasNext, isLast.
    Q_PROPERTY(QVariantList annotations READ annotations NOTIFY contentChanged)
    // The same callouts in two halves, so that the views keep each callout's items while only its
    // place changes (a target that moves, as the Home scrolls): what each says (index, parts,
    // lines, text, emphasized, hasNext, isLast), changed only when that changes, and where each
    // lies (x, y, width, height, align, connector).
    Q_PROPERTY(QVariantList callouts READ callouts NOTIFY calloutsChanged)
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged)
    // The live target's rectangle while the ring shows, else undefined.
    Q_PROPERTY(QVariant ring READ ring NOTIFY contentChanged)
    // Where the Replay button's line starts (the last callout's right edge, at its middle)
    // while the walkthrough ends here, else undefined.
    Q_PROPERTY(QVariant replay READ replay NOTIFY contentChanged)

public:
    using Frames = FirstSuggestionSpotlightLayout::Frames;

    explicit FirstSuggestionSpotlightState(const FirstSuggestionOnboardingModel* onboarding,
                                           QObject* parent = nullptr);

    const Frames& frames() const { return frames_; }
    void setFrames(const Frames& frames);
    QRectF bounds() const { return bounds_; }
    void setBounds(const QRectF& bounds);
    const std::optional<QRectF>& screenFrame() const { return screenFrame_; }
    void setScreenFrame(const std::optional<QRectF>& frame);

    QVariantList annotations() const { return annotations_; }
    QVariantList callouts() const { return callouts_; }
    QVariantList places() const { return places_; }
    QVariant ring() const { return ring_; }
    QVariant replay() const { return replay_; }

    // The model moved: what is drawn is derived again.
    void modelChanged() { derive(); }

    // The markup's runs, as the views draw them.
    Q_INVOKABLE static QVariantList parts(const QString& text);

signals:
    void framesChanged();
    void boundsChanged();
    void screenFrameChanged();
    void contentChanged();
    void calloutsChanged();
    void placesChanged();

private:
    QVariant screenFrameValue() const;
    void derive();

    QPointer<FirstSuggestionOnboardingModel> onboarding_;
    Frames frames_;
    QRectF bounds_;
    std::optional<QRectF> screenFrame_;
    QVariantList annotations_;
    QVariantList callouts_;
    QVariantList places_;
    QVariant ring_;
    QVariant replay_;
};

namespace FirstSuggestionSpotlightRules {

// Sizes the spotlight keeps.
inline constexpr double inset = 20;
inline constexpr double attachedMarginX = 500;
inline constexpr double attachedMarginY = 300;
inline constexpr double nextGrowthDown = 36;
inline constexpr double endGrowthRight = 74;
inline constexpr double replayGap = 30;

struct Screen {
    QRectF frame;
    QRectF visible;
    std::uint32_t displayNumber = 0;
    friend bool operator==(const Screen&, const Screen&) = default;
};

// The screen the walkthrough shows on: the one that shares the most of the first target's
// rectangle (the earlier on equal shares, the first when none does); without a target the
// first under the pointer, else the main one; none without screens.
std::optional<std::size_t> walkthroughScreen(const std::vector<Screen>& screens,
                                             const std::optional<QRectF>& firstTarget,
                                             const std::optional<QPointF>& pointer,
                                             std::optional<std::size_t> mainScreen);

// The tutorial bar's frame: 20 below the visible top, 20 in from the right; from the left
// when the dock rests at the top right of the same screen.
QRectF controlsFrame(const QRectF& visible, bool dockTopRightHere);

// The attached spotlight window's frame around the pointer's card.
QRectF attachedFrame(const QRectF& card);

// The callouts' area in the window's coordinates: the screen's visible part, inset by 20.
QRectF localBounds(const QRectF& visible, const QPointF& windowOrigin);

// Where the spotlight window takes presses: each callout with a Next button, grown 36 down
// (and 74 right where the walkthrough ends), in the window's coordinates.
std::vector<QRectF> clickableRects(const std::vector<FirstSuggestionPlacedCallout>& placed,
                                   bool endsHere);

// Where the main window goes on the walkthrough's screen, when it is on another one: centred,
// but never with its bottom below the visible bottom; none when it is on that screen already.
std::optional<QPointF> broughtOrigin(const QRectF& window, const Screen& windowScreen,
                                     const Screen& target);

// What the spotlight window draws, in its coordinates: each callout with its connector, Next
// button and caption (and Replay where the walkthrough ends), and the live target's ring.
QRegion drawnRegion(const std::vector<FirstSuggestionPlacedCallout>& placed,
                    const std::optional<QRect>& ring, bool endsHere);

// The level a lifted window takes.
int raisedLevel(bool pointerWindow);

// One of the app's own windows as the click guard sees it: shown on this desktop, above the
// backdrops, where it takes presses (window frame or its input region, global), and whether the
// walkthrough lifted it.
struct GuardWindow {
    std::vector<QRectF> takes;
    bool raised = false;
};

// Where presses reach what lies under them while `moment` shows, in global pixels (`ratio` of
// them to a point): a right press at `pointer`; on one of our windows that the walkthrough did
// not lift (the bar, a Next button, a card); on a lifted window only inside one of the moment's
// click targets; nowhere else (another app, the desktop, a backdrop). A rectangle takes its edges
// in, an empty one nothing.
platform::input::PointerPressRules pressRules(Moment moment, const std::vector<GuardWindow>& ours,
                                              const std::vector<QRectF>& clickTargets, qreal ratio);

// Whether a press at `point` (global) reaches what lies under it: always with no moment, else
// as `pressRules` says.
bool lands(std::optional<Moment> moment, bool right, const QPointF& point,
           const std::vector<GuardWindow>& ours, const std::vector<QRectF>& clickTargets);

} // namespace FirstSuggestionSpotlightRules

} // namespace torvane::onboarding::walkthrough
