#include "Torvane/home/window/HomeThreadPane.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <algorithm>

namespace torvane::home {

HomeThreadPane::HomeThreadPane(identity::UserDefaults& defaults, HomeZoom& zoom, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , zoom_(zoom) {
    // Loaded values are taken as they are; data that is not a JSON object keeps the defaults.
    if (const auto data = defaults_.string(key)) {
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(*data), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const auto object = document.object();
            if (object.value("fraction").isDouble()) {
                fraction_ = object.value("fraction").toDouble();
            }
            if (object.value("minWidth").isDouble()) {
                minWidth_ = object.value("minWidth").toDouble();
            }
        }
    }
    loading_ = false;
    room_ = roomBesideList();
    connect(&zoom_, &HomeZoom::scaleChanged, this, &HomeThreadPane::updateRoom);
}

HomeThreadPane& HomeThreadPane::shared() {
    static HomeThreadPane* pane =
        new HomeThreadPane(identity::UserDefaults::standard(), HomeZoom::shared());
    return *pane;
}

HomeThreadPane* HomeThreadPane::create(QQmlEngine*, QJSEngine*) {
    auto* pane = &shared();
    QQmlEngine::setObjectOwnership(pane, QQmlEngine::CppOwnership);
    return pane;
}

void HomeThreadPane::setFraction(double fraction) {
    const bool differs = fraction != fraction_;
    fraction_ = fraction;
    save();
    if (differs) {
        emit fractionChanged();
    }
}

void HomeThreadPane::setMinWidth(double width) {
    const bool differs = width != minWidth_;
    minWidth_ = width;
    save();
    if (differs) {
        emit minWidthChanged();
    }
}

void HomeThreadPane::setSplitWidth(double width) {
    if (width == splitWidth_) {
        return;
    }
    splitWidth_ = width;
    emit splitWidthChanged();
    updateRoom();
}

void HomeThreadPane::updateRoom() {
    const bool room = roomBesideList();
    if (room != room_) {
        room_ = room;
        emit roomBesideListChanged();
    }
}

double HomeThreadPane::width(double total, double list) const {
    return std::min(total - list, std::max(zoom_.scale() * minWidth_, fraction_ * total));
}

void HomeThreadPane::resized(double width, double total) {
    if (total <= 0) {
        return;
    }
    setFraction(std::clamp(width / total, 0.2, 0.9));
    if (const double atOne = width / zoom_.scale(); atOne < minWidth_) {
        setMinWidth(atOne);
    }
}

void HomeThreadPane::save() {
    if (loading_) {
        return;
    }
    const QJsonObject stored{{"fraction", fraction_}, {"minWidth", minWidth_}};
    defaults_.set(key, QJsonDocument(stored).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace torvane::home

#include "moc_HomeThreadPane.cpp" // NOLINT(bugprone-suspicious-include)
