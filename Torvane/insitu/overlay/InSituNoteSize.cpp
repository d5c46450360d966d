#include "Torvane/insitu/overlay/InSituNoteSize.h"

#include "Torvane/kit/Theme.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>

namespace torvane::insitu {

QSizeF noteSize(double textWidth) {
    return {std::min(std::ceil(textWidth), noteTextLimit) + notePadding, noteHeight};
}

QSizeF noteSize(const std::string& text) {
    const QFontMetricsF metrics(messages::Theme::shared().font(11, QFont::DemiBold));
    return noteSize(metrics.horizontalAdvance(QString::fromStdString(text).toUpper()));
}

} // namespace torvane::insitu
