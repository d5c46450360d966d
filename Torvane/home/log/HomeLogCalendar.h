#pragma once
// The month calendar of the log's day picker: the week-day row from the calendar's first
// weekday, a month's days as rows of seven, moving between months (never past the current one),
// and what each day cell shows. The view binds `HomeLogCalendarModel`; the rules are plain
// functions for the tests.
//
// GUI thread only.

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace torvane::home {

namespace HomeLogCalendar {
inline constexpr int cell = 32;
// The very short week-day symbols, the first weekday first (Qt's days: 1 Monday … 7 Sunday).
QStringList weekdaySymbols(const QLocale& locale, Qt::DayOfWeek firstDay);
// The month's days after as many empty slots as its first day lies after the first weekday,
// then empty slots to a whole week; cut into rows of seven.
std::vector<std::vector<std::optional<QDate>>> weeks(QDate month, Qt::DayOfWeek firstDay);
QDate monthStart(QDate day);
} // namespace HomeLogCalendar

class HomeLogCalendarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY changed)
    Q_PROPERTY(QDate month READ month NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QStringList weekdaySymbols READ weekdaySymbolsList NOTIFY changed)
    // Rows of seven: each a date or null for an empty slot.
    Q_PROPERTY(QVariantList weeks READ weeksList NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    Q_PROPERTY(bool todayEnabled READ todayEnabled NOTIFY changed)
    Q_PROPERTY(int firstDayOfWeek READ firstDayOfWeek WRITE setFirstDayOfWeek NOTIFY changed)

public:
    explicit HomeLogCalendarModel(QObject* parent = nullptr);

    QDate selected() const { return selected_; }
    // Also shows the month holding the day.
    void setSelected(QDate day);
    QDate today() const { return today_; }
    void setToday(QDate day);
    QDate month() const { return month_; }
    QString monthTitle() const;
    bool canGoNext() const;
    bool todayEnabled() const { return selected_ != today_; }
    int firstDayOfWeek() const { return int(firstDay_); }
    void setFirstDayOfWeek(int day);

    Q_INVOKABLE void shift(int months);
    // A day after today: drawn faint and not pressable.
    Q_INVOKABLE bool isFuture(QDate day) const { return day > today_; }
    Q_INVOKABLE QString accessibleDate(QDate day) const;
    Q_INVOKABLE QString pickerLabel(QDate day) const;

signals:
    void changed();

private:
    QStringList weekdaySymbolsList() const;
    QVariantList weeksList() const;

    QDate selected_ = QDate::currentDate();
    QDate today_ = QDate::currentDate();
    QDate month_ = HomeLogCalendar::monthStart(QDate::currentDate());
    Qt::DayOfWeek firstDay_ = QLocale().firstDayOfWeek();
};

} // namespace torvane::home
