#include "Torvane/home/log/HomeLogDeletion.h"

#include "Torvane/home/data/HomeModel.h"

namespace torvane::home {

HomeLogDeletion::HomeLogDeletion(QObject* parent)
    : QObject(parent) {}

HomeLogDeletion::~HomeLogDeletion() = default;

void HomeLogDeletion::setLog(HomeLog* log) {
    if (log_ != log) {
        log_ = log;
        emit logChanged();
    }
}

void HomeLogDeletion::setItemId(const QString& id) {
    if (itemID_ == id) {
        return;
    }
    itemID_ = id;
    ++generation_;
    set(false, false, QString());
    emit itemIdChanged();
}

void HomeLogDeletion::set(bool asking, bool busy, QString error) {
    if (asking == asking_ && busy == busy_ && error == error_) {
        return;
    }
    asking_ = asking;
    busy_ = busy;
    error_ = std::move(error);
    emit changed();
}

void HomeLogDeletion::ask() {
    if (!log_ || !log_->model()) {
        return;
    }
    log_->perform(itemID_, QStringLiteral("delete_thread"));
    set(true, busy_, QString());
}

void HomeLogDeletion::cancel() {
    set(false, busy_, QString());
}

void HomeLogDeletion::confirm() {
    if (!asking_ || busy_ || !log_ || !log_->model()) {
        return;
    }
    const auto item = log_->model()->item(itemID_.toStdString());
    if (!item || !item->chatID) {
        return;
    }
    auto& model = *log_->model();
    QPointer<HomeLogDeletion> self(this);
    QPointer<HomeModel> home(&model);
    const int generation = generation_;
    boost::json::object props;
    props["objectId"] = item->id;
    model.analytics().action("HomeMessageActions.confirm_delete_thread", "home", props, [&] {
        set(true, true, QString());
        model.analytics().task([self, home, generation, it = *item]() -> identity::AppTask<void> {
            std::optional<std::string> failure;
            try {
                auto deleting = home->deleteItem(it);
                co_await deleting;
            } catch (const identity::TaskCancelled&) {
                // The user's state was reset meanwhile: there is nothing left to tell.
            } catch (const std::exception& error) {
                failure = error.what();
            }
            if (!self || self->generation_ != generation) {
                co_return;
            }
            if (failure) {
                self->set(self->asking_, false, QString::fromStdString(*failure));
            } else {
                self->set(false, false, QString());
            }
        });
    });
}

} // namespace torvane::home

#include "moc_HomeLogDeletion.cpp" // NOLINT(bugprone-suspicious-include)
