#pragma once
// The pretend pointer of a scene: where it is, whether it shows and is pressed, and the rings of
// its recent clicks. A scene's script drives it; `DemoPointer` draws it. Each value carries the
// motion of its last change (DemoMotion), told before the value, and a write of the value it
// already has tells nothing; every change of the rings is told.
//
// A move fades the pointer in where it is when hidden and sends it to the target along two
// curves, the vertical one getting going earlier, so it travels a slight bend. A click presses
// for `pressFor`, lists a ring at the pointer and, once released, drops the ring `ringFor` later
// by a timer of the pointer's own (a click stopped while pressed keeps both until the next
// reset). A reset clears the rings and their timers. GUI thread only.

#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoRun.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace torvane::onboarding::demos {

// The rings on screen, oldest first.
class DemoClicks : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by DemoCursor")

public:
    enum Role { ClickIdRole = Qt::UserRole + 1, XRole, YRole };
    struct Click {
        quint64 id;
        QPointF at;
        friend bool operator==(const Click&, const Click&) = default;
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Click>& clicks() const { return clicks_; }
    void append(Click click);
    void remove(quint64 id);
    void clear();

private:
    std::vector<Click> clicks_;
};

class DemoCursor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double x READ x NOTIFY xChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion xMotion READ xMotion NOTIFY xMotionChanged)
    Q_PROPERTY(double y READ y NOTIFY yChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion yMotion READ yMotion NOTIFY yMotionChanged)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion isVisibleMotion READ isVisibleMotion NOTIFY
                   isVisibleMotionChanged)
    Q_PROPERTY(bool isPressed READ isPressed NOTIFY isPressedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion isPressedMotion READ isPressedMotion NOTIFY
                   isPressedMotionChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoClicks* clicks READ clicks CONSTANT)
    Q_PROPERTY(double pressFor READ pressFor CONSTANT)
    Q_PROPERTY(double ringFor READ ringFor CONSTANT)

public:
    static constexpr double defaultPressFor = 0.05;
    static constexpr double defaultRingFor = 0.35;
    static constexpr DemoMotion fade = DemoMotion::easeOut(0.2);
    static constexpr DemoMotion pressDown = DemoMotion::easeOut(0.035);
    static constexpr DemoMotion pressUp = DemoMotion::easeOut(0.055);
    static constexpr DemoMotion moveX(double duration) {
        return DemoMotion::cubic(0.45, 0.05, 0.25, 1.0, duration);
    }
    static constexpr DemoMotion moveY(double duration) {
        return DemoMotion::cubic(0.30, 0.25, 0.20, 1.0, duration);
    }

    explicit DemoCursor(QObject* parent = nullptr);
    DemoCursor(double pressFor, double ringFor, QObject* parent = nullptr);
    ~DemoCursor() override;

    double x() const { return x_; }
    double y() const { return y_; }
    QPointF point() const { return {x_, y_}; }
    bool isVisible() const { return isVisible_; }
    bool isPressed() const { return isPressed_; }
    DemoMotion xMotion() const { return xMotion_; }
    DemoMotion yMotion() const { return yMotion_; }
    DemoMotion isVisibleMotion() const { return isVisibleMotion_; }
    DemoMotion isPressedMotion() const { return isPressedMotion_; }
    DemoClicks* clicks() const { return clicks_; }
    double pressFor() const { return pressFor_; }
    double ringFor() const { return ringFor_; }

    // Scenes may set the values themselves, each with its motion (a drag holds the press).
    void setX(double x, DemoMotion motion = {});
    void setY(double y, DemoMotion motion = {});
    void setVisible(bool visible, DemoMotion motion = {});
    void setPressed(bool pressed, DemoMotion motion = {});

    // At `to`, hidden, released, no rings; nothing animates.
    Q_INVOKABLE void reset(QPointF to);
    // Starts the move and returns at once.
    Q_INVOKABLE void move(QPointF to, double duration);
    // The move, and the wait until the pointer arrives.
    QCoro::Task<> glide(DemoRun& run, QPointF to, double duration);
    // Press, ring, release; returns once released.
    QCoro::Task<> click(DemoRun& run);
    Q_INVOKABLE void hide();

    // The ring removals waiting.
    std::size_t pendingRemovals() const { return removals_.size(); }

signals:
    void xChanged();
    void yChanged();
    void isVisibleChanged();
    void isPressedChanged();
    void xMotionChanged();
    void yMotionChanged();
    void isVisibleMotionChanged();
    void isPressedMotionChanged();

private:
    void cancelRemovals();

    double pressFor_;
    double ringFor_;
    double x_ = 0;
    double y_ = 0;
    bool isVisible_ = false;
    bool isPressed_ = false;
    DemoMotion xMotion_;
    DemoMotion yMotion_;
    DemoMotion isVisibleMotion_;
    DemoMotion isPressedMotion_;
    DemoClicks* clicks_;
    quint64 nextClick_ = 1;
    struct Removal {
        std::shared_ptr<runtime::TimerSource> timers;
        runtime::TimerSource::TimerId timer = 0;
    };
    std::map<quint64, Removal> removals_;
};

} // namespace torvane::onboarding::demos
