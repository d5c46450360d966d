#include "Torvane/home/window/HomeWindowState.h"

namespace torvane::home {

HomeWindowState::HomeWindowState(QObject* parent)
    : HomeWindowState(std::make_shared<runtime::SystemTimerSource>(), parent) {}

HomeWindowState::HomeWindowState(std::shared_ptr<runtime::TimerSource> timers, QObject* parent)
    : QObject(parent)
    , madeWith_(std::move(timers))
    , timers_(madeWith_) {}

HomeWindowState::~HomeWindowState() {
    if (bannerTimer_) {
        timers_->cancel(*bannerTimer_);
    }
    if (model_ && onScreen_) {
        model_->homeClock()->letGo();
    }
}

void HomeWindowState::setModel(HomeModel* model) {
    if (model == model_) {
        return;
    }
    for (const auto& watch : std::as_const(watches_)) {
        disconnect(watch);
    }
    watches_.clear();
    // The Home's clock ticks while the Home it times is on screen.
    if (model_ && onScreen_) {
        model_->homeClock()->letGo();
    }
    model_ = model;
    if (model && onScreen_) {
        model->homeClock()->hold();
    }
    if (model) {
        watches_
            << connect(model, &HomeModel::selectedIDChanged, this, &HomeWindowState::updateThread)
            << connect(model, &HomeModel::showsThreadChanged, this, &HomeWindowState::updateThread)
            << connect(model, &HomeModel::previewedChanged, this, &HomeWindowState::updateThread)
            << connect(model, &HomeModel::itemsChanged, this, &HomeWindowState::updateThread)
            << connect(model, &HomeModel::deletingChanged, this, [this] {
                   // Another thread, or none, waits now: the last one's error is not its.
                   const auto& waiting = model_->deleting();
                   const auto id = waiting ? std::optional<std::string>(waiting->id) : std::nullopt;
                   if (id != deletingID_) {
                       deletingID_ = id;
                       setDeleteState(deleteBusy_, QString());
                   }
                   emit deleteChanged();
               });
    }
    emit modelChanged();
    updateThread();
    emit deleteChanged();
    // A Home handed to a window already on screen loads as it would on coming on screen.
    if (model && onScreen_) {
        model->load();
    }
}

void HomeWindowState::updateThread() {
    std::optional<HomeItem> item;
    if (model_ && model_->threadPaneShows()) {
        item = model_->selected();
    }
    // Without an open item the pane shows the previewed suggestion, while it is still listed.
    std::optional<contracts::JustInTimeSuggestion> previewed;
    if (model_ && model_->threadPaneShows() && !item) {
        previewed = model_->justInTimeWatcher().previewed();
    }
    const bool shows = item.has_value() || previewed.has_value();
    const QString itemID = item ? QString::fromStdString(item->id) : QString();
    const QString chatID = item && item->chatID ? QString::fromStdString(*item->chatID) : QString();
    const QString previewedID = previewed ? QString::fromStdString(previewed->id) : QString();
    if (shows != showsChat_ || itemID != threadItemID_ || chatID != threadChatID_ ||
        previewedID != previewedID_) {
        showsChat_ = shows;
        threadItemID_ = itemID;
        threadChatID_ = chatID;
        previewedID_ = previewedID;
        emit threadChanged();
    }
}

void HomeWindowState::setConnectionStatus(const QString& status) {
    if (status == connectionStatus_) {
        return;
    }
    connectionStatus_ = status;
    emit connectionStatusChanged();
    // Each change restarts the wait.
    if (bannerTimer_) {
        timers_->cancel(*bannerTimer_);
        bannerTimer_.reset();
    }
    if (status.isEmpty() || !shownStatus_.isEmpty()) {
        setShownStatus(status);
        return;
    }
    startBannerWait();
}

void HomeWindowState::setTimers(messages::OverlayTimers* timers) {
    if (timers == timersObject_) {
        return;
    }
    const bool waiting = bannerTimer_.has_value();
    if (waiting) {
        timers_->cancel(*bannerTimer_);
        bannerTimer_.reset();
    }
    timersObject_ = timers;
    timers_ = timers ? timers->sharedSource() : madeWith_;
    emit timersChanged();
    if (waiting) {
        startBannerWait();
    }
}

void HomeWindowState::startBannerWait() {
    std::weak_ptr<bool> alive = alive_;
    bannerTimer_ = timers_->start(bannerDelay, [this, alive] {
        if (alive.expired()) {
            return;
        }
        bannerTimer_.reset();
        setShownStatus(connectionStatus_);
    });
}

void HomeWindowState::setShownStatus(const QString& status) {
    if (status != shownStatus_) {
        shownStatus_ = status;
        emit shownStatusChanged();
    }
}

void HomeWindowState::setDeleteState(bool busy, const QString& error) {
    if (busy != deleteBusy_ || error != deleteError_) {
        deleteBusy_ = busy;
        deleteError_ = error;
        emit deleteChanged();
    }
}

void HomeWindowState::dismissDelete() {
    if (model_) {
        model_->setDeleting(std::nullopt);
    }
}

void HomeWindowState::resetZoom() {
    auto* target = zoom ? zoom : &HomeZoom::shared();
    if (!model_) {
        target->reset();
        return;
    }
    model_->analytics().action("HomeZoomBadge.actual_size", "home", {},
                               [target] { target->reset(); });
}

void HomeWindowState::takeUndo() {
    if (!model_ || !model_->undo()) {
        return;
    }
    QPointer<HomeModel> model(model_);
    model_->analytics().action("HomeLogView.undo", "home", {}, [model] {
        if (model) {
            model->performUndo();
        }
    });
}

void HomeWindowState::appeared() {
    if (model_) {
        model_->load();
    }
}

void HomeWindowState::setAnnouncements(HomeAnnouncements* announcements) {
    if (announcements == announcements_) {
        return;
    }
    disconnect(announcementsWatch_);
    announcements_ = announcements;
    if (announcements) {
        announcementsWatch_ = connect(announcements, &HomeAnnouncements::openableChanged, this,
                                      &HomeWindowState::openIntro);
    }
    emit announcementsChanged();
    openIntro();
}

void HomeWindowState::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    if (model_) {
        if (onScreen) {
            model_->homeClock()->hold();
        } else {
            model_->homeClock()->letGo();
        }
    }
    emit onScreenChanged();
    if (onScreen) {
        appeared();
        openIntro();
    }
}

void HomeWindowState::openIntro() {
    // Off screen nothing opens: the intro would open over a window the user does not see.
    if (onScreen_ && announcements_) {
        announcements_->openIfDue();
    }
}

void HomeWindowState::confirmDelete() {
    if (!model_ || !model_->deleting() || deleteBusy_) {
        return;
    }
    const HomeItem item = *model_->deleting();
    auto& analytics = model_->analytics();
    QPointer<HomeWindowState> self(this);
    QPointer<HomeModel> model(model_);
    analytics.action(
        "HomeKeys.confirm_delete_chat", "home",
        identity::Properties{{"chatId", item.chatID.value_or(item.id)}}, [&] {
            setDeleteState(true, QString());
            analytics.task([self, model, item, &analytics]() -> identity::AppTask<void> {
                std::optional<std::string> failure;
                try {
                    auto deleting = model->deleteItem(item);
                    co_await deleting;
                } catch (const identity::TaskCancelled&) {
                    // The session was reset meanwhile: nothing is left to tell.
                } catch (const std::exception& error) {
                    failure = error.what();
                }
                if (failure) {
                    analytics.capture("native_failure",
                                      identity::Properties{{"workflow", "delete_chat"}});
                }
                if (!self) {
                    co_return;
                }
                self->setDeleteState(false, failure ? QString::fromStdString(*failure) : QString());
                if (!failure && model && model->deleting() && model->deleting()->id == item.id) {
                    model->setDeleting(std::nullopt);
                }
            });
        });
}

} // namespace torvane::home

#include "moc_HomeWindowState.cpp" // NOLINT(bugprone-suspicious-include)
