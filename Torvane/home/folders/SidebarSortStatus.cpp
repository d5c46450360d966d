#include "Torvane/home/folders/SidebarSortStatus.h"

#include "Torvane/home/folders/HomeFolderCopy.h"

namespace torvane::home {

using namespace organization;

namespace SidebarSortStatusRules {

Shows shows(const SortRun& run) {
    Shows s;
    std::visit(
        [&](const auto& phase) {
            using P = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<P, SortRun::Running>) {
                s.mark = Mark::spinner;
                s.title = HomeFolderCopy::Status::running(run.kind);
                s.showsProgress = true;
            } else if constexpr (std::is_same_v<P, SortRun::Done>) {
                s.mark = Mark::done;
                s.title = HomeFolderCopy::Status::done(run.kind);
                s.detail = HomeFolderCopy::Status::summary(run.kind, phase.summary);
                s.closes = true;
            } else {
                s.mark = Mark::failed;
                s.title = HomeFolderCopy::Status::failed(run.kind);
                s.detail = phase.text;
                s.button = Button::retry;
                s.closes = true;
            }
        },
        run.phase);
    s.buttonText = std::string(s.button == Button::retry ? HomeFolderCopy::Status::retry
                                                         : HomeFolderCopy::Status::undo);
    return s;
}

bool opensModal(const std::optional<FolderModal>& modal) {
    return !(modal && std::holds_alternative<SortingModal>(*modal));
}

} // namespace SidebarSortStatusRules

namespace {
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

SidebarSortStatusState::SidebarSortStatusState(QObject* parent)
    : QObject(parent) {}

void SidebarSortStatusState::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(organization_, organization, connections_, this,
                            &SidebarSortStatusState::refresh, {&HomeOrganization::sortChanged})) {
        return;
    }
    emit organizationChanged();
    refresh();
}

void SidebarSortStatusState::refresh() {
    std::optional<SidebarSortStatusRules::Shows> next;
    double progress = 0;
    if (organization_) {
        if (const auto run = organization_->sortRun()) {
            next = SidebarSortStatusRules::shows(*run);
        }
        progress = organization_->sortProgress();
    }
    if (next != shows_ || progress != progress_) {
        shows_ = std::move(next);
        progress_ = progress;
        emit shownChanged();
    }
}

QString SidebarSortStatusState::mark() const {
    if (!shows_) {
        return {};
    }
    switch (shows_->mark) {
    case SidebarSortStatusRules::Mark::spinner:
        return QStringLiteral("spinner");
    case SidebarSortStatusRules::Mark::done:
        return QStringLiteral("done");
    case SidebarSortStatusRules::Mark::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString SidebarSortStatusState::title() const {
    return shows_ ? QString::fromStdString(shows_->title) : QString();
}

QString SidebarSortStatusState::detail() const {
    return shows_ ? QString::fromStdString(shows_->detail) : QString();
}

QString SidebarSortStatusState::buttonText() const {
    return shows_ ? QString::fromStdString(shows_->buttonText) : QString();
}

QString SidebarSortStatusState::help() const {
    return text(HomeFolderCopy::Status::help);
}

QString SidebarSortStatusState::dismissText() const {
    return text(HomeFolderCopy::Status::dismiss);
}

void SidebarSortStatusState::press() {
    if (!organization_ || !shows_) {
        return;
    }
    if (shows_->button == SidebarSortStatusRules::Button::retry) {
        organization_->retrySort();
    } else {
        organization_->undoSort();
    }
}

void SidebarSortStatusState::dismiss() {
    if (organization_ && shows_ && shows_->closes) {
        organization_->dismissSort();
    }
}

void SidebarSortStatusState::showDetails() {
    if (organization_ && shows_ && SidebarSortStatusRules::opensModal(organization_->modal())) {
        organization_->showSortModal();
    }
}

} // namespace torvane::home

#include "moc_SidebarSortStatus.cpp" // NOLINT(bugprone-suspicious-include)
