#pragma once
// The new-hire form scene's state and script: the pointer, what each of the thirteen fields
// shows, which one has the focus ring, how far the form is scrolled and whether the welcome page
// has replaced it. A pass previews the form down to "Submit" and back, fills every field (the
// form scrolls it into view while the pointer travels there, a click, the value typed in, each
// field a little faster), scrolls to the bottom, clicks "Submit" and cross-fades to the welcome
// page. Labels and values are mock data, kept as stored. GUI thread only.

#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"
#include "Torvane/onboarding/demos/FormDemoLayout.h"

#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

namespace torvane::onboarding::demos {

struct FormDemoField {
    const char16_t* label;
    const char16_t* value;
};

class FormDemoState : public DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(QStringList values READ values NOTIFY valuesChanged)
    // The field with the focus ring, -1 for none.
    Q_PROPERTY(int focused READ focusedIndex NOTIFY focusedChanged)
    Q_PROPERTY(double scroll READ scroll NOTIFY scrollChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion scrollMotion READ scrollMotion NOTIFY
                   scrollMotionChanged)
    Q_PROPERTY(bool isSubmitted READ isSubmitted NOTIFY isSubmittedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion isSubmittedMotion READ isSubmittedMotion
                   NOTIFY isSubmittedMotionChanged)
    // The fixed layout: the window, each section's title and top ({title, top}), each field's
    // label and top ({label, top}), the button, and the scroll range.
    Q_PROPERTY(QRectF window READ window CONSTANT)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QVariantList fields READ fields CONSTANT)
    Q_PROPERTY(double fieldLeading READ fieldLeading CONSTANT)
    Q_PROPERTY(QRectF submit READ submit CONSTANT)
    Q_PROPERTY(double visibleHeight READ visibleHeight CONSTANT)
    Q_PROPERTY(double contentHeight READ contentHeight CONSTANT)
    Q_PROPERTY(double maxScroll READ maxScroll CONSTANT)

public:
    static constexpr QPointF startPoint{570, 182};
    static const std::array<FormDemoField, FormDemoLayout::fieldCount>& form();
    static const std::array<const char16_t*, FormDemoLayout::sectionCount>& sectionTitles();

    explicit FormDemoState(QObject* parent = nullptr);

    DemoCursor* cursor() const { return cursor_; }
    QStringList values() const { return values_; }
    std::optional<int> focused() const { return focused_; }
    int focusedIndex() const { return focused_.value_or(-1); }
    double scroll() const { return scroll_; }
    DemoMotion scrollMotion() const { return scrollMotion_; }
    bool isSubmitted() const { return isSubmitted_; }
    DemoMotion isSubmittedMotion() const { return isSubmittedMotion_; }

    QRectF window() const { return FormDemoLayout::window; }
    QVariantList sections() const;
    QVariantList fields() const;
    double fieldLeading() const { return FormDemoLayout::fieldLeading; }
    QRectF submit() const { return FormDemoLayout::submit; }
    double visibleHeight() const { return FormDemoLayout::visibleHeight; }
    double contentHeight() const { return FormDemoLayout::contentHeight; }
    double maxScroll() const { return FormDemoLayout::maxScroll; }

    void reset() override;
    void finish() override;
    QCoro::Task<> play(DemoRun& run) override;

signals:
    void valuesChanged();
    void focusedChanged();
    void scrollChanged();
    void scrollMotionChanged();
    void isSubmittedChanged();
    void isSubmittedMotionChanged();

private:
    void setValue(std::size_t index, const QString& value);
    void setValues(const QStringList& values);
    void setFocused(std::optional<int> index);
    void setScroll(double scroll, DemoMotion motion = {});
    void setSubmitted(bool submitted, DemoMotion motion = {});

    DemoCursor* cursor_;
    QStringList values_;
    std::optional<int> focused_;
    double scroll_ = 0;
    DemoMotion scrollMotion_;
    bool isSubmitted_ = false;
    DemoMotion isSubmittedMotion_;
};

} // namespace torvane::onboarding::demos
