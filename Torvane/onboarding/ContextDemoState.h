#pragma once
// The context-to-suggestion scene's state and script: an e-mail arrives in a mail window, two
// chat messages in a chat window, the phrases that matter are marked, the user's pointer drifts
// to just below the mail window with the product's pointer label beside it, a badge shows the
// gesture that opens a card, the pointer clicks and the product's suggestion card opens at the
// pointer. It plays once and keeps its last frame.
//
// While the scene is on screen (`onScreen`) it holds the app's overlay text scale at 0.85
// through a holder of its own, given back at once when it leaves or goes; the view counts as a
// follower of the pointing-device watcher meanwhile. The pointer label's contrast sampler is
// made on first use and never started, so the label keeps its no-sample darkness.
// GUI thread only.

#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"
#include "Torvane/overlays/cards/OverlayTypography.h"
#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::onboarding {

namespace ContextDemoLayout {
inline constexpr QRectF mail{18, 14, 262, 118};
inline constexpr QRectF chat{290, 30, 252, 128};
inline constexpr QPointF startPoint{520, 270};
inline constexpr QPointF stop{112, 144};
// Where the label's top-left corner stands from the pointer, and the card from the stop.
inline constexpr double labelOffset = 8;
inline constexpr QPointF cardOrigin{stop.x() + 8, stop.y() + 8};
inline constexpr double glyphSize = 24;
inline constexpr QPointF glyphOrigin{stop.x() - glyphSize / 2, stop.y() - 17 - glyphSize};
inline constexpr double overlayScale = 0.85;
inline constexpr double textWidth = 250;

// Three quarters of the way from `from` to the stop.
constexpr QPointF firstMove(QPointF from) {
    return {from.x() + (stop.x() - from.x()) * 0.75, from.y() + (stop.y() - from.y()) * 0.75};
}
} // namespace ContextDemoLayout

class ContextDemoState : public onboarding::demos::DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(bool showsMail READ showsMail NOTIFY showsMailChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion showsMailMotion READ showsMailMotion NOTIFY
                   showsMailMotionChanged)
    Q_PROPERTY(int messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion messagesMotion READ messagesMotion NOTIFY
                   messagesMotionChanged)
    Q_PROPERTY(bool noticed READ noticed NOTIFY noticedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion noticedMotion READ noticedMotion NOTIFY
                   noticedMotionChanged)
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY showsHintChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion showsHintMotion READ showsHintMotion NOTIFY
                   showsHintMotionChanged)
    Q_PROPERTY(bool showsSuggestion READ showsSuggestion NOTIFY showsSuggestionChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion showsSuggestionMotion READ
                   showsSuggestionMotion NOTIFY showsSuggestionMotionChanged)
    Q_PROPERTY(bool showsClickGlyph READ showsClickGlyph NOTIFY showsClickGlyphChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion showsClickGlyphMotion READ
                   showsClickGlyphMotion NOTIFY showsClickGlyphMotionChanged)
    // Set by the view while the scene is on screen.
    Q_PROPERTY(bool showing READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(torvane::overlays::CursorBackgroundContrast* contrast READ contrast CONSTANT)
    Q_PROPERTY(QRectF mailFrame READ mailFrame CONSTANT)
    Q_PROPERTY(QRectF chatFrame READ chatFrame CONSTANT)
    Q_PROPERTY(QPointF cardOrigin READ cardOrigin CONSTANT)
    Q_PROPERTY(QPointF glyphOrigin READ glyphOrigin CONSTANT)
    Q_PROPERTY(double glyphSize READ glyphSize CONSTANT)
    // The card's column: the text column, both text sides at zoom 1 and the scroller the card
    // takes off again, so its text is exactly `textWidth` wide.
    Q_PROPERTY(double cardColumnWidth READ cardColumnWidth CONSTANT)
    Q_PROPERTY(double cardMaximumContentHeight READ cardMaximumContentHeight CONSTANT)
    Q_PROPERTY(double textWidth READ textWidth CONSTANT)

public:
    using DemoMotion = onboarding::demos::DemoMotion;
    using DemoCursor = onboarding::demos::DemoCursor;
    static constexpr const char16_t* hint = u"Ready for Friday?";
    static constexpr const char16_t* suggestion =
        u"I can fill out your new hire form and make slides for your intro talk.";
    static constexpr DemoMotion arrive = DemoMotion::spring(0.4, 0.85);

    explicit ContextDemoState(QObject* parent = nullptr);
    ~ContextDemoState() override;

    DemoCursor* cursor() const { return cursor_; }
    bool showsMail() const { return showsMail_; }
    DemoMotion showsMailMotion() const { return showsMailMotion_; }
    int messages() const { return messages_; }
    DemoMotion messagesMotion() const { return messagesMotion_; }
    bool noticed() const { return noticed_; }
    DemoMotion noticedMotion() const { return noticedMotion_; }
    bool showsHint() const { return showsHint_; }
    DemoMotion showsHintMotion() const { return showsHintMotion_; }
    bool showsSuggestion() const { return showsSuggestion_; }
    DemoMotion showsSuggestionMotion() const { return showsSuggestionMotion_; }
    bool showsClickGlyph() const { return showsClickGlyph_; }
    DemoMotion showsClickGlyphMotion() const { return showsClickGlyphMotion_; }
    bool onScreen() const { return scaleToken_.has_value(); }
    void setOnScreen(bool onScreen);
    overlays::CursorBackgroundContrast* contrast();

    QRectF mailFrame() const { return ContextDemoLayout::mail; }
    QRectF chatFrame() const { return ContextDemoLayout::chat; }
    QPointF cardOrigin() const { return ContextDemoLayout::cardOrigin; }
    QPointF glyphOrigin() const { return ContextDemoLayout::glyphOrigin; }
    double glyphSize() const { return ContextDemoLayout::glyphSize; }
    static double cardColumnWidth();
    static double cardMaximumContentHeight();
    double textWidth() const { return ContextDemoLayout::textWidth; }

    void reset() override;
    void finish() override;
    QCoro::Task<> play(onboarding::demos::DemoRun& run) override;

signals:
    void showsMailChanged();
    void showsMailMotionChanged();
    void messagesChanged();
    void messagesMotionChanged();
    void noticedChanged();
    void noticedMotionChanged();
    void showsHintChanged();
    void showsHintMotionChanged();
    void showsSuggestionChanged();
    void showsSuggestionMotionChanged();
    void showsClickGlyphChanged();
    void showsClickGlyphMotionChanged();
    void onScreenChanged();

private:
    void setShowsMail(bool v, DemoMotion m = {});
    void setMessages(int v, DemoMotion m = {});
    void setNoticed(bool v, DemoMotion m = {});
    void setShowsHint(bool v, DemoMotion m = {});
    void setShowsSuggestion(bool v, DemoMotion m = {});
    void setShowsClickGlyph(bool v, DemoMotion m = {});

    DemoCursor* cursor_;
    overlays::CursorBackgroundContrast* contrast_ = nullptr;
    std::optional<overlays::OverlayTypography::ScaleToken> scaleToken_;
    bool showsMail_ = false;
    DemoMotion showsMailMotion_;
    int messages_ = 0;
    DemoMotion messagesMotion_;
    bool noticed_ = false;
    DemoMotion noticedMotion_;
    bool showsHint_ = false;
    DemoMotion showsHintMotion_;
    bool showsSuggestion_ = false;
    DemoMotion showsSuggestionMotion_;
    bool showsClickGlyph_ = false;
    DemoMotion showsClickGlyphMotion_;
};

} // namespace torvane::onboarding
