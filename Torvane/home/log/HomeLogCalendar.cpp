#include "Torvane/home/log/HomeLogCalendar.h"

namespace torvane::home {

namespace HomeLogCalendar {

QStringList weekdaySymbols(const QLocale& locale, Qt::DayOfWeek firstDay) {
    QStringList out;
    for (int i = 0; i < 7; ++i) {
        const int day = (int(firstDay) - 1 + i) % 7 + 1;
        out << locale.standaloneDayName(day, QLocale::NarrowFormat);
    }
    return out;
}

QDate monthStart(QDate day) {
    return day.isValid() ? QDate(day.year(), day.month(), 1) : day;
}

std::vector<std::vector<std::optional<QDate>>> weeks(QDate month, Qt::DayOfWeek firstDay) {
    std::vector<std::vector<std::optional<QDate>>> rows;
    if (!month.isValid()) {
        return rows;
    }
    const QDate first = monthStart(month);
    const int lead = (first.dayOfWeek() - int(firstDay) + 7) % 7;
    std::vector<std::optional<QDate>> cells(std::size_t(lead), std::nullopt);
    for (int n = 0; n < first.daysInMonth(); ++n) {
        cells.push_back(first.addDays(n));
    }
    while (cells.size() % 7 != 0) {
        cells.push_back(std::nullopt);
    }
    for (std::size_t i = 0; i < cells.size(); i += 7) {
        rows.emplace_back(cells.begin() + std::ptrdiff_t(i), cells.begin() + std::ptrdiff_t(i + 7));
    }
    return rows;
}

} // namespace HomeLogCalendar

HomeLogCalendarModel::HomeLogCalendarModel(QObject* parent)
    : QObject(parent) {}

void HomeLogCalendarModel::setSelected(QDate day) {
    if (day == selected_ && HomeLogCalendar::monthStart(day) == month_) {
        return;
    }
    selected_ = day;
    month_ = HomeLogCalendar::monthStart(day);
    emit changed();
}

void HomeLogCalendarModel::setToday(QDate day) {
    if (day == today_) {
        return;
    }
    today_ = day;
    emit changed();
}

void HomeLogCalendarModel::setFirstDayOfWeek(int day) {
    if (day < 1 || day > 7 || day == int(firstDay_)) {
        return;
    }
    firstDay_ = Qt::DayOfWeek(day);
    emit changed();
}

QString HomeLogCalendarModel::monthTitle() const {
    return QLocale().toString(month_, QStringLiteral("MMMM yyyy"));
}

bool HomeLogCalendarModel::canGoNext() const {
    return month_ < HomeLogCalendar::monthStart(today_);
}

void HomeLogCalendarModel::shift(int months) {
    const QDate moved = month_.addMonths(months);
    if (!moved.isValid() || moved == month_) {
        return;
    }
    month_ = moved;
    emit changed();
}

QString HomeLogCalendarModel::accessibleDate(QDate day) const {
    return QLocale().toString(day, QLocale::LongFormat);
}

QString HomeLogCalendarModel::pickerLabel(QDate day) const {
    return QLocale().toString(day, QStringLiteral("MMM d, yyyy"));
}

QStringList HomeLogCalendarModel::weekdaySymbolsList() const {
    return HomeLogCalendar::weekdaySymbols(QLocale(), firstDay_);
}

QVariantList HomeLogCalendarModel::weeksList() const {
    QVariantList out;
    for (const auto& row : HomeLogCalendar::weeks(month_, firstDay_)) {
        QVariantList days;
        for (const auto& d : row) {
            days << (d ? QVariant(*d) : QVariant());
        }
        out << QVariant(days);
    }
    return out;
}

} // namespace torvane::home

#include "moc_HomeLogCalendar.cpp" // NOLINT(bugprone-suspicious-include)
