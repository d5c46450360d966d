#include "Torvane/onboarding/demos/FormDemoState.h"

#include "Torvane/onboarding/demos/DemoTyping.h"

#include <QVariantMap>

namespace torvane::onboarding::demos {

const std::array<FormDemoField, FormDemoLayout::fieldCount>& FormDemoState::form() {
    // "ẗ" is the one precomposed character U+1E97; the apostrophe is U+2019.
    static constexpr std::array<FormDemoField, FormDemoLayout::fieldCount> fields{{
        {u"Name", u"Torvane"},
        {u"Preferred name", u"\u1E97"},
        {u"Role", u"just trying to help!"},
        {u"Start date", u"Today"},
        {u"Home address", u"Your menu bar"},
        {u"Emergency contact", u"You"},
        {u"Bank account", u"Paid in thank-yous"},
        {u"Tax ID", u"Not applicable"},
        {u"Laptop", u"Yours"},
        {u"T-shirt size", u"Small (I\u2019m an app)"},
        {u"Dietary needs", u"Context"},
        {u"Fun fact", u"I read the whole handbook"},
        {u"Signature", u"\u1E97"},
    }};
    return fields;
}

const std::array<const char16_t*, FormDemoLayout::sectionCount>& FormDemoState::sectionTitles() {
    static constexpr std::array<const char16_t*, FormDemoLayout::sectionCount> titles{
        u"About you", u"Payroll", u"Equipment", u"Everything else"};
    return titles;
}

FormDemoState::FormDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new DemoCursor(this)) {
    for (std::size_t i = 0; i < FormDemoLayout::fieldCount; ++i) {
        values_ << QString();
    }
}

QVariantList FormDemoState::sections() const {
    QVariantList list;
    for (std::size_t i = 0; i < FormDemoLayout::sectionCount; ++i) {
        list << QVariantMap{
            {QStringLiteral("title"), QString::fromUtf16(sectionTitles()[i]).toUpper()},
            {QStringLiteral("top"), FormDemoLayout::computed.sectionTops[i]}};
    }
    return list;
}

QVariantList FormDemoState::fields() const {
    QVariantList list;
    for (std::size_t i = 0; i < FormDemoLayout::fieldCount; ++i) {
        list << QVariantMap{{QStringLiteral("label"), QString::fromUtf16(form()[i].label)},
                            {QStringLiteral("top"), FormDemoLayout::computed.fieldTops[i]}};
    }
    return list;
}

void FormDemoState::reset() {
    cursor_->reset(startPoint);
    setValues(QStringList(static_cast<qsizetype>(FormDemoLayout::fieldCount), QString()));
    setFocused(std::nullopt);
    setScroll(0);
    setSubmitted(false);
}

void FormDemoState::finish() {
    QStringList filled;
    for (const FormDemoField& field : form()) {
        filled << QString::fromUtf16(field.value);
    }
    setValues(filled);
    setSubmitted(true);
}

QCoro::Task<> FormDemoState::play(DemoRun& run) {
    using namespace FormDemoLayout;
    // The preview: down to "Submit", and back to the top.
    co_await run.pause(0.6);
    setScroll(FormDemoLayout::maxScroll, DemoMotion::easeInOut(1.8));
    co_await run.pause(2.3);
    setScroll(0, DemoMotion::easeInOut(0.9));
    co_await run.pause(1.2);

    for (std::size_t i = 0; i < fieldCount; ++i) {
        const double p = pace(i);
        const double t = travel(i);
        cursor_->move(fieldPoint(i), t);
        setScroll(scrollFor(i), DemoMotion::easeInOut(t));
        co_await run.pause(t);
        co_await cursor_->click(run);
        setFocused(static_cast<int>(i));
        co_await run.pause(0.1 * p);
        co_await demoType(run, QString::fromUtf16(form()[i].value), typingInterval(i),
                          [this, i](const QString& prefix) { setValue(i, prefix); });
        co_await run.pause(0.15 * p);
    }

    cursor_->move(submitPoint, 0.5);
    setScroll(FormDemoLayout::maxScroll, DemoMotion::easeInOut(0.5));
    co_await run.pause(0.5);
    co_await cursor_->click(run);
    setFocused(std::nullopt);
    co_await run.pause(0.2);
    setSubmitted(true, DemoMotion::easeInOut(0.35));
}

void FormDemoState::setValue(std::size_t index, const QString& value) {
    const auto i = static_cast<qsizetype>(index);
    if (values_.at(i) == value) {
        return;
    }
    values_[i] = value;
    emit valuesChanged();
}

void FormDemoState::setValues(const QStringList& values) {
    if (values == values_) {
        return;
    }
    values_ = values;
    emit valuesChanged();
}

void FormDemoState::setFocused(std::optional<int> index) {
    if (index == focused_) {
        return;
    }
    focused_ = index;
    emit focusedChanged();
}

void FormDemoState::setScroll(double scroll, DemoMotion motion) {
    demoAssign(this, scroll_, scrollMotion_, scroll, motion, &FormDemoState::scrollMotionChanged,
               &FormDemoState::scrollChanged);
}

void FormDemoState::setSubmitted(bool submitted, DemoMotion motion) {
    demoAssign(this, isSubmitted_, isSubmittedMotion_, submitted, motion,
               &FormDemoState::isSubmittedMotionChanged, &FormDemoState::isSubmittedChanged);
}

} // namespace torvane::onboarding::demos

#include "moc_FormDemoState.cpp" // NOLINT(bugprone-suspicious-include)
