#pragma once
// The start of a drag towards the folder sidebar: a chat from the Home log or the sidebar, or a
// folder from its row. The folder model holds what is dragged from then on; the drag's text
// ("torvane-chat:" or "torvane-folder:" and the id) is only what other apps would see.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::home {

class HomeFolderDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // A chat of the Home log can be dragged: folders are on, connected and loaded.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    explicit HomeFolderDrag(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    bool available() const;

    // The drag's text; empty without a folder model.
    Q_INVOKABLE QString beginChat(const QString& chatID);
    Q_INVOKABLE QString beginFolder(const QString& folderID);

signals:
    void organizationChanged();
    void availableChanged();

private:
    QPointer<HomeOrganization> organization_;
    bool available_ = false;
    std::vector<QMetaObject::Connection> connections_;
    void recheck();
};

} // namespace torvane::home
