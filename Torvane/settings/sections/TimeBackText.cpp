#include "Torvane/settings/sections/TimeBackText.h"

#include "Torvane/kit/AppIcons.h"
#include "Torvane/settings/sections/TimeBackContent.h"

#include <QVariantMap>

namespace torvane::settings {

QVariantList TimeBackText::pairs(qint64 minutes) {
    QVariantList out;
    for (const auto& part : TimeBackContent::duration(minutes)) {
        out.append(QVariantMap{{QStringLiteral("number"), part.number},
                               {QStringLiteral("unit"), part.unit}});
    }
    return out;
}

QString TimeBackText::savedHelp(qint64 minutes) {
    return QStringLiteral("Estimated time saved: ") + QString::number(minutes) +
           (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

QString TimeBackText::runsLine(qint64 runs) {
    return QStringLiteral("Estimated across ") + QString::number(runs) +
           (runs == 1 ? QStringLiteral(" completed execution")
                      : QStringLiteral(" completed executions")) +
           QStringLiteral(" · All time");
}

QString TimeBackText::symbol(const QString& name) {
    return messages::AppIcons::source(name) ? name : QStringLiteral("sparkles");
}

} // namespace torvane::settings

#include "moc_TimeBackText.cpp" // NOLINT(bugprone-suspicious-include)
