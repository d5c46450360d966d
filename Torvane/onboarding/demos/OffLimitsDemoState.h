#pragma once
// The off-limits scene's state and script: three windows side by side (a bank's sign-in page,
// the bank's account page and a slide deck). The product's pointer clicks into the slide and
// types its title; a password is typed into the sign-in page, which from its third bullet on is
// looked away from (blurred under the "can’t see" badge); the bank page is looked away from
// before the pointer passes over it; the pointer goes back to the slide and clicks. The stage
// loops it. The password field only ever holds bullets. GUI thread only.

#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoGeometry.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"

#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

namespace OffLimitsDemoLayout {
inline constexpr QRectF signIn{18, 40, 166, 180};
inline constexpr QRectF bank{197, 22, 166, 180};
inline constexpr QRectF slides{376, 40, 166, 180};
inline constexpr QPointF startPoint{570, 156};
// Into the slide's title; just right of the bank window at its middle; below and right of the
// bank's centre; on the deck below the slide.
inline constexpr QPointF titlePoint{slides.x() + 120, slides.y() + titleBarHeight + 22};
inline constexpr QPointF besideBank{bank.right() + 14, bank.center().y()};
inline constexpr QPointF overBank{bank.center().x() + 10, bank.center().y() + 30};
inline constexpr QPointF deckPoint{slides.x() + 70, slides.y() + titleBarHeight + 120};
inline constexpr double titleInterval = 0.06;
inline constexpr double bulletInterval = 0.12;
inline constexpr int bulletCount = 10;
// The sign-in page is looked away from once this many bullets are in.
inline constexpr int hiddenAtBullet = 3;
} // namespace OffLimitsDemoLayout

class OffLimitsDemoState : public DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(QString typed READ typed NOTIFY typedChanged)
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)
    // While the bullets are being typed: one to nine of them.
    Q_PROPERTY(bool passwordFocused READ passwordFocused NOTIFY passwordChanged)
    Q_PROPERTY(bool bankHidden READ bankHidden NOTIFY bankHiddenChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion bankHiddenMotion READ bankHiddenMotion NOTIFY
                   bankHiddenMotionChanged)
    Q_PROPERTY(bool signInHidden READ signInHidden NOTIFY signInHiddenChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion signInHiddenMotion READ signInHiddenMotion
                   NOTIFY signInHiddenMotionChanged)
    Q_PROPERTY(QRectF signInFrame READ signInFrame CONSTANT)
    Q_PROPERTY(QRectF bankFrame READ bankFrame CONSTANT)
    Q_PROPERTY(QRectF slidesFrame READ slidesFrame CONSTANT)
    Q_PROPERTY(QString bankName READ bankName CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)

public:
    static constexpr const char16_t* slideTitle = u"Hi, I\u2019m Torvane \U0001F44B";
    // The whole password as the field shows it.
    static const QString& fullPassword();
    static constexpr const char16_t* sampleBank = u"Harbor Trust";
    static constexpr const char16_t* sampleEmail = u"alex.rivera@example.com";
    static constexpr DemoMotion hide = DemoMotion::spring(0.45, 0.8);

    explicit OffLimitsDemoState(QObject* parent = nullptr);

    DemoCursor* cursor() const { return cursor_; }
    QString typed() const { return typed_; }
    QString password() const { return password_; }
    bool passwordFocused() const { return !password_.isEmpty() && password_ != fullPassword(); }
    bool bankHidden() const { return bankHidden_; }
    DemoMotion bankHiddenMotion() const { return bankHiddenMotion_; }
    bool signInHidden() const { return signInHidden_; }
    DemoMotion signInHiddenMotion() const { return signInHiddenMotion_; }
    QRectF signInFrame() const { return OffLimitsDemoLayout::signIn; }
    QRectF bankFrame() const { return OffLimitsDemoLayout::bank; }
    QRectF slidesFrame() const { return OffLimitsDemoLayout::slides; }
    QString bankName() const { return QString::fromUtf16(sampleBank); }
    QString email() const { return QString::fromUtf16(sampleEmail); }

    void reset() override;
    void finish() override;
    QCoro::Task<> play(DemoRun& run) override;

signals:
    void typedChanged();
    void passwordChanged();
    void bankHiddenChanged();
    void bankHiddenMotionChanged();
    void signInHiddenChanged();
    void signInHiddenMotionChanged();

private:
    void setTyped(const QString& typed);
    void setPassword(const QString& password);
    void setBankHidden(bool hidden, DemoMotion motion = {});
    void setSignInHidden(bool hidden, DemoMotion motion = {});

    DemoCursor* cursor_;
    QString typed_;
    QString password_;
    bool bankHidden_ = false;
    DemoMotion bankHiddenMotion_;
    bool signInHidden_ = false;
    DemoMotion signInHiddenMotion_;
};

} // namespace torvane::onboarding::demos
