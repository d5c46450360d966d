#pragma once
// What a card hands the controls inside it: the card's context (its chat, where it is shown and
// the `acted` hook of its owner), its dismissal when it has one, its zoom, and the error line the
// controls report into. The card frame shows `inputError`; the controls write it through
// reportInputError and clear it with none. Every value notifies only on a real change.
//
// The owner of the showing sets `acted` and `onDismiss` from C++; a card without an owner keeps
// the defaults (nothing recorded, no dismissal). GUI thread only.

#include "Torvane/overlays/OverlayPresentation.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>

namespace torvane::overlays {

class OverlayCardContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY contextChanged)
    // A place's raw value ("cursor", "pill", "home", "peek", "highlight"); empty for none.
    Q_PROPERTY(
        QString presentedIn READ presentedInText WRITE setPresentedInText NOTIFY contextChanged)
    // The dismissal's label; empty when the card offers no dismissal.
    Q_PROPERTY(QString dismissLabel READ dismissLabel WRITE setDismissLabel NOTIFY dismissalChanged)
    Q_PROPERTY(
        bool dismissDisabled READ dismissDisabled WRITE setDismissDisabled NOTIFY dismissalChanged)
    Q_PROPERTY(bool hasDismissal READ hasDismissal NOTIFY dismissalChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // What the controls last reported; empty when cleared.
    Q_PROPERTY(QString inputError READ inputError NOTIFY inputErrorChanged)

public:
    explicit OverlayCardContext(QObject* parent = nullptr);

    // Marks the owner's showing; the default records nothing.
    OverlayActed acted;
    // The dismissal's action; `dismissRequested` is told as well.
    std::function<void()> onDismiss;

    QString chatId() const { return QString::fromStdString(context_.chatID.value_or("")); }
    void setChatId(const QString& chatID);
    QString presentedInText() const;
    void setPresentedInText(const QString& place);
    void setPresentedIn(std::optional<PresentedIn> place);
    QString dismissLabel() const { return dismissLabel_; }
    void setDismissLabel(const QString& label);
    bool dismissDisabled() const { return dismissDisabled_; }
    void setDismissDisabled(bool disabled);
    bool hasDismissal() const { return !dismissLabel_.isEmpty(); }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QString inputError() const { return inputError_; }

    // The context as the controls' analytics and `acted` read it.
    OverlayContext context() const;
    // The dismissal, when there is one.
    std::optional<OverlayDismissal> dismissal() const;

    // Shows a message under the card's input; none clears it.
    void reportInputError(std::optional<std::string> message);
    Q_INVOKABLE void clearInputError() { reportInputError(std::nullopt); }
    // Runs the dismissal (nothing when there is none or it is disabled).
    Q_INVOKABLE void dismiss();

signals:
    void contextChanged();
    void dismissalChanged();
    void zoomChanged();
    void inputErrorChanged();
    void dismissRequested();

private:
    OverlayContext context_;
    QString dismissLabel_;
    bool dismissDisabled_ = false;
    double zoom_ = 1;
    QString inputError_;
};

} // namespace torvane::overlays
