#include "Torvane/overlays/cards/ExecutionOverlayInput.h"

#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionInputView.h"
#include "Torvane/runs/ExecutionOptionsInput.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/JSONValue.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane::overlays {

namespace {

QString answerText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

std::optional<AnswerBox> answerBox(const contracts::ExecutionInputRequest& request) {
    const runs::ExecutionInputForm form(request);
    return std::visit(
        [](const auto& f) -> std::optional<AnswerBox> {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, runs::ExecutionInputForm::Choices>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<F, runs::ExecutionInputForm::Value>) {
                return AnswerBox{"Your answer", "Continue", f.text, true};
            } else if constexpr (std::is_same_v<F, runs::ExecutionInputForm::Open>) {
                return AnswerBox{"Your answer (optional)", "Continue", std::nullopt, true};
            } else {
                return AnswerBox{"Or reply instead", "Continue without access", std::nullopt,
                                 false};
            }
        },
        form.form());
}

ExecutionOverlayInputState::ExecutionOverlayInputState(QObject* parent)
    : OverlayActionSource(parent) {}

void ExecutionOverlayInputState::watch() {
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    if (executions_) {
        connections_.push_back(connect(executions_, &runs::ExecutionsModel::inputDraftsChanged,
                                       this, &ExecutionOverlayInputState::draftsMoved));
        connections_.push_back(
            connect(executions_, &runs::ExecutionsModel::answerErrorsChanged, this, [this] {
                if (answerError() != shownError_) {
                    shownError_ = answerError();
                    emit answerErrorChanged();
                }
            }));
        connections_.push_back(connect(executions_,
                                       &runs::ExecutionsModel::requestingAccessIDsChanged, this,
                                       &ExecutionOverlayInputState::accessChanged));
    }
    if (browser_) {
        connections_.push_back(
            connect(browser_, &runs::BrowserModel::snapshotChanged, this, [this] {
                if (hasTab() != shownTab_) {
                    shownTab_ = hasTab();
                    emit tabChanged();
                }
            }));
    }
    emit requestChanged();
    draftsMoved();
    shownError_ = answerError();
    emit answerErrorChanged();
    shownTab_ = hasTab();
    emit tabChanged();
    emit accessChanged();
}

void ExecutionOverlayInputState::draftsMoved() {
    if (text() != shownText_) {
        shownText_ = text();
        emit textChanged();
    }
    if (isEnabled() != shownEnabled_) {
        shownEnabled_ = isEnabled();
        emit enabledChanged();
    }
}

void ExecutionOverlayInputState::setExecutions(runs::ExecutionsModel* model) {
    if (executions_ != model) {
        executions_ = model;
        watch();
    }
}

void ExecutionOverlayInputState::setBrowser(runs::BrowserModel* model) {
    if (browser_ != model) {
        browser_ = model;
        watch();
    }
}

void ExecutionOverlayInputState::setChatId(const QString& chatID) {
    if (chatID.toStdString() != chatID_) {
        chatID_ = chatID.toStdString();
        watch();
    }
}

void ExecutionOverlayInputState::setRequest(
    std::optional<contracts::ExecutionInputRequest> request) {
    request_ = std::move(request);
    watch();
}

void ExecutionOverlayInputState::setRequestValue(const QVariantMap& value) {
    requestValue_ = value;
    std::optional<contracts::ExecutionInputRequest> decoded;
    if (!value.isEmpty()) {
        const auto json = QJsonDocument(QJsonObject::fromVariantMap(value)).toJson().toStdString();
        try {
            decoded = runtime::JSONValue::parse(json).decode<contracts::ExecutionInputRequest>();
        } catch (const std::exception&) {
            // Not a question's record: the row offers no answer.
        }
    }
    setRequest(std::move(decoded));
}

QString ExecutionOverlayInputState::requestId() const {
    return request_ ? answerText(request_->id) : QString();
}

QString ExecutionOverlayInputState::form() const {
    if (!request_) {
        return {};
    }
    const runs::ExecutionInputForm f(*request_);
    switch (f.form().index()) {
    case 0:
        return "access";
    case 1:
        return "choices";
    case 2:
        return "value";
    default:
        return "open";
    }
}

QStringList ExecutionOverlayInputState::options() const {
    QStringList list;
    if (request_) {
        const runs::ExecutionInputForm f(*request_);
        if (const auto* c = std::get_if<runs::ExecutionInputForm::Choices>(&f.form())) {
            for (const auto& o : c->options) {
                list << answerText(o);
            }
        }
    }
    return list;
}

QString ExecutionOverlayInputState::placeholder() const {
    const auto box = request_ ? answerBox(*request_) : std::nullopt;
    return box ? answerText(box->placeholder) : QString();
}

QString ExecutionOverlayInputState::actionLabel() const {
    const auto box = request_ ? answerBox(*request_) : std::nullopt;
    return box ? answerText(box->actionLabel) : QString();
}

bool ExecutionOverlayInputState::automaticallyExpanded() const {
    const auto box = request_ ? answerBox(*request_) : std::nullopt;
    return box && box->expanded;
}

bool ExecutionOverlayInputState::isEnabled() const {
    if (!request_) {
        return false;
    }
    // Only a proposed value refuses a blank answer.
    return runs::ExecutionInputForm(*request_).answer(text().toStdString()).has_value();
}

QString ExecutionOverlayInputState::accessTitle() const {
    return request_ && request_->access ? answerText(runs::accessTitle(*request_->access))
                                        : QString();
}

bool ExecutionOverlayInputState::requestingAccess() const {
    return request_ && executions_ && executions_->requestingAccessIDs().contains(request_->id);
}

QString ExecutionOverlayInputState::answerError() const {
    if (!request_ || !executions_) {
        return {};
    }
    const auto& errors = executions_->answerErrors();
    const auto it = errors.find(request_->id);
    return it == errors.end() ? QString() : answerText(it->second);
}

bool ExecutionOverlayInputState::hasTab() const {
    if (!browser_) {
        return false;
    }
    const auto task = browser_->chatTask(chatID_);
    return task && task->tab.has_value();
}

QString ExecutionOverlayInputState::text() const {
    if (!request_) {
        return {};
    }
    if (executions_) {
        const auto& drafts = executions_->inputDrafts();
        if (const auto it = drafts.find(request_->id); it != drafts.end()) {
            return answerText(it->second);
        }
    }
    const auto box = answerBox(*request_);
    return box && box->prefill ? answerText(*box->prefill) : QString();
}

void ExecutionOverlayInputState::setText(const QString& text) {
    if (request_ && executions_) {
        executions_->setDraft(request_->id, text.toStdString());
    }
}

identity::AppTask<void> ExecutionOverlayInputState::submit(std::string text) {
    if (!request_ || !executions_) {
        co_return;
    }
    QPointer<ExecutionOverlayInputState> self(this);
    // The runs model shows its own failure in the error line.
    auto answered = executions_->answer(*request_, chatID_, std::move(text));
    co_await answered;
    if (self) {
        emit self->submitted();
    }
}

identity::NativeAnalytics* ExecutionOverlayInputState::analytics() const {
    return executions_ ? &executions_->analytics() : nullptr;
}

void ExecutionOverlayInputState::attachOptions(runs::ExecutionOptionsInputState* options) {
    if (!options) {
        return;
    }
    QPointer<ExecutionOverlayInputState> self(this);
    options->onSubmit = [self](std::string text) -> identity::AppTask<void> {
        if (self) {
            auto answered = self->submit(std::move(text));
            co_await answered;
        }
    };
    options->acted = [self]() -> std::function<void()> {
        if (!self || !self->environment_) {
            return [] {};
        }
        return self->environment_->context().acted(OverlayOutcome::answer);
    };
    options->reportError = [self](std::optional<std::string> message) {
        if (self && self->environment_) {
            self->environment_->reportInputError(message ? QString::fromStdString(*message)
                                                         : QString());
        }
    };
}

void ExecutionOverlayInputState::requestAccess() {
    if (!request_ || !executions_) {
        return;
    }
    QPointer<runs::ExecutionsModel> model = executions_;
    auto request = *request_;
    model->analytics().task([model, request]() -> identity::AppTask<void> {
        if (!model) {
            co_return;
        }
        try {
            auto asked = model->requestAccess(request);
            co_await asked;
        } catch (...) {
            // The row's error handler does nothing: the access state shows what happened.
        }
    });
}

void ExecutionOverlayInputState::openTab() {
    if (!browser_) {
        return;
    }
    const auto task = browser_->chatTask(chatID_);
    if (!task || !task->tab) {
        return;
    }
    QPointer<runs::BrowserModel> browser = browser_;
    browser->analytics().task([browser, task]() -> identity::AppTask<void> {
        if (!browser) {
            co_return;
        }
        try {
            auto shown = browser->show(*task);
            co_await shown;
        } catch (...) {
            // Opening the tab is best effort.
        }
    });
}

} // namespace torvane::overlays

#include "moc_ExecutionOverlayInput.cpp" // NOLINT(bugprone-suspicious-include)
