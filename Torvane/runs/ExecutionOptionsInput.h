#pragma once
// What the multiple-choice answer input (ExecutionOptionsInput.qml) decides: whether the
// offered answers show as chips or as rows, the note typed for each answer, which answer is
// being sent, and the submission itself with its analytics, its outcome record and its error.
//
// Answers go to `onSubmit`; when none is set and the input has the executions model, the
// question and its chat, the answer is sent through the model and its stored failure counts
// as the submission's failure.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runs/ExecutionsModel.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace torvane::runs {

class ExecutionOptionsInputState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList options READ options WRITE setOptions NOTIFY layoutChanged)
    // The zoom of the card; every length scales with it.
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY layoutChanged)
    // The options' font (the overlay's body font, semibold) at zoom 1.
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY layoutChanged)
    // The input's measured inner width; negative until measured.
    Q_PROPERTY(double rowWidth READ rowWidth WRITE setRowWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool usesRows READ usesRows NOTIFY layoutChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY sendingChanged)
    Q_PROPERTY(bool hasStop MEMBER hasStop_ NOTIFY controlsChanged)
    Q_PROPERTY(bool isStopping MEMBER isStopping_ NOTIFY controlsChanged)
    Q_PROPERTY(bool hasOpenResult MEMBER hasOpenResult_ NOTIFY controlsChanged)
    // The card's dismiss control, when it has one.
    Q_PROPERTY(QString dismissLabel MEMBER dismissLabel_ NOTIFY controlsChanged)
    // What the card shows as the input's error (what reportError last gave); empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The card's context for analytics: its chat and where it is shown.
    Q_PROPERTY(QString chatId MEMBER chatID_ NOTIFY controlsChanged)
    Q_PROPERTY(QString presentedIn MEMBER presentedIn_ NOTIFY controlsChanged)
    // Where answers go when no onSubmit is set.
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions READ executions WRITE setExecutions NOTIFY
                   controlsChanged)
    Q_PROPERTY(QVariantMap request READ requestValue WRITE setRequestValue NOTIFY controlsChanged)

public:
    // The share of the row width one option may fill before all options become rows.
    static constexpr double rowThreshold = 0.5;
    // The width assumed until the first measurement, at zoom 1.
    static constexpr double assumedWidth = 323 + 2 * 8.5 - 2 * 6;

    explicit ExecutionOptionsInputState(QObject* parent = nullptr);

    // Sends an answer text; fails with the error the card shows.
    std::function<identity::AppTask<void>(std::string)> onSubmit;
    // Records the answer outcome on the card and gives the action that withdraws it.
    std::function<std::function<void()>()> acted;
    // The card's error line; none clears it.
    std::function<void(std::optional<std::string>)> reportError;
    // Analytics; the executions model's when none is set.
    identity::NativeAnalytics* analytics = nullptr;

    QStringList options() const { return options_; }
    void setOptions(const QStringList& options);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    double rowWidth() const { return rowWidth_; }
    void setRowWidth(double width);
    bool usesRows() const;
    bool busy() const { return sending_.has_value(); }
    QString errorText() const { return errorText_; }
    ExecutionsModel* executions() const { return executions_; }
    void setExecutions(ExecutionsModel* model);
    QVariantMap requestValue() const { return requestValue_; }
    void setRequestValue(const QVariantMap& value);

    // An answer is named by its option, or by `own` for the user's own words.
    Q_INVOKABLE QString note(const QString& option, bool own) const;
    Q_INVOKABLE void setNote(const QString& option, bool own, const QString& text);
    Q_INVOKABLE bool hasNote(const QString& option, bool own) const;
    Q_INVOKABLE bool isSending(const QString& option, bool own) const;
    Q_INVOKABLE void submit(const QString& option, bool own);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void openResult();
    Q_INVOKABLE void dismiss();
    // The input left the screen.
    Q_INVOKABLE void left();

signals:
    void layoutChanged();
    void sendingChanged();
    void notesChanged();
    void controlsChanged();
    void errorTextChanged();
    void stopRequested();
    void openResultRequested();
    void dismissRequested();

private:
    using Key = std::optional<std::string>;
    static Key key(const QString& option, bool own);
    void setSending(std::optional<Key> sending);
    void report(std::optional<std::string> error);
    identity::NativeAnalytics* analyticsInUse() const;
    identity::Properties context() const;
    std::function<identity::AppTask<void>(std::string)> submitter() const;

    QStringList options_;
    double zoom_ = 1;
    QFont font_;
    double rowWidth_ = -1;
    std::map<Key, std::string> notes_;
    std::optional<Key> sending_;
    bool hasStop_ = false;
    bool isStopping_ = false;
    bool hasOpenResult_ = false;
    QString dismissLabel_;
    QString errorText_;
    QString chatID_;
    QString presentedIn_;
    QPointer<ExecutionsModel> executions_;
    QVariantMap requestValue_;
    std::optional<contracts::ExecutionInputRequest> request_;
};

} // namespace torvane::runs
