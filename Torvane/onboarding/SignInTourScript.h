#pragma once
// The sign-in screen's scripted tour: a pointer glides in from the left, shows the assistant's
// label, clicks, and the label turns into a card that greets the user; after a reading pause the
// card fades and its words stay printed behind. Two beats play in turn, then the prints clear
// and the script starts again, for as long as the tour is shown.
//
// This object holds the tour's numbers and plays its timeline; the view (SignInTour.qml) draws
// what it says and runs the animations that go with each change. The waits run on injected
// timers (the continuous clock's by default), so tests walk the timeline without waiting; a
// session whose tours play faster (`tourSpeed`) shortens every wait and glide alike. The
// properties are the animations' targets: the pointer's `cursorX`/`cursorY` glide there over
// `glideDuration` (0: at once).
//
// While shown (`appear()` to `disappear()`) the overlay text scale is raised to 1.18 and put
// back after. The desktop's motion preference may answer only after the tour came on screen
// (`motionKnown` false meanwhile): the script waits for it rather than play on the early
// "animations on". With reduced motion on when the script starts, nothing is drawn; turned on
// while it plays, the tour stops and goes blank (turned off again, it stays blank until it is
// shown anew). Every click's clean-up (its ring, then its glyph) runs to its end even once the
// script has stopped.
//
// GUI thread only.

#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/onboarding/OnboardingSession.h"
#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"
#include "Torvane/runtime/TimerSource.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

namespace torvane::onboarding {

// One beat of the tour: the label's hint, the card's title and message, and where it wants its
// card, as shares of the tour's width and height from its top-left corner.
struct SignInBeat {
    QString hint;
    std::optional<QString> title;
    QString message;
    QPointF at;
    friend bool operator==(const SignInBeat&, const SignInBeat&) = default;
};

class SignInTourScript : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double topClearance READ topClearance WRITE setTopClearance NOTIFY layoutChanged)
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY layoutChanged)
    // Bumped whenever stop points may have moved (size, clearance, overlay text scale).
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool motionKnown READ motionKnown WRITE setMotionKnown NOTIFY reduceMotionChanged)
    Q_PROPERTY(
        torvane::messages::OverlayTimers* timers READ timers WRITE setTimers NOTIFY timersChanged)
    // Without timers of its own the script waits on the session's continuous clock, or on the
    // process's continuous clock without a session.
    Q_PROPERTY(torvane::onboarding::OnboardingSession* session READ session WRITE setSession NOTIFY
                   timersChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(double scale READ scale CONSTANT)
    Q_PROPERTY(double overlayWidth READ overlayWidth CONSTANT)
    Q_PROPERTY(double textWidth READ textWidth CONSTANT)
    Q_PROPERTY(QVariantList beats READ beatList CONSTANT)

    Q_PROPERTY(double cursorX READ cursorX NOTIFY cursorChanged)
    Q_PROPERTY(double cursorY READ cursorY NOTIFY cursorChanged)
    Q_PROPERTY(double glideDuration READ glideDuration NOTIFY cursorChanged)
    Q_PROPERTY(bool showsCursor READ showsCursor NOTIFY showsCursorChanged)
    Q_PROPERTY(bool isPressed READ isPressed NOTIFY isPressedChanged)
    // The beat whose label shows, -1 for none; its hint.
    Q_PROPERTY(int hintBeat READ hintBeat NOTIFY hintChanged)
    Q_PROPERTY(QString hintText READ hintText NOTIFY hintChanged)
    // The beat whose card is open, -1 for none; the card's top-left corner.
    Q_PROPERTY(int openBeat READ openBeat NOTIFY openBeatChanged)
    Q_PROPERTY(QPointF panelOrigin READ panelOrigin NOTIFY panelOriginChanged)
    // The beats printed behind, in the order they were printed.
    Q_PROPERTY(QList<int> imprints READ imprints NOTIFY imprintsChanged)
    // How many passes have played to their end (the loop back to the first beat).
    Q_PROPERTY(int passes READ passes NOTIFY passesChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoClicks* clicks READ clicks CONSTANT)
    // The click point the glyph marks, while it has one.
    Q_PROPERTY(bool hasClickGlyph READ hasClickGlyph NOTIFY clickGlyphChanged)
    Q_PROPERTY(QPointF clickGlyphAt READ clickGlyphAt NOTIFY clickGlyphChanged)
    Q_PROPERTY(torvane::overlays::CursorBackgroundContrast* contrast READ contrast CONSTANT)

public:
    static constexpr double tourScale = 1.18;
    static constexpr double imprintTextWidth = 310;
    static constexpr double startDelay = 0.2;
    static constexpr double firstGlide = 0.5;
    static constexpr double glide = 1.0;
    static constexpr double settle = 0.95;
    static constexpr double restBeforeClick = 0.5;
    static constexpr double pressHold = 0.05;
    static constexpr double readingTime = 4.5;
    static constexpr double betweenBeats = 0.5;
    static constexpr double beforeLoop = 2.5;
    // A click's ring goes this long after the release, its glyph this much later again.
    static constexpr double ringLife = 0.35;
    static constexpr double glyphLinger = 0.5;
    // The card's text column the estimate lays its words out in, and its cap.
    static constexpr double estimateWidth = 323;
    static constexpr double contentCap = 276.75;
    // The card's width beyond the scroller's.
    static constexpr double cardWidthBeyondScroller = 327;

    explicit SignInTourScript(QObject* parent = nullptr);
    ~SignInTourScript() override;

    static const std::vector<SignInBeat>& script();
    // The card's height for a beat, estimated in the overlay fonts as they are now.
    static double cardHeight(const SignInBeat& beat);
    // Where the pointer's tip stops for a beat whose card is `card` high, in a tour of `size`.
    static QPointF stopPoint(QPointF at, QSizeF size, double topClearance, double card);
    static double overlayWidth();

    double topClearance() const { return topClearance_; }
    void setTopClearance(double clearance);
    QSizeF size() const { return size_; }
    void setSize(const QSizeF& size);
    int layoutRevision() const { return layoutRevision_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    bool motionKnown() const { return motionKnown_; }
    void setMotionKnown(bool known);
    messages::OverlayTimers* timers() const { return timers_; }
    void setTimers(messages::OverlayTimers* timers);
    OnboardingSession* session() const { return session_; }
    void setSession(OnboardingSession* session);
    bool running() const { return running_; }
    double scale() const { return tourScale; }
    double textWidth() const { return imprintTextWidth; }
    QVariantList beatList() const;

    // The stop point of beat `index` for the tour as it is now.
    Q_INVOKABLE QPointF stopPointOf(int index) const;

    // Where the layers go, from the pointer's tip, a stop point or a click's point: the label
    // rides 8s below and right of the pointer, a card opens as far from its stop point and its
    // imprint 3 further; a ring is 30s across centred on its click; the glyph, 28s across, sits
    // centred above its click with its lower edge 15s + 4 above it.
    Q_INVOKABLE static QPointF labelOrigin(QPointF pointer);
    Q_INVOKABLE static QPointF overlayOrigin(QPointF stop);
    Q_INVOKABLE static QPointF imprintOrigin(QPointF stop);
    Q_INVOKABLE static QRectF ringFrame(QPointF click);
    Q_INVOKABLE static QRectF glyphFrame(QPointF click);

    double cursorX() const { return cursor_.x(); }
    double cursorY() const { return cursor_.y(); }
    QPointF cursor() const { return cursor_; }
    double glideDuration() const { return glideDuration_; }
    bool showsCursor() const { return showsCursor_; }
    bool isPressed() const { return isPressed_; }
    int hintBeat() const { return hintBeat_; }
    QString hintText() const;
    int openBeat() const { return openBeat_; }
    QPointF panelOrigin() const { return panelOrigin_; }
    QList<int> imprints() const { return imprints_; }
    int passes() const { return passes_; }
    demos::DemoClicks* clicks() const { return clicks_; }
    bool hasClickGlyph() const { return clickGlyphAt_.has_value(); }
    QPointF clickGlyphAt() const { return clickGlyphAt_.value_or(QPointF()); }
    overlays::CursorBackgroundContrast* contrast() const { return contrast_; }

    // The tour came on screen: raises the overlay text scale and starts the script.
    Q_INVOKABLE void appear();
    // The tour went: puts the scale back and stops the script where it stands.
    Q_INVOKABLE void disappear();

    // Samples the background around the shown label for its plate; `stopSampling` ends it.
    Q_INVOKABLE void sampleLabel(QQuickItem* label);
    Q_INVOKABLE void stopSampling();

signals:
    void layoutChanged();
    void reduceMotionChanged();
    void timersChanged();
    void runningChanged();
    void cursorChanged();
    void showsCursorChanged();
    void isPressedChanged();
    void hintChanged();
    void openBeatChanged();
    void panelOriginChanged();
    void imprintsChanged();
    void passesChanged();
    void clickGlyphChanged();

private:
    using Step = void (SignInTourScript::*)();
    std::shared_ptr<runtime::TimerSource> source() const;
    // The session's tour speed (1 without a session): every wait and glide is that much shorter.
    double speed() const;
    void moveWaitingStep();
    void wait(double seconds, Step next);
    void showPointer();
    void approach();
    void showLabel();
    void rest();
    void press();
    void release();
    void print();
    void nextBeat();
    void loop();
    void cleanUp(quint64 clickId, QPointF at);
    void lowerScale();
    void start();
    void blank();

    void setCursor(QPointF to, double duration);
    void setHintBeat(int beat);
    void setOpenBeat(int beat);
    void setPanelOrigin(QPointF origin);
    void setPressed(bool pressed);
    void setClickGlyph(std::optional<QPointF> at);
    void setImprints(QList<int> imprints);
    void bumpLayout();

    double topClearance_ = 0;
    QSizeF size_;
    int layoutRevision_ = 0;
    bool reduceMotion_ = false;
    bool motionKnown_ = true;
    // Whether this showing has read the motion preference (and so played or stayed blank).
    bool motionRead_ = false;
    messages::OverlayTimers* timers_ = nullptr;
    QPointer<OnboardingSession> session_;
    bool running_ = false;
    // The tour's hold of the overlay text scale while it shows.
    std::optional<overlays::OverlayTypography::ScaleToken> scaleToken_;

    QPointF cursor_;
    double glideDuration_ = 0;
    bool showsCursor_ = false;
    bool isPressed_ = false;
    int hintBeat_ = -1;
    int openBeat_ = -1;
    QPointF panelOrigin_;
    QList<int> imprints_;
    int passes_ = 0;
    demos::DemoClicks* clicks_;
    std::optional<QPointF> clickGlyphAt_;
    overlays::CursorBackgroundContrast* contrast_;

    std::size_t beat_ = 0;
    bool isFirst_ = true;
    quint64 nextClickId_ = 0;
    std::shared_ptr<runtime::TimerSource> stepSource_;
    std::optional<runtime::TimerSource::TimerId> step_;
    double pendingSeconds_ = 0;
    Step pendingStep_ = nullptr;
    // Clean-ups outlive the script's run; they go only with the object.
    struct CleanUp {
        std::shared_ptr<runtime::TimerSource> source;
        runtime::TimerSource::TimerId timer = 0;
    };
    std::map<quint64, CleanUp> cleanUps_;
};

} // namespace torvane::onboarding
