#include "Torvane/onboarding/ContextDemoState.h"

#include "Torvane/home/window/HomeSizes.h"
#include "Torvane/overlays/cards/InteractionOverlayContent.h"
#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"

namespace torvane::onboarding {

using demos::demoAssign;
using demos::DemoMotion;

ContextDemoState::ContextDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new DemoCursor(this)) {
    cursor_->reset(ContextDemoLayout::startPoint);
}

ContextDemoState::~ContextDemoState() {
    // Gone without leaving the screen first: the scale goes back all the same.
    if (scaleToken_) {
        overlays::OverlayTypography::shared().releaseScale(*scaleToken_);
    }
}

void ContextDemoState::setOnScreen(bool onScreen) {
    if (onScreen == this->onScreen()) {
        return;
    }
    auto& typography = overlays::OverlayTypography::shared();
    if (onScreen) {
        scaleToken_ = typography.pushScale(ContextDemoLayout::overlayScale);
    } else {
        typography.releaseScale(*scaleToken_);
        scaleToken_.reset();
    }
    emit onScreenChanged();
}

overlays::CursorBackgroundContrast* ContextDemoState::contrast() {
    if (!contrast_) {
        contrast_ = new overlays::CursorBackgroundContrast(this);
    }
    return contrast_;
}

double ContextDemoState::cardColumnWidth() {
    const home::HomeCardSizes card(1);
    return ContextDemoLayout::textWidth + 2 * card.textSides() +
           overlays::InteractionDetailOverlayLayout::scrollerWidth;
}

double ContextDemoState::cardMaximumContentHeight() {
    return home::HomeCardSizes(1).maxSuggestion();
}

void ContextDemoState::reset() {
    cursor_->reset(ContextDemoLayout::startPoint);
    setShowsMail(false);
    setMessages(0);
    setNoticed(false);
    setShowsHint(false);
    setShowsSuggestion(false);
    setShowsClickGlyph(false);
}

void ContextDemoState::finish() {
    setShowsMail(true);
    setMessages(2);
    setNoticed(true);
    setShowsSuggestion(true);
}

QCoro::Task<> ContextDemoState::play(demos::DemoRun& run) {
    using namespace ContextDemoLayout;
    co_await run.pause(0.3);
    setShowsMail(true, arrive);
    co_await run.pause(1.1);
    setMessages(1, arrive);
    co_await run.pause(0.7);
    setMessages(2, arrive);
    co_await run.pause(1.2);
    setNoticed(true, DemoMotion::easeInOut(0.4));
    co_await run.pause(0.7);
    cursor_->move(firstMove(cursor_->point()), 0.8);
    co_await run.pause(0.8);
    setShowsHint(true, DemoMotion::easeOut(0.2));
    cursor_->move(stop, 0.8);
    co_await run.pause(0.8);
    co_await run.pause(1.0);
    setShowsClickGlyph(true, DemoMotion::spring(0.3, 0.7));
    co_await cursor_->click(run);
    setShowsHint(false, DemoMotion::spring(0.35, 0.85));
    setShowsSuggestion(true, DemoMotion::spring(0.35, 0.85));
    co_await run.pause(0.8);
    setShowsClickGlyph(false, DemoMotion::easeOut(0.3));
}

void ContextDemoState::setShowsMail(bool v, DemoMotion m) {
    demoAssign(this, showsMail_, showsMailMotion_, v, m, &ContextDemoState::showsMailMotionChanged,
               &ContextDemoState::showsMailChanged);
}
void ContextDemoState::setMessages(int v, DemoMotion m) {
    demoAssign(this, messages_, messagesMotion_, v, m, &ContextDemoState::messagesMotionChanged,
               &ContextDemoState::messagesChanged);
}
void ContextDemoState::setNoticed(bool v, DemoMotion m) {
    demoAssign(this, noticed_, noticedMotion_, v, m, &ContextDemoState::noticedMotionChanged,
               &ContextDemoState::noticedChanged);
}
void ContextDemoState::setShowsHint(bool v, DemoMotion m) {
    demoAssign(this, showsHint_, showsHintMotion_, v, m, &ContextDemoState::showsHintMotionChanged,
               &ContextDemoState::showsHintChanged);
}
void ContextDemoState::setShowsSuggestion(bool v, DemoMotion m) {
    demoAssign(this, showsSuggestion_, showsSuggestionMotion_, v, m,
               &ContextDemoState::showsSuggestionMotionChanged,
               &ContextDemoState::showsSuggestionChanged);
}
void ContextDemoState::setShowsClickGlyph(bool v, DemoMotion m) {
    demoAssign(this, showsClickGlyph_, showsClickGlyphMotion_, v, m,
               &ContextDemoState::showsClickGlyphMotionChanged,
               &ContextDemoState::showsClickGlyphChanged);
}

} // namespace torvane::onboarding

#include "moc_ContextDemoState.cpp" // NOLINT(bugprone-suspicious-include)
