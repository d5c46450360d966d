#include "Torvane/kit/AppIcons.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QRgba64>
#include <QStandardPaths>
#include <map>

namespace torvane::messages::AppIcons {

namespace {

const QString ownFolder = QStringLiteral(":/qt/qml/Torvane/Kit/icons/");

// The one table: the design's symbol names against the theme's names or our own drawings.
const std::map<QString, Source>& table() {
    static const std::map<QString, Source> entries = {
        {"plus", {"list-add-symbolic", {}}},
        {"doc.on.doc", {"edit-copy-symbolic", {}}},
        {"arrow.up.right", {{}, ownFolder + "arrow-up-right.svg"}},
        {"stop.fill", {"media-playback-stop-symbolic", {}}},
        {"exclamationmark.circle", {{}, ownFolder + "exclamationmark-circle.svg"}},
        {"exclamationmark.triangle", {"dialog-warning-symbolic", {}}},
        {"chevron.right", {"go-next-symbolic", {}}},
        {"chevron.down", {"go-down-symbolic", {}}},
        {"chevron.up", {"go-up-symbolic", {}}},
        {"xmark", {"window-close-symbolic", {}}},
        {"xmark.circle", {{}, ownFolder + "xmark-circle.svg"}},
        {"xmark.octagon", {{}, ownFolder + "xmark-octagon.svg"}},
        {"xmark.circle.fill", {"edit-clear-symbolic", {}}},
        {"sidebar.left", {"sidebar-show-symbolic", {}}},
        {"exclamationmark.bubble", {{}, ownFolder + "exclamationmark-bubble.svg"}},
        {"line.3.horizontal.decrease", {{}, ownFolder + "line-3-horizontal-decrease.svg"}},
        {"hand.thumbsup", {{}, ownFolder + "hand-thumbsup.svg"}},
        {"hand.thumbsup.fill", {{}, ownFolder + "hand-thumbsup-fill.svg"}},
        {"hand.thumbsdown", {{}, ownFolder + "hand-thumbsdown.svg"}},
        {"hand.thumbsdown.fill", {{}, ownFolder + "hand-thumbsdown-fill.svg"}},
        {"arrow.clockwise", {"view-refresh-symbolic", {}}},
        {"arrow.up", {"go-up-symbolic", {}}},
        {"magnifyingglass", {"system-search-symbolic", {}}},
        {"checkmark", {"object-select-symbolic", {}}},
        {"checkmark.circle", {"emblem-ok-symbolic", {}}},
        {"stop.circle", {"process-stop-symbolic", {}}},
        {"list.bullet", {"view-list-bullet-symbolic", {}}},
        {"globe", {"web-browser-symbolic", {}}},
        {"ellipsis", {"view-more-symbolic", {}}},
        {"ellipsis.circle", {{}, ownFolder + "ellipsis-circle.svg"}},
        {"info.circle", {{}, ownFolder + "info-circle.svg"}},
        {"folder", {"folder-symbolic", {}}},
        {"paperclip", {"mail-attachment-symbolic", {}}},
        {"doc", {"text-x-generic-symbolic", {}}},
        {"hammer", {"system-run-symbolic", {}}},
        {"trash", {"user-trash-symbolic", {}}},
        {"pencil", {"document-edit-symbolic", {}}},
        {"play.fill", {"media-playback-start-symbolic", {}}},
        {"pause.fill", {"media-playback-pause-symbolic", {}}},
        {"mic", {"audio-input-microphone-symbolic", {}}},
        {"gearshape", {"preferences-system-symbolic", {}}},
        {"person.fill", {"avatar-default-symbolic", {}}},
        {"star", {"non-starred-symbolic", {}}},
        {"star.fill", {"starred-symbolic", {}}},
        {"circle", {{}, ownFolder + "circle.svg"}},
        {"circle.fill", {{}, ownFolder + "circle-fill.svg"}},
        {"checkmark.circle.fill", {"emblem-ok-symbolic", {}}},
        {"arrow.triangle.2.circlepath", {"view-refresh-symbolic", {}}},
        {"arrow.up.forward.app", {"document-open-symbolic", {}}},
        {"sparkles", {"starred-symbolic", {}}},
        {"key.fill", {"dialog-password-symbolic", {}}},
        {"bolt", {"thunderbolt-symbolic", {}}},
        // The settings' tabs, rows and developer pages.
        {"clock", {"preferences-system-time-symbolic", {}}},
        {"checkmark.shield", {"security-high-symbolic", {}}},
        {"shield.fill", {"security-high-symbolic", {}}},
        {"hand.raised", {"changes-prevent-symbolic", {}}},
        {"person.crop.circle", {"avatar-default-symbolic", {}}},
        {"power", {"system-shutdown-symbolic", {}}},
        {"record.circle", {"media-record-symbolic", {}}},
        {"flask", {"applications-science-symbolic", {}}},
        {"books.vertical", {"accessories-dictionary-symbolic", {}}},
        {"slider.horizontal.3", {"emblem-system-symbolic", {}}},
        // The Home log's day arrows, item symbols and hover icons.
        {"chevron.left", {"go-previous-symbolic", {}}},
        {"party.popper", {"emoji-activities-symbolic", {}}},
        {"arrow.left", {"go-previous-symbolic", {}}},
        {"archivebox", {"package-x-generic-symbolic", {}}},
        {"tray.and.arrow.up", {"send-to-symbolic", {}}},
        {"bookmark", {"bookmark-new-symbolic", {}}},
        {"bookmark.fill", {"user-bookmarks-symbolic", {}}},
        {"square.and.arrow.up", {"document-send-symbolic", {}}},
        {"square.and.arrow.down", {"document-save-symbolic", {}}},
        {"square.and.pencil", {"document-edit-symbolic", {}}},
        {"waveform", {"audio-x-generic-symbolic", {}}},
        // The share popovers' mark.
        {"link", {{}, ownFolder + "link.svg"}},
        {"lock.shield", {{}, ownFolder + "lock-shield.svg"}},
        // The mock browser's address lock in the setup scenes.
        {"lock.fill", {"system-lock-screen-symbolic", {}}},
        {"gift.fill", {{}, ownFolder + "gift-fill.svg"}},
        // The folder sidebar's places, folders, drop row and drag pill, and the folder chip.
        {"house", {"user-home-symbolic", {}}},
        {"calendar.badge.clock", {"x-office-calendar-symbolic", {}}},
        {"folder.fill", {{}, ownFolder + "folder-fill.svg"}},
        {"folder.badge.plus", {"folder-new-symbolic", {}}},
        {"bubble.left", {{}, ownFolder + "bubble-left.svg"}},
        {"chevron.up.chevron.down", {{}, ownFolder + "chevron-up-chevron-down.svg"}},
        {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", {}}},
        // The meetings' icon, and the notes about the audio of a recording.
        {"waveform.circle", {{}, ownFolder + "waveform-circle.svg"}},
        {"waveform.circle.fill", {{}, ownFolder + "waveform-circle-fill.svg"}},
        {"mic.slash", {"microphone-disabled-symbolic", {}}},
        {"speaker.slash", {"audio-volume-muted-symbolic", {}}},
    };
    return entries;
}

// Where the theme keeps its scalable icons, by the kind of icon.
const QStringList themeContexts = {"actions", "ui",         "status", "places", "devices",
                                   "emblems", "categories", "legacy", "apps",   "mimetypes"};

QString themeFile(const QString& name) {
    for (const auto& context : themeContexts) {
        const QString found = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("icons/Adwaita/scalable/%1/%2.svg").arg(context, name));
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

// Each channel of a premultiplied pixel times `alpha` / 255, rounded.
QRgb scaled(QRgb pixel, uint alpha) {
    QRgb out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint product = ((pixel >> shift) & 0xffU) * alpha;
        out |= (((product + (product >> 8) + 0x80U) >> 8) & 0xffU) << shift;
    }
    return out;
}

} // namespace

std::optional<Source> source(const QString& symbol) {
    const auto& entries = table();
    if (auto it = entries.find(symbol); it != entries.end()) {
        return it->second;
    }
    return std::nullopt;
}

QStringList symbols() {
    QStringList names;
    for (const auto& [name, _] : table()) {
        names << name;
    }
    return names;
}

QString file(const QString& symbol) {
    static QHash<QString, QString> cache;
    if (auto it = cache.constFind(symbol); it != cache.constEnd()) {
        return *it;
    }
    QString path;
    if (const auto s = source(symbol)) {
        path = s->themeName.isEmpty() ? s->ownFile : themeFile(s->themeName);
        if (!path.isEmpty() && !QFile::exists(path)) {
            path.clear();
        }
    }
    cache.insert(symbol, path);
    return path;
}

QImage tinted(const QString& symbol, int pixelSize, const QColor& color) {
    const QString path = file(symbol);
    if (path.isEmpty() || pixelSize <= 0) {
        return {};
    }
    // Exactly `pixelSize` pixels: the caller has already counted the screen's scale in. The
    // icon's own pixmap call would scale once more by the application's ratio, and the image,
    // then drawn as if it were the asked size, showed only a stretch of the drawing.
    // One icon per file: an icon keeps the pixmaps it draws in the process's pixmap cache under
    // its own serial number, so an icon made for each call left a new entry there every time
    // a view drew a symbol, that nothing would read again.
    static QHash<QString, QIcon> icons;
    auto icon = icons.constFind(path);
    if (icon == icons.constEnd()) {
        icon = icons.insert(path, QIcon(path));
    }
    QImage image = icon->pixmap(QSize(pixelSize, pixelSize), 1.0).toImage();
    if (image.isNull()) {
        return {};
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    // The colour where the drawing covers, each pixel by hand: a painter on the image would
    // leave its paint engine with the image's data for as long as the image lives, and every
    // symbol a view shows keeps its image. Rounded as the painter's "source in" fill rounds.
    const QRgb solid = qPremultiply(color.rgba64()).toArgb32();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = scaled(solid, static_cast<uint>(qAlpha(line[x])));
        }
    }
    return image;
}

} // namespace torvane::messages::AppIcons
