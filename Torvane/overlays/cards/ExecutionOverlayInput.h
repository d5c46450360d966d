#pragma once
// The row of an overlay card about a run's question: the button that asks for the access the
// question needs, the answer's error line, and the answer itself: the offered answers as
// choices, or the action bar as an answer box whose draft the runs model keeps ("Your answer",
// "Your answer (optional)", "Or reply instead"), with the run's stop button and its browser tab.
//
// GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/overlays/cards/ExpandableOverlayActions.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionOptionsInput.h"
#include "Torvane/runs/ExecutionsModel.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <string>

namespace torvane::overlays {

// The answer box of a question's form: none for choices, which show as options instead.
struct AnswerBox {
    std::string placeholder;
    std::string actionLabel;
    std::optional<std::string> prefill;
    bool expanded = false;
    friend bool operator==(const AnswerBox&, const AnswerBox&) = default;
};
std::optional<AnswerBox> answerBox(const contracts::ExecutionInputRequest& request);

class ExecutionOverlayInputState : public OverlayActionSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions WRITE setExecutions NOTIFY
                   requestChanged)
    Q_PROPERTY(
        torvane::runs::BrowserModel* browser READ browser WRITE setBrowser NOTIFY requestChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY requestChanged)
    // The question's record (as JSON); empty for none.
    Q_PROPERTY(QVariantMap request READ requestValue WRITE setRequestValue NOTIFY requestChanged)
    Q_PROPERTY(QString requestId READ requestId NOTIFY requestChanged)
    // The card the row is in: answers from the options mark it and report into it.
    Q_PROPERTY(torvane::overlays::OverlayEnvironment* environment MEMBER environment_ NOTIFY
                   requestChanged)
    // "choices", "value", "open" or "access"; empty without a question.
    Q_PROPERTY(QString form READ form NOTIFY requestChanged)
    Q_PROPERTY(QStringList options READ options NOTIFY requestChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY requestChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY requestChanged)
    Q_PROPERTY(bool automaticallyExpanded READ automaticallyExpanded NOTIFY requestChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY enabledChanged)
    // The access button's title; empty when the question needs no access.
    Q_PROPERTY(QString accessTitle READ accessTitle NOTIFY requestChanged)
    Q_PROPERTY(bool requestingAccess READ requestingAccess NOTIFY accessChanged)
    Q_PROPERTY(QString answerError READ answerError NOTIFY answerErrorChanged)
    Q_PROPERTY(bool hasTab READ hasTab NOTIFY tabChanged)

public:
    static constexpr const char* openLabel = "Open tab";

    explicit ExecutionOverlayInputState(QObject* parent = nullptr);

    runs::ExecutionsModel* executions() const { return executions_; }
    void setExecutions(runs::ExecutionsModel* model);
    runs::BrowserModel* browser() const { return browser_; }
    void setBrowser(runs::BrowserModel* model);
    QString chatId() const { return QString::fromStdString(chatID_); }
    void setChatId(const QString& chatID);
    void setRequest(std::optional<contracts::ExecutionInputRequest> request);
    const std::optional<contracts::ExecutionInputRequest>& request() const { return request_; }
    QVariantMap requestValue() const { return requestValue_; }
    void setRequestValue(const QVariantMap& value);
    QString requestId() const;

    QString form() const;
    QStringList options() const;
    QString placeholder() const;
    QString actionLabel() const;
    bool automaticallyExpanded() const;
    bool isEnabled() const;
    QString accessTitle() const;
    bool requestingAccess() const;
    QString answerError() const;
    bool hasTab() const;

    QString text() const override;
    void setText(const QString& text) override;
    identity::AppTask<void> submit(std::string text) override;
    identity::NativeAnalytics* analytics() const override;

    // Answers picked from the options go the same way as typed ones, and mark and report into
    // the card.
    Q_INVOKABLE void attachOptions(torvane::runs::ExecutionOptionsInputState* options);
    // The access button; its failure is left to the runs model.
    Q_INVOKABLE void requestAccess();
    // Brings the run's browser tab to the front; a failure is ignored.
    Q_INVOKABLE void openTab();

signals:
    void requestChanged();
    void enabledChanged();
    void accessChanged();
    void answerErrorChanged();
    void tabChanged();
    // An answer was sent.
    void submitted();

private:
    void watch();
    void draftsMoved();

    QPointer<runs::ExecutionsModel> executions_;
    QPointer<runs::BrowserModel> browser_;
    QPointer<OverlayEnvironment> environment_;
    std::string chatID_;
    std::optional<contracts::ExecutionInputRequest> request_;
    QVariantMap requestValue_;
    QString shownText_;
    bool shownEnabled_ = false;
    QString shownError_;
    bool shownTab_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::overlays
