#include "Torvane/onboarding/demos/OffLimitsDemoState.h"

#include "Torvane/onboarding/demos/DemoTyping.h"

namespace torvane::onboarding::demos {

const QString& OffLimitsDemoState::fullPassword() {
    static const QString bullets(OffLimitsDemoLayout::bulletCount, QChar(0x2022));
    return bullets;
}

OffLimitsDemoState::OffLimitsDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new DemoCursor(this)) {
    cursor_->reset(OffLimitsDemoLayout::startPoint);
}

void OffLimitsDemoState::reset() {
    cursor_->reset(OffLimitsDemoLayout::startPoint);
    setTyped(QString());
    setPassword(QString());
    setBankHidden(false);
    setSignInHidden(false);
}

void OffLimitsDemoState::finish() {
    setTyped(QString::fromUtf16(slideTitle));
    setPassword(fullPassword());
    setBankHidden(true);
    setSignInHidden(true);
}

QCoro::Task<> OffLimitsDemoState::play(DemoRun& run) {
    using namespace OffLimitsDemoLayout;
    co_await run.pause(0.5);
    cursor_->move(titlePoint, 0.9);
    co_await run.pause(0.9);
    co_await cursor_->click(run);
    co_await demoType(run, QString::fromUtf16(slideTitle), titleInterval,
                      [this](const QString& prefix) { setTyped(prefix); });
    co_await run.pause(0.5);
    co_await demoType(run, fullPassword(), bulletInterval, [this](const QString& prefix) {
        setPassword(prefix);
        // Checked on each new value, so it turns on once, at exactly the third bullet.
        if (prefix.size() == hiddenAtBullet) {
            setSignInHidden(true, hide);
        }
    });
    co_await run.pause(0.6);
    cursor_->move(besideBank, 0.6);
    co_await run.pause(0.6);
    setBankHidden(true, hide);
    cursor_->move(overBank, 0.7);
    co_await run.pause(0.7);
    co_await run.pause(0.7);
    cursor_->move(deckPoint, 1.0);
    co_await run.pause(1.0);
    co_await cursor_->click(run);
}

void OffLimitsDemoState::setTyped(const QString& typed) {
    if (typed == typed_) {
        return;
    }
    typed_ = typed;
    emit typedChanged();
}

void OffLimitsDemoState::setPassword(const QString& password) {
    if (password == password_) {
        return;
    }
    password_ = password;
    emit passwordChanged();
}

void OffLimitsDemoState::setBankHidden(bool hidden, DemoMotion motion) {
    demoAssign(this, bankHidden_, bankHiddenMotion_, hidden, motion,
               &OffLimitsDemoState::bankHiddenMotionChanged,
               &OffLimitsDemoState::bankHiddenChanged);
}

void OffLimitsDemoState::setSignInHidden(bool hidden, DemoMotion motion) {
    demoAssign(this, signInHidden_, signInHiddenMotion_, hidden, motion,
               &OffLimitsDemoState::signInHiddenMotionChanged,
               &OffLimitsDemoState::signInHiddenChanged);
}

} // namespace torvane::onboarding::demos

#include "moc_OffLimitsDemoState.cpp" // NOLINT(bugprone-suspicious-include)
