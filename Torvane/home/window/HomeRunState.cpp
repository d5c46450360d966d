#include "Torvane/home/window/HomeRunState.h"

#include "Torvane/runtime/JSONValue.h"

namespace torvane::home {

using contracts::ExecutionStatus;

HomeRunState::HomeRunState(QObject* parent)
    : QObject(parent) {}

HomeRunEnding HomeRunState::endingOf(const HomeExecutionActivity& a,
                                     const std::optional<std::string>& ending, bool isLastPart) {
    HomeRunEnding out;
    out.isEarlierWork = !isLastPart && a.isActive();
    if (!isLastPart) {
        return out;
    }
    const auto failure = a.failure();
    if (failure) {
        out.outcome = HomeRunEnding::Outcome::failure;
        out.outcomeText = ending.value_or(*failure);
    } else if (!a.isActive() && a.status != ExecutionStatus::succeeded) {
        out.outcome = HomeRunEnding::Outcome::stopped;
        out.outcomeText = ending.value_or(a.text());
    }
    out.resultText = a.resultText;
    if (a.status != ExecutionStatus::failed) {
        out.errorNote = a.error;
    }
    out.showsOpenResult = a.execution && a.execution->canOpen;
    out.showsFooter = a.status == ExecutionStatus::succeeded;
    return out;
}

std::optional<std::string> HomeRunState::savedText(std::optional<std::int64_t> minutes) {
    if (!minutes || *minutes <= 0) {
        return std::nullopt;
    }
    const std::int64_t days = *minutes / (24 * 60);
    const std::int64_t hours = (*minutes / 60) % 24;
    const std::int64_t mins = *minutes % 60;
    std::vector<std::string> parts;
    if (days > 0) {
        parts.push_back(std::to_string(days) + (days == 1 ? " day" : " days"));
    }
    if (hours > 0) {
        parts.push_back(std::to_string(hours) + " hr");
    }
    if (mins > 0) {
        parts.push_back(std::to_string(mins) + " min");
    }
    std::string text = "Saved";
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) {
        text += " " + parts[i];
    }
    return text;
}

std::optional<bool> HomeRunState::ratingToSend(std::optional<bool> current, bool thumb) {
    if (current == thumb) {
        return std::nullopt;
    }
    return thumb;
}

std::string HomeRunState::openResultTitle(const contracts::Execution& execution, bool hasOpenTab) {
    const bool opensTab =
        execution.result && execution.result->kind == contracts::ResultKindEnum::url && hasOpenTab;
    return opensTab ? "Open tab" : "Open result";
}

chat::ChatRunProgress HomeRunState::progressOf(const HomeExecutionActivity& a) {
    chat::ChatRunProgress out;
    out.activity.clientMessageId = a.id;
    out.activity.entries = a.stream ? a.stream->entries : a.updates;
    switch (a.status) {
    case ExecutionStatus::pending:
    case ExecutionStatus::running:
        out.activity.status = contracts::BrowserTaskStatus::running;
        break;
    case ExecutionStatus::succeeded:
        out.activity.status = contracts::BrowserTaskStatus::completed;
        break;
    case ExecutionStatus::failed:
        out.activity.status = contracts::BrowserTaskStatus::failed;
        break;
    case ExecutionStatus::cancelled:
        out.activity.status = contracts::BrowserTaskStatus::cancelled;
        break;
    }
    out.title = a.progress.value_or(a.text());
    out.needsInput = a.needsInput;
    return out;
}

void HomeRunState::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        connections_.push_back(
            connect(model_, &HomeModel::itemsChanged, this, &HomeRunState::refresh));
        connections_.push_back(connect(&model_->executions(),
                                       &runs::ExecutionsModel::snapshotChanged, this,
                                       &HomeRunState::refresh));
        connections_.push_back(connect(&model_->executions(),
                                       &runs::ExecutionsModel::openingResultsChanged, this,
                                       &HomeRunState::changed));
        connections_.push_back(connect(&model_->chat(), &chat::ChatModel::stoppingChanged, this,
                                       &HomeRunState::changed));
        // The live steps and progress of a run that works.
        for (auto signal :
             {&chat::ChatModel::displayVersionChanged, &chat::ChatModel::activityChanged,
              &chat::ChatModel::progressChanged, &chat::ChatModel::threadsChanged}) {
            connections_.push_back(connect(&model_->chat(), signal, this, &HomeRunState::refresh));
        }
    }
    emit modelChanged();
    refresh();
}

void HomeRunState::setBrowser(runs::BrowserModel* browser) {
    if (browser_ != browser) {
        browser_ = browser;
        if (browser_) {
            connect(browser_, &runs::BrowserModel::snapshotChanged, this, &HomeRunState::changed);
        }
        emit browserChanged();
        emit changed();
    }
}

void HomeRunState::setItemID(const QString& id) {
    if (itemID_ != id) {
        itemID_ = id;
        emit inputsChanged();
        refresh();
    }
}

void HomeRunState::setExecutionID(const QString& id) {
    if (executionID_ != id) {
        executionID_ = id;
        emit inputsChanged();
        refresh();
    }
}

void HomeRunState::setEnding(const QString& ending) {
    if (ending_ != ending) {
        ending_ = ending;
        emit inputsChanged();
        refresh();
    }
}

void HomeRunState::setIsLastPart(bool last) {
    if (isLastPart_ != last) {
        isLastPart_ = last;
        emit inputsChanged();
        refresh();
    }
}

void HomeRunState::refresh() {
    activity_.reset();
    chatID_.clear();
    if (model_) {
        const auto id = itemID_.toStdString();
        const auto execution = executionID_.toStdString();
        for (const auto& item : model_->items()) {
            if (item.id != id) {
                continue;
            }
            chatID_ = item.chatID.value_or(item.id);
            for (const auto& entry : item.entries) {
                if (entry.executionId == execution) {
                    activity_ = model_->executionActivity(entry, item);
                }
            }
            if (!activity_) {
                if (auto requested = model_->requestedExecution(item);
                    requested && (execution.empty() || requested->id == execution)) {
                    activity_ = std::move(requested);
                }
            }
            break;
        }
    }
    shown_ = activity_
                 ? endingOf(*activity_,
                            ending_.isEmpty() ? std::nullopt : std::optional(ending_.toStdString()),
                            isLastPart_)
                 : HomeRunEnding{};
    emit changed();
}

QString HomeRunState::outcome() const {
    switch (shown_.outcome) {
    case HomeRunEnding::Outcome::failure:
        return QStringLiteral("failure");
    case HomeRunEnding::Outcome::stopped:
        return QStringLiteral("stopped");
    case HomeRunEnding::Outcome::none:
        break;
    }
    return {};
}

QString HomeRunState::openResultTitle() const {
    if (!activity_ || !activity_->execution) {
        return {};
    }
    const bool tab = browser_ && browser_->taskWithOpenTab(activity_->execution->chatId);
    return QString::fromStdString(openResultTitle(*activity_->execution, tab));
}

bool HomeRunState::isOpening() const {
    return model_ && activity_ && activity_->execution &&
           model_->executions().openingResults().contains(activity_->execution->chatId);
}

bool HomeRunState::isStopping() const {
    return model_ && model_->chat().stopping().contains(chatID_);
}

int HomeRunState::useful() const {
    if (!activity_ || !activity_->useful) {
        return -1;
    }
    return *activity_->useful ? 1 : 0;
}

QString HomeRunState::timeSaved() const {
    return activity_ ? QString::fromStdString(savedText(activity_->timeSavedMinutes).value_or(""))
                     : QString();
}

void HomeRunState::stop() {
    if (!model_ || chatID_.empty()) {
        return;
    }
    QPointer<HomeModel> model = model_;
    model_->analytics().task([model, chatID = chatID_]() -> identity::AppTask<void> {
        if (model) {
            co_await model->chat().stop(chatID);
        }
    });
}

void HomeRunState::rate(bool thumb) {
    if (!model_ || !activity_ || isSaving_) {
        return;
    }
    isSaving_ = true;
    ratingError_.reset();
    emit savingChanged();
    QPointer<HomeRunState> self(this);
    QPointer<HomeModel> model = model_;
    const auto useful = ratingToSend(activity_->useful, thumb);
    model_->analytics().task([self, model, chatID = chatID_, executionID = activity_->id,
                              useful]() -> identity::AppTask<void> {
        std::optional<std::string> failed;
        try {
            if (model) {
                co_await model->executions().rate(chatID, executionID, useful);
            }
        } catch (...) {
            failed = ratingFailed;
        }
        if (self) {
            self->ratingError_ = failed;
            self->isSaving_ = false;
            emit self->savingChanged();
        }
    });
}

void HomeRunState::openResult() {
    if (!model_ || !activity_ || !activity_->execution) {
        return;
    }
    const auto execution = *activity_->execution;
    identity::Properties properties;
    properties["chatId"] = execution.chatId;
    properties["attemptId"] = execution.id;
    QPointer<HomeModel> model = model_;
    model_->analytics().action("HomeView.open_result", "home", properties, [model, execution] {
        if (!model) {
            return;
        }
        auto& executions = model->executions();
        executions.analytics().task([&executions, execution]() -> identity::AppTask<void> {
            co_await executions.openResult(execution);
        });
    });
}

std::optional<sharing::FeedbackRequest> HomeRunState::feedbackRequest() const {
    using sharing::FeedbackRequest;
    if (!activity_) {
        return std::nullopt;
    }
    std::optional<FeedbackRequest::Attachment> attachment;
    if (activity_->resultText) {
        std::optional<std::string> json;
        if (activity_->execution) {
            try {
                json = runtime::JSONValue::encode(*activity_->execution).text();
            } catch (...) {
                // The result goes as text alone.
            }
        }
        attachment.emplace(FeedbackRequest::Attachment::Kind::message, *activity_->resultText,
                           std::move(json));
    }
    return FeedbackRequest(FeedbackRequest::Trigger::message, std::nullopt, chatID_, activity_->id,
                           std::move(attachment), "Home/HomeRunState.cpp", __LINE__);
}

void HomeRunState::sendFeedback() {
    if (!model_ || !activity_) {
        return;
    }
    identity::Properties properties;
    properties["chatId"] = chatID_;
    properties["attemptId"] = activity_->id;
    QPointer<HomeRunState> self(this);
    model_->analytics().action("HomeView.run_feedback", "home", properties, [self] {
        if (!self) {
            return;
        }
        if (auto request = self->feedbackRequest()) {
            auto& store =
                self->feedbackStore_ ? *self->feedbackStore_ : sharing::FeedbackRequests::shared();
            store.open(std::move(*request));
        }
    });
}

} // namespace torvane::home

#include "moc_HomeRunState.cpp" // NOLINT(bugprone-suspicious-include)
