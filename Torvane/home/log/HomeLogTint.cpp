#include "Torvane/home/log/HomeLogTint.h"

namespace torvane::home {

HomeLogTint::HomeLogTint(QObject* parent)
    : QObject(parent) {}

void HomeLogTint::setOrganization(HomeOrganization* organization) {
    if (organization_ == organization) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    organization_ = organization;
    if (organization_) {
        // The folder in scope, its colour and the palette in force.
        for (auto signal : {&HomeOrganization::booksChanged, &HomeOrganization::settingsChanged,
                            &HomeOrganization::scopeChanged}) {
            connections_.push_back(connect(organization_, signal, this, &HomeLogTint::refresh));
        }
    }
    emit organizationChanged();
    refresh();
}

void HomeLogTint::setDark(bool dark) {
    if (dark != dark_) {
        dark_ = dark;
        emit appearanceChanged();
        refresh();
    }
}

void HomeLogTint::setAccent(const QColor& accent) {
    if (accent != accent_) {
        accent_ = accent;
        emit appearanceChanged();
        refresh();
    }
}

void HomeLogTint::refresh() {
    const auto tint = organization_ ? organization_->folderTint({dark_, accent_}) : std::nullopt;
    const auto next = tint.value_or(accent_);
    if (next != color_) {
        color_ = next;
        emit colorChanged();
    }
}

} // namespace torvane::home

#include "moc_HomeLogTint.cpp" // NOLINT(bugprone-suspicious-include)
