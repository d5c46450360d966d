#include "Torvane/runs/ExecutionInputView.h"

#include "Torvane/runs/RunsText.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace torvane::runs {

namespace {

bool blank(const std::string& text) {
    return trimmed(text).empty();
}

} // namespace

std::string trimmed(const std::string& text) {
    // White space of every kind, line breaks included, as Unicode defines it.
    return QString::fromStdString(text).trimmed().toStdString();
}

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return text.isEmpty() ? 0 : count;
}

ExecutionInputForm::ExecutionInputForm(const contracts::ExecutionInputRequest& request)
    : form_(Open{}) {
    if (request.access) {
        form_ = Access{*request.access};
        return;
    }
    // The options as the runtime sent them, without the blank ones.
    std::vector<std::string> kept;
    for (const auto& option : request.options.value_or(std::vector<std::string>{})) {
        if (!blank(option)) {
            kept.push_back(option);
        }
    }
    if (kept.size() == 1) {
        form_ = Value{kept.front()};
    } else if (kept.size() > 1) {
        form_ = Choices{std::move(kept)};
    }
}

std::optional<std::string> ExecutionInputForm::answer(const std::string& typed) const {
    if (std::holds_alternative<Value>(form_) && blank(typed)) {
        return std::nullopt;
    }
    return typed;
}

std::optional<std::string> ExecutionInputForm::answer(const std::optional<std::string>& option,
                                                      const std::string& note) {
    const auto text = trimmed(note);
    if (option) {
        return text.empty() ? *option : *option + "\nNote: " + text;
    }
    return text.empty() ? std::nullopt : std::optional(text);
}

std::string accessTitle(contracts::OperationPoint point) {
    switch (point) {
    case contracts::OperationPoint::browserUse:
        return "Connect Chrome";
    case contracts::OperationPoint::localFilesystem:
        return "Grant Full Disk Access";
    default:
        return "Grant " + std::string(contracts::displayName(point)) + " access";
    }
}

// ---- the card ----------------------------------------------------------------------

ExecutionInputCard::ExecutionInputCard(QObject* parent)
    : QObject(parent) {}

void ExecutionInputCard::setExecutions(ExecutionsModel* model) {
    if (executions_ == model) {
        return;
    }
    if (executions_) {
        QObject::disconnect(executions_, nullptr, this, nullptr);
    }
    executions_ = model;
    if (model) {
        // The card redraws when what it reads changes.
        for (auto signal :
             {&ExecutionsModel::inputDraftsChanged, &ExecutionsModel::answerErrorsChanged,
              &ExecutionsModel::requestingAccessIDsChanged}) {
            QObject::connect(model, signal, this, &ExecutionInputCard::changed);
        }
    }
    emit changed();
}

void ExecutionInputCard::setBrowser(BrowserModel* model) {
    if (browser_ == model) {
        return;
    }
    if (browser_) {
        QObject::disconnect(browser_, nullptr, this, nullptr);
    }
    browser_ = model;
    if (model) {
        for (auto signal :
             {&BrowserModel::snapshotChanged, &BrowserModel::hiddenChatTasksChanged}) {
            QObject::connect(model, signal, this, &ExecutionInputCard::changed);
        }
    }
    emit changed();
}

void ExecutionInputCard::setChatId(const QString& chatID) {
    if (chatID.toStdString() != chatID_) {
        chatID_ = chatID.toStdString();
        emit changed();
    }
}

void ExecutionInputCard::setRequest(contracts::ExecutionInputRequest request) {
    // Another question is another card: it starts without an error.
    if (!request_ || request_->id != request.id) {
        error_.reset();
    }
    request_ = std::move(request);
    emit changed();
}

QVariantMap ExecutionInputCard::requestValue() const {
    if (!request_) {
        return {};
    }
    const auto json = runtime::JSONValue::encode(*request_).text();
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
}

void ExecutionInputCard::setRequestValue(const QVariantMap& value) {
    if (value.isEmpty()) {
        request_.reset();
        error_.reset();
        emit changed();
        return;
    }
    const auto json = QJsonDocument(QJsonObject::fromVariantMap(value)).toJson().toStdString();
    try {
        setRequest(runtime::JSONValue::parse(json).decode<contracts::ExecutionInputRequest>());
    } catch (const std::exception&) {
        // Not a question's record: the card shows none.
        request_.reset();
        emit changed();
    }
}

QString ExecutionInputCard::question() const {
    return request_ ? qtext(request_->question) : QString();
}

QString ExecutionInputCard::formName() const {
    if (!request_) {
        return {};
    }
    const ExecutionInputForm form(*request_);
    return std::visit(
        [](const auto& f) -> QString {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, ExecutionInputForm::Access>) {
                return "access";
            } else if constexpr (std::is_same_v<F, ExecutionInputForm::Choices>) {
                return "choices";
            } else if constexpr (std::is_same_v<F, ExecutionInputForm::Value>) {
                return "value";
            } else {
                return "open";
            }
        },
        form.form());
}

QStringList ExecutionInputCard::options() const {
    QStringList out;
    if (request_) {
        const ExecutionInputForm form(*request_);
        if (const auto* choices = std::get_if<ExecutionInputForm::Choices>(&form.form())) {
            for (const auto& option : choices->options) {
                out << qtext(option);
            }
        }
    }
    return out;
}

std::optional<std::string> ExecutionInputCard::prefill() const {
    if (!request_) {
        return std::nullopt;
    }
    const ExecutionInputForm form(*request_);
    if (const auto* value = std::get_if<ExecutionInputForm::Value>(&form.form())) {
        return value->text;
    }
    return std::nullopt;
}

QString ExecutionInputCard::placeholder() const {
    const auto form = formName();
    if (form == "choices") {
        return QString::fromUtf8("Something else\u2026");
    }
    if (form == "value") {
        return "Your answer";
    }
    return "Your answer (optional)";
}

QString ExecutionInputCard::actionLabel() const {
    return formName() == "open" ? "Continue" : "Send answer";
}

bool ExecutionInputCard::allowsEmpty() const {
    return formName() == "open";
}

QString ExecutionInputCard::text() const {
    if (!request_) {
        return {};
    }
    // A draft, even an empty one, wins over the proposed answer.
    if (executions_) {
        const auto& drafts = executions_->inputDrafts();
        if (auto it = drafts.find(request_->id); it != drafts.end()) {
            return qtext(it->second);
        }
    }
    return qtext(prefill().value_or(""));
}

void ExecutionInputCard::setText(const QString& text) {
    if (request_ && executions_) {
        executions_->setDraft(request_->id, text.toStdString());
    }
}

bool ExecutionInputCard::canSend() const {
    return request_ && (allowsEmpty() || !blank(text().toStdString()));
}

QString ExecutionInputCard::accessTitleText() const {
    return request_ && request_->access ? qtext(accessTitle(*request_->access)) : QString();
}

bool ExecutionInputCard::requestingAccess() const {
    return request_ && executions_ && executions_->requestingAccessIDs().contains(request_->id);
}

QString ExecutionInputCard::errorText() const {
    if (error_) {
        return qtext(*error_);
    }
    if (request_ && executions_) {
        const auto& errors = executions_->answerErrors();
        if (auto it = errors.find(request_->id); it != errors.end()) {
            return qtext(it->second);
        }
    }
    return {};
}

bool ExecutionInputCard::hasTab() const {
    return browser_ && browser_->taskWithOpenTab(chatID_).has_value();
}

QString ExecutionInputCard::tabHelp() const {
    const auto task = browser_ ? browser_->taskWithOpenTab(chatID_) : std::nullopt;
    if (!task || !task->tab) {
        return {};
    }
    return QString::fromUtf8("Show \u201c") + qtext(task->tab->title) +
           QString::fromUtf8("\u201d in Chrome");
}

void ExecutionInputCard::setError(std::optional<std::string> error) {
    if (error_ != error) {
        error_ = std::move(error);
        emit changed();
    }
}

void ExecutionInputCard::send(const QString& text) {
    if (!request_ || !executions_) {
        return;
    }
    setError(std::nullopt);
    QPointer<ExecutionsModel> model = executions_;
    auto request = *request_;
    auto chatID = chatID_;
    auto answer = text.toStdString();
    executions_->analytics().task([model, request, chatID, answer]() -> identity::AppTask<void> {
        if (model) {
            auto sent = model->answer(request, chatID, answer);
            co_await sent;
        }
    });
}

void ExecutionInputCard::submit() {
    if (!canSend() || !executions_) {
        return;
    }
    const QString shown = text();
    executions_->analytics().action("answer_execution_input", "execution",
                                    {{"characters", characterCount(shown)}},
                                    [this, shown] { send(shown); });
}

void ExecutionInputCard::requestAccess() {
    if (!request_ || !request_->access || !executions_ || requestingAccess()) {
        return;
    }
    QPointer<ExecutionInputCard> self(this);
    QPointer<ExecutionsModel> model = executions_;
    auto request = *request_;
    executions_->analytics().task([self, model, request]() -> identity::AppTask<void> {
        if (!model) {
            co_return;
        }
        auto asked = runtime::modelCall<void>([&] { return model->requestAccess(request); });
        auto [failure] = co_await asked;
        if (failure && self) {
            self->setError(*failure);
        }
    });
}

void ExecutionInputCard::openTab() {
    const auto task = browser_ ? browser_->taskWithOpenTab(chatID_) : std::nullopt;
    if (!task) {
        return;
    }
    QPointer<ExecutionInputCard> self(this);
    QPointer<BrowserModel> browser = browser_;
    browser_->analytics().action("ExecutionInputView.open_tab", "home", {}, [self, browser, task] {
        browser->analytics().task([self, browser, task]() -> identity::AppTask<void> {
            if (!browser) {
                co_return;
            }
            auto shown = runtime::modelCall<void>([&] { return browser->show(*task); });
            auto [failure] = co_await shown;
            if (failure && self) {
                self->setError(*failure);
            }
        });
    });
}

} // namespace torvane::runs

#include "moc_ExecutionInputView.cpp" // NOLINT(bugprone-suspicious-include)
