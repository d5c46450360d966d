#include "Torvane/onboarding/demos/UnlockDemoState.h"

#include "Torvane/onboarding/demos/DemoTyping.h"

#include <QVariantMap>
#include <array>
#include <utility>

namespace torvane::onboarding::demos {

UnlockDemoState::UnlockDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new DemoCursor(this)) {
    cursor_->reset(UnlockDemoLayout::startPoint);
}

void UnlockDemoState::setUsingRecoveryCode(bool recovery) {
    if (recovery == usingRecoveryCode_) {
        return;
    }
    usingRecoveryCode_ = recovery;
    emit usingRecoveryCodeChanged();
}

QVariantList UnlockDemoState::sidebar() const {
    // Symbols by the icon table's names; only the account page is open.
    static const std::array<std::pair<const char*, const char*>, 5> rows{{
        {"gearshape", "General"},
        {"clock", "Time Back"},
        {"checkmark.shield", "Access"},
        {"hand.raised", "Privacy"},
        {"person.crop.circle", "Account"},
    }};
    QVariantList list;
    for (const auto& [symbol, label] : rows) {
        const QString name = QString::fromLatin1(label);
        list << QVariantMap{{QStringLiteral("symbol"), QString::fromLatin1(symbol)},
                            {QStringLiteral("label"), name},
                            {QStringLiteral("highlighted"), name == QLatin1String("Account")}};
    }
    return list;
}

QPointF UnlockDemoState::firstTarget() const {
    namespace L = UnlockDemoLayout;
    return usingRecoveryCode_ ? L::point(L::other, L::codeLine, -60)
                              : L::point(L::other, L::linkButton, 6);
}

double UnlockDemoState::typingEnd() const {
    return UnlockDemoLayout::typingStart +
           static_cast<double>(demoPrefixes(code()).size()) * typingInterval();
}

void UnlockDemoState::reset() {
    cursor_->reset(UnlockDemoLayout::startPoint);
    setCodeShown(false);
    setTyped(QString());
    setUnlocked(false);
}

void UnlockDemoState::finish() {
    setCodeShown(true);
    setTyped(code());
    setUnlocked(true);
}

QCoro::Task<> UnlockDemoState::play(DemoRun& run) {
    namespace L = UnlockDemoLayout;
    co_await run.pause(0.5);
    cursor_->move(firstTarget(), 0.9);
    co_await run.pause(0.9);
    co_await cursor_->click(run);
    setCodeShown(true, DemoMotion::easeOut(usingRecoveryCode_ ? 0.2 : 0.25));
    co_await run.pause(1.2);
    cursor_->move(L::point(L::thisComputer, L::field, 50), 0.9);
    co_await run.pause(0.9);
    co_await cursor_->click(run);
    co_await demoType(run, code(), typingInterval(),
                      [this](const QString& prefix) { setTyped(prefix); });
    co_await run.pause(0.4);
    cursor_->move(L::point(L::thisComputer, L::unlockButton, 4), 0.45);
    co_await run.pause(0.45);
    co_await cursor_->click(run);
    setUnlocked(true, DemoMotion::spring(0.4, 0.7));
}

void UnlockDemoState::setCodeShown(bool shown, DemoMotion motion) {
    demoAssign(this, codeShown_, codeShownMotion_, shown, motion,
               &UnlockDemoState::codeShownMotionChanged, &UnlockDemoState::codeShownChanged);
}

void UnlockDemoState::setTyped(const QString& typed) {
    if (typed == typed_) {
        return;
    }
    typed_ = typed;
    emit typedChanged();
}

void UnlockDemoState::setUnlocked(bool unlocked, DemoMotion motion) {
    demoAssign(this, unlocked_, unlockedMotion_, unlocked, motion,
               &UnlockDemoState::unlockedMotionChanged, &UnlockDemoState::unlockedChanged);
}

} // namespace torvane::onboarding::demos

#include "moc_UnlockDemoState.cpp" // NOLINT(bugprone-suspicious-include)
