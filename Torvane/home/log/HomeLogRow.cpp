#include "Torvane/home/log/HomeLogRow.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/messages/TimeText.h"

#include <QDateTime>
#include <QLocale>

namespace torvane::home {

namespace {

QDateTime localTime(Instant at, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), zone);
}

} // namespace

std::string spokenTime(Instant date, Instant now, const QTimeZone& zone) {
    const auto when = localTime(date, zone);
    const auto today = localTime(now, zone).date();
    const auto days = today.daysTo(when.date());
    // Relative day words are worded in English, as the app's other relative dates are.
    const QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QString day;
    if (days == 0) {
        day = QStringLiteral("Today");
    } else if (days == 1) {
        day = QStringLiteral("Tomorrow");
    } else if (days == -1) {
        day = QStringLiteral("Yesterday");
    } else {
        day = locale.toString(when.date(), QStringLiteral("dddd, MMMM d, yyyy"));
    }
    const auto time = messages::timeOfDayText(when.time(), locale);
    return (day + QStringLiteral(" at ") + time).toStdString();
}

Instant HomeLogRow::startOf(const HomeItem& item, const std::optional<HomeRevisit>& latest) {
    if (!latest) {
        return item.date;
    }
    return std::max(item.date, latest->date);
}

HomeLogRow HomeLogRow::row(std::shared_ptr<const HomeItem> shared, const HomeModel& model,
                           Instant now, const QTimeZone& zone) {
    const HomeItem& item = *shared;
    const auto lines = model.echoes(item);
    std::optional<HomeRevisit> latest;
    if (!lines.empty()) {
        latest = lines.back();
    }
    std::optional<std::string> spoken;
    if (const auto sent = model.sentMessage(item)) {
        spoken = "You: " + HomeEcho::abridged(*sent);
    }
    if (model.isUpcoming(item) && item.showAt) {
        auto preview = spokenTime(*item.showAt, now, zone);
        if (item.repeats) {
            preview += " \u00b7 Repeats " + *item.repeats;
        }
        const auto showAt = *item.showAt;
        return {std::move(shared), showAt, std::move(preview)};
    }
    const auto start = startOf(item, latest);
    auto preview = latest ? latest->echo.preview(latest->text) : spoken;
    return {std::move(shared), start, std::move(preview)};
}

HomeLogRow HomeLogRow::row(HomeItem item, const HomeModel& model, Instant now,
                           const QTimeZone& zone) {
    return row(std::make_shared<const HomeItem>(std::move(item)), model, now, zone);
}

std::vector<HomeLogRow> HomeLogRow::rows(HomeModel& model) {
    auto passing = model.passingFilters(model.items());
    const auto now = model.now();
    const auto zone = QTimeZone::systemTimeZone();
    std::vector<HomeLogRow> out;
    out.reserve(passing.size());
    for (std::size_t i = 0; i < passing.size(); ++i) {
        out.push_back(row(passing.shared(i), model, now, zone));
    }
    return out;
}

} // namespace torvane::home
