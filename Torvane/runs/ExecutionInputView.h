#pragma once
// A run's question and how the user answers it. ExecutionInputForm is the way of answering a
// question calls for and how a typed answer, or a picked option with a note, becomes the
// answer text; ExecutionInputCard is what the question card (ExecutionInputView.qml) shows
// and does: the form's controls, the draft in the executions model, the access button, the
// chat's open browser tab and the card's errors.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::runs {

class ExecutionInputForm {
public:
    // The run needs access to an operation point before it goes on.
    struct Access {
        contracts::OperationPoint point;
        friend bool operator==(const Access&, const Access&) = default;
    };
    // Two or more answers to pick from, as the runtime sent them.
    struct Choices {
        std::vector<std::string> options;
        friend bool operator==(const Choices&, const Choices&) = default;
    };
    // Exactly one proposed answer.
    struct Value {
        std::string text;
        friend bool operator==(const Value&, const Value&) = default;
    };
    // A free answer, which may be empty.
    struct Open {
        friend bool operator==(const Open&, const Open&) = default;
    };
    using Form = std::variant<Access, Choices, Value, Open>;

    explicit ExecutionInputForm(const contracts::ExecutionInputRequest& request);

    const Form& form() const { return form_; }
    // The answer text for what was typed under this form: a blank proposed value gives none;
    // every other form sends the text unchanged.
    std::optional<std::string> answer(const std::string& typed) const;
    // The answer text for a picked option (none: the user's own words) and a note.
    static std::optional<std::string> answer(const std::optional<std::string>& option,
                                             const std::string& note);

private:
    Form form_;
};

// The title of the button that asks for an operation point's access.
std::string accessTitle(contracts::OperationPoint point);
// Text without white space and line breaks at either end.
std::string trimmed(const std::string& text);
// The user-perceived characters of a text.
int characterCount(const QString& text);

class ExecutionInputCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions WRITE setExecutions NOTIFY
                   changed)
    Q_PROPERTY(torvane::runs::BrowserModel* browser READ browser WRITE setBrowser NOTIFY changed)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY changed)
    // The question's record, as JSON (ExecutionInputRequest).
    Q_PROPERTY(QVariantMap request READ requestValue WRITE setRequestValue NOTIFY changed)
    Q_PROPERTY(QString question READ question NOTIFY changed)
    // "access", "choices", "value" or "open".
    Q_PROPERTY(QString form READ formName NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool allowsEmpty READ allowsEmpty NOTIFY changed)
    // The answer field: the draft, else the proposed answer, else empty.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(QString accessTitle READ accessTitleText NOTIFY changed)
    Q_PROPERTY(bool requestingAccess READ requestingAccess NOTIFY changed)
    // The card's own error, else the answer's; empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasTab READ hasTab NOTIFY changed)
    Q_PROPERTY(QString tabHelp READ tabHelp NOTIFY changed)

public:
    explicit ExecutionInputCard(QObject* parent = nullptr);

    ExecutionsModel* executions() const { return executions_; }
    void setExecutions(ExecutionsModel* model);
    BrowserModel* browser() const { return browser_; }
    void setBrowser(BrowserModel* model);
    QString chatId() const { return QString::fromStdString(chatID_); }
    void setChatId(const QString& chatID);
    void setRequest(contracts::ExecutionInputRequest request);
    const std::optional<contracts::ExecutionInputRequest>& request() const { return request_; }
    QVariantMap requestValue() const;
    void setRequestValue(const QVariantMap& value);

    QString question() const;
    QString formName() const;
    QStringList options() const;
    QString placeholder() const;
    QString actionLabel() const;
    bool allowsEmpty() const;
    QString text() const;
    void setText(const QString& text);
    bool canSend() const;
    QString accessTitleText() const;
    bool requestingAccess() const;
    QString errorText() const;
    bool hasTab() const;
    QString tabHelp() const;

    // An option's button and "Continue without access" (with ""): sends the text as it is.
    Q_INVOKABLE void send(const QString& text);
    // The answer field's send: reported as the user's action, then sends what it shows.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void requestAccess();
    Q_INVOKABLE void openTab();

signals:
    void changed();

private:
    void setError(std::optional<std::string> error);
    std::optional<std::string> prefill() const;

    QPointer<ExecutionsModel> executions_;
    QPointer<BrowserModel> browser_;
    std::string chatID_;
    std::optional<contracts::ExecutionInputRequest> request_;
    std::optional<std::string> error_;
};

} // namespace torvane::runs
