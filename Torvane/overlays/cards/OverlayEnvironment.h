#pragma once
// What a card's inner views read of the card they are in, handed from the card to its footer:
// the card's context (its chat, where it is shown, the `acted` hook with its undo), its dismiss
// control, and the reporter through which the footer shows an error in the card's error line.
// Every press of a card's control runs through `act`, as one user action on the card's surface
// with the context's properties.
//
// Owners in C++ give the context and the dismissal; QML owners may set the chat, the place and
// a dismissal's label, and follow `dismissed`. GUI thread only.

#include "Torvane/overlays/cards/OverlayPresentation.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace torvane::overlays {

// The undo that `acted` gives, for QML.
class OverlayUndo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by OverlayEnvironment.acted")

public:
    explicit OverlayUndo(std::function<void()> undo, QObject* parent = nullptr)
        : QObject(parent)
        , undo_(std::move(undo)) {}
    // Clears the mark once; later calls do nothing.
    Q_INVOKABLE void run();

private:
    std::function<void()> undo_;
};

class OverlayEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Empty: none.
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY contextChanged)
    // A place's raw value ("cursor", "pill", ...); empty: none.
    Q_PROPERTY(QString presentedIn READ presentedIn WRITE setPresentedIn NOTIFY contextChanged)
    // The analytics surface of the card's controls.
    Q_PROPERTY(QString surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    // The overlay the card is shown on, for the walkthrough's marks ("cursor", "inSitu"); empty:
    // the card marks nothing.
    Q_PROPERTY(QString walkthroughSurface READ walkthroughSurface WRITE setWalkthroughSurface NOTIFY
                   walkthroughSurfaceChanged)
    Q_PROPERTY(bool hasDismissal READ hasDismissal NOTIFY dismissalChanged)
    // Setting a label from QML gives a dismissal whose action emits `dismissed`; empty: none.
    Q_PROPERTY(
        QString dismissalLabel READ dismissalLabel WRITE setDismissalLabel NOTIFY dismissalChanged)
    Q_PROPERTY(bool dismissalDisabled READ dismissalDisabled WRITE setDismissalDisabled NOTIFY
                   dismissalChanged)

public:
    explicit OverlayEnvironment(QObject* parent = nullptr);

    const OverlayContext& context() const { return context_; }
    void setContext(OverlayContext context);
    const std::optional<OverlayDismissal>& dismissal() const { return dismissal_; }
    void setDismissal(std::optional<OverlayDismissal> dismissal);
    // The analytics the controls report to; the process's own when none is given.
    void setAnalytics(identity::NativeAnalytics* analytics) { analytics_ = analytics; }
    identity::NativeAnalytics& analytics() const;

    QString chatID() const;
    void setChatID(const QString& chatID);
    QString presentedIn() const;
    void setPresentedIn(const QString& place);
    QString surface() const { return surface_; }
    void setSurface(const QString& surface);
    QString walkthroughSurface() const { return walkthroughSurface_; }
    void setWalkthroughSurface(const QString& surface);
    bool hasDismissal() const { return dismissal_.has_value(); }
    QString dismissalLabel() const;
    void setDismissalLabel(const QString& label);
    bool dismissalDisabled() const { return dismissal_ && dismissal_->isDisabled; }
    void setDismissalDisabled(bool disabled);

    // The context's analytics properties ("chatId", "presentedIn" when present).
    Q_INVOKABLE QVariantMap properties() const;
    // Runs `handler` (a function, or nothing) as the user action `controlID` on the surface.
    Q_INVOKABLE void act(const QString& controlID, const QJSValue& handler);
    // Runs `perform` the same way (for C++ controls and tests).
    void act(const std::string& controlID, const std::function<void()>& perform);
    // Runs the dismissal's action, unless it is absent or disabled.
    Q_INVOKABLE void dismiss();
    // Marks the owner's showing with an outcome by its raw value ("run", "reply", ...) and gives
    // the undo; an unknown outcome marks nothing.
    Q_INVOKABLE torvane::overlays::OverlayUndo* acted(const QString& outcome);
    // Shows `message` in the card's error line; empty clears it.
    Q_INVOKABLE void reportInputError(const QString& message);

signals:
    void contextChanged();
    void surfaceChanged();
    void walkthroughSurfaceChanged();
    void dismissalChanged();
    // The dismissal set from QML was pressed.
    void dismissed();
    void inputErrorReported(const QString& message);

private:
    OverlayContext context_;
    std::optional<OverlayDismissal> dismissal_;
    identity::NativeAnalytics* analytics_ = nullptr;
    QString surface_ = QStringLiteral("overlay");
    QString walkthroughSurface_;
};

} // namespace torvane::overlays
