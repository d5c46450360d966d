#include "Torvane/messages/MessageClipboard.h"

#include "Torvane/messages/StyledTextEncoding.h"

#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <map>

namespace torvane::messages::MessageClipboard {

namespace {

// The names fontconfig and Qt take as a kind of font rather than a face.
bool isGeneric(const QString& family) {
    static const QStringList generic = {
        QStringLiteral("sans serif"),   QStringLiteral("sans-serif"),
        QStringLiteral("sans"),         QStringLiteral("serif"),
        QStringLiteral("monospace"),    QStringLiteral("mono"),
        QStringLiteral("system-ui"),    QStringLiteral("ui-monospace"),
        QStringLiteral("ui-sans-serif")};
    return family.isEmpty() || generic.contains(family.trimmed().toLower());
}

// The face the desktop gives a kind of font: the fixed-width one for fixed-pitch text, else
// the general one. None when it resolves to no face of its own.
std::optional<QString> resolvedFace(const FontFace& font) {
    QFont kind = font.fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                 : QFont(QStringLiteral("Sans Serif"));
    if (font.fixedPitch) {
        kind.setStyleHint(QFont::Monospace);
    } else {
        kind.setStyleHint(QFont::SansSerif);
    }
    const QString face = QFontInfo(kind).family();
    if (isGeneric(face)) {
        return std::nullopt;
    }
    return face;
}

} // namespace

StyledText withNamedFaces(const StyledText& text) {
    StyledText out = text;
    std::map<bool, std::optional<QString>> faces;
    out.transform([&](TextAttributes& attributes) {
        if (!isGeneric(attributes.font.family)) {
            return;
        }
        auto found = faces.find(attributes.font.fixedPitch);
        if (found == faces.end()) {
            found = faces.emplace(attributes.font.fixedPitch, resolvedFace(attributes.font)).first;
        }
        if (found->second) {
            attributes.font.family = *found->second;
        }
    });
    return out;
}

std::unique_ptr<QMimeData> item(const StyledText& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text.text());
    const StyledText named = withNamedFaces(text);
    data->setData(QString::fromLatin1(htmlType), htmlDocument(named));
    data->setData(QString::fromLatin1(rtfType), rtfDocument(named));
    return data;
}

void copy(const StyledText& text) {
    // The clipboard takes the item over and drops what it held before.
    QGuiApplication::clipboard()->setMimeData(item(text).release(), QClipboard::Clipboard);
}

} // namespace torvane::messages::MessageClipboard
