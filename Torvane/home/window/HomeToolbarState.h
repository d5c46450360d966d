#pragma once
// What the Home's two header bars decide: the list toolbar (the folder sidebar toggle, the title
// of what the log shows, the search field's scope name, the feedback and settings buttons, the
// room left for the window buttons) and the chat toolbar (the open item's title, its folder and
// share buttons, the close button). The views draw these and call the actions.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/kit/FeedbackRequests.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::home {

// Room kept on the leading edge for the window's buttons when nothing else lies under them.
inline constexpr double homeWindowButtonsInset = 76;

class HomeToolbarBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // Whether the folder sidebar shows: folders on, shown, and room for them.
    Q_PROPERTY(bool sidebarShows READ sidebarShows NOTIFY changed)

public:
    explicit HomeToolbarBase(QObject* parent = nullptr);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    bool foldersOn() const { return organization_ && organization_->enabled(); }
    bool sidebarShows() const;

signals:
    void modelChanged();
    void organizationChanged();
    void zoomChanged();
    void changed();

protected:
    // The selected item's chat id, else its id; none with nothing selected.
    std::optional<std::string> selectedChatKey() const;
    virtual void watchModel() {}

    QPointer<HomeModel> model_;
    QPointer<HomeOrganization> organization_;
    double zoom_ = 1;
    std::vector<QMetaObject::Connection> modelConnections_;
    std::vector<QMetaObject::Connection> organizationConnections_;
};

class HomeListToolbarState : public HomeToolbarBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
    Q_PROPERTY(QString searchScopeName READ searchScopeName NOTIFY changed)
    Q_PROPERTY(bool foldersOn READ foldersOn NOTIFY changed)
    Q_PROPERTY(double leadingInset READ leadingInset NOTIFY changed)
    Q_PROPERTY(bool roomForSidebar READ roomForSidebar NOTIFY changed)
    Q_PROPERTY(QString toggleTitle READ toggleTitle NOTIFY changed)
    Q_PROPERTY(QString toggleTooltip READ toggleTooltip NOTIFY changed)
    // While folders are on and the log shows one folder's chats: the folder's icon beside the
    // title (without colour when the book no longer holds the folder) and, when the folder has a
    // description, the description under the title, which opens its prompt.
    Q_PROPERTY(bool scopesFolder READ scopesFolder NOTIFY changed)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY changed)
    Q_PROPERTY(int folderColor READ folderColor NOTIFY changed)
    Q_PROPERTY(QString folderDescription READ folderDescription NOTIFY changed)

public:
    explicit HomeListToolbarState(QObject* parent = nullptr);

    // The maximum width of the description line, before the zoom.
    static constexpr double folderDescriptionWidth = 280;

    QString shownName() const;
    QString searchScopeName() const;
    double leadingInset() const { return sidebarShows() ? 0 : homeWindowButtonsInset; }
    bool roomForSidebar() const { return organization_ && organization_->roomForSidebar(zoom_); }
    QString toggleTitle() const;
    QString toggleTooltip() const;
    bool scopesFolder() const { return scopedFolderID().has_value(); }
    bool hasFolder() const { return scopedFolder() != nullptr; }
    int folderColor() const;
    QString folderDescription() const;

    // The request the feedback button files: about the open item when there is one, with its
    // chat's last run and the item's transcript, and the chat's record as JSON when the chat
    // model holds it.
    sharing::FeedbackRequest feedbackRequest();
    // Where the feedback button files its request; the process's own unless a test sets one.
    void setFeedbackStore(sharing::FeedbackRequests* store) { feedbackStore_ = store; }

    Q_INVOKABLE void toggleSidebar();
    // Opens the prompt that describes the folder in scope.
    Q_INVOKABLE void describeFolder();
    Q_INVOKABLE void sendFeedback();
    Q_INVOKABLE void openSettings();

signals:
    void settingsRequested();

private:
    std::optional<std::string> scopedFolderID() const;
    const HomeOrganization::Folder* scopedFolder() const;

    QPointer<sharing::FeedbackRequests> feedbackStore_;
};

class HomeChatToolbarState : public HomeToolbarBase {
    Q_OBJECT
    QML_ELEMENT
    // The split area's width: the thread pane stands beside the log when it is wide enough.
    Q_PROPERTY(double splitWidth READ splitWidth WRITE setSplitWidth NOTIFY splitWidthChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasTitle READ hasTitle NOTIFY changed)
    // The open chat and item tell their own change, and only a real one: views bound to them mark
    // the item read, which changes the Home's items, and so `changed`, while they are written.
    Q_PROPERTY(QString chatID READ chatIDText NOTIFY chatIDChanged)
    // The user's first name, the author of a new share link; empty when unknown.
    Q_PROPERTY(QString author READ author NOTIFY changed)
    // The open item, for the thread pane: its id and whether it is a meeting.
    Q_PROPERTY(QString itemID READ itemIDText NOTIFY itemIDChanged)
    Q_PROPERTY(bool isMeeting READ isMeeting NOTIFY changed)
    Q_PROPERTY(double leadingInset READ leadingInset NOTIFY changed)

public:
    explicit HomeChatToolbarState(QObject* parent = nullptr);

    // The least widths of the log and of the thread pane, before the zoom.
    static constexpr double logLeast = 360;
    static constexpr double threadLeast = 300;

    double splitWidth() const { return splitWidth_; }
    void setSplitWidth(double width);
    std::optional<std::string> titleText() const;
    QString title() const { return QString::fromStdString(titleText().value_or("")); }
    bool hasTitle() const { return titleText().has_value(); }
    QString chatIDText() const;
    QString author() const;
    QString itemIDText() const;
    bool isMeeting() const;
    double leadingInset() const;

    Q_INVOKABLE void closeChat();

signals:
    void splitWidthChanged();
    void chatIDChanged();
    void itemIDChanged();

private:
    double splitWidth_ = 0;
    QString chatID_;
    QString itemID_;
};

} // namespace torvane::home
