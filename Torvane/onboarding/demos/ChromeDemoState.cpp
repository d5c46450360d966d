#include "Torvane/onboarding/demos/ChromeDemoState.h"

#include "Torvane/onboarding/demos/DemoTyping.h"

#include <QVariantMap>

namespace torvane::onboarding::demos {

const std::array<ChromeDemoField, 3>& ChromeDemoState::form() {
    // "ẗ" is the one precomposed character U+1E97.
    static constexpr std::array<ChromeDemoField, 3> fields{{
        {u"Name", u"Torvane"},
        {u"Title", u"New hire, the \u1E97 factory"},
        {u"Quantity", u"500"},
    }};
    return fields;
}

ChromeDemoState::ChromeDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new DemoCursor(this)) {
    cursor_->reset(ChromeDemoLayout::startPoint);
}

QVariantList ChromeDemoState::tabs() const {
    const auto tab = [](const QString& title, bool isTorvane) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("isTorvane"), isTorvane}};
    };
    QVariantList list{tab(tr("Inbox"), false), tab(tr("Q3 plan"), false)};
    if (hasTab_) {
        list << tab(tr("Business cards"), true);
    }
    return list;
}

QString ChromeDemoState::url() const {
    return QString::fromUtf16(hasTab_ ? shopAddress : documentAddress);
}

QStringList ChromeDemoState::labels() const {
    QStringList list;
    for (const ChromeDemoField& field : form()) {
        list << QString::fromUtf16(field.label);
    }
    return list;
}

QVariantList ChromeDemoState::fieldTops() const {
    QVariantList list;
    for (double top : ChromeDemoLayout::fieldTops) {
        list << top;
    }
    return list;
}

void ChromeDemoState::reset() {
    cursor_->reset(ChromeDemoLayout::startPoint);
    setHasTab(false);
    setValues({QString(), QString(), QString()});
    setFocused(std::nullopt);
    setOrdered(false);
}

void ChromeDemoState::finish() {
    setHasTab(true);
    QStringList filled;
    for (const ChromeDemoField& field : form()) {
        filled << QString::fromUtf16(field.value);
    }
    setValues(filled);
    setOrdered(true);
}

QCoro::Task<> ChromeDemoState::play(DemoRun& run) {
    using namespace ChromeDemoLayout;
    co_await run.pause(1.6);
    setHasTab(true, DemoMotion::easeOut(0.3));
    co_await run.pause(0.6);
    for (std::size_t i = 0; i < form().size(); ++i) {
        cursor_->move(fieldPoint(i), travel(i));
        co_await run.pause(travel(i));
        co_await cursor_->click(run);
        setFocused(static_cast<int>(i));
        co_await run.pause(0.1);
        co_await demoType(run, QString::fromUtf16(form()[i].value), defaultTypingInterval,
                          [this, i](const QString& prefix) { setValue(i, prefix); });
        co_await run.pause(0.2);
    }
    cursor_->move(orderPoint, 0.5);
    co_await run.pause(0.5);
    co_await cursor_->click(run);
    setFocused(std::nullopt);
    co_await run.pause(0.2);
    setOrdered(true, DemoMotion::easeInOut(0.35));
}

void ChromeDemoState::setHasTab(bool hasTab, DemoMotion motion) {
    demoAssign(this, hasTab_, hasTabMotion_, hasTab, motion, &ChromeDemoState::hasTabMotionChanged,
               &ChromeDemoState::hasTabChanged);
}

void ChromeDemoState::setValue(std::size_t index, const QString& value) {
    const auto i = static_cast<qsizetype>(index);
    if (values_.at(i) == value) {
        return;
    }
    values_[i] = value;
    emit valuesChanged();
}

void ChromeDemoState::setValues(const QStringList& values) {
    if (values == values_) {
        return;
    }
    values_ = values;
    emit valuesChanged();
}

void ChromeDemoState::setFocused(std::optional<int> index) {
    if (index == focused_) {
        return;
    }
    focused_ = index;
    emit focusedChanged();
}

void ChromeDemoState::setOrdered(bool ordered, DemoMotion motion) {
    demoAssign(this, isOrdered_, isOrderedMotion_, ordered, motion,
               &ChromeDemoState::isOrderedMotionChanged, &ChromeDemoState::isOrderedChanged);
}

} // namespace torvane::onboarding::demos

#include "moc_ChromeDemoState.cpp" // NOLINT(bugprone-suspicious-include)
