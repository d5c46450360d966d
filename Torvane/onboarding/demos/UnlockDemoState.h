#pragma once
// The unlock scene's state and script, in one of two variants chosen before it first plays:
// with a pairing code from the user's other computer (its settings, open at the account page,
// where "Link a device" brings up the code) or with the saved recovery code (the file, where
// the code is selected). The user's own pointer fetches the code on the left, clicks into this
// computer's field on the right, the code is typed, and a click on "Unlock" turns the button
// into a green "Unlocked" label. The stage loops it. The codes are samples, never the user's.
// GUI thread only.

#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoGeometry.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"

#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

namespace UnlockDemoLayout {
// The windows on the stage; the controls in their window's content.
inline constexpr QRectF other{18, 18, 300, 224};
inline constexpr QRectF thisComputer{336, 62, 206, 136};
inline constexpr double sidebarWidth = 92;
inline constexpr QRectF linkButton{104, 36, 82, 20};
inline constexpr QRectF codeLine{12, 32, 276, 16};
inline constexpr QRectF field{12, 32, 182, 24};
inline constexpr QRectF unlockButton{12, 66, 56, 20};
inline constexpr QPointF startPoint{other.center().x(), 270};
inline constexpr double typingStart = 3.6;

// The point aimed at for a control of a window's content, shifted by dx.
constexpr QPointF point(const QRectF& window, const QRectF& control, double dx) {
    return {window.x() + control.center().x() + dx,
            window.y() + titleBarHeight + control.center().y() + 2};
}
} // namespace UnlockDemoLayout

class UnlockDemoState : public DemoScript {
    Q_OBJECT
    QML_ELEMENT
    // The variant; set before the scene first plays (a new variant is a new scene).
    Q_PROPERTY(bool usingRecoveryCode READ usingRecoveryCode WRITE setUsingRecoveryCode NOTIFY
                   usingRecoveryCodeChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(bool codeShown READ codeShown NOTIFY codeShownChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion codeShownMotion READ codeShownMotion NOTIFY
                   codeShownMotionChanged)
    Q_PROPERTY(QString typed READ typed NOTIFY typedChanged)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion unlockedMotion READ unlockedMotion NOTIFY
                   unlockedMotionChanged)
    Q_PROPERTY(QString code READ code NOTIFY usingRecoveryCodeChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode CONSTANT)
    Q_PROPERTY(QString recoveryCode READ recoveryCode CONSTANT)
    // The settings sidebar's rows, each {symbol, label, highlighted}.
    Q_PROPERTY(QVariantList sidebar READ sidebar CONSTANT)
    Q_PROPERTY(QRectF otherFrame READ otherFrame CONSTANT)
    Q_PROPERTY(QRectF thisFrame READ thisFrame CONSTANT)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth CONSTANT)
    Q_PROPERTY(QRectF linkButton READ linkButton CONSTANT)
    Q_PROPERTY(QRectF codeLine READ codeLine CONSTANT)
    Q_PROPERTY(QRectF field READ field CONSTANT)
    Q_PROPERTY(QRectF unlockButton READ unlockButton CONSTANT)

public:
    static constexpr const char16_t* samplePairingCode = u"5170 2648";
    static constexpr const char16_t* sampleRecoveryCode =
        u"B3WN-Q7TL-FA8D-K2RC-M9PX-T4GJ-V6HE-Z5YU";
    static constexpr double pairingInterval = 0.09;
    static constexpr double recoveryInterval = 0.035;

    explicit UnlockDemoState(QObject* parent = nullptr);

    bool usingRecoveryCode() const { return usingRecoveryCode_; }
    void setUsingRecoveryCode(bool recovery);
    DemoCursor* cursor() const { return cursor_; }
    bool codeShown() const { return codeShown_; }
    DemoMotion codeShownMotion() const { return codeShownMotion_; }
    QString typed() const { return typed_; }
    bool unlocked() const { return unlocked_; }
    DemoMotion unlockedMotion() const { return unlockedMotion_; }
    QString code() const { return usingRecoveryCode_ ? recoveryCode() : pairingCode(); }
    QString pairingCode() const { return QString::fromUtf16(samplePairingCode); }
    QString recoveryCode() const { return QString::fromUtf16(sampleRecoveryCode); }
    QVariantList sidebar() const;
    QRectF otherFrame() const { return UnlockDemoLayout::other; }
    QRectF thisFrame() const { return UnlockDemoLayout::thisComputer; }
    double sidebarWidth() const { return UnlockDemoLayout::sidebarWidth; }
    QRectF linkButton() const { return UnlockDemoLayout::linkButton; }
    QRectF codeLine() const { return UnlockDemoLayout::codeLine; }
    QRectF field() const { return UnlockDemoLayout::field; }
    QRectF unlockButton() const { return UnlockDemoLayout::unlockButton; }

    // The first target: over the left part of the code, or on "Link a device".
    QPointF firstTarget() const;
    double typingInterval() const {
        return usingRecoveryCode_ ? recoveryInterval : pairingInterval;
    }
    // When the typing ends, in seconds after the pass starts.
    double typingEnd() const;

    void reset() override;
    void finish() override;
    QCoro::Task<> play(DemoRun& run) override;

signals:
    void usingRecoveryCodeChanged();
    void codeShownChanged();
    void codeShownMotionChanged();
    void typedChanged();
    void unlockedChanged();
    void unlockedMotionChanged();

private:
    void setCodeShown(bool shown, DemoMotion motion = {});
    void setTyped(const QString& typed);
    void setUnlocked(bool unlocked, DemoMotion motion = {});

    bool usingRecoveryCode_ = false;
    DemoCursor* cursor_;
    bool codeShown_ = false;
    DemoMotion codeShownMotion_;
    QString typed_;
    bool unlocked_ = false;
    DemoMotion unlockedMotion_;
};

} // namespace torvane::onboarding::demos
