#pragma once
// The browser-tab scene's state and script: a browser with the user's document open, in which
// the product opens a tab of its own on a print shop's business-card page, clicks into the
// three fields of the order form in turn and types a name, a title and a quantity (the card
// preview beside the form fills in with the first two), clicks "Order", and the form gives way
// to a confirmation. The stage loops it. Field labels and values are mock data, kept as stored;
// the two hosts are fictional. GUI thread only.

#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoGeometry.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"

#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

namespace torvane::onboarding::demos {

namespace ChromeDemoLayout {
// The browser on the stage; the rest is in page coordinates (below the address row).
inline constexpr QRectF window{40, 14, 480, 232};
inline constexpr double labelLeading = 244;
inline constexpr double fieldLeading = 300;
inline constexpr std::array<double, 3> fieldTops{40, 72, 104};
inline constexpr QSizeF fieldSize{156, 22};
inline constexpr QRectF order{300, 140, 76, 22};
inline constexpr QPointF startPoint{570, 156};

// Where the pointer clicks field i: 140 into the field, 12 below its top.
constexpr QPointF fieldPoint(std::size_t i) {
    return DemoGeometry::onPage(window, {fieldLeading + 140, fieldTops[i] + 12});
}
// A little right of and below the button's centre.
inline constexpr QPointF orderPoint =
    DemoGeometry::onPage(window, {order.center().x() + 4, order.center().y() + 2});
// The move to each field: the first from off the stage, the others from the field above.
constexpr double travel(std::size_t i) {
    return i == 0 ? 0.9 : 0.45;
}
} // namespace ChromeDemoLayout

struct ChromeDemoField {
    const char16_t* label;
    const char16_t* value;
};

class ChromeDemoState : public DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(bool hasTab READ hasTab NOTIFY hasTabChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion hasTabMotion READ hasTabMotion NOTIFY
                   hasTabMotionChanged)
    Q_PROPERTY(QStringList values READ values NOTIFY valuesChanged)
    // The field with the focus ring, -1 for none.
    Q_PROPERTY(int focused READ focusedIndex NOTIFY focusedChanged)
    Q_PROPERTY(bool isOrdered READ isOrdered NOTIFY isOrderedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion isOrderedMotion READ isOrderedMotion NOTIFY
                   isOrderedMotionChanged)
    // The tabs ({title, isTorvane}), the selected one and the address, from `hasTab`.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY hasTabChanged)
    Q_PROPERTY(int activeTab READ activeTab NOTIFY hasTabChanged)
    Q_PROPERTY(QString url READ url NOTIFY hasTabChanged)
    // The fixed layout: the window, the labels, and in page coordinates the label and field
    // leading edges, the rows' tops and the button.
    Q_PROPERTY(QRectF window READ window CONSTANT)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(double labelLeading READ labelLeading CONSTANT)
    Q_PROPERTY(double fieldLeading READ fieldLeading CONSTANT)
    Q_PROPERTY(QVariantList fieldTops READ fieldTops CONSTANT)
    Q_PROPERTY(QRectF order READ order CONSTANT)

public:
    static constexpr const char16_t* documentAddress = u"docs.example.com/q3-plan";
    static constexpr const char16_t* shopAddress = u"printshop.example.com/business-cards";
    static const std::array<ChromeDemoField, 3>& form();

    explicit ChromeDemoState(QObject* parent = nullptr);

    DemoCursor* cursor() const { return cursor_; }
    bool hasTab() const { return hasTab_; }
    DemoMotion hasTabMotion() const { return hasTabMotion_; }
    QStringList values() const { return values_; }
    std::optional<int> focused() const { return focused_; }
    int focusedIndex() const { return focused_.value_or(-1); }
    bool isOrdered() const { return isOrdered_; }
    DemoMotion isOrderedMotion() const { return isOrderedMotion_; }
    QVariantList tabs() const;
    int activeTab() const { return hasTab_ ? 2 : 1; }
    QString url() const;

    QRectF window() const { return ChromeDemoLayout::window; }
    QStringList labels() const;
    double labelLeading() const { return ChromeDemoLayout::labelLeading; }
    double fieldLeading() const { return ChromeDemoLayout::fieldLeading; }
    QVariantList fieldTops() const;
    QRectF order() const { return ChromeDemoLayout::order; }

    void reset() override;
    void finish() override;
    QCoro::Task<> play(DemoRun& run) override;

signals:
    void hasTabChanged();
    void hasTabMotionChanged();
    void valuesChanged();
    void focusedChanged();
    void isOrderedChanged();
    void isOrderedMotionChanged();

private:
    void setHasTab(bool hasTab, DemoMotion motion = {});
    void setValue(std::size_t index, const QString& value);
    void setValues(const QStringList& values);
    void setFocused(std::optional<int> index);
    void setOrdered(bool ordered, DemoMotion motion = {});

    DemoCursor* cursor_;
    bool hasTab_ = false;
    DemoMotion hasTabMotion_;
    QStringList values_{QString(), QString(), QString()};
    std::optional<int> focused_;
    bool isOrdered_ = false;
    DemoMotion isOrderedMotion_;
};

} // namespace torvane::onboarding::demos
