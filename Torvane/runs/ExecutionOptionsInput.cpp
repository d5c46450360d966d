#include "Torvane/runs/ExecutionOptionsInput.h"

#include "Torvane/runs/ExecutionInputView.h"
#include "Torvane/runs/RunsError.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>

namespace torvane::runs {

ExecutionOptionsInputState::ExecutionOptionsInputState(QObject* parent)
    : QObject(parent) {}

void ExecutionOptionsInputState::setOptions(const QStringList& options) {
    if (options_ != options) {
        options_ = options;
        emit layoutChanged();
    }
}

void ExecutionOptionsInputState::setZoom(double zoom) {
    if (zoom_ != zoom && zoom > 0) {
        zoom_ = zoom;
        emit layoutChanged();
    }
}

void ExecutionOptionsInputState::setFont(const QFont& font) {
    if (font_ != font) {
        font_ = font;
        emit layoutChanged();
    }
}

void ExecutionOptionsInputState::setRowWidth(double width) {
    if (rowWidth_ != width) {
        rowWidth_ = width;
        emit layoutChanged();
    }
}

bool ExecutionOptionsInputState::usesRows() const {
    QFont scaled = font_;
    if (zoom_ != 1) {
        scaled.setPointSizeF(font_.pointSizeF() * zoom_);
    }
    const QFontMetricsF metrics(scaled);
    const double available = rowWidth_ >= 0 ? rowWidth_ : assumedWidth * zoom_;
    // One option too wide for half the row turns every option into a row.
    for (const auto& option : options_) {
        if (available * rowThreshold < metrics.horizontalAdvance(option) + 2 * (10 + 4) * zoom_) {
            return true;
        }
    }
    return false;
}

void ExecutionOptionsInputState::setExecutions(ExecutionsModel* model) {
    if (executions_ != model) {
        executions_ = model;
        emit controlsChanged();
    }
}

void ExecutionOptionsInputState::setRequestValue(const QVariantMap& value) {
    requestValue_ = value;
    request_.reset();
    if (!value.isEmpty()) {
        const auto json = QJsonDocument(QJsonObject::fromVariantMap(value)).toJson().toStdString();
        try {
            request_ = runtime::JSONValue::parse(json).decode<contracts::ExecutionInputRequest>();
        } catch (const std::exception&) {
            // Not a question's record: answers have nowhere to go.
        }
    }
    emit controlsChanged();
}

ExecutionOptionsInputState::Key ExecutionOptionsInputState::key(const QString& option, bool own) {
    return own ? Key() : Key(option.toStdString());
}

QString ExecutionOptionsInputState::note(const QString& option, bool own) const {
    auto it = notes_.find(key(option, own));
    return it == notes_.end() ? QString() : QString::fromStdString(it->second);
}

void ExecutionOptionsInputState::setNote(const QString& option, bool own, const QString& text) {
    auto& stored = notes_[key(option, own)];
    if (stored != text.toStdString()) {
        stored = text.toStdString();
        emit notesChanged();
    }
}

bool ExecutionOptionsInputState::hasNote(const QString& option, bool own) const {
    return !trimmed(note(option, own).toStdString()).empty();
}

bool ExecutionOptionsInputState::isSending(const QString& option, bool own) const {
    return sending_ && *sending_ == key(option, own);
}

void ExecutionOptionsInputState::setSending(std::optional<Key> sending) {
    if (sending_ != sending) {
        sending_ = std::move(sending);
        emit sendingChanged();
    }
}

void ExecutionOptionsInputState::report(std::optional<std::string> error) {
    const QString text = error ? QString::fromStdString(*error) : QString();
    if (errorText_ != text) {
        errorText_ = text;
        emit errorTextChanged();
    }
    if (reportError) {
        reportError(std::move(error));
    }
}

identity::NativeAnalytics* ExecutionOptionsInputState::analyticsInUse() const {
    return analytics ? analytics : executions_ ? &executions_->analytics() : nullptr;
}

identity::Properties ExecutionOptionsInputState::context() const {
    identity::Properties p;
    if (!chatID_.isEmpty()) {
        p["chatId"] = chatID_.toStdString();
    }
    if (!presentedIn_.isEmpty()) {
        p["presentedIn"] = presentedIn_.toStdString();
    }
    return p;
}

std::function<identity::AppTask<void>(std::string)> ExecutionOptionsInputState::submitter() const {
    if (onSubmit) {
        return onSubmit;
    }
    if (!executions_ || !request_) {
        return {};
    }
    QPointer<ExecutionsModel> model = executions_;
    auto request = *request_;
    auto chatID = chatID_.toStdString();
    return [model, request, chatID](std::string text) -> identity::AppTask<void> {
        if (!model) {
            throw RunsError(runtime::RuntimeClientError::notRunning().what());
        }
        auto sent = model->answer(request, chatID, std::move(text));
        co_await sent;
        if (!model) {
            co_return;
        }
        if (auto it = model->answerErrors().find(request.id); it != model->answerErrors().end()) {
            throw RunsError(it->second);
        }
    };
}

void ExecutionOptionsInputState::submit(const QString& option, bool own) {
    if (busy()) {
        return;
    }
    const Key which = key(option, own);
    const auto noteIt = notes_.find(which);
    const std::string note = noteIt == notes_.end() ? std::string() : noteIt->second;
    const auto text = ExecutionInputForm::answer(which, note);
    auto* analytics = analyticsInUse();
    auto send = submitter();
    // A blank answer in the user's own words is never sent.
    if (!text || !analytics || !send) {
        return;
    }
    auto properties = context();
    properties["choice"] = own ? "own_words" : "option";
    properties["hasNote"] = !trimmed(note).empty();
    QPointer<ExecutionOptionsInputState> self(this);
    analytics->action("ExecutionOptionsInput.submit", "overlay", properties,
                      [this, self, which, text, analytics, send] {
                          setSending(which);
                          report(std::nullopt);
                          auto undo = acted ? acted() : std::function<void()>();
                          analytics->task([self, text, send, undo]() -> identity::AppTask<void> {
                              auto sent = runtime::modelCall<void>([&] { return send(*text); });
                              auto [failure] = co_await sent;
                              if (failure) {
                                  if (undo) {
                                      undo();
                                  }
                                  if (self) {
                                      self->report(*failure);
                                  }
                              }
                              if (self) {
                                  self->setSending(std::nullopt);
                              }
                          });
                      });
}

void ExecutionOptionsInputState::stop() {
    if (auto* analytics = analyticsInUse(); analytics && hasStop_ && !isStopping_) {
        analytics->action("ExecutionOptionsInput.onstop", "overlay", context(),
                          [this] { emit stopRequested(); });
    }
}

void ExecutionOptionsInputState::openResult() {
    if (auto* analytics = analyticsInUse(); analytics && hasOpenResult_) {
        analytics->action("ExecutionOptionsInput.onopenresult", "overlay", context(),
                          [this] { emit openResultRequested(); });
    }
}

void ExecutionOptionsInputState::dismiss() {
    if (auto* analytics = analyticsInUse(); analytics && !dismissLabel_.isEmpty()) {
        analytics->action("OverlayDismissButton.dismiss", "overlay", context(),
                          [this] { emit dismissRequested(); });
    }
}

void ExecutionOptionsInputState::left() {
    report(std::nullopt);
}

} // namespace torvane::runs

#include "moc_ExecutionOptionsInput.cpp" // NOLINT(bugprone-suspicious-include)
