#pragma once
// What the Home window needs of the app's one-time announcements of features (intros): the ids
// of the due intros that can open now (empty while one shows), and the step that opens the first
// of them. The app's announcements implement it; the Home asks them to open while it is on screen.
//
// GUI thread only.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace torvane::home {

class HomeAnnouncements : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The announcements come from the application.")
    Q_PROPERTY(QStringList openable READ openableList NOTIFY openableChanged)

public:
    using QObject::QObject;
    ~HomeAnnouncements() override;

    virtual QStringList openableList() const = 0;
    // Opens the first due intro that can open; does nothing when there is none.
    Q_INVOKABLE virtual void openIfDue() = 0;

signals:
    // Emitted only when the list really changed.
    void openableChanged();
};

} // namespace torvane::home
