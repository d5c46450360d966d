#include "Torvane/messages/SystemFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

namespace torvane::messages {

QFont SystemFonts::smallFixed() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const double body = QGuiApplication::font().pointSizeF();
    double small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF();
    if (!(small > 0 && small < body)) {
        small = std::round(body * 11.0 / 13.0 * 2.0) / 2.0;
    }
    font.setPointSizeF(small);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace torvane::messages

#include "moc_SystemFonts.cpp"
