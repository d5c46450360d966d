#include "Torvane/home/folders/HomeFolderChrome.h"

#include "Torvane/home/folders/FolderPalette.h"

namespace torvane::home {

using namespace organization;

namespace HomeFolderChrome {

PaneButton paneButton(const HomeOrganization& folders, const std::string& chatID) {
    PaneButton b;
    b.shown = folders.enabled();
    const auto& filed = folders.folderOf();
    const auto found = filed.find(chatID);
    const auto* folder = found == filed.end() ? nullptr : folders.folder(found->second);
    b.hasFolder = folder != nullptr;
    b.name = folder ? folder->name : std::string("Other");
    b.color = folder ? folder->color : 0;
    return b;
}

bool barShows(const HomeOrganization& folders) {
    return folders.enabled() && std::holds_alternative<Unfiled>(folders.scope()) &&
           !folders.pendingFolderSuggestions().empty();
}

} // namespace HomeFolderChrome

HomeOrganizationPaneButtonState::HomeOrganizationPaneButtonState(QObject* parent)
    : QObject(parent) {}

void HomeOrganizationPaneButtonState::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(
            organization_, organization, connections_, this,
            &HomeOrganizationPaneButtonState::refresh,
            {&HomeOrganization::booksChanged, &HomeOrganization::settingsChanged})) {
        return;
    }
    emit organizationChanged();
    refresh();
}

void HomeOrganizationPaneButtonState::setChatID(const QString& chatID) {
    if (chatID != chatID_) {
        chatID_ = chatID;
        emit chatIDChanged();
        refresh();
    }
}

void HomeOrganizationPaneButtonState::refresh() {
    auto next = organization_ && !chatID_.isEmpty()
                    ? HomeFolderChrome::paneButton(*organization_, chatID_.toStdString())
                    : HomeFolderChrome::PaneButton{};
    if (!(next == shown_)) {
        shown_ = std::move(next);
        emit shownChanged();
    }
}

HomeOrganizationListChromeState::HomeOrganizationListChromeState(QObject* parent)
    : QObject(parent) {}

void HomeOrganizationListChromeState::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(organization_, organization, organizationConnections_, this,
                            &HomeOrganizationListChromeState::scheduleRefresh,
                            {&HomeOrganization::booksChanged, &HomeOrganization::settingsChanged,
                             &HomeOrganization::scopeChanged})) {
        return;
    }
    emit organizationChanged();
    scheduleRefresh();
}

void HomeOrganizationListChromeState::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : modelConnections_) {
        disconnect(c);
    }
    modelConnections_.clear();
    model_ = model;
    if (model_) {
        modelConnections_.push_back(connect(model_, &HomeModel::itemsChanged, this,
                                            &HomeOrganizationListChromeState::scheduleRefresh));
    }
    emit modelChanged();
    scheduleRefresh();
}

void HomeOrganizationListChromeState::setDark(bool dark) {
    if (dark != dark_) {
        dark_ = dark;
        emit appearanceChanged();
        scheduleRefresh();
    }
}

void HomeOrganizationListChromeState::setAccent(const QColor& accent) {
    if (accent != accent_) {
        accent_ = accent;
        emit appearanceChanged();
        scheduleRefresh();
    }
}

void HomeOrganizationListChromeState::scheduleRefresh() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &HomeOrganizationListChromeState::refresh,
                              Qt::QueuedConnection);
}

void HomeOrganizationListChromeState::refresh() {
    refreshPending_ = false;
    const bool bar = organization_ && HomeFolderChrome::barShows(*organization_);
    const auto tint = organization_ ? organization_->folderTint({dark_, accent_}) : std::nullopt;
    if (bar != barShows_ || tint != tint_) {
        barShows_ = bar;
        tint_ = tint;
        emit shownChanged();
    }
}

void HomeOrganizationListChromeState::reviewProposals() {
    if (organization_) {
        organization_->setSortingSheet(true);
    }
}

} // namespace torvane::home

#include "moc_HomeFolderChrome.cpp" // NOLINT(bugprone-suspicious-include)
