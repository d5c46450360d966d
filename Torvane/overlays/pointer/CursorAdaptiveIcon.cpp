#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"

#include "Torvane/kit/Theme.h"
#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"
#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>
#include <cmath>

namespace torvane::overlays {

namespace cursoricon {

QFont captionFont(double fontSize) {
    QFont font(messages::Theme::shared().fontFamily());
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    font.setWeight(QFont::Medium);
    return font;
}

QSizeF plateSize(const QString& text, double fontSize, std::optional<double> maxTextWidth) {
    const QFontMetricsF metrics(captionFont(fontSize));
    double width = std::ceil(metrics.horizontalAdvance(text));
    if (maxTextWidth) {
        width = std::min(width, *maxTextWidth);
    }
    const double height = std::max(std::ceil(1.3 * fontSize) + 8, minimumPlateHeight);
    return {width + plateExtra, height};
}

QSizeF size(const CursorIconParameters& parameters, double fontSize,
            const std::optional<RightClickGesture>& reminder) {
    const auto caption = plateSize(QString::fromStdString(parameters.text).toUpper(), fontSize);
    if (!reminder) {
        return caption;
    }
    const auto hint =
        plateSize(QString::fromUtf8(RightClickGesture::text).toUpper(), fontSize, std::nullopt);
    return {std::max(caption.width(), hint.width()), caption.height()};
}

std::unique_ptr<QQuickItem> make(QQmlEngine& engine, const CursorIconParameters& parameters,
                                 double fontSize, const std::optional<RightClickGesture>& reminder,
                                 CursorBackgroundContrast* contrast, CursorPaneSide* side,
                                 bool startsWithReminder) {
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Overlays/CursorAdaptiveIcon.qml")));
    const QVariantMap properties = {
        {QStringLiteral("symbolName"), QString::fromStdString(parameters.symbolName)},
        {QStringLiteral("text"), QString::fromStdString(parameters.text)},
        {QStringLiteral("isRunning"), parameters.isRunning},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("reminder"), reminder ? reminder->name() : QString()},
        {QStringLiteral("startsWithReminder"), startsWithReminder},
        {QStringLiteral("contrast"), QVariant::fromValue(static_cast<QObject*>(contrast))},
        {QStringLiteral("side"), QVariant::fromValue(static_cast<QObject*>(side))},
        {QStringLiteral("marksHint"), true},
    };
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        qWarning("The pointer icon could not be made: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    made.release();
    return std::unique_ptr<QQuickItem>(item);
}

} // namespace cursoricon

QSizeF CursorIconMetrics::plateSize(const QString& text, double fontSize,
                                    double maxTextWidth) const {
    return cursoricon::plateSize(text, fontSize,
                                 maxTextWidth < 0 ? std::nullopt : std::optional(maxTextWidth));
}

QSizeF CursorIconMetrics::reminderPlateSize(double fontSize) const {
    return cursoricon::plateSize(reminderText(), fontSize, std::nullopt);
}

QString CursorIconMetrics::reminderText() const {
    return QString::fromUtf8(RightClickGesture::text).toUpper();
}

CursorIconTurns::CursorIconTurns(QObject* parent)
    : QObject(parent) {}

CursorIconTurns::~CursorIconTurns() {
    cancel();
}

runtime::TimerSource& CursorIconTurns::source() {
    return (timers_ ? timers_ : messages::OverlayTimers::system())->source();
}

void CursorIconTurns::setReminder(const QString& reminder) {
    if (reminder == reminder_) {
        return;
    }
    reminder_ = reminder;
    emit reminderChanged();
    restart();
}

void CursorIconTurns::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    emit activeChanged();
    restart();
}

void CursorIconTurns::setTimers(messages::OverlayTimers* timers) {
    if (timers == timers_) {
        return;
    }
    cancel();
    timers_ = timers;
    emit timersChanged();
    restart();
}

void CursorIconTurns::cancel() {
    if (timer_ && timerSource_) {
        timerSource_->cancel(*timer_);
    }
    timer_.reset();
    timerSource_ = nullptr;
}

void CursorIconTurns::restart() {
    cancel();
    if (turns_ != 0) {
        turns_ = 0;
        emit turnsChanged();
    }
    if (isBetweenTurns_) {
        isBetweenTurns_ = false;
        emit isBetweenTurnsChanged();
    }
    if (active_ && !reminder_.isEmpty()) {
        wait(hold, &CursorIconTurns::fadeOut);
    }
}

void CursorIconTurns::wait(std::chrono::milliseconds delay, void (CursorIconTurns::*next)()) {
    timerSource_ = &source();
    timer_ = timerSource_->start(delay, [this, next] {
        timer_.reset();
        (this->*next)();
    });
}

void CursorIconTurns::fadeOut() {
    isBetweenTurns_ = true;
    emit isBetweenTurnsChanged();
    ++turns_;
    emit turnsChanged();
    wait(gap, &CursorIconTurns::fadeIn);
}

void CursorIconTurns::fadeIn() {
    isBetweenTurns_ = false;
    emit isBetweenTurnsChanged();
    wait(hold, &CursorIconTurns::fadeOut);
}

} // namespace torvane::overlays

#include "moc_CursorAdaptiveIcon.cpp" // NOLINT(bugprone-suspicious-include)
