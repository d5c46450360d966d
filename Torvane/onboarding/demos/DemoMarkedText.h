#pragma once
// The marks of a scene's noticed phrases: on a read-only text item's plain document, the first
// occurrence of `phrase` (a plain, case-sensitive search) takes the accent as its colour and
// the accent at 15 % as its background, `amount` of the way (0: the text as it is, 1: fully
// marked), so the marks come in with the scene's animation. The text stays plain: the mark is a
// character format over a range, never markup. A phrase that does not occur marks nothing.
// GUI thread only.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

namespace torvane::onboarding::demos {

// Where `phrase` first occurs in `text`, as (start, length); none for an empty phrase or none.
std::optional<std::pair<qsizetype, qsizetype>> demoMarkRange(const QString& text,
                                                             const QString& phrase);

class DemoMarkedText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(QString phrase READ phrase WRITE setPhrase NOTIFY changed)
    Q_PROPERTY(double amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY changed)
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY changed)
    // The marked range's start, -1 while nothing is marked.
    Q_PROPERTY(int markStart READ markStart NOTIFY applied)

public:
    static constexpr double backgroundOpacity = 0.15;

    using QObject::QObject;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QString phrase() const { return phrase_; }
    void setPhrase(const QString& phrase);
    double amount() const { return amount_; }
    void setAmount(double amount);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    QColor markColor() const { return markColor_; }
    void setMarkColor(const QColor& color);
    int markStart() const { return markStart_; }

    // Lays the mark on the document's current text (the view calls it when its text changes).
    Q_INVOKABLE void apply();

signals:
    void changed();
    void applied();

private:
    QPointer<QQuickTextDocument> document_;
    QString phrase_;
    double amount_ = 0;
    QColor textColor_;
    QColor markColor_;
    int markStart_ = -1;
};

} // namespace torvane::onboarding::demos
